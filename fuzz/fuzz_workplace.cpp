// Fuzz target: A city's workplace file; files that load are tried in a small run.

#include "FuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return -1; // the files are small; larger inputs only slow the search
    fuzzentry::require(
        fuzzcheck::workplaceInput(fuzzentry::bytes(data, size), fuzzentry::folder()));
    return 0;
}
