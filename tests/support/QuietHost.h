#pragma once

// A host that records nothing: for batches whose records are all a test
// reads. Output errors still reach the test's log.

#include "dynamics/SimulationHost.h"

#include <QString>

struct QuietHost : SimulationHost {
    void setStatusText(const QString&) override {}
    bool isStopRequested() const override { return false; }
    void setDay(int, double) override {}
    void setNewInfectedTotal(int, double) override {}
    void setNewInfectedVirus1(int, double) override {}
    void setNewInfectedVirus2(int, double) override {}
    void reportOutputError(const QString& m) override { qWarning("%s", qPrintable(m)); }
};
