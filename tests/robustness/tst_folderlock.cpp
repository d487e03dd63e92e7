// One batch per working folder. A second runner started while a batch runs in
// the folder is refused with exit code 4 and a message naming the folder and
// the batch that holds it, and touches no file there; the lock of a runner
// that died is taken over by the next batch; --check, which writes nothing,
// needs no lock.

#include "RobustnessFixture.h"

#include <QSysInfo>
#include <QtTest>

namespace {

const QString LockName = QStringLiteral(".flu-epivex-batch.lock");

// A batch of the tiny world long enough to be caught running.
const QStringList LongBatch{"--quiet", "--days", "10000", "--runs", "50"};

bool waitForFile(const QString& path, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Waits until the lock file names its holder: a runner killed before that
// leaves a lock file without a holder, a case of its own.
bool waitForHolder(const QString& path, qint64 pid, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray named = QByteArray::number(pid) + "\nflu-epivex-cli\n";
    for (;;) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().startsWith(named))
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
}

// The pid of a process that has ended.
qint64 pidOfEndedProcess()
{
    QProcess p;
    p.start(QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-cli"), {"--version"});
    if (!p.waitForStarted())
        return 0;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

} // namespace

class FolderLock : public QObject {
    Q_OBJECT
private slots:
    void secondBatchIsRefused_data();
    void secondBatchIsRefused();
    void lockOfAnEndedBatchIsTakenOver_data();
    void lockOfAnEndedBatchIsTakenOver();
    void somethingElseInTheLocksPlace();
    void folderMovedDuringTheBatch_data();
    void folderMovedDuringTheBatch();
};

void FolderLock::secondBatchIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a second batch") << QStringList{"--quiet", "--days", "2"} << 4;
    QTest::newRow("a second batch saving its series")
        << QStringList{"--quiet", "--days", "2", "--save-series", "series"} << 4;
    QTest::newRow("--check writes nothing") << QStringList{"--check"} << 0;
}

void FolderLock::secondBatchIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    WorkFolder folder;
    QProcess first;
    folder.start(first, LongBatch);
    QVERIFY(waitForFile(folder.path(LockName)));
    // The first batch has begun its files; the second must leave them as they are.
    // The location log is the last file a run opens as it starts.
    QVERIFY(waitForFile(folder.path(QStringLiteral("Run_no0_output_general_stats.txt"))));
    QVERIFY(waitForFile(folder.path(QStringLiteral("locationCheck.txt"))));
    const QStringList before = QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden);

    const qint64 firstPid = first.processId();
    const auto second = folder.run(args, 60000);
    const bool firstStillRunning = first.state() == QProcess::Running;
    first.kill();
    first.waitForFinished();
    QVERIFY2(firstStillRunning, "the first batch ended before the second was tried");
    QCOMPARE(second.exitCode, exitCode);
    if (exitCode == 4) {
        const QString expected =
            QStringLiteral("flu-epivex-cli: the folder %1 is in use by another batch "
                           "(process %2 (flu-epivex-cli) on host %3); wait for it "
                           "to end or run this batch in another folder\n")
                .arg(QDir::toNativeSeparators(QDir(folder.dir.path()).absolutePath()))
                .arg(firstPid)
                .arg(QSysInfo::machineHostName());
        QCOMPARE(second.err, expected);
        QVERIFY(second.out.isEmpty());
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("series"))));
        // Every file of the folder is the first batch's (which went on
        // writing them meanwhile); the second began none.
        QStringList after = QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : after)
            QVERIFY2(before.contains(name) || name.startsWith(QLatin1String("Run_")),
                     qPrintable(name));
        QVERIFY(!after.contains(QStringLiteral("output_general_stats.txt")));
    }
}

void FolderLock::lockOfAnEndedBatchIsTakenOver_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a runner killed in its batch") << "killed";
    QTest::newRow("a lock file of a process that has ended") << "ended";
    QTest::newRow("a lock file its batch never finished writing") << "unwritten";
}

void FolderLock::lockOfAnEndedBatchIsTakenOver()
{
    QFETCH(QString, how);
    WorkFolder folder;
    if (how == QLatin1String("killed")) {
        QProcess first;
        folder.start(first, LongBatch);
        QVERIFY(waitForHolder(folder.path(LockName), first.processId()));
        first.kill();
        QVERIFY(first.waitForFinished());
    } else if (how == QLatin1String("unwritten")) {
        // Made a minute ago, empty: its writer was stopped in between.
        QVERIFY(folder.write(LockName, QByteArray()));
        QFile lock(folder.path(LockName));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime));
    } else {
        const qint64 pid = pidOfEndedProcess();
        QVERIFY(pid > 0);
        QVERIFY(folder.write(LockName, QByteArray::number(pid) + "\nflu-epivex-cli\n" +
                                           QSysInfo::machineHostName().toUtf8() + "\n"));
    }
    QVERIFY(QFileInfo::exists(folder.path(LockName)));
    const auto r = folder.run({"--quiet", "--days", "2"}, 60000);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(folder.table(QStringLiteral("output_general_stats.txt")).size(), 2);
    // Given back at the end of the batch.
    QVERIFY(!QFileInfo::exists(folder.path(LockName)));
}

// A folder by the lock's name is not a live batch: it is named as what it is.
void FolderLock::somethingElseInTheLocksPlace()
{
    WorkFolder folder;
    QVERIFY(QDir(folder.dir.path()).mkdir(LockName));
    const auto r = folder.run({"--runs", "1", "--days", "3"});
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.err.contains("there is a folder named " + LockName + " in its place"),
             qPrintable(r.err));
    QVERIFY(!r.err.contains("in use by another batch"));
    QVERIFY(!QFileInfo::exists(folder.path("output_general_stats.txt")));
}

void FolderLock::folderMovedDuringTheBatch_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("renamed") << false;
    QTest::newRow("removed") << true;
}

// The batch notices, stops as a stop would, and says what happened (exit 1).
void FolderLock::folderMovedDuringTheBatch()
{
    QFETCH(bool, removed);
    QTemporaryDir parent;
    const QString place = parent.filePath("work");
    QVERIFY(QDir().mkpath(place));
    QVERIFY(copyFixture(QStringLiteral("tiny"), place));
    QProcess p;
    p.setWorkingDirectory(place);
    p.start(QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-cli"), LongBatch);
    QVERIFY(p.waitForStarted());
    QVERIFY(waitForFile(QDir(place).filePath("Run_no0_output_general_stats.txt")));
    if (removed)
        QVERIFY(QDir(place).removeRecursively());
    else
        QVERIFY(QDir().rename(place, parent.filePath("moved")));
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("was renamed, moved or removed during the batch"), qPrintable(err));
    if (!removed) {
        // Its files went with it, whole: the runs cut short are gone.
        const QDir moved(parent.filePath("moved"));
        QVERIFY(!moved.exists(LockName));
        QVERIFY(moved.entryList({"Run_no*_output_general_stats.txt"}).size() <
                LongBatch.at(LongBatch.indexOf("--runs") + 1).toInt());
    }
}

QTEST_GUILESS_MAIN(FolderLock)
#include "tst_folderlock.moc"
