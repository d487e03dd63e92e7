// What the runner reports beyond its short summary: the figures table, the
// CSV table, the comparison with an earlier batch, and the sidecar beside
// each saved series.

#include "RunnerFolder.h"

#include <QRegularExpression>
#include <QtTest>

#include "dynamics/BatchReport.h"
#include "results/SeriesFile.h"
#include "results/SeriesSidecar.h"

namespace {

// A file that cannot be opened comes back as a table without rows that carries an error text, so
// callers check the error before they use the rows.
CsvTable readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CsvTable{{}, {}, {}, QStringLiteral("cannot open")};
    return readCsv(file);
}

// Column `c` (from 0) of a tab-separated statistics file, without its header.
QVector<long long> column(const QByteArray& file, int c)
{
    QVector<long long> values;
    const QList<QByteArray> lines = file.split('\n');
    // Starts at 1 to pass over the header line.
    for (int i = 1; i < lines.size(); ++i) {
        // simplified() trims the line and turns each stretch of white space, tabs included, into
        // one blank, which is why the split below is on a blank. It suits files whose fields are
        // never empty: an empty field would vanish and shift the later ones to the left.
        const QByteArray line = lines[i].simplified();
        const QList<QByteArray> fields = line.split(' ');
        // Skips the empty piece after the last line end, and lines too short to have the column.
        // The result can therefore be shorter than the file, and callers compare sizes or rely on
        // every line being complete.
        if (!line.isEmpty() && fields.size() > c)
            values << fields[c].toLongLong();
    }
    return values;
}

} // namespace

// The tests check one output of the runner against another, such as the CSV table against the run
// files or the printed lines against the tables, so that few simulated figures are written down
// here. The small "tiny" fixture keeps the many batches quick to run.
class RunnerReport : public QObject {
    Q_OBJECT
private slots:
    void summaryAndCsv();
    void outcomesTableAndSummary();
    void outcomesOptionsRefused_data();
    void outcomesOptionsRefused();
    void outcomesComparedRunByRun();
    void comparesWithAnEarlierBatch();
    void refusesAnUnpairedBatch_data();
    void refusesAnUnpairedBatch();
    void sidecarBesideSavedSeries();
    void sidecarPaths_data();
    void sidecarPaths();
};

// The same three runs are reported in four places: the printed table, the CSV file's settings, the
// CSV file's rows and the statistics files. The test follows the figures from one to the next.
void RunnerReport::summaryAndCsv()
{
    RunnerFolder folder(QStringLiteral("tiny"));
    const auto r = folder.run({"--quiet", "--runs", "3", "--summary", "--csv", "out.csv"});
    QCOMPARE(r.exitCode, 0);
    // The short summary stays; the table follows it.
    QVERIFY(r.out.contains("either virus:"));
    QVERIFY2(r.out.contains("Runs: 3; population"), qPrintable(r.out));
    for (const char* row : {"Virus 1 ", "Virus 2 ", "Either virus "})
        QVERIFY2(r.out.contains(row), qPrintable(r.out));

    const CsvTable table = readTable(folder.path("out.csv"));
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    // The day, three averages and one column for each of the three runs: 1 + 3 + 3 = 7.
    QCOMPARE(table.columns.size(), 7);
    QCOMPARE(settingValue(table.settings, "runs"), QStringLiteral("3"));
    QVERIFY(settingValue(table.settings, "program").startsWith("Flu EPIVEX "));
    QCOMPARE(settingValue(table.settings, "input_checksum").size(), 64);
    // The planners' summary of the same runs, as --summary printed it.
    const QString attack = settingValue(table.settings, "outcome_attack_rate_percent");
    QVERIFY(!attack.isEmpty());
    const QStringList printed = r.out.split(QLatin1Char('\n'));
    // Finds the printed line by its label, whatever its indentation.
    const auto line = std::find_if(printed.begin(), printed.end(), [](const QString& l) {
        return l.trimmed().startsWith(QStringLiteral("Attack rate, %"));
    });
    // The blank before the figure makes it match as a whole: without it, 2.5 would also be found
    // at the end of 12.5.
    QVERIFY2(line != printed.end() && line->endsWith(QStringLiteral(" ") + attack),
             qPrintable(r.out));
    QCOMPARE(settingValue(table.settings, "outcome_runs"), QStringLiteral("3"));
    // The averages are the batch summary's columns; the run columns the runs' files.
    const QByteArray summary = folder.read("output_general_stats.txt");
    const QVector<long long> days = column(summary, 0);
    // The row count is settled before the loops below index the rows by day.
    QCOMPARE(int(table.rows.size()), days.size());
    // The averages stand at the same places, 1 to 3, in both files, so one index serves for both.
    for (int c = 1; c <= 3; ++c) {
        const QVector<long long> averaged = column(summary, c);
        for (int d = 0; d < days.size(); ++d)
            QCOMPARE(table.rows[d][c], averaged[d]);
    }
    // The run files are cumulative while the CSV's run columns, from column 4 on, hold new
    // infections by day. Each day is therefore the difference from the day before, and the first
    // day is taken as it is: a cumulative 2, 5, 9 must appear as 2, 3, 4.
    for (int run = 0; run < 3; ++run) {
        const QVector<long long> cumulative = column(
            folder.read(QStringLiteral("Run_no%1_output_general_stats.txt").arg(run).toLatin1()),
            2);
        for (int d = 0; d < days.size(); ++d)
            QCOMPARE(table.rows[d][4 + run], cumulative[d] - (d > 0 ? cumulative[d - 1] : 0));
    }
}

// --outcomes writes the tidy table with the batch's settings first; its
// either-virus new infections are the run files' daily differences; --summary
// adds the planners' table against the beds given.
void RunnerReport::outcomesTableAndSummary()
{
    RunnerFolder folder(QStringLiteral("tiny"));
    // The 300 beds must come back in the heading of the printed table, which shows that the option
    // reached the summary.
    const auto r = folder.run({"--quiet", "--runs", "2", "--absenteeism", "abs", "--summary",
                               "--beds-per-100k", "300", "--outcomes", "outcomes.csv"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("Outcomes of 2 run(s): median (10th to 90th percentile) [lowest to "
                            "highest]; beds: 300 per 100,000 people"),
             qPrintable(r.out));
    for (const char* row : {"Attack rate, %", "Symptomatic cases", "Peak beds in use",
                            "Days over capacity", "Workdays lost"})
        QVERIFY2(r.out.contains(row), qPrintable(r.out));

    const QList<QByteArray> lines = folder.read("outcomes.csv").split('\n');
    // The settings come first as lines with a leading #, and their number may change, so the
    // header is found by passing over them.
    int header = 0;
    while (header < lines.size() && lines[header].startsWith('#'))
        ++header;
    QVERIFY(lines[0].startsWith("# program,Flu EPIVEX "));
    // The line end in front ties the setting to the start of a line.
    QVERIFY(folder.read("outcomes.csv").contains("\r\n# scenario,"));
    QCOMPARE(lines[header], QByteArray("run,day,region,age_group,measure,value\r"));
    // Values are appended in the order of the file's lines, so position d stands for a day only as
    // long as each run's days are written in ascending order.
    QMap<int, QVector<long long>> newInfections; // by run, day by day
    for (const QByteArray& line : lines.mid(header + 1)) {
        const QList<QByteArray> f = line.trimmed().split(',');
        // Every day has many rows: by region, age group and measure. Taking "all" for both region
        // and age group leaves one row per run and day; adding the finer rows would count the same
        // infections again.
        if (f.size() == 6 && f[2] == "all" && f[3] == "all" && f[4] == "new_infections")
            newInfections[f[0].toInt()] << f[5].toLongLong();
    }
    // Checked before the map is indexed, because operator[] would quietly add an empty list for a
    // run that is absent from the table.
    QCOMPARE(newInfections.keys(), (QList<int>{0, 1}));
    for (int run = 0; run < 2; ++run) {
        const QVector<long long> cumulative = column(
            folder.read(QStringLiteral("Run_no%1_output_general_stats.txt").arg(run).toLatin1()),
            2);
        QCOMPARE(newInfections[run].size(), cumulative.size());
        for (int d = 0; d < cumulative.size(); ++d)
            QCOMPARE(newInfections[run][d], cumulative[d] - (d > 0 ? cumulative[d - 1] : 0));
    }
}

void RunnerReport::outcomesOptionsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("no beds") << QStringList{"--beds-per-100k", "0"} << 2
                             << "--beds-per-100k takes a number above 0";
    QTest::newRow("beds as words")
        << QStringList{"--beds-per-100k", "many"} << 2 << "--beds-per-100k takes a number above 0";
    // The dot is the runner's own folder, which cannot be opened as a file. This is an output
    // failure, hence exit code 1 and not 2, but it has to be found before the runs and not after
    // them.
    QTest::newRow("outcomes into a folder")
        << QStringList{"--outcomes", "."} << 1 << "nothing was run (--outcomes -";
}

// Refused before any run, with what was wrong.
void RunnerReport::outcomesOptionsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    RunnerFolder folder(QStringLiteral("tiny"));
    QStringList all{"--quiet"};
    all << arguments;
    const auto r = folder.run(all);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

// --compare-outcomes pairs the runs of two batches: the infections averted
// are the earlier run files' totals minus this batch's, run by run; a batch
// of other runs is refused before it starts.
void RunnerReport::outcomesComparedRunByRun()
{
    RunnerFolder folder(QStringLiteral("tiny"));
    QCOMPARE(folder.run({"--quiet", "--runs", "2", "--outcomes", "without.csv"}).exitCode, 0);
    // Reads the last cumulative value in a run's file as it is on the disk at the time of the
    // call, so the answer belongs to whichever batch ran last in this folder.
    const auto everInfected = [&folder](int run) {
        return column(folder.read(
                          QStringLiteral("Run_no%1_output_general_stats.txt").arg(run).toLatin1()),
                      2)
            .last();
    };
    // Has to be read before the second batch, which writes files of the same names over these.
    const long long before[2] = {everInfected(0), everInfected(1)};
    const auto r = folder.run(
        {"--quiet", "--runs", "2", "--vaccinate", "both", "--compare-outcomes", "without.csv"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("Averted, there minus here, over 2 paired run(s)"), qPrintable(r.out));
    // Averted is the earlier total minus the later one, averaged over the pairs. With 120 and 110
    // before and 100 and 95 now, that is (20 + 15) / 2 = 17.5. Dividing by 2.0 keeps the half.
    const double mean = ((before[0] - everInfected(0)) + (before[1] - everInfected(1))) / 2.0;
    // Captures the figure between the label and the opening bracket. The sign is optional because
    // a measure can also make things worse.
    const QRegularExpression people(QStringLiteral("People infected +(-?[0-9.]+) \\("));
    const QRegularExpressionMatch m = people.match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    // The mean of two whole numbers ends in .0 or .5, so one decimal shows it without rounding.
    QCOMPARE(m.captured(1), QString::number(mean, 'f', 1));
    QVERIFY(mean > 0); // vaccination averts infections in these runs

    const auto refused =
        folder.run({"--quiet", "--runs", "3", "--compare-outcomes", "without.csv"});
    QCOMPARE(refused.exitCode, 3);
    QVERIFY2(refused.err.contains("the batches differ in runs (2 and 3)"), qPrintable(refused.err));
    // A statistics file exists and can be read but has another layout, so the refusal must come
    // from the content and not from opening the file.
    const auto notATable = folder.run(
        {"--quiet", "--runs", "2", "--compare-outcomes", "Run_no0_output_general_stats.txt"});
    QCOMPARE(notATable.exitCode, 3);
    QVERIFY2(notATable.err.contains("it is not an outcomes table"), qPrintable(notATable.err));
}

void RunnerReport::comparesWithAnEarlierBatch()
{
    RunnerFolder folder(QStringLiteral("tiny"));
    // The first batch leaves the table that the second is compared with. The two differ in
    // vaccination alone, so run i of one can be paired with run i of the other.
    QCOMPARE(folder.run({"--quiet", "--runs", "3", "--csv", "without.csv"}).exitCode, 0);
    const auto r = folder.run({"--quiet", "--runs", "3", "--vaccinate", "both", "--csv", "with.csv",
                               "--compare-to", "without.csv"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("of 3 paired runs"), qPrintable(r.out));

    // The line says what the two tables say run by run.
    const CsvTable without = readTable(folder.path("without.csv"));
    const CsvTable with = readTable(folder.path("with.csv"));
    // The expected lines are worked out from the two tables as read back from the disk, with the
    // functions of BatchReport. The test thus shows that printout and files agree; it does not
    // check the arithmetic of those functions.
    const PairedComparison c =
        comparePaired(without.settings, curvesOfTable(without), with.settings, curvesOfTable(with));
    QVERIFY(c.error.isEmpty());
    QVERIFY2(r.out.contains(comparisonLine(c)), qPrintable(r.out));
    // The line end is part of the text looked for, so an averted count of 5 does not pass for 50.
    for (std::size_t i = 0; i < c.runNumbers.size(); ++i)
        QVERIFY(r.out.contains(
            QStringLiteral("  run %1: %2\n").arg(c.runNumbers[i]).arg(c.averted[i])));
}

// Each pair of batches differs in one setting, and the message has to name that one.
void RunnerReport::refusesAnUnpairedBatch_data()
{
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("now");
    QTest::addColumn<QString>("message");
    QTest::newRow("other seed") << QStringList{"--runs", "2"}
                                << QStringList{"--runs", "2", "--seed", "7"} << "differ in seed";
    QTest::newRow("other run count")
        << QStringList{"--runs", "2"} << QStringList{"--runs", "3"} << "differ in runs";
    QTest::newRow("other days") << QStringList{"--runs", "2"}
                                << QStringList{"--runs", "2", "--days", "9"} << "differ in days";
    // An empty list means that no earlier batch is run, so the table named by --compare-to does
    // not exist.
    QTest::newRow("no table") << QStringList() << QStringList{"--runs", "2"} << "cannot read";
}

void RunnerReport::refusesAnUnpairedBatch()
{
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, now);
    QFETCH(QString, message);
    RunnerFolder folder(QStringLiteral("tiny"));
    if (!earlier.isEmpty()) {
        QCOMPARE(folder.run(QStringList{"--quiet", "--csv", "earlier.csv"} + earlier).exitCode, 0);
        // The earlier batch wrote a summary of its own. It is removed so that a summary found at
        // the end can only come from the batch that should have been refused.
        QFile::remove(folder.path("output_general_stats.txt"));
    }
    const auto r = folder.run(QStringList{"--quiet", "--compare-to", "earlier.csv"} + now);
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Refused before anything ran.
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

void RunnerReport::sidecarBesideSavedSeries()
{
    RunnerFolder folder(QStringLiteral("tiny"));
    const auto r = folder.run({"--quiet", "--runs", "2", "--seed", "99", "--save-series", "saved"});
    QCOMPARE(r.exitCode, 0);
    const QDir saved(folder.path("saved"));
    // The pattern leaves out the .json sidecars, which stand in the same folder.
    const QStringList files = saved.entryList({"*.data"}, QDir::Files);
    QCOMPARE(files.size(), 3);
    for (const QString& name : files) {
        const QString path = saved.filePath(name);
        // The series file keeps its format: the count and the values, nothing else.
        QVector<double> values;
        QCOMPARE(readSeriesFile(path, values), SeriesReadStatus::Ok);
        // Four bytes for the count and eight for each value: seven values make 4 + 8 * 7 = 60
        // bytes. Anything added to the format would change the size.
        QCOMPARE(QFileInfo(path).size(), 4 + 8 * values.size());

        SeriesSidecar sidecar;
        QCOMPARE(readSidecar(path, sidecar), SidecarStatus::Read);
        QCOMPARE(sidecar.seed, 99);
        QCOMPARE(sidecar.runs, 2);
        QCOMPARE(sidecar.completedRuns, 2);
        // One population figure for each of the two runs.
        QCOMPARE(sidecar.population.size(), 2);
        QVERIFY(sidecar.population[0] > 0);
        QVERIFY(!sidecar.programVersion.isEmpty());
        QCOMPARE(sidecar.inputChecksum.size(), 64);
        // The seed and the run count are also kept as text among the settings, and must agree with
        // the sidecar's own fields.
        QVERIFY(sidecar.settings.contains(qMakePair(QStringLiteral("seed"), QStringLiteral("99"))));
        QVERIFY(sidecar.settings.contains(qMakePair(QStringLiteral("runs"), QStringLiteral("2"))));
        // The sidecar must name the series it stands beside. The third file, Virus_Total_, is the
        // one that falls through to "either virus".
        QVERIFY(sidecar.series == (name.startsWith("Virus_1_")   ? "virus 1"
                                   : name.startsWith("Virus_2_") ? "virus 2"
                                                                 : "either virus"));
    }
}

void RunnerReport::sidecarPaths_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("sidecar");
    QTest::newRow("data file") << "/a/Virus_1_H1N1_Mon Dec 14 09_16_09 2026.data"
                               << "/a/Virus_1_H1N1_Mon Dec 14 09_16_09 2026.json";
    QTest::newRow("no extension") << "/a/series"
                                  << "/a/series.json";
    // The dot belongs to the folder, not to the file. Cutting the whole path at its last dot would
    // give /a.json, outside the folder.
    QTest::newRow("dot in the folder") << "/a.b/series"
                                       << "/a.b/series.json";
    // Only the last extension is replaced, so the v1 stays part of the name.
    QTest::newRow("two dots") << "/a/s.v1.data"
                              << "/a/s.v1.json";
}

// Works on the path text alone; none of these files has to exist.
void RunnerReport::sidecarPaths()
{
    QFETCH(QString, series);
    QFETCH(QString, sidecar);
    QCOMPARE(sidecarPath(series), sidecar);
}

QTEST_GUILESS_MAIN(RunnerReport)
#include "tst_runnerreport.moc"
