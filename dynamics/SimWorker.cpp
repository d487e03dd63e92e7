#include "SimWorker.h"

#include "Batch.h"
#include "SimulationHost.h"

SimWorker::SimWorker(const Settings& settings, SimulationHost* host, int jobs)
    : QObject(nullptr), settings(settings), host(host), m_jobs(jobs)
{
    qRegisterMetaType<SimWorker*>("SimWorker*");
}

void SimWorker::runSimulation()
{
    const int days = settings.days;
    const BatchRecord batch = executeBatch(settings, host, m_jobs);
    m_runsStarted = static_cast<int>(batch.runs.size());
    m_runsCompleted = batch.completedCount();
    summarizeBatch(batch, days, host);
    m_curves = curvesOf(batch, days);
    emit done(this);
}
