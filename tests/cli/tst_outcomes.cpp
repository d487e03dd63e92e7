// The planners' outcomes of batches on the tiny fixture world: totals that
// add up across regions and age groups, new infections that are the run
// files' series, absence and hospital that follow the settings, and a table
// and a summary that say the same.
#include "dynamics/Batch.h"
#include "dynamics/OutcomesReport.h"
#include "dynamics/SimulationHost.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"

#include "QuietHost.h"
#include "TestFolder.h"

#include <QBuffer>
#include <QtTest>

#include <memory>

namespace {

int newOnDay(const std::vector<int>& cumulative, int day)
{
    return cumulative[std::size_t(day - 1)] - (day > 1 ? cumulative[std::size_t(day - 2)] : 0);
}

} // namespace

class OutcomesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void totalsAddUpAndMatchTheRunSeries_data();
    void totalsAddUpAndMatchTheRunSeries();
    void absenceAndHospitalFollowTheSettings();
    void recordingChangesNoRun();
    void tableAndSummaryAgree();
    void everyMeasureDocumented();

private:
    BatchRecord run(int jobs, bool outcomes)
    {
        QuietHost host;
        RunOutputs outputs;
        outputs.outcomes = outcomes;
        return executeBatch(SimConstants::instance()->settings(), &host, jobs, outputs);
    }
    std::unique_ptr<TestFolder> m_folder;
};

void OutcomesTest::initTestCase()
{
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());
    QVERIFY(SimConstants::instance()->loadConstants().ok);
    QVERIFY(loadInputTables(*SimConstants::instance()).ok);
}

void OutcomesTest::init()
{
    SimConstants& k = *SimConstants::instance();
    QVERIFY(k.loadConstants().ok);
    k.runCount = 3;
    k.days = 100;
}

void OutcomesTest::totalsAddUpAndMatchTheRunSeries_data()
{
    QTest::addColumn<int>("absenteeism");
    QTest::addColumn<int>("jobs");
    QTest::newRow("no interventions") << 0 << 1;
    QTest::newRow("absenteeism with hospitalization, side by side") << 2 << 3;
}

// Regions and age groups add up to "all"; the either-virus and per-virus new
// infections are the daily differences of the run's cumulative series, which
// the run files and the averages are made of.
void OutcomesTest::totalsAddUpAndMatchTheRunSeries()
{
    QFETCH(int, absenteeism);
    QFETCH(int, jobs);
    SimConstants::instance()->absenteeismMode = absenteeism;
    const BatchRecord batch = run(jobs, true);
    QCOMPARE(batch.completedCount(), 3);
    for (const RunRecord& r : batch.runs) {
        const RunOutcomes& o = r.outcomes;
        // Every day of the run: a city that became active late runs on past
        // the batch's days, as the run files do.
        QCOMPARE(o.days(), r.series.length());
        QVERIFY(o.days() >= 100);
        QCOMPARE(o.regions(), SimConstants::instance()->cityCount);
        long long everInfected = 0;
        for (int day = 1; day <= o.days(); ++day) {
            for (const MeasureInfo& m : measureTable()) {
                long long byRegion = 0;
                for (int region = 0; region < o.regions(); ++region) {
                    long long byAge = 0;
                    for (int g = 0; g < AgeGroupCount; ++g)
                        byAge += o.value(day, region, m.measure, g);
                    QCOMPARE(byAge, o.value(day, region, m.measure, -1));
                    byRegion += byAge;
                }
                QCOMPARE(byRegion, o.value(day, -1, m.measure, -1));
            }
            QCOMPARE(o.value(day, -1, Measure::NewInfections, -1),
                     (long long)newOnDay(r.series.infectedTotal, day));
            QCOMPARE(o.value(day, -1, Measure::NewInfectionsV1, -1),
                     (long long)newOnDay(r.series.infectedP, day));
            QCOMPARE(o.value(day, -1, Measure::NewInfectionsV2, -1),
                     (long long)newOnDay(r.series.infectedS, day));
            // Every infection has symptoms or has none; one that passes on both
            // viruses at once is one infection, with both viruses' counts.
            const long long events = o.value(day, -1, Measure::NewSymptomatic, -1) +
                                     o.value(day, -1, Measure::NewAsymptomatic, -1);
            QVERIFY(events >= o.value(day, -1, Measure::NewInfections, -1));
            QVERIFY(events <= o.value(day, -1, Measure::NewInfectionsV1, -1) +
                                  o.value(day, -1, Measure::NewInfectionsV2, -1));
            everInfected += o.value(day, -1, Measure::NewInfections, -1);
            QCOMPARE(o.value(day, -1, Measure::CumulativeInfected, -1), everInfected);
            QVERIFY(o.value(day, -1, Measure::InHospital, -1) <=
                    o.value(day, -1, Measure::Absent, -1));
            QVERIFY(o.value(day, -1, Measure::HospitalAdmissions, -1) <=
                    o.value(day, -1, Measure::InHospital, -1));
        }
        QVERIFY(everInfected > 0);
    }
}

// Absence is counted only when absenteeism is on; hospital only with
// hospitalization; symptomatic cases are a share of the infections.
void OutcomesTest::absenceAndHospitalFollowTheSettings()
{
    const auto sum = [](const BatchRecord& b, Measure m) {
        long long n = 0;
        for (const RunRecord& r : b.runs)
            for (int d = 1; d <= r.outcomes.days(); ++d)
                n += r.outcomes.value(d, -1, m, -1);
        return n;
    };
    SimConstants::instance()->absenteeismMode = 0;
    const BatchRecord none = run(1, true);
    QCOMPARE(sum(none, Measure::Absent), 0LL);
    QCOMPARE(sum(none, Measure::InHospital), 0LL);
    const long long infections =
        sum(none, Measure::NewInfectionsV1) + sum(none, Measure::NewInfectionsV2);
    const long long symptomatic = sum(none, Measure::NewSymptomatic);
    QVERIFY(symptomatic > 0 && symptomatic < infections);

    SimConstants::instance()->absenteeismMode = 1;
    const BatchRecord absent = run(1, true);
    QVERIFY(sum(absent, Measure::Absent) > 0);
    QCOMPARE(sum(absent, Measure::InHospital), 0LL);
}

// The outcomes are counted by the passes that run anyway: asking for them
// changes no run.
void OutcomesTest::recordingChangesNoRun()
{
    SimConstants::instance()->absenteeismMode = 2;
    const BatchRecord without = run(2, false);
    const BatchRecord with = run(2, true);
    QCOMPARE(with.runs.size(), without.runs.size());
    for (std::size_t i = 0; i < with.runs.size(); ++i) {
        QVERIFY(without.runs[i].outcomes.empty());
        QCOMPARE(with.runs[i].series.infectedTotal, without.runs[i].series.infectedTotal);
        QCOMPARE(with.runs[i].series.infectedP, without.runs[i].series.infectedP);
        QCOMPARE(with.runs[i].population, without.runs[i].population);
    }
}

// The tidy table holds what the record holds, row by row, and the summary's
// attack rate is the table's last cumulative total over the population.
void OutcomesTest::tableAndSummaryAgree()
{
    SimConstants::instance()->absenteeismMode = 1;
    const BatchRecord batch = run(1, true);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(writeOutcomesCsv(buffer, batch, {{QStringLiteral("seed"), QStringLiteral("1")}}));
    const QList<QByteArray> lines = buffer.data().split('\n');
    QCOMPARE(lines[0], QByteArray("# seed,1\r"));
    QCOMPARE(lines[1], QByteArray("run,day,region,age_group,measure,value\r"));
    const int regions = batch.runs[0].outcomes.regions() + 1;
    const int rowsPerDay = regions * (AgeGroupCount + 1) * MeasureCount;
    int rows = 0;
    for (const RunRecord& r : batch.runs)
        rows += r.outcomes.days() * rowsPerDay;
    QCOMPARE(lines.size() - 3, rows); // and the empty piece after the last CRLF
    std::vector<double> attack;
    for (const QByteArray& line : lines.mid(2)) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() != 6)
            continue;
        const RunOutcomes& runs = batch.runs[std::size_t(f[0].toInt())].outcomes;
        const int region = f[2] == "all" ? -1 : f[2].toInt();
        int group = -1;
        for (int g = 0; g < AgeGroupCount; ++g)
            if (f[3] == ageGroupName(g))
                group = g;
        Measure measure = Measure::NewInfections;
        for (const MeasureInfo& m : measureTable())
            if (f[4] == m.name)
                measure = m.measure;
        QCOMPARE(f[5].toLongLong(), runs.value(f[1].toInt(), region, measure, group));
    }
    for (const RunRecord& r : batch.runs)
        attack.push_back(100.0 *
                         r.outcomes.value(r.outcomes.days(), -1, Measure::CumulativeInfected, -1) /
                         r.population);
    const OutcomeSummary s = summarizeOutcomes(batch, DefaultBedsPer100k);
    QCOMPARE(s.runs, 3);
    std::sort(attack.begin(), attack.end());
    QCOMPARE(s.attackRate.median, attack[1]);
    QCOMPARE(s.attackRate.lowest, attack[0]);
    QCOMPARE(s.attackRate.highest, attack[2]);
    QVERIFY(s.workdaysLost.median > 0);
    QCOMPARE(outcomesTable(s).size(), 10);
}

// docs/outputs.md says what each measure counts, in the table's own words.
void OutcomesTest::everyMeasureDocumented()
{
    QFile file(QStringLiteral(FLU_SOURCE_DIR "/docs/outputs.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(file.readAll());
    for (const MeasureInfo& m : measureTable()) {
        const QString row =
            QStringLiteral("| `%1` | %2 |").arg(QLatin1String(m.name), QString::fromUtf8(m.counts));
        QVERIFY2(doc.contains(row), qPrintable(row));
    }
    for (int g = 0; g < AgeGroupCount; ++g)
        QVERIFY(doc.contains(QStringLiteral("`%1`").arg(QLatin1String(ageGroupName(g)))));
}

QTEST_GUILESS_MAIN(OutcomesTest)
#include "tst_outcomes.moc"
