// Daily plans and movement: absence and hospitalisation, trips between cities,
// the weekday plans of adults and children, errands, visitors, and the hourly
// registration of everybody at the location of the hour.

#include "DayRules.h"
#include "Simulation.h"

#include "../model/City.h"
#include "../model/RandomTable.h"
#include "../model/Settings.h"

#include <algorithm>

int drawVisitorAge(RandomTable& rt);

namespace {

// A position among n drawn as trunc(U(0, n)); an entry of exactly 1.0 gives n,
// which stands for the last position.
int drawPosition(RandomTable& rt, int n)
{
    return std::min(rt.truncated(n), n - 1);
}

// The workplace `offset` places after the first of a type (searched from list
// position 1), kept inside the list.
Workplace* workplaceOfType(City& city, int type, int offset)
{
    const int first = city.firstOfTypeFromOne(type);
    if (first < 0)
        return nullptr;
    const int last = city.numberOfWorkplaces() - 1;
    return &city.workplaces[std::min(first + offset, last)];
}

} // namespace

int Person::absenceCheck()
{
    if (illnessDayP <= 0 && illnessDayS <= 0)
        return 0;
    const Settings& k = settings();
    RandomTable& rt = randomTable();
    const float u = rt.next();
    // The absence test reads the first symptomatic profile for either virus,
    // whatever the infection's own profile.
    const InputTables& t = inputTables();
    const bool absent =
        (illnessDayP > 0 && t.shedding(1, std::min<int>(illnessDayP, 10)) * k.severity >= u) ||
        (illnessDayS > 0 && t.shedding(1, std::min<int>(illnessDayS, 10)) * k.severity >= u);
    if (!absent)
        return 0;
    if (homeCity()->policy().absenteeismMode != 2)
        return 1;
    double p;
    if (age <= 5 || (age >= 30 && age <= 63))
        p = 0.00001;
    else if (age <= 29)
        p = 0.00000429;
    else
        p = 0.00005;
    const float v = rt.next();
    return v <= p ? 2 : 1;
}

void Person::travelDecision()
{
    City& home = *homeCity();
    if (travelling) {
        if (tripDay < tripLength) {
            ++tripDay;
        } else {
            travelling = false;
            tripLength = 0;
            tripDay = 0;
            currentCityIndex = static_cast<std::uint8_t>(home.index);
            lodging = household();
        }
        return;
    }
    const Settings& k = settings();
    RandomTable& rt = randomTable();
    const float u = rt.next();
    if (k.travelEnabled != 0) {
        if (home.travelRate >= u) {
            travelling = true;
            // The other cities, in order, with the running sum of their
            // attraction. With visitors on, the sums are not normalised and the
            // remainder up to 1 is the chance of a trip out of every city.
            City* others[4];
            float sums[4];
            int n = 0;
            float sum = 0;
            for (City* c : home.cities()) {
                if (!c)
                    break;
                if (c == &home)
                    continue;
                sum += c->attraction;
                others[n] = c;
                sums[n] = sum;
                ++n;
            }
            if (k.visitorsEnabled == 0)
                for (int i = 0; i < n; ++i)
                    sums[i] /= sum;
            const float v = rt.next();
            City* destination = nullptr;
            for (int i = 0; i < n; ++i) {
                if (sums[i] >= v) {
                    destination = others[i];
                    break;
                }
            }
            if (!destination) {
                lodging = awayMarker();
                currentCityIndex = static_cast<std::uint8_t>(home.index);
            } else {
                currentCityIndex = static_cast<std::uint8_t>(destination->index);
                if (destination->dayCounter <= 0)
                    destination->dayCounter = 1;
                chooseLodging();
            }
        }
        // The trip lasts at most until the end of the illness.
        int m = 11;
        if (illnessDayP >= 0)
            m = illnessDayP;
        if (illnessDayS >= 0)
            m = std::min<int>(m, illnessDayS);
        const int b = 10 - m;
        tripLength = static_cast<std::int8_t>(b <= 1 ? 1 : static_cast<int>(rt.uniform(1, b)));
    } else if (home.travelRate * 0.411 >= u) {
        // Without travel between cities a trip is one day outside every city.
        travelling = true;
        lodging = awayMarker();
        currentCityIndex = static_cast<std::uint8_t>(home.index);
    }
}

void Person::chooseLodging()
{
    City& city = *currentCity();
    RandomTable& rt = randomTable();
    const float u = rt.next();
    if (u <= 0.5) {
        const int h = rt.truncated(city.householdCount);
        if (city.numberOfHouseholds() > 0)
            lodging = &city.households[std::min(h, city.numberOfHouseholds() - 1)];
        return;
    }
    const int n = city.workplaceCount(LodgingType + 1);
    const int v = rt.truncated(n);
    if (n <= 0)
        return;
    if (Workplace* w = workplaceOfType(city, LodgingType, std::min(static_cast<int>(v), n - 1)))
        lodging = w;
}

// Three errands at three distinct hours, two contacts shared among them, each
// at a destination chosen by the errand weights of the city the person is in.
void City::workOutErrandDays()
{
    RandomTable rt = *m_randomTable; // only its entries and cursor are used
    for (int weekend = 0; weekend < 2; ++weekend) {
        std::vector<ErrandDay>& days = m_errandDays[weekend];
        days.assign(RandomTable::Size + 1, ErrandDay{});
        // Entry 0: the errands of a person who has not planned any yet.
        const std::uint8_t unplanned = weekend ? 10 : 8;
        days[0] = ErrandDay{
            {unplanned, unplanned, unplanned}, {0, 0, 0}, 0, {-1, -1, -1}, {-1, -1, -1}, 0, 0};
        const bool weekendDay = weekend != 0;
        const ErrandHours& errandHours = m_shared->errandHours;
        const bool distinctPossible = errandHours.possible(weekendDay);
        auto drawHour = [&]() {
            rt.advance();
            return errandHours.at(weekendDay, rt.cursor);
        };
        for (int start = 1; start < RandomTable::Size; ++start) {
            // The cursor before the first draw; it only ever stands at 1 to 9999.
            rt.cursor = start;
            int hours[3];
            if (distinctPossible) {
                int found = 0;
                while (found < 3) {
                    const int x = drawHour();
                    if (std::find(hours, hours + found, x) == hours + found)
                        hours[found++] = x;
                }
            } else {
                for (int& h : hours)
                    h = drawHour();
            }
            std::sort(hours, hours + 3);
            ErrandDay& day = days[static_cast<std::size_t>(start)];
            for (int s = 0; s < 3; ++s) {
                day.hours[s] = static_cast<std::uint8_t>(hours[s]);
                day.contactCounts[s] = 0;
            }
            for (int i = 0; i < 2; ++i)
                ++day.contactCounts[drawPosition(rt, 3)];
            for (int s = 0; s < 3; ++s) {
                rt.advance();
                day.destination[s] = m_errandChoice[weekend][static_cast<std::size_t>(rt.cursor)];
            }
            day.nextCursor = static_cast<std::uint16_t>(rt.cursor);
            // As the plan's ranges are indexed: the errands with a place, a
            // later one winning an hour that two share.
            std::uint16_t covered = 0;
            std::uint16_t business = 0;
            for (int s = 2; s >= 0; --s) {
                day.heldSlot[s] = -1;
                const int h = day.hours[s];
                if (day.destination[s] < 0 || h < FirstRegistrationHour || h > LastRegistrationHour)
                    continue;
                const int bit = 1 << (h - FirstRegistrationHour);
                if (!(covered & bit)) {
                    day.heldSlot[s] = static_cast<std::int8_t>(h - FirstRegistrationHour);
                    if (day.destination[s] != 0)
                        business = static_cast<std::uint16_t>(business | bit);
                }
                covered = static_cast<std::uint16_t>(covered | bit);
            }
            day.covered = covered;
            day.business = business;
        }
        m_errandNext[weekend].resize(days.size());
        for (std::size_t start = 0; start < days.size(); ++start)
            m_errandNext[weekend][start] = days[start].nextCursor;
    }
    const int afterSchoolCount = workplaceCount(AfterSchoolType + 1);
    m_afterSchoolPlace.assign(RandomTable::Size + 1, -1);
    for (int start = 1; start < RandomTable::Size; ++start) {
        if (afterSchoolCount <= 0)
            break;
        const int v = m_randomTable->truncatedAt(RandomTable::after(start), afterSchoolCount);
        if (const Workplace* w =
                workplaceOfType(*this, AfterSchoolType, std::min(v, afterSchoolCount - 1)))
            m_afterSchoolPlace[static_cast<std::size_t>(start)] =
                static_cast<std::int32_t>(w - workplaces.data());
    }
}

void City::setWorkplace(Person& p, int workplace)
{
    const std::size_t i = residentPosition(p);
    Q_ASSERT(i < m_residentWorkplace.size());
    m_residentWorkplace[i] = workplace;
    p.goesToWork = spendsWeekdaysAt(workplace < 0 ? -1 : typeAt(workplace));
}

void Person::planErrands(bool weekend)
{
    RandomTable& rt = randomTable();
    errandCursor[weekend ? 1 : 0] = static_cast<std::uint16_t>(rt.cursor);
    rt.cursor = planFromTable(
        currentCity()->planTables(), DayPlanKind::Errands, weekend, workplaceIndex(), rt.cursor,
        [this](int first, int last, int w, bool) { schedule.set(first, last, w); });
}

// The day's plan by the person's state. A resident that is not ill, not
// travelling and at home is planned by PresenceIndex::planPlainResident
// instead, in one step with its indexing; both follow the rules of DayRules.h.
// Inlined at link time into the day's passes over the residents (the one on
// one thread and the one that finds where each share's draws begin): called
// for every ill resident every day, the call would cost a tenth of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
__attribute__((always_inline)) CodedVisits Person::planDay(int day)
{
    // The plans read the illness clock.
    if (listedInfected)
        homeCity()->syncClock(*this);
    const Settings& k = settings();
    if (homeCity()->policy().absenteeismMode != 0) {
        const std::uint8_t before = absence;
        absence = static_cast<std::uint8_t>(absenceCheck());
        if (absence != 0) {
            OutcomeTally& tally = homeCity()->outcomes;
            tally.add(Measure::Absent, age);
            if (absence == 2) {
                tally.add(Measure::InHospital, age);
                if (before != 2)
                    tally.add(Measure::HospitalAdmissions, age);
            }
        }
    }
    if ((k.travelEnabled > 0 || k.visitorsEnabled > 0) && absence == 0 &&
        (travelling || (illnessDayP >= 0 && illnessDayP <= 9) ||
         (illnessDayS >= 0 && illnessDayS <= 9)))
        travelDecision();

    if (absence == 2) {
        schedule.reset(true);
        return {};
    }
    schedule.reset(false);
    if (absence == 1 || lodging == awayMarker())
        return {};

    const bool weekend = isWeekend(day);
    const int own = workplaceIndex();
    const DayPlanKind kind = dayPlanKind(weekend, age, travelling,
                                         [&]() { return own < 0 ? -1 : homeCity()->typeAt(own); });
    if (kind == DayPlanKind::Errands) {
        planErrands(weekend);
        return {planCode(kind, errandCursor[weekend ? 1 : 0]), 0};
    }
    // Not travelling: the own workplace is a place of the city the person
    // is in, at the position it holds. Evening errands are chosen in that
    // city, the after-school place in the home city (the same one).
    RandomTable& rt = randomTable();
    const int start = rt.cursor;
    CodedVisits visits{planCode(kind, start), 0};
    const City& city = kind == DayPlanKind::School ? *homeCity() : *currentCity();
    rt.cursor = planFromTable(city.planTables(), kind, weekend, own, start,
                              [&](int first, int last, int w, bool coded) {
                                  schedule.set(first, last, w);
                                  if (!coded)
                                      visits.firstRange = schedule.ranges;
                              });
    return visits;
}
#pragma GCC diagnostic pop

void City::createVisitors(int day)
{
    visitors.clear();
    RandomTable& rt = randomTable();
    for (int i = 0; i < visitorAttempts; ++i) {
        const bool withP = newFractionP >= rt.next();
        const bool withS = newFractionS >= rt.next();
        if (!withP && !withS)
            continue;
        const int age = drawVisitorAge(rt);
        Person* v = m_shared->newVisitor(age, this);
        v->lodging = nullptr;
        v->chooseLodging();
        if (withP)
            v->infect(1, nullptr, day);
        if (withS)
            v->infect(2, nullptr, day);
        visitors.push_back(v);
    }
}

void City::planVisitorDay(Person* visitor, int day)
{
    visitor->schedule.reset(false);
    visitor->planErrands(isWeekend(day));
}
