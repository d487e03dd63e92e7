#pragma once

#include "dynamics/SimulationHost.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <mutex>
#include <vector>

// The command-line runner's side of the core: collects the averaged series and
// any output errors, and turns the runs' status texts into a progress line on
// standard error. Runs may execute on several threads at once.
class CliHost : public SimulationHost {
public:
    // Tracked follows the runs' days like the others but prints nothing: a
    // cluster rank that reports its progress to the first rank.
    enum class Progress { None, Lines, Terminal, Tracked };

    CliHost(int runCount, int days, Progress progress);

    void setStatusText(const QString& text) override;
    bool isStopRequested() const override { return stop.load() != 0; }
    void setDay(int index, double value) override;
    void setNewInfectedTotal(int index, double value) override;
    void setNewInfectedVirus1(int index, double value) override;
    void setNewInfectedVirus2(int index, double value) override;
    void reportOutputError(const QString& message) override;

    void finishProgress();

    // Progress of runs executed elsewhere (other ranks of a cluster batch):
    // the days a run has completed so far. After countRuns() the progress line
    // starts with the runs finished, each reported once by runFinished().
    void setDaysDone(int run, int days);
    void countRuns();
    void runFinished(int run, int days);
    // The days completed by each run of the batch, as far as this host saw them.
    std::vector<int> daysDone();

    // Nonzero once a stop is asked for: the number of the signal that asked,
    // or FolderLost.
    std::atomic<int> stop{0};
    static constexpr int FolderLost = -1;
    QVector<double> daySeries;
    QVector<double> totalSeries;
    QVector<double> virus1Series;
    QVector<double> virus2Series;
    QStringList outputErrors;

private:
    void showProgress(bool force);

    std::mutex m_mutex;
    int m_runCount;
    int m_days;
    Progress m_progress;
    std::vector<int> m_daysDone;
    int m_lastPercent = -1;
    qint64 m_lastShown = -1;
    int m_currentRun = 0;
    int m_runsDone = -1;
    int m_lastRunsShown = -1;
    QElapsedTimer m_clock;
};
