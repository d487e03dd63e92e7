// One hour of a city, as a list of its steps, and the counters of its days.

#include "Simulation.h"

#include "../model/City.h"
#include "../model/SimConstants.h"

void City::step(int hour, int day)
{
    advanceClocks(hour);
    const bool visitorsOn = SimConstants::instance()->visitorsEnabled > 0;
    if (hour == 1) {
        if (visitorsOn)
            createVisitors(day);
        // Each resident's plan is indexed while it is at hand.
        beginIndex();
        planResidents(day);
        if (visitorsOn)
            for (Person* v : visitors)
                planVisitorDay(v, day);
        indexVisitors();
        finishIndex();
    } else if (hour >= 8 && hour <= 21) {
        registerAll(hour);
        collectAllContacts(hour, day);
    }
    countPresence(hour, day);
    if (hour == 24)
        endDay();
}

// Only residents' clocks run: a visitor's infection never becomes infectious.
// A resident's clock can only move while an infection is in progress, and
// every such resident is in the infected list, so the pass goes over that list
// alone. No draws are made, so the order is free; it is ascending id, which is
// the household order.
namespace {

// The infected are visited in id order, which is memory order but with gaps
// no hardware prefetcher can guess: ask for a person a few steps ahead.
constexpr std::size_t PrefetchDistance = 8;

inline void prefetchPerson(const Person* p)
{
    if (!p)
        return;
    const char* bytes = reinterpret_cast<const char*>(p);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
}

} // namespace

void City::advanceClocks(int hour)
{
    infectedPeople.merge();
    const std::size_t n = infectedPeople.entryCount();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + PrefetchDistance < n)
            prefetchPerson(infectedPeople.at(i + PrefetchDistance));
        Person* p = infectedPeople.at(i);
        if (!p || !p->household)
            continue;
        recoveredP += p->advanceClockP(hour);
        recoveredS += p->advanceClockS(hour);
    }
}

void City::planResidents(int day)
{
    const int n = static_cast<int>(residents.size());
    for (int i = 0; i < n; ++i) {
        residents[i].planDay(day);
        indexPerson(residents[i], i);
    }
}

// In ascending id order. A person infected during the loop joins the map but
// cannot be infectious yet, so whether the loop meets it changes nothing.
void City::collectAllContacts(int hour, int day)
{
    infectedPeople.merge();
    const std::size_t n = infectedPeople.entryCount();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + PrefetchDistance < n)
            prefetchPerson(infectedPeople.at(i + PrefetchDistance));
        if (Person* p = infectedPeople.at(i))
            p->collectContacts(hour, day);
    }
}

// The sizes of the city's lists as they stand: its own latest registration,
// counted from the day plans, and what other cities appended since.
void City::countPresence(int hour, int day)
{
    const bool extrasValid = m_extraCountEpoch == m_regEpoch;
    householdPresent = m_baseHousehold + (extrasValid ? m_extraHousehold : 0);
    businessPresent = m_baseBusiness + (extrasValid ? m_extraBusiness : 0);
    writeLocationLines(hour, day);
}

void City::endDay()
{
    newFractionP = static_cast<float>(static_cast<double>(newInfectedP) / population);
    newFractionS = static_cast<float>(static_cast<double>(newInfectedS) / population);
    writeDailyLine();
    newInfectedP = 0;
    newInfectedS = 0;
    newInCategory.fill(0);
    recoveredP = 0;
    recoveredS = 0;
    ++dayCounter;
}

void City::recordInfection(Person* person)
{
    infectedPeople.insert(person->id, person, person->listedInfected);
    const InfectionCategory c = person->infectionCategory;
    ++newInCategory[c];
    ++totalInCategory[c];
    if (countsAsVirus1(c)) {
        ++newInfectedP;
        ++totalInfectedP;
    }
    if (countsAsVirus2(c)) {
        ++newInfectedS;
        ++totalInfectedS;
    }
}
