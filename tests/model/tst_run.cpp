// One run: the hour loop and its status texts, day plans, trips, registration,
// contacts and transmission over tiny worlds with scripted draws, and a few
// behavioural checks on the shipped data.

#include "ModelFixture.h"

#include <QtTest>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace fixture;

namespace {

// A household as city construction draws it: the composition draw, then band
// and age 0.5 per member (adults 47, children 9), then per adult the workplace
// draw and per child the school draw.
struct HouseholdShape {
    float composition;
    int adults;
    int children;
};
const HouseholdShape OneAdult{0.05f, 1, 0};
const HouseholdShape TwoAdults{0.35f, 2, 0};
const HouseholdShape AdultAndChild{0.25f, 1, 1};
const HouseholdShape ThreeAdults{0.75f, 3, 0};

// Writes down what a run tells its observers; the hours counted are tallied
// per city, so that the list stays short.
class RecordingObserver : public RunObserver {
public:
    QStringList events;
    std::map<int, int> hoursCounted;

    void runStarted(const Simulation& run) override
    {
        events << QStringLiteral("run %1 started").arg(run.runNumber);
    }
    void hourCounted(const City& city, int, int) override { ++hoursCounted[city.index]; }
    void cityDayEnded(const City& city) override
    {
        events << QStringLiteral("city %1 day %2").arg(city.index).arg(city.dayCounter);
    }
    void dayEnded(const Simulation&, int day) override
    {
        events << QStringLiteral("day %1").arg(day);
    }
    void hoursEnded(const Simulation&) override { events << QStringLiteral("hours ended"); }
    void generationsClosed(const City& city, const GenerationTable& generations) override
    {
        events << QStringLiteral("city %1 generations %2")
                      .arg(city.index)
                      .arg(generations.sizeP.size());
    }
    void runEnded(const Simulation&, int generations) override
    {
        events << QStringLiteral("run ended, %1 generations").arg(generations);
    }
};

// 0.15 puts an adult at list position 1, a workplace of type 1.
std::vector<float> cityDraws(const std::vector<HouseholdShape>& households, float work = 0.15f)
{
    std::vector<float> draws;
    for (const HouseholdShape& h : households) {
        draws.push_back(h.composition);
        for (int m = 0; m < 2 * (h.adults + h.children); ++m)
            draws.push_back(0.5f);
    }
    for (const HouseholdShape& h : households) {
        for (int a = 0; a < h.adults; ++a)
            draws.push_back(work);
        for (int c = 0; c < h.children; ++c)
            draws.push_back(0.5f);
    }
    return draws;
}

// Makes a person infectious with virus 1 on the given day of illness, without
// entering any list.
void makeInfectious(Person& p, int illnessDay, float infectivity)
{
    p.activeInfection = 1;
    p.infectionHistory = 1;
    p.infectionCategory = POnly;
    p.hoursInfectedP = static_cast<std::int16_t>(25 * (illnessDay - 1) + 1);
    p.illnessDayP = static_cast<std::int8_t>(illnessDay);
    p.infectivityP = infectivity;
    p.symptomatic = 1;
    p.courseKindP = 1;
    p.generationP = 1;
    // Through the record's owner, which keeps the state byte exposure reads true.
    p.homeCity()->noteState(p);
}

void listInfected(Person& p)
{
    p.homeCity()->infectedPeople.insert(p);
}

// A one-day run of one city whose first resident is infected with virus 1,
// on illness day `illnessDay` with its clock at `hours`.
std::unique_ptr<Simulation> oneDayWithAClock(int illnessDay, int hours)
{
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 1;
    k.days = 1;
    auto sim = std::make_unique<Simulation>(0, nullptr, SimConstants::instance()->settings());
    City& city = *sim->cities[0];
    Person& p = city.residents[0];
    makeInfectious(p, illnessDay, 0.0f);
    p.hoursInfectedP = static_cast<std::int16_t>(hours);
    listInfected(p);
    city.residentsChanged();
    return sim;
}

// Steps one city through the given hours of a day, as the run does.
void stepHours(City& city, int day, int from, int to)
{
    for (int hour = from; hour <= to; ++hour)
        city.step(hour, day);
}

int lineCount(const QString& path)
{
    return readText(path).count('\n');
}

float justBelowOne()
{
    return std::nextafter(1.0f, 0.0f);
}

bool isWeekendDay(int day)
{
    return day % 7 == 6 || day % 7 == 0;
}

// The three errand slots of a weekday or a weekend day, in order.
std::array<Person::ErrandSlot, 3> errandSlotsOf(const Person& p, bool weekend)
{
    const int first = weekend ? 3 : 0;
    return {p.errandSlot(first), p.errandSlot(first + 1), p.errandSlot(first + 2)};
}

// The shipped data in a temporary working directory.
class ShippedData {
public:
    ShippedData() : m_previous(QDir::currentPath())
    {
        resetConstants();
        const QDir source(QStringLiteral(FLU_SOURCE_DIR "/data"));
        m_ok = m_dir.isValid();
        for (const QString& name : source.entryList({"*.txt"}, QDir::Files))
            m_ok = m_ok && QFile::copy(source.filePath(name), QDir(m_dir.path()).filePath(name));
        m_ok = m_ok && QDir::setCurrent(m_dir.path());
        SimConstants& k = *SimConstants::instance();
        const LoadStatus c = m_ok ? k.loadConstants(m_dir.path()) : LoadStatus::failure("no copy");
        k.cityCount = 1; // the one-city world keeps the runs short
        const LoadStatus t = c ? loadInputTables(*SimConstants::instance(), m_dir.path()) : c;
        m_status = t;
    }
    ~ShippedData() { QDir::setCurrent(m_previous); }
    bool ok() const { return m_ok && m_status.ok; }
    QString message() const { return m_status.message; }
    QString path() const { return m_dir.path(); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
    bool m_ok = false;
    LoadStatus m_status;
};

} // namespace

class RunTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetConstants(); }

    void hoursAndDaysOfARun();
    void observersFollowTheRun_data();
    void observersFollowTheRun();
    void everybodyIsCountedSomewhere();
    void weekendDays_data();
    void weekendDays();
    void plansByAge_data();
    void plansByAge();
    void errandDay_data();
    void errandDay();
    void trips_data();
    void trips();
    void tripLength_data();
    void tripLength();
    void contactsAreDrawnFromTheRegisteredPeople();
    void contactHandlesNameEveryKindOfPerson();
    void aloneAtHomeMakesNoContact();
    void contactsByAbsence_data();
    void contactsByAbsence();
    void gatheringHoursHoldEveryGathering_data();
    void gatheringHoursHoldEveryGathering();
    void plainResidentsArePlannedAsEverybodyElse_data();
    void plainResidentsArePlannedAsEverybodyElse();
    void plainDaysFromTheStateByte_data();
    void plainDaysFromTheStateByte();
    void infectionProbability_data();
    void infectionProbability();
    void infectionAttempts_data();
    void infectionAttempts();
    void exposureReadsEveryContactThatADrawCanInfect_data();
    void exposureReadsEveryContactThatADrawCanInfect();
    void cityActivatedByAnEarlierCityStepsFromHourOne();
    void cityActivatedByALaterCityStepsFromHourTwo();
    void clockEndingInTheDayIsExactHourByHour_data();
    void clockEndingInTheDayIsExactHourByHour();
    void exposureSeesTheClockOfItsHour();
    void workplaceListsAreTheRegistrationWhateverIsMarked_data();
    void workplaceListsAreTheRegistrationWhateverIsMarked();
    void travellerMeetsTheVisitedCitysLatestRegistration_data();
    void travellerMeetsTheVisitedCitysLatestRegistration();
    void travellerIsListedOnceInAFinishedCity();
    void stopInTheMiddleOfADay();
    void noInitialCasesNoInfections();
    void shippedRunInfectsWithBothVirusesAndRepeats();
    void aRunIsTheSameOnAnyNumberOfThreads_data();
    void aRunIsTheSameOnAnyNumberOfThreads();
};

void RunTest::hoursAndDaysOfARun()
{
    TinyWorld world(3);
    QVERIFY(world.ok());
    SimConstants::instance()->days = 2;
    RecordingHost host;
    Simulation sim(3, &host, SimConstants::instance()->settings());
    RunFiles files;
    sim.addObserver(&files);
    QCOMPARE(host.texts, QStringList{"city 0 for run 3 generated"});
    host.texts.clear();
    sim.run();
    QCOMPARE(host.texts.size(), 48);
    QCOMPARE(host.texts.first(), statusAt(3, 1, 1));
    QCOMPARE(host.texts.at(23), statusAt(3, 1, 24));
    QCOMPARE(host.texts.at(24), statusAt(3, 2, 1));
    QCOMPARE(host.texts.last(), statusAt(3, 2, 24));
    QCOMPARE(sim.seriesLength(), 2);
    QVERIFY(!sim.anyCityActive());
    QCOMPARE(sim.cities[0]->dayCounter, 3);
    QCOMPARE(lineCount("Run_no3_output_general_stats.txt"), 1 + 2);
    QCOMPARE(lineCount("Run_3_City_no0_dailyStatistics.txt"), 1 + 2);
    // Two lines per hour of the city.
    QCOMPARE(lineCount("locationCheck.txt"), 2 * 48);
    QVERIFY(host.errors.isEmpty());
}

// Two cities, the second never reached: it steps no hour and ends no day, but
// its generations are closed with the first's. A stop ends the hours at
// once; the run's generations are those of the days it reached.
void RunTest::observersFollowTheRun_data()
{
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<int>("hours");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("whole run") << QString() << 3 * 24
                               << QStringList{"run 0 started",
                                              "city 0 day 1",
                                              "day 1",
                                              "city 0 day 2",
                                              "day 2",
                                              "city 0 day 3",
                                              "day 3",
                                              "hours ended",
                                              "city 0 generations 3",
                                              "city 1 generations 3",
                                              "run ended, 3 generations"};
    QTest::newRow("stopped in day 2") << statusAt(0, 2, 10) << 24 + 9
                                      << QStringList{"run 0 started",
                                                     "city 0 day 1",
                                                     "day 1",
                                                     "hours ended",
                                                     "city 0 generations 3",
                                                     "city 1 generations 3",
                                                     "run ended, 2 generations"};
}

void RunTest::observersFollowTheRun()
{
    QFETCH(QString, stopAt);
    QFETCH(int, hours);
    QFETCH(QStringList, events);
    TinyWorld world(3);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 2;
    k.travelEnabled = 0;
    k.days = 3;
    RecordingHost host;
    host.stopAt = stopAt;
    Simulation sim(0, &host, SimConstants::instance()->settings());
    RunFiles files;
    sim.addObserver(&files);
    RecordingObserver observer;
    sim.addObserver(&observer);
    sim.run();
    QCOMPARE(observer.events, events);
    QCOMPARE(observer.hoursCounted, (std::map<int, int>{{0, hours}}));
    // The files heard the same: two location lines per hour counted.
    QCOMPARE(lineCount("locationCheck.txt"), 2 * hours);
    QVERIFY(host.errors.isEmpty());
}

// Without trips, absence or hospital, every resident is registered at a
// household or at a workplace after the first at every hour: the lists of
// hour 21 (and of construction) stand through the night.
void RunTest::everybodyIsCountedSomewhere()
{
    TinyWorld world(30);
    QVERIFY(world.ok());
    SimConstants::instance()->days = 7;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    RunFiles files;
    sim.addObserver(&files);
    const int population = sim.population;
    sim.run();
    const QStringList lines = readText("locationCheck.txt").split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2 * 24 * 7);
    const QRegularExpression pattern(QStringLiteral(
        "^There are (\\d+) (household|business) people in the hour (\\d+) and day (\\d+) $"));
    int busiest = 0;
    for (int i = 0; i < lines.size(); i += 2) {
        const QRegularExpressionMatch home = pattern.match(lines[i]);
        const QRegularExpressionMatch work = pattern.match(lines[i + 1]);
        QVERIFY2(home.hasMatch() && work.hasMatch(), qPrintable(lines[i]));
        const int hour = home.captured(3).toInt();
        const int day = home.captured(4).toInt();
        QCOMPARE(hour, i / 2 % 24 + 1);
        QCOMPARE(day, i / 48 + 1);
        const int atHome = home.captured(1).toInt();
        const int atWork = work.captured(1).toInt();
        const QByteArray where = lines[i].toLatin1();
        if (hour >= 8 && hour <= 21) {
            QVERIFY2(atHome + atWork == population, where);
        } else {
            QVERIFY2(atHome == population && atWork == 0, where);
        }
        if (!isWeekendDay(day))
            busiest = std::max(busiest, atWork);
    }
    QVERIFY(busiest > population / 3);
}

void RunTest::weekendDays_data()
{
    QTest::addColumn<int>("day");
    for (int day : {1, 5, 6, 7, 8, 12, 13, 14, 15})
        QTest::newRow(qPrintable(QString::number(day))) << day;
}

// On weekdays a worker is at work from hour 8; on weekend days everybody runs
// errands between hours 10 and 20.
void RunTest::weekendDays()
{
    QFETCH(int, day);
    TinyWorld world(1);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({OneAdult})));
    City& city = *sim.cities[0];
    Person& p = city.households[0].member(0);
    QCOMPARE(positionOf(city, p.workplace()), 1);
    p.planDay(day);
    const bool weekend = isWeekendDay(day);
    QCOMPARE(p.locationAt(8) == p.workplace(), !weekend);
    QCOMPARE(p.locationAt(17) == p.workplace(), !weekend);
    if (weekend) {
        const auto s = errandSlotsOf(p, true);
        QVERIFY(s[0].hour >= 10 && s[0].hour < s[1].hour && s[1].hour < s[2].hour &&
                s[2].hour <= 20);
        QCOMPARE(s[0].contactCount + s[1].contactCount + s[2].contactCount, 2);
        for (int hour = 1; hour <= 9; ++hour)
            QVERIFY(p.locationAt(hour) == p.lodging);
    }
}

void RunTest::plansByAge_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("plan");
    QTest::newRow("0") << 0 << "errands";
    QTest::newRow("2") << 2 << "errands";
    QTest::newRow("3") << 3 << "child";
    QTest::newRow("22") << 22 << "child";
    QTest::newRow("23") << 23 << "adult";
    QTest::newRow("64") << 64 << "adult";
}

void RunTest::plansByAge()
{
    QFETCH(int, age);
    QFETCH(QString, plan);
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants::instance()->travelEnabled = 1; // an uninfected person still never travels
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({OneAdult})));
    City& city = *sim.cities[0];
    Person& p = city.households[0].member(0);
    p.age = age;
    city.setWorkplace(p, 3); // a school of type 3
    RandomTable& rt = sim.randomTable;
    const int before = rt.cursor;
    p.planDay(1);
    const int draws = drawsSince(rt, before);
    QCOMPARE(p.locationAt(7), p.lodging);
    QCOMPARE(p.locationAt(20), p.lodging);
    QCOMPARE(p.locationAt(24), p.lodging);
    if (plan == "child") {
        for (int hour = 8; hour <= 15; ++hour)
            QCOMPARE(p.locationAt(hour), static_cast<Location*>(p.workplace()));
        // After school: one of the two type-8 places, positions 11 and 12.
        const int afterSchool = positionOf(city, p.locationAt(16));
        QVERIFY2(afterSchool == 11 || afterSchool == 12, qPrintable(QString::number(afterSchool)));
        for (int hour = 17; hour <= 19; ++hour)
            QCOMPARE(p.locationAt(hour), p.locationAt(16));
        QCOMPARE(draws, 1);
    } else if (plan == "adult") {
        for (int hour = 8; hour <= 17; ++hour)
            QCOMPARE(p.locationAt(hour), static_cast<Location*>(p.workplace()));
        QCOMPARE(draws, 2); // the two evening errands
    } else {
        const auto s = errandSlotsOf(p, false);
        QVERIFY(s[0].hour >= 8 && s[0].hour < s[1].hour && s[1].hour < s[2].hour &&
                s[2].hour <= 19);
        QCOMPARE(s[0].contactCount + s[1].contactCount + s[2].contactCount, 2);
        for (int hour = 8; hour <= 19; ++hour)
            if (hour != s[0].hour && hour != s[1].hour && hour != s[2].hour)
                QCOMPARE(p.locationAt(hour), p.lodging);
    }
}

void RunTest::errandDay_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<std::vector<float>>("hourDraws");
    QTest::addColumn<std::vector<int>>("hours");
    // Hours drawn until three differ, then stored in ascending order.
    QTest::newRow("weekday, a repeated hour")
        << 1 << std::vector<float>{0.99f, 0.0f, 0.05f, 0.5f} << std::vector<int>{8, 14, 19};
    QTest::newRow("weekday, the top of the range")
        << 2 << std::vector<float>{justBelowOne(), 0.5f, 0.5f, 0.6f}
        << std::vector<int>{14, 15, 19};
    QTest::newRow("weekend") << 6 << std::vector<float>{0.5f, 0.0f, 0.2f}
                             << std::vector<int>{10, 12, 15};
}

// An adult whose workplace has type 0: three errands, two contacts shared
// among them, each at a place chosen by the errand weights (a draw below the
// weight of the first workplace leaves the hour at the lodging).
void RunTest::errandDay()
{
    QFETCH(int, day);
    QFETCH(std::vector<float>, hourDraws);
    QFETCH(std::vector<int>, hours);
    TinyWorld world(1);
    QVERIFY(world.ok());
    std::vector<float> draws = hourDraws;
    // Contact counts: slots 1 and 2 get one each; places: none, position 1, position 17.
    for (float d : {0.5f, 0.9f, 0.01f, 0.1f, 0.9f})
        draws.push_back(d);
    // The draws follow those of construction in the table the run is built with.
    std::vector<float> all = cityDraws({OneAdult}, 0.05f);
    all.insert(all.end(), draws.begin(), draws.end());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), scriptedTable(all));
    City& city = *sim.cities[0];
    Person& p = city.households[0].member(0);
    QCOMPARE(p.workplace()->type, 0);
    RandomTable& rt = sim.randomTable;
    const int before = rt.cursor;
    p.planDay(day);
    QCOMPARE(drawsSince(rt, before), int(draws.size()));
    const auto s = errandSlotsOf(p, isWeekendDay(day));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(s[i].hour), hours[i]);
        QCOMPARE(int(s[i].contactCount), i == 0 ? 0 : 1);
    }
    QCOMPARE(p.locationAt(hours[0]), p.lodging);
    QCOMPARE(positionOf(city, p.locationAt(hours[1])), 1);
    QCOMPARE(positionOf(city, p.locationAt(hours[2])), 17);
    for (int hour = 1; hour <= 24; ++hour)
        if (hour != hours[1] && hour != hours[2])
            QCOMPARE(p.locationAt(hour), p.lodging);
}

void RunTest::trips_data()
{
    QTest::addColumn<int>("travelEnabled");
    QTest::addColumn<int>("visitorsEnabled");
    QTest::addColumn<std::vector<float>>("draws");
    QTest::addColumn<QString>("outcome"); // "city", "away", "none"
    QTest::addColumn<int>("tripLength");
    // City 0 has a travel rate of 0.5; city 1 an attraction of 0.3. Draws:
    // start, destination, (lodging: choice and household), trip length.
    QTest::newRow("no visitors: always the other city")
        << 1 << 0 << std::vector<float>{0.5f, 0.99f, 0.3f, 0.5f, 0.5f} << "city" << 4;
    QTest::newRow("visitors: within the attraction")
        << 1 << 1 << std::vector<float>{0.2f, 0.3f, 0.3f, 0.5f, 0.0f} << "city" << 1;
    QTest::newRow("visitors: beyond the attraction, out of every city")
        << 1 << 1 << std::vector<float>{0.2f, 0.31f, 0.999f} << "away" << 6;
    QTest::newRow("above the travel rate: no trip, the length still drawn")
        << 1 << 0 << std::vector<float>{0.51f, 0.5f} << "none" << 4;
    // Without travel between cities a trip is one day out of every city.
    QTest::newRow("no travel: a day away") << 0 << 1 << std::vector<float>{0.2f} << "away" << 0;
    QTest::newRow("no travel: above 0.411 of the rate")
        << 0 << 1 << std::vector<float>{0.21f} << "none" << 0;
}

void RunTest::trips()
{
    QFETCH(int, travelEnabled);
    QFETCH(int, visitorsEnabled);
    QFETCH(std::vector<float>, draws);
    QFETCH(QString, outcome);
    QFETCH(int, tripLength);
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 2;
    k.travelEnabled = travelEnabled;
    k.visitorsEnabled = visitorsEnabled;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({OneAdult})));
    City& home = *sim.cities[0];
    City& other = *sim.cities[1];
    home.travelRate = 0.5f;
    other.attraction = 0.3f;
    Person& p = home.households[0].member(0);
    p.illnessDayP = 3; // b = 7
    RandomTable& rt = sim.randomTable;
    script(rt, draws);
    const int before = rt.cursor;
    p.travelDecision();
    QCOMPARE(drawsSince(rt, before), int(draws.size()));
    QCOMPARE(p.travelling, outcome != "none");
    QCOMPARE(int(p.tripLength), tripLength);
    if (outcome == "city") {
        QCOMPARE(p.currentCity(), &other);
        QCOMPARE(other.dayCounter, 1);
        QVERIFY(other.isActive());
        QCOMPARE(p.lodging, static_cast<Location*>(&other.households[0]));
    } else {
        QCOMPARE(p.currentCity(), &home);
        QCOMPARE(other.dayCounter, 0);
        QCOMPARE(p.lodging,
                 outcome == "away" ? awayMarker() : static_cast<Location*>(p.household()));
    }
    if (travelEnabled == 0 && outcome == "away") {
        // The next decision ends the trip, without a draw.
        const int next = rt.cursor;
        p.travelDecision();
        QCOMPARE(rt.cursor, next);
        QVERIFY(!p.travelling);
        QCOMPARE(p.lodging, static_cast<Location*>(p.household()));
        QCOMPARE(p.currentCity(), &home);
    }
}

void RunTest::tripLength_data()
{
    QTest::addColumn<int>("illnessDayP");
    QTest::addColumn<int>("illnessDayS");
    QTest::addColumn<float>("draw");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("draws"); // after the start draw
    // b = 10 - the smaller illness day of those at or above 0; (int)U(1, b).
    QTest::newRow("day 3: b 7, lowest") << 3 << -6 << 0.0f << 1 << 1;
    QTest::newRow("day 3: b 7, highest") << 3 << -6 << 0.999f << 6 << 1;
    QTest::newRow("day 8: b 2") << 8 << -6 << 0.999f << 1 << 1;
    QTest::newRow("day 9: b 1, no draw") << 9 << -6 << 0.5f << 1 << 0;
    QTest::newRow("the smaller of two days") << 5 << 2 << 0.5f << 4 << 1;
    QTest::newRow("a recovered virus does not count") << -5 << 4 << 0.5f << 3 << 1;
}

void RunTest::tripLength()
{
    QFETCH(int, illnessDayP);
    QFETCH(int, illnessDayS);
    QFETCH(float, draw);
    QFETCH(int, length);
    QFETCH(int, draws);
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 2;
    k.travelEnabled = 1;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({OneAdult})));
    sim.cities[0]->travelRate = 0.0f;
    Person& p = sim.cities[0]->households[0].member(0);
    p.illnessDayP = static_cast<std::int8_t>(illnessDayP);
    p.illnessDayS = static_cast<std::int8_t>(illnessDayS);
    RandomTable& rt = sim.randomTable;
    script(rt, {0.5f, draw});
    const int before = rt.cursor;
    p.travelDecision();
    QVERIFY(!p.travelling);
    QCOMPARE(int(p.tripLength), length);
    QCOMPARE(drawsSince(rt, before), 1 + draws);

    // A trip runs its days without a draw, then ends.
    p.travelling = true;
    p.tripLength = 2;
    p.tripDay = 1;
    const int next = rt.cursor;
    p.travelDecision();
    QVERIFY(p.travelling);
    QCOMPARE(int(p.tripDay), 2);
    p.travelDecision();
    QVERIFY(!p.travelling);
    QCOMPARE(int(p.tripLength), 0);
    QCOMPARE(int(p.tripDay), 0);
    QCOMPARE(rt.cursor, next);
}

// The people registered at a workplace stand in registration order:
// households in order, adults before children. Contacts are drawn with
// replacement; a draw that lands on the person itself is drawn again.
void RunTest::contactsAreDrawnFromTheRegisteredPeople()
{
    TinyWorld world(3);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({TwoAdults, AdultAndChild, ThreeAdults})));
    City& city = *sim.cities[0];
    std::vector<Person*> workers; // everybody's adults work at position 1
    for (Household& h : city.households)
        for (int m = 0; m < h.adultCount; ++m) {
            QCOMPARE(positionOf(city, h.member(m).workplace()), 1);
            workers.push_back(&h.member(m));
        }
    QCOMPARE(int(workers.size()), 6);
    stepHours(city, 1, 1, 10);
    Person& x = *workers[5];
    RandomTable& rt = sim.randomTable;
    // Positions 3, 0, (5: itself, again), 1, 2, 2 of six: five contacts, the
    // contact count of type 1.
    script(rt, {0.5f, 0.1f, 0.95f, 0.2f, 0.4f, 0.4f});
    const int before = rt.cursor;
    QCOMPARE(x.gatherAt(10, 0.25f, 0, 0), 5);
    QCOMPARE(drawsSince(rt, before), 6);
    const std::vector<Person*> expected = {workers[3], workers[0], workers[1], workers[2],
                                           workers[2]};
    const std::vector<Person::Contact> xContacts = x.contacts();
    QCOMPARE(int(xContacts.size()), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(xContacts[i].person, expected[i]);
        QCOMPARE(xContacts[i].modifier, 0.25f);
    }

    // At home at hour 20: three adults, so two contacts of the three allowed.
    stepHours(city, 1, 11, 20);
    Person& y = *workers[3];
    script(rt, {0.0f, 0.9f, 0.5f});
    QCOMPARE(y.gatherAt(20, 1.0f, 0, 0), 2);
    const std::vector<Person::Contact> yContacts = y.contacts();
    QCOMPARE(int(yContacts.size()), 2);
    QCOMPARE(yContacts[0].person, workers[5]);
    QCOMPARE(yContacts[1].person, workers[4]);
}

// The contact store keeps people as handles made by the city whose list
// they were drawn from: its own residents, residents of another city (a
// traveller) and visitors from outside must all come back as themselves.
void RunTest::contactHandlesNameEveryKindOfPerson()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants::instance()->cityCount = 2;
    std::vector<float> draws = cityDraws({TwoAdults});
    const std::vector<float> more = cityDraws({ThreeAdults});
    draws.insert(draws.end(), more.begin(), more.end());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), scriptedTable(draws));
    City& first = *sim.cities[0];
    City& second = *sim.cities[1];
    std::vector<Person*> people;
    for (City* c : {&first, &second})
        for (Person& p : c->residents)
            people.push_back(&p);
    QVERIFY(!first.residents.empty() && !second.residents.empty());
    people.push_back(sim.cityShared.newVisitor(30, &first));
    people.push_back(sim.cityShared.newVisitor(40, &second));
    for (City* maker : {&first, &second}) {
        const City::HandleMaker handleOf = maker->handleMaker();
        for (Person* p : people) {
            // Any city reads any handle back.
            QCOMPARE(first.personOf(handleOf(p)), p);
            QCOMPARE(second.personOf(handleOf(p)), p);
        }
    }
}

void RunTest::aloneAtHomeMakesNoContact()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({OneAdult})));
    City& city = *sim.cities[0];
    stepHours(city, 1, 1, 20);
    Person& p = city.households[0].member(0);
    const int before = sim.randomTable.cursor;
    QCOMPARE(p.gatherAt(20, 1.0f, 0, 0), 0);
    QVERIFY(p.contacts().empty());
    QCOMPARE(sim.randomTable.cursor, before);
}

void RunTest::contactsByAbsence_data()
{
    QTest::addColumn<int>("absence");
    QTest::addColumn<bool>("away");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("draws");
    // The infectious person is the third adult of a household of three, all at
    // work at position 1 (contact count 5) with three colleagues.
    QTest::newRow("present, at work") << 0 << false << 8 << 5;
    QTest::newRow("present, at home") << 0 << false << 20 << 4;
    QTest::newRow("absent, hour of work") << 1 << false << 8 << 0;
    QTest::newRow("absent, at home") << 1 << false << 20 << 4;
    QTest::newRow("in hospital") << 2 << false << 20 << 0;
    QTest::newRow("out of every city") << 0 << true << 20 << 0;
}

void RunTest::contactsByAbsence()
{
    QFETCH(int, absence);
    QFETCH(bool, away);
    QFETCH(int, hour);
    QFETCH(int, draws);
    TinyWorld world(2);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({ThreeAdults, ThreeAdults})));
    City& city = *sim.cities[0];
    Person& x = city.households[0].member(2);
    // Not in the infected list: the city's own pass leaves it alone.
    makeInfectious(x, 2, 0.001f);
    x.absence = static_cast<std::uint8_t>(absence);
    if (away)
        x.lodging = awayMarker();
    RandomTable& rt = sim.randomTable;
    stepHours(city, 1, 1, hour);
    // Every contact draw lands on position 0, somebody else; the attempts fail.
    if (hour == 8)
        script(rt, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    else
        script(rt, {0.0f, 0.0f, 0.999f, 0.999f});
    const int before = rt.cursor;
    x.collectContacts(hour, 1);
    QCOMPARE(drawsSince(rt, before), draws);
    if (hour == 8)
        QCOMPARE(x.workContacts, draws);
    QCOMPARE(x.secondaryCountP, 0);
}

// The city's pass asks only the infected people whose gathering hours hold
// the hour: every hour at which a person would draw must be among them, on
// weekdays and weekends, whatever its plan (work, school, errands, errands
// without contacts).
void RunTest::gatheringHoursHoldEveryGathering_data()
{
    QTest::addColumn<int>("day");
    QTest::newRow("weekday") << 1;
    QTest::newRow("weekend") << 6;
}

void RunTest::gatheringHoursHoldEveryGathering()
{
    QFETCH(int, day);
    TinyWorld world(2);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 1;
    k.days = day;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    City& city = *sim.cities[0];
    RandomTable& rt = sim.randomTable;
    for (int d = 1; d < day; ++d)
        stepHours(city, d, 1, 24);
    stepHours(city, day, 1, 7);
    int gatherings = 0;
    for (int hour = 8; hour <= 21; ++hour) {
        city.step(hour, day);
        for (Person& p : city.residents) {
            // Infectious, but infecting nobody: the city stays as it is.
            makeInfectious(p, 2, 0.0f);
            const std::uint32_t hours = p.gatheringHours(day);
            const int before = rt.cursor;
            p.collectContacts(hour, day);
            if (rt.cursor != before) {
                QVERIFY2(hours & (1u << hour),
                         qPrintable(QStringLiteral("person %1 at hour %2").arg(p.id).arg(hour)));
                ++gatherings;
            }
        }
    }
    QVERIFY(gatherings > 0);
}

void RunTest::plainResidentsArePlannedAsEverybodyElse_data()
{
    QTest::addColumn<int>("day");
    QTest::newRow("weekday") << 1;
    QTest::newRow("weekend") << 6;
}

// The day's pass plans most residents in one step with their indexing; that
// step and a person's own planning follow the same rules, so they make the
// same plan from the same draws, for every kind of day.
void RunTest::plainResidentsArePlannedAsEverybodyElse()
{
    QFETCH(int, day);
    ShippedData data;
    QVERIFY2(data.ok(), qPrintable(data.message()));
    SimConstants::instance()->initialInfectedP = 0;
    SimConstants::instance()->initialInfectedS = 0;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    City& city = *sim.cities[0];
    PresenceIndex& presence = city.presence();
    RandomTable& rt = city.randomTable();
    const bool weekend = isWeekendDay(day);
    std::set<int> kinds; // by the base of the plan's code
    presence.beginDay(weekend);
    for (std::size_t i = 0; i < city.residents.size(); ++i) {
        Person& p = city.residents[i];
        QVERIFY(presence.plainToday(p));
        // The resident planned by its own planning, kept, then put back as
        // it was (a copy of a record is nobody's resident: it has no
        // workplace to plan with).
        const Person before = p;
        const int start = rt.cursor;
        kinds.insert(p.planDay(day).code / CodedVisits::EveningErrands);
        const Person general = p;
        const int after = rt.cursor;
        p = before;
        rt.cursor = start;
        presence.planPlainResident(p, static_cast<int>(i), weekend);
        QCOMPARE(rt.cursor, after);
        QCOMPARE(p.errandCursor[0], general.errandCursor[0]);
        QCOMPARE(p.errandCursor[1], general.errandCursor[1]);
        for (int hour = 1; hour <= 24; ++hour)
            QVERIFY2(p.locationAt(hour) == general.locationAt(hour),
                     qPrintable(QStringLiteral("resident %1, hour %2").arg(i).arg(hour)));
    }
    presence.finishDay();
    QCOMPARE(kinds.size(), weekend ? std::size_t{1} : std::size_t{3});
}

void RunTest::plainDaysFromTheStateByte_data()
{
    QTest::addColumn<int>("day");
    QTest::newRow("weekday") << 3;
    QTest::newRow("weekend") << 6;
}

// From its second plain day on, a resident is planned from its state byte
// alone and its record keeps an older plan: the plan written back on request
// is the one its own planning makes from the same draws, and the draws end
// where they do.
void RunTest::plainDaysFromTheStateByte()
{
    QFETCH(int, day);
    ShippedData data;
    QVERIFY2(data.ok(), qPrintable(data.message()));
    SimConstants& k = *SimConstants::instance();
    k.initialInfectedP = 0;
    k.initialInfectedS = 0;
    k.visitorsEnabled = 0; // visitors would draw at hour 1 before the plans
    k.days = day + 1;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    City& city = *sim.cities[0];
    for (int d = 1; d < day; ++d)
        stepHours(city, d, 1, 24);
    RandomTable& rt = city.randomTable();
    const int start = rt.cursor;
    stepHours(city, day, 1, 1);
    const int end = rt.cursor;
    rt.cursor = start;
    for (std::size_t i = 0; i < city.residents.size(); ++i) {
        Person& p = city.residents[i];
        QVERIFY(city.residentState[i] & City::StatePlainKind);
        const Person before = p;
        p.planDay(day);
        const Person general = p;
        p = before;
        city.presence().writePlan(p);
        QCOMPARE(p.errandCursor[0], general.errandCursor[0]);
        QCOMPARE(p.errandCursor[1], general.errandCursor[1]);
        for (int hour = 1; hour <= 24; ++hour)
            QVERIFY2(p.locationAt(hour) == general.locationAt(hour),
                     qPrintable(QStringLiteral("resident %1, hour %2").arg(i).arg(hour)));
    }
    QCOMPARE(rt.cursor, end);
}

void RunTest::infectionProbability_data()
{
    QTest::addColumn<int>("virus");
    QTest::addColumn<int>("symptomatic");
    // I: infector, C: contact; v: vaccinated against this virus, o: against the
    // other one, a: antivirals.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<float>("modifier");
    QTest::addColumn<float>("factor"); // times 1.8 / 0.8345 * 0.2 / 5
    QTest::newRow("the worked example") << 1 << 1 << "" << 1.0f << 1.0f;
    QTest::newRow("virus 2") << 2 << 1 << "" << 1.0f << 1.0f;
    QTest::newRow("asymptomatic") << 1 << 2 << "" << 1.0f << 0.5f;
    QTest::newRow("place modifier") << 1 << 1 << "" << 0.4f << 0.4f;
    QTest::newRow("vaccinated symptomatic infector") << 1 << 1 << "Iv" << 1.0f << 0.5f * 0.17f;
    QTest::newRow("vaccinated asymptomatic infector") << 1 << 2 << "Iv" << 1.0f << 0.5f * 0.5f;
    QTest::newRow("vaccinated contact") << 1 << 1 << "Cv" << 1.0f << 0.6f;
    QTest::newRow("vaccinated against the other virus") << 2 << 1 << "IoCo" << 1.0f << 1.0f;
    QTest::newRow("virus 2, vaccinated") << 2 << 1 << "IvCv" << 1.0f << 0.5f * 0.17f * 0.6f;
    QTest::newRow("treated symptomatic infector") << 2 << 1 << "Ia" << 1.0f << 0.2f * 0.4f;
    QTest::newRow("treated asymptomatic infector") << 1 << 2 << "Ia" << 1.0f << 0.5f * 0.2f;
    QTest::newRow("treated contact") << 2 << 1 << "Ca" << 1.0f << 0.7f;
    QTest::newRow("everything") << 1 << 1 << "IvCvIaCa" << 0.5f
                                << 0.5f * 0.17f * 0.6f * 0.2f * 0.4f * 0.7f * 0.5f;
}

// A symptomatic infector with a reproduction number of 1.8, asymptomatic
// infectiousness 0.5 (norm 0.8345), shedding 0.2 on the day and five home
// contacts: 1.8 / 0.8345 * 0.2 / 5 per contact, about 0.0863.
void RunTest::infectionProbability()
{
    QFETCH(int, virus);
    QFETCH(int, symptomatic);
    QFETCH(QString, flags);
    QFETCH(float, modifier);
    QFETCH(float, factor);
    TinyWorld world(0);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    City& city = *sim.cities[0];
    Person i(40, &city);
    Person c(40, &city);
    i.infectivityP = i.infectivityS = 1.8f;
    i.illnessDayP = i.illnessDayS = 2; // shedding 0.2
    i.courseKindP = i.courseKindS = 1;
    i.symptomatic = static_cast<std::int8_t>(symptomatic);
    i.homeContacts = 5;
    auto vaccinate = [virus](Person& p, bool sameVirus) {
        (virus == 1) == sameVirus ? p.vaccinatedP = true : p.vaccinatedS = true;
    };
    if (flags.contains("Iv"))
        vaccinate(i, true);
    if (flags.contains("Io"))
        vaccinate(i, false);
    if (flags.contains("Cv"))
        vaccinate(c, true);
    if (flags.contains("Co"))
        vaccinate(c, false);
    i.onAntivirals = flags.contains("Ia");
    c.onAntivirals = flags.contains("Ca");
    const double expected = 1.8 / 0.8345 * 0.2 / 5 * factor;
    const double actual = i.infectionProbability(virus, &c, modifier);
    QVERIFY2(
        std::fabs(actual - expected) <= 2e-6 * expected,
        qPrintable(
            QStringLiteral("%1 instead of %2").arg(actual, 0, 'g', 9).arg(expected, 0, 'g', 9)));
    if (factor == 1.0f && modifier == 1.0f)
        QVERIFY(std::fabs(actual - 0.0863) < 0.0001);

    // The day's contacts share it in proportion to their place modifiers: the
    // same infector in a run whose settings weigh work and errands otherwise.
    Settings weighted = sim.settings;
    weighted.workplaceModifier = 0.5f;
    weighted.errandModifier = 2.0f;
    Simulation other(0, nullptr, weighted, RandomTable(1));
    Person j = i;
    j.homeSlot = other.cities[0]->slot();
    j.homeContacts = 1;
    j.workContacts = 4;
    j.errandContacts = 1;
    QVERIFY(std::fabs(j.infectionProbability(virus, &c, modifier) - actual) <= 2e-6 * expected);
}

void RunTest::infectionAttempts_data()
{
    QTest::addColumn<int>("infectorViruses"); // activeInfection of the infector
    QTest::addColumn<int>("contactHistory");  // virus the contact has had: 0, 1, 2 or 3
    QTest::addColumn<bool>("virus1Fails");    // virus 1's probability below its draw
    QTest::addColumn<int>("draws");
    QTest::addColumn<int>("category"); // -1: not infected
    QTest::addColumn<int>("newP");
    QTest::addColumn<int>("newS");
    // Both viruses in one attempt: recorded once, counted for both.
    QTest::newRow("both viruses at once") << 3 << 0 << false << 3 << int(CoinfectedSim) << 1 << 1;
    QTest::newRow("both, virus 1 fails: virus 2 alone")
        << 3 << 0 << true << 3 << int(SOnly) << 0 << 1;
    QTest::newRow("both, contact has had virus 1")
        << 3 << 1 << false << 2 << int(CoinfectedPS) << 0 << 1;
    QTest::newRow("both, contact has had virus 2")
        << 3 << 2 << false << 2 << int(CoinfectedSP) << 1 << 0;
    QTest::newRow("both, contact has had both") << 3 << 3 << false << 1 << -1 << 0 << 0;
    QTest::newRow("virus 1, contact has had virus 2")
        << 1 << 2 << false << 1 << int(CoinfectedSP) << 1 << 0;
    QTest::newRow("virus 1, contact has had virus 1") << 1 << 1 << false << 1 << -1 << 0 << 0;
    QTest::newRow("virus 2, fresh contact") << 2 << 0 << false << 1 << int(SOnly) << 0 << 1;
}

void RunTest::infectionAttempts()
{
    QFETCH(int, infectorViruses);
    QFETCH(int, contactHistory);
    QFETCH(bool, virus1Fails);
    QFETCH(int, draws);
    QFETCH(int, category);
    QFETCH(int, newP);
    QFETCH(int, newS);
    TinyWorld world(2);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({OneAdult, OneAdult})));
    City& city = *sim.cities[0];
    Person& i = city.households[0].member(0);
    Person& c = city.households[1].member(0);
    RandomTable& rt = sim.randomTable;
    // The contact's earlier infections, on day 1, still in progress.
    if (contactHistory & 1)
        c.infect(1, nullptr, 1);
    if (contactHistory & 2)
        c.infect(2, nullptr, 1);
    i.activeInfection = static_cast<std::int8_t>(infectorViruses);
    i.infectionHistory = static_cast<std::int8_t>(infectorViruses);
    i.illnessDayP = (infectorViruses & 1) ? 2 : -6;
    i.illnessDayS = (infectorViruses & 2) ? 2 : -6;
    i.courseKindP = i.courseKindS = 1;
    i.symptomatic = 1;
    i.infectivityP = virus1Fails ? 0.0f : 100.0f;
    i.infectivityS = 100.0f;
    i.homeContacts = 1;
    // Attempt draws of 0.5, then the course draws of each infection.
    script(rt, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    const int before = rt.cursor;
    const int historyBefore = c.infectionHistory;
    i.attemptInfection(&c, 1.0f, 3);
    const int courseDraws =
        category < 0 ? 0
        : (category == CoinfectedSim || category == CoinfectedPS || category == CoinfectedSP)
            ? (category == CoinfectedSim ? 2 + 3 : 3)
            : 2;
    QCOMPARE(drawsSince(rt, before), draws + courseDraws);
    QCOMPARE(city.newInfectedP, newP);
    QCOMPARE(city.newInfectedS, newS);
    int recorded = 0;
    for (int n : city.newInCategory)
        recorded += n;
    QCOMPARE(recorded, category < 0 ? 0 : 1);
    if (category >= 0) {
        QCOMPARE(int(c.infectionCategory), category);
        QCOMPARE(city.newInCategory[category], 1);
        QCOMPARE(city.totalInCategory[category], 1);
        QVERIFY(city.infectedPeople.contains(c.id));
        QCOMPARE(i.secondaryCountP + i.secondaryCountS, newP + newS);
    } else {
        QCOMPARE(int(c.infectionHistory), historyBefore);
    }
}

// An exposure passes over the draws that infect nobody without reading the
// contact: the contact whose state gives it the highest chance decides. Here
// the factors on the contact's side raise the chance, so that an unvaccinated
// or untreated contact is the least open one, and the draw falls between.
void RunTest::exposureReadsEveryContactThatADrawCanInfect_data()
{
    QTest::addColumn<bool>("vaccinated");
    QTest::addColumn<bool>("treated");
    QTest::addColumn<float>("drawOverChance"); // the attempt's draw over the plain contact's chance
    QTest::addColumn<bool>("infected");
    QTest::newRow("plain contact, draw above its chance") << false << false << 1.2f << false;
    QTest::newRow("plain contact, draw at its chance") << false << false << 1.0f << true;
    QTest::newRow("vaccinated contact, draw below its chance") << true << false << 1.2f << true;
    QTest::newRow("treated contact, draw below its chance") << false << true << 1.2f << true;
    QTest::newRow("vaccinated and treated, draw above even theirs")
        << true << true << 2.0f << false;
}

void RunTest::exposureReadsEveryContactThatADrawCanInfect()
{
    QFETCH(bool, vaccinated);
    QFETCH(bool, treated);
    QFETCH(float, drawOverChance);
    QFETCH(bool, infected);
    TinyWorld world(2);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.vaccineTransmission = 1.3f;
    k.antiviralTransmission = 1.2f;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable(cityDraws({OneAdult, OneAdult})));
    City& city = *sim.cities[0];
    Person& i = city.households[0].member(0);
    Person& c = city.households[1].member(0);
    RandomTable& rt = sim.randomTable;
    c.vaccinatedP = vaccinated;
    c.onAntivirals = treated;
    city.noteState(c);
    makeInfectious(i, 2, 1.8f);
    i.homeContacts = 5;
    Person plain(40, &city);
    const float chance = i.infectionProbability(1, &plain, 1.0f);
    QVERIFY(chance > 0.0f && chance < 0.4f);
    const int start = static_cast<int>(city.gathered.size());
    city.gathered.push_back(city.handleMaker()(&c));
    city.addContactBatch(i, start, 1.0f);
    script(rt, {chance * drawOverChance, 0.5f, 0.5f});
    const int before = rt.cursor;
    i.exposeContacts(3);
    QCOMPARE(c.infectionHistory != 0, infected);
    QCOMPARE(city.newInfectedP, infected ? 1 : 0);
    // The attempt's draw, and the course draws of the infection.
    QCOMPARE(drawsSince(rt, before), infected ? 3 : 1);
}

// Activation is checked through the hours the activated city has stepped, and
// through a clock of it, which moves in every one of them.
void RunTest::cityActivatedByAnEarlierCityStepsFromHourOne()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 2;
    k.travelEnabled = 1;
    k.days = 1;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    City& first = *sim.cities[0];
    City& second = *sim.cities[1];
    QVERIFY(first.population > 0 && second.population > 0);
    first.travelRate = 1.0f;
    Person& traveller = first.residents[0];
    makeInfectious(traveller, 3, 0.0f);
    listInfected(traveller);
    Person& clock = second.residents[0];
    makeInfectious(clock, 1, 0.0f);
    listInfected(clock);
    const int start = clock.hoursInfectedP;
    RecordingHost host;
    sim.host = &host;
    std::vector<long long> ticks;
    int clockAfterHour8 = 0;
    host.onStatus = [&](const QString& text) {
        if (text == statusAt(0, 1, 2) || text == statusAt(0, 1, 3))
            ticks.push_back(second.clockTick());
        if (text == statusAt(0, 1, 9))
            clockAfterHour8 = clock.hoursInfectedP;
    };
    sim.run();
    QCOMPARE(traveller.currentCity(), &second);
    QCOMPARE(ticks, (std::vector<long long>{1, 2}));
    // Its clocks ran from hour 1 (all are brought up to date at hour 8).
    QCOMPARE(clockAfterHour8, start + 8);
}

void RunTest::cityActivatedByALaterCityStepsFromHourTwo()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 3;
    k.travelEnabled = 1;
    k.days = 1;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    City& second = *sim.cities[1];
    City& third = *sim.cities[2];
    sim.cities[0]->attraction = 0.0f; // every trip from the third city goes to the second
    second.attraction = 1.0f;
    third.dayCounter = 1;
    third.travelRate = 1.0f;
    Person& traveller = third.residents[0];
    makeInfectious(traveller, 3, 0.0f);
    listInfected(traveller);
    Person& clock = second.residents[0];
    makeInfectious(clock, 1, 0.0f);
    listInfected(clock);
    const int start = clock.hoursInfectedP;
    RecordingHost host;
    sim.host = &host;
    std::vector<long long> ticks;
    int clockAfterHour8 = 0;
    host.onStatus = [&](const QString& text) {
        if (text == statusAt(0, 1, 2) || text == statusAt(0, 1, 3))
            ticks.push_back(second.clockTick());
        if (text == statusAt(0, 1, 9))
            clockAfterHour8 = clock.hoursInfectedP;
    };
    sim.run(); // the whole day: the second city's people had no plan made for it
    QCOMPARE(traveller.currentCity(), &second);
    QCOMPARE(ticks, (std::vector<long long>{0, 1}));
    QCOMPARE(clockAfterHour8, start + 7);
    QCOMPARE(second.dayCounter, 2);
    QCOMPARE(sim.seriesLength(), 1);
}

// Clocks are brought up to date only at the hours somebody reads them, unless
// one ends in between: then that hour and the next are stepped as they come.
void RunTest::clockEndingInTheDayIsExactHourByHour_data()
{
    QTest::addColumn<int>("endHour"); // the step in which the clock reaches 240
    QTest::newRow("among the contact hours") << 12;
    QTest::newRow("after the day's last contacts") << 23;
}

void RunTest::clockEndingInTheDayIsExactHourByHour()
{
    QFETCH(int, endHour);
    TinyWorld world(1);
    QVERIFY(world.ok());
    const std::unique_ptr<Simulation> run = oneDayWithAClock(10, 240 - endHour);
    Simulation& sim = *run;
    City& city = *sim.cities[0];
    Person& p = city.residents[0];
    RecordingHost host;
    sim.host = &host;
    int atEnd = 0;
    host.onStatus = [&](const QString& text) {
        if (text == statusAt(0, 1, endHour + 1))
            atEnd = p.hoursInfectedP;
    };
    sim.run();
    // Not infectious from the step of that hour on, recovered in the next.
    QCOMPARE(atEnd, 240);
    QCOMPARE(int(p.hoursInfectedP), -3);
    QVERIFY(!city.infectedPeople.contains(p.id));
    QCOMPARE(int(p.activeInfection), 0);
}

// Between the hour-8 updates a person's clock is brought up to date when it
// exposes its contacts, so the exposure sees the illness day of its hour.
void RunTest::exposureSeesTheClockOfItsHour()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    // 48 at hour 8 (day 2 of illness), 60 at hour 20 (day 3).
    const std::unique_ptr<Simulation> run = oneDayWithAClock(2, 40);
    Simulation& sim = *run;
    Person& p = sim.cities[0]->residents[0];
    RecordingHost host;
    sim.host = &host;
    std::vector<int> hours;
    std::vector<int> days;
    host.onStatus = [&](const QString& text) {
        if (text == statusAt(0, 1, 9) || text == statusAt(0, 1, 21)) {
            hours.push_back(p.hoursInfectedP);
            days.push_back(p.illnessDayP);
        }
    };
    sim.run(); // day 1 is a weekday: home contacts and exposure at hour 20
    QCOMPARE(hours, (std::vector<int>{48, 60}));
    QCOMPARE(days, (std::vector<int>{2, 3}));
}

void RunTest::travellerMeetsTheVisitedCitysLatestRegistration_data()
{
    QTest::addColumn<int>("travellerCity");
    QTest::addColumn<bool>("secondInfected");
    // Visiting a later city, the traveller is registered before that city
    // registers its own people for the hour: it meets them as they stood in the
    // hour before (the second host was out then). Visiting an earlier city, it
    // meets them as registered in the same hour.
    QTest::newRow("visiting a later city") << 0 << false;
    QTest::newRow("visiting an earlier city") << 1 << true;
}

void RunTest::travellerMeetsTheVisitedCitysLatestRegistration()
{
    QFETCH(int, travellerCity);
    QFETCH(bool, secondInfected);
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 2;
    k.travelEnabled = 1;
    k.absenteeismMode = 1;
    k.days = 1;
    const int hostCity = 1 - travellerCity;
    std::vector<float> draws = cityDraws({travellerCity == 0 ? OneAdult : TwoAdults});
    const std::vector<float> more = cityDraws({travellerCity == 0 ? TwoAdults : OneAdult});
    draws.insert(draws.end(), more.begin(), more.end());

    // Hour 1: the traveller is absent (at its lodging all day); the hosts work,
    // are home at hour 18, and at hour 19 a stays home while b is out.
    const std::vector<float> traveller = {0.05f};
    const std::vector<float> hostsDraws = {0.01f, 0.01f, 0.01f, 0.5f};
    for (const auto* part : travellerCity == 0
                                ? std::vector<const std::vector<float>*>{&traveller, &hostsDraws}
                                : std::vector<const std::vector<float>*>{&hostsDraws, &traveller})
        draws.insert(draws.end(), part->begin(), part->end());
    // Hour 20: contact draws (the last position, itself; then 0 and 1) and the
    // attempts, all successful.
    for (float d : {0.999f, 0.2f, 0.5f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f})
        draws.push_back(d);
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), scriptedTable(draws));
    City& home = *sim.cities[travellerCity];
    City& visited = *sim.cities[hostCity];
    home.dayCounter = visited.dayCounter = 1;
    Household& hosts = visited.households[0];
    QCOMPARE(hosts.adultCount, 2);
    Person& a = hosts.member(0);
    Person& b = hosts.member(1);
    Person& t = home.households[0].member(0);
    makeInfectious(t, 2, 100.0f);
    listInfected(t);
    t.travelling = true;
    t.tripLength = 5;
    t.currentCityIndex = static_cast<std::uint8_t>(visited.index);
    t.lodging = &hosts;

    RecordingHost host;
    host.stopAt = statusAt(0, 1, 21);
    sim.host = &host;
    sim.run();
    QCOMPARE(t.absence, std::int8_t(1));
    QCOMPARE(b.locationAt(19) == &hosts, false);
    QCOMPARE(b.locationAt(20), static_cast<Location*>(&hosts));
    QCOMPARE(int(a.activeInfection), 1);
    QCOMPARE(int(b.activeInfection), secondInfected ? 1 : 0);
    QCOMPARE(visited.totalInfectedP, secondInfected ? 2 : 1);
    QCOMPARE(t.secondaryCountP, secondInfected ? 2 : 1);
}

void RunTest::workplaceListsAreTheRegistrationWhateverIsMarked_data()
{
    QTest::addColumn<bool>("shipped");
    QTest::addColumn<bool>("coded");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("lodgers");
    // Up to 2048 workplaces are grouped in one pass, more in two.
    QTest::newRow("shipped data, one grouping pass") << true << false << 2 << false;
    QTest::newRow("3000 errand places, two grouping passes") << false << false << 2 << false;
    // As a large city does: most visits told from the plans' codes, which
    // differ on weekdays and at weekends; the outside visitors of the
    // shipped data are still noted.
    QTest::newRow("shipped data, coded, weekday") << true << true << 2 << false;
    QTest::newRow("shipped data, coded, weekend") << true << true << 6 << false;
    QTest::newRow("3000 errand places, coded") << false << true << 2 << false;
    // Residents lodging at workplaces of their own city: their noted visits
    // come before the coded visits of later residents and are merged in.
    QTest::newRow("shipped data, coded, residents lodging at workplaces")
        << true << true << 2 << true;
}

// An hour's visits are grouped first for the workplaces marked as read in
// it; a read of another one, or a mark after the grouping, groups again.
// Whatever is marked and when, every list is the people the day plans put
// there at the hour, in registration order; the lists of hour 21 stand
// through the night.
void RunTest::workplaceListsAreTheRegistrationWhateverIsMarked()
{
    QFETCH(bool, shipped);
    QFETCH(bool, coded);
    QFETCH(int, day);
    QFETCH(bool, lodgers);
    std::unique_ptr<ShippedData> data;
    std::unique_ptr<TinyWorld> world;
    if (shipped) {
        data = std::make_unique<ShippedData>();
        QVERIFY2(data->ok(), qPrintable(data->message()));
    } else {
        auto types = tinyTypes();
        types[13].count = 3000;
        world = std::make_unique<TinyWorld>(40, types);
        QVERIFY(world->ok());
        // Nobody gathers: the test's own reads are the first of each hour.
        SimConstants::instance()->initialInfectedP = 0;
        SimConstants::instance()->initialInfectedS = 0;
    }
    SimConstants::instance()->days = day + 1;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    City& city = *sim.cities[0];
    city.presence().setCodedVisits(coded);
    const std::size_t count = city.workplaces.size();
    QVERIFY(count > 100);
    // Outside visitors every day, some lodging in households and hotels:
    // the lists of 21 name them until the next morning, when the next day's
    // visitors have been made.
    const bool withVisitors =
        SimConstants::instance()->travelEnabled > 0 && city.visitorAttempts > 0;
    auto startDay = [&](int d, int to) {
        city.newFractionP = 0.3f;
        stepHours(city, d, 1, to);
    };
    for (int d = 1; d < day; ++d)
        startDay(d, 24);
    constexpr int Lodgers = 40;
    if (lodgers) {
        for (int i = 0; i < Lodgers; ++i)
            city.residents[static_cast<std::size_t>(i)].lodging =
                &city.workplaces[static_cast<std::size_t>(7 * (i + 1)) % count];
        city.residentsChanged();
    }
    startDay(day, 8);
    QCOMPARE(!city.visitors.empty(), withVisitors);
    // How often a resident lodging at a workplace is followed in its list by
    // a resident visiting: a noted visit merged before a coded one.
    int merged = 0;
    auto countMerged = [&](const std::vector<std::vector<Person*>>& lists) {
        for (std::size_t w = 0; w < count; ++w) {
            const Workplace* place = &city.workplaces[w];
            const std::vector<Person*>& list = lists[w];
            const auto lodger = std::find_if(list.begin(), list.end(),
                                             [&](const Person* p) { return p->lodging == place; });
            if (lodger != list.end() && std::any_of(lodger + 1, list.end(), [&](const Person* p) {
                    return p->homeCity() == &city && p->lodging != place && p->workplace() != place;
                }))
                ++merged;
        }
    };

    auto registered = [&](int hour) {
        std::vector<std::vector<Person*>> lists(count);
        auto add = [&](Person& p) {
            if (p.absence == 2 || p.lodging == awayMarker())
                return;
            city.presence().writePlan(p);
            const Location* where = p.locationAt(hour);
            const int w = positionOf(city, where);
            if (w >= 0)
                lists[static_cast<std::size_t>(w)].push_back(&p);
        };
        for (Person& p : city.residents)
            add(p);
        if (SimConstants::instance()->travelEnabled > 0)
            for (Person* v : city.visitors)
                add(*v);
        return lists;
    };
    auto check = [&](std::size_t w, const std::vector<std::vector<Person*>>& lists,
                     const char* when) {
        const bool same = city.presence().presentList(city.workplaces[w]) == lists[w];
        QVERIFY2(same,
                 qPrintable(QStringLiteral("%1, workplace %2").arg(QLatin1String(when)).arg(w)));
    };
    int visited = 0;
    for (int hour = 9; hour <= 19; ++hour) {
        // At 9 nothing is marked before the registration: the first grouping
        // is of a place without visitors, so it keeps none.
        if (hour > 9)
            for (std::size_t w = 0; w < count; w += 7)
                city.presence().noteGatheringPlace(&city.workplaces[w], hour);
        city.step(hour, day);
        const auto lists = registered(hour);
        if (hour == 9) {
            std::size_t empty = 1;
            while (empty < count && !lists[empty].empty())
                ++empty;
            QVERIFY(empty < count);
            city.presence().noteGatheringPlace(&city.workplaces[empty], hour);
            check(empty, lists, "marked, without visitors");
        }
        for (std::size_t w = 0; w < count; w += 7)
            check(w, lists, "marked before the registration");
        // Marked after the hour was grouped (a place with visitors), then
        // the earlier ones again.
        std::size_t late = 0;
        for (std::size_t w = 1; w < count && late == 0; ++w)
            if (w % 7 != 0)
                for (const Person* p : lists[w])
                    if (p->workplace() != &city.workplaces[w])
                        late = w;
        city.presence().noteGatheringPlace(&city.workplaces[late], hour);
        check(late, lists, "marked late");
        for (std::size_t w = 0; w < count; w += 7)
            check(w, lists, "marked before, after a late mark");
        // Unmarked places: the whole hour is grouped.
        for (std::size_t w = 0; w < count; ++w) {
            check(w, lists, "any");
            visited += lists[w].empty() ? 0 : 1;
        }
        countMerged(lists);
    }
    QVERIFY(visited > 0);
    QCOMPARE(merged > 0, lodgers);
    stepHours(city, day, 20, 21);
    const auto evening = registered(21);
    for (std::size_t w = 0; w < count; ++w)
        check(w, evening, "at 21");
    // The next morning, when the plans of the next day are made.
    stepHours(city, day, 22, 24);
    startDay(day + 1, 7);
    for (std::size_t w = 0; w < count; ++w)
        check(w, evening, "the next morning");
}

// A city that has finished its days no longer empties its lists; a traveller
// registered there hour after hour stays in the list once.
void RunTest::travellerIsListedOnceInAFinishedCity()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 2;
    k.travelEnabled = 1;
    k.absenteeismMode = 1;
    k.days = 2;
    std::vector<float> draws = cityDraws({OneAdult});
    const std::vector<float> more = cityDraws({OneAdult});
    draws.insert(draws.end(), more.begin(), more.end());
    // Every later draw is small: the traveller stays absent, the host stays home
    // in the evening, and every contact draw takes position 0 (the host).
    RandomTable table = scriptedTable(draws);
    for (int i = int(draws.size()) + 2; i <= RandomTable::Size; ++i)
        table.entries[i] = 0.01f;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), table);
    City& home = *sim.cities[0];
    City& visited = *sim.cities[1];
    visited.dayCounter = 2; // its last day is the run's first
    Person& t = home.households[0].member(0);
    makeInfectious(t, 2, 0.0f); // absent every day; infects nobody
    listInfected(t);
    t.travelling = true;
    t.tripLength = 9;
    t.currentCityIndex = static_cast<std::uint8_t>(visited.index);
    t.lodging = &visited.households[0];
    RandomTable& rt = sim.randomTable;
    RecordingHost host;
    int cursorAt20 = 0;
    int cursorAt21 = 0;
    host.onStatus = [&](const QString& text) {
        if (text == statusAt(0, 2, 20))
            cursorAt20 = rt.cursor;
        if (text == statusAt(0, 2, 21))
            cursorAt21 = rt.cursor;
    };
    host.stopAt = statusAt(0, 2, 22);
    sim.host = &host;
    sim.run();
    QVERIFY(!visited.isActive());
    QVERIFY(cursorAt20 > 0);
    // With the host and the traveller listed: one contact, one draw for it
    // and one for the attempt.
    QCOMPARE(cursorAt21 - cursorAt20, 2);
}

// A stop seen before an hour: no city steps in it, the series keep the days
// completed, and the files are still written.
void RunTest::stopInTheMiddleOfADay()
{
    TinyWorld world(4);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.days = 3;
    k.initialInfectedP = 2;
    RecordingHost host;
    host.stopAt = statusAt(0, 2, 10);
    Simulation sim(0, &host, SimConstants::instance()->settings());
    RunFiles files;
    sim.addObserver(&files);
    sim.run();
    QCOMPARE(host.texts.last(), statusAt(0, 2, 10));
    QCOMPARE(sim.seriesLength(), 1);
    QCOMPARE(sim.cities[0]->dayCounter, 2);
    QCOMPARE(lineCount("Run_no0_output_general_stats.txt"), 1 + 1);
    QCOMPARE(lineCount("Run_0_City_no0_dailyStatistics.txt"), 1 + 1);
    QVERIFY(QFile::exists("Run_0_City_no0_R_Output.txt"));
    // min(2, days) generation lines after the header.
    QCOMPARE(lineCount("Run_no0output_R.txt"), 1 + 2);
}

void RunTest::noInitialCasesNoInfections()
{
    ShippedData data;
    QVERIFY2(data.ok(), qPrintable(data.message()));
    SimConstants& k = *SimConstants::instance();
    k.initialInfectedP = 0;
    k.initialInfectedS = 0;
    k.days = 3;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    QVERIFY(sim.population > 1000);
    sim.run();
    QCOMPARE(sim.seriesLength(), 3);
    for (int d = 0; d < 3; ++d) {
        QCOMPARE(sim.seriesInfectedP(d), 0);
        QCOMPARE(sim.seriesInfectedS(d), 0);
        QCOMPARE(sim.seriesInfectedTotal(d), 0);
    }
    QCOMPARE(sim.cities[0]->infectedPeople.size(), 0);
}

// The shipped settings (30 initial cases of each virus) spread both viruses
// within a few days, and the same seed gives the same run and the same files.
void RunTest::shippedRunInfectsWithBothVirusesAndRepeats()
{
    ShippedData data;
    QVERIFY2(data.ok(), qPrintable(data.message()));
    SimConstants& k = *SimConstants::instance();
    QVERIFY(k.initialInfectedP > 0 && k.initialInfectedS > 0);
    k.days = 5;
    QString firstRunFile;
    std::vector<int> firstSeries;
    for (int repeat = 0; repeat < 2; ++repeat) {
        Simulation sim(0, nullptr, SimConstants::instance()->settings());
        RunFiles files;
        sim.addObserver(&files);
        sim.run();
        QCOMPARE(sim.seriesLength(), 5);
        const int last = sim.seriesLength() - 1;
        QVERIFY(sim.seriesInfectedP(last) > 0);
        QVERIFY(sim.seriesInfectedS(last) > 0);
        std::vector<int> series;
        for (int d = 0; d <= last; ++d) {
            if (d > 0) {
                QVERIFY(sim.seriesInfectedP(d) >= sim.seriesInfectedP(d - 1));
                QVERIFY(sim.seriesInfectedS(d) >= sim.seriesInfectedS(d - 1));
                QVERIFY(sim.seriesInfectedTotal(d) >= sim.seriesInfectedTotal(d - 1));
            }
            QVERIFY(sim.seriesInfectedTotal(d) <= sim.seriesInfectedP(d) + sim.seriesInfectedS(d));
            series.insert(series.end(), {sim.seriesInfectedP(d), sim.seriesInfectedS(d),
                                         sim.seriesInfectedTotal(d)});
        }
        // The city's own totals agree with the run's series.
        const City& city = *sim.cities[0];
        QCOMPARE(city.totalInfectedP, sim.seriesInfectedP(last));
        QCOMPARE(city.totalInfectedS, sim.seriesInfectedS(last));
        // The states an exposure decides by are the residents' own, and a
        // resident whose byte says its days are plain has a plain day.
        for (const auto& c : sim.cities)
            for (std::size_t i = 0; i < c->residents.size(); ++i) {
                const int state = c->residentState[i];
                QCOMPARE(state & ~City::StatePlainKind, int{City::stateOf(c->residents[i])});
                if (state & City::StatePlainKind)
                    QVERIFY(c->presence().plainToday(c->residents[i]));
            }
        const QString runFile = readText("Run_no0_output_general_stats.txt");
        QCOMPARE(runFile.count('\n'), 1 + 5);
        if (repeat == 0) {
            firstRunFile = runFile;
            firstSeries = series;
        } else {
            QCOMPARE(series, firstSeries);
            QCOMPARE(runFile, firstRunFile);
        }
    }
}

// Everything a run tells its observers, hour by hour, and where its random
// table stands at each day's end: two runs that agree on this wrote the same
// files.
class RunTrace : public RunObserver {
public:
    QStringList lines;
    void runStarted(const Simulation&) override {}
    void hourCounted(const City& city, int hour, int day) override
    {
        lines << QStringLiteral("%1 %2 %3: %4 %5")
                     .arg(day)
                     .arg(hour)
                     .arg(city.index)
                     .arg(city.householdPresent)
                     .arg(city.businessPresent);
    }
    void cityDayEnded(const City& city) override
    {
        QStringList categories;
        for (int c : city.newInCategory)
            categories << QString::number(c);
        lines << QStringLiteral("city %1 day %2: %3 %4 %5 %6 [%7] %8")
                     .arg(city.index)
                     .arg(city.dayCounter)
                     .arg(city.newInfectedP)
                     .arg(city.newInfectedS)
                     .arg(city.recoveredP)
                     .arg(city.recoveredS)
                     .arg(categories.join(' '))
                     .arg(city.visitors.size());
    }
    void dayEnded(const Simulation& run, int day) override
    {
        lines << QStringLiteral("day %1: %2 %3 %4 cursor %5")
                     .arg(day)
                     .arg(run.infectedP)
                     .arg(run.infectedS)
                     .arg(run.infectedTotal)
                     .arg(run.randomTable.cursor);
    }
    void hoursEnded(const Simulation&) override {}
    void generationsClosed(const City&, const GenerationTable&) override {}
    void runEnded(const Simulation&, int generations) override
    {
        lines << QStringLiteral("generations %1").arg(generations);
    }
};

void RunTest::aRunIsTheSameOnAnyNumberOfThreads_data()
{
    QTest::addColumn<int>("cities");
    QTest::addColumn<bool>("coded");
    QTest::addColumn<bool>("lodgers");
    QTest::addColumn<int>("absenteeism");
    // Shipped data: households of every kind, travel between the regions and
    // visitors from outside (travellers planned in full, guests in
    // households and hotels, registrations in other cities).
    QTest::newRow("one region") << 1 << false << false << 0;
    QTest::newRow("two regions, absenteeism and hospital") << 2 << false << false << 2;
    // A large city's day: most visits told by the plans' codes.
    QTest::newRow("one region, coded") << 1 << true << false << 0;
    QTest::newRow("two regions, coded, absenteeism") << 2 << true << false << 1;
    // Residents lodging at workplaces, planned in full every day.
    QTest::newRow("one region, coded, lodgers") << 1 << true << true << 0;
    QTest::newRow("one region, lodgers") << 1 << false << true << 2;
}

// The day's plans and their index are shared out over a run's threads; the
// run must be the same hour by hour, draw by draw, for any number of them,
// including more threads than the work would need.
void RunTest::aRunIsTheSameOnAnyNumberOfThreads()
{
    QFETCH(int, cities);
    QFETCH(bool, coded);
    QFETCH(bool, lodgers);
    QFETCH(int, absenteeism);
    ShippedData data;
    QVERIFY2(data.ok(), qPrintable(data.message()));
    SimConstants& k = *SimConstants::instance();
    k.cityCount = cities;
    k.days = 24;
    k.absenteeismMode = absenteeism;
    k.initialInfectedP = 40;
    k.initialInfectedS = 40;
    auto trace = [&](int threads) {
        Simulation sim(0, nullptr, k.settings(), threads);
        for (const std::unique_ptr<City>& city : sim.cities) {
            city->presence().setCodedVisits(coded);
            // A region of the scaled world is small enough to plan on one
            // thread: share it out all the same.
            city->presence().setPlannedOnTeam(true);
        }
        if (lodgers) {
            City& city = *sim.cities[0];
            const std::size_t count = city.workplaces.size();
            for (std::size_t i = 0; i < city.residents.size(); i += 53)
                city.residents[i].lodging = &city.workplaces[(7 * i + 1) % count];
            city.residentsChanged();
        }
        RunTrace t;
        sim.addObserver(&t);
        sim.run();
        return t.lines;
    };
    const QStringList one = trace(1);
    QVERIFY(one.size() > 24 * 24);
    QCOMPARE(one.filter(QRegularExpression(QStringLiteral("^day 24:"))).size(), 1);
    for (int threads : {2, 3, 4, 7}) {
        const QStringList other = trace(threads);
        QCOMPARE(other.size(), one.size());
        for (int i = 0; i < one.size(); ++i)
            if (other[i] != one[i])
                QFAIL(qPrintable(QStringLiteral("%1 threads, line %2: %3, one thread: %4")
                                     .arg(threads)
                                     .arg(i)
                                     .arg(other[i], one[i])));
    }
}

QTEST_GUILESS_MAIN(RunTest)
#include "tst_run.moc"
