#pragma once

#include "DayPolicy.h"
#include "OutcomeTally.h"

#include "ChunkedStore.h"
#include "ErrandHours.h"
#include "GenerationTable.h"
#include "InfectedList.h"
#include "InputTables.h"
#include "RandomTable.h"
#include "Settings.h"
#include "Population.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

class PresenceIndex;
class ThreadTeam;
class RunObserver;
struct GroupingScratch;

// The parts of a city that belong to the dynamics are deleted where they are
// defined (dynamics/PresenceIndex.cpp).
struct PresenceIndexDelete {
    void operator()(PresenceIndex* index) const;
    void operator()(GroupingScratch* scratch) const;
};

// One region of a run: its households and their residents, its workplaces, its
// hospital, the visitors of the day and the infection counters of its days.
class City {
    // The city's slot (see atSlot), taken first: the hospital and every
    // person made with the city name it.
    struct Slot {
        explicit Slot(City* city);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        std::uint16_t value;
    };
    Slot m_slot{this};

public:
    // What the cities of a run share (the run keeps it): they step one after
    // another on one thread, and each city's busiest days come at its own
    // time, so chunks of contacts and the scratch of a grouping need not be
    // kept by every city at once. The run's visitors and errand hours too.
    struct Shared;
    // Builds city `index` of a run from the run's table (the first city also
    // seeds the initial infections). The run keeps the table, what its cities
    // share and the observer, and outlives the city; the observer is told of
    // each hour and day the city steps.
    City(int index, bool isFirst, RandomTable& table, Shared& shared, RunObserver* observer);
    City(const City&) = delete;
    City& operator=(const City&) = delete;

    // Every city alive in the process holds a slot of its own, by which its
    // people name their home city: 2 bytes in each of millions of records
    // where a pointer would take 8. A city takes its slot as it is made
    // (runs may be built on several threads at once) and gives it back when
    // it is destroyed. The last slot is nobody's (a place of no city).
    static constexpr int SlotCount = 1 << 16;
    static constexpr std::uint16_t NoSlot = SlotCount - 1;
    static City* atSlot(std::uint16_t slot) { return s_slots[slot]; }
    std::uint16_t slot() const { return m_slot.value; }

    // The hour step and its parts.
    bool isActive() const { return dayCounter >= 1 && dayCounter <= m_days; }
    void step(int hour, int day);
    void recordInfection(Person* person);
    void createVisitors(int day);
    void planVisitorDay(Person* visitor, int day);
    // Hours this city has stepped since it was built.
    long long clockTick() const { return m_clockTick; }
    // To call after setting a clock, listing an infected person or changing
    // a resident's state from outside the step: the next hour then brings
    // every clock up to date, and the next day's planning reads every
    // resident's record.
    void residentsChanged()
    {
        m_clockEventTick = 0;
        for (std::uint8_t& state : residentState)
            state &= static_cast<std::uint8_t>(~StatePlainKind);
    }
    // Brings one resident's clocks up to the current hour ahead of the next
    // pass, for a reader that needs them exact now.
    void syncClock(Person& p);
    // Gives the resident at `position` its dose of vaccine: from now on it
    // is protected against the viruses it was drawn for.
    void giveDose(std::size_t position);
    // The first resident whose caches (the state byte, the plain-day bits)
    // disagree with its record, in words, or empty. Debug builds ask at the
    // end of every day.
    QString cacheProblem() const;
    // The first resident of a sample that the presence index does not show
    // where its plan puts it at `hour` (a registration hour, after the
    // registration), in words, or empty. Debug builds ask once a day.
    QString presenceProblem(int hour);

    // Where its people are registered hour by hour, and who is at a
    // place now (PresenceIndex).
    PresenceIndex& presence() { return *m_presence; }
    const PresenceIndex& presence() const { return *m_presence; }

    // Tallies the generations of the city's residents at the end of the run
    // into the generation fields below, and returns them.
    GenerationTable closeGenerations();

    // Why the city's workplace file could not be read when it was built (it
    // was checked at start-up, so it has changed since), or empty.
    const QString& inputProblem() const { return m_inputProblem; }

    // Access.
    int numberOfHouseholds() const { return static_cast<int>(households.size()); }
    int numberOfWorkplaces() const { return static_cast<int>(workplaces.size()); }
    int workplaceCount(int record) const { return workplaceTypes[record].count; }
    RandomTable& randomTable() const { return *m_randomTable; }
    // The settings of the run the city belongs to.
    const Settings& settings() const { return *m_settings; }
    // What is in force today, as the run's policy step decided.
    inline const DayPolicy& policy() const;
    // Counts a person made in the run and returns its place in construction
    // order; the base of the people's own streams of draws.
    inline std::uint64_t madePerson();
    inline std::uint64_t pairedSeed() const;

    // The list position of the first workplace of a type from position 1 on, or
    // -1; the search the schedules use for schools, after-school places and lodgings.
    int firstOfTypeFromOne(int type) const { return m_firstOfType[type]; }
    // The type of one of the city's workplaces, from a compact copy: the daily
    // plans ask it for every working adult, and the records themselves are
    // large and far apart.
    int typeAt(int position) const { return m_workplaceTypes[static_cast<std::size_t>(position)]; }
    // Weighted choice of an errand destination; nullptr when the draw falls
    // outside the weights (the hour then keeps its location).
    Workplace* chooseErrandLocation(float u, bool weekend);

    // The three errands of a day planned by a person in this city, as they
    // come out of the table when the first of their draws is entry `cursor`.
    struct ErrandDay {
        std::uint8_t hours[3];
        std::uint8_t contactCounts[3];
        std::uint16_t nextCursor;    // where the table stands after the last draw
        std::int32_t destination[3]; // workplace positions, -1 for none
        // What a day plan of these errands alone holds of the registration
        // hours: each errand's hour (as h - 8), or -1 where it is outside
        // them, has no place or a later errand takes it; and all of them and
        // those at a business (every workplace but the first), bit h - 8 for
        // hour h.
        std::int8_t heldSlot[3];
        std::uint16_t covered;
        std::uint16_t business;
    };
    const ErrandDay& errandDay(bool weekend, int cursor) const
    {
        return m_errandDays[weekend ? 1 : 0][static_cast<std::size_t>(cursor)];
    }
    // What the table's entries tell of the day plans in this city, by table
    // entry (for errands, by weekday 0 and weekend 1): the errand days, where
    // the table stands after each, the errand destinations of one draw and
    // the after-school places (workplace positions, or -1).
    struct PlanTables {
        const ErrandDay* errandDays[2];
        const std::uint16_t* errandNext[2];
        const int* errandChoice[2];
        const std::int32_t* afterSchoolPlace;
        // The day's policy, for a closure of the schools.
        const DayPolicy* policy;
    };
    inline PlanTables planTables() const;
    const std::int8_t* workplaceTypeList() const { return m_workplaceTypes.data(); }

    // The contacts gathered by the city's infected people and not yet
    // exposed, in batches of one gathering each, linked person by person. All
    // of a day's contacts are exposed by hour 21, so the store empties every
    // day and stays as large as the busiest day needs.
    // A batch's contacts are pushed together, right before the batch, so a
    // batch ends where the next one starts. A batch takes 8 bytes: the
    // person's batch before it and the place's modifier share a word, the
    // modifier told by its number among the few a city's gatherings use (a
    // place's kind: home, work or errands).
    struct ContactBatch {
        int start;
        std::uint32_t link; // the batch before, or NoBatch; the modifier's number above
        static constexpr int ModifierShift = 30;
        static constexpr std::uint32_t NoBatch = (1u << ModifierShift) - 1;
        int next() const
        {
            const std::uint32_t b = link & NoBatch;
            return b == NoBatch ? -1 : static_cast<int>(b);
        }
        int modifierNumber() const { return static_cast<int>(link >> ModifierShift); }
    };
    static constexpr int MaxBatchModifiers = 4;
    float batchModifier(const ContactBatch& batch) const
    {
        return m_batchModifiers[static_cast<std::size_t>(batch.modifierNumber())];
    }
    int batchEnd(std::size_t b) const
    {
        return b + 1 < contactBatches.size() ? contactBatches[b + 1].start
                                             : static_cast<int>(gathered.size());
    }
    // A person in 32 bits, as the contact store keeps it: the city in the top
    // two bits and the position among its residents below, or the visitor
    // bit and the number among the run's visitors. Half the size of a
    // pointer, and the store holds every contact of a day.
    using PersonHandle = std::uint32_t;
    static constexpr PersonHandle VisitorHandle = 1u << 29;
    static constexpr PersonHandle HandleIndexMask = VisitorHandle - 1;
    static_assert(static_cast<long long>(MaxHouseholds) * 2 * MaxHouseholdMembers <=
                      HandleIndexMask + 1LL,
                  "every resident of the largest city the tables allow has a handle");
    // Hands out the handles of the people of one of the city's lists: its own
    // residents, by far the most, by one subtraction (in unsigned arithmetic,
    // so that a person before the array wraps around), anybody else the slow
    // way. Made once per list, since the store's writes keep the compiler
    // from keeping the city's fields at hand.
    struct HandleMaker {
        const City* city;
        std::uintptr_t base;
        std::size_t count;
        PersonHandle cityBits;
        PersonHandle operator()(const Person* p) const
        {
            const std::size_t i = (reinterpret_cast<std::uintptr_t>(p) - base) / sizeof(Person);
            return i < count ? (cityBits | static_cast<PersonHandle>(i)) : city->foreignHandle(p);
        }
    };
    HandleMaker handleMaker() const
    {
        return {this, reinterpret_cast<std::uintptr_t>(residents.data()), residents.size(),
                static_cast<PersonHandle>(index) << 30};
    }
    inline Person* personOf(PersonHandle h) const;
    ChunkedStore<PersonHandle> gathered;
    ChunkedStore<ContactBatch> contactBatches;
    // What an exposure reads of each resident, a byte each: its
    // infectionHistory (the low two bits) and whether it is vaccinated
    // against either virus and on antivirals, which are drawn as the person
    // is made and never change. An exposure decides from these alone, and
    // reads a contact's record (people anywhere in memory) only to infect
    // it. The history is kept by Person::infect, which is what changes it.
    //
    // Two more bits tell the day's planning that the resident's day is a
    // plain one (PresenceIndex::plainToday) and which plan its weekdays
    // follow (DayPlanKind + 1), so that the daily pass need not read its
    // record: set when a plain day is planned, cleared (with the rest of the
    // byte rewritten) by an infection, the one thing that ends a plain run
    // of days. A plain resident's record then keeps the plan of the day the
    // bits were set; PresenceIndex::writePlan brings it up to date for a
    // reader that needs it.
    enum : std::uint8_t {
        StateHistory = 3,
        StateVaccinatedP = 4,
        StateVaccinatedS = 8,
        StateOnAntivirals = 16,
        StatePlainKind = 96
    };
    static constexpr int StatePlainShift = 5;
    // The plain bits for a weekday plan kind (DayPlanKind as a number), and
    // back.
    static std::uint8_t plainKindBits(int kind)
    {
        return static_cast<std::uint8_t>((kind + 1) << StatePlainShift);
    }
    static int plainKindOf(std::uint8_t state)
    {
        return ((state & StatePlainKind) >> StatePlainShift) - 1;
    }
    std::vector<std::uint8_t> residentState;
    static std::uint8_t stateOf(const Person& p)
    {
        return static_cast<std::uint8_t>(
            (p.infectionHistory & StateHistory) | (p.protectedP() ? StateVaccinatedP : 0) |
            (p.protectedS() ? StateVaccinatedS : 0) | (p.onAntivirals ? StateOnAntivirals : 0));
    }
    void noteState(const Person& p)
    {
        if (const std::size_t i = residentPosition(p); i < residentState.size())
            residentState[i] = stateOf(p);
    }
    // A person's position among the city's residents, told by its address
    // alone (in unsigned arithmetic, so that a person before the array wraps
    // around); anybody else's is at least the number of residents.
    std::size_t residentPosition(const Person& p) const
    {
        return (reinterpret_cast<std::uintptr_t>(&p) -
                reinterpret_cast<std::uintptr_t>(residents.data())) /
               sizeof(Person);
    }
    // Each resident's workplace (a position in `workplaces`, or -1), beside
    // the records rather than in them: the day's planning reads it for
    // every resident without touching the record, and the record is smaller.
    // Anybody who is not a resident (a copy of a record, too) has no
    // workplace.
    int workplaceIndexOf(const Person& p) const
    {
        const std::size_t i = residentPosition(p);
        return i < m_residentWorkplace.size() ? m_residentWorkplace[i] : -1;
    }
    const std::int32_t* residentWorkplaces() const { return m_residentWorkplace.data(); }
    // Gives a resident its workplace (-1 for none).
    void setWorkplace(Person& p, int workplace);
    // The state byte of a resident named by a handle (not a visitor's).
    const std::uint8_t* stateAt(PersonHandle h) const
    {
        return m_cities[h >> 30]->residentState.data() + (h & HandleIndexMask);
    }
    void prefetchState(PersonHandle h) const
    {
        if (!(h & VisitorHandle))
            __builtin_prefetch(stateAt(h));
    }
    int peopleWithContacts = 0;
    void addContactBatch(Person& p, int start, float modifier);
    void dropContacts(Person& p);
    // A person's batches, oldest first (a list reused from call to call).
    const std::vector<int>& contactBatchesOf(const Person& p);

    int index;
    int householdCount = 0;
    int visitorAttempts = 0;
    int population = 0;
    InfectedList infectedPeople;
    std::vector<Person*> visitors;
    int dayCounter = 0;

    // Daily counters.
    int newInfectedP = 0;
    int newInfectedS = 0;
    std::array<int, InfectionCategoryCount> newInCategory{};
    int recoveredP = 0;
    int recoveredS = 0;
    // The day's outcomes by age group (infections, symptoms, absence, hospital).
    OutcomeTally outcomes;
    // Cumulative counters.
    int totalInfectedP = 0;
    int totalInfectedS = 0;
    std::array<int, InfectionCategoryCount> totalInCategory{};
    // Hourly presence counts.
    int householdPresent = 0;
    int businessPresent = 0;
    float newFractionP = 0;
    float newFractionS = 0;

    std::vector<float> generationRP;
    std::vector<float> generationRS;
    std::vector<int> generationSizeP;
    std::vector<int> generationSizeS;

    float travelRate = 0;
    float attraction = 0;
    std::vector<Workplace> workplaces;
    std::vector<Household> households;
    // The residents of all households, household by household, adults first.
    std::vector<Person> residents;
    WorkplaceTypeTable workplaceTypes{};
    Location hospital;
    // The run's cities by index, for the people who travel between them
    // (Person::currentCityIndex); set once all of them are built.
    City* cityAt(int i) const { return m_cities[static_cast<std::size_t>(i)]; }
    // The run's cities in order; the places past the last are null.
    const std::array<City*, 4>& cities() const { return m_cities; }
    void knowCities(const std::vector<std::unique_ptr<City>>& all);

private:
    PersonHandle foreignHandle(const Person* p) const;
    Person* visitorOf(PersonHandle h) const;

    void readWorkplaces();
    void layOutWorkplaces();
    void createHouseholds();
    void registerAtHome();
    void seedInitialInfections();
    void advanceClocks(int hour, int day);
    void noteGatheringPlaces(const Person& p, std::uint32_t hours);
    void planResidents(int day);
    void collectAllContacts(int hour, int day);
    void countPresence(int hour, int day);
    void endDay();
    void buildPresenceIndex();

    std::unique_ptr<PresenceIndex, PresenceIndexDelete> m_presence;

    // Illness clocks: hours stepped, hours not yet applied to the clocks, and
    // the tick at which the earliest running clock reaches its end.
    long long m_clockTick = 0;
    long long m_clockEventTick = 0;
    long long m_lastClockPass = 0; // the tick of the latest pass
    static constexpr int MaxPendingHours = 48;
    std::int8_t m_pendingClockHours[MaxPendingHours] = {}; // the hours of the ticks since
    int m_pendingClockCount = 0;
    std::vector<int> m_batchOrder;
    std::vector<std::int32_t> m_residentWorkplace;
    // The cities alive in the process, by slot (null for a free one).
    static std::array<City*, SlotCount> s_slots;
    // The modifiers of the gatherings so far, by number (ContactBatch).
    std::array<float, MaxBatchModifiers> m_batchModifiers{};
    int m_batchModifierCount = 0;

    std::array<City*, 4> m_cities{};
    RandomTable* m_randomTable;
    Shared* m_shared;
    const Settings* m_settings;
    QString m_inputProblem;
    RunObserver* m_observer;
    int m_days; // the run's length in days of the city, fixed when the run is built
    std::array<int, 14> m_firstOfType{};
    std::vector<std::int8_t> m_workplaceTypes;
    // The errand weights again, contiguous, for the bisection of the day plans.
    std::vector<float> m_weekdayWeights;
    std::vector<float> m_weekendWeights;
    std::vector<int> m_errandChoice[2];
    // Errand days for every table entry: all their draws (hours until three
    // differ, contacts, destinations) depend on nothing but where the table
    // stands, so a person's errand day is one lookup.
    std::vector<ErrandDay> m_errandDays[2];
    // Their nextCursor alone, 2 bytes an entry: the day's plans follow the
    // table from person to person, and a small list keeps that chain of
    // reads in the cache while the errand days themselves are read beside it.
    std::vector<std::uint16_t> m_errandNext[2];
    // Per table entry, the after-school place (a workplace position, or -1)
    // of a child whose plan's draws begin there.
    std::vector<std::int32_t> m_afterSchoolPlace;
    void workOutErrandDays();
};

struct City::Shared {
    ErrandHours errandHours;
    // Visitors live as long as the run: a city's infected list may still
    // refer to one after it has left.
    std::deque<Person> visitors;
    Person* newVisitor(int age, City* city)
    {
        const std::size_t number = visitors.size();
        Person* v = &visitors.emplace_back(age, city);
        v->householdIndex = static_cast<std::int32_t>(-1 - static_cast<long long>(number));
        return v;
    }
    // The run's settings, which its cities and their people read.
    const Settings* settings = nullptr;
    // What is in force today: written by the run's policy step at the start
    // of each run day, read by every city.
    DayPolicy policy;
    // People made in the run so far, residents and visitors: a person's
    // place in construction order, from which its own stream of draws is
    // derived (Settings::pairedDraws).
    std::uint64_t peopleMade = 0;
    // The base of those streams, from the run's seed.
    std::uint64_t pairedSeed = 0;
    ChunkedStore<PersonHandle>::Pool contacts;
    ChunkedStore<ContactBatch>::Pool batches;
    // The lists a grouping of the presence index uses while it runs.
    std::unique_ptr<GroupingScratch, PresenceIndexDelete> grouping;
    // The threads the run's parallel steps share out their people over
    // (ThreadTeam); one unless the run was given more.
    ThreadTeam* team = nullptr;
    Shared();
};

inline const DayPolicy& City::policy() const
{
    return m_shared->policy;
}

inline std::uint64_t City::madePerson()
{
    return m_shared->peopleMade++;
}

inline std::uint64_t City::pairedSeed() const
{
    return m_shared->pairedSeed;
}

inline City::PlanTables City::planTables() const
{
    return {{m_errandDays[0].data(), m_errandDays[1].data()},
            {m_errandNext[0].data(), m_errandNext[1].data()},
            {m_errandChoice[0].data(), m_errandChoice[1].data()},
            m_afterSchoolPlace.data(),
            &m_shared->policy};
}

inline Person* City::personOf(PersonHandle h) const
{
    if (h & VisitorHandle)
        return visitorOf(h);
    return m_cities[h >> 30]->residents.data() + (h & HandleIndexMask);
}

inline City* Location::city() const
{
    return City::atSlot(citySlot);
}

inline City* Person::homeCity() const
{
    return City::atSlot(homeSlot);
}

inline const Settings& Person::settings() const
{
    return homeCity()->settings();
}

inline int Person::workplaceIndex() const
{
    return homeCity()->workplaceIndexOf(*this);
}

inline Household* Person::household() const
{
    return householdIndex >= 0 ? &homeCity()->households[static_cast<std::size_t>(householdIndex)]
                               : nullptr;
}

inline Workplace* Person::workplace() const
{
    const int w = workplaceIndex();
    return w >= 0 ? &homeCity()->workplaces[static_cast<std::size_t>(w)] : nullptr;
}

inline City* Person::currentCity() const
{
    return homeCity()->cityAt(currentCityIndex);
}

inline Workplace* Person::rangePlace(int r) const
{
    return &currentCity()->workplaces[static_cast<std::size_t>(schedule.where[r])];
}

inline Person::ErrandSlot Person::errandSlot(int s) const
{
    const int weekend = s >= 3 ? 1 : 0;
    const City::ErrandDay& day = homeCity()->errandDay(weekend != 0, errandCursor[weekend]);
    const int i = s - 3 * weekend;
    return {day.hours[i], day.contactCounts[i]};
}

inline Location* Person::locationAt(int hour) const
{
    if (schedule.inHospital)
        return &homeCity()->hospital;
    const int r = schedule.rangeAt(hour);
    return r >= 0 ? rangePlace(r) : lodging;
}
