#include "SimWorker.h"

#include "Batch.h"
#include "SimulationHost.h"

#include "../model/SimConstants.h"

SimWorker::SimWorker(SimulationHost* host, int jobs) : QObject(nullptr), host(host), m_jobs(jobs)
{
    qRegisterMetaType<SimWorker*>("SimWorker*");
}

void SimWorker::runSimulation()
{
    // The window holds back its writes to the record while a batch exists, so
    // the day count read here is the one every run is built with.
    const int days = SimConstants::instance()->days;
    const BatchRecord batch = executeBatch(host, m_jobs);
    m_runsStarted = static_cast<int>(batch.runs.size());
    m_runsCompleted = batch.completedCount();
    summarizeBatch(batch, days, host);
    m_curves = curvesOf(batch, days);
    emit done(this);
}
