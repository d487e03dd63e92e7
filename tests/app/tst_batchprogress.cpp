// The progress of a batch from its runs' reports: the share done, the runs in
// progress, and the time left at the pace so far when the runs still to come
// go to whichever thread frees up first. Also how many runs go side by side
// by default.

#include "BatchProgress.h"
#include "RunsAtATime.h"

#include <QtTest>

class BatchProgressTest : public QObject {
    Q_OBJECT
private slots:
    void snapshot_data();
    void snapshot();
    void runsAtATime_data();
    void runsAtATime();
};

namespace {
// One report: kind 's' run started, 'd' day ended, 'e' run ended.
struct Event {
    char kind;
    int run;
    int day;
    qint64 at;
};
} // namespace
Q_DECLARE_METATYPE(QVector<Event>)

void BatchProgressTest::snapshot_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QVector<Event>>("events");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QVector<int>>("active");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("secondsLeft");

    QTest::newRow("nothing reported")
        << 4 << 1 << QVector<Event>{} << qint64(0) << 0.0 << QVector<int>{} << 0 << -1.0;
    // Building takes time but simulates no day: no pace yet.
    QTest::newRow("first run being built") << 4 << 1 << QVector<Event>{{'s', 0, 0, 0}}
                                           << qint64(500) << 0.0 << QVector<int>{0} << 0 << -1.0;
    // 10 days in 1 s: three more runs of 10 days.
    QTest::newRow("one of four done") << 4 << 1 << QVector<Event>{{'s', 0, 0, 0}, {'e', 0, 0, 1000}}
                                      << qint64(1000) << 0.25 << QVector<int>{} << 0 << 3.0;
    // 100 ms a day; run 1 has 6 days to go, runs 2 and 3 ten each.
    QTest::newRow("one at a time, in run 1")
        << 4 << 1
        << QVector<Event>{{'s', 0, 0, 0}, {'e', 0, 0, 1000}, {'s', 1, 0, 1000}, {'d', 1, 4, 1400}}
        << qint64(1400) << 14 / 40.0 << QVector<int>{1} << 4 << 2.6;
    // Two threads, 200 ms a day: both free at 1 s from now, run 2 then takes 2 s.
    QTest::newRow("two at a time, odd count")
        << 3 << 2
        << QVector<Event>{{'s', 0, 0, 0}, {'s', 1, 0, 0}, {'d', 0, 5, 1000}, {'d', 1, 5, 1000}}
        << qint64(1000) << 10 / 30.0 << QVector<int>{0, 1} << 5 << 3.0;
    // Four runs left for two threads: two rounds of 2 s after the 1 s left.
    QTest::newRow("two at a time, even count")
        << 6 << 2
        << QVector<Event>{{'s', 0, 0, 0}, {'s', 1, 0, 0}, {'d', 0, 5, 1000}, {'d', 1, 5, 1000}}
        << qint64(1000) << 10 / 60.0 << QVector<int>{0, 1} << 5 << 5.0;
    // A city activated late runs past the batch's days; it counts as done.
    QTest::newRow("run longer than its days")
        << 2 << 1 << QVector<Event>{{'s', 0, 0, 0}, {'d', 0, 12, 1200}} << qint64(1200) << 0.5
        << QVector<int>{0} << 10 << 1.2;
    // The first five days of run 0 took 100 ms each, the last five 500 ms:
    // run 1, at day 5, has the slow half to come.
    QVector<Event> unevenDays{{'s', 0, 0, 0}};
    for (int d = 1; d <= 10; ++d)
        unevenDays.append({'d', 0, d, d <= 5 ? 100 * d : 500 + 500 * (d - 5)});
    unevenDays += QVector<Event>{{'e', 0, 0, 3000}, {'s', 1, 0, 3000}, {'d', 1, 5, 3500}};
    QTest::newRow("days of uneven cost")
        << 2 << 1 << unevenDays << qint64(3500) << 0.75 << QVector<int>{1} << 5 << 2.5;
    // 200 ms into run 1's sixth day with no day more done: the runs are taken
    // to be that much slower (3.7 s for 7/6 of a run).
    QTest::newRow("within a day") << 2 << 1 << unevenDays << qint64(3700) << 0.75 << QVector<int>{1}
                                  << 5 << 3.7 * 5 / 7;
    // Run 0 completed in 1 s, run 1 beside it has taken as long for half its
    // days: a run costs 2 s / 1.5, and run 1 needs a third of that.
    QTest::newRow("a slow run beside a quick one")
        << 2 << 2
        << QVector<Event>{{'s', 0, 0, 0}, {'s', 1, 0, 0}, {'e', 0, 0, 1000}, {'d', 1, 5, 1000}}
        << qint64(1000) << 0.75 << QVector<int>{1} << 5 << 2.0 / 1.5 * 0.5;
    QTest::newRow("all done") << 2 << 2
                              << QVector<Event>{{'s', 0, 0, 0},
                                                {'s', 1, 0, 0},
                                                {'e', 1, 0, 900},
                                                {'e', 0, 0, 1000}}
                              << qint64(1000) << 1.0 << QVector<int>{} << 0 << 0.0;
}

void BatchProgressTest::snapshot()
{
    QFETCH(int, runs);
    QFETCH(int, jobs);
    QFETCH(QVector<Event>, events);
    QFETCH(qint64, now);
    QFETCH(double, fraction);
    QFETCH(QVector<int>, active);
    QFETCH(int, day);
    QFETCH(double, secondsLeft);

    BatchProgress progress;
    progress.start(runs, 10, jobs);
    for (const Event& e : events) {
        if (e.kind == 's')
            progress.runStarted(e.run, e.at);
        else if (e.kind == 'd')
            progress.dayEnded(e.run, e.day, e.at);
        else
            progress.runEnded(e.run, e.at);
    }
    const BatchProgress::Snapshot s = progress.snapshot(now);
    QCOMPARE(s.runCount, runs);
    QCOMPARE(s.days, 10);
    QVERIFY(qAbs(s.fraction - fraction) < 1e-9);
    QCOMPARE(QVector<int>(s.active.begin(), s.active.end()), active);
    QCOMPARE(s.day, day);
    QVERIFY2(qAbs(s.secondsLeft - secondsLeft) < 1e-9, qPrintable(QString::number(s.secondsLeft)));
}

void BatchProgressTest::runsAtATime_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<double>("available"); // bytes, negative unknown
    QTest::addColumn<double>("people");
    QTest::addColumn<int>("expected");
    const double GB = 1e9;
    QTest::newRow("scaled, two cores") << 2 << 20 * GB << 1e5 << 2;
    QTest::newRow("unscaled, two cores, 20 GB") << 2 << 20 * GB << 1e7 << 2;
    // Eight unscaled runs would need about 16 GB.
    QTest::newRow("unscaled, eight cores, 16 GB") << 8 << 16 * GB << 1e7 << 6;
    QTest::newRow("unscaled, sixteen cores, 24 GB") << 16 << 24 * GB << 1e7 << 9;
    QTest::newRow("not even one fits") << 4 << 1 * GB << 1e7 << 1;
    QTest::newRow("memory unknown") << 4 << -1.0 << 1e7 << 4;
    QTest::newRow("no core count") << 0 << 20 * GB << 1e5 << 1;
}

void BatchProgressTest::runsAtATime()
{
    QFETCH(int, cores);
    QFETCH(double, available);
    QFETCH(double, people);
    QFETCH(int, expected);
    QCOMPARE(defaultRunsAtATime(cores, available, people), expected);
}

QTEST_APPLESS_MAIN(BatchProgressTest)
#include "tst_batchprogress.moc"
