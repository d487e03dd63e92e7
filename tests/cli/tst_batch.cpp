// A batch executed in this process on the tiny fixture world: runs are built
// when they start and gone when they end, however many run side by side, and
// a stop leaves a summary of the completed runs alone.

#include "dynamics/Batch.h"
#include "dynamics/Simulation.h"
#include "dynamics/SimulationHost.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"

#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Asks for a stop when run `stopRun` has ended day `stopDay`, as a user's
// click would land, and watches how many runs are in memory at once.
struct StoppingHost : SimulationHost {
    int stopRun = -1;
    int stopDay = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> mostLiving{0};
    std::mutex mutex;
    QVector<int> started;
    QVector<int> ended;
    int setterCalls = 0;

    void setStatusText(const QString&) override {}
    bool isStopRequested() const override { return stop; }
    void setDay(int, double) override { ++setterCalls; }
    void setNewInfectedTotal(int, double) override { ++setterCalls; }
    void setNewInfectedVirus1(int, double) override { ++setterCalls; }
    void setNewInfectedVirus2(int, double) override { ++setterCalls; }
    void reportOutputError(const QString& m) override { qWarning("%s", qPrintable(m)); }
    void runStarted(int run) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        started << run;
    }
    void dayEnded(int run, int day) override
    {
        int living = Simulation::living();
        int most = mostLiving;
        while (living > most && !mostLiving.compare_exchange_weak(most, living)) {
        }
        if (run == stopRun && day == stopDay)
            stop = true;
    }
    void runEnded(int run, bool) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended << run;
    }
};

QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class BatchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void populationsLiveOnlyWhileTheirRunsDo_data();
    void populationsLiveOnlyWhileTheirRunsDo();
    void stopAveragesCompletedRuns_data();
    void stopAveragesCompletedRuns();
    void batchesWithOtherSettingsSideBySide();
    void inputGoneSinceStartUpRunsNothing();

private:
    std::unique_ptr<TestFolder> m_folder;
    // Each run's series in a batch without a stop, by run number.
    std::vector<DaySeries> m_reference;
};

void BatchTest::initTestCase()
{
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());
    QVERIFY(SimConstants::instance()->loadConstants().ok);
    QVERIFY(loadInputTables(*SimConstants::instance()).ok);

    SimConstants::instance()->runCount = 6;
    StoppingHost host;
    BatchRecord whole = executeBatch(SimConstants::instance()->settings(), &host, 1);
    QCOMPARE(whole.completedCount(), 6);
    for (RunRecord& run : whole.runs)
        m_reference.push_back(std::move(run.series));
}

void BatchTest::init()
{
    SimConstants::instance()->runCount = 6;
    QFile::remove("output_general_stats.txt");
}

void BatchTest::populationsLiveOnlyWhileTheirRunsDo_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at a time") << 2;
    QTest::newRow("three at a time") << 3;
}

void BatchTest::populationsLiveOnlyWhileTheirRunsDo()
{
    QFETCH(int, jobs);
    QCOMPARE(Simulation::living(), 0);
    Simulation::resetPeakLiving();
    StoppingHost host;
    const BatchRecord batch = executeBatch(SimConstants::instance()->settings(), &host, jobs);

    QCOMPARE(batch.completedCount(), 6);
    // Never more populations than runs side by side, none left afterwards.
    QVERIFY(Simulation::peakLiving() >= 1);
    QVERIFY2(Simulation::peakLiving() <= jobs,
             qPrintable(QString::number(Simulation::peakLiving())));
    QVERIFY(host.mostLiving <= jobs);
    QCOMPARE(Simulation::living(), 0);
    // Each run started and ended once; what is kept of it is its series.
    std::sort(host.started.begin(), host.started.end());
    std::sort(host.ended.begin(), host.ended.end());
    QCOMPARE(host.started, (QVector<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(host.ended, host.started);
    for (const RunRecord& run : batch.runs) {
        QCOMPARE(run.series.infectedTotal, m_reference[run.runNumber].infectedTotal);
        QVERIFY(run.incompleteFiles.isEmpty());
    }
}

void BatchTest::stopAveragesCompletedRuns_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("stopRun");
    QTest::addColumn<int>("stopDay");
    QTest::addColumn<int>("mustComplete"); // runs sure to have completed, -1 unknown

    QTest::newRow("stop in run 2 of 6") << 1 << 2 << 5 << 2;
    QTest::newRow("stop in the last run") << 1 << 5 << 19 << 5;
    QTest::newRow("stop in the first run") << 1 << 0 << 1 << 0;
    // Which runs beside the stopped one complete depends on timing (while one
    // thread waits for a core, the other may run several); whichever did, the
    // summary is theirs.
    QTest::newRow("two at a time, stop in run 0") << 2 << 0 << 3 << -1;
    QTest::newRow("two at a time, stop in run 3") << 2 << 3 << 10 << -1;
}

void BatchTest::stopAveragesCompletedRuns()
{
    QFETCH(int, jobs);
    QFETCH(int, stopRun);
    QFETCH(int, stopDay);
    QFETCH(int, mustComplete);
    const int days = SimConstants::instance()->days;

    StoppingHost host;
    host.stopRun = stopRun;
    host.stopDay = stopDay;
    const BatchRecord batch = executeBatch(SimConstants::instance()->settings(), &host, jobs);
    QVERIFY(summarizeBatch(batch, days, &host));
    const QByteArray summary = readFile("output_general_stats.txt");

    if (mustComplete >= 0)
        QCOMPARE(batch.completedCount(), mustComplete);
    // A completed run is whole; the run the stop came in is not, and left a
    // list of its files; no run starts after the stop.
    std::vector<const DaySeries*> completed;
    for (const RunRecord& run : batch.runs) {
        if (run.completed) {
            QCOMPARE(run.series.infectedTotal, m_reference[run.runNumber].infectedTotal);
            QVERIFY(run.incompleteFiles.isEmpty());
            completed.push_back(&m_reference[run.runNumber]);
        } else {
            // Shorter than the whole run, which may last beyond `days` when a
            // city became active late.
            QVERIFY(run.series.length() < m_reference[run.runNumber].length());
            QVERIFY(run.incompleteFiles.contains(
                QStringLiteral("Run_no%1_output_general_stats.txt").arg(run.runNumber)));
        }
        if (jobs == 1)
            QVERIFY(run.runNumber <= stopRun);
    }
    const auto cutShort = std::find_if(batch.runs.begin(), batch.runs.end(),
                                       [&](const RunRecord& r) { return r.runNumber == stopRun; });
    QVERIFY(cutShort != batch.runs.end() && !cutShort->completed);

    if (completed.empty()) {
        QVERIFY(summary.isEmpty());
        QVERIFY(!QFile::exists("output_general_stats.txt"));
        QCOMPARE(host.setterCalls, 0);
        return;
    }
    // The same bytes as the average of those runs alone.
    QVERIFY(averageRuns(completed, days, nullptr));
    QCOMPARE(summary, readFile("output_general_stats.txt"));
    QCOMPARE(host.setterCalls, 4 * days);
}

// Two batches of one process at once, each with settings of its own: each
// gives run for run what it gives alone, so neither read the other's
// settings (nor the front ends' record, changed meanwhile). Vaccination
// against both viruses infects fewer people on average over the paired runs.
void BatchTest::batchesWithOtherSettingsSideBySide()
{
    const Settings plain = SimConstants::instance()->settings();
    Settings vaccinated = plain;
    vaccinated.vaccinateP = 1;
    vaccinated.vaccinateS = 1;
    vaccinated.reproductionNumberP = 1.5f;
    vaccinated.days = plain.days - 3;

    StoppingHost alone;
    const BatchRecord plainAlone = executeBatch(plain, &alone, 1);
    const BatchRecord vaccinatedAlone = executeBatch(vaccinated, &alone, 2);

    StoppingHost hostA, hostB;
    BatchRecord a, b;
    std::thread first([&] { a = executeBatch(plain, &hostA, 2); });
    std::thread second([&] { b = executeBatch(vaccinated, &hostB, 1); });
    // The record the front ends write is no batch's settings.
    SimConstants::instance()->reproductionNumberP = 3.0f;
    SimConstants::instance()->days = 2;
    first.join();
    second.join();
    SimConstants::instance()->setSettings(plain);

    QCOMPARE(a.completedCount(), plain.runCount);
    QCOMPARE(b.completedCount(), plain.runCount);
    long long plainInfected = 0;
    long long vaccinatedInfected = 0;
    for (int r = 0; r < plain.runCount; ++r) {
        QCOMPARE(a.runs[r].series.infectedTotal, plainAlone.runs[r].series.infectedTotal);
        QCOMPARE(a.runs[r].series.infectedP, plainAlone.runs[r].series.infectedP);
        QCOMPARE(b.runs[r].series.infectedTotal, vaccinatedAlone.runs[r].series.infectedTotal);
        QCOMPARE(b.runs[r].series.infectedS, vaccinatedAlone.runs[r].series.infectedS);
        // Not the two days written to the record meanwhile.
        QVERIFY(a.runs[r].series.length() >= plain.days);
        QVERIFY(b.runs[r].series.length() >= vaccinated.days);
        plainInfected += a.runs[r].series.infectedTotal.back();
        vaccinatedInfected += b.runs[r].series.infectedTotal.back();
    }
    QVERIFY2(vaccinatedInfected < plainInfected,
             qPrintable(QStringLiteral("%1 infected with vaccination, %2 without")
                            .arg(vaccinatedInfected)
                            .arg(plainInfected)));
}

// A workplace file gone since start-up: the first run is not run (its world
// would have a city without workplaces), no further run starts, and the
// host is told which file.
void BatchTest::inputGoneSinceStartUpRunsNothing()
{
    const Settings settings = SimConstants::instance()->settings();
    const QString file = settings.workplaceFile(0);
    QVERIFY(QFile::rename(file, file + ".away"));
    struct Host : StoppingHost {
        QStringList errors;
        void reportOutputError(const QString& m) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            errors << m;
        }
    } host;
    const BatchRecord batch = executeBatch(settings, &host, 2);
    QVERIFY(QFile::rename(file + ".away", file));
    QCOMPARE(batch.completedCount(), 0);
    QVERIFY(!batch.runs.empty());
    QVERIFY(!host.errors.isEmpty());
    QVERIFY2(host.errors.first().contains(file + ": cannot open the file"),
             qPrintable(host.errors.first()));
    QVERIFY(batch.runs.size() <= 2u);
}

QTEST_GUILESS_MAIN(BatchTest)
#include "tst_batch.moc"
