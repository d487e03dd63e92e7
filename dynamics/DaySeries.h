#pragma once

#include <vector>

// The three cumulative series of a run, entry d - 1 belonging to day d: all a
// batch keeps of a run once its population is gone.
struct DaySeries {
    std::vector<int> infectedP;
    std::vector<int> infectedS;
    std::vector<int> infectedTotal;
    int length() const { return static_cast<int>(infectedTotal.size()); }
};
