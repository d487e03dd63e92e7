// The intervention timeline: what a planner expects of it over paired runs
// (earlier vaccination infects fewer; a closure empties the schools and
// lowers the epidemic), a trigger that starts on the day its reports say,
// populations that stay the same with paired draws, windows over the whole
// run that change nothing, doses that reach people in their order, the
// check of the caches, and the runner's options and files.
#include "dynamics/Batch.h"
#include "dynamics/Interventions.h"
#include "dynamics/PresenceIndex.h"
#include "dynamics/Simulation.h"
#include "dynamics/SimulationHost.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"

#include "RunnerFolder.h"
#include "QuietHost.h"
#include "TestFolder.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

namespace {

// Follows a run through two callbacks: each city hour, each run day.
struct Watcher : RunObserver {
    std::function<void(const City&, int hour, int day)> onHour;
    std::function<void(const Simulation&, int day)> onDay;
    void runStarted(const Simulation&) override {}
    void hourCounted(const City& c, int hour, int day) override
    {
        if (onHour)
            onHour(c, hour, day);
    }
    void cityDayEnded(const City&) override {}
    void dayEnded(const Simulation& s, int day) override
    {
        if (onDay)
            onDay(s, day);
    }
    void hoursEnded(const Simulation&) override {}
    void generationsClosed(const City&, const GenerationTable&) override {}
    void runEnded(const Simulation&, int) override {}
};

BatchRecord runBatch(const Settings& k)
{
    QuietHost host;
    RunOutputs outputs;
    outputs.statisticsFiles = false;
    return executeBatch(k, &host, std::clamp(QThread::idealThreadCount(), 1, 4), outputs);
}

double meanAttackRate(const BatchRecord& b)
{
    double sum = 0;
    for (const RunRecord& r : b.runs)
        sum += double(r.series.infectedTotal.back()) / r.population;
    return sum / double(b.runs.size());
}

double meanPeak(const BatchRecord& b)
{
    double sum = 0;
    for (const RunRecord& r : b.runs) {
        const std::vector<int>& c = r.series.infectedTotal;
        int peak = c.empty() ? 0 : c[0];
        for (std::size_t d = 1; d < c.size(); ++d)
            peak = std::max(peak, c[d] - c[d - 1]);
        sum += peak;
    }
    return sum / double(b.runs.size());
}

bool isPupil(const Person& p)
{
    return p.age > 2 && p.age <= 22 && p.goesToWork && !p.travelling && p.absence == 0 &&
           p.lodging == p.household();
}

} // namespace

class TimelineTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void earlierVaccinationInfectsFewer();
    void closureEmptiesSchoolsAndLowersTheEpidemic();
    void triggerStartsOnTheDayItsReportsSay_data();
    void triggerStartsOnTheDayItsReportsSay();
    void triggerEndsAfterItsLengthOrOnRelease();
    void batchRecordsWhenTheTriggerHeld();
    void pairedDrawsKeepThePopulation();
    void wholeRunWindowsChangeNothing_data();
    void wholeRunWindowsChangeNothing();
    void dosesReachPeopleOverTheDaysInTheirOrder();
    void cacheCheckFindsAChangeAroundItsOwner();
    void presenceCheckFindsAPlanTheIndexDoesNotHold();
    void runnerTakesTheTimeline();
    void runnerRefusesAMalformedTimeline_data();
    void runnerRefusesAMalformedTimeline();

private:
    // The small fixture world, 12 runs of 40 days with a slower epidemic
    // than its own, so that a timeline has time to act.
    Settings small()
    {
        m_folder = std::make_unique<TestFolder>(QStringLiteral("small"));
        SimConstants& k = *SimConstants::instance();
        if (!m_folder->ok() || !k.loadConstants().ok || !loadInputTables(k).ok)
            qFatal("the small fixture does not load");
        Settings s = k.settings();
        s.runCount = 12;
        s.days = 40;
        s.reproductionNumberP = 1.8f;
        s.reproductionNumberS = 1.5f;
        return s;
    }
    std::unique_ptr<TestFolder> m_folder;
};

void TimelineTest::init()
{
    m_folder.reset();
}

// Vaccination from day 1, from day 8 and none: over the same people (paired
// draws) and the same seeds, the earlier the protection starts, the fewer
// are infected.
void TimelineTest::earlierVaccinationInfectsFewer()
{
    Settings k = small();
    k.pairedDraws = 1;
    const BatchRecord none = runBatch(k);
    k.vaccinateP = k.vaccinateS = 1;
    k.vaccinationFromDay = 8;
    const BatchRecord late = runBatch(k);
    k.vaccinationFromDay = 1;
    const BatchRecord early = runBatch(k);
    const double a0 = meanAttackRate(none);
    const double a8 = meanAttackRate(late);
    const double a1 = meanAttackRate(early);
    QVERIFY2(a1 < a8 && a8 < a0,
             qPrintable(QStringLiteral("attack rates %1 (day 1), %2 (day 8), %3 (none)")
                            .arg(a1)
                            .arg(a8)
                            .arg(a0)));
}

// The shipped world's first region: on a closure weekday no pupil is at its
// school in school hours, while on an open one most are; over ten paired
// runs the closure lowers both the share infected and the peak.
void TimelineTest::closureEmptiesSchoolsAndLowersTheEpidemic()
{
    m_folder = std::make_unique<TestFolder>(QStringLiteral(FLU_SOURCE_DIR "/data"));
    SimConstants& constants = *SimConstants::instance();
    QVERIFY(m_folder->ok() && constants.loadConstants().ok && loadInputTables(constants).ok);
    Settings k = constants.settings();
    k.cityCount = 1;
    k.days = 22;
    k.schoolClosureFirstDay = 15;
    k.schoolClosureLastDay = 19; // days 15 to 19 are weekdays
    int atSchoolOpen = 0;
    int atSchoolClosed = 0;
    int pupils = 0;
    Watcher w;
    w.onHour = [&](const City& c, int hour, int day) {
        if (hour != 10 || (day != 8 && day != 15))
            return;
        City& city = const_cast<City&>(c);
        for (Person& p : city.residents) {
            if (!isPupil(p))
                continue;
            city.presence().writePlan(p);
            const bool atSchool = p.locationAt(10) == p.workplace();
            (day == 8 ? atSchoolOpen : atSchoolClosed) += atSchool;
            pupils += day == 8;
        }
    };
    QuietHost host;
    Simulation one(0, &host, k);
    one.addObserver(&w);
    one.run();
    QVERIFY(pupils > 1000);
    QVERIFY2(atSchoolOpen > pupils / 2, qPrintable(QString::number(atSchoolOpen)));
    QCOMPARE(atSchoolClosed, 0);

    // The first region alone (about 44,000 people) has the whole epidemic
    // by itself, at less than half the work.
    k = constants.settings();
    k.cityCount = 1;
    k.runCount = 10;
    const BatchRecord open = runBatch(k);
    k.schoolClosureFirstDay = 20;
    k.schoolClosureLastDay = 61;
    const BatchRecord closed = runBatch(k);
    QVERIFY2(meanAttackRate(closed) < meanAttackRate(open),
             qPrintable(QStringLiteral("%1 closed, %2 open")
                            .arg(meanAttackRate(closed))
                            .arg(meanAttackRate(open))));
    QVERIFY2(
        meanPeak(closed) < meanPeak(open),
        qPrintable(QStringLiteral("%1 closed, %2 open").arg(meanPeak(closed)).arg(meanPeak(open))));
}

// Reports are half the cases, per 100,000 of a population of 100,000; the
// cases rise 0, 0, 10, 30, 50, 50, ...: reports of 5, 15, 25 from day 3.
void TimelineTest::triggerStartsOnTheDayItsReportsSay_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("daysInRow");
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("firstDay");
    // The reports of a day are known at the start of the next.
    QTest::newRow("at once") << 0 << 1 << 10.0 << 5;
    QTest::newRow("a day late") << 1 << 1 << 10.0 << 6;
    QTest::newRow("three days in a row") << 0 << 3 << 10.0 << 7;
    QTest::newRow("two late, two in a row") << 2 << 2 << 10.0 << 8;
    QTest::newRow("exactly at the level") << 0 << 1 << 15.0 << 5;
    QTest::newRow("never reached") << 0 << 1 << 26.0 << 0;
}

void TimelineTest::triggerStartsOnTheDayItsReportsSay()
{
    QFETCH(int, delay);
    QFETCH(int, daysInRow);
    QFETCH(double, level);
    QFETCH(int, firstDay);
    Settings k;
    k.triggerCasesPer100k = static_cast<float>(level);
    k.triggerReportedShare = 0.5f;
    k.triggerDelayDays = delay;
    k.triggerDaysInRow = daysInRow;
    k.triggerLengthDays = 100;
    Trigger t(k, 100000);
    const int cases[] = {0, 0, 10, 30, 50, 50, 50, 50, 50, 50, 50, 50};
    int started = 0;
    for (int day = 1; day <= 12; ++day) {
        if (t.inForceOn(day) && started == 0)
            started = day;
        t.addCases(day, cases[day - 1]);
    }
    QCOMPARE(started, firstDay);
    QCOMPARE(t.span().first, firstDay);
    QCOMPARE(t.span().last, 0);
}

void TimelineTest::triggerEndsAfterItsLengthOrOnRelease()
{
    Settings k;
    k.triggerCasesPer100k = 10;
    k.triggerReportedShare = 0.5f;
    k.triggerDelayDays = 0;
    k.triggerDaysInRow = 1;
    const int cases[] = {0, 0, 30, 30, 30, 10, 2, 2, 2, 30, 30, 30, 30, 30};
    auto follow = [&](Trigger& t) {
        std::vector<int> on;
        for (int day = 1; day <= 14; ++day) {
            if (t.inForceOn(day))
                on.push_back(day);
            t.addCases(day, cases[day - 1]);
        }
        return on;
    };
    k.triggerLengthDays = 2;
    Trigger shortOne(k, 100000);
    QCOMPARE(follow(shortOne), (std::vector<int>{4, 5}));
    QCOMPARE(shortOne.span(), (TriggerSpan{4, 5}));
    // Released the day after the reports fall below 8 (day 6's 5), and it
    // does not start again when they rise.
    k.triggerLengthDays = 100;
    k.triggerReleasePer100k = 8;
    Trigger released(k, 100000);
    QCOMPARE(follow(released), (std::vector<int>{4, 5, 6}));
    QCOMPARE(released.span(), (TriggerSpan{4, 6}));
}

// A batch keeps, run by run, when its trigger held, and its days say the
// closure was in force on exactly those days.
void TimelineTest::batchRecordsWhenTheTriggerHeld()
{
    Settings k = small();
    k.triggerCasesPer100k = 100;
    k.schoolClosureOnTrigger = 1;
    k.triggerLengthDays = 10;
    const BatchRecord b = runBatch(k);
    int started = 0;
    for (const RunRecord& r : b.runs) {
        if (r.trigger.first == 0) {
            QVERIFY(std::none_of(r.interventionDays.begin(), r.interventionDays.end(),
                                 [](std::uint8_t d) { return d & DayPolicy::SchoolClosure; }));
            continue;
        }
        ++started;
        const int last = r.trigger.last ? r.trigger.last : int(r.interventionDays.size());
        QVERIFY(last - r.trigger.first + 1 <= 10);
        for (int day = 1; day <= int(r.interventionDays.size()); ++day) {
            const bool closed = r.interventionDays[std::size_t(day - 1)] & DayPolicy::SchoolClosure;
            QCOMPARE(closed, day >= r.trigger.first && day <= last);
        }
    }
    QVERIFY2(started > 0, "no run reached the trigger's level");
}

// With paired draws a run's people are the same whatever the interventions;
// without, the vaccination draws move every household after them.
void TimelineTest::pairedDrawsKeepThePopulation()
{
    Settings k = small();
    k.runCount = 4;
    k.days = 3;
    std::vector<BatchRecord> batches;
    for (int paired : {1, 0}) {
        k.pairedDraws = paired;
        for (int treated : {0, 1}) {
            k.vaccinateP = k.vaccinateS = treated;
            k.useAntivirals = treated;
            batches.push_back(runBatch(k));
        }
    }
    for (std::size_t r = 0; r < 4; ++r) {
        QCOMPARE(batches[0].runs[r].populationDigest, batches[1].runs[r].populationDigest);
        QCOMPARE(batches[0].runs[r].population, batches[1].runs[r].population);
        // Untreated, nothing is drawn either way.
        QCOMPARE(batches[0].runs[r].populationDigest, batches[2].runs[r].populationDigest);
    }
    bool moved = false;
    for (std::size_t r = 0; r < 4; ++r)
        moved = moved || batches[2].runs[r].populationDigest != batches[3].runs[r].populationDigest;
    QVERIFY(moved);
}

// A timeline that acts on every day of the run, or on none, gives the runs
// of the same switches without it, day by day.
void TimelineTest::wholeRunWindowsChangeNothing_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("distancing over the run with the run's modifiers") << "distancing";
    QTest::newRow("a closure after the run") << "late closure";
    QTest::newRow("a trigger never reached") << "high trigger";
    QTest::newRow("every dose on day 1") << "doses";
}

void TimelineTest::wholeRunWindowsChangeNothing()
{
    QFETCH(QString, what);
    Settings k = small();
    k.runCount = 3;
    k.vaccinateP = k.vaccinateS = 1;
    k.useAntivirals = 1;
    k.absenteeismMode = 2;
    k.workplaceModifier = 0.6f;
    k.errandModifier = 0.4f;
    const BatchRecord plain = runBatch(k);
    if (what == QLatin1String("distancing")) {
        k.distancingFirstDay = 1;
        k.distancingLastDay = 9999;
        k.distancingWorkplace = 0.6f;
        k.distancingErrand = 0.4f;
    } else if (what == QLatin1String("late closure")) {
        k.schoolClosureFirstDay = 41;
        k.schoolClosureLastDay = 60;
    } else if (what == QLatin1String("high trigger")) {
        k.triggerCasesPer100k = 100000;
        k.schoolClosureOnTrigger = 1;
        k.distancingOnTrigger = 1;
        k.distancingWorkplace = 0.1f;
    } else {
        k.dosesPerDay = 999999;
    }
    QVERIFY(k.hasTimeline());
    const BatchRecord timed = runBatch(k);
    for (std::size_t r = 0; r < plain.runs.size(); ++r) {
        QCOMPARE(timed.runs[r].series.infectedTotal, plain.runs[r].series.infectedTotal);
        QCOMPARE(timed.runs[r].series.infectedP, plain.runs[r].series.infectedP);
        QCOMPARE(timed.runs[r].series.infectedS, plain.runs[r].series.infectedS);
    }
}

// Rationed doses: by the end of each campaign day at most the doses of the
// days so far are given, all of them until a city runs out of people to
// give them to, and nobody of a later age band has one while somebody of
// an earlier band of the same city waits.
void TimelineTest::dosesReachPeopleOverTheDaysInTheirOrder()
{
    Settings k = small();
    k.vaccinateP = k.vaccinateS = 1;
    k.vaccinationFromDay = 5;
    k.dosesPerDay = 20;
    k.days = 40;
    int rank[6];
    for (int i = 0; i < 6; ++i)
        rank[DosePriority[i]] = i;
    std::vector<int> dosed;
    int drawn = 0;
    bool inOrder = true;
    Watcher w;
    w.onDay = [&](const Simulation& s, int) {
        int n = 0;
        drawn = 0;
        for (const auto& c : s.cities) {
            int lowestWaiting = 6; // the earliest band with somebody waiting
            int latestDosed = -1;
            for (const Person& p : c->residents) {
                if (!p.vaccinatedP && !p.vaccinatedS)
                    continue;
                ++drawn;
                const int band = rank[vaccinationBandOf(p.age)];
                if (p.dosed) {
                    ++n;
                    latestDosed = std::max(latestDosed, band);
                } else {
                    lowestWaiting = std::min(lowestWaiting, band);
                }
            }
            inOrder = inOrder && latestDosed <= lowestWaiting;
        }
        dosed.push_back(n);
    };
    QuietHost host;
    Simulation run(0, &host, k);
    run.addObserver(&w);
    run.run();
    QVERIFY(inOrder);
    QCOMPARE(dosed[0], 0); // day 1
    QCOMPARE(dosed[3], 0); // day 4
    QCOMPARE(dosed[4], 20);
    QCOMPARE(dosed[5], 40);
    for (std::size_t d = 1; d < dosed.size(); ++d) {
        QVERIFY(dosed[d] >= dosed[d - 1]);
        QVERIFY(dosed[d] <= 20 * std::max(0, int(d) + 1 - 4));
    }
    QVERIFY(drawn > 100);
    QCOMPARE(dosed.back(), drawn);
    QCOMPARE(run.timeline().dosesGiven(), static_cast<long long>(drawn));
}

// The check that debug builds make at every day's end finds a record changed
// around its owner.
void TimelineTest::cacheCheckFindsAChangeAroundItsOwner()
{
    Settings k = small();
    k.vaccinateP = 1;
    k.dosesPerDay = 5;
    k.days = 10;
    QuietHost host;
    Simulation run(0, &host, k);
    run.run();
    City& city = *run.cities[0];
    QCOMPARE(city.cacheProblem(), QString());
    Person* waiting = nullptr;
    for (Person& p : city.residents)
        if (p.vaccinatedP && !p.dosed)
            waiting = &p;
    QVERIFY(waiting);
    waiting->dosed = 1; // not through City::giveDose
    QVERIFY(city.cacheProblem().contains(QStringLiteral("state byte")));
    city.giveDose(std::size_t(waiting - city.residents.data()));
    QCOMPARE(city.cacheProblem(), QString());
}

// The presence index shows everybody where the plans put them, on open and
// closed school days alike; a lodging changed around the planning is found.
void TimelineTest::presenceCheckFindsAPlanTheIndexDoesNotHold()
{
    Settings k = small();
    k.days = 12;
    k.schoolClosureFirstDay = 3;
    k.schoolClosureLastDay = 5;
    QStringList problems;
    QString afterMove;
    int checked = 0;
    Watcher w;
    w.onHour = [&](const City& c, int hour, int day) {
        if (hour != 16)
            return;
        City& city = const_cast<City&>(c);
        ++checked;
        if (const QString p = city.presenceProblem(hour); !p.isEmpty())
            problems << p;
        if (day != 6 || city.index != 0)
            return;
        // Day 6, a weekend day: the sampled residents at home are moved to
        // another household after the hour's registration, behind the
        // planning's back, and put back before anything else reads them.
        std::vector<std::pair<Person*, Location*>> moved;
        for (std::size_t i = std::size_t(city.dayCounter) % 97; i < city.residents.size();
             i += 97) {
            Person& p = city.residents[i];
            if (p.lodging == p.household() && p.locationAt(16) == p.lodging) {
                moved.emplace_back(&p, p.lodging);
                p.lodging = &city.households[p.householdIndex == 0 ? 1 : 0];
            }
        }
        afterMove = moved.empty() ? QStringLiteral("nobody at home") : city.presenceProblem(16);
        for (const auto& [person, lodging] : moved)
            person->lodging = lodging;
    };
    QuietHost host;
    Simulation run(0, &host, k);
    run.addObserver(&w);
    run.run();
    QVERIFY(checked >= 12);
    QCOMPARE(problems, QStringList());
    QVERIFY2(afterMove.contains(QStringLiteral("not registered where")), qPrintable(afterMove));
}

// The runner's options set the timeline, the trigger's days go to a file of
// each run and to the CSV table, and a scenario file repeats it.
void TimelineTest::runnerTakesTheTimeline()
{
    RunnerFolder folder;
    const QStringList options{"--runs",
                              "2",
                              "--days",
                              "40",
                              "--r1",
                              "1.8",
                              "--trigger",
                              "100",
                              "--school-closure",
                              "trigger",
                              "--distancing",
                              "trigger:50,40",
                              "--vaccinate",
                              "both",
                              "--vaccinate-from",
                              "10",
                              "--doses-per-day",
                              "30",
                              "--paired-draws"};
    const auto wrote =
        folder.run(options + QStringList{"--write-scenario", "timeline.json", "--quiet"});
    QCOMPARE(wrote.exitCode, 0);
    const QByteArray scenario = folder.read(QStringLiteral("timeline.json"));
    for (const char* key : {"\"triggerCasesPer100k\": 100", "\"schoolClosureOnTrigger\": true",
                            "\"distancingWorkplace\": 0.5", "\"vaccinationFromDay\": 10",
                            "\"dosesPerDay\": 30", "\"pairedDraws\": true"})
        QVERIFY2(scenario.contains(key), key);
    QVERIFY(!scenario.contains("triggerDelayDays")); // at its default

    const auto ran = folder.run(options + QStringList{"--csv", "t.csv", "--quiet"});
    QCOMPARE(ran.exitCode, 0);
    const auto again = folder.run({"--scenario", "timeline.json", "--csv", "s.csv", "--quiet"});
    QCOMPARE(again.exitCode, 0);
    const QString csv = QString::fromUtf8(folder.read(QStringLiteral("t.csv")));
    for (int r = 0; r < 2; ++r) {
        const QList<QByteArray> file =
            folder.read(QStringLiteral("Run_no%1_trigger.txt").arg(r)).split('\n');
        QCOMPARE(file.value(0), QByteArray("level_per_100k\tstarted\tended"));
        const QList<QByteArray> days = file.value(1).split('\t');
        QCOMPARE(days.value(0), QByteArray("100"));
        QVERIFY2(csv.contains(QStringLiteral("# trigger_run_%1,%2-%3\r\n")
                                  .arg(r)
                                  .arg(QString::fromLatin1(days.value(1)),
                                       QString::fromLatin1(days.value(2)))),
                 qPrintable(csv.left(2000)));
    }
    // The scenario repeats the batch: the same table after its scenario line.
    const auto body = [](const QByteArray& t) { return t.mid(t.indexOf("\r\nday,")); };
    QCOMPARE(body(folder.read(QStringLiteral("s.csv"))),
             body(folder.read(QStringLiteral("t.csv"))));
}

void TimelineTest::runnerRefusesAMalformedTimeline_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");
    QTest::newRow("closure backwards") << QStringList{"--school-closure", "30-20"} << "FIRST-LAST";
    QTest::newRow("closure not days") << QStringList{"--school-closure", "soon"} << "FIRST-LAST";
    QTest::newRow("distancing without contacts")
        << QStringList{"--distancing", "5-10"} << "WORKPLACE,ERRAND";
    QTest::newRow("distancing over 100 percent")
        << QStringList{"--distancing", "5-10:150,20"} << "0 to 100";
    QTest::newRow("trigger with nothing to start")
        << QStringList{"--trigger", "20"} << "--school-closure trigger";
    QTest::newRow("closure on a trigger without its level")
        << QStringList{"--school-closure", "trigger"} << "--trigger CASES_PER_100K";
    QTest::newRow("vaccination from day 0") << QStringList{"--vaccinate-from", "0"} << "1 to 10000";
}

void TimelineTest::runnerRefusesAMalformedTimeline()
{
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    RunnerFolder folder;
    const auto r = folder.run(options + QStringList{"--check"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TimelineTest)
#include "tst_timeline.moc"
