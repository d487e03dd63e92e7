#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class Simulation;

// The front ends' record of model constants and run settings: filled at
// start-up from "constants.txt" plus built-in values, then written by whoever
// drives a batch (the main window's pages, a scenario, the runners' options).
// A batch never reads it: it takes a copy (settings()) when it starts. The
// record also owns the runs of the window's latest batch.
class SimConstants : public Settings {
public:
    static SimConstants* instance() { return s_instance ? s_instance : create(); }
    // Destroys the record and with it every Simulation still in `simulations`.
    static void destroyInstance();

    // The snapshot a batch runs with.
    Settings settings() const { return *this; }
    void setSettings(const Settings& s) { static_cast<Settings&>(*this) = s; }

    // The runs of the latest batch, in run order; emptying the list destroys
    // them. Whoever builds a run hands over its destruction with it, so the
    // record needs to know nothing of what a run is.
    using OwnedRun = std::unique_ptr<Simulation, void (*)(Simulation*)>;
    std::vector<OwnedRun> simulations;

    ~SimConstants();

private:
    SimConstants() = default;

private:
    static SimConstants* s_instance;
    static SimConstants* create();
};
