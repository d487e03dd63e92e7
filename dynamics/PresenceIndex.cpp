#include "PresenceIndex.h"

#include "../model/City.h"
#include "../model/Settings.h"
#include "../model/ThreadTeam.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

void PresenceIndexDelete::operator()(PresenceIndex* index) const
{
    delete index;
}

void PresenceIndexDelete::operator()(GroupingScratch* scratch) const
{
    delete scratch;
}

City::Shared::Shared() : grouping(new GroupingScratch) {}

void City::buildPresenceIndex()
{
    m_presence.reset(new PresenceIndex(*this, *m_shared->grouping));
}

PresenceIndex::PresenceIndex(City& city, GroupingScratch& scratch)
    : m_city(city), m_cityIndex(city.index), m_table(city.randomTable()),
      m_workplaceTypes(city.workplaceTypeList()),
      m_plans(city.planTables()), residents{city.residents.data(), city.residents.size()},
      households{city.households.data(), city.households.size()},
      workplaces{city.workplaces.data(), city.workplaces.size()},
      m_ownWorkplace(city.residentWorkplaces()), m_scratch(&scratch)
{
    // Every workplace's workers and pupils in one array, in resident order.
    m_staffStart.assign(workplaces.size() + 1, 0);
    for (std::size_t r = 0; r < residents.size(); ++r)
        if (const int w = m_ownWorkplace[r]; w >= 0)
            ++m_staffStart[static_cast<std::size_t>(w) + 1];
    for (std::size_t w = 0; w < workplaces.size(); ++w)
        m_staffStart[w + 1] += m_staffStart[w];
    m_staffOrdinals.resize(static_cast<std::size_t>(m_staffStart.back()));
    {
        std::vector<int> next(m_staffStart.begin(), m_staffStart.end() - 1);
        for (std::size_t r = 0; r < residents.size(); ++r)
            if (const int w = m_ownWorkplace[r]; w >= 0)
                m_staffOrdinals[static_cast<std::size_t>(next[static_cast<std::size_t>(w)]++)] =
                    static_cast<int>(r);
    }
    m_workHours.assign(residents.size(), 0);
    m_staffDay.assign(workplaces.size(), StaffDay{});
    m_staffCache.resize(workplaces.size());
    m_workplaceView.assign(workplaces.size(), Span{nullptr, 0, -1});
    m_wantedHours.assign(workplaces.size(), 0);
    m_homeHours.assign(residents.size(), 0);
    setCodedVisits(residents.size() >= static_cast<std::size_t>(CodedVisitsFrom));
    setPlannedOnTeam(residents.size() >= static_cast<std::size_t>(PlannedOnTeamFrom));
    m_baseHousehold = city.population;
    indexPlans();
    // Everybody is registered at home: the lists stand as at an hour 21.
    keepEveningRegistration();
}

void PresenceIndex::setCodedVisits(bool on)
{
    m_codedVisits = on;
    // Every city keeps its plain residents' codes (writePlan); a large city
    // also lists its residents by code.
    m_planCode.assign(residents.size(), 0);
    if (on && m_codePlaces[0].empty())
        workOutCodedPlaces();
}

void PresenceIndex::writePlan(Person& p)
{
    const std::size_t ordinal = m_city.residentPosition(p);
    if (ordinal >= residents.size() || !(m_city.residentState[ordinal] & City::StatePlainKind) ||
        m_planCode[ordinal] == 0)
        return;
    const int code = m_planCode[ordinal];
    const DayPlanKind kind = planKindOfCode(code);
    const int start = planStartOfCode(code);
    const bool weekend = m_todaysKind == 1;
    p.schedule.reset(false);
    if (kind == DayPlanKind::Errands)
        p.errandCursor[weekend ? 1 : 0] = static_cast<std::uint16_t>(start);
    planFromTable(m_plans, kind, weekend, m_ownWorkplace[ordinal], start,
                  [&p](int first, int last, int w, bool) { p.schedule.set(first, last, w); });
}

void PresenceIndex::beginDay(bool weekend)
{
    beginIndex();
    m_todaysKind = weekend ? 1 : 0;
}

void PresenceIndex::finishDay()
{
    indexVisitors();
    finishIndex();
}

// The sizes of the lists as they stand: the city's own latest registration,
// counted from the day plans, and what other cities appended since.
int PresenceIndex::householdPresent() const
{
    return m_baseHousehold + (m_extraCountEpoch == m_regEpoch ? m_extraHousehold : 0);
}

int PresenceIndex::businessPresent() const
{
    return m_baseBusiness + (m_extraCountEpoch == m_regEpoch ? m_extraBusiness : 0);
}

Person* PresenceIndex::registrant(int ordinal)
{
    const int r = static_cast<int>(residents.size());
    return ordinal < r ? &residents[static_cast<std::size_t>(ordinal)]
                       : m_city.visitors[static_cast<std::size_t>(ordinal - r)];
}

bool PresenceIndex::registrable(const Person& p, int ordinal) const
{
    if (ordinal >= static_cast<int>(residents.size()) && m_city.settings().travelEnabled <= 0)
        return false;
    return p.absence != 2 && p.lodging != awayMarker();
}

// 1 for a household of this city, 2 for one of its workplaces after the first
// (the presence count leaves the first out), 0 for anything else.
int PresenceIndex::tallyKind(const Location* location) const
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

// The hours each range of the plan really holds: a later range wins where
// two overlap; the lodging holds every registration hour no range covers.
// Ranges always name workplaces of the city the person is in today. A person
// is at one place at an hour, so the order in which the ranges' visits are
// noted does not matter. A resident's coded ranges (from `firstCoded` on) are
// not noted: the grouping tells them from the code, as visits even to the own
// workplace.
template <bool Shared>
__attribute__((always_inline)) inline PresenceIndex::PlanHours
PresenceIndex::indexRanges(DayNotes& out, const DayPlan& plan, int ordinal, int ownWorkplace,
                           int firstCoded, bool here)
{
    PlanHours hours;
    for (int r = plan.ranges - 1; r >= 0; --r) {
        const std::uint32_t bits = hoursMask(plan.from[r], plan.to[r]) & RegistrationHours;
        const std::uint32_t held = bits & ~hours.covered;
        hours.covered |= bits;
        if (held == 0)
            continue;
        if (!here) {
            hours.cross = true;
            continue;
        }
        const int w = plan.where[r];
        if (w != 0)
            hours.business |= held;
        if (r >= firstCoded)
            continue;
        if (w == ownWorkplace)
            hours.atWork |= held;
        else
            noteVisit(visitsOf<Shared>(out), w, ordinal, held);
    }
    return hours;
}

// A large city keeps a resident's code of the day in place of the visits it
// tells; the first coded range, or MaxRanges when nothing is coded.
template <bool Shared>
__attribute__((always_inline)) inline int PresenceIndex::noteCode(DayNotes& out, int ordinal,
                                                                  CodedVisits coded)
{
    if (!m_codedVisits || coded.code == 0 || coded.firstRange >= DayPlan::MaxRanges)
        return DayPlan::MaxRanges;
    m_planCode[ordinal] = coded.code;
    ++codeTallyOf<Shared>(out)[coded.code];
    return coded.firstRange;
}

// The rest of the index of a resident lodging at its own household: the
// counts of where it is at each registration hour, and its hours at home and
// at its own workplace.
template <bool Shared>
__attribute__((always_inline)) inline void
PresenceIndex::noteHomeDay(DayNotes& out, int ordinal, int ownWorkplace, const PlanHours& held)
{
    const std::uint32_t lodgingHours = RegistrationHours & ~held.covered;
    ++householdHoursOf<Shared>(out)[lodgingHours >> FirstRegistrationHour];
    ++businessHoursOf<Shared>(out)[held.business >> FirstRegistrationHour];
    m_homeHours[ordinal] = packHours(lodgingHours);
    m_workHours[ordinal] = packHours(held.atWork);
    if (held.atWork)
        noteStaffDay<Shared>(out, ownWorkplace, held.atWork);
}

template <bool Shared>
void PresenceIndex::indexPerson(DayNotes& out, Person& p, int ordinal, CodedVisits coded)
{
    const bool resident = ordinal < static_cast<int>(m_workHours.size());
    if (resident) {
        m_workHours[ordinal] = 0;
        m_homeHours[ordinal] = 0;
        if (m_codedVisits)
            m_planCode[ordinal] = 0;
    }
    if (!registrable(p, ordinal))
        return;
    const DayPlan& plan = p.schedule;
    Location* const lodging = p.lodging;
    const bool here = p.currentCityIndex == m_cityIndex;
    const int ownWorkplace = resident ? m_ownWorkplace[static_cast<std::size_t>(ordinal)] : -1;
    const int firstCoded =
        resident && here ? noteCode<Shared>(out, ordinal, coded) : DayPlan::MaxRanges;
    const PlanHours held = indexRanges<Shared>(out, plan, ordinal, ownWorkplace, firstCoded, here);
    std::uint32_t businessHours = held.business;
    std::uint32_t atWork = held.atWork;
    bool cross = held.cross;
    const std::uint32_t lodgingHours = RegistrationHours & ~held.covered;

    // Where the plan puts the person at each hour in this city, as counts per
    // set of hours: households, businesses (every workplace but the first).
    std::uint32_t householdHours = 0;
    const bool lodgingHousehold = ownsHousehold(lodging);
    // The people indexed here are this city's residents and visitors from
    // outside, who have no household.
    const bool atOwnHousehold =
        p.householdIndex >= 0 &&
        lodging == households.data() + static_cast<std::size_t>(p.householdIndex);
    if (lodgingHousehold)
        householdHours = lodgingHours;
    else if (ownsWorkplace(lodging))
        businessHours |= lodging != workplaces.data() ? lodgingHours : 0;
    else
        cross = cross || (lodging && lodgingHours != 0);
    if (lodgingHours != 0 && !lodgingHousehold && ownsWorkplace(lodging)) {
        const int w = static_cast<int>(static_cast<Workplace*>(lodging) - workplaces.data());
        if (w == ownWorkplace)
            atWork |= lodgingHours;
        else
            noteVisit(visitsOf<Shared>(out), w, ordinal, lodgingHours);
    }
    ++householdHoursOf<Shared>(out)[householdHours >> FirstRegistrationHour];
    ++businessHoursOf<Shared>(out)[businessHours >> FirstRegistrationHour];

    if (resident) {
        if (ownWorkplace >= 0) {
            m_workHours[ordinal] = packHours(atWork);
            if (atWork)
                noteStaffDay<Shared>(out, ownWorkplace, atWork);
        }
        if (atOwnHousehold)
            m_homeHours[ordinal] = packHours(lodgingHours);
    }
    if (lodgingHousehold && !atOwnHousehold && lodgingHours != 0)
        guestsOf<Shared>(out).push_back(
            {static_cast<int>(static_cast<Household*>(lodging) - households.data()),
             {ordinal, lodgingHours}});
    if (cross)
        crossOf<Shared>(out).push_back(ordinal);
}

// What indexPerson does for the resident that most are on most days: in its
// own city and lodging at its own household, with no guest's or traveller's
// registration to make. Kept apart so that the day's pass over every
// resident does only this.
template <bool Shared>
void PresenceIndex::indexResident(DayNotes& out, Person& p, int ordinal, CodedVisits coded)
{
    Location* const lodging = p.lodging;
    if (p.currentCityIndex != m_cityIndex || p.absence == 2 || p.householdIndex < 0 ||
        lodging != households.data() + static_cast<std::size_t>(p.householdIndex)) {
        indexPerson<Shared>(out, p, ordinal, coded);
        return;
    }
    const int ownWorkplace = m_ownWorkplace[static_cast<std::size_t>(ordinal)];
    if (m_codedVisits)
        m_planCode[ordinal] = 0;
    const int firstCoded = noteCode<Shared>(out, ordinal, coded);
    const PlanHours held =
        indexRanges<Shared>(out, p.schedule, ordinal, ownWorkplace, firstCoded, true);
    noteHomeDay<Shared>(out, ordinal, ownWorkplace, held);
}

// planDay and indexResident in one step for a resident of whom plainToday
// holds: the same draws, the same plan and the same index, with what the
// table's entries tell worked out in advance (ErrandDay, the evening errands'
// choices and the after-school places) in place of a walk over the plan.
// Called for most residents every day from City::planResidents, in another
// file: inlined there at link time, the call itself costs as much as a
// tenth of the planning. (GCC warns that a function with a body outside its
// callers' files might not be inlinable; the link-time optimisation does.)
// Without a record (`p` null), only the index is made: the record keeps an
// older plan (see City::StatePlainKind).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
template <bool Record, bool Shared>
__attribute__((always_inline)) inline int
PresenceIndex::planPlain(DayNotes& out, Person* p, int ordinal, int own, DayPlanKind kind,
                         bool weekend, int start)
{
    int next;
    DayPlan* plan = Record ? &p->schedule : nullptr;
    if (Record)
        plan->reset(false);
    const bool codedVisits = m_codedVisits;
    PlanHours held;
    if (kind == DayPlanKind::Errands) {
        // The errands as planFromTable sets them, each indexed as it is set
        // in one pass (a test holds the two to the same plans). Two errands
        // may share an hour: the table tells what each holds.
        const int k = weekend ? 1 : 0;
        const City::ErrandDay& e = m_plans.errandDays[k][static_cast<std::size_t>(start)];
        if (Record)
            p->errandCursor[k] = static_cast<std::uint16_t>(start);
        next = m_plans.errandNext[k][static_cast<std::size_t>(start)];
        held.covered = unpackHours(e.covered);
        held.business = unpackHours(e.business);
        for (int s = 0; s < 3; ++s) {
            const int w = e.destination[s];
            if (w < 0)
                continue;
            if (Record)
                plan->set(e.hours[s], e.hours[s], w);
            const int slot = e.heldSlot[s]; // -1 for an errand without a place
            if (codedVisits || slot < 0)
                continue;
            if (w == own)
                held.atWork |= 1u << (slot + FirstRegistrationHour);
            else
                visitsOf<Shared>(out).push(slot, {w, ordinal});
        }
    } else {
        // A range after the ones set so far, holding its hours: no plan of
        // these kinds has two that overlap. In a large city a coded range is
        // not noted as a visit.
        next = planFromTable(
            m_plans, kind, weekend, own,
            start, [&](int first, int last, int w, bool coded) __attribute__((always_inline)) {
                if (Record)
                    plan->set(first, last, w);
                const std::uint32_t hours = hoursMask(first, last) & RegistrationHours;
                held.covered |= hours;
                if (w != 0)
                    held.business |= hours;
                if (coded && codedVisits)
                    return;
                if (w == own)
                    held.atWork |= hours;
                else
                    noteVisitHours(visitsOf<Shared>(out), w, ordinal, first, last);
            });
    }
    const std::uint16_t code = planCode(kind, start);
    m_planCode[static_cast<std::size_t>(ordinal)] = code;
    if (codedVisits)
        ++codeTallyOf<Shared>(out)[code];
    noteHomeDay<Shared>(out, ordinal, own, held);
    return next;
}

template <bool Shared>
__attribute__((always_inline)) inline int
PresenceIndex::planPlainResident(DayNotes& out, Person& p, int ordinal, bool weekend, int start)
{
    const int own = m_ownWorkplace[static_cast<std::size_t>(ordinal)];
    const DayPlanKind weekdayKind = dayPlanKind(
        false, p.age, false, [&]() { return own < 0 ? -1 : int{m_workplaceTypes[own]}; });
    const int next = planPlain<true, Shared>(
        out, &p, ordinal, own, weekend ? DayPlanKind::Errands : weekdayKind, weekend, start);
    // From now on the day's pass knows this resident's days without its record.
    std::uint8_t& state = m_city.residentState[static_cast<std::size_t>(ordinal)];
    state = static_cast<std::uint8_t>((state & ~City::StatePlainKind) |
                                      City::plainKindBits(static_cast<int>(weekdayKind)));
    return next;
}

template <bool Shared>
__attribute__((always_inline)) inline int PresenceIndex::planKnownPlain(DayNotes& out, int ordinal,
                                                                        std::uint8_t state,
                                                                        bool weekend, int start)
{
    const DayPlanKind kind =
        weekend ? DayPlanKind::Errands : static_cast<DayPlanKind>(City::plainKindOf(state));
    return planPlain<false, Shared>(out, nullptr, ordinal,
                                    m_ownWorkplace[static_cast<std::size_t>(ordinal)], kind,
                                    weekend, start);
}

__attribute__((always_inline)) void PresenceIndex::planPlainResident(Person& p, int ordinal,
                                                                     bool weekend)
{
    m_table.cursor = planPlainResident<false>(m_day, p, ordinal, weekend, m_table.cursor);
}

__attribute__((always_inline)) void PresenceIndex::planKnownPlain(int ordinal, std::uint8_t state,
                                                                  bool weekend)
{
    m_table.cursor = planKnownPlain<false>(m_day, ordinal, state, weekend, m_table.cursor);
}

void PresenceIndex::indexResident(Person& p, int ordinal, CodedVisits coded)
{
    indexResident<false>(m_day, p, ordinal, coded);
}
#pragma GCC diagnostic pop

// The lists and counts of a share of the residents planned on a thread of
// its own, added to the city's once every share is planned.
struct PresenceIndex::PartNotes {
    HourVisits visits;
    std::vector<int> householdHours;
    std::vector<int> businessHours;
    std::vector<int> codeTally;
    std::vector<Guest> guests;
    std::vector<int> cross;
    std::vector<StaffDay> staffDay;
    DayNotes begin(bool codedVisits, std::size_t workplaces)
    {
        staffDay.assign(workplaces, StaffDay{});
        visits.clear();
        householdHours.assign(HourSets, 0);
        businessHours.assign(HourSets, 0);
        if (codedVisits)
            codeTally.assign(CodedVisits::CodeCount, 0);
        guests.clear();
        cross.clear();
        return {&visits, householdHours.data(), businessHours.data(), codeTally.data(), &guests,
                &cross,  staffDay.data()};
    }
};

PresenceIndex::~PresenceIndex() = default;

// Where the table stands after a plain plan of a kind that begins at `start`:
// what planFromTable returns, without the plan.
int PresenceIndex::nextCursor(DayPlanKind kind, bool weekend, int start) const
{
    return planFromTable(m_plans, kind, weekend, -1, start, [](int, int, int, bool) {});
}

// The residents' plans draw from the one table in household order, so where
// each resident's draws begin depends on everybody before it. A plain day
// moves the table by an amount its kind and its first entry tell (a worker's
// evening two entries, a pupil's afternoon one, a day of errands what
// ErrandDay worked out), so one pass in order finds every resident's first
// entry at a few operations a person; a resident whose day is not plain (ill,
// absent, travelling: a few in a hundred) is planned in full in that pass,
// with its draws. That pass runs on the team's first thread; the residents
// are planned and indexed from those entries in chunks, which every thread
// takes in turn as soon as the pass has gone beyond them (the first thread
// too, once its pass is done), each into lists of its own. The lists are then
// added to the city's in the chunks' order: every list holds its people in
// registration order, as one thread would have left it.
void PresenceIndex::planResidentsOnTeam(ThreadTeam& team, int day)
{
    const int n = static_cast<int>(residents.size());
    const bool weekend = m_todaysKind == 1;
    const std::uint8_t* state = m_city.residentState.data();
    m_dayStart.resize(residents.size());
    constexpr int Ahead = 32;
    // Most residents are told plain by their state byte: where the next one
    // begins is then one look-up, by entry and plain bits, with no branch on
    // the kind (the kinds of a household's members follow no pattern).
    if (m_cursorSteps[0].empty())
        for (int k = 0; k < 2; ++k) {
            m_cursorSteps[k].assign(4 * (RandomTable::Size + 1), 0);
            for (int c = 1; c < RandomTable::Size; ++c)
                for (int kind = 0; kind < 3; ++kind)
                    m_cursorSteps[k][static_cast<std::size_t>(
                        4 * c + (City::plainKindBits(kind) >> City::StatePlainShift))] =
                        static_cast<std::uint16_t>(nextCursor(
                            k ? DayPlanKind::Errands : static_cast<DayPlanKind>(kind), k, c));
        }
    const std::uint16_t* steps = m_cursorSteps[weekend ? 1 : 0].data();
    std::uint16_t* starts = m_dayStart.data();
    const int chunkCount = (n + PlanChunk - 1) / PlanChunk;
    if (static_cast<int>(m_chunks.size()) < chunkCount)
        m_chunks.resize(static_cast<std::size_t>(chunkCount));
    const int parts = team.size();
    while (static_cast<int>(m_parts.size()) < parts)
        m_parts.push_back(std::make_unique<PartNotes>());
    // Residents whose first entry is known (and, if their day is not plain,
    // who are planned), and the next chunk to take.
    std::atomic<int> known{0};
    std::atomic<int> nextChunk{0};

    auto findStarts = [&]() {
        int cursor = m_table.cursor;
        for (int c = 0; c < chunkCount; ++c) {
            std::vector<std::pair<int, CodedVisits>>& general =
                m_chunks[static_cast<std::size_t>(c)].general;
            general.clear();
            const int last = std::min(n, (c + 1) * PlanChunk);
            for (int i = c * PlanChunk; i < last; ++i) {
                if (i + Ahead < n && !(state[i + Ahead] & City::StatePlainKind))
                    __builtin_prefetch(&residents[static_cast<std::size_t>(i + Ahead)]);
                const std::uint8_t s = state[i];
                if (s & City::StatePlainKind) {
                    starts[i] = static_cast<std::uint16_t>(cursor);
                    cursor =
                        steps[4 * cursor + ((s & City::StatePlainKind) >> City::StatePlainShift)];
                    continue;
                }
                Person& p = residents[static_cast<std::size_t>(i)];
                if (plainToday(p)) {
                    const int own = m_ownWorkplace[static_cast<std::size_t>(i)];
                    const DayPlanKind kind =
                        weekend ? DayPlanKind::Errands : dayPlanKind(false, p.age, false, [&]() {
                            return own < 0 ? -1 : int{m_workplaceTypes[own]};
                        });
                    starts[i] = static_cast<std::uint16_t>(cursor | PlainTodayMark);
                    cursor = steps[4 * cursor + (City::plainKindBits(static_cast<int>(kind)) >>
                                                 City::StatePlainShift)];
                    continue;
                }
                m_table.cursor = cursor;
                general.emplace_back(i, p.planDay(day));
                cursor = m_table.cursor;
                starts[i] = GeneralMark;
            }
            known.store(last, std::memory_order_release);
        }
        m_table.cursor = cursor;
    };

    const bool fetchAhead = largeStaffDay();
    const City::ErrandDay* errandDays = m_plans.errandDays[weekend ? 1 : 0];
    auto planChunks = [&](int part, DayNotes& out) {
        PartNotes& notes = *m_parts[static_cast<std::size_t>(part)];
        for (;;) {
            const int c = nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (c >= chunkCount)
                return;
            const int first = c * PlanChunk;
            const int last = std::min(n, first + PlanChunk);
            // The pass goes several times faster than the planning: a wait
            // comes only at a thread's first chunk.
            while (known.load(std::memory_order_acquire) < last)
                std::this_thread::yield();
            PlanChunkRecord& chunk = m_chunks[static_cast<std::size_t>(c)];
            chunk.part = part;
            for (int h = 0; h < RegistrationHourCount; ++h)
                chunk.visitsFrom[static_cast<std::size_t>(h)] = notes.visits.size(h);
            chunk.guestsFrom = notes.guests.size();
            chunk.crossFrom = notes.cross.size();
            auto general = chunk.general.cbegin();
            for (int i = first; i < last; ++i) {
                if (i + Ahead < last) {
                    const std::uint16_t ahead = starts[i + Ahead];
                    if (ahead & (PlainTodayMark | GeneralMark))
                        __builtin_prefetch(&residents[static_cast<std::size_t>(i + Ahead)]);
                    else
                        __builtin_prefetch(&errandDays[ahead]);
                    if (fetchAhead)
                        if (const int w = ownWorkplace(i + Ahead); w >= 0)
                            prefetchStaffDay(w);
                }
                const std::uint16_t mark = starts[i];
                if (mark & GeneralMark) {
                    indexResident<true>(out, residents[static_cast<std::size_t>(i)], i,
                                        general->second);
                    ++general;
                } else if (mark & PlainTodayMark) {
                    planPlainResident<true>(out, residents[static_cast<std::size_t>(i)], i, weekend,
                                            mark & ~PlainTodayMark);
                } else {
                    planKnownPlain<true>(out, i, state[i], weekend, mark);
                }
            }
            for (int h = 0; h < RegistrationHourCount; ++h)
                chunk.visitsTo[static_cast<std::size_t>(h)] = notes.visits.size(h);
            chunk.guestsTo = notes.guests.size();
            chunk.crossTo = notes.cross.size();
        }
    };
    team.run([&](int part) {
        DayNotes out =
            m_parts[static_cast<std::size_t>(part)]->begin(m_codedVisits, workplaces.size());
        if (part == 0)
            findStarts();
        planChunks(part, out);
    });

    // The threads' staff days or-ed together, a range of workplaces a thread;
    // then their counts, and their lists in the chunks' order.
    const int workplaceCount = static_cast<int>(workplaces.size());
    team.run([&](int part) {
        int first = 0;
        int last = 0;
        ThreadTeam::share(workplaceCount, part, parts, first, last);
        for (int k = 0; k < parts; ++k) {
            const StaffDay* from = m_parts[static_cast<std::size_t>(k)]->staffDay.data();
            for (int w = first; w < last; ++w) {
                m_staffDay[static_cast<std::size_t>(w)].hours |= from[w].hours;
                m_staffDay[static_cast<std::size_t>(w)].change |= from[w].change;
            }
        }
    });
    for (int k = 0; k < parts; ++k) {
        const PartNotes& part = *m_parts[static_cast<std::size_t>(k)];
        for (int set = 0; set < HourSets; ++set) {
            m_householdHoursCount[static_cast<std::size_t>(set)] +=
                part.householdHours[static_cast<std::size_t>(set)];
            m_businessHoursCount[static_cast<std::size_t>(set)] +=
                part.businessHours[static_cast<std::size_t>(set)];
        }
        if (m_codedVisits)
            for (std::size_t c = 0; c < m_codeTally.size(); ++c)
                m_codeTally[c] += part.codeTally[c];
    }
    for (int c = 0; c < chunkCount; ++c) {
        const PlanChunkRecord& chunk = m_chunks[static_cast<std::size_t>(c)];
        const PartNotes& part = *m_parts[static_cast<std::size_t>(chunk.part)];
        for (int h = 0; h < RegistrationHourCount; ++h) {
            const std::size_t from = chunk.visitsFrom[static_cast<std::size_t>(h)];
            part.visits.hours[h].forRange(
                from, chunk.visitsTo[static_cast<std::size_t>(h)] - from,
                [this, h](const Visit* v, std::size_t) { m_visits.push(h, *v); });
        }
        m_householdGuests.insert(m_householdGuests.end(),
                                 part.guests.begin() +
                                     static_cast<std::ptrdiff_t>(chunk.guestsFrom),
                                 part.guests.begin() + static_cast<std::ptrdiff_t>(chunk.guestsTo));
        m_crossRegistrants.insert(m_crossRegistrants.end(),
                                  part.cross.begin() + static_cast<std::ptrdiff_t>(chunk.crossFrom),
                                  part.cross.begin() + static_cast<std::ptrdiff_t>(chunk.crossTo));
    }
}

void PresenceIndex::beginIndex()
{
    m_visits.clear();
    m_groupedHour = -1;
    std::fill(m_wantedHours.begin(), m_wantedHours.end(), std::uint16_t{0});
    ++m_indexStamp;
    std::fill(m_staffDay.begin(), m_staffDay.end(), StaffDay{});
    m_householdGuests.clear();
    m_crossRegistrants.clear();
    m_householdHoursCount.assign(HourSets, 0);
    m_businessHoursCount.assign(HourSets, 0);
    if (m_codedVisits)
        m_codeTally.assign(CodedVisits::CodeCount, 0);
}

void PresenceIndex::indexVisitors()
{
    if (m_city.settings().travelEnabled <= 0)
        return;
    const int r = static_cast<int>(residents.size());
    const std::vector<Person*>& visitors = m_city.visitors;
    for (std::size_t v = 0; v < visitors.size(); ++v)
        indexPerson<false>(m_day, *visitors[v], r + static_cast<int>(v));
}

void PresenceIndex::finishIndex()
{
    if (m_codedVisits)
        countCodedVisits();
    std::stable_sort(m_householdGuests.begin(), m_householdGuests.end(),
                     [](const Guest& a, const Guest& b) { return a.household < b.household; });
    m_householdTally.fill(0);
    m_businessTally.fill(0);
    for (int set = 1; set < HourSets; ++set) {
        const int households = m_householdHoursCount[set];
        const int businesses = m_businessHoursCount[set];
        if (households == 0 && businesses == 0)
            continue;
        for (std::uint32_t bits = static_cast<std::uint32_t>(set) << FirstRegistrationHour; bits;
             bits &= bits - 1) {
            const int h = __builtin_ctz(bits);
            m_householdTally[h] += households;
            m_businessTally[h] += businesses;
        }
    }
}

void PresenceIndex::indexPlans()
{
    beginIndex();
    for (std::size_t i = 0; i < residents.size(); ++i)
        indexPerson<false>(m_day, residents[i], static_cast<int>(i));
    indexVisitors();
    finishIndex();
}

void PresenceIndex::registerAll(int hour)
{
    ++m_regEpoch;
    m_householdLists.clear();
    m_lastRegHour = hour;
    // The lists name visitors by their place among the day's visitors: keep
    // the visitors of the registration, since the next day's are made at
    // hour 1, while the lists of hour 21 still stand.
    if (m_registeredVisitors != m_city.visitors)
        m_registeredVisitors = m_city.visitors;
    m_baseHousehold = m_householdTally[hour];
    m_baseBusiness = m_businessTally[hour];
    if (hour == LastRegistrationHour)
        keepEveningRegistration();
    // Only the registrations into other cities are made now, in order.
    for (int ordinal : m_crossRegistrants) {
        Person* p = registrant(ordinal);
        Location* where = p->locationAt(hour);
        if (where && where->city() != &m_city)
            where->city()->presence().appendExtra(*where, p);
    }
}

void PresenceIndex::keepEveningRegistration()
{
    EveningRegistration& e = m_evening;
    const std::size_t n = residents.size();
    e.atHome.assign((n + 63) / 64, 0);
    e.atWork.assign((n + 63) / 64, 0);
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint64_t bit = std::uint64_t{1} << (r % 64);
        if (unpackHours(m_homeHours[r]) & (1u << LastRegistrationHour))
            e.atHome[r / 64] |= bit;
        if (unpackHours(m_workHours[r]) & (1u << LastRegistrationHour))
            e.atWork[r / 64] |= bit;
    }
    e.guests.clear();
    for (const Guest& g : m_householdGuests)
        if (g.who.hours & (1u << LastRegistrationHour))
            e.guests.push_back(g);
    groupVisits(LastRegistrationHour, true);
    e.visitors.assign(m_hourVisitors.begin(), m_hourVisitors.end());
    e.visitStart.assign(m_hourVisitStart.begin(), m_hourVisitStart.end());
}

void PresenceIndex::appendExtra(Location& location, Person* person)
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
    if (!m_city.isActive()) {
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

// The city's own part of a household's list at its latest registration: the
// members the plans put there at that hour and the guests lodging there, in
// registration order. The lists of one registration share one store.
void PresenceIndex::materializeHousehold(Household& h)
{
    h.presentEpoch = m_regEpoch;
    h.listStart = static_cast<int>(m_householdLists.size());
    const bool evening = m_lastRegHour == LastRegistrationHour;
    const std::uint32_t bit = 1u << m_lastRegHour;
    const std::vector<Guest>& allGuests = evening ? m_evening.guests : m_householdGuests;
    auto atHome = [&](int r) {
        return evening
                   ? ((m_evening.atHome[static_cast<std::size_t>(r) / 64] >> (r % 64)) & 1u) != 0
                   : (unpackHours(m_homeHours[static_cast<std::size_t>(r)]) & bit) != 0;
    };
    const int index = static_cast<int>(&h - households.data());
    const auto guests =
        std::equal_range(allGuests.begin(), allGuests.end(), Guest{index, {0, 0}},
                         [](const Guest& a, const Guest& b) { return a.household < b.household; });
    int member = h.first;
    const int membersEnd = h.first + h.size();
    auto guest = guests.first;
    while (member != membersEnd || guest != guests.second) {
        if (guest == guests.second || (member != membersEnd && member < guest->who.ordinal)) {
            if (atHome(member))
                m_householdLists.push_back(member);
            ++member;
        } else {
            if (guest->who.hours & bit)
                m_householdLists.push_back(guest->who.ordinal);
            ++guest;
        }
    }
    h.listSize = static_cast<int>(m_householdLists.size()) - h.listStart;
    if (h.listSize == h.size() && guests.first == guests.second) {
        // All members and nobody else: the run of their ordinals.
        m_householdLists.resize(static_cast<std::size_t>(h.listStart));
        h.listStart = -1;
    }
}

// A workplace's list of the kept registration of hour 21 (or of construction).
void PresenceIndex::materializeEvening(Workplace& workplace)
{
    std::vector<int>& out = workplace.present;
    out.clear();
    workplace.presentEpoch = m_regEpoch;
    const EveningRegistration& e = m_evening;
    const std::size_t w = static_cast<std::size_t>(&workplace - workplaces.data());
    const int* visitors = e.visitors.data() + e.visitStart[w];
    const int* visitorsEnd = e.visitors.data() + e.visitStart[w + 1];
    for (int ordinal : staffOf(w)) {
        if (!((e.atWork[static_cast<std::size_t>(ordinal) / 64] >> (ordinal % 64)) & 1u))
            continue;
        while (visitors != visitorsEnd && *visitors < ordinal)
            out.push_back(*visitors++);
        out.push_back(ordinal);
    }
    out.insert(out.end(), visitors, visitorsEnd);
}

namespace {

// Sizes a list that is written over in full, keeping little more room than
// asked for: the grouping lists of a large city hold millions of entries, and
// a list that doubled would keep up to twice what the busiest hour needs.
template <class T> void resizeTight(std::vector<T>& list, std::size_t n)
{
    if (n > list.capacity()) {
        list = std::vector<T>();
        list.reserve(n + n / 8);
    }
    list.resize(n);
}

// Merges two ascending lists of distinct ordinals without a branch per
// element: which list is next is as good as random.
int* mergeTwo(const int* a, const int* aEnd, const int* b, const int* bEnd, int* out)
{
    while (a != aEnd && b != bEnd) {
        const int x = *a;
        const int y = *b;
        const bool takeB = y < x;
        *out++ = takeB ? y : x;
        a += takeB ? 0 : 1;
        b += takeB ? 1 : 0;
    }
    out = std::copy(a, aEnd, out);
    return std::copy(b, bEnd, out);
}

} // namespace

// Merges ascending lists of ordinals into `out` (room for all of them) and
// returns the end: pairwise, in rounds that alternate between `out` and
// `spare`, laid out so that the last round writes to `out`. Most workplaces
// take the visitors of one or two codes at an hour: one copy or one merge.
int* PresenceIndex::mergeRuns(std::vector<OrdinalRange>& runs, int* out, std::vector<int>& spare)
{
    std::size_t total = 0;
    for (const OrdinalRange& r : runs)
        total += static_cast<std::size_t>(r.last - r.first);
    if (runs.size() == 1)
        return std::copy(runs[0].first, runs[0].last, out);
    int rounds = 0;
    for (std::size_t k = runs.size(); k > 1; k = (k + 1) / 2)
        ++rounds;
    if (spare.size() < total)
        spare.resize(total);
    int* to = rounds % 2 ? out : spare.data();
    int* other = rounds % 2 ? spare.data() : out;
    while (runs.size() > 1) {
        int* at = to;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < runs.size(); i += 2) {
            int* const begin = at;
            if (i + 1 < runs.size())
                at = mergeTwo(runs[i].first, runs[i].last, runs[i + 1].first, runs[i + 1].last, at);
            else
                at = std::copy(runs[i].first, runs[i].last, at);
            runs[kept++] = {begin, at};
        }
        runs.resize(kept);
        std::swap(to, other);
    }
    return out + total;
}

void PresenceIndex::countCodedVisits()
{
    const std::size_t count = workplaces.size();
    const std::vector<CodePlace>& pairs = m_codePlaces[m_todaysKind];
    const std::vector<int>& pairStart = m_codePlaceStart[m_todaysKind];
    m_hourVisitCount.assign(static_cast<std::size_t>(RegistrationHourCount) * count, 0);
    for (int slot = 0; slot < RegistrationHourCount; ++slot) {
        int* row = m_hourVisitCount.data() + static_cast<std::size_t>(slot) * count;
        for (int i = pairStart[slot]; i < pairStart[slot + 1]; ++i) {
            const CodePlace& pair = pairs[static_cast<std::size_t>(i)];
            row[pair.workplace] += m_codeTally[static_cast<std::size_t>(pair.code)];
        }
        m_visits.forEach(slot, [row](const Visit& v) { ++row[v.workplace]; });
    }
    // The residents by code: a counting sort over the codes of the day,
    // which keeps registration order within each code. The tally, no longer
    // needed today, becomes where each code's next resident goes.
    m_codeStart.resize(static_cast<std::size_t>(CodedVisits::CodeCount) + 1);
    int total = 0;
    for (int c = 0; c < CodedVisits::CodeCount; ++c) {
        m_codeStart[static_cast<std::size_t>(c)] = total;
        total += m_codeTally[static_cast<std::size_t>(c)];
        m_codeTally[static_cast<std::size_t>(c)] = m_codeStart[static_cast<std::size_t>(c)];
    }
    m_codeStart[CodedVisits::CodeCount] = total;
    resizeTight(m_codeResidents, static_cast<std::size_t>(total));
    int* next = m_codeTally.data();
    int* out = m_codeResidents.data();
    const std::uint16_t* code = m_planCode.data();
    const int residentCount = static_cast<int>(m_planCode.size());
    for (int r = 0; r < residentCount; ++r)
        if (const unsigned c = code[r]; c != 0)
            out[next[c]++] = r;
}

// Groups an hour's visits by workplace, keeping registration order within
// each: a least-significant-digit radix sort in digits of 11 bits writes into
// at most 2048 streams at a time, which stays in cache where scattering each
// visit to its own workplace's list would not. A city with at most 2048
// workplaces needs one pass. The last pass writes each visitor to its place.
// Unless `all`, only the visits to the workplaces marked as read in the hour
// are kept, in order, and grouped.
void PresenceIndex::groupNotedVisits(int hour, bool all)
{
    const int slot = hour - FirstRegistrationHour;
    const int count = static_cast<int>(workplaces.size());
    // Where each workplace's visitors will stand: counted once, and every
    // pass's bucket sizes follow from these counts without reading the
    // visits again.
    m_hourVisitStart.assign(static_cast<std::size_t>(count) + 1, 0);
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << slot);
    auto wantedPlace = [&](int w) {
        return all || (m_wantedHours[static_cast<std::size_t>(w)] & bit) != 0;
    };
    auto wanted = [&](const Visit& v) { return wantedPlace(v.workplace); };
    std::size_t n = 0;
    const Visit* from = nullptr;
    bool fromVisits = true; // the first pass reads the visits, or the kept ones
    if (all) {
        m_visits.forEach(slot, [this, &n](const Visit& v) {
            ++m_hourVisitStart[static_cast<std::size_t>(v.workplace) + 1];
            ++n;
        });
    } else {
        // The kept visits are copied out in one pass over the chunks (into
        // a list that is free again for a third pass), so that the grouping
        // passes read and write only those. Whether a visit is kept is as
        // good as random: every visit is written and only the kept ones
        // move the end on, with no branch to mispredict.
        std::vector<Visit>& kept = m_keptVisits;
        if (const std::size_t all = m_visits.size(slot); kept.size() < all)
            resizeTight(kept, all); // grown, never shrunk: nothing to clear

        Visit* end = kept.data();
        int* counts = m_hourVisitStart.data() + 1;
        m_visits.forEach(slot, [&](const Visit& v) {
            const int keep = wantedPlace(v.workplace) ? 1 : 0;
            *end = v;
            end += keep;
            counts[v.workplace] += keep;
        });
        n = static_cast<std::size_t>(end - kept.data());
        from = kept.data();
        fromVisits = false;
    }
    resizeTight(m_hourVisitors, n);
    constexpr int Bits = 11;
    int passes = 1;
    while (count > 0 && ((count - 1) >> (Bits * passes)) > 0)
        ++passes;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * Bits;
        const bool last = pass == passes - 1;
        const int digits = last ? ((std::max(count, 1) - 1) >> shift) + 1 : 1 << Bits;
        const int mask = last ? ~0 : digits - 1;
        std::vector<std::size_t>& start = m_bucketStart;
        start.assign(static_cast<std::size_t>(digits) + 1, 0);
        for (int w = 0; w < count; ++w)
            start[static_cast<std::size_t>((w >> shift) & mask) + 1] +=
                static_cast<std::size_t>(m_hourVisitStart[w + 1]);
        for (int d = 0; d < digits; ++d)
            start[d + 1] += start[d];
        std::vector<Visit>& to = pass & 1 ? m_keptVisits : m_scratch->groupingScratch;
        if (!last)
            resizeTight(to, n);
        auto place = [&](const Visit& v) {
            std::size_t& at = start[static_cast<std::size_t>((v.workplace >> shift) & mask)];
            if (last)
                m_hourVisitors[at++] = v.ordinal;
            else
                to[at++] = v;
        };
        if (fromVisits)
            m_visits.forEach(slot, [&](const Visit& v) {
                if (wanted(v))
                    place(v);
            });
        else
            for (std::size_t i = 0; i < n; ++i)
                place(from[i]);
        from = to.data();
        fromVisits = false;
    }
    for (int w = 0; w < count; ++w)
        m_hourVisitStart[w + 1] += m_hourVisitStart[w];
}

// A large city's grouping. Each wanted workplace's part is laid out from
// the day's counts, then filled with the residents of the codes that put
// people there at the hour (each code's list is in registration order, and
// the lists of several codes are merged), then with its noted visits, which
// come in registration order and are merged with the coded ones where a
// workplace has both.
void PresenceIndex::groupCodedVisits(int hour, bool all)
{
    const int slot = hour - FirstRegistrationHour;
    const std::size_t count = workplaces.size();
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << slot);
    auto wanted = [&](std::size_t w) { return all || (m_wantedHours[w] & bit) != 0; };
    const int* counted = m_hourVisitCount.data() + static_cast<std::size_t>(slot) * count;
    std::vector<int>& fill = m_scratch->groupingFill;
    std::vector<int>& codedEnd = m_scratch->groupingCodedEnd;
    if (fill.size() < count) {
        fill.resize(count);
        codedEnd.resize(count);
    }
    m_hourVisitStart.resize(count + 1);
    int n = 0;
    for (std::size_t w = 0; w < count; ++w) {
        m_hourVisitStart[w] = n;
        fill[w] = n;
        codedEnd[w] = n;
        if (wanted(w))
            n += counted[w];
    }
    m_hourVisitStart[count] = n;
    resizeTight(m_hourVisitors, static_cast<std::size_t>(n));
    int* const visitors = m_hourVisitors.data();

    std::vector<OrdinalRange>& runs = m_scratch->groupingRuns;
    const CodePlace* pair =
        m_codePlaces[m_todaysKind].data() + m_codePlaceStart[m_todaysKind][slot];
    const CodePlace* const pairsEnd =
        m_codePlaces[m_todaysKind].data() + m_codePlaceStart[m_todaysKind][slot + 1];
    while (pair != pairsEnd) {
        const std::size_t w = static_cast<std::size_t>(pair->workplace);
        const CodePlace* next = pair;
        while (next != pairsEnd && next->workplace == pair->workplace)
            ++next;
        if (wanted(w)) {
            runs.clear();
            for (; pair != next; ++pair) {
                const int* from =
                    m_codeResidents.data() + m_codeStart[static_cast<std::size_t>(pair->code)];
                const int* to =
                    m_codeResidents.data() + m_codeStart[static_cast<std::size_t>(pair->code) + 1];
                if (from != to)
                    runs.push_back({from, to});
            }
            fill[w] = static_cast<int>(
                mergeRuns(runs, visitors + fill[w], m_scratch->groupingMerge) - visitors);
            codedEnd[w] = fill[w];
        }
        pair = next;
    }

    // The noted visits, after the coded ones. A workplace that has both is
    // listed at its first noted visit and merged once all are in.
    std::vector<int>& mixed = m_scratch->groupingMixed;
    mixed.clear();
    m_visits.forEach(slot, [&](const Visit& v) {
        const std::size_t w = static_cast<std::size_t>(v.workplace);
        if (!wanted(w))
            return;
        int& at = fill[w];
        if (at == codedEnd[w] && at != m_hourVisitStart[w])
            mixed.push_back(v.workplace);
        visitors[at++] = v.ordinal;
    });
    std::vector<int>& merged = m_scratch->groupingMerge;
    for (const int w : mixed) {
        int* const first = visitors + m_hourVisitStart[static_cast<std::size_t>(w)];
        int* const middle = visitors + codedEnd[static_cast<std::size_t>(w)];
        int* const last = visitors + fill[static_cast<std::size_t>(w)];
        merged.resize(static_cast<std::size_t>(last - first));
        mergeTwo(first, middle, middle, last, merged.data());
        std::copy(merged.begin(), merged.end(), first);
    }
}

void PresenceIndex::groupVisits(int hour, bool all)
{
    if (m_codedVisits)
        groupCodedVisits(hour, all);
    else
        groupNotedVisits(hour, all);
    m_groupedHour = hour;
    m_groupedAll = all;
    ++m_groupStamp;
}

void PresenceIndex::noteGatheringPlace(const Location* location, int hour)
{
    if (!ownsWorkplace(location) || hour < FirstRegistrationHour || hour > LastRegistrationHour)
        return;
    m_wantedHours[static_cast<std::size_t>(static_cast<const Workplace*>(location) -
                                           workplaces.data())] |=
        static_cast<std::uint16_t>(1u << (hour - FirstRegistrationHour));
    // A place marked after its hour was grouped without it: group again when
    // next read.
    if (m_groupedHour == hour && !m_groupedAll)
        m_groupedHour = -1;
}

PresenceIndex::OrdinalRange PresenceIndex::staffPresent(std::size_t w, int hour)
{
    StaffCache& cache = m_staffCache[w];
    const OrdinalRange staff = staffOf(w);
    auto cached = [&]() -> OrdinalRange {
        if (cache.whole)
            return staff;
        return {cache.people.data(), cache.people.data() + cache.people.size()};
    };
    if (cache.stamp == m_indexStamp) {
        const int lo = std::min(cache.hour, hour);
        const int hi = std::max(cache.hour, hour);
        if ((m_staffDay[w].change & hoursMask(lo + 1, hi)) == 0)
            return cached();
    }
    cache.stamp = m_indexStamp;
    cache.hour = hour;
    const std::uint32_t bit = 1u << hour;
    auto there = [&](int ordinal) {
        return (unpackHours(m_workHours[static_cast<std::size_t>(ordinal)]) & bit) != 0;
    };
    const int* o = staff.first;
    while (o != staff.last && there(*o))
        ++o;
    cache.whole = o == staff.last;
    if (cache.whole) {
        // A list kept for a workplace that is whole again is let go: the
        // copies of all workplaces together would take 4 bytes a worker.
        std::vector<int>().swap(cache.people);
    } else {
        // Every one is written and only those present move the end on
        // (whether a worker is there is as good as random), into a shared
        // list first, so that the kept one takes no more room than it needs.
        std::vector<int>& all = m_scratch->staffPresent;
        if (all.size() < static_cast<std::size_t>(staff.last - staff.first))
            all.resize(static_cast<std::size_t>(staff.last - staff.first));
        int* out = std::copy(staff.first, o, all.data());
        for (++o; o != staff.last; ++o) {
            *out = *o;
            out += there(*o) ? 1 : 0;
        }
        cache.people.assign(all.data(), out);
    }
    return cached();
}

PresenceIndex::PresentView PresenceIndex::presentAt(Location& location)
{
    PresentView view{nullptr,
                     0,
                     nullptr,
                     residents.data(),
                     static_cast<int>(residents.size()),
                     m_registeredVisitors.data()};
    if (ownsHousehold(&location)) {
        Household& h = static_cast<Household&>(location);
        if (h.presentEpoch != m_regEpoch)
            materializeHousehold(h);
        if (h.listStart < 0) {
            view.ownFirst = h.first;
        } else {
            view.own = m_householdLists.data() + h.listStart;
        }
        view.ownSize = h.listSize;
    } else if (ownsWorkplace(&location) && m_lastRegHour == LastRegistrationHour) {
        Workplace& workplace = static_cast<Workplace&>(location);
        if (workplace.presentEpoch != m_regEpoch)
            materializeEvening(workplace);
        view.own = workplace.present.data();
        view.ownSize = static_cast<int>(workplace.present.size());
    } else if (ownsWorkplace(&location)) {
        // The workplace's own people at the hour, merged by registration
        // order with the hour's visitors; no copy when either part is empty.
        Workplace& workplace = static_cast<Workplace&>(location);
        const std::size_t w = static_cast<std::size_t>(&workplace - workplaces.data());
        Span& span = m_workplaceView[w];
        const int hour = m_lastRegHour;
        const bool wanted = (m_wantedHours[w] >> (hour - FirstRegistrationHour)) & 1u;
        if (m_groupedHour != hour || (!m_groupedAll && !wanted))
            groupVisits(hour, m_groupedHour == hour || !wanted);
        if (workplace.presentEpoch != m_regEpoch || span.stamp != m_groupStamp) {
            workplace.presentEpoch = m_regEpoch;
            const int* visitors = m_hourVisitors.data() + m_hourVisitStart[w];
            const int visitorCount = m_hourVisitStart[w + 1] - m_hourVisitStart[w];
            const OrdinalRange staff = (m_staffDay[w].hours & (1u << hour))
                                           ? staffPresent(w, hour)
                                           : OrdinalRange{nullptr, nullptr};
            const int staffCount = static_cast<int>(staff.last - staff.first);
            if (staffCount == 0) {
                span = {visitors, visitorCount, m_groupStamp};
            } else if (visitorCount == 0) {
                span = {staff.first, staffCount, m_groupStamp};
            } else {
                // Ordinals are the registration order.
                std::vector<int>& out = workplace.present;
                out.resize(static_cast<std::size_t>(staffCount + visitorCount));
                mergeTwo(staff.first, staff.last, visitors, visitors + visitorCount, out.data());
                span = {out.data(), static_cast<int>(out.size()), m_groupStamp};
            }
        }
        view.own = span.data;
        view.ownSize = span.size;
    }
    // Anything else is a hospital: nobody is registered there.
    if (location.extraSlot >= 0) {
        const ExtraList& extra = extraLists[static_cast<std::size_t>(location.extraSlot)];
        if (extra.epoch == m_regEpoch && !extra.people.empty())
            view.extras = &extra.people;
    }
    return view;
}

std::vector<Person*> PresenceIndex::presentList(Location& location)
{
    const PresentView view = presentAt(location);
    std::vector<Person*> list;
    for (int k = 0; k < view.size(); ++k)
        list.push_back(view.at(k));
    return list;
}

static_assert(RandomTable::Size <= CodedVisits::EveningErrands &&
                  3 * RandomTable::Size <= CodedVisits::CodeCount &&
                  CodedVisits::CodeCount <= 65536,
              "a code is a table position plus the base of its kind, in 16 bits");

// Where each coded plan puts its person at each registration hour, for each
// day kind: the plans that the same draws make, read as a person's plan is
// read. Listed by hour, then by workplace and code.
void PresenceIndex::workOutCodedPlaces()
{
    for (int weekend = 0; weekend < 2; ++weekend) {
        std::vector<CodePlace> byHour[RegistrationHourCount];
        for (int start = 1; start < RandomTable::Size; ++start) {
            for (const DayPlanKind kind :
                 {DayPlanKind::Errands, DayPlanKind::Work, DayPlanKind::School}) {
                if (weekend && kind != DayPlanKind::Errands)
                    continue; // the other kinds are weekday plans
                DayPlan plan;
                planFromTable(m_plans, kind, weekend != 0, -1, start,
                              [&plan](int first, int last, int w, bool coded) {
                                  if (coded)
                                      plan.set(first, last, w);
                              });
                const int code = planCode(kind, start);
                for (int hour = FirstRegistrationHour; hour <= LastRegistrationHour; ++hour)
                    if (const int r = plan.rangeAt(hour); r >= 0)
                        byHour[hour - FirstRegistrationHour].push_back({plan.where[r], code});
            }
        }
        std::vector<CodePlace>& all = m_codePlaces[weekend];
        std::vector<int>& starts = m_codePlaceStart[weekend];
        all.clear();
        starts.assign(1, 0);
        for (std::vector<CodePlace>& hour : byHour) {
            std::sort(hour.begin(), hour.end(), [](const CodePlace& a, const CodePlace& b) {
                return a.workplace != b.workplace ? a.workplace < b.workplace : a.code < b.code;
            });
            all.insert(all.end(), hour.begin(), hour.end());
            starts.push_back(static_cast<int>(all.size()));
        }
    }
}
