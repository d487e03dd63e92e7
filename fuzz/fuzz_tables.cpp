// Fuzz target: One start-up table at a time (the first byte chooses it), the others valid;
// tables that load are tried in a small run.

#include "FuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return -1; // the files are small; larger inputs only slow the search
    fuzzentry::require(fuzzcheck::tableInput(fuzzentry::bytes(data, size), fuzzentry::folder()));
    return 0;
}
