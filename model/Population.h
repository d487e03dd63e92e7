#pragma once

#include "InputTables.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

class City;
class Household;
class Person;
class RandomTable;
struct Settings;
class Workplace;

// Kind of a person's latest infection. The comments say which per-virus
// counters a new infection of the kind enters.
enum InfectionCategory : std::int8_t {
    SOnly = 0,        // first infection, virus 2             -> virus 2
    POnly = 1,        // first infection, virus 1             -> virus 1
    CoinfectedPS = 2, // virus 2 while virus 1 in progress    -> virus 2
    CoinfectedSP = 3, // virus 1 while virus 2 in progress    -> virus 1
    ReinfectedPS = 4, // virus 2 after recovery from virus 1  -> virus 2
    ReinfectedSP = 5, // virus 1 after recovery from virus 2  -> virus 1
    CoinfectedSim = 6 // second virus on the day of the first -> both
};
constexpr int InfectionCategoryCount = 7;

inline bool countsAsVirus1(InfectionCategory c)
{
    return c == POnly || c == CoinfectedSP || c == ReinfectedSP || c == CoinfectedSim;
}
inline bool countsAsVirus2(InfectionCategory c)
{
    return c == SOnly || c == CoinfectedPS || c == ReinfectedPS || c == CoinfectedSim;
}

// A place where people are registered hour by hour: a household, a workplace
// (also school, errand destination or lodging) or a hospital.
//
// Who is registered here in the current hour (the `present` list of the model)
// is the list the location's city made at its latest registration, followed by
// the people that other cities' registrations appended since (travellers). A
// city does not write its own list out every hour: only the lists that an
// infected person gathers contacts from are ever read, so a city's own part is
// worked out from the day plans when first read (PresenceIndex::presentAt).
class Location {
public:
    Location(int id, int contactCount, City* city);

    // The city of the place, or null (defined with City).
    inline City* city() const;

    int id;
    // The registration of the city for which the city's own part of the list
    // was last worked out (kept by the workplace, or by the city for a
    // household).
    int presentEpoch = -1;
    // Where the people appended by other cities are kept (PresenceIndex),
    // or -1; few places ever receive a traveller.
    int extraSlot = -1;
    // The city by its slot (City::atSlot), and a contact count of 0 to 100
    // (MaxContactsPerPlace): a city has millions of households, and these
    // keep a household's record at 32 bytes.
    std::uint16_t citySlot;
    std::int16_t contactCount;
};

// The marker lodging of a person outside every simulated city: compares unequal
// to every real location and is never registered at.
extern Location awayMarkerLocation;
inline Location* awayMarker()
{
    return &awayMarkerLocation;
}

class Workplace : public Location {
public:
    Workplace(int id, int type, int contactCount, City* city)
        : Location(id, contactCount, city), type(type)
    {
    }

    int type;
    // The city's own part of the list, as registration ordinals, when it is
    // not one the city hands out as it stands (PresenceIndex::presentAt).
    std::vector<int> present;
    long double workCumulative = 0;
    float weekdayErrandWeight = 0;
    float weekendErrandWeight = 0;
};

// The plan of one day, compactly: every hour is the lodging (or, in hospital,
// the home city's hospital) except up to three ranges of hours, applied in the
// order they were set so that a later range wins where two overlap. A range
// always names a workplace of the city the person is in that day (work,
// school and after-school places at home, errands wherever the person is), so
// it holds that workplace's position in the city's list.
struct DayPlan {
    static constexpr int MaxRanges = 3;
    std::int32_t where[MaxRanges] = {0, 0, 0};
    std::uint8_t from[MaxRanges] = {0, 0, 0};
    std::uint8_t to[MaxRanges] = {0, 0, 0};
    std::uint8_t ranges = 0;
    bool inHospital = false;

    void reset(bool hospital)
    {
        ranges = 0;
        inHospital = hospital;
    }
    // Sets hours first..last (inclusive) to the workplace at `position`.
    void set(int first, int last, int position)
    {
        where[ranges] = position;
        from[ranges] = static_cast<std::uint8_t>(first);
        to[ranges] = static_cast<std::uint8_t>(last);
        ++ranges;
    }
    // The range that holds an hour, or -1 for the lodging.
    int rangeAt(int hour) const
    {
        for (int r = ranges - 1; r >= 0; --r)
            if (from[r] <= hour && hour <= to[r])
                return r;
        return -1;
    }
};

// The part of a day plan that follows from the random table alone: a day of
// errands, a worker's two evening errands and a child's after-school place
// depend on nothing but where the table stood when their draws began (and on
// the city). So a city can keep that position, 16 bits, in place of the
// plan's visits, one per hour, and tell the visits again when it groups them
// (PresenceIndex::groupCodedVisits).
struct CodedVisits {
    // The position before the first draw (1 to 9999) plus the base of the kind.
    static constexpr int Errands = 0;
    static constexpr int EveningErrands = 10000;
    static constexpr int AfterSchool = 20000;
    static constexpr int CodeCount = 30000;
    std::uint16_t code = 0; // 0: nothing coded
    // The plan's ranges from this one on are the coded ones.
    std::uint8_t firstRange = 0;
};

// A resident of a household or an outside visitor.
class Person {
public:
    // Creates the person with the next process-wide id and makes the
    // vaccination and antiviral draws at once (they fall between the age draws
    // of city construction).
    Person(int age, City* city);

    // Disease course.
    void infect(int virus, Person* infector, int day);
    int advanceClockP(int hour);
    int advanceClockS(int hour);
    // Both clocks through the given hours in order, exactly as hour by hour;
    // how many infections ended.
    struct Recoveries {
        int p = 0;
        int s = 0;
    };
    Recoveries advanceClocks(const std::int8_t* hours, int count);

    // Daily plans and movement.
    // Makes the day's plan; says which of its ranges follow from the table.
    CodedVisits planDay(int day);
    int absenceCheck();
    void travelDecision();
    void chooseLodging();
    inline Location* locationAt(int hour) const; // defined with City
    // The workplace of range r of today's plan.
    inline Workplace* rangePlace(int r) const;

    // Contacts and transmission.
    void collectContacts(int hour, int day);
    std::uint32_t gatheringHours(int day) const;
    int gatherAt(int hour, float modifier, int source, int slot);
    void exposeContacts(int day);
    void attemptInfection(Person* contact, float modifier, int day);
    float infectionProbability(int virus, const Person* contact, float modifier) const;
    // This person's side of the chance to infect a contact with one virus.
    struct Infectiousness {
        float perContact = 0;
        float vaccine = 1.0f;    // of the infector
        float antivirals = 1.0f; // of the infector
        float contactVaccine = 1.0f;
        float contactAntivirals = 1.0f;
        float towards(bool contactVaccinated, bool contactOnAntivirals, float modifier) const
        {
            const float fvC = contactVaccinated ? contactVaccine : 1.0f;
            const float faC = contactOnAntivirals ? contactAntivirals : 1.0f;
            return perContact * (vaccine * fvC * antivirals * faC * modifier);
        }
        // The highest of the chances towards the four states a contact can
        // be in; one that is not a number never passes and is left out.
        float highest(float modifier) const
        {
            float best = -std::numeric_limits<float>::infinity();
            for (const bool vaccinated : {false, true})
                for (const bool onAntivirals : {false, true})
                    if (const float c = towards(vaccinated, onAntivirals, modifier); c > best)
                        best = c;
            return best;
        }
    };
    Infectiousness infectiousness(int virus) const;
    void attemptInfection(Person* contact, float modifier, int day, const Infectiousness* f);

    // Protected by vaccination against virus 1 or 2: drawn for it, and dosed.
    bool protectedP() const { return vaccinatedP && dosed; }
    bool protectedS() const { return vaccinatedS && dosed; }

    RandomTable& randomTable() const;
    // The settings of the person's run (its home city's).
    inline const Settings& settings() const;
    bool isInfectious() const;

    struct Contact {
        Person* person;
        float modifier;
    };
    struct ErrandSlot {
        std::uint8_t hour;
        std::uint8_t contactCount;
    };

    // The fields are laid out in two parts. The first 48 bytes hold what the
    // day's plans read and write for every resident: the places of the day
    // and what tells whether the plan is a plain one
    // (PresenceIndex::plainToday). The other 40 hold the course of an
    // illness and the contacts of the day, which only the infected use. The
    // day's pass over millions of people streams the whole array, so every
    // byte of the record counts: the unscaled population holds ten million.
    // A resident's workplace is kept by its home city beside the records
    // (City::workplaceIndexOf), where the day's planning reads it without
    // the record, and the home city is named by its slot (City::atSlot).
    Location* lodging = nullptr;
    int id;
    // The position in the home city's households, or negative: a visitor has
    // no household and holds -1 - its number among the run's visitors here.
    std::int32_t householdIndex = -1;
    DayPlan schedule;
    // The errands of the latest weekday (0) and weekend day (1) planned, as
    // the table entry at which their draws began (City::errandDay): an
    // errand's hour and contact count are the same in every city, and where
    // it goes is held in the day plan. Entry 0 stands for the errands before
    // any plan: three at hour 8 (weekday) or 10 (weekend), without contacts.
    std::uint16_t errandCursor[2] = {0, 0};
    std::int16_t age;
    std::uint16_t homeSlot; // the home city's slot (homeCity())
    // Flags and small numbers, a few bits each (set by the constructor).
    bool listedInfected : 1; // in the home city's infectedPeople
    bool travelling : 1;
    bool vaccinatedP : 1;
    bool vaccinatedS : 1;
    bool onAntivirals : 1;
    // Has a workplace of a type other than errands only, where it goes on
    // weekdays (City::setWorkplace keeps it).
    bool goesToWork : 1;
    // The city the person is in today, by its index (City::cityAt): one of
    // at most four.
    std::uint8_t currentCityIndex : 2;
    // 0 present, 1 absent at home, 2 in hospital; the day of a trip of at
    // most 10 days.
    std::uint8_t absence : 2;
    std::uint8_t tripDay : 4;
    // Given a dose: where doses are rationed (Settings::dosesPerDay), a
    // person drawn for vaccination is protected only once its dose is given
    // (City::giveDose); otherwise from the start.
    std::uint8_t dosed : 1;
    std::int8_t illnessDayP = -6;
    std::int8_t illnessDayS = -6;

    // The home city's clock tick up to which this person's illness clocks
    // were brought individually (City::syncClock).
    int clockSyncTick = 0;
    // The contacts gathered since the last exposure live in the home city's
    // store (City::gathered), batch by batch; the latest batch, or -1.
    int lastContactBatch = -1;
    float infectivityP = 0;
    float infectivityS = 0;
    std::int16_t hoursInfectedP = 0;
    std::int16_t hoursInfectedS = 0;
    // Run days, generations and the people one person infects all stay
    // below 65536: a run lasts at most the days of its four cities one after
    // another (4 x 10000), a generation is at least a day after the one
    // before, and an infectious person takes at most a few hundred contacts
    // a day over ten days.
    std::uint16_t infectionTimeP = 0;
    std::uint16_t infectionTimeS = 0;
    std::uint16_t secondaryCountP = 0;
    std::uint16_t secondaryCountS = 0;
    std::uint16_t generationP = 0;
    std::uint16_t generationS = 0;
    // The day's contacts by kind: a gathering takes at most a place's
    // contact count (0 to 100), and a day has one gathering at home (3),
    // one at work and one after it, or errands of 2 contacts in all.
    std::uint8_t homeContacts = 0;
    std::uint8_t workContacts = 0;
    std::uint8_t errandContacts = 0;
    InfectionCategory infectionCategory = SOnly;
    std::int8_t activeInfection = 0;
    std::int8_t infectionHistory = 0;
    // Small values, a few bits each: symptoms 0 to 2, a trip of up to 10
    // days, shedding profiles 0 to 7 (set to 0 by the constructor).
    std::int8_t symptomatic : 3;
    std::int8_t tripLength : 5;
    std::int8_t courseKindP : 4;
    std::int8_t courseKindS : 4;

    // The cities, household and workplace of the fields above (defined with
    // City); a visitor has no household, and not everybody a workplace.
    inline City* homeCity() const;
    // The workplace's position in the home city's list, or -1.
    inline int workplaceIndex() const;
    inline Household* household() const;
    inline Workplace* workplace() const;
    inline City* currentCity() const;
    // Slots 0 to 2 for weekdays, 3 to 5 for weekends.
    inline ErrandSlot errandSlot(int s) const; // defined with City
    // The gathered contacts in order, a copy for inspection.
    std::vector<Contact> contacts() const;

    // Three errands of the day kind (weekday or weekend slots) into the plan.
    void planErrands(bool weekend);

private:
    void chooseCourse(int kind);
    // Forgets the gathered contacts (a recovered person exposes none).
    void releaseContacts();
};

static_assert(sizeof(Person) == 88, "a person's record is meant to take 88 bytes");
static_assert(offsetof(Person, clockSyncTick) == 48,
              "what the day's plans read is meant to come first, in 48 bytes");

// Asks the system to back a large array with huge pages where it can: the
// unscaled population spans gigabytes that the day's passes walk through, and
// small pages would cost a fault per 4 KB when first written and many more
// address-translation misses afterwards. A hint only; nothing changes if refused.
void adviseHugePages(const void* data, std::size_t bytes);

// Has every large block come straight from the system, once per process.
// glibc's allocator otherwise raises its bound for that as large blocks are
// freed, after which the lists a run grows over its days (the infected, the
// lists of the busiest hours) land in its heap, where the blocks they leave
// behind as they grow stay resident: 25 MB of the peak at ten million people.
// With the bound fixed, a large block goes back to the system when freed.
void keepLargeBlocksApart();

// The band of the vaccination likelihoods of an age: 0-5, 6-14, 15-17,
// 18-29, 30-64, 65 and over (0 to 5).
int vaccinationBandOf(int age);
// Draw `which` (0: vaccination against virus 1, 1: against virus 2, 2:
// antivirals) of the person made `person`-th in a run whose streams start
// from `base`: uniform in [0, 1), from nothing but these three numbers.
float pairedDraw(std::uint64_t base, std::uint64_t person, int which);

// Ids are unique over the life of the process, across runs and batches. Runs may
// be built on several threads at once; each run still sees its own ids grow in
// creation order.
int nextPersonId();

class Household : public Location {
public:
    Household(City* city, int firstMember, int adultCount, int childCount)
        : Location(1, 3, city), first(firstMember),
          adultCount(static_cast<std::int16_t>(adultCount)),
          childCount(static_cast<std::int16_t>(childCount))
    {
    }

    int size() const { return adultCount + childCount; }
    // Member k in the adults-first order.
    Person& member(int k) const;
    Person* adultsBegin() const;
    Person* childrenBegin() const { return adultsBegin() + adultCount; }
    RandomTable& randomTable() const;

    void assignWorkplaces(std::vector<Workplace>& workplaces);
    void infectRandomMember(int virus);

    // The members live in the city's contiguous store of residents, adults
    // first, from position `first`.
    int first;
    // Where the city's own part of the list stands in the city's store of the
    // households' lists of its latest registration; -1 when it is all the
    // members and nobody else (PresenceIndex::PresentView).
    int listStart = 0;
    int listSize = 0;
    // At most MaxHouseholdMembers each: small counts keep the record at 32
    // bytes, and a city has millions of households.
    std::int16_t adultCount;
    std::int16_t childCount;
};
static_assert(MaxHouseholdMembers <= 32767, "household counts are kept in 16 bits");
static_assert(sizeof(Household) == 32, "a household's record is meant to take 32 bytes");
static_assert(MaxContactsPerPlace <= 32767, "contact counts are kept in 16 bits");
