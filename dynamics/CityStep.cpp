// One hour of a city, as a list of its steps, and the counters of its days.

#include "DayRules.h"
#include "DiseaseCourse.h"
#include "PresenceIndex.h"
#include "RunObserver.h"
#include "Simulation.h"

#include "../model/City.h"
#include "../model/Settings.h"
#include "../model/ThreadTeam.h"

#include <algorithm>
#include <limits>

void City::step(int hour, int day)
{
    advanceClocks(hour, day);
    const bool visitorsOn = m_settings->visitorsEnabled > 0;
    if (hour == 1) {
        if (visitorsOn)
            createVisitors(day);
        // Each resident's plan is indexed while it is at hand.
        m_presence->beginDay(isWeekend(day));
        planResidents(day);
        if (visitorsOn)
            for (Person* v : visitors)
                planVisitorDay(v, day);
        m_presence->finishDay();
    } else if (hour >= FirstRegistrationHour && hour <= LastRegistrationHour) {
        m_presence->registerAll(hour);
        collectAllContacts(hour, day);
#ifndef NDEBUG
        // Debug and sanitizer builds hold the presence index to the plans
        // once a day, in an hour when people are at work, school and errands.
        if (hour == PresenceCheckHour)
            if (const QString problem = presenceProblem(hour); !problem.isEmpty())
                qFatal("%s", qPrintable(problem));
#endif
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
//
// Nobody looks at a clock at most hours: plans are made at hour 1, contacts
// are gathered from 8 to 21 and exposed at 20 or 21, clocks start at 8. In
// between, a clock that is running only counts up, which changes whether its
// person is infectious only when it reaches 240, and ends the infection an
// hour later (at hours 7 and 8 in a run, since clocks start at hour 8). So the
// hours are noted and applied, in order and exactly as they would have been,
// at the pass of hour 8: one walk over the infected people a day in place of
// 24. The person whose plans are made, or who exposes its contacts, brings
// its own clock up to date first (syncClock). An hour from 9 to 21 or 23 to
// 24, or 1, gets a pass after all when some clock reaches its end in it (so
// that no infectious person gathers by a stale clock and the day's recoveries
// are all counted by hour 23), and so does the hour after a clock or the list
// was changed from outside the step (residentsChanged). A new infection needs no
// pass of its own: its clock waits for the next hour 8, when every clock is
// brought up to date, and until then its entry marks every hour and its
// person, not infectious yet, gathers nothing.
namespace {

// The infected are visited in id order, which is memory order but with gaps
// no hardware prefetcher can guess: ask for a person a few steps ahead.
constexpr std::size_t PrefetchDistance = 8;

// A record spans two or three lines.
inline void prefetchPerson(const Person* p)
{
    if (!p)
        return;
    const char* bytes = reinterpret_cast<const char*>(p);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + sizeof(Person) - 1);
}

// Hours at which nothing reads a clock nor sums recoveries before the next
// pass of the same day.
bool clockNeverRead(int hour)
{
    return (hour >= 2 && hour <= 7) || hour == 22;
}

// Clocks start at hour 8: every clock is brought up to date then. The other
// readers (a person's plans at hour 1, its exposure at 20 or 21) bring their
// own clock up to date.
bool clockRead(int hour)
{
    return hour == ClockStartHour;
}

// The tick at which a clock reaches its end (or, having reached it, ends the
// infection), or `never`.
long long clockEvent(std::int16_t hours, std::int8_t illnessDay, long long tick, long long never)
{
    if (hours >= ClockEnd)
        return tick + 1;
    if (hours >= 0 && illnessDay > 0)
        return tick + (ClockEnd - hours);
    return never;
}

} // namespace

void City::advanceClocks(int hour, int day)
{
    ++m_clockTick;
    m_pendingClockHours[m_pendingClockCount++] = static_cast<std::int8_t>(hour);
    if (m_pendingClockCount < MaxPendingHours &&
        (clockNeverRead(hour) || (!clockRead(hour) && m_clockTick < m_clockEventTick)))
        return;
    // From hour 8 the day's plans and clocks tell when each person gathers;
    // later in the day only a clock that ends can change that.
    const bool gatheringDay = hour >= FirstRegistrationHour && hour <= LastRegistrationHour &&
                              (hour == FirstRegistrationHour || m_clockTick >= m_clockEventTick);
    const long long never = std::numeric_limits<long long>::max();
    long long nextEvent = never;
    infectedPeople.merge();
    const std::size_t n = infectedPeople.entryCount();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + PrefetchDistance < n)
            prefetchPerson(infectedPeople.at(i + PrefetchDistance));
        Person* p = infectedPeople.at(i);
        if (!p || p->householdIndex < 0)
            continue;
        syncClock(*p);
        if (gatheringDay) {
            const std::uint32_t hours = p->gatheringHours(day);
            infectedPeople.setHours(i, hours);
            if (hour == FirstRegistrationHour)
                noteGatheringPlaces(*p, hours);
        }
        nextEvent =
            std::min({nextEvent, clockEvent(p->hoursInfectedP, p->illnessDayP, m_clockTick, never),
                      clockEvent(p->hoursInfectedS, p->illnessDayS, m_clockTick, never)});
    }
    m_clockEventTick = nextEvent;
    m_lastClockPass = m_clockTick;
    m_pendingClockCount = 0;
}

// The places a person's day plan puts it at the hours it gathers: the lists
// that will be read today. A traveller reads the list of the city it visits
// as it stands when its home city steps: a city that steps later in the hour
// still shows its registration of the hour before. The places are told by
// address, without reading their records: a day plan's ranges and a lodging
// that is not the own household are places of the city the person is in.
void City::noteGatheringPlaces(const Person& p, std::uint32_t hours)
{
    City& there = *p.currentCity();
    const int shift = there.index > index ? 1 : 0;
    for (; hours; hours &= hours - 1) {
        const int h = __builtin_ctz(hours);
        there.presence().noteGatheringPlace(p.locationAt(h), h - shift);
    }
}

void City::syncClock(Person& p)
{
    if (p.householdIndex < 0)
        return; // a visitor's clock never runs
    // The hours since the last pass, less those this person was brought
    // through since.
    const int from = static_cast<int>(std::max<long long>(0, p.clockSyncTick - m_lastClockPass));
    if (from < m_pendingClockCount) {
        const Person::Recoveries r =
            p.advanceClocks(m_pendingClockHours + from, m_pendingClockCount - from);
        recoveredP += r.p;
        recoveredS += r.s;
    }
    p.clockSyncTick = static_cast<int>(m_clockTick);
}

// Kept out of the hour's step: inlined there, its loop over every resident
// shares the registers of the whole step, and a run is several percent slower.
__attribute__((noinline)) void City::planResidents(int day)
{
    // A city whose day stays in one core's cache gains nothing from sharing
    // it out: the shares' writes would only pass its lines between cores.
    if (m_shared->team && m_shared->team->size() > 1 && m_presence->plannedOnTeam()) {
        m_presence->planResidentsOnTeam(*m_shared->team, day);
        return;
    }
    const int n = static_cast<int>(residents.size());
    // A worker's plan reads the type of its workplace and is indexed at the
    // workplace's entry, in a large city two misses: ask for both a few
    // people ahead. A small city's entries stay in cache anyway.
    constexpr int Ahead = 16;
    PresenceIndex& presence = *m_presence;
    const bool fetchAhead = presence.largeStaffDay();
    const bool weekend = isWeekend(day);
    const bool coded = presence.codedVisits();
    const ErrandDay* errandDays = m_errandDays[weekend ? 1 : 0].data();
    const std::uint8_t* state = residentState.data();
    for (int i = 0; i < n; ++i) {
        // In a large city, the records that will be read (the part before
        // the illness fields is all a plain day reads), asked for further
        // ahead than the hardware's stream does.
        if (coded && i + 2 * Ahead < n && !(state[i + 2 * Ahead] & StatePlainKind)) {
            const char* ahead =
                reinterpret_cast<const char*>(&residents[static_cast<std::size_t>(i + 2 * Ahead)]);
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(ahead + offsetof(Person, clockSyncTick) - 1, 1);
        }
        if (fetchAhead && i + Ahead < n)
            if (const int w = presence.ownWorkplace(i + Ahead); w >= 0) {
                presence.prefetchStaffDay(w);
                __builtin_prefetch(&m_workplaceTypes[static_cast<std::size_t>(w)]);
            }
        // The table moves on a few entries a person: ask for the errand days
        // of the entries the next people will read.
        const std::size_t coming = std::min<std::size_t>(
            static_cast<std::size_t>(m_randomTable->cursor) + 32, RandomTable::Size);
        __builtin_prefetch(&errandDays[coming]);
        // Most residents' days are plain ones, told by their state byte.
        if (const std::uint8_t s = state[i]; s & StatePlainKind) {
            presence.planKnownPlain(i, s, weekend);
            continue;
        }
        Person& p = residents[static_cast<std::size_t>(i)];
        if (presence.plainToday(p))
            presence.planPlainResident(p, i, weekend);
        else
            presence.indexResident(p, i, p.planDay(day));
    }
}

// In ascending id order. A person infected during the loop joins the map but
// cannot be infectious yet, so whether the loop meets it changes nothing.
// Only the people whose entry marks this hour are looked at: the clock pass
// of the day's first contact hour works out when each will gather (an entry
// made since marks every hour).
//
// The gatherers are taken a few at a time: their records are asked for
// together, then the places where they gather, then each gathers in turn.
// Their misses then overlap, where one gatherer after another would wait for
// each. Taking them early changes nothing: whoever the loop meets is in the
// list before it starts, and a gatherer reads its own state when it gathers.
void City::collectAllContacts(int hour, int day)
{
    infectedPeople.merge();
    const std::size_t n = infectedPeople.entryCount();
    const std::uint32_t bit = 1u << hour;
    constexpr int Group = 16;
    Person* group[Group];
    int size = 0;
    auto gather = [&]() {
        for (int k = 0; k < size; ++k)
            __builtin_prefetch(group[k]->locationAt(hour));
        for (int k = 0; k < size; ++k)
            group[k]->collectContacts(hour, day);
        size = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!(infectedPeople.hoursAt(i) & bit))
            continue;
        if (Person* p = infectedPeople.at(i)) {
            prefetchPerson(p);
            group[size++] = p;
            if (size == Group)
                gather();
        }
    }
    gather();
}

void City::countPresence(int hour, int day)
{
    householdPresent = m_presence->householdPresent();
    businessPresent = m_presence->businessPresent();
    if (m_observer)
        m_observer->hourCounted(*this, hour, day);
}

void City::endDay()
{
#ifndef NDEBUG
    // Debug and sanitizer builds hold every cache to the records at each
    // day's end: the state byte an exposure reads, and the plain-day bits
    // the planning trusts instead of the record. A difference is a state
    // change that went around its owner, and would change results silently.
    if (const QString problem = cacheProblem(); !problem.isEmpty())
        qFatal("%s", qPrintable(problem));
#endif

    newFractionP = static_cast<float>(static_cast<double>(newInfectedP) / population);
    newFractionS = static_cast<float>(static_cast<double>(newInfectedS) / population);
    if (m_observer)
        m_observer->cityDayEnded(*this);
    newInfectedP = 0;
    newInfectedS = 0;
    newInCategory.fill(0);
    outcomes.clear();
    recoveredP = 0;
    recoveredS = 0;
    ++dayCounter;
}

void City::recordInfection(Person* person)
{
    infectedPeople.insert(*person);
    const InfectionCategory c = person->infectionCategory;
    ++newInCategory[c];
    ++totalInCategory[c];
    const int age = person->age;
    // A person's first infection, as the either-virus totals count it.
    if (c == POnly || c == SOnly || c == CoinfectedSim)
        outcomes.add(Measure::NewInfections, age);
    if (countsAsVirus1(c)) {
        ++newInfectedP;
        ++totalInfectedP;
        outcomes.add(Measure::NewInfectionsV1, age);
    }
    if (countsAsVirus2(c)) {
        ++newInfectedS;
        ++totalInfectedS;
        outcomes.add(Measure::NewInfectionsV2, age);
    }
    if (person->symptomatic == 1)
        outcomes.add(Measure::NewSymptomatic, age);
    else
        outcomes.add(Measure::NewAsymptomatic, age);
}

QString City::cacheProblem() const
{
    for (std::size_t i = 0; i < residents.size(); ++i) {
        const Person& p = residents[i];
        const std::uint8_t state = residentState[i];
        if ((state & static_cast<std::uint8_t>(~StatePlainKind)) != stateOf(p))
            return QStringLiteral("city %1, day %2: resident %3 has state byte %4, its record "
                                  "says %5")
                .arg(index)
                .arg(dayCounter)
                .arg(i)
                .arg(int(state & ~StatePlainKind))
                .arg(int(stateOf(p)));
        if ((state & StatePlainKind) && !m_presence->plainToday(p))
            return QStringLiteral("city %1, day %2: resident %3 is marked plain, but its day is "
                                  "not")
                .arg(index)
                .arg(dayCounter)
                .arg(i);
    }
    return QString();
}

QString City::presenceProblem(int hour)
{
    // A sample that moves day by day: every resident is looked at within a
    // few months of days, and a day's check stays cheap.
    constexpr std::size_t Stride = 97;
    for (std::size_t i = static_cast<std::size_t>(dayCounter) % Stride; i < residents.size();
         i += Stride) {
        Person& p = residents[i];
        if (p.currentCityIndex != index || p.absence == 2 || p.lodging == awayMarker())
            continue;
        m_presence->writePlan(p);
        Location* where = p.locationAt(hour);
        if (!where || where->city() != this)
            continue;
        const PresenceIndex::PresentView present = m_presence->presentAt(*where);
        bool found = false;
        for (int k = 0; k < present.size() && !found; ++k)
            found = present.at(k) == &p;
        if (!found)
            return QStringLiteral("city %1, day %2, hour %3: resident %4 is not registered where "
                                  "its plan puts it")
                .arg(index)
                .arg(dayCounter)
                .arg(hour)
                .arg(i);
    }
    return QString();
}
