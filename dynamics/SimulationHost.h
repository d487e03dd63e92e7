#pragma once

#include "DaySeries.h"

#include <QString>

// What a run and a batch need of whoever drives them: the main window and the
// command-line runner implement it, tests use a recording fake. The core never
// sees a widget.
class SimulationHost {
public:
    virtual ~SimulationHost() = default;

    // Progress text. Called from the thread that builds or runs the batch; an
    // implementation with a GUI must hand it to its own thread.
    virtual void setStatusText(const QString& text) = 0;
    // The stop flag, polled before every hour and every city step.
    virtual bool isStopRequested() const = 0;

    // The averaged series of a batch, day index and value.
    virtual void setDay(int index, double value) = 0;
    virtual void setNewInfectedTotal(int index, double value) = 0;
    virtual void setNewInfectedVirus1(int index, double value) = 0;
    virtual void setNewInfectedVirus2(int index, double value) = 0;

    // An output file could not be created or written. The run goes on; the
    // message names the file and the reason.
    virtual void reportOutputError(const QString& message) = 0;

    // Progress of a batch, called from the thread that executes the run: the
    // run is about to be built; it has ended day `day` (from 1); it is over,
    // `completed` false when a stop cut it short. A host that shows no
    // progress need not override them.
    virtual void runStarted(int run) { Q_UNUSED(run); }
    virtual void dayEnded(int run, int day)
    {
        Q_UNUSED(run);
        Q_UNUSED(day);
    }
    // The run's cumulative series up to the day that has just ended, for a
    // host that draws runs as they go; called just before dayEnded. The
    // reference holds only for the call.
    virtual void dayRecorded(int run, const DaySeries& soFar)
    {
        Q_UNUSED(run);
        Q_UNUSED(soFar);
    }
    virtual void runEnded(int run, bool completed)
    {
        Q_UNUSED(run);
        Q_UNUSED(completed);
    }
};
