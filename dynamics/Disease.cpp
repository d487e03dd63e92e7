// The disease course of a person: the interventions drawn at creation,
// infection with either virus, symptoms and shedding profile, and the hourly
// illness clock that ends an infection ten days after it starts.

#include "DiseaseCourse.h"

#include "../model/City.h"
#include "../model/Population.h"
#include "../model/RandomTable.h"
#include "../model/Settings.h"

#include <algorithm>
#include <cmath>

namespace {

// Vaccination likelihood band by age: 0-5, 6-14, 15-17, 18-29, 30-64, 65+.
int vaccinationBand(int age)
{
    if (age <= 5)
        return 0;
    if (age <= 14)
        return 1;
    if (age <= 17)
        return 2;
    if (age <= 29)
        return 3;
    if (age <= 64)
        return 4;
    return 5;
}

} // namespace

Person::Person(int age, City* city)
    : id(nextPersonId()), age(static_cast<std::int16_t>(age)), homeSlot(city->slot()),
      listedInfected(false), travelling(false), vaccinatedP(false), vaccinatedS(false),
      onAntivirals(false), goesToWork(false),
      currentCityIndex(static_cast<std::uint8_t>(city->index)), absence(0), tripDay(0), dosed(0),
      symptomatic(0), tripLength(0), courseKindP(0), courseKindS(0)
{
    const Settings& k = city->settings();
    // Rationed doses protect people one by one over the days of the
    // campaign; otherwise everybody drawn is protected from the start.
    dosed = k.dosesPerDay > 0 ? 0 : 1;
    const std::uint64_t made = city->madePerson();
    auto uptake = [&](int which) -> float {
        if (k.pairedDraws != 0)
            return pairedDraw(city->pairedSeed(), made, which);
        return city->randomTable().next();
    };
    if (k.vaccinateP == 1 || k.vaccinateS == 1) {
        const double x = k.vaccinationLikelihood[vaccinationBand(age)];
        vaccinatedP = k.vaccinateP == 1 && uptake(0) <= x;
        vaccinatedS = k.vaccinateS == 1 && uptake(1) <= x;
    }
    if (k.useAntivirals == 1 && (age <= 5 || age >= 65))
        onAntivirals = uptake(2) <= k.antiviralCoverage;
}

int vaccinationBandOf(int age)
{
    return vaccinationBand(age);
}

// A draw of a person's own stream: a hash of the run's base, the person's
// place in construction order and which draw it is (splitmix64's finaliser,
// whose output bits are all well mixed), as a float in [0, 1) from its top
// 24 bits. It uses no entry of the run's table, so it moves nobody else's
// draws.
float pairedDraw(std::uint64_t base, std::uint64_t person, int which)
{
    std::uint64_t z =
        base + (person * 4 + static_cast<std::uint64_t>(which) + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

void Person::infect(int virus, Person* infector, int day)
{
    const Settings& k = settings();
    const bool first = virus == 1;
    // The fields of this virus, and of the other one.
    std::uint16_t& generation = first ? generationP : generationS;
    std::uint16_t& time = first ? infectionTimeP : infectionTimeS;
    std::int16_t& hours = first ? hoursInfectedP : hoursInfectedS;
    std::int8_t& illnessDay = first ? illnessDayP : illnessDayS;
    float& infectivity = first ? infectivityP : infectivityS;
    const float reproduction = first ? k.reproductionNumberP : k.reproductionNumberS;
    const int otherTime = first ? infectionTimeS : infectionTimeP;
    const std::int16_t otherHours = first ? hoursInfectedS : hoursInfectedP;
    const int self = first ? 1 : 2; // this virus in activeInfection and infectionHistory
    const int other = 3 - self;

    if (infector) {
        generation =
            static_cast<std::uint16_t>((first ? infector->generationP : infector->generationS) + 1);
        ++(first ? infector->secondaryCountP : infector->secondaryCountS);
    } else {
        generation = 1;
    }
    time = static_cast<std::uint16_t>(day);
    hours = 0;
    illnessDay = -2;

    if (infectionHistory == 0) {
        infectivity = reproduction;
        activeInfection = static_cast<std::int8_t>(self);
        infectionHistory = static_cast<std::int8_t>(self);
        homeCity()->noteState(*this);
        infectionCategory = first ? POnly : SOnly;
        chooseCourse(self);
    } else if (infectionHistory == other) {
        infectionHistory = 3;
        homeCity()->noteState(*this);
        if (otherHours == -3) {
            // The other virus is over: a re-infection.
            infectivity = reproduction * (first ? k.reinfectionFactorP : k.reinfectionFactorS);
            activeInfection = static_cast<std::int8_t>(self);
            infectionCategory = first ? ReinfectedSP : ReinfectedPS;
            chooseCourse(self);
        } else {
            // The other virus is in progress: a co-infection, simultaneous when
            // both were caught on the same day.
            infectivity = reproduction * (first ? k.coinfectionFactorP : k.coinfectionFactorS);
            activeInfection = 3;
            infectionCategory =
                otherTime == day ? CoinfectedSim : (first ? CoinfectedSP : CoinfectedPS);
            chooseCourse(3);
        }
    } else {
        // This virus again: only the initial cases can pick a person twice. The
        // clock restarts; category and infectivity stay.
        chooseCourse(activeInfection);
    }
}

// Symptoms belong to the person and are redrawn by every infection; the
// shedding profile belongs to the infection: kinds 1-3 symptomatic, 4-6
// asymptomatic, 7 for every infection under the H3N2 setting.
void Person::chooseCourse(int kind)
{
    RandomTable& rt = randomTable();
    if (settings().sheddingProfile == 1) {
        courseKindP = 7;
        courseKindS = 7;
        symptomatic = rt.next() <= ShareSymptomatic ? 1 : 2;
        return;
    }
    auto drawSymptoms = [&]() {
        const bool sick = rt.next() <= ShareSymptomatic;
        symptomatic = sick ? 1 : 2;
        return sick ? 0 : 3;
    };
    auto drawKind = [&](int offset) {
        return static_cast<std::int8_t>(std::ceil(rt.uniform(offset, offset + 3)));
    };
    if (kind == 1 || kind == 2) {
        const int offset = drawSymptoms();
        if (kind == 1)
            courseKindP = drawKind(offset);
        else
            courseKindS = drawKind(offset);
    } else if (kind == 3) {
        courseKindP = drawKind(drawSymptoms());
        // An asymptomatic person gets a second chance to become symptomatic with
        // the second virus; a symptomatic one stays so.
        const int offset = symptomatic == 2 ? drawSymptoms() : 0;
        courseKindS = drawKind(offset);
    }
}

namespace {

// One hour of the illness clock of one virus. The clock waits for the first
// hour 8 after the infection, then counts 240 hours; the day of illness grows
// every 25 counter values.
int advanceClock(std::int16_t& hours, std::int8_t& illnessDay, int hour)
{
    if (hours >= 0 && hours < ClockEnd) {
        if (illnessDay > 0 || (hour == ClockStartHour && illnessDay == -2)) {
            ++hours;
            illnessDay = static_cast<std::int8_t>(hours / 25 + 1);
        }
        return 0;
    }
    if (hours < 0)
        return 0;
    hours = -3;
    illnessDay = -5;
    return 1;
}

} // namespace

int Person::advanceClockP(int hour)
{
    if (!advanceClock(hoursInfectedP, illnessDayP, hour))
        return 0;
    if (activeInfection == 3) {
        activeInfection = 2;
    } else {
        activeInfection = 0;
        homeCity()->infectedPeople.erase(*this);
        releaseContacts();
    }
    return 1;
}

int Person::advanceClockS(int hour)
{
    if (!advanceClock(hoursInfectedS, illnessDayS, hour))
        return 0;
    if (activeInfection == 3) {
        activeInfection = 1;
    } else {
        activeInfection = 0;
        homeCity()->infectedPeople.erase(*this);
        releaseContacts();
    }
    return 1;
}

namespace {

// A clock through several hours none of which can end it: a running clock
// just counts them; any other waits for hour 8.
void runWithoutEnd(std::int16_t& hours, std::int8_t& illnessDay, const std::int8_t* list, int count)
{
    if (hours < 0)
        return;
    int counted = count;
    if (illnessDay <= 0) {
        // Only a clock waiting for its first hour 8 can start; it counts
        // that hour and every one after it.
        if (illnessDay != -2)
            return;
        const std::int8_t* start = std::find(list, list + count, std::int8_t{ClockStartHour});
        if (start == list + count)
            return;
        counted = static_cast<int>(list + count - start);
    }
    hours = static_cast<std::int16_t>(hours + counted);
    illnessDay = static_cast<std::int8_t>(hours / 25 + 1);
}

} // namespace

Person::Recoveries Person::advanceClocks(const std::int8_t* hours, int count)
{
    // A clock ends in a step that finds it past 239; before that it moves
    // by one an hour at most.
    auto mayEnd = [count](std::int16_t h) { return h >= 0 && h + count >= ClockEnd; };
    if (mayEnd(hoursInfectedP) || mayEnd(hoursInfectedS)) {
        Recoveries r;
        for (int q = 0; q < count; ++q) {
            r.p += advanceClockP(hours[q]);
            r.s += advanceClockS(hours[q]);
        }
        return r;
    }
    runWithoutEnd(hoursInfectedP, illnessDayP, hours, count);
    runWithoutEnd(hoursInfectedS, illnessDayS, hours, count);
    return {};
}

bool Person::isInfectious() const
{
    return (hoursInfectedP >= 1 && hoursInfectedP < ClockEnd) ||
           (hoursInfectedS >= 1 && hoursInfectedS < ClockEnd);
}
