// Ctrl-C during a batch of the runner: the batch ends with exit code 130, says
// how many runs completed, writes the summary of those alone (or nothing when
// none did), and leaves no file of a run that was cut short.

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
};

void Interrupt::ctrlC_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("waitFor"); // the file whose appearance the Ctrl-C follows
    QTest::addColumn<bool>("someComplete");
    QTest::newRow("one at a time, after run 1")
        << QStringList{"--runs", "200", "--days", "400"} << "Run_no1output_R.txt" << true;
    QTest::newRow("two at a time, after run 1")
        << QStringList{"--runs", "200", "--days", "400", "--jobs", "2"} << "Run_no1output_R.txt"
        << true;
    QTest::newRow("in the only run") << QStringList{"--runs", "1", "--days", "10000"}
                                     << "Run_no0_output_general_stats.txt" << false;
}

void Interrupt::ctrlC()
{
    QFETCH(QStringList, args);
    QFETCH(QString, waitFor);
    QFETCH(bool, someComplete);
    RunnerFolder folder;
    QProcess runner;
    folder.start(runner, args);
    QVERIFY(runner.state() != QProcess::NotRunning);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.path(waitFor)), 60000);
    QVERIFY(runner.state() == QProcess::Running);
    ::kill(static_cast<pid_t>(runner.processId()), SIGINT);
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 130);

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

QTEST_GUILESS_MAIN(Interrupt)
#include "tst_interrupt.moc"
