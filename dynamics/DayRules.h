#pragma once

// The rules of a person's day, in one place: which plan a day follows, the
// hours of its places, and when and where an infectious person gathers
// contacts. The schedules (the general planning of a person and the fast
// planning of a plain resident), the presence index (which reads the plans
// that the table's entries make) and the contacts all follow these.

#include "../model/City.h"
#include "../model/Population.h"
#include "../model/RandomTable.h"

#include <cstdint>

// People are registered at the places of their day plans, and gather
// contacts there, from hour 8 to hour 21; the lists of hour 21 stand through
// the night.
constexpr int FirstRegistrationHour = 8;
constexpr int LastRegistrationHour = 21;
constexpr int RegistrationHourCount = LastRegistrationHour - FirstRegistrationHour + 1;
// The hour at which debug builds hold the presence index to the plans.
constexpr int PresenceCheckHour = 16;

// A working adult is at work from 8 to 17 and may run an errand at 18 and
// another at 19; a pupil is at school from 8 to 15 and at an after-school
// place from 16 to 19. Everybody is home (the lodging) at every other hour,
// and gathers the home contacts at 20 on weekdays and 21 on weekend days.
constexpr int WorkFirstHour = 8;
constexpr int WorkLastHour = 17;
constexpr int FirstEveningErrandHour = 18;
constexpr int SecondEveningErrandHour = 19;
constexpr int SchoolFirstHour = 8;
constexpr int SchoolLastHour = 15;
constexpr int AfterSchoolFirstHour = 16;
constexpr int AfterSchoolLastHour = 19;
constexpr int WeekdayHomeHour = 20;
constexpr int WeekendHomeHour = 21;

// Ages: up to 22 a person follows the child's weekday, and up to 2 a child
// runs errands instead of going to school.
constexpr int OldestChildAge = 22;
constexpr int OldestInfantAge = 2;

// Workplace types (the record of type t is t + 1 in a workplace file): the
// people of a type-0 workplace run errands on weekdays and gather at their
// errands; children spend the after-school hours at a type-8 place;
// travellers who do not stay in a household lodge at a type-12 place.
constexpr int ErrandsOnlyType = 0;
constexpr int AfterSchoolType = 8;
constexpr int LodgingType = 12;

// The plans of a day: three errands (every weekend day; weekdays of those who
// do not work or go to school, travel or work at an errands-only place), a
// working adult's day, or a pupil's day.
enum class DayPlanKind : std::uint8_t { Errands, Work, School };

// Whether a person whose workplace or school has this type (-1 for none)
// spends its weekdays there rather than running errands.
inline bool spendsWeekdaysAt(int type)
{
    return type >= 0 && type != ErrandsOnlyType;
}

// The plan a day follows, by the person's state. `workplaceType` is asked
// only for a weekday of an adult: it gives the type of the person's
// workplace, or -1 for none.
template <class WorkplaceType>
__attribute__((always_inline)) inline DayPlanKind
dayPlanKind(bool weekend, int age, bool travelling, WorkplaceType&& workplaceType)
{
    if (weekend)
        return DayPlanKind::Errands;
    if (age > OldestChildAge) {
        if (travelling)
            return DayPlanKind::Errands;
        return spendsWeekdaysAt(workplaceType()) ? DayPlanKind::Work : DayPlanKind::Errands;
    }
    return travelling || age <= OldestInfantAge ? DayPlanKind::Errands : DayPlanKind::School;
}

// The code of a plan's part that follows from the table alone, where its draws
// began (CodedVisits).
inline std::uint16_t planCode(DayPlanKind kind, int start)
{
    const int base = kind == DayPlanKind::Errands ? CodedVisits::Errands
                     : kind == DayPlanKind::Work  ? CodedVisits::EveningErrands
                                                  : CodedVisits::AfterSchool;
    return static_cast<std::uint16_t>(base + start);
}

// The kind and the starting table entry a code was made from.
inline DayPlanKind planKindOfCode(int code)
{
    return code >= CodedVisits::AfterSchool      ? DayPlanKind::School
           : code >= CodedVisits::EveningErrands ? DayPlanKind::Work
                                                 : DayPlanKind::Errands;
}
inline int planStartOfCode(int code)
{
    return code % CodedVisits::EveningErrands;
}

// The ranges of a plan of a kind, from the city's tables (City::planTables)
// and the table entry at which its draws begin: range(first, last, workplace,
// coded) for each, in the order they are set, `coded` for those that follow
// from the table alone (everything but the own workplace or school). `own` is
// the person's workplace (or -1), `weekend` the kind of errand day. Returns
// where the table stands after the plan's draws.
//
// Errands and evening errands go to places of the city the person is in; the
// after-school place is one of the home city's, which for a pupil (who is
// never travelling on a school day) is the same.
template <class Range>
__attribute__((always_inline)) inline int planFromTable(const City::PlanTables& tables,
                                                        DayPlanKind kind, bool weekend, int own,
                                                        int start, Range&& range)
{
    switch (kind) {
    case DayPlanKind::Errands: {
        const int k = weekend ? 1 : 0;
        const City::ErrandDay& e = tables.errandDays[k][static_cast<std::size_t>(start)];
        for (int s = 0; s < 3; ++s)
            if (e.destination[s] >= 0)
                range(e.hours[s], e.hours[s], e.destination[s], true);
        return tables.errandNext[k][static_cast<std::size_t>(start)];
    }
    case DayPlanKind::Work: {
        range(WorkFirstHour, WorkLastHour, own, false);
        const int first = RandomTable::after(start);
        const int second = RandomTable::after(first);
        if (const int w = tables.errandChoice[0][static_cast<std::size_t>(first)]; w >= 0)
            range(FirstEveningErrandHour, FirstEveningErrandHour, w, true);
        if (const int w = tables.errandChoice[0][static_cast<std::size_t>(second)]; w >= 0)
            range(SecondEveningErrandHour, SecondEveningErrandHour, w, true);
        return second;
    }
    case DayPlanKind::School:
        // A child without a school, or whose school is closed today, stays
        // at the lodging during school hours. The after-school place keeps
        // its draw and its afternoon either way.
        if (own >= 0 && !tables.policy->schoolsClosed)
            range(SchoolFirstHour, SchoolLastHour, own, false);
        if (const int w = tables.afterSchoolPlace[static_cast<std::size_t>(start)]; w >= 0)
            range(AfterSchoolFirstHour, AfterSchoolLastHour, w, true);
        return RandomTable::after(start);
    }
    return start;
}

// Where an infectious person gathers contacts during a day.
enum class Gathering : std::uint8_t {
    Home,      // at the home hour, with the home modifier; the day's contacts are then exposed
    Work,      // on arrival at work or school, with the workplace modifier
    AfterWork, // at the first place after work or school, with the errand modifier
    Errand     // at an errand of the day (slot 0 to 2 weekdays, 3 to 5 weekend), with the errand
               // modifier
};

// Calls f(hour, gathering, slot) for every gathering of a person's day, in
// the order they are made within an hour. Nothing for a person who is not
// infectious, in hospital or outside every city; only the home hour for an
// absent person. On a weekday a person whose workplace has a type other than
// 0 and who is not travelling gathers at work at 8 and after work or school
// at 16 (children) or 18 (adults) whatever the plan holds, and nowhere else
// before the home hour; everybody else gathers at its errands of the day
// kind. An errand at the home hour gives no contacts of its own.
template <class F>
__attribute__((always_inline)) inline void forEachGathering(const Person& p, bool weekend, F&& f)
{
    if (!p.isInfectious() || p.absence == 2 || p.lodging == awayMarker())
        return;
    const int homeHour = weekend ? WeekendHomeHour : WeekdayHomeHour;
    if (p.absence == 0) {
        const bool atWork = !weekend && p.goesToWork && !p.travelling;
        if (atWork) {
            // Wherever the plan holds the person at hour 8: a pupil whose
            // school is closed gathers at its lodging then.
            f(WorkFirstHour, Gathering::Work, 0);
            f(p.age <= OldestChildAge ? AfterSchoolFirstHour : FirstEveningErrandHour,
              Gathering::AfterWork, 0);
        } else {
            // A person without a workplace (a child without a school) follows
            // the rule of the adults who do not go to work.
            const int first = weekend ? 3 : 0;
            for (int s = first; s < first + 3; ++s)
                if (const int hour = p.errandSlot(s).hour; hour != homeHour)
                    f(hour, Gathering::Errand, s);
        }
    }
    f(homeHour, Gathering::Home, 0);
}
