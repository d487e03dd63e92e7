// Fuzz target: constants.txt, read from a temporary working folder.

#include "FuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return -1; // the files are small; larger inputs only slow the search
    fuzzentry::require(
        fuzzcheck::constantsInput(fuzzentry::bytes(data, size), fuzzentry::folder()));
    return 0;
}
