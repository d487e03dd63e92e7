// Fuzz target: The saved-series reader on an in-memory buffer.

#include "FuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return -1; // the files are small; larger inputs only slow the search
    fuzzentry::require(fuzzcheck::seriesInput(fuzzentry::bytes(data, size)));
    return 0;
}
