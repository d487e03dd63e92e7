#include "City.h"
#include "ThreadTeam.h"

#include "RandomTable.h"
#include "Settings.h"

#include <QDir>

#include <algorithm>

#include <cstdio>
#include <mutex>
#include <stdexcept>

std::array<City*, City::SlotCount> City::s_slots{};

namespace {
std::mutex slotMutex;
int nextSlot = 0; // where the search for a free slot begins
} // namespace

City::Slot::Slot(City* city)
{
    const std::lock_guard<std::mutex> lock(slotMutex);
    for (int k = 0; k < NoSlot; ++k) {
        const int s = (nextSlot + k) % NoSlot;
        if (!s_slots[static_cast<std::size_t>(s)]) {
            s_slots[static_cast<std::size_t>(s)] = city;
            value = static_cast<std::uint16_t>(s);
            nextSlot = (s + 1) % NoSlot;
            return;
        }
    }
    throw std::runtime_error("more cities at once than one process can hold");
}

City::Slot::~Slot()
{
    const std::lock_guard<std::mutex> lock(slotMutex);
    s_slots[value] = nullptr;
}

City::City(int index, bool isFirst, RandomTable& table, Shared& shared, RunObserver* observer)
    : index(index), hospital(0, 0, this), m_randomTable(&table), m_shared(&shared),
      m_settings(shared.settings), m_observer(observer), m_days(shared.settings->days)
{
    gathered.setPool(&m_shared->contacts);
    contactBatches.setPool(&m_shared->batches);
    m_cities[static_cast<std::size_t>(index)] = this;
    const Settings& k = *m_settings;
    // Until the run's policy step decides a day, what the settings say.
    if (isFirst)
        m_shared->policy = standingPolicy(k);
    const RegionRow& region = inputTables().regionTable[index];
    if (k.scaledPopulation != 0) {
        householdCount = region.householdsScaled;
        visitorAttempts = region.visitorsScaled;
    } else {
        householdCount = region.householdsUnscaled;
        visitorAttempts = region.visitorsUnscaled;
    }
    const int days = std::max(k.days, 0);
    generationRP.assign(days, 0.0f);
    generationRS.assign(days, 0.0f);
    generationSizeP.assign(days, 0);
    generationSizeS.assign(days, 0);

    readWorkplaces();
    layOutWorkplaces();
    createHouseholds();
    m_residentWorkplace.assign(residents.size(), -1);
    residentState.resize(residents.size());
    for (std::size_t i = 0; i < residents.size(); ++i)
        residentState[i] = stateOf(residents[i]);
    registerAtHome();
    for (Household& h : households)
        h.assignWorkplaces(workplaces);
    buildPresenceIndex();
    travelRate = region.travelRate;
    attraction = region.attraction;
    if (isFirst) {
        dayCounter = 1;
        seedInitialInfections();
    } else {
        dayCounter = 0;
    }
}

void City::readWorkplaces()
{
    const QString name = m_settings->workplaceFile(index);
    // A city whose workplace file is missing or short has no workplaces at all
    // (the records are left zero), never half-read types. Start-up checks the
    // files of the cities in use, so this happens only to a file changed since.
    bool opened = false;
    const LoadStatus read =
        readWorkplaceFile(QDir::current().filePath(name), workplaceTypes, &opened);
    if (!read)
        m_inputProblem = read.message;
    if (!opened) {
        std::fputs("couldn't open file", stdout);
        std::fflush(stdout);
    }
}

// Workplaces stand grouped by type in record order; each carries the running
// sums over the list of its share of the working adults and of the errands, so
// that a single uniform draw picks a workplace by bisection.
void City::layOutWorkplaces()
{
    int total = 0;
    for (int r = 1; r < WorkplaceRecords; ++r)
        total += std::max(workplaceTypes[r].count, 0);
    workplaces.reserve(total);

    int j = 0;
    long double w = 0;
    float d = 0;
    float e = 0;
    for (int r = 1; r < WorkplaceRecords; ++r) {
        const WorkplaceTypeRecord& rec = workplaceTypes[r];
        const int n = rec.count;
        for (int i = 0; i < n; ++i) {
            workplaces.emplace_back(j + 1, r - 1, rec.contactCount, this);
            Workplace& wp = workplaces.back();
            ++j;
            w += static_cast<long double>(rec.workShare) / n;
            wp.workCumulative = w;
            d = static_cast<float>(d + static_cast<long double>(rec.weekdayErrandShare) / n);
            wp.weekdayErrandWeight = d;
            e = static_cast<float>(e + static_cast<long double>(rec.weekendErrandShare) / n);
            wp.weekendErrandWeight = e;
        }
    }

    m_workplaceTypes.reserve(workplaces.size());
    for (const Workplace& wp : workplaces)
        m_workplaceTypes.push_back(static_cast<std::int8_t>(wp.type));
    m_firstOfType.fill(-1);
    for (int p = static_cast<int>(workplaces.size()) - 1; p >= 1; --p)
        m_firstOfType[workplaces[p].type] = p;
    m_weekdayWeights.reserve(workplaces.size());
    m_weekendWeights.reserve(workplaces.size());
    for (const Workplace& wp : workplaces) {
        m_weekdayWeights.push_back(wp.weekdayErrandWeight);
        m_weekendWeights.push_back(wp.weekendErrandWeight);
    }
    const RandomTable& rt = *m_randomTable;
    for (int weekend = 0; weekend < 2; ++weekend) {
        std::vector<int>& choice = m_errandChoice[weekend];
        choice.assign(RandomTable::Size + 1, -1);
        for (int i = 1; i <= RandomTable::Size; ++i) {
            const Workplace* w = chooseErrandLocation(rt.entries[i], weekend != 0);
            choice[i] = w ? static_cast<int>(w - workplaces.data()) : -1;
        }
    }
    workOutErrandDays();
}

namespace {

// Draws a household member's age band and age. Adults: the first band when
// u <= cumulative[1], the second when u <= cumulative[2], else the third, the
// first band starting at 22. Returns the age.
int drawAdultAge(RandomTable& rt)
{
    const auto& t = inputTables().adultAgeTable;
    const float u = rt.next();
    if (u <= t[1].cumulative)
        return static_cast<int>(rt.uniform(22, t[1].ageBound));
    if (u <= t[2].cumulative)
        return static_cast<int>(rt.uniform(t[1].ageBound, t[2].ageBound));
    return static_cast<int>(rt.uniform(t[2].ageBound, t[3].ageBound));
}

// Children: band k when cumulative[k-1] <= u < cumulative[k]; the age draw is
// made at the matching row. A draw that matches no row (only u = 1.0 with a
// table ending at 1) makes no age draw and leaves the child aged 0.
int drawChildAge(RandomTable& rt)
{
    const auto& t = inputTables().childAgeTable;
    const float u = rt.next();
    int age = 0;
    for (int k = 1; k < ChildAgeRows; ++k)
        if (t[k - 1].cumulative <= u && u < t[k].cumulative)
            age = static_cast<int>(rt.uniform(t[k - 1].ageBound, t[k].ageBound));
    return age;
}

} // namespace

int drawVisitorAge(RandomTable& rt)
{
    return drawAdultAge(rt);
}

// All household draws come first, city by city in one stream: for each
// household its composition, then each adult's band, age and intervention
// draws, then each child's.
void City::createHouseholds()
{
    RandomTable& rt = *m_randomTable;
    const auto& table = inputTables().householdTable;
    int x = 0;
    int y = 0;
    households.reserve(std::max(householdCount, 0));
    // Room for the largest composition in every household, so the residents
    // never move while the city grows; pages never written are never mapped.
    int largest = 0;
    for (int k = 1; k < HouseholdRows; ++k)
        largest = std::max(largest, table[k].adults + table[k].children);
    residents.reserve(static_cast<std::size_t>(std::max(householdCount, 0)) * largest);
    adviseHugePages(residents.data(), residents.capacity() * sizeof(Person));
    adviseHugePages(households.data(), households.capacity() * sizeof(Household));
    for (int h = 0; h < householdCount; ++h) {
        const float u = rt.next();
        // Every row is tested; with a non-decreasing column only one can match.
        // No match repeats the previous household's composition.
        for (int k = 1; k < HouseholdRows; ++k) {
            if (table[k - 1].cumulative <= u && u < table[k].cumulative) {
                x = table[k].adults;
                y = table[k].children;
            }
        }
        const int firstMember = static_cast<int>(residents.size());
        for (int a = 0; a < x; ++a) {
            const int age = drawAdultAge(rt);
            residents.emplace_back(age, this);
        }
        for (int c = 0; c < y; ++c) {
            const int age = drawChildAge(rt);
            residents.emplace_back(age, this);
        }
        population += x + y;
        households.emplace_back(this, firstMember, x, y);
    }
}

void City::knowCities(const std::vector<std::unique_ptr<City>>& all)
{
    for (std::size_t i = 0; i < all.size() && i < m_cities.size(); ++i)
        m_cities[i] = all[i].get();
}

// Everybody starts the run at home. No draws, so the work is spread over the
// run's threads in contiguous blocks of households; each household is touched
// by one thread only.
void City::registerAtHome()
{
    const int n = static_cast<int>(households.size());
    Household* hs = households.data();
    auto registerHousehold = [hs](Household& h) {
        Person* begin = h.adultsBegin();
        for (int k = 0; k < h.size(); ++k) {
            Person& p = begin[k];
            p.householdIndex = static_cast<std::int32_t>(&h - hs);
            p.lodging = &h;
        }
    };
    ThreadTeam single(1);
    ThreadTeam& team = m_shared->team ? *m_shared->team : single;
    team.run([&](int part) {
        int first = 0;
        int last = 0;
        ThreadTeam::share(n, part, team.size(), first, last);
        for (int i = first; i < last; ++i)
            registerHousehold(hs[i]);
    });
}

void Household::assignWorkplaces(std::vector<Workplace>& list)
{
    RandomTable& rt = randomTable();
    const int n = static_cast<int>(list.size());
    Person* adults = adultsBegin();
    for (int a = 0; a < adultCount; ++a) {
        const long double u = rt.next();
        if (n == 0)
            continue;
        // Narrow the range by halving, then scan at most five candidates.
        int lo = 0;
        int hi = n - 1;
        int mid = hi / 2;
        while (hi - lo > 4) {
            if (list[mid].workCumulative >= u) {
                hi = mid;
                mid = (lo + hi) / 2;
            }
            if (u > list[mid].workCumulative) {
                lo = mid;
                mid = (lo + hi) / 2;
            }
        }
        int chosen = hi;
        for (int k = lo; k <= hi; ++k) {
            const bool above = k == 0 ? u >= 0 : u >= list[k - 1].workCumulative;
            if (above && list[k].workCumulative > u) {
                chosen = k;
                break;
            }
        }
        city()->setWorkplace(adults[a], chosen);
    }

    const auto& bands = inputTables().childAgeTable;
    Person* kids = childrenBegin();
    int schoolType = -1;
    for (int c = 0; c < childCount; ++c) {
        Person& child = kids[c];
        for (int k = 1; k < ChildAgeRows; ++k) {
            if (bands[k - 1].ageBound <= child.age && child.age < bands[k].ageBound) {
                schoolType = bands[k].schoolType;
                break;
            }
        }
        // The draw is made even when no school of the type exists, so the
        // stream stays aligned.
        const int d = schoolType >= 0 ? city()->workplaceTypes[schoolType + 1].count : 0;
        const int e = rt.truncated(d);
        if (schoolType < 0 || d <= 0)
            continue;
        const int f = city()->firstOfTypeFromOne(schoolType);
        if (f < 0)
            continue;
        // An entry of exactly 1.0 gives trunc(e) = d: take the last school.
        const int offset = std::min(e, d - 1);
        city()->setWorkplace(child, std::min(f + offset, n - 1));
    }
}

void Household::infectRandomMember(int virus)
{
    const int n = size();
    const int m = randomTable().truncated(n);
    // A household without members has nobody to infect; the draw is still made.
    if (n <= 0)
        return;
    Person& p = member(std::min(m, n - 1));
    p.infect(virus, nullptr, 1);
    city()->infectedPeople.insert(p);
}

// Initial cases: a household uniformly, then a member within it; all virus-1
// cases before all virus-2 cases. They enter no counter.
void City::seedInitialInfections()
{
    const Settings& k = *m_settings;
    RandomTable& rt = *m_randomTable;
    const int n = static_cast<int>(households.size());
    for (int virus = 1; virus <= 2; ++virus) {
        const int cases = virus == 1 ? k.initialInfectedP : k.initialInfectedS;
        for (int i = 0; i < cases; ++i) {
            const int h = rt.truncated(householdCount);
            if (n == 0)
                continue;
            households[std::min(h, n - 1)].infectRandomMember(virus);
        }
    }
}

Workplace* City::chooseErrandLocation(float u, bool weekend)
{
    const std::vector<float>& w = weekend ? m_weekendWeights : m_weekdayWeights;
    // First position whose weight exceeds u; it qualifies when it is not the
    // first workplace and not past the end (then the weight before it is <= u).
    const auto it = std::upper_bound(w.begin(), w.end(), u);
    if (it == w.begin() || it == w.end())
        return nullptr;
    return &workplaces[static_cast<std::size_t>(it - w.begin())];
}

void City::giveDose(std::size_t position)
{
    Person& p = residents[position];
    p.dosed = 1;
    // What an exposure reads changes; the day's plan does not.
    std::uint8_t& state = residentState[position];
    state = static_cast<std::uint8_t>((state & StatePlainKind) | stateOf(p));
}
