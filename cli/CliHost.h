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
    enum class Progress { None, Lines, Terminal };

    CliHost(int runCount, int days, Progress progress);

    void setStatusText(const QString& text) override;
    bool isStopRequested() const override { return stop.load() != 0; }
    void setDay(int index, double value) override;
    void setNewInfectedTotal(int index, double value) override;
    void setNewInfectedVirus1(int index, double value) override;
    void setNewInfectedVirus2(int index, double value) override;
    void reportOutputError(const QString& message) override;

    void finishProgress();

    std::atomic<int> stop{0};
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
    QElapsedTimer m_clock;
};
