#include "Simulation.h"

#include "SimulationHost.h"

#include <atomic>

namespace {

std::atomic<int> livingRuns{0};
std::atomic<int> peakRuns{0};

void countBuiltRun()
{
    const int now = ++livingRuns;
    int peak = peakRuns.load();
    while (now > peak && !peakRuns.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

int Simulation::living()
{
    return livingRuns.load();
}

int Simulation::peakLiving()
{
    return peakRuns.load();
}

void Simulation::resetPeakLiving()
{
    peakRuns.store(livingRuns.load());
}

Simulation::Simulation(int runNumber, SimulationHost* host, const Settings& settings, int threads)
    : runNumber(runNumber), settings(settings),
      randomTable(static_cast<int>(static_cast<unsigned>(settings.seed) +
                                   static_cast<unsigned>(runNumber))),
      host(host), m_team(std::make_unique<ThreadTeam>(
                      threads > 0 ? threads : std::max(1, settings.threadCount))),
      m_days(settings.days)
{
    countBuiltRun();
    build();
}

Simulation::Simulation(int runNumber, SimulationHost* host, const Settings& settings,
                       const RandomTable& table)
    : runNumber(runNumber), settings(settings), randomTable(table), host(host),
      m_team(std::make_unique<ThreadTeam>(std::max(1, settings.threadCount))), m_days(settings.days)
{
    countBuiltRun();
    build();
}

Simulation::~Simulation()
{
    --livingRuns;
}

// Cities are built in order from the one random stream: city 1 continues where
// city 0 stopped, and the hour loop continues where the last city stopped.
void Simulation::build()
{
    keepLargeBlocksApart();
    cityShared.settings = &settings;
    cityShared.team = m_team.get();
    // The people's own streams start from the run's seed alone.
    cityShared.pairedSeed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(settings.seed) +
                                                        static_cast<std::uint32_t>(runNumber)) +
                             1) *
                            0xD1B54A32D192ED03ull;
    cityShared.errandHours.workOut(randomTable);
    const int count = settings.cityCount;
    cities.reserve(count);
    for (int i = 0; i < count; ++i) {
        cities.push_back(std::make_unique<City>(i, i == 0, randomTable, cityShared, &m_observers));
        population += cities.back()->population;
        reportStatus(QStringLiteral("city %1 for run %2 generated").arg(i).arg(runNumber));
    }
    for (const auto& c : cities)
        c->knowCities(cities);
    m_timeline = std::make_unique<InterventionTimeline>(settings, population);
}

QString Simulation::inputProblem() const
{
    for (const auto& c : cities)
        if (!c->inputProblem().isEmpty())
            return c->inputProblem();
    return QString();
}

void Simulation::reportStatus(const QString& text)
{
    if (host)
        host->setStatusText(text);
}

bool Simulation::stopRequested() const
{
    return host && host->isStopRequested();
}

bool Simulation::anyCityActive() const
{
    for (const auto& c : cities)
        if (c->isActive())
            return true;
    return false;
}

void Simulation::run()
{
    m_observers.runStarted(*this);

    int lastDay = 0;
    for (int h = 0; anyCityActive() && !stopRequested(); ++h) {
        const int day = h / 24 + 1;
        const int hour = h % 24 + 1;
        lastDay = day;
        reportStatus(QStringLiteral("Run %1 Day %2  Hour %3").arg(runNumber).arg(day).arg(hour));
        // The day's policy, before any city plans.
        if (hour == 1)
            m_timeline->startDay(day, cityShared.policy, cities);
        for (auto& c : cities) {
            if (!c->isActive() || stopRequested())
                continue;
            c->step(hour, day);
            if (hour == 23)
                addDailyTotals(*c);
        }
        if (hour == 24)
            endDay(day);
    }
    // A stop that came before the last city's last day leaves it active.
    m_completed = !anyCityActive();
    finish(lastDay);
}

void Simulation::addDailyTotals(const City& city)
{
    recoveredTodayP += city.recoveredP;
    recoveredTodayS += city.recoveredS;
    for (int c = 0; c < InfectionCategoryCount; ++c)
        cumulativeInCategory[c] += city.newInCategory[c];
    // The run's three series are the day's measures of new infections, with
    // either virus and with each, summed over the city's age groups: the
    // same people the infection categories count (virus 1: first infections,
    // co- and re-infections with it; either virus: a person's first).
    const auto sum = [&city](Measure m) {
        int n = 0;
        for (int people : city.outcomes.n[static_cast<std::size_t>(m)])
            n += people;
        return n;
    };
    infectedP += sum(Measure::NewInfectionsV1);
    infectedS += sum(Measure::NewInfectionsV2);
    infectedTotal += sum(Measure::NewInfections);
    m_symptomaticToday += sum(Measure::NewSymptomatic);
}

void Simulation::endDay(int day)
{
    m_series.infectedP.push_back(infectedP);
    m_series.infectedS.push_back(infectedS);
    m_series.infectedTotal.push_back(infectedTotal);
    m_timeline->dayEnded(day, m_symptomaticToday);
    m_symptomaticToday = 0;
    m_observers.dayEnded(*this, day);
    recoveredTodayP = 0;
    recoveredTodayS = 0;
    if (host) {
        host->dayRecorded(runNumber, m_series);
        host->dayEnded(runNumber, day);
    }
}

// Each city's generations are closed in order, then the run's, over the days
// the run reached.
void Simulation::finish(int lastDay)
{
    m_observers.hoursEnded(*this);
    for (auto& c : cities)
        m_observers.generationsClosed(*c, c->closeGenerations());
    m_observers.runEnded(*this, std::min(lastDay, m_days));
}

std::uint64_t Simulation::populationDigest() const
{
    // A number at a time: one multiply and a shift mix each in.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h](std::uint64_t v) {
        h = (h ^ v) * 0x100000001b3ull;
        h ^= h >> 29;
    };
    for (const auto& c : cities) {
        add(static_cast<std::uint64_t>(c->households.size()));
        for (const Household& hh : c->households)
            add(static_cast<std::uint64_t>(hh.adultCount) << 16 |
                static_cast<std::uint64_t>(hh.childCount));
        for (const Person& p : c->residents)
            add(static_cast<std::uint64_t>(p.age));
    }
    return h;
}
