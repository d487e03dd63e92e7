#pragma once

#include <QtGlobal>

#include <mutex>
#include <vector>

// How far a batch has come, as its runs report it from the threads that run
// them, and how long the rest will take. Times are milliseconds on one clock
// chosen by the caller (the batch's elapsed time).
//
// Days of a run do not cost the same: building the population comes first,
// and the days around the epidemic's peak take longest. Once a run has
// completed, a run in progress at day d is taken to have done the share of
// its work that the completed runs had done by day d; before that, its share
// of the days. The time all runs have taken over the work they have done is
// the cost of a run, and the runs still to come go to the threads as they
// free up.
class BatchProgress {
public:
    struct Snapshot {
        int runCount = 0;
        int days = 0;
        int completed = 0;       // runs over, completed or cut short
        std::vector<int> active; // the runs in progress, in order
        int day = 0;             // days done by the first run in progress
        double fraction = 0;     // share of the batch's run-days done, 0 to 1
        double secondsLeft = -1; // negative until there is a pace to go by
    };

    // A new batch of runCount runs of `days` days, `jobs` at a time.
    void start(int runCount, int days, int jobs);

    void runStarted(int run, qint64 atMs);
    void dayEnded(int run, int day, qint64 atMs);
    void runEnded(int run, qint64 atMs);

    Snapshot snapshot(qint64 nowMs) const;

private:
    struct Run {
        qint64 startMs = -1;
        qint64 endMs = -1;
        int days = 0;
        std::vector<qint64> dayEndMs; // when each of its days ended, -1 unknown
    };
    // From the start of a completed run to the end of its day d (0: its start).
    static double sinceStart(const Run& run, int d, int days);

    mutable std::mutex m_mutex;
    std::vector<Run> m_runs;
    int m_days = 0;
    int m_jobs = 1;
};
