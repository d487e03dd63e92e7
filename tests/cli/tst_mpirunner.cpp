// flu-epivex-mpi started by mpirun on this machine, as a cluster user would
// start it: the same files as flu-epivex-cli, and the faults of a batch spread
// over several processes.

#include "RunnerFolder.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QLockFile>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

const QString mpiRunner = QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-mpi");

// mpirun's own options for a test: more ranks than cores, and root in CI.
QStringList launcherOptions()
{
    QStringList options{QStringLiteral("--oversubscribe")};
    if (geteuid() == 0)
        options << QStringLiteral("--allow-run-as-root");
    return options;
}

// mpirun -np ranks flu-epivex-mpi args, in the folder.
QStringList launch(int ranks, const QStringList& args)
{
    return launcherOptions() + QStringList{"-np", QString::number(ranks), mpiRunner} + args;
}

RunnerFolder::Result runMpi(const QString& folder, const QStringList& mpirunArgs)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(FLU_MPIEXEC), mpirunArgs);
    if (!p.waitForFinished(240000))
        return {-1, QString(), QStringLiteral("timed out")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The report without its one varying figure, the seconds the batch took.
QString withoutTime(QString report)
{
    return report.replace(QRegularExpression(QStringLiteral(", in [0-9.]+ s\n")),
                          QStringLiteral("\n"));
}

// The process of the given rank that mpirun (pid `launcher`) started here.
qint64 rankProcess(qint64 launcher, int rank)
{
    const QByteArray wanted = "OMPI_COMM_WORLD_RANK=" + QByteArray::number(rank);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks, so count after ')'.
        const QByteArray s = stat.readAll();
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toLongLong() != launcher)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
            return pid;
    }
    return 0;
}

bool waitFor(const std::function<bool()>& condition, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

class MpiRunner : public QObject {
    Q_OBJECT
private slots:
    void sameFilesAsOneMachine_data();
    void sameFilesAsOneMachine();
    void startupErrorsAreReportedOnce_data();
    void startupErrorsAreReportedOnce();
    void outputFailureOnAnotherRank_data();
    void outputFailureOnAnotherRank();
    void lostRankLeavesNoSummary();
    void interruptStopsLikeTheRunner_data();
    void interruptStopsLikeTheRunner();
    void progressAndReportOnTheFirstRankOnly();
    void scenarioReachesEveryRank();
    void everyOptionOfTheRunner();
    void workingFolderOption();
};

void MpiRunner::sameFilesAsOneMachine_data()
{
    QTest::addColumn<int>("ranks");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("mpiOnly");
    // Ranks 1 and up started in an empty folder of their own: only what the
    // first rank sends them.
    QTest::addColumn<bool>("othersElsewhere");
    const QStringList seven{"--runs", "7", "--days", "8"};
    QTest::newRow("three ranks") << 3 << seven << QStringList() << false;
    QTest::newRow("three ranks, two jobs each")
        << 3 << (seven + QStringList{"--jobs", "2"}) << QStringList() << false;
    QTest::newRow("three ranks, files gathered")
        << 3 << seven << QStringList{"--gather-files"} << false;
    QTest::newRow("other ranks with no working folder")
        << 3 << seven << QStringList{"--gather-files"} << true;
    QTest::newRow("more ranks than runs")
        << 3 << QStringList{"--runs", "2", "--days", "8"} << QStringList() << false;
    QTest::newRow("summary and table")
        << 3 << QStringList{"--runs", "4", "--days", "8", "--summary", "--csv", "t.csv"}
        << QStringList() << false;
    // The planners' outcomes cross the wire with each run: the same table.
    QTest::newRow("outcomes") << 3 << QStringList{"--runs",        "4",   "--days",    "8",
                                                  "--absenteeism", "abs", "--summary", "--outcomes",
                                                  "o.csv"}
                              << QStringList() << false;
    QTest::newRow("interventions and a seed")
        << 2 << QStringList{"--runs", "3",           "--days", "10",           "--seed",
                            "-7",     "--vaccinate", "both",   "--antivirals", "--absenteeism",
                            "hosp",   "--profile",   "h3n2",   "--workplace",  "60"}
        << QStringList() << false;
    // The timeline's days and the trigger cross the wire too: the same
    // trigger files and table lines.
    QTest::newRow("a timeline with a trigger") << 3 << QStringList{"--runs",
                                                                   "4",
                                                                   "--days",
                                                                   "20",
                                                                   "--trigger",
                                                                   "50",
                                                                   "--school-closure",
                                                                   "trigger",
                                                                   "--vaccinate",
                                                                   "both",
                                                                   "--doses-per-day",
                                                                   "40",
                                                                   "--paired-draws",
                                                                   "--csv",
                                                                   "t.csv"}
                                               << QStringList() << false;
#ifdef FLU_HAVE_REPORTS_TEST
    // The first rank writes the brief, the same as one machine's.
    QTest::newRow("a brief") << 3 << QStringList{"--runs",        "3",    "--days",   "10",
                                                 "--absenteeism", "hosp", "--report", "b.html"}
                             << QStringList() << false;
#endif
}

void MpiRunner::sameFilesAsOneMachine()
{
    QFETCH(int, ranks);
    QFETCH(QStringList, args);
    QFETCH(QStringList, mpiOnly);
    QFETCH(bool, othersElsewhere);
    RunnerFolder one;
    const auto expected = one.run(args + QStringList{"--quiet"});
    QCOMPARE(expected.exitCode, 0);

    RunnerFolder spread;
    QTemporaryDir elsewhere;
    const QStringList rankArgs = args + mpiOnly + QStringList{"--quiet"};
    QStringList mpirunArgs = launch(ranks, rankArgs);
    if (othersElsewhere)
        mpirunArgs =
            launcherOptions() + QStringList{"-np", "1", mpiRunner} + rankArgs +
            QStringList{":",      "-np", QString::number(ranks - 1), "--wdir", elsewhere.path(),
                        mpiRunner} +
            rankArgs;
    const auto r = runMpi(spread.dir.path(), mpirunArgs);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(withoutTime(r.out), withoutTime(expected.out));

    const QStringList files = QDir(one.dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(QDir(spread.dir.path()).entryList(QDir::Files, QDir::Name), files);
    QVERIFY(files.contains("locationCheck.txt"));
    for (const QString& name : files)
        QVERIFY2(one.read(name) == spread.read(name), qPrintable(name));
    if (othersElsewhere)
        QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
}

void MpiRunner::startupErrorsAreReportedOnce_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Another batch holds the folder.
    QTest::addColumn<bool>("busy");
    QTest::newRow("missing table")
        << QStringList() << "households.txt" << 3
        << "flu-epivex-mpi: households.txt: cannot open the file" << false;
    QTest::newRow("missing workplace file")
        << QStringList{"--check"} << "workplaces_MI_region3_scaled_Jan14.txt" << 3
        << "workplaces_MI_region3_scaled_Jan14.txt: cannot open" << false;
    QTest::newRow("option out of range")
        << QStringList{"--runs", "0"} << QString() << 2
        << "flu-epivex-mpi: --runs takes a whole number from 1 to 10000" << false;
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << QString() << 2 << "Unknown option 'bogus'" << false;
    QTest::newRow("folder in use")
        << QStringList() << QString() << 4 << "is in use by another batch" << true;
}

void MpiRunner::startupErrorsAreReportedOnce()
{
    QFETCH(QStringList, args);
    QFETCH(QString, removed);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(bool, busy);
    RunnerFolder folder;
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(folder.path(removed)));
    QLockFile otherBatch(folder.path(".flu-epivex-batch.lock"));
    if (busy)
        QVERIFY(otherBatch.tryLock(0));
    const auto r = runMpi(folder.dir.path(), launch(3, args + QStringList{"--quiet"}));
    // Every rank ends with the code, so mpirun does too.
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.count(message) == 1, qPrintable(r.err));
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
    QVERIFY(QDir(folder.dir.path()).entryList({"Run_*"}).isEmpty());
}

void MpiRunner::outputFailureOnAnotherRank_data()
{
    QTest::addColumn<QStringList>("mpiOnly");
    QTest::newRow("shared folder") << QStringList();
    QTest::newRow("files gathered") << QStringList{"--gather-files"};
}

void MpiRunner::outputFailureOnAnotherRank()
{
    QFETCH(QStringList, mpiOnly);
    RunnerFolder folder;
    // Run 1 is the second rank's: a folder in the way of its daily totals.
    QVERIFY(QDir(folder.dir.path()).mkdir("Run_no1_output_general_stats.txt"));
    const auto r =
        runMpi(folder.dir.path(),
               launch(3, QStringList{"--quiet", "--runs", "4", "--days", "5"} + mpiOnly));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.count("error: ") == 1, qPrintable(r.err));
    QVERIFY2(r.err.contains("Cannot create the output file Run_no1_output_general_stats.txt"),
             qPrintable(r.err));
    // As on one machine, the batch went on: the other runs and the summary are there.
    QCOMPARE(folder.read("output_general_stats.txt").count('\n'), 6);
    QVERIFY(QFile::exists(folder.path("Run_no3_output_general_stats.txt")));
}

// The batches below are far longer than any machine runs before the signal
// or the lost rank reaches them: they end by what the test does to them,
// never by finishing first on a fast machine.
void MpiRunner::lostRankLeavesNoSummary()
{
    RunnerFolder folder;
    QProcess p;
    p.setWorkingDirectory(folder.dir.path());
    p.start(QStringLiteral(FLU_MPIEXEC),
            launch(3, {"--quiet", "--runs", "10000", "--days", "400"}));
    QVERIFY(p.waitForStarted());
    // Once the second rank is in its first run, it is lost (as to a node failure).
    QVERIFY(
        waitFor([&] { return QFile::exists(folder.path("Run_no1_output_general_stats.txt")); }));
    const qint64 rank1 = rankProcess(p.processId(), 1);
    QVERIFY(rank1 > 0);
    QCOMPARE(::kill(pid_t(rank1), SIGKILL), 0);
    QVERIFY(p.waitForFinished(120000));
    QVERIFY(p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0);
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

void MpiRunner::interruptStopsLikeTheRunner_data()
{
    QTest::addColumn<int>("signal");
    // mpirun answers Ctrl-C with SIGTERM to every rank and SIGKILL a second
    // later: time enough for the ranks to close their runs and for the
    // summary of the runs done. SIGUSR1 it passes on and lets the ranks end.
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("SIGUSR1") << int(SIGUSR1);
}

void MpiRunner::interruptStopsLikeTheRunner()
{
    QFETCH(int, signal);
    RunnerFolder folder;
    QProcess p;
    p.setWorkingDirectory(folder.dir.path());
    p.start(QStringLiteral(FLU_MPIEXEC),
            launch(3, {"--quiet", "--runs", "10000", "--days", "400"}));
    QVERIFY(p.waitForStarted());
    QVERIFY(
        waitFor([&] { return QFile::exists(folder.path("Run_no4_output_general_stats.txt")); }));
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(out.contains(QRegularExpression("Stopped after \\d+ of 10000 run\\(s\\)")),
             qPrintable(out));
    QVERIFY(!out.contains("Batch of 10000 run(s)"));
    // The summary is whole: its header and every day.
    const QByteArray summary = folder.read("output_general_stats.txt");
    QCOMPARE(summary.count('\n'), 401);
    QVERIFY(summary.endsWith('\n'));
}

// A scenario read by the first rank alone reaches ranks with no working
// folder: the same files as the one-machine runner with it. Its cities
// differ from the folder's constants, so their workplace files must go too.
void MpiRunner::scenarioReachesEveryRank()
{
    const QByteArray scenario = "{\"format\": \"flu-epivex-scenario\", \"version\": 1, "
                                "\"settings\": {\"cityCount\": 3, \"runCount\": 4, \"days\": 9, "
                                "\"vaccinateS\": true, \"reproductionNumberP\": 2.25}}";
    RunnerFolder one;
    QVERIFY(one.write("s.json", scenario));
    const auto expected = one.run({"--scenario", "s.json", "--quiet"});
    QVERIFY2(expected.exitCode == 0, qPrintable(expected.err));

    RunnerFolder spread;
    QVERIFY(spread.write("s.json", scenario));
    QTemporaryDir elsewhere;
    const QStringList rankArgs{"--scenario", "s.json", "--gather-files", "--quiet"};
    const QStringList mpirunArgs =
        launcherOptions() + QStringList{"-np", "1", mpiRunner} + rankArgs +
        QStringList{":", "-np", "2", "--wdir", elsewhere.path(), mpiRunner} + rankArgs;
    const auto r = runMpi(spread.dir.path(), mpirunArgs);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(withoutTime(r.out), withoutTime(expected.out));
    const QStringList files = QDir(one.dir.path()).entryList(QDir::Files, QDir::Name);
    QVERIFY(files.contains("Run_3_City_no2_dailyStatistics.txt"));
    QCOMPARE(QDir(spread.dir.path()).entryList(QDir::Files, QDir::Name), files);
    for (const QString& name : files)
        QVERIFY2(one.read(name) == spread.read(name), qPrintable(name));

    // The settings of its command line, written by the first rank alone, are
    // the one-machine runner's.
    const auto wrote =
        runMpi(spread.dir.path(), launch(2, {"--scenario", "s.json", "--runs", "3",
                                             "--write-scenario", spread.path("e.json")}));
    QVERIFY2(wrote.exitCode == 0, qPrintable(wrote.err));
    QCOMPARE(wrote.out.count("Wrote "), 1);
    QCOMPARE(
        one.run({"--scenario", "s.json", "--runs", "3", "--write-scenario", one.path("e.json")})
            .exitCode,
        0);
    QCOMPARE(spread.read("e.json"), one.read("e.json"));

    // A bad scenario: the same exit code on every rank, said once.
    QVERIFY(spread.write("s.json", "{\"format\": 3}"));
    const auto bad = runMpi(spread.dir.path(), launch(2, {"--scenario", "s.json"}));
    QCOMPARE(bad.exitCode, 3);
    QCOMPARE(bad.err.count("s.json: is not a scenario"), 1);
}

// The cluster runner takes every option of flu-epivex-cli (its help lists
// them all, and --gather-files), and a comparison with an earlier table
// reads as on one machine.
void MpiRunner::everyOptionOfTheRunner()
{
    RunnerFolder folder;
    auto optionsOf = [](const QString& help) {
        QStringList names;
        const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?(--[a-z0-9-]+)"),
                                        QRegularExpression::MultilineOption);
        for (auto it = option.globalMatch(help); it.hasNext();)
            names << it.next().captured(1);
        return names;
    };
    const QStringList one = optionsOf(folder.run({"--help"}).out);
    const QStringList spread = optionsOf(runMpi(folder.dir.path(), launch(1, {"--help"})).out);
    QVERIFY(one.size() > 30);
    QCOMPARE(spread, one + QStringList{"--gather-files"});

    const QStringList base{"--runs", "4", "--days", "9", "--quiet"};
    QCOMPARE(folder.run(base + QStringList{"--csv", "without.csv"}).exitCode, 0);
    const QStringList compare =
        base + QStringList{"--vaccinate", "both", "--compare-to", "without.csv"};
    const auto expected = folder.run(compare);
    QCOMPARE(expected.exitCode, 0);
    QVERIFY(expected.out.contains("averted: mean"));
    const auto r = runMpi(folder.dir.path(), launch(2, compare));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(withoutTime(r.out), withoutTime(expected.out));
    // A table that does not pair: refused before any run, on every rank.
    const auto refused =
        runMpi(folder.dir.path(), launch(2, {"--runs", "5", "--compare-to", "without.csv"}));
    QCOMPARE(refused.exitCode, 3);
    QCOMPARE(refused.err.count("cannot compare with without.csv"), 1);
}

void MpiRunner::progressAndReportOnTheFirstRankOnly()
{
    RunnerFolder folder;
    const auto r = runMpi(folder.dir.path(), launch(3, {"--runs", "5", "--days", "4"}));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.count("5 of 5 runs done, 100% of run-days") == 1, qPrintable(r.err));
    QVERIFY2(r.err.contains("0 of 5 runs done"), qPrintable(r.err));
    QCOMPARE(r.out.count("Batch of 5 run(s), 4 days"), 1);
    QVERIFY(!r.out.contains("runs done"));

    const auto check = runMpi(folder.dir.path(), launch(2, {"--check"}));
    QCOMPARE(check.exitCode, 0);
    QCOMPARE(check.out.count("Inputs loaded from"), 1);
}

void MpiRunner::workingFolderOption()
{
    RunnerFolder folder;
    QTemporaryDir started;
    const auto r = runMpi(started.path(), launch(2, {"--quiet", "--runs", "3", "--days", "3",
                                                     "--workdir", folder.dir.path()}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(folder.read("output_general_stats.txt").count('\n'), 4);
    QVERIFY(QFile::exists(folder.path("Run_no1_output_general_stats.txt")));
    QVERIFY(QDir(started.path()).entryList(QDir::Files).isEmpty());

    const auto missing = runMpi(started.path(), launch(2, {"--workdir", "no/such/folder"}));
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.count("--workdir: there is no folder \"no/such/folder\"") == 1,
             qPrintable(missing.err));
}

QTEST_GUILESS_MAIN(MpiRunner)
#include "tst_mpirunner.moc"
