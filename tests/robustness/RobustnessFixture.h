#pragma once

// A working folder with a copy of a fixture data set, edits of its inputs, and
// flu-epivex-cli run in it as a user would.

#include "RunnerFolder.h"

// The robustness tests start from the tiny world.
struct WorkFolder : RunnerFolder {
    explicit WorkFolder(const QString& fixture = QStringLiteral("tiny")) : RunnerFolder(fixture) {}
};

// Positions of values in constants.txt.
namespace constant {
constexpr int InitialInfectedP = 5;
constexpr int InitialInfectedS = 6;
constexpr int ThreadCount = 21;
constexpr int CityCount = 22;
constexpr int RunCount = 23;
constexpr int VisitorsEnabled = 25;
constexpr int TravelEnabled = 26;
} // namespace constant
