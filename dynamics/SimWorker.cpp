#include "SimWorker.h"

#include "Batch.h"
#include "Simulation.h"
#include "SimulationHost.h"

#include "../model/SimConstants.h"

SimWorker::SimWorker(SimulationHost* mainWindow) : QObject(nullptr), mainWindow(mainWindow)
{
    qRegisterMetaType<SimWorker*>("SimWorker*");
}

void SimWorker::runSimulation()
{
    SimConstants& k = *SimConstants::instance();
    const int available = static_cast<int>(k.simulations.size());
    int n = 0;
    while (n < k.runCount && n < available && !mainWindow->isStopRequested()) {
        k.simulations[n]->run();
        ++n;
    }
    if (n > 0)
        averageRuns(k.simulations, n, k.runCount, k.days, mainWindow);
    emit done(this);
}
