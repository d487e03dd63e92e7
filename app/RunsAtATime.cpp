#include "RunsAtATime.h"

#include "dynamics/BatchMemory.h"
#include "model/SimConstants.h"

#include <algorithm>

int defaultRunsAtATime(int cores, double availableBytes, double people)
{
    cores = std::max(1, cores);
    // A fifth is left for the window, the files' buffers and everything else.
    return std::max(1, BatchMemory::runsThatFit(cores, availableBytes, people));
}

double availableMemoryBytes()
{
    return BatchMemory::availableBytes();
}

double expectedPeople()
{
    return BatchMemory::expectedPeople(*SimConstants::instance());
}
