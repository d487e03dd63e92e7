// What a batch's report says, checked against the run files a batch of the
// tiny world writes: summary figures, the exported table read back, and the
// paired comparison of two batches.

#include "dynamics/Batch.h"
#include "dynamics/BatchReport.h"
#include "dynamics/SimulationHost.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"

#include "RecordingHost.h"
#include "TestFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>

#include <clocale>

// Runs small batches and holds what the report code makes of them against figures worked out
// separately, from the run files or by hand. The folder, constants and input tables are loaded
// once. The settings live in the shared SimConstants record, which is put back to a known state
// before each test because a test may change it and executeBatch gets its settings from there. The
// batch tests then go from BatchRecord through curvesOf to figures, table or comparison, while the
// others build small curves directly and need no run. The declaration here lets test tables carry
// std::vector<double> columns.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// A run's daily-totals file: per day its population and the cumulative
// infected with either virus, virus 1 and virus 2.
struct RunFile {
    // Index d - 1 holds day d in all four, and the infected columns are cumulative, so a day's new
    // infections are a difference of neighbours.
    QVector<int> population, total, virus1, virus2;
};

// Looks in the current directory. A file that cannot be opened gives empty columns, not an error,
// so a caller that divides by the population must check for that first.
RunFile readRunFile(int run)
{
    RunFile f;
    QFile file(QStringLiteral("Run_no%1_output_general_stats.txt").arg(run));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return f;
    QTextStream in(&file);
    in.readLine(); // header
    while (!in.atEnd()) {
        // Splitting on runs of whitespace makes several tabs between two columns count as one
        // separator.
        const QStringList v = in.readLine().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        // Field 5 is read below, so a shorter line, such as a blank one at the end, has to be
        // dropped before the indexing.
        if (v.size() < 6)
            continue;
        f.population << v[1].toInt();
        f.total << v[2].toInt();
        f.virus1 << v[3].toInt();
        f.virus2 << v[5].toInt();
    }
    return f;
}

// Worked out from a cumulative column of the run file: people infected over
// `days`, and the first day of the most new infections with that number.
struct HandFigures {
    int infected = 0;
    int peakDay = 0;
    int peakHeight = 0;
};

// For {5, 9, 20} over 3 days the daily numbers are 5, 4 and 11, which gives 20 infected and a peak
// of 11 on day 3. A series shorter than `days` is counted up to its end, a longer one is cut at
// `days`.
HandFigures byHand(const QVector<int>& cumulative, int days)
{
    HandFigures h;
    for (int d = 1; d <= days && d <= cumulative.size(); ++d) {
        // Day 1 has no day before it, so its cumulative value is already its daily number.
        const int daily = cumulative[d - 1] - (d > 1 ? cumulative[d - 2] : 0);
        h.infected += daily;
        // The strict comparison keeps the earliest of several equally high days. A series without
        // infections leaves the peak day at 0, which is no day of the run.
        if (daily > h.peakHeight) {
            h.peakHeight = daily;
            h.peakDay = d;
        }
    }
    return h;
}

QByteArray csvOf(const BatchCurves& curves, const BatchSettings& settings)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeCsv(buffer, curves, settings);
    return buffer.data();
}

CsvTable tableOf(const QByteArray& bytes)
{
    QBuffer buffer;
    // QBuffer ignores setData while it is open, so the bytes go in before open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readCsv(buffer);
}

} // namespace

class BatchReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void figuresAgreeWithRunFiles();
    void csvReadsBackAsPlotted();
    void csvRecords_data();
    void csvRecords();
    void pairedComparison();
    void pairingNeedsSameSeedRunsAndDays_data();
    void pairingNeedsSameSeedRunsAndDays();
    void spread_data();
    void spread();
    void dailyBand_data();
    void dailyBand();
    void pairedDaysByRunNumber();

private:
    // Owned by the test object so that the folder outlasts all tests, and built in initTestCase,
    // where a failure can be reported.
    std::unique_ptr<TestFolder> m_folder;
};

void BatchReportTest::initTestCase()
{
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());
    QVERIFY(SimConstants::instance()->loadConstants().ok);
    QVERIFY(loadInputTables(*SimConstants::instance()).ok);
}

// QtTest calls this before each test function and data row. Without it the vaccination switched on
// in pairedComparison would carry over into later batches. Three runs and seed 12345 are also
// written into the expectations below, so changing them here means changing those too.
void BatchReportTest::init()
{
    SimConstants& k = *SimConstants::instance();
    k.runCount = 3;
    k.seed = 12345;
    k.vaccinateP = 0;
    k.vaccinateS = 0;
}

void BatchReportTest::figuresAgreeWithRunFiles()
{
    const int days = SimConstants::instance()->days;
    RecordingHost host;
    const BatchRecord batch = executeBatch(SimConstants::instance()->settings(), &host, 1);
    const BatchFigures f = figuresOf(curvesOf(batch, days));
    QCOMPARE(f.runs, 3);

    // The arrays are indexed by curve (virus 1, virus 2, total), and each vector in them gets one
    // value per run.
    QVector<double> population, share[3], peakDay[3], peakHeight[3];
    for (int r = 0; r < 3; ++r) {
        const RunFile file = readRunFile(r);
        QVERIFY(!file.population.isEmpty());
        population << file.population.first();
        // Same order as `curves` further down; the two lists are matched by index alone.
        const QVector<int>* columns[3] = {&file.virus1, &file.virus2, &file.total};
        for (int c = 0; c < 3; ++c) {
            const HandFigures h = byHand(*columns[c], days);
            share[c] << double(h.infected) / file.population.first();
            peakDay[c] << h.peakDay;
            peakHeight[c] << h.peakHeight;
        }
    }
    // Takes the values by copy because it sorts them to find lowest and highest. Adding 1 to both
    // means keeps qFuzzyCompare usable when a mean is 0, as it may be for a virus that infects
    // nobody. A failed check leaves the lambda only, but still marks the test as failed.
    const auto check = [](const Spread& s, QVector<double> v, const char* what) {
        std::sort(v.begin(), v.end());
        const double mean = (v[0] + v[1] + v[2]) / 3;
        QVERIFY2(qFuzzyCompare(1 + s.mean, 1 + mean), what);
        QVERIFY2(s.lowest == v[0], what);
        QVERIFY2(s.highest == v[2], what);
    };
    check(f.population, population, "population");
    const CurveFigures* curves[3] = {&f.virus1, &f.virus2, &f.total};
    for (int c = 0; c < 3; ++c) {
        check(curves[c]->shareInfected, share[c], "share infected");
        check(curves[c]->peakDay, peakDay[c], "peak day");
        check(curves[c]->peakHeight, peakHeight[c], "peak height");
    }
    // The tiny world has an epidemic to sum up.
    QVERIFY(f.total.peakHeight.highest > 0);
    QVERIFY(f.total.shareInfected.mean > 0 && f.total.shareInfected.mean <= 1);
    QCOMPARE(figuresTable(f).size(), 5);
}

void BatchReportTest::csvReadsBackAsPlotted()
{
    // A locale with a decimal comma must not change a number.
    const QLocale previous;
    // Qt and the C library keep separate locales, so both are switched before the numbers are
    // written.
    QLocale::setDefault(QLocale(QLocale::German));
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    const int days = SimConstants::instance()->days;
    RecordingHost host;
    const BatchRecord batch = executeBatch(SimConstants::instance()->settings(), &host, 2);
    // Fills the host with the averages that the table's columns are compared with below.
    QVERIFY(summarizeBatch(batch, days, &host));
    const BatchCurves curves = curvesOf(batch, days);
    const QByteArray bytes = csvOf(curves, settingsOf(*SimConstants::instance()));
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previous);

    const CsvTable table = tableOf(bytes);
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(table.columns, (QStringList{"day", "average_total", "average_virus_1",
                                         "average_virus_2", "run_0", "run_1", "run_2"}));
    QCOMPARE(int(table.rows.size()), days);
    QCOMPARE(settingValue(table.settings, "seed"), QStringLiteral("12345"));
    QCOMPARE(settingValue(table.settings, "runs"), QStringLiteral("3"));
    QCOMPARE(settingValue(table.settings, "reproduction_number_virus_1"), QStringLiteral("1.8"));
    for (int d = 1; d <= days; ++d) {
        // Rows start at day 1, so day d is in row d - 1, and column 0 repeats the day number.
        const std::vector<long long>& row = table.rows[d - 1];
        QCOMPARE(row[0], d);
        // The averaged columns are the values the window plots.
        QCOMPARE(double(row[1]), host.total.value(d));
        QCOMPARE(double(row[2]), host.virus1.value(d));
        QCOMPARE(double(row[3]), host.virus2.value(d));
        // The day and three averages take columns 0 to 3, so run r is found in column 4 + r.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(row[4 + r], curves.runs[r].total[d - 1]);
    }
    // Every record ends in CRLF, and the settings come first.
    QVERIFY(bytes.startsWith("# seed,12345\r\n"));
    QCOMPARE(bytes.count("\r\n"), bytes.count("\n"));
    QVERIFY(!bytes.contains("1,8"));
}

void BatchReportTest::csvRecords_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("plain") << "H1N1" << QByteArray("# name,H1N1\r\n");
    QTest::newRow("comma") << "a,b" << QByteArray("# name,\"a,b\"\r\n");
    // A value with quotes is wrapped in quotes and its own are doubled, so the closing one follows
    // a doubled pair and three stand in a row.
    QTest::newRow("quote") << "say \"hi\"" << QByteArray("# name,\"say \"\"hi\"\"\"\r\n");
    QTest::newRow("not ASCII") << QString::fromUtf8("Zürich")
                               << QByteArray("# name,Z\xc3\xbcrich\r\n");
}

void BatchReportTest::csvRecords()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, record);
    // With no runs to export, the single setting is the first record, and the reading below must
    // undo the quoting to get the value back.
    const QByteArray bytes = csvOf(BatchCurves{}, {{"name", value}});
    QVERIFY(bytes.startsWith(record));
    const CsvTable table = tableOf(bytes);
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(settingValue(table.settings, "name"), value);
}

// Both batches have the same seed and number of runs, so run r of one is compared with run r of
// the other and vaccination is the setting that differs.
void BatchReportTest::pairedComparison()
{
    SimConstants& k = *SimConstants::instance();
    const int days = k.days;
    RecordingHost host;
    const BatchRecord without = executeBatch(SimConstants::instance()->settings(), &host, 1);
    QVector<int> withoutFile;
    // Must come before the second batch, which writes run files of the same names.
    for (int r = 0; r < 3; ++r)
        withoutFile << byHand(readRunFile(r).total, days).infected;
    // Taken before vaccination is switched on, so that it describes the batch just run.
    const BatchSettings withoutSettings = settingsOf(k);

    k.vaccinateP = 1;
    k.vaccinateS = 1;
    const BatchRecord with = executeBatch(SimConstants::instance()->settings(), &host, 1);
    QVector<int> withFile;
    for (int r = 0; r < 3; ++r)
        withFile << byHand(readRunFile(r).total, days).infected;
    const BatchSettings withSettings = settingsOf(k);

    // From the exported table of the earlier batch, as the runner reads it.
    const CsvTable earlier = tableOf(csvOf(curvesOf(without, days), withoutSettings));
    // The earlier batch comes through its exported table and the current one straight from memory,
    // so this also checks that the table keeps what pairing needs.
    const PairedComparison c =
        comparePaired(earlier.settings, curvesOfTable(earlier), withSettings, curvesOf(with, days));
    QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
    QCOMPARE(c.runNumbers, (std::vector<int>{0, 1, 2}));
    std::vector<double> averted;
    for (int r = 0; r < 3; ++r)
        averted.push_back(withoutFile[r] - withFile[r]);
    // Averted is without minus with: 40 infected without vaccination and 25 with it give 15, and a
    // negative number means more were infected with it.
    QCOMPARE(c.averted, averted);
    const Spread s = spreadOf(averted);
    QCOMPARE(comparisonLine(c),
             QStringLiteral("averted: mean %1, lowest %2, highest %3 of 3 paired runs")
                 .arg(QString::number(s.mean, 'f', 1))
                 .arg(s.lowest)
                 .arg(s.highest));

    // A batch against itself averts nothing in every run.
    const PairedComparison same =
        comparePaired(withSettings, curvesOf(with, days), withSettings, curvesOf(with, days));
    QCOMPARE(same.averted, (std::vector<double>{0, 0, 0}));
}

void BatchReportTest::pairingNeedsSameSeedRunsAndDays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("other");
    QTest::newRow("seed") << "seed"
                          << "12346";
    QTest::newRow("runs") << "runs"
                          << "4";
    QTest::newRow("days") << "days"
                          << "21";
}

void BatchReportTest::pairingNeedsSameSeedRunsAndDays()
{
    QFETCH(QString, name);
    QFETCH(QString, other);
    BatchSettings a{{"seed", "12345"}, {"runs", "3"}, {"days", "20"}};
    BatchSettings b = a;
    // Changes just the setting under test, so the error can be put down to it.
    for (BatchSetting& s : b)
        if (s.name == name)
            s.value = other;
    BatchCurves curves;
    // The same single run stands on both sides, so a partner exists and the refusal must come from
    // the settings.
    curves.runs.push_back(RunCurve{0, 10, {}, {}, {1}});
    const PairedComparison c = comparePaired(a, curves, b, curves);
    QVERIFY(c.error.contains(name));
    QVERIFY(c.runNumbers.empty());
    // The counterpart: equal settings with the same curves are accepted.
    QVERIFY(comparePaired(a, curves, a, curves).error.isEmpty());
}

void BatchReportTest::spread_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    // No values give zeros instead of a division by zero.
    QTest::newRow("none") << std::vector<double>{} << 0.0 << 0.0 << 0.0;
    QTest::newRow("one") << std::vector<double>{4} << 4.0 << 4.0 << 4.0;
    QTest::newRow("three") << std::vector<double>{3, -1, 10} << 4.0 << -1.0 << 10.0;
}

void BatchReportTest::spread()
{
    QFETCH(std::vector<double>, values);
    QFETCH(double, mean);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    const Spread s = spreadOf(values);
    QCOMPARE(s.mean, mean);
    QCOMPARE(s.lowest, lowest);
    QCOMPARE(s.highest, highest);
}

void BatchReportTest::dailyBand_data()
{
    QTest::addColumn<std::vector<double>>("values"); // one day, one value per run
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<bool>("percentiles");
    QTest::newRow("two runs: lowest to highest")
        << std::vector<double>{7, 3} << 3.0 << 7.0 << false;
    // Percentiles would give 1.8 and 5.8 here, so this row fixes that nine runs are still too few
    // for them.
    QTest::newRow("nine runs: still lowest to highest")
        << std::vector<double>{5, 1, 9, 2, 2, 2, 2, 2, 2} << 1.0 << 9.0 << false;
    // Ranks run from 0 to 9 over the sorted values. The 10th percentile is at rank 0.9, between 1
    // and 2, hence 1.9; the 90th is at rank 8.1, between 9 and 10, hence 9.1.
    QTest::newRow("ten runs: 10th to 90th percentile")
        << std::vector<double>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1} << 1.9 << 9.1 << true;
    // With ranks 0 to 10 the percentiles fall on ranks 1 and 9 exactly, and the outlier of 100
    // stays outside the band.
    QTest::newRow("eleven runs: percentiles on a rank")
        << std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100} << 1.0 << 9.0 << true;
}

void BatchReportTest::dailyBand()
{
    QFETCH(std::vector<double>, values);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(bool, percentiles);
    BatchCurves curves;
    curves.days = 2;
    for (double v : values) {
        RunCurve run;
        // Day 1 is 0 in all runs, so its band must close to 0 at both ends, while day 2 carries
        // the row's values.
        run.virus2 = {0, int(v)};
        curves.runs.push_back(run);
    }
    const DailyBand band = bandOf(curves, &RunCurve::virus2);
    QCOMPARE(band.percentiles, percentiles);
    QCOMPARE(band.lower.size(), std::size_t(2));
    QCOMPARE(band.upper.size(), std::size_t(2));
    QCOMPARE(band.lower[0], 0.0);
    QCOMPARE(band.upper[0], 0.0);
    QCOMPARE(band.lower[1], lower);
    QCOMPARE(band.upper[1], upper);
}

// Runs pair by their number; a run completed in one batch only has no partner.
void BatchReportTest::pairedDaysByRunNumber()
{
    const auto curves = [](std::vector<std::pair<int, std::vector<int>>> runs) {
        BatchCurves c;
        c.days = 3;
        for (auto& [number, total] : runs) {
            RunCurve run;
            run.runNumber = number;
            run.total = total;
            c.runs.push_back(run);
        }
        return c;
    };
    // Run 1 is missing from the current batch and drops out. The others stand in a different order
    // there, so pairing by position would give wrong differences.
    const BatchCurves earlier = curves({{0, {4, 8, 2}}, {1, {9, 9, 9}}, {2, {6, 6, 0}}});
    const BatchCurves current = curves({{2, {1, 6, 3}}, {0, {4, 2, 0}}});
    const PairedDays paired = pairedDays(earlier, current);
    QCOMPARE(paired.runNumbers, (std::vector<int>{2, 0}));
    // Earlier minus current, in the current batch's order: run 2 gives 6 - 1, 6 - 6 and 0 - 3, run
    // 0 gives 4 - 4, 8 - 2 and 2 - 0.
    QCOMPARE(paired.difference, (std::vector<std::vector<double>>{{5, 0, -3}, {0, 6, 2}}));
    QCOMPARE(paired.mean, (std::vector<double>{2.5, 3, -0.5}));
    // Two pairs are too few for percentiles, so the band goes from the lower to the higher
    // difference of each day.
    QCOMPARE(paired.band.lower, (std::vector<double>{0, 0, -3}));
    QCOMPARE(paired.band.upper, (std::vector<double>{5, 6, 2}));
}

QTEST_GUILESS_MAIN(BatchReportTest)
#include "tst_batchreport.moc"
