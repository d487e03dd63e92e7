#pragma once

#include "DaySeries.h"
#include "Interventions.h"
#include "Outcomes.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

class SimulationHost;
struct Settings;

// What a batch keeps of a run once the run is over: the population is gone,
// the three daily series stay for the batch's average.
struct RunRecord {
    int runNumber = 0;
    // False when a stop cut the run short: its series end early and it does
    // not enter the average.
    bool completed = false;
    // People in the run's cities, all of them built at its start.
    int population = 0;
    DaySeries series;
    // For a run cut short, the files it created (its completed files are
    // ordinary results and are not listed).
    QStringList incompleteFiles;
    // Cut short because its population did not fit in memory.
    bool outOfMemory = false;
    // Not run because an input file could not be read as it was built.
    QString inputProblem;
    // The planners' outcomes, when the batch asked for them.
    RunOutcomes outcomes;
    // What was in force on each run day (DayPolicy bits, by day - 1), and
    // when the trigger held.
    std::vector<std::uint8_t> interventionDays;
    TriggerSpan trigger;
    // Who the run's people were: a digest of every resident's household and
    // age in construction order (Simulation::populationDigest). Two runs
    // with the same digest compared the same population.
    std::uint64_t populationDigest = 0;
};

// What each run of a batch gives besides its series, as whoever starts the
// batch asks: the statistics files in the working folder, and the outcomes
// by region and age group (a table per run, kept in its record).
struct RunOutputs {
    bool statisticsFiles = true;
    bool outcomes = false;
};

struct BatchRecord {
    int runCount = 0;
    // The runs started, in run order.
    std::vector<RunRecord> runs;

    int completedCount() const;
    std::vector<const DaySeries*> completedSeries() const;
};

// Averages the runs' daily numbers of newly infected people over the runs
// given (integer division), hands days 1..days to the host's setters and
// writes "output_general_stats.txt". A run whose series is shorter than `days`
// contributes nothing for the days it did not reach. Returns false when the
// summary file could not be written (the host has been told why); the setters
// are called either way.
bool averageRuns(const std::vector<const DaySeries*>& runs, int days, SimulationHost* host);

// The batch summary of the completed runs only: a run cut short by a stop is
// not part of any average, and when no run completed nothing is written and
// no setter is called. Returns false only when the file could not be written.
bool summarizeBatch(const BatchRecord& batch, int days, SimulationHost* host);

// Removes the files of every run a stop cut short (they would read like a
// finished run's with fewer days; the run can be made again from its seed)
// and returns those runs' numbers.
QList<int> removeIncompleteRuns(const BatchRecord& batch);

// Executes runs 0..runCount-1 of a batch with these settings on `jobs`
// threads; every run reads only its own copy of them. Each run
// builds its population when it starts and releases it when it ends, so a
// batch holds at most `jobs` populations whatever its length. Output files are
// the same bytes as a one-at-a-time batch's. A stop lets no further run start;
// the runs in progress finish their files and are recorded as cut short.
BatchRecord executeBatch(const Settings& settings, SimulationHost* host, int jobs,
                         const RunOutputs& outputs = {});

// Builds and executes the runs `runNumbers` of a batch, in the order given, on
// `jobs` threads; a stop lets no further run start. Each finished run's
// record (its population released) goes to `finished` on the thread that ran it. When
// several runs may write "locationCheck.txt" at once (threads, or other
// processes running other runs of the batch), `lastRunLogsLocations` lets only
// the batch's last run write it: the log a sequential batch leaves behind.
void executeRuns(const Settings& settings, SimulationHost* host, int jobs,
                 const std::vector<int>& runNumbers, bool lastRunLogsLocations,
                 const std::function<void(RunRecord&&)>& finished, const RunOutputs& outputs = {});
