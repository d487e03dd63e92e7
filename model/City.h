#pragma once

#include "ChunkedStore.h"
#include "ErrandHours.h"
#include "GenerationTable.h"
#include "InfectedList.h"
#include "InputTables.h"
#include "RandomTable.h"
#include "Population.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

class RunObserver;

// One region of a run: its households and their residents, its workplaces, its
// hospital, the visitors of the day and the infection counters of its days.
class City {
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

    // The hour step and its parts.
    bool isActive() const { return dayCounter >= 1 && dayCounter <= m_days; }
    void step(int hour, int day);
    void recordInfection(Person* person);
    void createVisitors(int day);
    void planVisitorDay(Person* visitor, int day);
    void registerAll(int hour);
    // Hours this city has stepped since it was built.
    long long clockTick() const { return m_clockTick; }
    // To call after setting a clock or listing an infected person from
    // outside the step: the next hour then brings every clock up to date.
    void clocksChanged() { m_clockEventTick = 0; }
    // Brings one resident's clocks up to the current hour ahead of the next
    // pass, for a reader that needs them exact now.
    void syncClock(Person& p);

    // Who is registered at a location of this city at this moment: the city's
    // own part (worked out from the day plans when first asked for in an hour)
    // followed by those that other cities appended since. The own part holds
    // registration ordinals (City::registrant), half the size of pointers:
    // the lists of one hour take as many entries as the city has people.
    struct PresentView {
        const int* own;
        int ownSize;
        const std::vector<Person*>* extras;
        Person* residents;
        int residentCount;
        Person* const* visitors;
        int size() const { return ownSize + (extras ? static_cast<int>(extras->size()) : 0); }
        Person* at(int k) const
        {
            if (k >= ownSize)
                return (*extras)[k - ownSize];
            const int o = own[k];
            return o < residentCount ? residents + o : visitors[o - residentCount];
        }
        void prefetch(int k) const
        {
            if (k < ownSize)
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
    // Indexes the day plans of the city's people: where each may be registered
    // and how many are in households and businesses at each hour.
    void indexPlans();
    // Whether the city tells the visits of coded plans from their codes
    // instead of noting them: from this many residents on. The lists are the
    // same either way.
    static constexpr int CodedVisitsFrom = 250000;
    void setCodedVisits(bool on);

    // Tallies the generations of the city's residents at the end of the run
    // into the generation fields below, and returns them.
    GenerationTable closeGenerations();

    // Access.
    Household& household(int position) { return households[position]; }
    int numberOfHouseholds() const { return static_cast<int>(households.size()); }
    int numberOfWorkplaces() const { return static_cast<int>(workplaces.size()); }
    int workplaceCount(int record) const { return workplaceTypes[record].count; }
    RandomTable& randomTable() const { return *m_randomTable; }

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
    // The same for the next draw of the run's table. Every draw is one of the
    // table's entries, so the choice for each entry is worked out once per city.
    Workplace* drawErrandLocation(bool weekend)
    {
        RandomTable& rt = *m_randomTable;
        rt.uniform(0, 1);
        const int choice = m_errandChoice[weekend ? 1 : 0][rt.cursor];
        return choice < 0 ? nullptr : &workplaces[choice];
    }

    // The three errands of a day planned by a person in this city, as they
    // come out of the table when the first of their draws is entry `cursor`.
    struct ErrandDay {
        std::uint8_t hours[3];
        std::uint8_t contactCounts[3];
        std::uint16_t nextCursor; // where the table stands after the last draw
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

    // The contacts gathered by the city's infected people and not yet
    // exposed, in batches of one gathering each, linked person by person. All
    // of a day's contacts are exposed by hour 21, so the store empties every
    // day and stays as large as the busiest day needs.
    // A batch's contacts are pushed together, right before the batch, so a
    // batch ends where the next one starts.
    struct ContactBatch {
        int start;
        int next;
        float modifier; // of the place, shared by the batch
    };
    int batchEnd(std::size_t b) const
    {
        return b + 1 < contactBatches.size() ? contactBatches[b + 1].start : static_cast<int>(gathered.size());
    }
    // A person in 32 bits, as the contact store keeps it: the city in the top
    // two bits and the position among its residents below, or the visitor
    // bit and the number among the run's visitors. Half the size of a
    // pointer, and the store holds every contact of a day.
    using PersonHandle = std::uint32_t;
    static constexpr PersonHandle VisitorHandle = 1u << 29;
    static constexpr PersonHandle HandleIndexMask = VisitorHandle - 1;
    static_assert(static_cast<long long>(MaxHouseholds) * 2 * MaxHouseholdMembers <= HandleIndexMask + 1LL,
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
    enum : std::uint8_t {
        StateHistory = 3,
        StateVaccinatedP = 4,
        StateVaccinatedS = 8,
        StateOnAntivirals = 16
    };
    std::vector<std::uint8_t> residentState;
    static std::uint8_t stateOf(const Person& p)
    {
        return static_cast<std::uint8_t>((p.infectionHistory & StateHistory) | (p.vaccinatedP ? StateVaccinatedP : 0) |
                                         (p.vaccinatedS ? StateVaccinatedS : 0) |
                                         (p.onAntivirals ? StateOnAntivirals : 0));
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
        return (reinterpret_cast<std::uintptr_t>(&p) - reinterpret_cast<std::uintptr_t>(residents.data())) /
               sizeof(Person);
    }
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

    Person* registrant(int ordinal);
    bool registrable(const Person& p, int ordinal) const;
    void beginIndex();
    void indexPerson(Person& p, int ordinal, CodedVisits coded = {});
    void indexResident(Person& p, int ordinal, CodedVisits coded);
    bool plainToday(const Person& p) const;
    void planPlainResident(Person& p, int ordinal, bool weekend);
    // What the ranges of a day plan hold (bits by hour): every hour they
    // cover, those at a business, those at the own workplace, and whether
    // any is in another city.
    struct PlanHours {
        std::uint32_t covered = 0;
        std::uint32_t business = 0;
        std::uint32_t atWork = 0;
        bool cross = false;
    };
    PlanHours indexRanges(const DayPlan& plan, int ordinal, int ownWorkplace, int firstCoded, bool here);
    int noteCode(int ordinal, CodedVisits coded);
    void noteHomeDay(int ordinal, int ownWorkplace, const PlanHours& held);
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
    int m_lastRegHour = 21;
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
    static std::uint16_t packHours(std::uint32_t hours) { return static_cast<std::uint16_t>(hours >> 8); }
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
    static constexpr int FirstVisitHour = 8;
    static constexpr int LastVisitHour = 21;
    static constexpr int VisitHours = LastVisitHour - FirstVisitHour + 1;
    struct Visit {
        int workplace;
        int ordinal;
    };
    // The visits of each hour in chunks drawn from one pool for all hours:
    // the pool keeps what the busiest day needs, where a growing list per hour
    // would keep the most each hour ever had, doubled.
    class HourVisits {
    public:
        static constexpr int ChunkSize = 4096;
        void clear()
        {
            for (Hour& h : m_hours) {
                h.chunks.clear();
                h.next = h.end = nullptr;
            }
            m_nextChunk = 0;
        }
        // Inlined: called for every visit of every day.
        __attribute__((always_inline)) void push(int hour, Visit v)
        {
            Hour& h = m_hours[hour];
            if (h.next == h.end) {
                h.chunks.push_back(takeChunk());
                h.next = h.chunks.back();
                h.end = h.next + ChunkSize;
            }
            *h.next++ = v;
        }
        std::size_t size(int hour) const
        {
            const Hour& h = m_hours[hour];
            return h.chunks.empty() ? 0 : (h.chunks.size() - 1) * ChunkSize + static_cast<std::size_t>(h.next - h.chunks.back());
        }
        template <class F>
        void forEach(int hour, F&& f) const
        {
            const Hour& h = m_hours[hour];
            for (const Visit* chunk : h.chunks) {
                const Visit* end = chunk == h.chunks.back() ? h.next : chunk + ChunkSize;
                for (const Visit* v = chunk; v != end; ++v)
                    f(*v);
            }
        }

    private:
        struct Hour {
            std::vector<Visit*> chunks;
            Visit* next = nullptr; // in the last chunk
            Visit* end = nullptr;
        };
        Visit* takeChunk()
        {
            if (m_nextChunk == m_pool.size())
                m_pool.push_back(std::make_unique<Visit[]>(ChunkSize));
            return m_pool[m_nextChunk++].get();
        }
        Hour m_hours[VisitHours];
        std::vector<std::unique_ptr<Visit[]>> m_pool;
        std::size_t m_nextChunk = 0;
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
    std::vector<int> m_hourVisitors; // the grouped hour's visitors (ordinals), by workplace
    std::vector<int> m_hourVisitStart;   // per workplace: first index in m_hourVisitors
    __attribute__((always_inline)) void noteVisit(int workplace, int ordinal, std::uint32_t hours)
    {
        hours &= (1u << 22) - (1u << 8); // hours 8 to 21
        while (hours) {
            const int h = __builtin_ctz(hours);
            m_visits.push(h - 8, {workplace, ordinal});
            hours &= hours - 1;
        }
    }
    // The same for a range of hours, in order.
    __attribute__((always_inline)) void noteVisitHours(int workplace, int ordinal, int first, int last)
    {
        for (int h = std::max(first, FirstVisitHour); h <= std::min(last, LastVisitHour); ++h)
            m_visits.push(h - FirstVisitHour, {workplace, ordinal});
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
    std::vector<int> m_crossRegistrants; // registrants with a place in another city today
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
public:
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
private:

    // Illness clocks: hours stepped, hours not yet applied to the clocks, and
    // the tick at which the earliest running clock reaches its end.
    long long m_clockTick = 0;
    long long m_clockEventTick = 0;
    long long m_lastClockPass = 0; // the tick of the latest pass
    static constexpr int MaxPendingHours = 48;
    std::int8_t m_pendingClockHours[MaxPendingHours] = {}; // the hours of the ticks since
    int m_pendingClockCount = 0;
    std::vector<int> m_batchOrder;

    std::array<City*, 4> m_cities{};
    RandomTable* m_randomTable;
    Shared* m_shared;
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
    ChunkedStore<PersonHandle>::Pool contacts;
    ChunkedStore<ContactBatch>::Pool batches;
    // The middle list of a grouping's passes, needed only while it runs.
    std::vector<Visit> groupingScratch;
    // A large city's grouping: per workplace, where its next visitor goes
    // and where its coded visitors end; the workplaces with coded and noted
    // visitors, and a list to merge them into.
    std::vector<int> groupingFill;
    std::vector<int> groupingCodedEnd;
    std::vector<int> groupingMixed;
    std::vector<int> groupingMerge;
    std::vector<OrdinalRange> groupingRuns;
};

inline Person* City::personOf(PersonHandle h) const
{
    if (h & VisitorHandle)
        return visitorOf(h);
    return m_cities[h >> 30]->residents.data() + (h & HandleIndexMask);
}

inline Household* Person::household() const
{
    return householdIndex >= 0 ? &homeCity->households[static_cast<std::size_t>(householdIndex)] : nullptr;
}

inline Workplace* Person::workplace() const
{
    return workplaceIndex >= 0 ? &homeCity->workplaces[static_cast<std::size_t>(workplaceIndex)] : nullptr;
}

inline City* Person::currentCity() const
{
    return homeCity->cityAt(currentCityIndex);
}

inline Workplace* Person::rangePlace(int r) const
{
    return &currentCity()->workplaces[static_cast<std::size_t>(schedule.where[r])];
}

inline Person::ErrandSlot Person::errandSlot(int s) const
{
    const int weekend = s >= 3 ? 1 : 0;
    const City::ErrandDay& day = homeCity->errandDay(weekend != 0, errandCursor[weekend]);
    const int i = s - 3 * weekend;
    return {day.hours[i], day.contactCounts[i]};
}

inline Location* Person::locationAt(int hour) const
{
    if (schedule.inHospital)
        return &homeCity->hospital;
    const int r = schedule.rangeAt(hour);
    return r >= 0 ? rangePlace(r) : lodging;
}
