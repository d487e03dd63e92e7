// One hour of a city, as a list of its steps, and the counters of its days.

#include "Simulation.h"

#include "../model/City.h"
#include "../model/SimConstants.h"

bool City::isActive() const
{
    return dayCounter >= 1 && dayCounter <= m_days;
}

void City::step(int hour, int day)
{
    advanceClocks(hour);
    const bool visitorsOn = SimConstants::instance()->visitorsEnabled > 0;
    if (hour == 1) {
        if (visitorsOn)
            createVisitors(day);
        planResidents(day);
        if (visitorsOn)
            for (Person* v : visitors)
                planVisitorDay(v, day);
    } else if (hour >= 8 && hour <= 21) {
        registerAll(hour);
        collectAllContacts(hour, day);
    }
    countPresence(hour, day);
    if (hour == 24)
        endDay();
}

// Only residents' clocks run: a visitor's infection never becomes infectious.
void City::advanceClocks(int hour)
{
    for (Person& p : residents) {
        recoveredP += p.advanceClockP(hour);
        recoveredS += p.advanceClockS(hour);
    }
}

void City::planResidents(int day)
{
    for (Person& p : residents)
        p.planDay(day);
}

// In ascending id order. A person infected during the loop joins the map but
// cannot be infectious yet, so whether the loop meets it changes nothing.
void City::collectAllContacts(int hour, int day)
{
    for (auto it = infectedPeople.begin(); it != infectedPeople.end(); ++it)
        it->second->collectContacts(hour, day);
}

void City::countPresence(int hour, int day)
{
    householdPresent = 0;
    for (const Household& h : households)
        householdPresent += static_cast<int>(h.present.size());
    businessPresent = 0;
    for (std::size_t i = 1; i < workplaces.size(); ++i)
        businessPresent += static_cast<int>(workplaces[i].present.size());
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
    infectedPeople.emplace(person->id, person);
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
