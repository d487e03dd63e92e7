// The run-averaged series of a batch: daily new infections from cumulative
// series, summed over the runs averaged and divided by their number in whole
// numbers.

#include "dynamics/Batch.h"
#include "dynamics/SimWorker.h"
#include "dynamics/Simulation.h"
#include "dynamics/SimulationHost.h"
#include "model/SimConstants.h"

#include "RecordingHost.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

DaySeries series(std::vector<int> p, std::vector<int> s, std::vector<int> total)
{
    return DaySeries{std::move(p), std::move(s), std::move(total)};
}

} // namespace

class Averaging : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QFile::remove("output_general_stats.txt");
    }
    void averages_data();
    void averages();
    void summaryFile();
    void summaryOfCompletedRuns_data();
    void summaryOfCompletedRuns();
    void stopBeforeFirstRun();

private:
    QTemporaryDir m_dir;
};

void Averaging::averages_data()
{
    QTest::addColumn<QVector<QVector<int>>>("runsP"); // cumulative virus-1 series per run
    QTest::addColumn<int>("days");
    QTest::addColumn<QVector<double>>("expected"); // virus 1, days 1..days

    // (5 + 3) / 2, (4 + 0) / 2, (11 + 7) / 2.
    QTest::newRow("two runs") << QVector<QVector<int>>{{5, 9, 20}, {3, 3, 10}} << 3
                              << QVector<double>{4, 2, 9};
    // A day sum of 8 over three runs is 2, not 2.67.
    QTest::newRow("whole-number division")
        << QVector<QVector<int>>{{3}, {3}, {2}} << 1 << QVector<double>{2};
    // A stopped batch hands over only its completed runs: two of them are
    // divided by two, whatever number of runs was configured.
    QTest::newRow("two completed runs of a stopped batch")
        << QVector<QVector<int>>{{8, 16}, {8, 12}} << 2 << QVector<double>{8, 6};
    // A series that ends early contributes nothing for days 2 and 3.
    QTest::newRow("short series") << QVector<QVector<int>>{{6, 8, 10}, {4}} << 3
                                  << QVector<double>{5, 1, 1};
    // Ten thousand runs of a day with 300000 new infections each: the day's sum
    // passes the range of an int, its mean does not.
    QTest::newRow("sum beyond an int")
        << QVector<QVector<int>>(10000, QVector<int>{300000}) << 1 << QVector<double>{300000};
}

void Averaging::averages()
{
    QFETCH(QVector<QVector<int>>, runsP);
    QFETCH(int, days);
    QFETCH(QVector<double>, expected);

    std::vector<DaySeries> store;
    for (const auto& p : runsP) {
        const std::vector<int> v(p.begin(), p.end());
        store.push_back(series(v, std::vector<int>(v.size(), 0), v));
    }
    std::vector<const DaySeries*> runs;
    for (const DaySeries& s : store)
        runs.push_back(&s);
    RecordingHost host;
    QVERIFY(averageRuns(runs, days, &host));
    for (int d = 1; d <= days; ++d) {
        QCOMPARE(host.day.value(d), double(d));
        QCOMPARE(host.virus1.value(d), expected[d - 1]);
        QCOMPARE(host.total.value(d), expected[d - 1]);
        QCOMPARE(host.virus2.value(d), 0.0);
    }
    // Index 0 is never written; nothing past the last day either.
    QVERIFY(!host.day.contains(0) && !host.day.contains(days + 1));
}

void Averaging::summaryFile()
{
    const DaySeries a = series({1, 3}, {2, 2}, {3, 5});
    RecordingHost host;
    QVERIFY(averageRuns({&a}, 2, &host));
    QFile f("output_general_stats.txt");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Day\t\tInfected_total\t\tInfected_p\t\tInfected_s\n"
                                     "1\t\t3\t\t\t1\t\t\t2\n"
                                     "2\t\t2\t\t\t2\t\t\t0\n"));
}

void Averaging::summaryOfCompletedRuns_data()
{
    QTest::addColumn<QVector<bool>>("completed"); // of runs 0, 1, 2
    QTest::addColumn<QByteArray>("expected");     // empty: no file at all
    const QByteArray header("Day\t\tInfected_total\t\tInfected_p\t\tInfected_s\n");
    // Run 0: 4 then 2 new; run 1: 6 then 6 new; run 2 (the one a stop may cut
    // short): 30 new on day 1 alone.
    QTest::newRow("all completed") << QVector<bool>{true, true, true}
                                   << header + "1\t\t13\t\t\t13\t\t\t0\n2\t\t2\t\t\t2\t\t\t0\n";
    QTest::newRow("last cut short") << QVector<bool>{true, true, false}
                                    << header + "1\t\t5\t\t\t5\t\t\t0\n2\t\t4\t\t\t4\t\t\t0\n";
    QTest::newRow("a middle run cut short, two at a time")
        << QVector<bool>{true, false, true}
        << header + "1\t\t17\t\t\t17\t\t\t0\n2\t\t1\t\t\t1\t\t\t0\n";
    QTest::newRow("only a cut-short run") << QVector<bool>{false} << QByteArray();
    QTest::newRow("no run started") << QVector<bool>{} << QByteArray();
}

// A batch's summary averages its completed runs only, divided by their number;
// with none completed it writes nothing and sets no series.
void Averaging::summaryOfCompletedRuns()
{
    QFETCH(QVector<bool>, completed);
    QFETCH(QByteArray, expected);
    const std::vector<std::vector<int>> cumulative{{4, 6}, {6, 12}, {30}};
    BatchRecord batch;
    batch.runCount = 3;
    for (int r = 0; r < completed.size(); ++r) {
        RunRecord run;
        run.runNumber = r;
        run.completed = completed[r];
        run.series =
            series(cumulative[r], std::vector<int>(cumulative[r].size(), 0), cumulative[r]);
        batch.runs.push_back(std::move(run));
    }
    RecordingHost host;
    QVERIFY(summarizeBatch(batch, 2, &host));
    QFile f("output_general_stats.txt");
    if (expected.isEmpty()) {
        QVERIFY(!f.exists());
        QCOMPARE(host.setterCalls, 0);
        return;
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
    QCOMPARE(host.setterCalls, 2 * 4);
}

void Averaging::stopBeforeFirstRun()
{
    SimConstants& k = *SimConstants::instance();
    k.simulations.clear();
    k.runCount = 2;
    k.days = 5;
    RecordingHost host;
    host.stop = true;
    SimWorker worker(SimConstants::instance()->settings(), &host);
    QSignalSpy done(&worker, &SimWorker::done);
    worker.runSimulation();
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().value<SimWorker*>(), &worker);
    QCOMPARE(host.setterCalls, 0);
    QVERIFY(!QFile::exists("output_general_stats.txt"));
}

QTEST_GUILESS_MAIN(Averaging)
#include "tst_averaging.moc"
