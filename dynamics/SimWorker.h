#pragma once

#include "BatchReport.h"

#include "../model/Settings.h"

#include <QObject>

class SimulationHost;

// Executes a batch away from the GUI thread: builds and runs the runs of
// its settings (a copy taken when the worker is made; on `jobs` threads, each run's population
// built when it starts and released when it ends) while no stop is requested, averages the
// completed runs' daily numbers of newly infected people into the host's
// series, writes "output_general_stats.txt" and emits done(this) as its last
// action.
class SimWorker : public QObject {
    Q_OBJECT
public:
    SimWorker(const Settings& settings, SimulationHost* host, int jobs = 1,
              const RunOutputs& outputs = {});

    // The batch's own settings.
    const Settings settings;

    // Whoever drives the batch (the main window, the command-line runner):
    // source of the stop flag, receiver of the result series.
    SimulationHost* host;

    // After done(): the runs that started, and those of them that completed.
    int runsStarted() const { return m_runsStarted; }
    int runsCompleted() const { return m_runsCompleted; }
    // After done(): the completed runs' daily series, for the spread across
    // runs, the figures and the exported table.
    const BatchCurves& curves() const { return m_curves; }
    // After done(): the completed runs' outcomes, in run order, when the
    // batch was asked for them (empty otherwise).
    const std::vector<RunOutcomes>& outcomes() const { return m_outcomes; }
    // After done(): removes the files of the runs a stop cut short, as the
    // runners do, and returns their numbers.
    QList<int> removeCutRuns();

signals:
    void done(SimWorker* worker);

public slots:
    void runSimulation();

private:
    int m_jobs;
    RunOutputs m_outputs;
    std::vector<RunOutcomes> m_outcomes;
    int m_runsStarted = 0;
    int m_runsCompleted = 0;
    BatchCurves m_curves;
    BatchRecord m_cutRuns; // the runs cut short, their series dropped
};

Q_DECLARE_METATYPE(SimWorker*)
