// Inputs whose every value is a valid number but whose sizes no run can hold:
// household compositions or workplace counts that add up past the largest int.
// Start-up must refuse them with a message naming the file, as it does for a
// malformed file, rather than let --check pass and the run crash while it
// builds its cities. The files are in fixtures/oversized/, each replacing the
// file of the same name in the tiny data set.

#include "RobustnessFixture.h"

#include <QtTest>

class Oversized : public QObject {
    Q_OBJECT
private slots:
    void refusedAtStartUp_data();
    void refusedAtStartUp();
};

void Oversized::refusedAtStartUp_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("args");
    // Only --check for the households: a run of them would first try to
    // build households of billions of people.
    QTest::newRow("households.txt --check") << "households.txt" << QStringList{"--check"};
    const char* workplaces = "workplaces_MI_region1_scaled_Jan14.txt";
    QTest::newRow("workplace file --check") << workplaces << QStringList{"--check"};
    QTest::newRow("workplace file run")
        << workplaces << QStringList{"--quiet", "--runs", "1", "--days", "1"};
}

void Oversized::refusedAtStartUp()
{
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    WorkFolder folder;
    QFile source(QStringLiteral(FLU_SOURCE_DIR "/tests/robustness/fixtures/oversized/") + file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(folder.write(file, source.readAll()));
    const auto r = folder.run(args);
    QVERIFY2(r.exitCode == 3 && r.err.contains(file), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(Oversized)
#include "tst_oversized.moc"
