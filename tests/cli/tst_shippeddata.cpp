// The data set shipped in data/: it loads through the same checks as a user's
// files and has the properties the model relies on and the documentation
// promises (sums, orders, record counts, population sizes).

#include "model/InputTables.h"
#include "model/SimConstants.h"

#include <QtTest>

namespace {

// The build has to define FLU_SOURCE_DIR as a string literal, because it is joined to "/data" at
// compile time.
const QString dataDir = QStringLiteral(FLU_SOURCE_DIR "/data");

// Mean number of people in a household. Each row's size is weighted by its own probability, the
// step from the previous row's cumulative value. With cumulative values 0, 0.25 and 1 and sizes 1
// and 3 in the last two rows, the result is 0.25 * 1 + 0.75 * 3 = 2.5.
double expectedPerHousehold(const InputTables& t)
{
    double perHousehold = 0;
    // Row 0 only supplies the lower edge of the first step, so the sum starts at row 1.
    for (int k = 1; k < HouseholdRows; ++k)
        perHousehold += (t.householdTable[k].adults + t.householdTable[k].children) *
                        double(t.householdTable[k].cumulative - t.householdTable[k - 1].cumulative);
    return perHousehold;
}

} // namespace

class ShippedData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultConstants();
    void tablesKeepTheirOrders();
    void sheddingProfilesSumToOne();
    void populationSizes_data();
    void populationSizes();
    void workplaceFiles_data();
    void workplaceFiles();

private:
    // Filled once by initTestCase and only read afterwards; Qt Test runs every slot on the same
    // object.
    InputTables m_tables;
};

// Qt Test calls this before the other slots and skips them if it fails, so they can rely on the
// shared constants and on m_tables being loaded.
void ShippedData::initTestCase()
{
    SimConstants& k = *SimConstants::instance();
    const LoadStatus constants = k.loadConstants(dataDir);
    QVERIFY2(constants.ok, qPrintable(constants.message));
    const LoadStatus tables = loadInputTables(m_tables, dataDir);
    QVERIFY2(tables.ok, qPrintable(tables.message));
}

void ShippedData::defaultConstants()
{
    // What a first-time user meets: a clear epidemic of both viruses over the
    // four regions of the scaled population, nothing switched on.
    const SimConstants& k = *SimConstants::instance();
    QCOMPARE(k.days, 125);
    QCOMPARE(k.reproductionNumberP, 1.8f);
    QCOMPARE(k.reproductionNumberS, 1.3f);
    QCOMPARE(k.cityCount, 4);
    QCOMPARE(k.scaledPopulation, 1);
    QCOMPARE(k.runCount, 1);
    QCOMPARE(k.visitorsEnabled, 1);
    QCOMPARE(k.travelEnabled, 1);
    QCOMPARE(k.homeModifier, 1.0f);
    QCOMPARE(k.workplaceModifier, 1.0f);
    QCOMPARE(k.errandModifier, 1.0f);
    QVERIFY(k.initialInfectedP > 0 && k.initialInfectedS > 0);
    QCOMPARE(k.vaccinateP + k.vaccinateS + k.useAntivirals + k.absenteeismMode, 0);
}

void ShippedData::tablesKeepTheirOrders()
{
    const auto& h = m_tables.householdTable;
    // The cumulative column has to span 0 to 1, so that the steps between its rows cover the whole
    // probability.
    QVERIFY(h[0].cumulative <= 0.0f);
    QVERIFY(h[HouseholdRows - 1].cumulative >= 1.0f);
    const auto& c = m_tables.childAgeTable;
    QCOMPARE(c[0].ageBound, 0);
    QCOMPARE(c[ChildAgeRows - 1].ageBound, 22); // adults begin at 22
    QVERIFY(c[0].cumulative <= 0.0f);
    QVERIFY(c[ChildAgeRows - 1].cumulative >= 1.0f);
    const auto& a = m_tables.adultAgeTable;
    QVERIFY(22 < a[1].ageBound && a[1].ageBound < a[2].ageBound && a[2].ageBound < a[3].ageBound);
    QVERIFY(a[1].cumulative <= a[2].cumulative && a[2].cumulative <= 1.0f);
    double zipShares = 0;
    for (const ZipRow& z : m_tables.zipTable)
        zipShares += z.share;
    // The tolerance leaves room for shares rounded in the file: a total of 0.9995 passes, 0.998
    // does not.
    QVERIFY(qAbs(zipShares - 1.0) < 1e-3);
}

void ShippedData::sheddingProfilesSumToOne()
{
    // A person's expected number of infections equals the reproduction number
    // only when each profile's days of illness 1 to 10 sum to 1.
    for (const SheddingFile& file : sheddingFiles) {
        double sum = 0;
        for (int day = 1; day <= 10; ++day) {
            // Checked day by day, since a negative value could be offset by another day and still
            // leave the sum at 1.
            QVERIFY(m_tables.shedding(file.kind, day) >= 0.0f);
            sum += m_tables.shedding(file.kind, day);
        }
        QVERIFY2(qAbs(sum - 1.0) < 1e-5, file.name);
    }
}

void ShippedData::populationSizes_data()
{
    QTest::addColumn<int>("city");
    // People expected in the scaled population; the unscaled one is tested against 100 times this,
    // so 43300 stands for 4,330,000.
    QTest::addColumn<double>("scaled");
    QTest::newRow("region 1") << 0 << 43300.0;
    QTest::newRow("region 2") << 1 << 5300.0;
    QTest::newRow("region 3") << 2 << 2200.0;
    QTest::newRow("region 4") << 3 << 49200.0;
}

void ShippedData::populationSizes()
{
    QFETCH(int, city);
    QFETCH(double, scaled);
    const RegionRow& r = m_tables.regionTable[city];
    const double perHousehold = expectedPerHousehold(m_tables);
    // Households times mean household size must come within 2 percent of the expected population:
    // for 43300, between 42434 and 44166.
    QVERIFY(qAbs(r.householdsScaled * perHousehold / scaled - 1.0) < 0.02);
    QVERIFY(qAbs(r.householdsUnscaled * perHousehold / (100 * scaled) - 1.0) < 0.02);
    QVERIFY(r.visitorsUnscaled >= r.visitorsScaled);
    QVERIFY(r.travelRate >= 0.0f && r.travelRate <= 1.0f);
}

// Gives two rows for each of the four regions, named after the file so that a failure shows which
// one it was. The names come from the constants that initTestCase loaded.
void ShippedData::workplaceFiles_data()
{
    QTest::addColumn<QString>("file");
    const SimConstants& k = *SimConstants::instance();
    for (int i = 0; i < 4; ++i) {
        QTest::newRow(qPrintable(k.scaledWorkplaceFiles[i])) << k.scaledWorkplaceFiles[i];
        QTest::newRow(qPrintable(k.unscaledWorkplaceFiles[i])) << k.unscaledWorkplaceFiles[i];
    }
}

void ShippedData::workplaceFiles()
{
    QFETCH(QString, file);
    WorkplaceTypeTable w;
    const LoadStatus s = readWorkplaceFile(dataDir + "/" + file, w);
    QVERIFY2(s.ok, qPrintable(s.message));
    // Record 0 is an empty placeholder: type t is kept in record t + 1, hence the offsets below.
    QCOMPARE(w[0].count, 0);
    double work = 0, weekday = 0, weekend = 0;
    for (int r = 1; r < WorkplaceRecords; ++r) {
        work += w[r].workShare;
        weekday += w[r].weekdayErrandShare;
        weekend += w[r].weekendErrandShare;
        // Types with no workplaces may lack contacts, and so may type 0, which is record 1.
        if (w[r].count > 0 && r > 1)
            QVERIFY2(w[r].contactCount > 0, qPrintable(QString("type %1").arg(r - 1)));
    }
    QVERIFY(qAbs(work - 1.0) < 1e-4);
    QVERIFY(qAbs(weekday - 1.0) < 1e-4);
    QVERIFY(qAbs(weekend - 1.0) < 1e-4);
    // Type 0 holds the adults who do not work and is never an errand destination.
    QVERIFY(w[1].count >= 1);
    QCOMPARE(w[1].weekdayErrandShare + w[1].weekendErrandShare, 0.0f);
    // After-school places, lodgings and every school type exist.
    QVERIFY(w[8 + 1].count >= 1);
    QVERIFY(w[12 + 1].count >= 1);
    // Band 0 is only the lower bound at age 0, so the school types are looked up from band 1 on.
    for (int band = 1; band < ChildAgeRows; ++band)
        QVERIFY(w[m_tables.childAgeTable[band].schoolType + 1].count >= 1);
}

QTEST_GUILESS_MAIN(ShippedData)
#include "tst_shippeddata.moc"
