// City construction over tiny worlds with scripted random draws: the order of
// the draws, households, ages, workplaces and schools, initial cases, and the
// person's interventions, infections and illness clock.

#include "ModelFixture.h"

#include <QtTest>

#include <cmath>
#include <set>
#include <vector>

using namespace fixture;

namespace {

City& cityOf(Simulation& sim, int i = 0)
{
    return *sim.cities.at(i);
}

// The draws that make a household's members when no intervention is drawn:
// `composition`, then band and age per member.
std::vector<float> householdDraws(float composition, int members)
{
    std::vector<float> draws{composition};
    for (int i = 0; i < 2 * members; ++i)
        draws.push_back(0.5f);
    return draws;
}

float justAbove(float x)
{
    return std::nextafter(x, 2.0f);
}

float justBelow(float x)
{
    return std::nextafter(x, -1.0f);
}

// Runs a person's two illness clocks from (day, hour) to (lastDay, 24)
// inclusive, as the city's hour step does; returns the recoveries of each virus.
struct ClockRun {
    int recoveredP = 0;
    int recoveredS = 0;
};

} // namespace

class PopulationTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetConstants(); }

    void drawOrderOfACity();
    void compositionBounds_data();
    void compositionBounds();
    void ageBands_data();
    void ageBands();
    void workplaceLayout();
    void adultWorkplaceSearchAgreesWithALinearSearch();
    void adultWorkplaceSearchAtExactShares_data();
    void adultWorkplaceSearchAtExactShares();
    void schoolWithinItsTypeBlock_data();
    void schoolWithinItsTypeBlock();
    void schoolTypeWithoutSchoolsStillDraws();
    void childOutsideEveryBandTakesThePreviousChildsSchoolType();
    void sameInitialCaseTwice();
    void initialCasesOfBothVirusesInOnePerson();
    void initialCaseInAnEmptyHousehold();
    void onlyTheFirstCityStartsWithCases();
    void vaccinationByAge_data();
    void vaccinationByAge();
    void vaccinationDrawsPerVirus_data();
    void vaccinationDrawsPerVirus();
    void antiviralsByAge_data();
    void antiviralsByAge();
    void infectionCategories_data();
    void infectionCategories();
    void sheddingProfileOfAFirstInfection_data();
    void sheddingProfileOfAFirstInfection();
    void sheddingProfileOfACoinfection_data();
    void sheddingProfileOfACoinfection();
    void illnessClock_data();
    void illnessClock();
    void clocksThroughSeveralHoursAtOnce_data();
    void clocksThroughSeveralHoursAtOnce();
    void leavesTheInfectedListWhenNoVirusIsInProgress();
    void personIdsNeverRepeat();
    void threadCountDoesNotChangeTheCity();
};

// One household of an adult and a child with every intervention drawn and one
// initial case: the draws come household first (composition, then per person
// band, age, vaccination and antivirals, adults before children), then the
// workplace and school draws, then two draws per initial case.
void PopulationTest::drawOrderOfACity()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.vaccinateP = 1;
    k.useAntivirals = 1;
    k.initialInfectedP = 1;
    const RandomTable table = scriptedTable({
        0.25f, // composition: row 3, one adult and one child
        0.9f,  // adult band: 65 to 89
        0.5f,  // adult age: 65 + 0.5 * 25 = 77
        0.3f,  // adult vaccination: at most 0.3985, vaccinated
        0.9f,  // adult antivirals: above 0.5, none
        0.1f,  // child band: 0 to 2
        0.7f,  // child age: 2.1
        0.5f,  // child vaccination: above 0.434, not vaccinated
        0.2f,  // child antivirals: taken
        0.35f, // adult workplace: between the shares 0.34 and 0.36, position 5
        0.4f,  // child school: the one day care of type 7, position 10
        0.3f,  // initial case: household 0
        0.6f,  // member 1 of 2: the child
        0.8f,  // symptoms: asymptomatic
        0.5f,  // shedding profile: ceil(3 + 1.5) = 5
    });
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), table);
    City& city = cityOf(sim);
    QCOMPARE(city.numberOfHouseholds(), 1);
    QCOMPARE(city.population, 2);
    const Household& h = city.households[0];
    QCOMPARE(h.adultCount, 1);
    QCOMPARE(h.childCount, 1);
    const Person& adult = h.member(0);
    const Person& child = h.member(1);
    QCOMPARE(adult.age, 77);
    QVERIFY(adult.vaccinatedP);
    QVERIFY(!adult.onAntivirals);
    QCOMPARE(child.age, 2);
    QVERIFY(!child.vaccinatedP);
    QVERIFY(child.onAntivirals);
    QCOMPARE(positionOf(city, adult.workplace()), 5);
    QCOMPARE(positionOf(city, child.workplace()), 10);
    QCOMPARE(adult.activeInfection, std::int8_t(0));
    QCOMPARE(child.activeInfection, std::int8_t(1));
    QCOMPARE(child.symptomatic, std::int8_t(2));
    QCOMPARE(child.courseKindP, std::int8_t(5));
    QVERIFY(city.infectedPeople.contains(child.id));
    QCOMPARE(city.infectedPeople.size(), 1);
    QCOMPARE(sim.randomTable.cursor, 16); // 15 draws
    // The hour loop continues the same stream.
    QCOMPARE(double(sim.randomTable.uniform(0, 1)), double(table.entries[17]));
}

void PopulationTest::compositionBounds_data()
{
    QTest::addColumn<float>("first");
    QTest::addColumn<int>("adults0");
    QTest::addColumn<int>("children0");
    QTest::addColumn<float>("second");
    QTest::addColumn<int>("adults1");
    QTest::addColumn<int>("children1");
    // A draw equal to a cumulative bound belongs to the higher row.
    QTest::newRow("0 and just below 0.1: row 1") << 0.0f << 1 << 0 << justBelow(0.1f) << 1 << 0;
    QTest::newRow("0.1: row 2, children only") << 0.1f << 0 << 1 << 0.3f << 2 << 0;
    QTest::newRow("0.5: row 6") << 0.5f << 2 << 2 << justBelow(0.5f) << 2 << 1;
    QTest::newRow("just below 1: row 9") << justBelow(1.0f) << 3 << 1 << 0.8f << 3 << 1;
    // No row matches 1.0: the previous composition again, none for the first.
    QTest::newRow("1.0 first: empty household") << 1.0f << 0 << 0 << 1.0f << 0 << 0;
    QTest::newRow("1.0 repeats the previous") << 0.65f << 1 << 2 << 1.0f << 1 << 2;
}

void PopulationTest::compositionBounds()
{
    QFETCH(float, first);
    QFETCH(int, adults0);
    QFETCH(int, children0);
    QFETCH(float, second);
    QFETCH(int, adults1);
    QFETCH(int, children1);
    TinyWorld world(2);
    QVERIFY(world.ok());
    std::vector<float> draws = householdDraws(first, adults0 + children0);
    draws.push_back(second);
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), scriptedTable(draws));
    City& city = cityOf(sim);
    QCOMPARE(city.numberOfHouseholds(), 2);
    QCOMPARE(city.households[0].adultCount, adults0);
    QCOMPARE(city.households[0].childCount, children0);
    QCOMPARE(city.households[1].adultCount, adults1);
    QCOMPARE(city.households[1].childCount, children1);
    QCOMPARE(city.population, adults0 + children0 + adults1 + children1);
    QCOMPARE(int(city.residents.size()), city.population);
    for (const Household& h : city.households) {
        // Member 0 is the first adult, or the first child when there is none.
        if (h.size() > 0)
            QCOMPARE(&h.member(0), h.adultCount > 0 ? h.adultsBegin() : h.childrenBegin());
        for (int m = 0; m < h.size(); ++m)
            QCOMPARE(h.member(m).age >= 22, m < h.adultCount);
    }
}

void PopulationTest::ageBands_data()
{
    QTest::addColumn<bool>("child");
    QTest::addColumn<float>("band");
    QTest::addColumn<int>("age"); // the age draw is 0.5 of the band; -1: not checked
    QTest::addColumn<int>("memberDraws");
    // Adults: the first band up to and including its bound, from 22.
    QTest::newRow("adult 0") << false << 0.0f << 26 << 2;
    QTest::newRow("adult at 0.25") << false << 0.25f << 26 << 2;
    QTest::newRow("adult above 0.25") << false << justAbove(0.25f) << 47 << 2;
    QTest::newRow("adult at 0.75") << false << 0.75f << 47 << 2;
    QTest::newRow("adult above 0.75") << false << justAbove(0.75f) << 77 << 2;
    QTest::newRow("adult at 1") << false << 1.0f << 77 << 2;
    // Children: a draw equal to a bound belongs to the higher band.
    QTest::newRow("child 0") << true << 0.0f << 1 << 2;
    QTest::newRow("child below 0.2") << true << justBelow(0.2f) << 1 << 2;
    QTest::newRow("child at 0.2") << true << 0.2f << 4 << 2;
    QTest::newRow("child at 0.4") << true << 0.4f << 9 << 2;
    QTest::newRow("child at 0.6") << true << 0.6f << 15 << 2;
    QTest::newRow("child at 0.8") << true << 0.8f << 20 << 2;
    QTest::newRow("child below 1") << true << justBelow(1.0f) << 20 << 2;
    // 1.0 matches no band: no age draw.
    QTest::newRow("child at 1") << true << 1.0f << -1 << 1;
}

void PopulationTest::ageBands()
{
    QFETCH(bool, child);
    QFETCH(float, band);
    QFETCH(int, age);
    QFETCH(int, memberDraws);
    TinyWorld world(1);
    QVERIFY(world.ok());
    // Composition row 1 (one adult) or row 2 (one child), then the band and age.
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({child ? 0.15f : 0.05f, band, 0.5f}));
    const Household& h = cityOf(sim).households[0];
    QCOMPARE(h.size(), 1);
    QCOMPARE(h.childCount, child ? 1 : 0);
    if (age >= 0)
        QCOMPARE(h.member(0).age, age);
    // Composition, the member's draws, and its workplace or school draw.
    QCOMPARE(sim.randomTable.cursor, 1 + 1 + memberDraws + 1);
}

void PopulationTest::workplaceLayout()
{
    TinyWorld world(0);
    QVERIFY(world.ok());
    // Record 0 creates no workplace whatever it holds.
    QStringList lines = workplaceFileText(tinyTypes()).split('\n', Qt::SkipEmptyParts);
    lines[0] = QStringLiteral("0 4 0.5 0.5 0.5 0 7 0 0 0 0 0");
    QVERIFY(writeWorkplaceFiles(world.path(), lines.join('\n')));
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    const City& city = cityOf(sim);
    const auto types = tinyTypes();
    QCOMPARE(city.numberOfWorkplaces(), 18);
    QCOMPARE(city.workplaceTypes[0].count, 4);
    long double w = 0;
    float d = 0;
    float e = 0;
    int position = 0;
    for (int type = 0; type < 14; ++type) {
        const TypeRecord& r = types[type];
        QCOMPARE(city.workplaceCount(type + 1), r.count);
        for (int i = 0; i < r.count; ++i, ++position) {
            const Workplace& wp = city.workplaces[position];
            QCOMPARE(wp.id, position + 1);
            QCOMPARE(wp.type, type);
            QCOMPARE(int{wp.contactCount}, r.contactCount);
            QVERIFY(wp.present.empty());
            w += static_cast<long double>(r.workShare) / r.count;
            d = float(d + static_cast<long double>(r.weekdayShare) / r.count);
            e = float(e + static_cast<long double>(r.weekendShare) / r.count);
            QVERIFY2(wp.workCumulative == w, qPrintable(QString::number(position)));
            QCOMPARE(wp.weekdayErrandWeight, d);
            QCOMPARE(wp.weekendErrandWeight, e);
        }
    }
    // Type 2 has no workplaces; its share of 0.5 never entered the sums.
    QVERIFY(std::fabs(double(city.workplaces.back().workCumulative) - 0.9) < 1e-6);
    QCOMPARE(city.hospital.id, 0);
    QCOMPARE(int{city.hospital.contactCount}, 0);
}

// Bisection narrowing followed by a short scan must pick the workplace whose
// running share first exceeds the draw, like a plain search from the start.
void PopulationTest::adultWorkplaceSearchAgreesWithALinearSearch()
{
    const std::array<int, 14> counts = {3, 7, 0, 11, 2, 5, 1, 13, 4, 0, 6, 9, 1, 17};
    auto types = tinyTypes();
    for (int t = 0; t < 14; ++t) {
        types[t].count = counts[t];
        types[t].workShare = t == 5 ? 0.0f : 0.06f + 0.005f * t; // type 5 has no workers
    }
    TinyWorld world(1, types);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({0.05f})); // one adult
    City& city = cityOf(sim);
    Household& h = city.households[0];
    QCOMPARE(h.adultCount, 1);
    const int n = city.numberOfWorkplaces();
    QCOMPARE(n, 79);
    auto linear = [&](long double u) {
        for (int k = 0; k < n; ++k) {
            const long double below = k == 0 ? 0 : city.workplaces[k - 1].workCumulative;
            if (u >= below && city.workplaces[k].workCumulative > u)
                return k;
        }
        return n - 1;
    };
    std::vector<float> draws = {0.0f, 0.999f, 1.0f};
    const RandomTable source(777);
    for (int i = 1; i <= 6000; ++i)
        draws.push_back(source.entries[i]);
    for (const Workplace& wp : city.workplaces) { // around every running share
        draws.push_back(justBelow(float(wp.workCumulative)));
        draws.push_back(justAbove(float(wp.workCumulative)));
    }
    RandomTable& rt = sim.randomTable;
    int checked = 0;
    for (float u : draws) {
        bool onABound = false;
        for (const Workplace& wp : city.workplaces)
            onABound = onABound || wp.workCumulative == static_cast<long double>(u);
        if (onABound)
            continue; // see adultWorkplaceSearchAtExactShares
        rt.cursor = 1;
        rt.entries[2] = u;
        city.setWorkplace(h.member(0), -1);
        h.assignWorkplaces(city.workplaces);
        QVERIFY2(positionOf(city, h.member(0).workplace()) == linear(u),
                 qPrintable(QStringLiteral("u = %1: %2 instead of %3")
                                .arg(double(u), 0, 'g', 9)
                                .arg(positionOf(city, h.member(0).workplace()))
                                .arg(linear(u))));
        ++checked;
    }
    QVERIFY(checked > 6000);
}

void PopulationTest::adultWorkplaceSearchAtExactShares_data()
{
    QTest::addColumn<float>("u");
    QTest::addColumn<int>("position");
    // Eight workplaces with a share of 1/8 each: running shares 0.125 .. 1.
    QTest::newRow("0") << 0.0f << 0;
    QTest::newRow("0.3") << 0.3f << 2;
    // The narrowing stops on a probe whose share equals the draw, and the scan
    // then finds no workplace above it: the adult stays at that probe.
    QTest::newRow("0.5, equal to the first probe") << 0.5f << 3;
    // A draw equal to a share inside the scanned range goes to the next workplace.
    QTest::newRow("0.25, equal to a share inside the range") << 0.25f << 2;
    QTest::newRow("0.625, equal to the lower end of the range") << 0.625f << 5;
    QTest::newRow("1.0, the last share") << 1.0f << 7;
}

void PopulationTest::adultWorkplaceSearchAtExactShares()
{
    QFETCH(float, u);
    QFETCH(int, position);
    auto types = tinyTypes();
    for (int t = 0; t < 14; ++t) {
        types[t].count = t < 8 ? 1 : 0;
        types[t].workShare = 0.125f;
    }
    TinyWorld world(1, types);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({0.05f, 0.5f, 0.5f, u}));
    City& city = cityOf(sim);
    QCOMPARE(city.numberOfWorkplaces(), 8);
    QCOMPARE(city.households[0].adultCount, 1);
    QCOMPARE(positionOf(city, city.households[0].member(0).workplace()), position);
}

void PopulationTest::schoolWithinItsTypeBlock_data()
{
    QTest::addColumn<float>("draw");
    QTest::addColumn<int>("position");
    // A child of 9 goes to a school of type 3: list positions 3 to 5.
    QTest::newRow("0") << 0.0f << 3;
    QTest::newRow("just below a third") << 0.333f << 3;
    QTest::newRow("0.34") << 0.34f << 4;
    QTest::newRow("0.67") << 0.67f << 5;
    QTest::newRow("just below 1") << justBelow(1.0f) << 5;
}

void PopulationTest::schoolWithinItsTypeBlock()
{
    QFETCH(float, draw);
    QFETCH(int, position);
    TinyWorld world(1);
    QVERIFY(world.ok());
    // One child, band 6 to 11, age 9, then the school draw.
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({0.15f, 0.5f, 0.5f, draw}));
    City& city = cityOf(sim);
    const Person& child = city.households[0].member(0);
    QCOMPARE(child.age, 9);
    QCOMPARE(positionOf(city, child.workplace()), position);
    QCOMPARE(child.workplace()->type, 3);
}

// The school draw is made even when the type has no schools, so the draws of
// the next households stay where they were.
void PopulationTest::schoolTypeWithoutSchoolsStillDraws()
{
    auto types = tinyTypes();
    types[3].count = 0;
    TinyWorld world(2, types);
    QVERIFY(world.ok());
    // A child of 9, its school draw, then a household of one adult aged 26.
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({0.15f, 0.5f, 0.5f, 0.05f, 0.1f, 0.5f, 0.5f}));
    City& city = cityOf(sim);
    QCOMPARE(city.households[0].member(0).age, 9);
    QVERIFY(city.households[0].member(0).workplace() == nullptr);
    QCOMPARE(city.households[1].adultCount, 1);
    QCOMPARE(city.households[1].member(0).age, 26);
    QCOMPARE(sim.randomTable.cursor, 1 + 3 + 3 + 2);
}

void PopulationTest::childOutsideEveryBandTakesThePreviousChildsSchoolType()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({0.65f})); // one adult, two children
    City& city = cityOf(sim);
    Household& h = city.households[0];
    QCOMPARE(h.childCount, 2);
    Person& first = h.member(1);
    Person& second = h.member(2);
    RandomTable& rt = sim.randomTable;

    // A child of 40 lies in no band: it takes the type of the child before it.
    first.age = 8;
    second.age = 40;
    city.setWorkplace(first, -1);
    city.setWorkplace(second, -1);
    rt.cursor = 1;
    script(rt, {0.5f, 0.0f, 0.99f});
    h.assignWorkplaces(city.workplaces);
    QCOMPARE(positionOf(city, first.workplace()), 3);
    QCOMPARE(positionOf(city, second.workplace()), 5);
    QCOMPARE(rt.cursor, 4);

    // A first child outside every band gets no school; the draw is still made.
    first.age = 40;
    second.age = 8;
    city.setWorkplace(first, -1);
    city.setWorkplace(second, -1);
    rt.cursor = 1;
    script(rt, {0.5f, 0.5f, 0.5f});
    h.assignWorkplaces(city.workplaces);
    QVERIFY(first.workplace() == nullptr);
    QCOMPARE(positionOf(city, second.workplace()), 4);
    QCOMPARE(rt.cursor, 4);
}

void PopulationTest::sameInitialCaseTwice()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants::instance()->initialInfectedP = 2;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({0.05f, 0.5f, 0.5f, 0.5f, // one adult and its workplace
                                  0.5f, 0.5f, 0.5f, 0.5f,  // case 1: household, member, course
                                  0.2f, 0.9f, 0.9f, 0.9f}));
    City& city = cityOf(sim);
    const Person& p = city.households[0].member(0);
    QCOMPARE(city.infectedPeople.size(), 1);
    QVERIFY(city.infectedPeople.contains(p.id));
    QCOMPARE(p.infectionCategory, POnly);
    QCOMPARE(p.activeInfection, std::int8_t(1));
    QCOMPARE(p.infectionHistory, std::int8_t(1));
    QCOMPARE(p.generationP, 1);
    QCOMPARE(p.infectionTimeP, 1);
    QCOMPARE(p.hoursInfectedP, std::int16_t(0));
    QCOMPARE(p.illnessDayP, std::int8_t(-2));
    // The repeated case draws its course again.
    QCOMPARE(p.symptomatic, std::int8_t(2));
    QCOMPARE(p.courseKindP, std::int8_t(6));
    QCOMPARE(sim.randomTable.cursor, 13);
    // Initial cases enter no counter.
    QCOMPARE(city.newInfectedP, 0);
    QCOMPARE(city.totalInfectedP, 0);
    QCOMPARE(city.totalInCategory[POnly], 0);
}

void PopulationTest::initialCasesOfBothVirusesInOnePerson()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.initialInfectedP = 1;
    k.initialInfectedS = 1;
    k.coinfectionFactorS = 1.5f;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({0.05f, 0.5f, 0.5f, 0.5f,   // one adult and its workplace
                                  0.5f, 0.5f, 0.5f, 0.5f,    // virus 1
                                  0.5f, 0.5f,                // virus 2: household, member
                                  0.9f, 0.1f, 0.2f, 0.7f})); // symptoms, kind P, symptoms, kind S
    City& city = cityOf(sim);
    const Person& p = city.households[0].member(0);
    QCOMPARE(city.infectedPeople.size(), 1);
    QCOMPARE(p.infectionCategory, CoinfectedSim);
    QCOMPARE(p.activeInfection, std::int8_t(3));
    QCOMPARE(p.infectionHistory, std::int8_t(3));
    QCOMPARE(p.infectivityP, 1.8f);
    QCOMPARE(p.infectivityS, 1.3f * 1.5f);
    // Asymptomatic with virus 1, then a second chance of symptoms for virus 2.
    QCOMPARE(p.courseKindP, std::int8_t(4));
    QCOMPARE(p.symptomatic, std::int8_t(1));
    QCOMPARE(p.courseKindS, std::int8_t(3));
    QCOMPARE(sim.randomTable.cursor, 15);
}

void PopulationTest::initialCaseInAnEmptyHousehold()
{
    TinyWorld world(1);
    QVERIFY(world.ok());
    SimConstants::instance()->initialInfectedP = 1;
    // A first household whose draw matches no row is empty.
    Simulation sim(0, nullptr, SimConstants::instance()->settings(),
                   scriptedTable({1.0f, 0.5f, 0.5f, 0.5f}));
    City& city = cityOf(sim);
    QCOMPARE(city.population, 0);
    QCOMPARE(city.infectedPeople.size(), 0);
}

void PopulationTest::onlyTheFirstCityStartsWithCases()
{
    TinyWorld world(30);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.cityCount = 3;
    k.initialInfectedP = 4;
    k.initialInfectedS = 2;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(2024));
    QCOMPARE(int(sim.cities.size()), 3);
    QCOMPARE(cityOf(sim, 0).dayCounter, 1);
    QVERIFY(cityOf(sim, 0).infectedPeople.size() >= 1);
    int population = 0;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cityOf(sim, i).index, i);
        population += cityOf(sim, i).population;
        if (i > 0) {
            QCOMPARE(cityOf(sim, i).dayCounter, 0);
            QCOMPARE(cityOf(sim, i).infectedPeople.size(), 0);
        }
    }
    QCOMPARE(sim.population, population);

    k.initialInfectedP = 0;
    k.initialInfectedS = 0;
    Simulation none(0, nullptr, SimConstants::instance()->settings(), RandomTable(2024));
    QCOMPARE(cityOf(none).dayCounter, 1);
    QCOMPARE(cityOf(none).infectedPeople.size(), 0);
    QVERIFY(none.anyCityActive());
}

void PopulationTest::vaccinationByAge_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<float>("likelihood");
    QTest::newRow("0") << 0 << 0.434f;
    QTest::newRow("5") << 5 << 0.434f;
    QTest::newRow("6") << 6 << 0.277f;
    QTest::newRow("14") << 14 << 0.277f;
    QTest::newRow("15") << 15 << 0.199f;
    QTest::newRow("17") << 17 << 0.199f;
    QTest::newRow("18") << 18 << 0.1085f;
    QTest::newRow("29") << 29 << 0.1085f;
    QTest::newRow("30") << 30 << 0.2315f;
    QTest::newRow("64") << 64 << 0.2315f;
    QTest::newRow("65") << 65 << 0.3985f;
    QTest::newRow("89") << 89 << 0.3985f;
}

// A draw equal to the band's likelihood vaccinates; the next float above does not.
void PopulationTest::vaccinationByAge()
{
    QFETCH(int, age);
    QFETCH(float, likelihood);
    TinyWorld world(0);
    QVERIFY(world.ok());
    SimConstants::instance()->vaccinateP = 1;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    City& city = cityOf(sim);
    RandomTable& rt = sim.randomTable;
    script(rt, {likelihood, justAbove(likelihood)});
    const Person at(age, &city);
    const Person above(age, &city);
    QVERIFY(at.vaccinatedP);
    QVERIFY(!above.vaccinatedP);
    QVERIFY(!at.vaccinatedS);
    QCOMPARE(at.age, age);
    QCOMPARE(at.illnessDayP, std::int8_t(-6));
    QCOMPARE(at.illnessDayS, std::int8_t(-6));
    for (int s = 0; s < 6; ++s) {
        QCOMPARE(int(at.errandSlot(s).hour), s < 3 ? 8 : 10);
        QCOMPARE(int(at.errandSlot(s).contactCount), 0);
    }
}

void PopulationTest::vaccinationDrawsPerVirus_data()
{
    QTest::addColumn<int>("vaccinateP");
    QTest::addColumn<int>("vaccinateS");
    QTest::addColumn<bool>("vaccinatedP");
    QTest::addColumn<bool>("vaccinatedS");
    QTest::addColumn<int>("draws");
    // Draws 0.1 then 0.9 against 0.2315: the first vaccinates, the second not.
    QTest::newRow("none") << 0 << 0 << false << false << 0;
    QTest::newRow("virus 1") << 1 << 0 << true << false << 1;
    QTest::newRow("virus 2") << 0 << 1 << false << true << 1;
    QTest::newRow("both: virus 1 draws first") << 1 << 1 << true << false << 2;
    // The flags are tested for 1 exactly.
    QTest::newRow("flag 2 is off") << 2 << 2 << false << false << 0;
}

void PopulationTest::vaccinationDrawsPerVirus()
{
    QFETCH(int, vaccinateP);
    QFETCH(int, vaccinateS);
    QFETCH(bool, vaccinatedP);
    QFETCH(bool, vaccinatedS);
    QFETCH(int, draws);
    TinyWorld world(0);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.vaccinateP = vaccinateP;
    k.vaccinateS = vaccinateS;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    RandomTable& rt = sim.randomTable;
    script(rt, {0.1f, 0.9f});
    const int before = rt.cursor;
    const Person p(40, &cityOf(sim));
    QCOMPARE(p.vaccinatedP, vaccinatedP);
    QCOMPARE(p.vaccinatedS, vaccinatedS);
    QCOMPARE(drawsSince(rt, before), draws);
}

void PopulationTest::antiviralsByAge_data()
{
    QTest::addColumn<int>("useAntivirals");
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("0") << 1 << 0 << true;
    QTest::newRow("5") << 1 << 5 << true;
    QTest::newRow("6") << 1 << 6 << false;
    QTest::newRow("64") << 1 << 64 << false;
    QTest::newRow("65") << 1 << 65 << true;
    QTest::newRow("80") << 1 << 80 << true;
    QTest::newRow("flag 2 is off") << 2 << 80 << false;
}

void PopulationTest::antiviralsByAge()
{
    QFETCH(int, useAntivirals);
    QFETCH(int, age);
    QFETCH(bool, drawn);
    TinyWorld world(0);
    QVERIFY(world.ok());
    SimConstants::instance()->useAntivirals = useAntivirals;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    RandomTable& rt = sim.randomTable;
    script(rt, {0.5f, justAbove(0.5f)}); // equal to the coverage: treated
    const int before = rt.cursor;
    const Person p(age, &cityOf(sim));
    QCOMPARE(p.onAntivirals, drawn);
    QCOMPARE(drawsSince(rt, before), drawn ? 1 : 0);
    if (drawn)
        QVERIFY(!Person(age, &cityOf(sim)).onAntivirals);
}

void PopulationTest::infectionCategories_data()
{
    QTest::addColumn<int>("firstVirus");
    QTest::addColumn<bool>("recoverFirst"); // the first infection runs its course
    QTest::addColumn<int>("secondVirus");   // 0: none
    QTest::addColumn<int>("secondDay");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("history");
    QTest::addColumn<float>("infectivity"); // of the latest infection's virus
    // Reproduction numbers 2 and 3; co-infection factors 1.5 (virus 1) and 1.25
    // (virus 2); re-infection factors 0.5 and 0.75. First infections on day 1.
    QTest::newRow("first, virus 1") << 1 << false << 0 << 0 << int(POnly) << 1 << 1 << 2.0f;
    QTest::newRow("first, virus 2") << 2 << false << 0 << 0 << int(SOnly) << 2 << 2 << 3.0f;
    QTest::newRow("virus 2 while virus 1 runs")
        << 1 << false << 2 << 3 << int(CoinfectedPS) << 3 << 3 << 3.75f;
    QTest::newRow("virus 1 while virus 2 runs")
        << 2 << false << 1 << 3 << int(CoinfectedSP) << 3 << 3 << 3.0f;
    QTest::newRow("virus 2 on the day of virus 1")
        << 1 << false << 2 << 1 << int(CoinfectedSim) << 3 << 3 << 3.75f;
    QTest::newRow("virus 1 on the day of virus 2")
        << 2 << false << 1 << 1 << int(CoinfectedSim) << 3 << 3 << 3.0f;
    QTest::newRow("virus 2 after virus 1")
        << 1 << true << 2 << 12 << int(ReinfectedPS) << 2 << 3 << 2.25f;
    QTest::newRow("virus 1 after virus 2")
        << 2 << true << 1 << 12 << int(ReinfectedSP) << 1 << 3 << 1.0f;
}

void PopulationTest::infectionCategories()
{
    QFETCH(int, firstVirus);
    QFETCH(bool, recoverFirst);
    QFETCH(int, secondVirus);
    QFETCH(int, secondDay);
    QFETCH(int, category);
    QFETCH(int, active);
    QFETCH(int, history);
    QFETCH(float, infectivity);
    TinyWorld world(0);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.reproductionNumberP = 2.0f;
    k.reproductionNumberS = 3.0f;
    k.coinfectionFactorP = 1.5f;
    k.coinfectionFactorS = 1.25f;
    k.reinfectionFactorP = 0.5f;
    k.reinfectionFactorS = 0.75f;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(5));
    City& city = cityOf(sim);
    Person p(30, &city);
    Person infector(30, &city);
    infector.generationP = 4;
    infector.generationS = 6;

    p.infect(firstVirus, nullptr, 1);
    if (recoverFirst) {
        for (int day = 1; day <= 11; ++day)
            for (int hour = 1; hour <= 24; ++hour)
                firstVirus == 1 ? p.advanceClockP(hour) : p.advanceClockS(hour);
        QCOMPARE(p.activeInfection, std::int8_t(0));
    }
    const int latest = secondVirus ? secondVirus : firstVirus;
    if (secondVirus)
        p.infect(secondVirus, &infector, secondDay);

    QCOMPARE(int(p.infectionCategory), category);
    QCOMPARE(int(p.activeInfection), active);
    QCOMPARE(int(p.infectionHistory), history);
    QCOMPARE(latest == 1 ? p.infectivityP : p.infectivityS, infectivity);
    QCOMPARE(latest == 1 ? p.illnessDayP : p.illnessDayS, std::int8_t(-2));
    QCOMPARE(latest == 1 ? p.hoursInfectedP : p.hoursInfectedS, std::int16_t(0));
    QCOMPARE(latest == 1 ? p.infectionTimeP : p.infectionTimeS, secondVirus ? secondDay : 1);
    if (secondVirus) {
        QCOMPARE(latest == 1 ? p.generationP : p.generationS, latest == 1 ? 5 : 7);
        QCOMPARE(latest == 1 ? infector.secondaryCountP : infector.secondaryCountS, 1);
        QCOMPARE(latest == 1 ? infector.secondaryCountS : infector.secondaryCountP, 0);
    } else {
        QCOMPARE(latest == 1 ? p.generationP : p.generationS, 1);
    }
}

void PopulationTest::sheddingProfileOfAFirstInfection_data()
{
    QTest::addColumn<int>("sheddingProfile");
    QTest::addColumn<int>("virus");
    QTest::addColumn<float>("symptomDraw");
    QTest::addColumn<float>("kindDraw");
    QTest::addColumn<int>("symptomatic");
    QTest::addColumn<int>("courseKind");
    QTest::addColumn<int>("draws");
    QTest::newRow("symptomatic, low") << 0 << 1 << 0.5f << 0.001f << 1 << 1 << 2;
    QTest::newRow("symptomatic, middle") << 0 << 2 << 0.6f << 0.5f << 1 << 2 << 2;
    QTest::newRow("symptomatic, top") << 0 << 1 << 0.0f << 1.0f << 1 << 3 << 2;
    QTest::newRow("asymptomatic, low") << 0 << 2 << 0.7f << 0.001f << 2 << 4 << 2;
    QTest::newRow("asymptomatic, middle") << 0 << 1 << 0.95f << 0.5f << 2 << 5 << 2;
    QTest::newRow("asymptomatic, top") << 0 << 2 << 1.0f << 1.0f << 2 << 6 << 2;
    // The H3N2 setting: kind 7 for both viruses, one draw for the symptoms.
    QTest::newRow("H3N2, symptomatic") << 1 << 2 << 0.5f << 0.0f << 1 << 7 << 1;
    QTest::newRow("H3N2, asymptomatic") << 1 << 1 << 0.7f << 0.0f << 2 << 7 << 1;
}

void PopulationTest::sheddingProfileOfAFirstInfection()
{
    QFETCH(int, sheddingProfile);
    QFETCH(int, virus);
    QFETCH(float, symptomDraw);
    QFETCH(float, kindDraw);
    QFETCH(int, symptomatic);
    QFETCH(int, courseKind);
    QFETCH(int, draws);
    TinyWorld world(0);
    QVERIFY(world.ok());
    SimConstants::instance()->sheddingProfile = sheddingProfile;
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    Person p(40, &cityOf(sim));
    RandomTable& rt = sim.randomTable;
    script(rt, {symptomDraw, kindDraw});
    const int before = rt.cursor;
    p.infect(virus, nullptr, 1);
    QCOMPARE(drawsSince(rt, before), draws);
    QCOMPARE(int(p.symptomatic), symptomatic);
    QCOMPARE(int(virus == 1 ? p.courseKindP : p.courseKindS), courseKind);
    if (sheddingProfile == 1)
        QCOMPARE(int(virus == 1 ? p.courseKindS : p.courseKindP), 7);
}

void PopulationTest::sheddingProfileOfACoinfection_data()
{
    QTest::addColumn<int>("secondVirus");
    QTest::addColumn<std::vector<float>>("draws");
    QTest::addColumn<int>("symptomatic");
    QTest::addColumn<int>("courseKindP");
    QTest::addColumn<int>("courseKindS");
    // Virus 1's course is drawn again, then virus 2's: an asymptomatic person
    // gets a second symptom draw, a symptomatic one none.
    QTest::newRow("symptomatic: three draws")
        << 2 << std::vector<float>{0.5f, 0.9f, 0.1f} << 1 << 3 << 1;
    QTest::newRow("asymptomatic, then symptomatic")
        << 2 << std::vector<float>{0.7f, 0.001f, 0.5f, 0.5f} << 1 << 4 << 2;
    QTest::newRow("asymptomatic twice")
        << 1 << std::vector<float>{0.8f, 1.0f, 0.9f, 0.1f} << 2 << 6 << 4;
}

void PopulationTest::sheddingProfileOfACoinfection()
{
    QFETCH(int, secondVirus);
    QFETCH(std::vector<float>, draws);
    QFETCH(int, symptomatic);
    QFETCH(int, courseKindP);
    QFETCH(int, courseKindS);
    TinyWorld world(0);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    Person p(40, &cityOf(sim));
    RandomTable& rt = sim.randomTable;
    script(rt, {0.3f, 0.3f}); // first infection: symptomatic, kind 1
    p.infect(3 - secondVirus, nullptr, 1);
    int position = rt.cursor;
    for (float d : draws)
        rt.entries[++position] = d;
    const int before = rt.cursor;
    p.infect(secondVirus, nullptr, 2);
    QCOMPARE(drawsSince(rt, before), int(draws.size()));
    QCOMPARE(int(p.symptomatic), symptomatic);
    QCOMPARE(int(p.courseKindP), courseKindP);
    QCOMPARE(int(p.courseKindS), courseKindS);
}

void PopulationTest::illnessClock_data()
{
    QTest::addColumn<int>("virus");
    QTest::addColumn<int>("day");   // infected on this day,
    QTest::addColumn<int>("hour");  // after the clock step of this hour (0: before the day)
    QTest::addColumn<int>("start"); // the day whose hour 8 starts the clock
    QTest::newRow("initial case") << 1 << 1 << 0 << 1;
    QTest::newRow("before hour 8") << 2 << 3 << 7 << 3;
    QTest::newRow("at hour 8") << 1 << 3 << 8 << 4;
    QTest::newRow("weekday home hour") << 1 << 4 << 20 << 5;
    QTest::newRow("weekend home hour") << 2 << 6 << 21 << 7;
}

// The clock starts at the first hour 8 after the infection; each day of
// illness has 25 counter values (the first 24); the infection ends at hour 8
// ten days after the start.
void PopulationTest::illnessClock()
{
    QFETCH(int, virus);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, start);
    TinyWorld world(0);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    City& city = cityOf(sim);
    Person p(40, &city);
    p.infect(virus, nullptr, day);
    city.infectedPeople.insert(p);
    const std::int16_t& counter = virus == 1 ? p.hoursInfectedP : p.hoursInfectedS;
    const std::int8_t& illnessDay = virus == 1 ? p.illnessDayP : p.illnessDayS;

    const int startHour = (start - 1) * 24 + 8; // hours counted from day 1 hour 1 = 1
    int recoveries = 0;
    for (int h = (day - 1) * 24 + hour + 1; h <= (start + 11) * 24; ++h) {
        const int hourOfDay = (h - 1) % 24 + 1;
        const int recovered = p.advanceClockP(hourOfDay) + p.advanceClockS(hourOfDay);
        recoveries += recovered;
        const int elapsed = h - startHour + 1; // 1 at the start
        const QByteArray where =
            QStringLiteral("day %1 hour %2").arg((h - 1) / 24 + 1).arg(hourOfDay).toLatin1();
        if (elapsed < 1) {
            QVERIFY2(counter == 0 && illnessDay == -2, where);
        } else if (elapsed <= 240) {
            QVERIFY2(counter == elapsed, where);
            QVERIFY2(illnessDay == elapsed / 25 + 1, where);
            QVERIFY2(city.infectedPeople.contains(p.id), where);
        } else {
            QVERIFY2(recovered == (elapsed == 241 ? 1 : 0), where);
            QVERIFY2(counter == -3 && illnessDay == -5, where);
        }
    }
    QCOMPARE(recoveries, 1);
    QCOMPARE(p.activeInfection, std::int8_t(0));
    QVERIFY(!city.infectedPeople.contains(p.id));
    QCOMPARE(city.infectedPeople.size(), 0);
}

void PopulationTest::clocksThroughSeveralHoursAtOnce_data()
{
    QTest::addColumn<int>("hoursP");
    QTest::addColumn<int>("dayP");
    QTest::addColumn<int>("hoursS");
    QTest::addColumn<int>("dayS");
    QTest::addColumn<int>("firstHour"); // of the hours applied
    QTest::addColumn<int>("count");
    QTest::newRow("running, the other waiting, past hour 8") << 100 << 5 << 0 << -2 << 2 << 12;
    QTest::newRow("waiting, no hour 8") << 0 << -2 << -3 << -5 << 9 << 23;
    QTest::newRow("running through a day of illness") << 20 << 1 << -3 << -5 << 9 << 24;
    QTest::newRow("ends inside") << 230 << 10 << -3 << -5 << 22 << 12;
    QTest::newRow("the other ends inside") << 50 << 3 << 235 << 10 << 2 << 12;
    QTest::newRow("stops one short of the end") << 200 << 9 << 216 << 9 << 9 << 23;
    QTest::newRow("already past the end") << 240 << 10 << -3 << -5 << 8 << 1;
    QTest::newRow("long window") << 10 << 1 << 0 << -2 << 9 << 48;
}

// Applying the hours since the last pass at once gives exactly what applying
// them one by one gives, also when an infection ends among them.
void PopulationTest::clocksThroughSeveralHoursAtOnce()
{
    QFETCH(int, hoursP);
    QFETCH(int, dayP);
    QFETCH(int, hoursS);
    QFETCH(int, dayS);
    QFETCH(int, firstHour);
    QFETCH(int, count);
    TinyWorld world(0);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    City& city = cityOf(sim);
    auto make = [&]() {
        Person p(40, &city);
        p.infectionHistory = 3;
        p.activeInfection = static_cast<std::int8_t>((hoursP >= 0 ? 1 : 0) + (hoursS >= 0 ? 2 : 0));
        p.hoursInfectedP = static_cast<std::int16_t>(hoursP);
        p.illnessDayP = static_cast<std::int8_t>(dayP);
        p.hoursInfectedS = static_cast<std::int16_t>(hoursS);
        p.illnessDayS = static_cast<std::int8_t>(dayS);
        return p;
    };
    std::vector<std::int8_t> hours;
    for (int i = 0; i < count; ++i)
        hours.push_back(static_cast<std::int8_t>((firstHour - 1 + i) % 24 + 1));
    Person one = make();
    int recoveredP = 0;
    int recoveredS = 0;
    for (std::int8_t h : hours) {
        recoveredP += one.advanceClockP(h);
        recoveredS += one.advanceClockS(h);
    }
    Person all = make();
    const Person::Recoveries r = all.advanceClocks(hours.data(), count);
    QCOMPARE(all.hoursInfectedP, one.hoursInfectedP);
    QCOMPARE(all.illnessDayP, one.illnessDayP);
    QCOMPARE(all.hoursInfectedS, one.hoursInfectedS);
    QCOMPARE(all.illnessDayS, one.illnessDayS);
    QCOMPARE(all.activeInfection, one.activeInfection);
    QCOMPARE(r.p, recoveredP);
    QCOMPARE(r.s, recoveredS);
}

void PopulationTest::leavesTheInfectedListWhenNoVirusIsInProgress()
{
    TinyWorld world(0);
    QVERIFY(world.ok());
    Simulation sim(0, nullptr, SimConstants::instance()->settings(), RandomTable(1));
    City& city = cityOf(sim);
    Person p(40, &city);
    p.infect(1, nullptr, 1);
    city.infectedPeople.insert(p);
    ClockRun run;
    for (int day = 1; day <= 14; ++day) {
        for (int hour = 1; hour <= 24; ++hour) {
            if (day == 3 && hour == 21) {
                p.infect(2, nullptr, 3);
                city.infectedPeople.insert(p);
                QCOMPARE(city.infectedPeople.size(), 1);
            }
            run.recoveredP += p.advanceClockP(hour);
            run.recoveredS += p.advanceClockS(hour);
            if (day == 11 && hour == 8) {
                // Virus 1 is over, virus 2 goes on.
                QCOMPARE(run.recoveredP, 1);
                QCOMPARE(p.activeInfection, std::int8_t(2));
                QVERIFY(city.infectedPeople.contains(p.id));
            }
        }
    }
    // Virus 2 started at hour 8 of day 4 and ended at hour 8 of day 14.
    QCOMPARE(run.recoveredS, 1);
    QCOMPARE(p.activeInfection, std::int8_t(0));
    QCOMPARE(p.infectionHistory, std::int8_t(3));
    QVERIFY(!city.infectedPeople.contains(p.id));
}

void PopulationTest::personIdsNeverRepeat()
{
    TinyWorld world(25);
    QVERIFY(world.ok());
    std::set<int> ids;
    std::size_t people = 0;
    for (int run = 0; run < 2; ++run) {
        Simulation sim(run, nullptr, SimConstants::instance()->settings());
        const City& city = cityOf(sim);
        for (std::size_t i = 0; i < city.residents.size(); ++i) {
            ids.insert(city.residents[i].id);
            if (i > 0)
                QVERIFY(city.residents[i].id > city.residents[i - 1].id);
        }
        people += city.residents.size();
        // A person made after the run is built gets a new id too.
        ids.insert(Person(30, &cityOf(sim)).id);
        ++people;
    }
    QVERIFY(people > 40);
    QCOMPARE(ids.size(), people);
}

// Registration at home is the one step spread over threads; the city must be
// the same whatever their number.
void PopulationTest::threadCountDoesNotChangeTheCity()
{
    TinyWorld world(300);
    QVERIFY(world.ok());
    SimConstants& k = *SimConstants::instance();
    k.vaccinateP = 1;
    k.useAntivirals = 1;
    k.initialInfectedP = 5;
    k.initialInfectedS = 3;
    auto describe = [](Simulation& sim) {
        City& city = *sim.cities.at(0);
        QStringList out;
        const int firstId = city.residents.empty() ? 0 : city.residents.front().id;
        for (Household& h : city.households) {
            QStringList members;
            for (int m = 0; m < h.size(); ++m) {
                const Person& p = h.member(m);
                members << QStringLiteral("%1:%2:%3:%4:%5:%6")
                               .arg(p.age)
                               .arg(int(p.vaccinatedP))
                               .arg(int(p.onAntivirals))
                               .arg(positionOf(city, p.workplace()))
                               .arg(int(p.activeInfection))
                               .arg(int(p.household() == &h && p.lodging == &h));
            }
            QStringList present;
            for (const Person* p : city.presence().presentList(h))
                present << QString::number(p->id - firstId);
            out << members.join(',') + '|' + present.join(',');
        }
        out << QString::number(sim.randomTable.cursor)
            << QString::number(city.infectedPeople.size());
        return out;
    };
    k.threadCount = 1;
    Simulation one(0, nullptr, SimConstants::instance()->settings());
    const QStringList expected = describe(one);
    // Every resident is registered at home, in member order.
    City& city = cityOf(one);
    for (Household& h : city.households) {
        const std::vector<Person*> present = city.presence().presentList(h);
        QCOMPARE(int(present.size()), h.size());
        for (int m = 0; m < h.size(); ++m)
            QCOMPARE(present[m], &h.member(m));
    }
    for (int threads : {2, 0}) {
        k.threadCount = threads;
        Simulation other(0, nullptr, SimConstants::instance()->settings());
        QCOMPARE(describe(other), expected);
    }
}

QTEST_GUILESS_MAIN(PopulationTest)
#include "tst_population.moc"
