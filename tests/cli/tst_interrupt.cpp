// Ctrl-C and the other stop signals during a batch of the runner: the batch
// ends with exit code 128 + the signal's number, says how many runs
// completed, writes the summary of those alone (or nothing when none did),
// and leaves no file of a run that was cut short. A reader of its output
// that goes away ends nothing.

#include "RunnerFolder.h"

#include <QtTest>

#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>

class Interrupt : public QObject {
    Q_OBJECT
private slots:
    void ctrlC_data();
    void ctrlC();
    void closedPipesEndNothing();
};

void Interrupt::ctrlC_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("waitFor"); // the file whose appearance the Ctrl-C follows
    QTest::addColumn<bool>("someComplete");
    QTest::addColumn<int>("signal");
    // Batches far longer than the signal takes to arrive on any machine.
    const QStringList many{"--runs", "10000", "--days", "400"};
    QTest::newRow("one at a time, after run 1")
        << many << "Run_no1output_R.txt" << true << int(SIGINT);
    QTest::newRow("two at a time, after run 1")
        << (many + QStringList{"--jobs", "2"}) << "Run_no1output_R.txt" << true << int(SIGINT);
    QTest::newRow("in the only run") << QStringList{"--runs", "1", "--days", "10000"}
                                     << "Run_no0_output_general_stats.txt" << false << int(SIGINT);
    QTest::newRow("termination request") << many << "Run_no1output_R.txt" << true << int(SIGTERM);
    QTest::newRow("closed terminal") << many << "Run_no1output_R.txt" << true << int(SIGHUP);
    QTest::newRow("SIGUSR1 in the only run")
        << QStringList{"--runs", "1", "--days", "10000"} << "Run_no0_output_general_stats.txt"
        << false << int(SIGUSR1);
}

void Interrupt::ctrlC()
{
    QFETCH(QStringList, args);
    QFETCH(QString, waitFor);
    QFETCH(bool, someComplete);
    QFETCH(int, signal);
    RunnerFolder folder;
    QProcess runner;
    folder.start(runner, args);
    QVERIFY(runner.state() != QProcess::NotRunning);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.path(waitFor)), 60000);
    QVERIFY(runner.state() == QProcess::Running);
    ::kill(static_cast<pid_t>(runner.processId()), signal);
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 128 + signal);

    const QString out = QString::fromLocal8Bit(runner.readAllStandardOutput());
    const QRegularExpressionMatch stopped =
        QRegularExpression(QStringLiteral("Stopped after (\\d+) of (\\d+) run")).match(out);
    QVERIFY2(stopped.hasMatch(), qPrintable(out));
    const int completed = stopped.captured(1).toInt();
    const int runCount = stopped.captured(2).toInt();
    QVERIFY(completed < runCount);

    // The runs cut short are named (none when the Ctrl-C came between two
    // runs), and nothing of theirs is left.
    const QRegularExpressionMatch removed =
        QRegularExpression(QStringLiteral("files removed: run\\(s\\) ([0-9, ]+)")).match(out);
    QList<int> cut;
    if (removed.hasMatch())
        for (const QString& n : removed.captured(1).split(QStringLiteral(", ")))
            cut << n.trimmed().toInt();
    if (!someComplete)
        QCOMPARE(cut, QList<int>{0});
    for (int r : cut) {
        const QStringList left = QDir(folder.dir.path())
                                     .entryList({QStringLiteral("Run_no%1_*").arg(r),
                                                 QStringLiteral("Run_no%1output_R.txt").arg(r),
                                                 QStringLiteral("Run_%1_City_*").arg(r)});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }
    // Every other run that started is complete, with all its files.
    const int started = completed + cut.size();
    for (int r = 0, seen = 0; seen < completed; ++r) {
        if (cut.contains(r))
            continue;
        QVERIFY(QFile::exists(folder.path(QStringLiteral("Run_no%1output_R.txt").arg(r))));
        ++seen;
    }
    QVERIFY(!QFile::exists(
        folder.path(QStringLiteral("Run_no%1_output_general_stats.txt").arg(started))));

    if (!someComplete) {
        QCOMPARE(completed, 0);
        QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
        QVERIFY(out.contains("No run completed"));
        return;
    }
    // Run 1 completed; one at a time, run 0 did before it.
    QVERIFY(completed >= (args.contains("--jobs") ? 1 : 2));
    QVERIFY(QFile::exists(folder.path("output_general_stats.txt")));
    // One at a time, the completed runs are the first ones: their summary is
    // that of a batch of just those runs.
    if (!args.contains("--jobs")) {
        RunnerFolder whole;
        QStringList shortBatch = args;
        shortBatch[shortBatch.indexOf("--runs") + 1] = QString::number(completed);
        QCOMPARE(whole.run(shortBatch + QStringList{"--quiet"}).exitCode, 0);
        QCOMPARE(folder.read("output_general_stats.txt"), whole.read("output_general_stats.txt"));
    }
}

// Standard output and standard error closed by their readers early in the
// batch: the batch goes on to its end, every file whole, exit 0.
void Interrupt::closedPipesEndNothing()
{
    RunnerFolder folder;
    QProcess shell;
    shell.setWorkingDirectory(folder.dir.path());
    // The reader takes one byte of the progress and report and goes away.
    shell.start(QStringLiteral("bash"),
                {"-c", QStringLiteral("'%1' --runs 3 --days 60 --summary 2>&1 | head -c 1 "
                                      "> /dev/null; echo ${PIPESTATUS[0]} > status")
                           .arg(QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-cli"))});
    QVERIFY(shell.waitForFinished(120000));
    QCOMPARE(folder.read("status").trimmed(), QByteArray("0"));
    QCOMPARE(folder.read("output_general_stats.txt").count('\n'), 61);
    for (int r = 0; r < 3; ++r)
        QVERIFY(folder.read(QStringLiteral("Run_no%1output_R.txt").arg(r)).endsWith('\n'));
}

QTEST_GUILESS_MAIN(Interrupt)
#include "tst_interrupt.moc"
