#pragma once

#include <vector>

// The generations of one city as its run closes them: entry g - 1 for
// generation g, its size and the mean number of people its members infected,
// for each virus. The means are the quotients as computed; the city keeps
// them in single precision for the run's combined figures.
struct GenerationTable {
    std::vector<int> sizeP;
    std::vector<int> sizeS;
    std::vector<double> meanP;
    std::vector<double> meanS;
};
