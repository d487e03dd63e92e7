// Registration: at every hour from 8 to 21 a city empties the lists of its
// households and workplaces and registers each of its people at the location
// of the hour, households in order (adults, then children), then its visitors
// when travel is on. A traveller is registered by its home city into a list of
// the city it visits, where it stays until that city's next registration.
//
// Only two things ever look at the lists: an infected person gathering
// contacts (who needs the exact list, in registration order) and the hourly
// presence counts (which need only sizes). So a city does not write its own
// lists out hour by hour. It indexes the day plans once, at hour 1: per
// workplace the people who may be there today besides its own workers and
// pupils, and per hour how many of its people are in households and in
// businesses. A list is then worked out when somebody first reads it in an
// hour, by filtering its candidates, in registration order, by the location of
// that hour. Travellers' registrations into other cities are made as they
// come, since they are few and their order among the cities matters. Hour 21
// is written out in full: those lists stand through the night and the next
// morning (until hour 8), when the day plans have already changed, and in a
// city that has finished its days they stand for the rest of the run.

#include "Simulation.h"

#include "../model/City.h"
#include "../model/SimConstants.h"

#include <algorithm>

namespace {

constexpr int FirstRegistrationHour = 8;
constexpr int LastRegistrationHour = 21;

} // namespace

Person* City::registrant(int ordinal)
{
    const int r = static_cast<int>(residents.size());
    return ordinal < r ? &residents[ordinal] : visitors[ordinal - r];
}

bool City::registrable(const Person& p, int ordinal) const
{
    if (ordinal >= static_cast<int>(residents.size()) &&
        SimConstants::instance()->travelEnabled <= 0)
        return false;
    return p.absence != 2 && p.lodging != awayMarker();
}

// 1 for a household of this city, 2 for one of its workplaces after the first
// (the presence count leaves the first out), 0 for anything else.
int City::tallyKind(const Location* location) const
{
    if (ownsHousehold(location))
        return 1;
    return ownsWorkplace(location) && location != workplaces.data() ? 2 : 0;
}

namespace {

constexpr std::uint32_t hoursMask(int from, int to)
{
    return from > to ? 0u : ((2u << to) - (1u << from));
}

constexpr std::uint32_t RegistrationHours = hoursMask(FirstRegistrationHour, LastRegistrationHour);

} // namespace

void City::indexPerson(Person& p, int ordinal)
{
    int* diffHousehold = m_diffHousehold;
    int* diffBusiness = m_diffBusiness;
    int& allHousehold = m_allHousehold;
    int& allBusiness = m_allBusiness;
    const bool resident = ordinal < static_cast<int>(m_workHours.size());
    if (resident) {
        m_workHours[ordinal] = 0;
        m_homeHours[ordinal] = 0;
    }
    m_at21[ordinal] = nullptr;
    if (!registrable(p, ordinal))
        return;
    m_at21[ordinal] = p.locationAt(LastRegistrationHour);
    const DayPlan& plan = p.schedule;

    // The hours each range of the plan really holds: a later range wins where
    // two overlap; the lodging holds every registration hour no range covers.
    std::uint32_t held[DayPlan::MaxRanges];
    std::uint32_t covered = 0;
    for (int r = plan.ranges - 1; r >= 0; --r) {
        const std::uint32_t bits = hoursMask(plan.from[r], plan.to[r]) & RegistrationHours;
        held[r] = bits & ~covered;
        covered |= bits;
    }
    const std::uint32_t lodgingHours = RegistrationHours & ~covered;
    auto hoursAt = [&](const Location* where) {
        std::uint32_t bits = where == p.lodging ? lodgingHours : 0u;
        for (int r = 0; r < plan.ranges; ++r)
            if (p.rangePlace(r) == where)
                bits |= held[r];
        return bits;
    };

    // Counts per hour.
    auto tally = [&](const Location* where, std::uint32_t bits) {
        const int kind = tallyKind(where);
        if (kind == 0 || bits == 0)
            return;
        if (bits == RegistrationHours) {
            ++(kind == 1 ? allHousehold : allBusiness);
            return;
        }
        int* diff = kind == 1 ? diffHousehold : diffBusiness;
        while (bits) {
            // One run of consecutive hours at a time.
            const int first = __builtin_ctz(bits);
            const int length = __builtin_ctz(~(bits >> first));
            ++diff[first];
            --diff[first + length];
            bits &= ~hoursMask(first, first + length - 1);
        }
    };
    tally(p.lodging, lodgingHours);
    for (int r = 0; r < plan.ranges; ++r)
        tally(p.rangePlace(r), held[r]);

    // Candidates: every place of the plan in this city. A household's members
    // and a workplace's own workers are listed with the place already.
    bool cross = p.lodging && !ownsHousehold(p.lodging) && !ownsWorkplace(p.lodging) &&
                 lodgingHours != 0;
    for (int r = 0; r < plan.ranges; ++r) {
        Location* where = p.rangePlace(r);
        if (held[r] == 0)
            continue;
        const bool own = ownsWorkplace(where);
        if (!own && !ownsHousehold(where)) {
            cross = true;
            continue;
        }
        bool seen = where == p.workplace;
        for (int q = 0; q < r; ++q)
            seen = seen || p.rangePlace(q) == where;
        if (!seen && own)
            noteVisit(where, ordinal, hoursAt(where));
    }
    if (resident) {
        if (p.workplace) {
            const std::uint32_t atWork = hoursAt(p.workplace);
            m_workHours[ordinal] = atWork;
            m_staffHours[static_cast<std::size_t>(p.workplace - workplaces.data())] |= atWork;
        }
        if (p.lodging == p.household)
            m_homeHours[ordinal] = lodgingHours;
    }
    Location* lodging = p.lodging;
    if (lodging && lodging != p.household && lodgingHours != 0) {
        if (ownsHousehold(lodging)) {
            m_householdGuests.push_back(
                {static_cast<int>(static_cast<Household*>(lodging) - households.data()),
                 {ordinal, lodgingHours}});
        } else if (ownsWorkplace(lodging) && lodging != p.workplace) {
            bool seen = false;
            for (int q = 0; q < plan.ranges; ++q)
                seen = seen || p.rangePlace(q) == lodging;
            if (!seen)
                noteVisit(lodging, ordinal, hoursAt(lodging));
        }
    }
    if (cross)
        m_crossRegistrants.push_back(ordinal);
}

void City::beginIndex()
{
    m_visits.clear();
    m_visitsGrouped = false;
    std::fill(m_staffHours.begin(), m_staffHours.end(), 0u);
    m_householdGuests.clear();
    m_crossRegistrants.clear();
    std::fill(std::begin(m_diffHousehold), std::end(m_diffHousehold), 0);
    std::fill(std::begin(m_diffBusiness), std::end(m_diffBusiness), 0);
    m_allHousehold = 0;
    m_allBusiness = 0;
    m_at21.resize(residents.size() + visitors.size());
}

void City::indexVisitors()
{
    if (SimConstants::instance()->travelEnabled <= 0)
        return;
    const int r = static_cast<int>(residents.size());
    for (std::size_t v = 0; v < visitors.size(); ++v)
        indexPerson(*visitors[v], r + static_cast<int>(v));
}

void City::finishIndex()
{
    std::stable_sort(m_householdGuests.begin(), m_householdGuests.end(),
                     [](const Guest& a, const Guest& b) { return a.household < b.household; });
    int household = m_allHousehold;
    int business = m_allBusiness;
    for (int h = FirstRegistrationHour; h <= LastRegistrationHour; ++h) {
        household += m_diffHousehold[h];
        business += m_diffBusiness[h];
        m_householdTally[h] = household;
        m_businessTally[h] = business;
    }
}

void City::indexPlans()
{
    beginIndex();
    for (std::size_t i = 0; i < residents.size(); ++i)
        indexPerson(residents[i], static_cast<int>(i));
    indexVisitors();
    finishIndex();
}

void City::registerAll(int hour)
{
    ++m_regEpoch;
    m_lastRegHour = hour;
    m_lastRegWroteAll = hour == LastRegistrationHour;
    m_baseHousehold = m_householdTally[hour];
    m_baseBusiness = m_businessTally[hour];

    if (m_lastRegWroteAll) {
        for (Workplace& w : workplaces)
            w.present.clear();
        for (Household& h : households)
            h.present.clear();
        // The places of hour 21 were noted with the day plans; visitors count
        // only when travel is on (their entries are left empty otherwise).
        const int r = static_cast<int>(residents.size());
        const int n = r + (SimConstants::instance()->travelEnabled > 0 ? static_cast<int>(visitors.size()) : 0);
        for (int i = 0; i < n; ++i) {
            Location* where = m_at21[i];
            if (!where)
                continue;
            if (ownsHousehold(where) || ownsWorkplace(where))
                where->present.push_back(registrant(i));
            else
                where->city->appendExtra(*where, registrant(i));
        }
        return;
    }
    // Only the registrations into other cities are made now, in order.
    for (int ordinal : m_crossRegistrants) {
        Person* p = registrant(ordinal);
        Location* where = p->locationAt(hour);
        if (where && where->city != this)
            where->city->appendExtra(*where, p);
    }
}

void City::appendExtra(Location& location, Person* person)
{
    if (location.extraSlot < 0) {
        location.extraSlot = static_cast<int>(extraLists.size());
        extraLists.emplace_back();
    }
    ExtraList& extra = extraLists[static_cast<std::size_t>(location.extraSlot)];
    if (extra.epoch != m_regEpoch) {
        extra.people.clear();
        extra.epoch = m_regEpoch;
    }
    if (m_extraCountEpoch != m_regEpoch) {
        m_extraHousehold = 0;
        m_extraBusiness = 0;
        m_extraCountEpoch = m_regEpoch;
    }
    // An active city empties this list at its next registration, before the
    // traveller can come again; a city that no longer runs never does.
    if (!isActive()) {
        if (!extra.members) {
            const PresentView now = presentAt(location);
            extra.members = std::make_unique<std::unordered_set<const Person*>>();
            for (int k = 0; k < now.size(); ++k)
                extra.members->insert(now.at(k));
        }
        if (!extra.members->insert(person).second)
            return;
    }
    extra.people.push_back(person);
    const int kind = tallyKind(&location);
    if (kind == 1)
        ++m_extraHousehold;
    else if (kind == 2)
        ++m_extraBusiness;
}

// The city's own part of a list at its latest registration: the candidates of
// the location, in registration order, that the plans put there at that hour.
void City::materialize(Location& location)
{
    std::vector<Person*>& out = location.present;
    out.clear();
    location.presentEpoch = m_regEpoch;
    const std::uint32_t bit = 1u << m_lastRegHour;
    // Two candidate lists in ordinal order: the place's own people (with their
    // hours looked up per resident) and the day's other visitors.
    // `other` points at records (visits or guests) that hold a Candidate `who`.
    auto merge = [&](const int* own, const int* ownEnd, const std::uint32_t* hoursOf,
                     const auto* other, const auto* otherEnd) {
        while (own != ownEnd || other != otherEnd) {
            if (other == otherEnd || (own != ownEnd && *own < other->who.ordinal)) {
                if (hoursOf[*own] & bit)
                    out.push_back(&residents[*own]);
                ++own;
            } else {
                if (other->who.hours & bit)
                    out.push_back(registrant(other->who.ordinal));
                ++other;
            }
        }
    };
    if (ownsHousehold(&location)) {
        Household& h = static_cast<Household&>(location);
        const int index = static_cast<int>(&h - households.data());
        std::vector<int>& members = m_memberScratch;
        members.clear();
        for (int k = 0; k < h.size(); ++k)
            members.push_back(h.first + k);
        const auto guests = std::equal_range(
            m_householdGuests.begin(), m_householdGuests.end(), Guest{index, {0, 0}},
            [](const Guest& a, const Guest& b) { return a.household < b.household; });
        merge(members.data(), members.data() + members.size(), m_homeHours.data(),
              m_householdGuests.data() + (guests.first - m_householdGuests.begin()),
              m_householdGuests.data() + (guests.second - m_householdGuests.begin()));
    } else if (ownsWorkplace(&location)) {
        const std::size_t w = static_cast<std::size_t>(static_cast<Workplace*>(&location) - workplaces.data());
        const std::vector<int>& staff = m_staff[w];
        if (!m_visitsGrouped)
            groupVisits();
        const Visit* begin = m_visitsSorted.data() + m_visitStart[w];
        const Visit* end = m_visitsSorted.data() + m_visitStart[w + 1];
        if (m_staffHours[w] & bit)
            merge(staff.data(), staff.data() + staff.size(), m_workHours.data(), begin, end);
        else
            merge(static_cast<const int*>(nullptr), static_cast<const int*>(nullptr),
                  m_workHours.data(), begin, end);
    }
}

// Groups the day's visits by workplace, keeping registration order within each:
// a least-significant-digit radix sort in two passes of 11 bits writes into
// 2048 streams at a time, which stays in cache where scattering each visit to
// its own workplace's list would not.
void City::groupVisits()
{
    const std::size_t n = m_visits.size();
    const int count = static_cast<int>(workplaces.size());
    m_visitsSorted.resize(n);
    constexpr int Bits = 11;
    constexpr int Buckets = 1 << Bits;
    std::vector<Visit>* from = &m_visits;
    std::vector<Visit>* to = &m_visitsSorted;
    for (int shift = 0; shift < 2 * Bits && (count >> shift) > 0; shift += Bits) {
        std::size_t start[Buckets + 1] = {};
        for (const Visit& v : *from)
            ++start[((v.workplace >> shift) & (Buckets - 1)) + 1];
        for (int b = 0; b < Buckets; ++b)
            start[b + 1] += start[b];
        for (const Visit& v : *from)
            (*to)[start[(v.workplace >> shift) & (Buckets - 1)]++] = v;
        std::swap(from, to);
    }
    if (from != &m_visitsSorted)
        m_visitsSorted = *from;
    m_visitStart.assign(static_cast<std::size_t>(count) + 1, 0);
    for (const Visit& v : m_visitsSorted)
        ++m_visitStart[static_cast<std::size_t>(v.workplace) + 1];
    for (int w = 0; w < count; ++w)
        m_visitStart[w + 1] += m_visitStart[w];
    m_visitsGrouped = true;
}

City::PresentView City::presentAt(Location& location)
{
    if (!m_lastRegWroteAll && location.presentEpoch != m_regEpoch)
        materialize(location);
    if (location.extraSlot >= 0) {
        const ExtraList& extra = extraLists[static_cast<std::size_t>(location.extraSlot)];
        if (extra.epoch == m_regEpoch && !extra.people.empty())
            return {&location.present, &extra.people};
    }
    return {&location.present, nullptr};
}

std::vector<Person*> City::presentList(Location& location)
{
    const PresentView view = presentAt(location);
    std::vector<Person*> list;
    for (int k = 0; k < view.size(); ++k)
        list.push_back(view.at(k));
    return list;
}
