// flu-epivex-cli as a user meets it: option errors, input errors, output
// failures and the files a batch leaves behind.

#include "RunnerFolder.h"

#include <QtTest>

#include "results/SeriesFile.h"

// Each test starts the program in a RunnerFolder of its own and judges it by what a user gets: the
// exit code, the two output streams and the files left behind. The exit codes expected here are 0
// for success, 1 for an output that cannot be written, 2 for wrong arguments and 3 for inputs that
// are missing or refused.
class Runner : public QObject {
    Q_OBJECT
private slots:
    void usageErrors_data();
    void usageErrors();
    void inputErrors_data();
    void inputErrors();
    void checkPrintsWhatWasLoaded();
    void fileNamesOfLaterRunsAndCities();
    void outputFailureIsReported();
    void progressGoesToStandardError();
    void savesTheAveragedSeries();
    void shippedBaselineIsAnUnmodifiedRun();
    void workdirStandsForTheCurrentFolder_data();
    void workdirStandsForTheCurrentFolder();
};

void Runner::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("missing value") << QStringList{"--days"} << "Missing value after '--days'";
    // Several of the number rows sit just outside the limit their message names, so a limit moved
    // by one step shows up: 0 for 1 to 10000, 101 for 0 to 100, 0 for greater than 0.
    QTest::newRow("runs below range")
        << QStringList{"--runs", "0"} << "--runs takes a whole number from 1 to 10000";
    QTest::newRow("days not a number")
        << QStringList{"--days", "ten"} << "--days takes a whole number from 1 to 10000";
    QTest::newRow("reproduction number zero")
        << QStringList{"--r1", "0"} << "--r1 takes any number greater than 0";
    QTest::newRow("workplace above 100")
        << QStringList{"--workplace", "101"} << "--workplace takes 0 to 100";
    QTest::newRow("effectiveness below 0.1")
        << QStringList{"--vaccine-severity", "0.05"} << "--vaccine-severity takes 0.1 to 1";
    QTest::newRow("vaccinate") << QStringList{"--vaccinate", "3"}
                               << "--vaccinate takes none, 1, 2 or both";
    QTest::newRow("absenteeism") << QStringList{"--absenteeism", "all"}
                                 << "--absenteeism takes none, abs or hosp";
    QTest::newRow("profile") << QStringList{"--profile", "h5n1"} << "--profile takes h1n1 or h3n2";
    QTest::newRow("jobs") << QStringList{"--jobs", "0"}
                          << "--jobs takes a whole number from 1 to 256";
    QTest::newRow("stray argument") << QStringList{"extra"} << "unexpected argument \"extra\"";
}

// The message is looked for as a part of standard error, so the runner may print more around it; a
// failed check prints the whole text.
void Runner::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    RunnerFolder folder;
    const auto r = folder.run(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Nothing was run.
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

void Runner::inputErrors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: the file is removed
    QTest::addColumn<QString>("message");
    QTest::newRow("missing table")
        << "households.txt" << QByteArray() << "households.txt: cannot open the file";
    // The message counts the values from 1: the 7 is the 22nd number of the line, and it is above
    // the limit of 4.
    QTest::newRow("city count") << "constants.txt"
                                << QByteArray(
                                       "1 25 1.8 1.3 1 1 0.5 1 1 1 1 1 1 1 1 1 0 0 0 0 0 7 1 1 1 1")
                                << "constants.txt: value 22 (cityCount) must be 1 to 4, found 7";
    // Rows and values are counted from 1 here too. The first row passes, and the message names the
    // 1 that opens the second row.
    QTest::newRow("short workplace file")
        << "workplaces_MI_region2_scaled_Jan14.txt"
        << QByteArray("0 0 0 0 0 0 0 0 0 0 0 0\n1 1 1 0 0 0 0 0 0 0 0 0\n")
        << "workplaces_MI_region2_scaled_Jan14.txt: row 2, value 1 (code)";
}

void Runner::inputErrors()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    RunnerFolder folder;
    // Removing the fixture's file first serves both kinds of rows: with no content the gap itself
    // is the error, otherwise a new file takes its place.
    QFile::remove(folder.path(file));
    if (!content.isEmpty()) {
        // The file object lives only in this block. Leaving the block closes it and flushes the
        // content, so the runner started below reads the whole text.
        QFile f(folder.path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The check and a real batch must refuse the same input with the same exit code and message,
    // so that a passed --check can be relied on before a long batch.
    for (const QStringList& args : {QStringList{"--check"}, QStringList{"--quiet"}}) {
        const auto r = folder.run(args);
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

void Runner::checkPrintsWhatWasLoaded()
{
    RunnerFolder folder;
    const auto r = folder.run({"--check"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("cities: 3, scaled population"));
    QVERIFY(r.out.contains("workplaces_MI_region3_scaled_Jan14.txt"));
    QVERIFY(r.out.contains("reproduction numbers: virus 1 2.6, virus 2 2.2"));
    // The inputs are loaded and described, but no run may start, so there must be no run file of
    // any kind.
    QVERIFY(QDir(folder.dir.path()).entryList({"Run_*"}).isEmpty());
}

void Runner::fileNamesOfLaterRunsAndCities()
{
    RunnerFolder folder;
    // Runs are numbered from 0, so three runs are needed to get the files of run 2.
    const auto r = folder.run({"--quiet", "--runs", "3", "--days", "2"});
    QCOMPARE(r.exitCode, 0);
    for (const char* name : {"Run_2_City_no1_dailyStatistics.txt", "Run_2_City_no1_R_Output.txt",
                             "Run_no2_output_general_stats.txt", "Run_no2output_R.txt"})
        QVERIFY2(QFile::exists(folder.path(name)), name);
    // Two days: the batch summary has its header and two lines.
    QCOMPARE(folder.read("output_general_stats.txt").count('\n'), 3);
}

// Only the batch summary is blocked. The failure must show in the exit code and on standard error
// without costing the results of the runs: run 0 still has its header and three day lines, which
// is four line ends, and the short summary is still printed.
void Runner::outputFailureIsReported()
{
    RunnerFolder folder;
    // A directory in the way of the batch summary: no permission check can pass it.
    QVERIFY(QDir(folder.dir.path()).mkdir("output_general_stats.txt"));
    const auto r = folder.run({"--quiet", "--days", "3"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("error: Cannot create the output file output_general_stats.txt"),
             qPrintable(r.err));
    // The runs themselves completed and wrote their own files.
    QVERIFY(folder.read("Run_no0_output_general_stats.txt").count('\n') == 4);
    QVERIFY(r.out.contains("virus 1:"));
}

void Runner::progressGoesToStandardError()
{
    RunnerFolder folder;
    // Without --quiet, unlike most tests here, because the progress text is what is looked for.
    // Keeping it off standard output leaves the results there fit for a pipe.
    const auto r = folder.run({"--days", "3"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("100% of run-days"), qPrintable(r.err));
    QVERIFY(!r.out.contains("% of run-days"));
}

void Runner::savesTheAveragedSeries()
{
    RunnerFolder folder;
    // The target is a folder inside a folder and the test creates neither, so the runner has to
    // make the whole path.
    const auto r = folder.run(
        {"--quiet", "--days", "6", "--profile", "h3n2", "--save-series", "saved/series"});
    QCOMPARE(r.exitCode, 0);
    const QDir saved(folder.path("saved/series"));
    // One file per kind, under the name the save dialog would suggest.
    for (const char* prefix : {"Virus_1_H3N2_", "Virus_2_H3N2_", "Virus_Total_H3N2_"}) {
        // The prefix carries the profile given by --profile; the wildcard takes the rest of the
        // name, which the test does not fix. Exactly one match also shows that no kind was saved
        // twice.
        const QStringList files = saved.entryList({QString(prefix) + "*.data"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVector<double> values;
        QCOMPARE(readSeriesFile(saved.filePath(files.first()), values), SeriesReadStatus::Ok);
        // Day 0 and days 1 to 6, as the application's series after a batch.
        QCOMPARE(values.size(), 7);
        QCOMPARE(values[0], 0.0);
    }
    // The total series holds the batch summary's second column.
    QVector<double> total;
    // Both files come from the same batch, so the saved values can be held against the printed
    // ones without knowing the right figures.
    readSeriesFile(saved.filePath(saved.entryList({"Virus_Total_*"}).first()), total);
    const QList<QByteArray> lines = folder.read("output_general_stats.txt").split('\n');
    for (int day = 1; day <= 6; ++day)
        QCOMPARE(total[day], lines[day].split('\t').value(2).toDouble());
}

// The Location Modifiers page compares a run against the shipped baseline;
// at 100 % and 100 % the two must be the same curve.
void Runner::shippedBaselineIsAnUnmodifiedRun()
{
    // This one uses the shipped data, not the small fixture, because the baseline file belongs to
    // those inputs and to the tutorial's settings.
    RunnerFolder folder(QStringLiteral(FLU_SOURCE_DIR "/data"));
    const auto r =
        folder.run({"--quiet", "--tutorial-defaults", "--workplace", "100", "--errand", "100"});
    QCOMPARE(r.exitCode, 0);
    // The baseline has no header line, so the summary's is cut off before the two are compared.
    // The comparison is byte for byte: spacing and line ends count as well as the figures.
    QByteArray rows = folder.read("output_general_stats.txt");
    rows = rows.mid(rows.indexOf('\n') + 1); // without the header
    QCOMPARE(rows, folder.read("PresetStatsUnscaledBase.txt"));
}

// --workdir DIR runs as if started in DIR: inputs, output files and a relative
// --save-series folder are all there. Without inputs the runner names both
// ways to give them.
void Runner::workdirStandsForTheCurrentFolder_data()
{
    QTest::addColumn<QString>("workdir"); // relative to the empty folder the runner starts in
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // on standard error
    QTest::newRow("batch in the named folder")
        << "data" << QStringList{"--quiet", "--days", "2", "--save-series", "saved"} << 0 << "";
    QTest::newRow("check in the named folder") << "data" << QStringList{"--check"} << 0 << "";
    QTest::newRow("no such folder")
        << "nowhere" << QStringList{"--check"} << 2 << "--workdir: there is no folder \"nowhere\"";
    QTest::newRow("named folder without inputs")
        << "." << QStringList{"--check"} << 3 << "or name such a folder with --workdir DIR";
    QTest::newRow("started without inputs")
        << "" << QStringList{"--quiet"} << 3
        << "Run flu-epivex-cli in a folder that holds constants.txt";
}

void Runner::workdirStandsForTheCurrentFolder()
{
    QFETCH(QString, workdir);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QTemporaryDir nothing;
    // Built from an empty folder, so the runner starts where there are no inputs and can find them
    // only through the link made below.
    const RunnerFolder start(nothing.path());
    const RunnerFolder data;
    // The link gives the full fixture a name relative to the start folder. Files written through
    // it land in the fixture's own folder, where the checks at the end look for them.
    QVERIFY(QFile::link(data.dir.path(), start.path("data")));
    if (!workdir.isEmpty())
        args = QStringList{"--workdir", workdir} + args;
    const auto r = start.run(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Both ways of lacking inputs must name the missing file as well as give the advice from the
    // row's message.
    if (exitCode == 3)
        QVERIFY2(r.err.contains("constants.txt: cannot open the file"), qPrintable(r.err));
    // Whatever ran wrote into the named folder only.
    QVERIFY(!QFile::exists(start.path("output_general_stats.txt")));
    QVERIFY(!QFile::exists(start.path("saved")));
    // Of these rows, only the batch that succeeds passes --days, so it alone has output to look
    // for. The three series are virus 1, virus 2 and the total.
    if (args.contains("--days")) {
        QVERIFY(QFile::exists(data.path("output_general_stats.txt")));
        QCOMPARE(QDir(data.path("saved")).entryList({"*.data"}).size(), 3);
    }
}

QTEST_GUILESS_MAIN(Runner)
#include "tst_runner.moc"
