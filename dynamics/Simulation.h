#pragma once

#include "DaySeries.h"
#include "Interventions.h"
#include "RunFiles.h"
#include "RunObserver.h"

#include "../model/City.h"
#include "../model/RandomTable.h"
#include "../model/ThreadTeam.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class SimulationHost;

// Days 6 and 7 of each week (the run starts on day 1) are the weekend.
inline bool isWeekend(int day)
{
    const int d = day % 7;
    return d == 6 || d == 0;
}

// One run of the outbreak: its random table, its cities, and the three
// cumulative day series that the batch averages.
class Simulation {
public:
    // Builds run `runNumber` of a batch with these settings (the run keeps
    // its own copy): fills the random table from seed + runNumber and
    // constructs the cities in order (the expensive part). `threads` is how
    // many threads its parallel steps use (ThreadTeam); 0 takes the settings'
    // threadCount, or one thread when that is automatic. The count never
    // changes a result.
    Simulation(int runNumber, SimulationHost* host, const Settings& settings, int threads = 0);
    // The same with a prepared random table, for tests that script the draws.
    Simulation(int runNumber, SimulationHost* host, const Settings& settings,
               const RandomTable& table);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Steps every active city hour by hour until none is active or a stop is
    // requested, telling its observers as it goes.
    void run();
    bool anyCityActive() const;
    bool stopRequested() const;
    // After run(): true when every city finished its days, false when a stop
    // cut the run short (its series then end early).
    bool completed() const { return m_completed; }
    // Why an input file read as the run was built could not be read (the
    // first city's problem), or empty: such a run is not a result.
    QString inputProblem() const;

    int seriesInfectedP(int i) const { return m_series.infectedP[i]; }
    int seriesInfectedS(int i) const { return m_series.infectedS[i]; }
    int seriesInfectedTotal(int i) const { return m_series.infectedTotal[i]; }
    // Days completed (the length of each series).
    int seriesLength() const { return m_series.length(); }
    const DaySeries& series() const { return m_series; }
    // Hands the series over to whoever outlives the run.
    DaySeries takeSeries() { return std::move(m_series); }

    // What was in force on each run day (DayPolicy bits, by day - 1), and
    // when the trigger held.
    const std::vector<std::uint8_t>& interventionDays() const { return m_timeline->days(); }
    TriggerSpan triggerSpan() const { return m_timeline->trigger().span(); }
    const InterventionTimeline& timeline() const { return *m_timeline; }
    // A digest of who the run's people are: each city's households with
    // their adults and children and every resident's age, in construction
    // order. Equal for two runs of one seed whose interventions drew from
    // the people's own streams (Settings::pairedDraws); a draw of the run's
    // table moves every household after it.
    std::uint64_t populationDigest() const;

    // Who follows the run (its statistics files, its outcomes, a test), added
    // by whoever starts it and told in the order added. An observer outlives
    // the run's run().
    void addObserver(RunObserver* observer) { m_observers.add(observer); }

    // Runs in memory now, and the most at any one time since the last reset:
    // a batch's memory is that of the runs it holds at once.
    static int living();
    static int peakLiving();
    static void resetPeakLiving();

    int runNumber;
    // The run's own settings: nothing of the run reads any other.
    const Settings settings;
    // Filled before the cities are built; per-entry choices are worked out from
    // it at construction, so a scripted table must be complete by then.
    RandomTable randomTable;
    // Declared before the cities, which use it.
    City::Shared cityShared;
    std::vector<std::unique_ptr<City>> cities;
    int population = 0;
    // Whoever drives the run (the main window, the command-line runner, a
    // test): receives status text and output errors; its stop flag is polled.
    SimulationHost* host;
    std::array<int, InfectionCategoryCount> cumulativeInCategory{};
    int infectedP = 0;
    int infectedS = 0;
    int infectedTotal = 0;
    int recoveredTodayP = 0;
    int recoveredTodayS = 0;

private:
    void build();
    void addDailyTotals(const City& city);
    void endDay(int day);
    void finish(int lastDay);
    void reportStatus(const QString& text);

    DaySeries m_series;
    std::unique_ptr<ThreadTeam> m_team;
    std::unique_ptr<InterventionTimeline> m_timeline;
    // The day's new symptomatic cases so far, for the trigger.
    int m_symptomaticToday = 0;
    int m_days; // the run's length, fixed when it is built
    RunObservers m_observers;
    bool m_completed = false;
};
