#pragma once

#include <functional>
#include <memory>
#include <vector>

class Simulation;
class SimulationHost;
struct DaySeries;

// Averages the first `executed` runs' daily numbers of newly infected people
// over `runCount` (integer division: the configured number of runs, also when
// a stop left fewer), hands days 1..days to the host's setters and writes
// "output_general_stats.txt". A run stopped early contributes nothing for the
// days it did not reach. Returns false when the summary file could not be
// written (the host has been told why); the setters are called either way.
bool averageRuns(const std::vector<const DaySeries*>& runs, int runCount, int days,
                 SimulationHost* host);
// The same over the first `executed` runs of a batch.
bool averageRuns(const std::vector<std::unique_ptr<Simulation>>& runs, int executed, int runCount,
                 int days, SimulationHost* host);

// Builds and executes runs 0..runCount-1 of a batch on `jobs` threads, each run
// building its population when it starts and releasing it when done, then
// averages them as a sequential batch would. Output files are the same bytes
// as a sequential batch's. Returns the number of runs executed (fewer after a
// stop). `runs` receives the finished runs in run order.
int executeBatch(SimulationHost* host, int jobs, std::vector<std::unique_ptr<Simulation>>& runs);

// Builds and executes the runs `runNumbers` of a batch, in the order given, on
// `jobs` threads; a stop lets no further run start. Each finished run, its
// population released, goes to `finished` on the thread that ran it. When
// several runs may write "locationCheck.txt" at once (threads, or other
// processes running other runs of the batch), `lastRunLogsLocations` lets only
// the batch's last run write it: the log a sequential batch leaves behind.
void executeRuns(SimulationHost* host, int jobs, const std::vector<int>& runNumbers,
                 bool lastRunLogsLocations,
                 const std::function<void(std::unique_ptr<Simulation>)>& finished);
