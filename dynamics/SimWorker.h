#pragma once

#include <QObject>

class SimulationHost;

// Executes the batch held in SimConstants::simulations away from the GUI
// thread: runs each Simulation in order while no stop is requested, averages
// the runs' daily numbers of newly infected people into the host's series,
// writes "output_general_stats.txt" and emits done(this) as its last action.
class SimWorker : public QObject {
    Q_OBJECT
public:
    explicit SimWorker(SimulationHost* mainWindow);

    SimulationHost* mainWindow;

signals:
    void done(SimWorker* worker);

public slots:
    void runSimulation();
};

Q_DECLARE_METATYPE(SimWorker*)
