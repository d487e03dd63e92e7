// The disease course of a person: the interventions drawn at creation,
// infection with either virus, symptoms and shedding profile, and the hourly
// illness clock that ends an infection ten days after it starts.

#include "../model/City.h"
#include "../model/Population.h"
#include "../model/RandomTable.h"
#include "../model/SimConstants.h"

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

constexpr double ShareSymptomatic = 0.669;

} // namespace

Person::Person(int age, City* city)
    : id(nextPersonId()), age(age), homeCity(city), currentCity(city)
{
    for (int s = 0; s < 3; ++s)
        errandSlots[s] = {8, 0};
    for (int s = 3; s < 6; ++s)
        errandSlots[s] = {10, 0};

    const SimConstants& k = *SimConstants::instance();
    RandomTable& rt = city->randomTable();
    if (k.vaccinateP == 1 || k.vaccinateS == 1) {
        const double x = k.vaccinationLikelihood[vaccinationBand(age)];
        vaccinatedP = k.vaccinateP == 1 && rt.next() <= x;
        vaccinatedS = k.vaccinateS == 1 && rt.next() <= x;
    }
    if (k.useAntivirals == 1 && (age <= 5 || age >= 65))
        onAntivirals = rt.next() <= k.antiviralCoverage;
}

void Person::infect(int virus, Person* infector, int day)
{
    const SimConstants& k = *SimConstants::instance();
    if (virus == 1) {
        if (infector) {
            generationP = infector->generationP + 1;
            ++infector->secondaryCountP;
        } else {
            generationP = 1;
        }
        infectionTimeP = day;
        hoursInfectedP = 0;
        illnessDayP = -2;
        switch (infectionHistory) {
        case 0:
            infectivityP = k.reproductionNumberP;
            activeInfection = 1;
            infectionHistory = 1;
            infectionCategory = POnly;
            chooseCourse(1);
            break;
        case 2:
            infectionHistory = 3;
            if (hoursInfectedS == -3) {
                infectivityP = k.reproductionNumberP * k.reinfectionFactorP;
                activeInfection = 1;
                infectionCategory = ReinfectedSP;
                chooseCourse(1);
            } else {
                infectivityP = k.reproductionNumberP * k.coinfectionFactorP;
                activeInfection = 3;
                infectionCategory = infectionTimeS == day ? CoinfectedSim : CoinfectedSP;
                chooseCourse(3);
            }
            break;
        default:
            // Virus 1 again: only the initial cases can pick a person twice. The
            // clock restarts; category and infectivity stay.
            chooseCourse(activeInfection);
            break;
        }
    } else {
        if (infector) {
            generationS = infector->generationS + 1;
            ++infector->secondaryCountS;
        } else {
            generationS = 1;
        }
        infectionTimeS = day;
        hoursInfectedS = 0;
        illnessDayS = -2;
        switch (infectionHistory) {
        case 0:
            infectivityS = k.reproductionNumberS;
            activeInfection = 2;
            infectionHistory = 2;
            infectionCategory = SOnly;
            chooseCourse(2);
            break;
        case 1:
            infectionHistory = 3;
            if (hoursInfectedP == -3) {
                infectivityS = k.reproductionNumberS * k.reinfectionFactorS;
                activeInfection = 2;
                infectionCategory = ReinfectedPS;
                chooseCourse(2);
            } else {
                infectivityS = k.reproductionNumberS * k.coinfectionFactorS;
                activeInfection = 3;
                infectionCategory = infectionTimeP == day ? CoinfectedSim : CoinfectedPS;
                chooseCourse(3);
            }
            break;
        default:
            chooseCourse(activeInfection);
            break;
        }
    }
}

// Symptoms belong to the person and are redrawn by every infection; the
// shedding profile belongs to the infection: kinds 1-3 symptomatic, 4-6
// asymptomatic, 7 for every infection under the H3N2 setting.
void Person::chooseCourse(int kind)
{
    RandomTable& rt = randomTable();
    if (SimConstants::instance()->sheddingProfile == 1) {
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
        (kind == 1 ? courseKindP : courseKindS) = drawKind(offset);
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
    if (hours >= 0 && hours <= 239) {
        if (illnessDay > 0 || (hour == 8 && illnessDay == -2)) {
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
        homeCity->infectedPeople.erase(id, listedInfected);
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
        homeCity->infectedPeople.erase(id, listedInfected);
        releaseContacts();
    }
    return 1;
}

bool Person::isInfectious() const
{
    return (hoursInfectedP >= 1 && hoursInfectedP <= 239) ||
           (hoursInfectedS >= 1 && hoursInfectedS <= 239);
}
