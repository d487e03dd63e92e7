#include "BatchProgress.h"

#include <algorithm>
#include <functional>
#include <queue>

void BatchProgress::start(int runCount, int days, int jobs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runs.assign(static_cast<std::size_t>(std::max(runCount, 0)), Run());
    m_days = std::max(days, 1);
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
    Q_UNUSED(atMs);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A city that became active late keeps a run going past its last day;
    // the batch's share of work is counted in its own days.
    if (run >= 0 && run < static_cast<int>(m_runs.size()))
        m_runs[run].days = std::min(day, m_days);
}

void BatchProgress::runEnded(int run, qint64 atMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run >= 0 && run < static_cast<int>(m_runs.size())) {
        m_runs[run].endMs = atMs;
        m_runs[run].days = m_days;
    }
}

BatchProgress::Snapshot BatchProgress::snapshot(qint64 nowMs) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Snapshot s;
    s.runCount = static_cast<int>(m_runs.size());
    s.days = m_days;

    // The pace: time spent by the runs (building included) per day simulated.
    qint64 busyMs = 0;
    long long daysDone = 0;
    std::vector<double> slotsMs; // what the runs in progress still need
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
            continue;
        }
        if (s.firstActive < 0) {
            s.firstActive = r;
            s.day = run.days;
        }
        s.lastActive = r;
        slotsMs.push_back(run.days); // in days for now, in time below
    }
    const long long allDays = static_cast<long long>(s.runCount) * m_days;
    s.fraction = allDays > 0 ? double(daysDone) / double(allDays) : 1.0;
    if (daysDone == 0)
        return s;

    // The runs still to come go, in order, to whichever of the `jobs` threads
    // frees up first; the batch ends with the last of them.
    const double msPerDay = double(busyMs) / double(daysDone);
    std::priority_queue<double, std::vector<double>, std::greater<double>> threads;
    for (double daysOfRun : slotsMs)
        threads.push((m_days - daysOfRun) * msPerDay);
    while (static_cast<int>(threads.size()) < m_jobs)
        threads.push(0);
    double endMs = 0;
    for (int i = 0; i < waiting; ++i) {
        const double freed = threads.top();
        threads.pop();
        threads.push(freed + m_days * msPerDay);
    }
    while (!threads.empty()) {
        endMs = std::max(endMs, threads.top());
        threads.pop();
    }
    s.secondsLeft = endMs / 1000.0;
    return s;
}
