/*
 * Runs a batch in one blocking call, splits its records into completed runs' results and cut-short
 * runs, then signals that both can be read.
 */
#include "SimWorker.h"

#include "Batch.h"
#include "SimulationHost.h"

SimWorker::SimWorker(const Settings& settings, SimulationHost* host, int jobs,
                     const RunOutputs& outputs)
    : QObject(nullptr), settings(settings), host(host), m_jobs(jobs), m_outputs(outputs)
{
    // A queued connection can carry done()'s pointer argument across threads only once its type is
    // registered.
    qRegisterMetaType<SimWorker*>("SimWorker*");
}

void SimWorker::runSimulation()
{
    const int days = settings.days;
    BatchRecord batch = executeBatch(settings, host, m_jobs, m_outputs);
    m_runsStarted = static_cast<int>(batch.runs.size());
    m_runsCompleted = batch.completedCount();
    // Summary and curves come before the loops below, which move records out of the batch.
    summarizeBatch(batch, days, host);
    m_curves = curvesOf(batch, days);
    for (RunRecord& run : batch.runs)
        if (run.completed && !run.outcomes.empty())
            m_outcomes.push_back(std::move(run.outcomes));
    for (RunRecord& run : batch.runs)
        if (!run.completed) {
            run.series = DaySeries();
            m_cutRuns.runs.push_back(std::move(run));
        }
    // Last, because a directly connected receiver runs inside this call and may already read the
    // results.
    emit done(this);
}

QList<int> SimWorker::removeCutRuns()
{
    const QList<int> removed = removeIncompleteRuns(m_cutRuns);
    // Emptied so that a second call finds no runs left to remove.
    m_cutRuns.runs.clear();
    return removed;
}
