/*
 * Passes each event on to the observers one after another, on the caller's thread. The list holds
 * plain pointers, neither checked for null nor deleted here, so observers must outlive the events.
 * With an empty list an event does nothing.
 */
#include "RunObserver.h"

void RunObservers::runStarted(const Simulation& run)
{
    for (RunObserver* o : m_observers)
        o->runStarted(run);
}

void RunObservers::hourCounted(const City& city, int hour, int day)
{
    for (RunObserver* o : m_observers)
        o->hourCounted(city, hour, day);
}

void RunObservers::cityDayEnded(const City& city)
{
    for (RunObserver* o : m_observers)
        o->cityDayEnded(city);
}

void RunObservers::dayEnded(const Simulation& run, int day)
{
    for (RunObserver* o : m_observers)
        o->dayEnded(run, day);
}

void RunObservers::hoursEnded(const Simulation& run)
{
    for (RunObserver* o : m_observers)
        o->hoursEnded(run);
}

// All observers read the same table, by const reference and without a copy.
void RunObservers::generationsClosed(const City& city, const GenerationTable& generations)
{
    for (RunObserver* o : m_observers)
        o->generationsClosed(city, generations);
}

void RunObservers::runEnded(const Simulation& run, int generations)
{
    for (RunObserver* o : m_observers)
        o->runEnded(run, generations);
}
