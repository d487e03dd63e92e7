#pragma once

#include "DayRules.h"

#include "../model/ChunkedStore.h"
#include "../model/City.h"
#include "../model/Population.h"
#include "../model/RandomTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

// Where a city's people are registered, hour by hour. At every hour from 8 to
// 21 a city empties the lists of its households and workplaces and registers
// each of its people at the location of the hour, households in order
// (adults, then children), then its visitors when travel is on. A traveller is
// registered by its home city into a list of the city it visits, where it
// stays until that city's next registration.
//
// Only two things ever look at the lists: an infected person gathering
// contacts (who needs the exact list, in registration order) and the hourly
// presence counts (which need only sizes). So the index does not write the
// lists out hour by hour. It indexes the day plans once, at hour 1: per
// workplace the people who may be there today besides its own workers and
// pupils, and per hour how many of the city's people are in households and in
// businesses. A list is then worked out when somebody first reads it in an
// hour, by filtering its candidates, in registration order, by the location of
// that hour. Travellers' registrations into other cities are made as they
// come, since they are few and their order among the cities matters. Hour 21
// is written out in full: those lists stand through the night and the next
// morning (until hour 8), when the day plans have already changed, and in a
// city that has finished its days they stand for the rest of the run.
struct GroupingScratch;
class ThreadTeam;

class PresenceIndex {
public:
    // Indexes the city as built: everybody at home, as after an hour 21. The
    // city's residents, households and workplaces do not move afterwards.
    PresenceIndex(City& city, GroupingScratch& scratch);
    ~PresenceIndex();
    PresenceIndex(const PresenceIndex&) = delete;
    PresenceIndex& operator=(const PresenceIndex&) = delete;

    // Who is registered at a location of this city at this moment: the city's
    // own part (worked out from the day plans when first asked for in an hour)
    // followed by those that other cities appended since. The own part holds
    // registration ordinals, half the size of pointers: the lists of one hour
    // take as many entries as the city has people.
    // A household whose members are all there and nobody else is its
    // members' run of ordinals itself, kept without a list (`own` null): at
    // the home hours most households are.
    struct PresentView {
        const int* own;
        int ownSize;
        const std::vector<Person*>* extras;
        Person* residents;
        int residentCount;
        Person* const* visitors;
        int ownFirst = 0; // the first ordinal of a run, when `own` is null
        int size() const { return ownSize + (extras ? static_cast<int>(extras->size()) : 0); }
        Person* at(int k) const
        {
            if (k >= ownSize)
                return (*extras)[k - ownSize];
            const int o = own ? own[k] : ownFirst + k;
            return o < residentCount ? residents + o : visitors[o - residentCount];
        }
        void prefetch(int k) const
        {
            if (own && k < ownSize)
                __builtin_prefetch(own + k);
        }
    };
    PresentView presentAt(Location& location);
    // Notes that somebody will gather at this place at this hour (8 to 21)
    // today; any other place's list is still worked out when read.
    void noteGatheringPlace(const Location* location, int hour);
    std::vector<Person*> presentList(Location& location); // a copy, for inspection
    // A registration made by another city's step into a list of this city.
    void appendExtra(Location& location, Person* person);

    // The day's index, at hour 1: begun, then each resident's plan indexed as
    // it is made (or planned and indexed in one step), then the visitors'.
    void beginDay(bool weekend);
    // Whether a resident's day is made from the table alone: it is not ill
    // (so there is no absence to draw and no trip to decide), not travelling,
    // and at its own household in its own city. Most residents are, on most
    // days.
    bool plainToday(const Person& p) const
    {
        return !p.listedInfected && p.illnessDayP < 0 && p.illnessDayS < 0 && !p.travelling &&
               p.absence == 0 && p.currentCityIndex == m_cityIndex && p.householdIndex >= 0 &&
               p.lodging == households.data() + static_cast<std::size_t>(p.householdIndex);
    }
    void planPlainResident(Person& p, int ordinal, bool weekend);
    // The same for a resident whose plain days the state byte tells
    // (City::StatePlainKind), from the byte alone: only the index is made.
    void planKnownPlain(int ordinal, std::uint8_t state, bool weekend);
    // The day's plans and index of every resident on the run's threads
    // (ThreadTeam), with the same draws, plans and index as planned one after
    // another, whatever the number of threads. See planResidentsOnTeam.
    void planResidentsOnTeam(ThreadTeam& team, int day);
    // From this many residents on, a city's day is planned on its run's
    // team; a smaller one (every city of the scaled population) plans on
    // one thread, which is quicker there. The results are the same either
    // way; tests share out small cities too.
    static constexpr int PlannedOnTeamFrom = 250000;
    bool plannedOnTeam() const { return m_plannedOnTeam; }
    void setPlannedOnTeam(bool on) { m_plannedOnTeam = on; }
    // Writes today's plan into the record of a resident planned from its
    // state byte, for a reader of the record; nothing for anybody else.
    void writePlan(Person& p);
    // A resident's own workplace (-1 for none), kept by the city beside the
    // records, so that a plain day need not read the record.
    int ownWorkplace(int ordinal) const
    {
        return m_ownWorkplace[static_cast<std::size_t>(ordinal)];
    }
    void indexResident(Person& p, int ordinal, CodedVisits coded);
    void finishDay();
    // Indexes the day plans as they stand, all at once.
    void indexPlans();

    // The registration of an hour from 8 to 21.
    void registerAll(int hour);
    // How many are registered in the city's households and in its businesses
    // (every workplace but the first) as the lists stand.
    int householdPresent() const;
    int businessPresent() const;

    // Whether the index tells the visits of coded plans from their codes
    // instead of noting them: from this many residents on. The lists are the
    // same either way.
    static constexpr int CodedVisitsFrom = 250000;
    void setCodedVisits(bool on);
    bool codedVisits() const { return m_codedVisits; }

    // For a pass over the residents: whether the per-workplace day is too
    // large to stay in cache, and a request for a workplace's entry ahead.
    bool largeStaffDay() const
    {
        return m_staffDay.size() * sizeof(StaffDay) > (std::size_t{1} << 18);
    }
    void prefetchStaffDay(int workplace) const
    {
        __builtin_prefetch(&m_staffDay[static_cast<std::size_t>(workplace)], 1);
    }

private:
    friend struct GroupingScratch;
    // People appended to a place's list by other cities since this city's
    // registration `epoch`; `members` only for a list that nobody empties any
    // more (a city that has finished its days, still visited by travellers),
    // where the rule "unless already there" can apply.
    struct ExtraList {
        std::vector<Person*> people;
        int epoch = -1;
        std::unique_ptr<std::unordered_set<const Person*>> members;
    };
    std::vector<ExtraList> extraLists;

    struct HourVisits;
    struct Guest;
    struct StaffDay;
    // Where the index of residents planned on a team goes while their day is
    // planned: each thread's own lists and counts (PartNotes), added to the
    // city's in the order of the chunks once all are planned.
    struct DayNotes {
        HourVisits* visits = nullptr;
        int* householdHours = nullptr;
        int* businessHours = nullptr;
        int* codeTally = nullptr;
        std::vector<Guest>* guests = nullptr;
        std::vector<int>* cross = nullptr;
        StaffDay* staffDay = nullptr;
    };
    // The planning and indexing below come in two kinds: `Shared` for a
    // share planned on a team (into its DayNotes), and the city's own pass on
    // one thread, straight into the city's lists.
    template <bool Shared> HourVisits& visitsOf(const DayNotes& out)
    {
        if constexpr (Shared)
            return *out.visits;
        else
            return m_visits;
    }
    template <bool Shared> int* householdHoursOf(const DayNotes& out)
    {
        if constexpr (Shared)
            return out.householdHours;
        else
            return m_householdHoursCount.data();
    }
    template <bool Shared> int* businessHoursOf(const DayNotes& out)
    {
        if constexpr (Shared)
            return out.businessHours;
        else
            return m_businessHoursCount.data();
    }
    template <bool Shared> int* codeTallyOf(const DayNotes& out)
    {
        if constexpr (Shared)
            return out.codeTally;
        else
            return m_codeTally.data();
    }
    template <bool Shared> std::vector<Guest>& guestsOf(const DayNotes& out)
    {
        if constexpr (Shared)
            return *out.guests;
        else
            return m_householdGuests;
    }
    template <bool Shared> std::vector<int>& crossOf(const DayNotes& out)
    {
        if constexpr (Shared)
            return *out.cross;
        else
            return m_crossRegistrants;
    }
    struct PartNotes;
    // What the city's own pass on one thread is handed: its accessors go
    // to the city's lists, so it holds nothing.
    DayNotes m_day;
    // Per thread of the team.
    std::vector<std::unique_ptr<PartNotes>> m_parts;
    // The residents are planned on a team in chunks of this many, each taken
    // by whichever thread comes first; what a chunk noted is where in its
    // thread's lists, and its residents planned in full beforehand.
    static constexpr int PlanChunk = 1 << 14;
    struct PlanChunkRecord {
        int part = 0;
        std::array<std::size_t, RegistrationHourCount> visitsFrom{};
        std::array<std::size_t, RegistrationHourCount> visitsTo{};
        std::size_t guestsFrom = 0;
        std::size_t guestsTo = 0;
        std::size_t crossFrom = 0;
        std::size_t crossTo = 0;
        std::vector<std::pair<int, CodedVisits>> general;
    };
    std::vector<PlanChunkRecord> m_chunks;
    // Where each resident's draws begin today, and whether its day is
    // planned from the table (bit PlainTodayMark) or in full beforehand
    // (GeneralMark); a table entry fits in the other bits.
    static constexpr std::uint16_t PlainTodayMark = 1u << 14;
    static constexpr std::uint16_t GeneralMark = 1u << 15;
    bool m_plannedOnTeam = false;
    std::vector<std::uint16_t> m_dayStart;
    // Where the table stands after a plain day begun at an entry: by day
    // kind (weekday, weekend), at 4 × entry + the plain bits of the state byte.
    std::vector<std::uint16_t> m_cursorSteps[2];
    int nextCursor(DayPlanKind kind, bool weekend, int start) const;
    template <bool Shared>
    int planPlainResident(DayNotes& out, Person& p, int ordinal, bool weekend, int start);
    template <bool Shared>
    int planKnownPlain(DayNotes& out, int ordinal, std::uint8_t state, bool weekend, int start);
    template <bool Shared>
    void indexResident(DayNotes& out, Person& p, int ordinal, CodedVisits coded);

    template <bool Record, bool Shared>
    int planPlain(DayNotes& out, Person* p, int ordinal, int own, DayPlanKind kind, bool weekend,
                  int start);
    Person* registrant(int ordinal);
    bool registrable(const Person& p, int ordinal) const;
    void beginIndex();
    template <bool Shared>
    void indexPerson(DayNotes& out, Person& p, int ordinal, CodedVisits coded = {});
    // What the ranges of a day plan hold (bits by hour): every hour they
    // cover, those at a business, those at the own workplace, and whether
    // any is in another city.
    struct PlanHours {
        std::uint32_t covered = 0;
        std::uint32_t business = 0;
        std::uint32_t atWork = 0;
        bool cross = false;
    };
    template <bool Shared>
    PlanHours indexRanges(DayNotes& out, const DayPlan& plan, int ordinal, int ownWorkplace,
                          int firstCoded, bool here);
    template <bool Shared> int noteCode(DayNotes& out, int ordinal, CodedVisits coded);
    template <bool Shared>
    void noteHomeDay(DayNotes& out, int ordinal, int ownWorkplace, const PlanHours& held);
    // A share's staff days are its own (the workers of a workplace live all
    // over the city, and threads that or-ed into one array would pass its
    // lines back and forth); the shares' arrays are or-ed together after.
    template <bool Shared>
    void noteStaffDay(const DayNotes& out, int workplace, std::uint32_t atWork)
    {
        StaffDay& staff = Shared ? out.staffDay[static_cast<std::size_t>(workplace)]
                                 : m_staffDay[static_cast<std::size_t>(workplace)];
        staff.hours |= atWork;
        staff.change |= atWork ^ (atWork << 1);
    }
    void indexVisitors();
    void finishIndex();
    int tallyKind(const Location* location) const;
    // Whether a place is one of this city's households or workplaces, told by
    // its address alone: the day's passes over millions of people need not
    // touch each place's record to know.
    bool ownsHousehold(const Location* location) const
    {
        const auto a = reinterpret_cast<std::uintptr_t>(location);
        return a >= reinterpret_cast<std::uintptr_t>(households.data()) &&
               a < reinterpret_cast<std::uintptr_t>(households.data() + households.size());
    }
    bool ownsWorkplace(const Location* location) const
    {
        const auto a = reinterpret_cast<std::uintptr_t>(location);
        return a >= reinterpret_cast<std::uintptr_t>(workplaces.data()) &&
               a < reinterpret_cast<std::uintptr_t>(workplaces.data() + workplaces.size());
    }
    void materializeHousehold(Household& household);
    // The households' lists of the latest registration, as worked out.
    std::vector<int> m_householdLists;
    // The day's visitors as they were at the latest registration.
    std::vector<Person*> m_registeredVisitors;

    // Registration state. Registrants are the residents (ordinals 0 .. R-1, in
    // household order) and, when travel is on, the day's visitors (R + i).
    int m_regEpoch = 0;
    // Construction counts as a registration of hour 21: everybody at home.
    int m_lastRegHour = LastRegistrationHour;
    int m_baseHousehold = 0;
    int m_baseBusiness = 0;
    int m_extraHousehold = 0;
    int m_extraBusiness = 0;
    int m_extraCountEpoch = -1;
    std::array<int, 25> m_householdTally{};
    std::array<int, 25> m_businessTally{};
    // A candidate of a list: a registrant and the hours (bit h for hour h) at
    // which today's plan puts it there.
    struct Candidate {
        int ordinal;
        std::uint32_t hours;
    };
    // Per workplace: its workers and pupils (ordinals), from m_staffStart[w]
    // to m_staffStart[w + 1] in one array.
    std::vector<int> m_staffStart;
    std::vector<int> m_staffOrdinals;
    struct OrdinalRange {
        const int* first;
        const int* last;
        const int* begin() const { return first; }
        const int* end() const { return last; }
    };
    OrdinalRange staffOf(std::size_t workplace) const
    {
        const int* base = m_staffOrdinals.data();
        return {base + m_staffStart[workplace], base + m_staffStart[workplace + 1]};
    }
    // Per resident, from today's plan: the hours at the own workplace and at
    // the own household (0 when not registered today).
    // Registration hours are 8 to 21: kept in 16 bits, from bit 0 for hour 8.
    std::vector<std::uint16_t> m_workHours;
    std::vector<std::uint16_t> m_homeHours;
    static std::uint16_t packHours(std::uint32_t hours)
    {
        return static_cast<std::uint16_t>(hours >> 8);
    }
    static std::uint32_t unpackHours(std::uint16_t hours) { return std::uint32_t{hours} << 8; }
    // Per workplace, from today's plans of its own people: `hours` at which
    // any of them is there, so that an evening or weekend read need not look
    // at its workers at all, and `change` with bit h where one of them is
    // there at h but not at h - 1, or the reverse (see StaffCache). Both are
    // written together as the plans are indexed, at workplaces in no order:
    // one line to fetch per worker, not two.
    struct StaffDay {
        std::uint32_t hours = 0;
        std::uint32_t change = 0;
    };
    std::vector<StaffDay> m_staffDay;
    // How many registrants spend each set of registration hours (bit h - 8 for
    // hour h) in the city's households, and in its businesses.
    static constexpr int HourSets = 1 << 14;
    std::vector<int> m_householdHoursCount;
    std::vector<int> m_businessHoursCount;
    // The day's other visits to workplaces, noted per registration hour in
    // registration order as the plans are made, and grouped by workplace (a
    // stable radix sort) for an hour the first time a workplace's list is
    // needed in it (hour 21 at once: see m_evening). A large city notes only
    // the visits of plans without a code (see m_codedVisits).
    struct Visit {
        int workplace;
        int ordinal;
    };
    // The visits of each hour in chunks drawn from one pool for all hours:
    // the pool keeps what the busiest day needs, where a growing list per hour
    // would keep the most each hour ever had, doubled.
    struct HourVisits {
        using Store = ChunkedStore<Visit, 12>;
        Store::Pool pool;
        Store hours[RegistrationHourCount];
        HourVisits()
        {
            for (Store& h : hours)
                h.setPool(&pool);
        }
        void clear()
        {
            for (Store& h : hours)
                h.clear();
        }
        void push(int hour, Visit v) { hours[hour].push_back(v); }
        std::size_t size(int hour) const { return hours[hour].size(); }
        template <class F> void forEach(int hour, F&& f) const
        {
            hours[hour].forRange(0, hours[hour].size(),
                                 [&f](const Visit* v, std::size_t) { f(*v); });
        }
    };
    HourVisits m_visits;
    // A small city's kept visits of a grouping (see groupVisits).
    std::vector<Visit> m_keptVisits;
    std::vector<std::size_t> m_bucketStart;
    int m_groupedHour = -1;
    // Whether the grouped hour holds every workplace's visitors, or only
    // those of the workplaces marked as read in it (m_wantedHours).
    bool m_groupedAll = false;
    int m_groupStamp = 0; // counts groupings: a list handed out before one is stale
    // Per workplace, the hours (bit h - 8 for hour h) at which an infectious
    // person's plan of the day puts it there, noted at the first gathering
    // hour: the lists read in an hour are the places of the people who
    // gather, so an hour needs only those workplaces' visitors grouped.
    std::vector<std::uint16_t> m_wantedHours;
    std::vector<int> m_hourVisitors;   // the grouped hour's visitors (ordinals), by workplace
    std::vector<int> m_hourVisitStart; // per workplace: first index in m_hourVisitors
    __attribute__((always_inline)) static void noteVisit(HourVisits& visits, int workplace,
                                                         int ordinal, std::uint32_t hours)
    {
        hours &= (2u << LastRegistrationHour) - (1u << FirstRegistrationHour);
        while (hours) {
            const int h = __builtin_ctz(hours);
            visits.push(h - FirstRegistrationHour, {workplace, ordinal});
            hours &= hours - 1;
        }
    }
    // The same for a range of hours, in order.
    __attribute__((always_inline)) static void noteVisitHours(HourVisits& visits, int workplace,
                                                              int ordinal, int first, int last)
    {
        for (int h = std::max(first, FirstRegistrationHour);
             h <= std::min(last, LastRegistrationHour); ++h)
            visits.push(h - FirstRegistrationHour, {workplace, ordinal});
    }
    void groupVisits(int hour, bool all);
    void groupNotedVisits(int hour, bool all);
    // In a large city the visits of coded plans (CodedVisits) are not noted:
    // the day's indexing writes each resident's code alone, 2 bytes where the
    // noted visits of a day take 8 each, about 24 a person (three errands, a
    // child's four hours after school or a worker's two evening errands).
    // Once the day is indexed, the residents are listed by code (a counting
    // sort, in registration order within a code), and a grouping takes each
    // wanted workplace's visitors from the lists of the few codes that put
    // people there at the hour: its work is that of the visits it keeps,
    // where reading every resident's code would be that of the whole city at
    // every grouping. A small city notes every visit: its many groupings a
    // day then read only the visits of the hour, fewer than its people.
    bool m_codedVisits = false;
    std::vector<std::uint16_t> m_planCode; // per resident, today's code or 0
    // Per day kind (weekday, weekend): the codes whose plan puts its person
    // at a workplace at an hour, by hour, then by workplace (and code), and
    // where each hour's part begins.
    struct CodePlace {
        std::int32_t workplace;
        std::int32_t code;
    };
    std::vector<CodePlace> m_codePlaces[2];
    std::vector<int> m_codePlaceStart[2]; // per hour from 8, and one past the last
    int m_todaysKind = 0;
    void workOutCodedPlaces();
    // How many residents hold each code today, and from these and the noted
    // visits, how many visits each workplace has at each hour (a row of
    // workplaces per hour): a grouping then knows where each workplace's
    // visitors will stand before it reads a visit.
    std::vector<int> m_codeTally;
    std::vector<int> m_hourVisitCount;
    // Today's coded residents by code (ordinals), and where each code's part
    // begins (one entry more than there are codes).
    std::vector<int> m_codeResidents;
    std::vector<int> m_codeStart;
    void countCodedVisits();
    void groupCodedVisits(int hour, bool all);
    static int* mergeRuns(std::vector<OrdinalRange>& runs, int* out, std::vector<int>& spare);
    // A workplace's own people present at an hour, kept from the hour it was
    // worked out for as long as none of them comes or goes (StaffDay::change):
    // a school or a firm keeps the same people from 8 until the pupils or the
    // workers leave. When all of them are there, as at a firm's morning
    // unless somebody is ill or away, the list is the workplace's part of
    // m_staffOrdinals itself and nothing is copied.
    struct StaffCache {
        std::vector<int> people; // ordinals, unless `whole`
        int stamp = -1;
        int hour = -1;
        bool whole = false;
    };
    std::vector<StaffCache> m_staffCache;
    int m_indexStamp = 0;
    OrdinalRange staffPresent(std::size_t workplace, int hour);
    // Per workplace: where its list of the latest registration stands (its own
    // `present`, the grouped visitors or the staff cache).
    struct Span {
        const int* data;
        int size;
        int stamp; // m_groupStamp when worked out
    };
    std::vector<Span> m_workplaceView;
    struct Guest {
        int household;
        Candidate who;
    };
    std::vector<Guest> m_householdGuests; // lodgers of households who are not members
    std::vector<int> m_crossRegistrants;  // registrants with a place in another city today
    // The registration of hour 21 as it stood: its lists stand through the
    // night and the next morning, when the day plans have already changed, and
    // in a city that has finished its days, for the rest of the run. What is
    // kept is what the lists are worked out from when read: per resident
    // whether it was at its household and at its workplace, the households'
    // guests, and the hour's visitors grouped by workplace.
    struct EveningRegistration {
        std::vector<std::uint64_t> atHome;
        std::vector<std::uint64_t> atWork;
        std::vector<Guest> guests;
        std::vector<int> visitors;
        std::vector<int> visitStart; // per workplace: first index in visitors
    };
    EveningRegistration m_evening;
    void keepEveningRegistration();
    void materializeEvening(Workplace& workplace);

    City& m_city;
    int m_cityIndex;
    RandomTable& m_table;
    // The city's workplace types and what the table's entries tell of its
    // day plans.
    const std::int8_t* m_workplaceTypes;
    City::PlanTables m_plans;
    // The city's people and places, which never move once the city is built.
    template <class T> struct Fixed {
        T* first = nullptr;
        std::size_t count = 0;
        T* data() const { return first; }
        std::size_t size() const { return count; }
        T& operator[](std::size_t i) const { return first[i]; }
        T* begin() const { return first; }
        T* end() const { return first + count; }
    };
    Fixed<Person> residents;
    Fixed<Household> households;
    Fixed<Workplace> workplaces;
    // Each resident's own workplace, as the city keeps it (-1 for none).
    const std::int32_t* m_ownWorkplace;
    GroupingScratch* m_scratch;
};

// The lists a grouping uses while it runs, shared by the indexes of a run's
// cities (City::Shared): the cities step one after another on one thread.
struct GroupingScratch {
    // The middle list of a grouping's passes.
    std::vector<PresenceIndex::Visit> groupingScratch;
    // A large city's grouping: per workplace, where its next visitor goes
    // and where its coded visitors end; the workplaces with coded and noted
    // visitors, and a list to merge them into.
    std::vector<int> groupingFill;
    std::vector<int> groupingCodedEnd;
    std::vector<int> groupingMixed;
    std::vector<int> groupingMerge;
    std::vector<PresenceIndex::OrdinalRange> groupingRuns;
    // A workplace's own people present, as they are picked out.
    std::vector<int> staffPresent;
};
