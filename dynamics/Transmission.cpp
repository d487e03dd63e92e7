// Contacts and transmission: an infectious person gathers contacts at each
// place on arrival and exposes all of them once a day at home. The
// reproduction number is spread over the days of illness by the shedding
// profile and over each day's contacts in proportion to their modifiers.

#include "DayRules.h"
#include "DiseaseCourse.h"
#include "PresenceIndex.h"
#include "Simulation.h"

#include "../model/City.h"
#include "../model/Population.h"
#include "../model/RandomTable.h"
#include "../model/Settings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// What an attempt reads of its contact: the record itself...
struct RecordContact {
    Person* person;
    int history() const { return person->infectionHistory; }
    bool vaccinatedP() const { return person->protectedP(); }
    bool vaccinatedS() const { return person->protectedS(); }
    bool onAntivirals() const { return person->onAntivirals; }
    Person* record() const { return person; }
};

// ... or a resident's state byte, which tells the same (City::residentState):
// the record is read only when the contact is infected.
struct ResidentContact {
    ResidentContact(const City& home, City::PersonHandle handle)
        : home(home), handle(handle), state(home.stateAt(handle))
    {
    }
    const City& home;
    City::PersonHandle handle;
    const std::uint8_t* state; // kept current by the infections of the attempt
    int history() const { return *state & City::StateHistory; }
    bool vaccinatedP() const { return (*state & City::StateVaccinatedP) != 0; }
    bool vaccinatedS() const { return (*state & City::StateVaccinatedS) != 0; }
    bool onAntivirals() const { return (*state & City::StateOnAntivirals) != 0; }
    Person* record() const { return home.personOf(handle); }
};

// One infection attempt of `self` on a contact, whose first draw `u` the
// caller has made: one more per virus tried when the infector carries both.
template <class Contact>
void attempt(Person& self, const Contact& contact, float modifier, int day,
             const Person::Infectiousness* f, float u)
{
    RandomTable& rt = self.randomTable();
    Person* infected = nullptr;
    auto infect = [&](int virus) {
        if (!infected)
            infected = contact.record();
        infected->infect(virus, &self, day);
    };
    // Whether a virus can still pass to the contact (it has not had it, and
    // this person's illness with it has begun), and whether a draw passes it.
    auto open = [&](int virus) {
        return (contact.history() & virus) == 0 &&
               (virus == 1 ? self.illnessDayP : self.illnessDayS) >= 0;
    };
    auto passes = [&](int virus, float draw) {
        const bool vaccinated = virus == 1 ? contact.vaccinatedP() : contact.vaccinatedS();
        return f[virus - 1].towards(vaccinated, contact.onAntivirals(), modifier) >= draw;
    };
    switch (self.activeInfection) {
    case 1:
    case 2: {
        const int virus = self.activeInfection;
        if (open(virus) && passes(virus, u))
            infect(virus);
        break;
    }
    case 3: {
        // Virus 1 first, with a draw of its own; virus 2 after it when it
        // passed, else alone.
        bool tryVirus2Alone = true;
        if (open(1) && passes(1, rt.next())) {
            infect(1);
            tryVirus2Alone = false;
            if (open(2) && passes(2, rt.next()))
                infect(2);
        }
        if (tryVirus2Alone && open(2) && passes(2, rt.next()))
            infect(2);
        break;
    }
    default:
        return;
    }
    if (infected && self.householdIndex >= 0)
        infected->homeCity()->recordInfection(infected);
}

} // namespace

void Person::collectContacts(int hour, int day)
{
    // The day's modifiers: distancing changes them from day to day.
    const DayPolicy& k = homeCity()->policy();
    const bool weekend = isWeekend(day);
    forEachGathering(*this, weekend, [&](int at, Gathering gathering, int slot) {
        if (at != hour)
            return;
        switch (gathering) {
        case Gathering::Home:
            homeContacts = static_cast<std::uint8_t>(gatherAt(hour, k.homeModifier, 0, 0));
            exposeContacts(day);
            break;
        case Gathering::Work:
            workContacts = static_cast<std::uint8_t>(gatherAt(hour, k.workplaceModifier, 0, 0));
            break;
        case Gathering::AfterWork:
            errandContacts = static_cast<std::uint8_t>(gatherAt(hour, k.errandModifier, 0, 0));
            break;
        case Gathering::Errand:
            errandContacts = static_cast<std::uint8_t>(
                errandContacts + (weekend ? gatherAt(hour, k.errandModifier, 1, slot - 3)
                                          : gatherAt(hour, k.errandModifier, 2, slot)));
            break;
        }
    });
}

// The hours of the day at which collectContacts can do anything, from the
// same state: it changes only with the day's plan and the illness clock. An
// errand without contacts draws nothing, so its hour is left out unless
// another gathering falls in it.
std::uint32_t Person::gatheringHours(int day) const
{
    std::uint32_t hours = 0;
    forEachGathering(*this, isWeekend(day), [&](int hour, Gathering gathering, int slot) {
        if (gathering != Gathering::Errand || errandSlot(slot).contactCount > 0)
            hours |= 1u << hour;
    });
    return hours;
}

int Person::gatherAt(int hour, float modifier, int source, int slot)
{
    Location* where = locationAt(hour);
    int n;
    if (source == 1)
        n = errandSlot(3 + slot).contactCount;
    else if (source == 2)
        n = errandSlot(slot).contactCount;
    else
        n = where ? where->contactCount : 0;
    // Nobody to draw: the list is not worked out at all.
    if (!where || n <= 0)
        return 0;
    const PresenceIndex::PresentView present = where->city()->presence().presentAt(*where);
    const int s = present.size();
    if (n >= s)
        n = s - 1;
    if (n <= 0)
        return 0;

    RandomTable& rt = randomTable();
    // The positions the next n draws will pick are known from the table:
    // ask for those entries of the list before they are read one by one.
    for (int j = 0, at = rt.cursor; j < n; ++j) {
        at = RandomTable::after(at);
        present.prefetch(std::min(rt.truncatedAt(at, s), s - 1));
    }
    City& home = *homeCity();
    const City::HandleMaker handleOf = where->city()->handleMaker();
    const int start = static_cast<int>(home.gathered.size());
    int found = 0;
    for (; found < n; ++found) {
        // Draws with replacement, skipping oneself. A table that cannot reach
        // anybody else from here within a whole cycle never will; the contacts
        // found so far are then all there are.
        Person* other = nullptr;
        for (int tries = 0; tries < RandomTable::Size; ++tries) {
            const int k = std::min(rt.truncated(s), s - 1);
            Person* candidate = present.at(k);
            if (candidate != this) { // one object per person: the same as comparing ids
                other = candidate;
                break;
            }
        }
        if (!other)
            break;
        home.gathered.push_back(handleOf(other));
    }
    if (found > 0)
        home.addContactBatch(*this, start, modifier);
    return found;
}

// A person's batches are linked newest first (so that adding one is a
// single step); they are exposed oldest first.
void City::addContactBatch(Person& p, int start, float modifier)
{
    const int batch = static_cast<int>(contactBatches.size());
    // A day's batches stay far below the bound: a resident gathers at most
    // four times a day, and a city holds at most 2^28 residents.
    if (static_cast<std::uint32_t>(batch) >= ContactBatch::NoBatch)
        throw std::length_error("more gatherings in a day than a city can hold");
    // The modifier by its number, told bit for bit; a run's gatherings use
    // one per kind of place.
    int m = 0;
    while (m < m_batchModifierCount && std::memcmp(&m_batchModifiers[static_cast<std::size_t>(m)],
                                                   &modifier, sizeof modifier) != 0)
        ++m;
    if (m == m_batchModifierCount) {
        if (m == MaxBatchModifiers)
            throw std::logic_error("more kinds of gathering than a contact batch can tell");
        m_batchModifiers[static_cast<std::size_t>(m)] = modifier;
        ++m_batchModifierCount;
    }
    const std::uint32_t before = p.lastContactBatch < 0
                                     ? ContactBatch::NoBatch
                                     : static_cast<std::uint32_t>(p.lastContactBatch);
    contactBatches.push_back(
        {start, before | (static_cast<std::uint32_t>(m) << ContactBatch::ModifierShift)});
    if (p.lastContactBatch < 0)
        ++peopleWithContacts;
    p.lastContactBatch = batch;
}

void City::dropContacts(Person& p)
{
    if (p.lastContactBatch < 0)
        return;
    p.lastContactBatch = -1;
    if (--peopleWithContacts == 0) {
        gathered.clear();
        contactBatches.clear();
    }
}

const std::vector<int>& City::contactBatchesOf(const Person& p)
{
    m_batchOrder.clear();
    for (int b = p.lastContactBatch; b >= 0; b = contactBatches[static_cast<std::size_t>(b)].next())
        m_batchOrder.push_back(b);
    std::reverse(m_batchOrder.begin(), m_batchOrder.end());
    return m_batchOrder;
}

City::PersonHandle City::foreignHandle(const Person* p) const
{
    for (const City* c : m_cities) {
        if (!c || c == this)
            continue;
        const std::size_t i = c->residentPosition(*p);
        if (i < c->residents.size())
            return (static_cast<PersonHandle>(c->index) << 30) | static_cast<PersonHandle>(i);
    }
    // A visitor from outside every city.
    return VisitorHandle |
           static_cast<PersonHandle>(-1 - static_cast<long long>(p->householdIndex));
}

Person* City::visitorOf(PersonHandle h) const
{
    return &m_shared->visitors[h & HandleIndexMask];
}

void Person::releaseContacts()
{
    homeCity()->dropContacts(*this);
}

std::vector<Person::Contact> Person::contacts() const
{
    std::vector<Contact> list;
    City& home = *homeCity();
    for (int b : home.contactBatchesOf(*this)) {
        const City::ContactBatch& batch = home.contactBatches[static_cast<std::size_t>(b)];
        const int end = home.batchEnd(static_cast<std::size_t>(b));
        for (int i = batch.start; i < end; ++i)
            list.push_back({home.personOf(home.gathered[static_cast<std::size_t>(i)]),
                            home.batchModifier(batch)});
    }
    return list;
}

void Person::exposeContacts(int day)
{
    City& home = *homeCity();
    // The exposure reads the illness clock: bring it up to date first.
    if (listedInfected)
        home.syncClock(*this);
    // The day's counts weigh every pair alike, so they stay as they are until
    // the last pair has been exposed.
    const Infectiousness f[2] = {infectiousness(1), infectiousness(2)};
    RandomTable& rt = randomTable();
    // An infector with one virus in progress makes one draw per contact, and
    // a draw above the chance of the most open contact infects nobody,
    // whatever the contact's state. Most draws are: the contact need not be
    // read at all. (Without a virus in progress, the draw is all there is.)
    // An infector with both viruses draws again depending on the contact's
    // state, so it reads every contact: its reach is unbounded.
    const int active = activeInfection;
    auto reachOf = [&](float modifier) {
        if (active == 3)
            return std::numeric_limits<float>::infinity();
        if (active == 1 || active == 2)
            return f[active - 1].highest(modifier);
        return -std::numeric_limits<float>::infinity();
    };
    for (int b : home.contactBatchesOf(*this)) {
        const City::ContactBatch batch = home.contactBatches[static_cast<std::size_t>(b)];
        const int count = home.batchEnd(static_cast<std::size_t>(b)) - batch.start;
        const float modifier = home.batchModifier(batch);
        const float reach = reachOf(modifier);
        home.gathered.forRange(
            static_cast<std::size_t>(batch.start), static_cast<std::size_t>(count),
            [&](const City::PersonHandle* contact, std::size_t left) {
                // The state of a contact a few ahead is asked for early
                // when its draw, as the table stands, may infect it.
                constexpr int Ahead = 8;
                if (left > Ahead && reach >= rt.entries[RandomTable::ahead(rt.cursor, Ahead + 1)])
                    home.prefetchState(contact[Ahead]);
                const float u = rt.next();
                if (!(reach >= u))
                    return;
                // A visitor is read from its record, a resident from its state byte.
                if (*contact & City::VisitorHandle)
                    attempt(*this, RecordContact{home.personOf(*contact)}, modifier, day, f, u);
                else
                    attempt(*this, ResidentContact{home, *contact}, modifier, day, f, u);
            });
    }
    home.dropContacts(*this);
    homeContacts = 0;
    workContacts = 0;
    errandContacts = 0;
}

void Person::attemptInfection(Person* contact, float modifier, int day)
{
    const Infectiousness f[2] = {infectiousness(1), infectiousness(2)};
    attemptInfection(contact, modifier, day, f);
}

void Person::attemptInfection(Person* contact, float modifier, int day, const Infectiousness* f)
{
    attempt(*this, RecordContact{contact}, modifier, day, f, randomTable().next());
}

// The chance per contact is the day's share of the reproduction number (by
// the shedding profile), over the day's contacts weighed by their places,
// times the factors of vaccination and antivirals on both sides and the
// place's modifier. Everything but the contact's side and the place stays the
// same through one exposure, so it is worked out once.
Person::Infectiousness Person::infectiousness(int virus) const
{
    const Settings& k = settings();
    const bool p = virus == 1;
    Infectiousness f;
    // A virus that never infected this person has no course, and no chance
    // to pass on: an exposure works out both viruses' sides but uses only
    // those in progress.
    const int kind = p ? courseKindP : courseKindS;
    if (kind < 1)
        return f;
    const float a = p ? infectivityP : infectivityS;
    const int day = p ? illnessDayP : illnessDayS;
    const float shed = inputTables().shedding(kind, std::clamp(day, 0, 10));
    const float A = k.asymptomaticInfectiousness;
    static_assert(static_cast<float>(ShareSymptomatic) == 0.669f,
                  "the share is the same in single precision");
    const float norm = A + (1.0f - A) * static_cast<float>(ShareSymptomatic);
    const bool sick = symptomatic == 1;
    const float t = sick ? a / norm * shed : a / norm * A * shed;
    // The contacts were gathered today, with today's modifiers.
    const DayPolicy& today = homeCity()->policy();
    const float weight = static_cast<float>(homeContacts) * today.homeModifier +
                         static_cast<float>(workContacts) * today.workplaceModifier +
                         static_cast<float>(errandContacts) * today.errandModifier;
    f.perContact = t / weight;
    // Vaccination and antivirals act only on the days they are in force;
    // before, everybody is as if untreated.
    if (today.vaccination) {
        if (p ? protectedP() : protectedS()) {
            f.vaccine = k.vaccineInfectiousness;
            if (sick)
                f.vaccine *= k.vaccineSeverity;
        }
        f.contactVaccine = k.vaccineTransmission;
    }
    if (today.antivirals) {
        if (onAntivirals) {
            f.antivirals = k.antiviralInfectiousness;
            if (sick)
                f.antivirals *= k.antiviralSeverity;
        }
        f.contactAntivirals = k.antiviralTransmission;
    }
    return f;
}

float Person::infectionProbability(int virus, const Person* contact, float modifier) const
{
    const bool vaccinated = virus == 1 ? contact->protectedP() : contact->protectedS();
    return infectiousness(virus).towards(vaccinated, contact->onAntivirals, modifier);
}
