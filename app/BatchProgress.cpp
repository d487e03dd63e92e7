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

    // The pace so far: time spent by the runs (building included) per day.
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
    if (daysDone == 0)
        return s;

    // What a run still needs, from the runs that completed (averaged over
    // them) or else from the pace so far.
    const double msPerDay = double(busyMs) / double(daysDone);
    const auto fromDay = [&](int d) {
        if (finished.empty())
            return (m_days - d) * msPerDay;
        double total = 0;
        for (const Run* run : finished)
            total += sinceStart(*run, m_days, m_days) - sinceStart(*run, d, m_days);
        return total / double(finished.size());
    };
    std::priority_queue<double, std::vector<double>, std::greater<double>> threads;
    for (const Run* run : active) {
        // Time already spent on the day in progress counts against it.
        const qint64 lastMark = run->days > 0 ? run->dayEndMs[run->days - 1] : run->startMs;
        const qint64 since = lastMark >= 0 ? nowMs - lastMark : 0;
        threads.push(std::max(0.0, fromDay(run->days) - double(since)));
    }
    while (static_cast<int>(threads.size()) < m_jobs)
        threads.push(0);
    // The runs still to come go, in order, to whichever of the threads frees
    // up first; the batch ends with the last of them.
    const double wholeRun = fromDay(0);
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
