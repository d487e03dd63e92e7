#include "BatchProgress.h"

#include <algorithm>
#include <functional>
#include <queue>

void BatchProgress::start(int runCount, int days, int jobs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_days = std::max(days, 1);
    Run fresh;
    fresh.dayEndMs.assign(static_cast<std::size_t>(m_days), -1);
    m_runs.assign(static_cast<std::size_t>(std::max(runCount, 0)), fresh);
    m_jobs = std::max(1, std::min(jobs, runCount));
}

void BatchProgress::runStarted(int run, qint64 atMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run >= 0 && run < static_cast<int>(m_runs.size()))
        m_runs[run].startMs = atMs;
}

void BatchProgress::dayEnded(int run, int day, qint64 atMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A city that became active late keeps a run going past its last day;
    // the batch's share of work is counted in its own days.
    if (run < 0 || run >= static_cast<int>(m_runs.size()) || day < 1)
        return;
    m_runs[run].days = std::min(day, m_days);
    if (day <= m_days)
        m_runs[run].dayEndMs[day - 1] = atMs;
}

void BatchProgress::runEnded(int run, qint64 atMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run >= 0 && run < static_cast<int>(m_runs.size())) {
        m_runs[run].endMs = atMs;
        m_runs[run].days = m_days;
    }
}

double BatchProgress::sinceStart(const Run& run, int d, int days)
{
    const double whole = double(run.endMs - run.startMs);
    if (d <= 0)
        return 0;
    if (d >= days)
        return whole;
    const qint64 at = run.dayEndMs[d - 1];
    // A day whose end was not seen (never, in practice): spread evenly.
    return at >= 0 ? double(at - run.startMs) : whole * d / days;
}

BatchProgress::Snapshot BatchProgress::snapshot(qint64 nowMs) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Snapshot s;
    s.runCount = static_cast<int>(m_runs.size());
    s.days = m_days;

    // The time the runs have taken so far, building included.
    qint64 busyMs = 0;
    long long daysDone = 0;
    std::vector<const Run*> active;
    std::vector<const Run*> finished;
    int waiting = 0;
    for (int r = 0; r < s.runCount; ++r) {
        const Run& run = m_runs[r];
        if (run.startMs < 0) {
            ++waiting;
            continue;
        }
        busyMs += (run.endMs >= 0 ? run.endMs : nowMs) - run.startMs;
        daysDone += run.days;
        if (run.endMs >= 0) {
            ++s.completed;
            finished.push_back(&run);
            continue;
        }
        if (s.active.empty())
            s.day = run.days;
        s.active.push_back(r);
        active.push_back(&run);
    }
    const long long allDays = static_cast<long long>(s.runCount) * m_days;
    s.fraction = allDays > 0 ? double(daysDone) / double(allDays) : 1.0;

    // How much of its work each run has done: a completed run all of it; a
    // run in progress the share the completed runs had done by the same day
    // (averaged over them), or its share of the days while none has completed.
    const auto doneShare = [&](const Run& run) {
        if (finished.empty())
            return double(run.days) / m_days;
        double share = 0;
        for (const Run* f : finished) {
            const double whole = sinceStart(*f, m_days, m_days);
            share += whole > 0 ? sinceStart(*f, run.days, m_days) / whole : 1.0;
        }
        return share / double(finished.size());
    };
    // The cost of a whole run on one thread: all the time the runs have taken
    // so far over the work they have done. Runs still in progress count with
    // the time they have taken, so that the quickest runs, which complete
    // first, do not set the pace alone.
    double work = double(finished.size());
    for (const Run* run : active)
        work += doneShare(*run);
    if (work <= 0)
        return s;
    const double wholeRun = double(busyMs) / work;

    std::priority_queue<double, std::vector<double>, std::greater<double>> threads;
    for (const Run* run : active)
        threads.push(wholeRun * (1.0 - doneShare(*run)));
    while (static_cast<int>(threads.size()) < m_jobs)
        threads.push(0);
    // The runs still to come go, in order, to whichever of the threads frees
    // up first; the batch ends with the last of them.
    for (int i = 0; i < waiting; ++i) {
        const double freed = threads.top();
        threads.pop();
        threads.push(freed + wholeRun);
    }
    double endMs = 0;
    while (!threads.empty()) {
        endMs = std::max(endMs, threads.top());
        threads.pop();
    }
    s.secondsLeft = endMs / 1000.0;
    return s;
}
