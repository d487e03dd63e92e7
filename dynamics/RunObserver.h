#pragma once

#include "../model/GenerationTable.h"

#include <vector>

class City;
class Simulation;

// Whoever wants to follow a run: the statistics files (RunFiles), a test's
// recording. The run and its cities tell every observer what happened and
// never write anything themselves, so a new output touches no model code.
// The events come on the thread that steps the run, in this order:
//
//   runStarted
//   per hour, per city stepped: hourCounted, and at hour 24 cityDayEnded
//   per hour 24 reached: dayEnded
//   hoursEnded
//   per city in order: generationsClosed
//   runEnded
//
// An hour is counted once per city: nothing is told per person.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The run's cities are built and its first hour is about to be stepped.
    virtual void runStarted(const Simulation& run) = 0;
    // A city has stepped an hour and counted who is present in its households
    // (City::householdPresent) and businesses (City::businessPresent).
    virtual void hourCounted(const City& city, int hour, int day) = 0;
    // A city has ended one of its own days (City::dayCounter): its counters
    // hold the day's values, still unreset.
    virtual void cityDayEnded(const City& city) = 0;
    // Run day `day` has ended in every city: the run's totals hold the day.
    virtual void dayEnded(const Simulation& run, int day) = 0;
    // No more hours will be stepped, the run completed or stopped.
    virtual void hoursEnded(const Simulation& run) = 0;
    // A city's generations are tallied.
    virtual void generationsClosed(const City& city, const GenerationTable& generations) = 0;
    // The run is over; `generations` of its days form generations.
    virtual void runEnded(const Simulation& run, int generations) = 0;
};

// Several observers as one, told in the order they were added.
class RunObservers final : public RunObserver {
public:
    void add(RunObserver* observer) { m_observers.push_back(observer); }

    void runStarted(const Simulation& run) override;
    void hourCounted(const City& city, int hour, int day) override;
    void cityDayEnded(const City& city) override;
    void dayEnded(const Simulation& run, int day) override;
    void hoursEnded(const Simulation& run) override;
    void generationsClosed(const City& city, const GenerationTable& generations) override;
    void runEnded(const Simulation& run, int generations) override;

private:
    std::vector<RunObserver*> m_observers;
};
