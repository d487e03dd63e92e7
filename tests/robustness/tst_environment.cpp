// Output files that cannot be written: the runner finishes the batch, reports
// each file it could not write by name on standard error and exits with 1,
// and nothing crashes. A directory standing where a file should be created
// refuses the file for every user, root included, so these tests hold in CI.

#include "RobustnessFixture.h"

#include <QtTest>

#include <unistd.h>

class Environment : public QObject {
    Q_OBJECT
private slots:
    void fileTakenByDirectory_data();
    void fileTakenByDirectory();
    void fullDisk_data();
    void fullDisk();
    void saveSeriesFolderTakenByFile();
    void readOnlyWorkingFolder();
};

void Environment::fileTakenByDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("run daily totals") << "Run_no0_output_general_stats.txt";
    QTest::newRow("city daily file") << "Run_0_City_no1_dailyStatistics.txt";
    QTest::newRow("city generation file") << "Run_0_City_no0_R_Output.txt";
    QTest::newRow("run reproduction numbers") << "Run_no1output_R.txt";
    QTest::newRow("location log") << "locationCheck.txt";
}

void Environment::fileTakenByDirectory()
{
    QFETCH(QString, name);
    WorkFolder folder;
    QVERIFY(QDir(folder.dir.path()).mkdir(name));
    const auto r = folder.run({"--quiet", "--days", "3"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("error: Cannot create the output file " + name), qPrintable(r.err));
    // The batch went on: both runs and the summary wrote their other files.
    QVERIFY(QFileInfo(folder.path(name)).isDir());
    QCOMPARE(folder.table(QStringLiteral("output_general_stats.txt")).size(), 3);
    for (const char* other :
         {"Run_no1_output_general_stats.txt", "Run_1_City_no0_dailyStatistics.txt"})
        if (name != QLatin1String(other))
            QCOMPARE(folder.table(QLatin1String(other)).size(), 3);
    QVERIFY(r.out.contains("virus 1:"));
}

void Environment::fullDisk_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("location log") << "locationCheck.txt";
    QTest::newRow("city daily file") << "Run_0_City_no0_dailyStatistics.txt";
    QTest::newRow("batch summary") << "output_general_stats.txt";
}

// A file that opens but whose writes fail, as on a full disk.
void Environment::fullDisk()
{
    QFETCH(QString, name);
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    WorkFolder folder;
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder.path(name)));
    const auto r = folder.run({"--quiet", "--days", "3"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(name), qPrintable(r.err));
}

void Environment::saveSeriesFolderTakenByFile()
{
    WorkFolder folder;
    QVERIFY(folder.write(QStringLiteral("series"), "not a folder"));
    const auto r = folder.run({"--quiet", "--days", "3", "--save-series", "series"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("series"), qPrintable(r.err));
    QCOMPARE(folder.read(QStringLiteral("series")), QByteArray("not a folder"));
}

void Environment::readOnlyWorkingFolder()
{
    // Permission bits do not stop root, who runs the tests in CI; the
    // directory-in-the-way rows above cover that case.
    if (geteuid() == 0)
        QSKIP("running as root: a folder without write permission is still writable");
    WorkFolder folder;
    QVERIFY(
        QFile::setPermissions(folder.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto r = folder.run({"--quiet", "--days", "2"});
    QFile::setPermissions(folder.dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(r.exitCode, 1);
    for (const char* name :
         {"Run_no0_output_general_stats.txt", "Run_0_City_no0_dailyStatistics.txt",
          "locationCheck.txt", "output_general_stats.txt"})
        QVERIFY2(r.err.contains(QLatin1String(name)), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(Environment)
#include "tst_environment.moc"
