// The threads of a run: every part of a step runs once, on a thread of its
// own, call after call, and the helpers wait for the next call without losing
// one; the automatic count shares the process's cores among the runs at a
// time and the MPI ranks on the machine.

#include "model/ThreadTeam.h"

#include <QtTest>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

class ThreadTeamTest : public QObject {
    Q_OBJECT
private slots:
    void everyPartOnceOnItsOwnThread_data();
    void everyPartOnceOnItsOwnThread();
    void sharesCoverTheItemsInOrder_data();
    void sharesCoverTheItemsInOrder();
    void automaticThreadsShareTheCores();
};

void ThreadTeamTest::everyPartOnceOnItsOwnThread_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("seven, more than most machines have cores") << 7;
}

void ThreadTeamTest::everyPartOnceOnItsOwnThread()
{
    QFETCH(int, threads);
    ThreadTeam team(threads);
    QCOMPARE(team.size(), threads);
    // Calls one after another, as a run's hours come: a helper that missed
    // a call, or ran one twice, shows in the counts.
    constexpr int Calls = 2000;
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(threads));
    std::vector<std::thread::id> ids(static_cast<std::size_t>(threads));
    bool sameThreads = true;
    for (int call = 0; call < Calls; ++call) {
        team.run([&](int part) {
            ++runs[static_cast<std::size_t>(part)];
            const std::thread::id me = std::this_thread::get_id();
            if (call == 0)
                ids[static_cast<std::size_t>(part)] = me;
            else if (ids[static_cast<std::size_t>(part)] != me)
                sameThreads = false;
        });
        // Every part has returned when run() does.
        for (int part = 0; part < threads; ++part)
            QCOMPARE(runs[static_cast<std::size_t>(part)].load(), call + 1);
    }
    QVERIFY(sameThreads);
    QCOMPARE(ids[0], std::this_thread::get_id());
    QCOMPARE(int(std::set<std::thread::id>(ids.begin(), ids.end()).size()), threads);
}

void ThreadTeamTest::sharesCoverTheItemsInOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("parts");
    QTest::newRow("even") << 100 << 4;
    QTest::newRow("uneven") << 101 << 7;
    QTest::newRow("fewer items than parts") << 3 << 7;
    QTest::newRow("none") << 0 << 3;
    QTest::newRow("ten million people on 8 threads") << 10192931 << 8;
}

void ThreadTeamTest::sharesCoverTheItemsInOrder()
{
    QFETCH(int, count);
    QFETCH(int, parts);
    int expectedFirst = 0;
    for (int part = 0; part < parts; ++part) {
        int first = -1;
        int last = -1;
        ThreadTeam::share(count, part, parts, first, last);
        QCOMPARE(first, expectedFirst);
        QVERIFY(last >= first);
        QVERIFY(last - first <= count / parts + 1);
        expectedFirst = last;
    }
    QCOMPARE(expectedFirst, count);
}

void ThreadTeamTest::automaticThreadsShareTheCores()
{
    qunsetenv("OMPI_COMM_WORLD_LOCAL_SIZE");
    const int cores = ThreadTeam::usableCores();
    QVERIFY(cores >= 1);
    QCOMPARE(ThreadTeam::automaticThreads(1), cores);
    QCOMPARE(ThreadTeam::automaticThreads(cores), 1);
    QCOMPARE(ThreadTeam::automaticThreads(4 * cores), 1);
    QCOMPARE(ThreadTeam::automaticThreads(2), std::max(1, cores / 2));
    // A count that is set is taken as it is.
    QCOMPARE(ThreadTeam::threadsFor(3, 64), 3);
    QCOMPARE(ThreadTeam::threadsFor(0, 1), cores);
    // As many ranks on the machine as it has cores: one each when they see
    // the whole machine; a rank bound to some cores keeps those.
    qputenv("OMPI_COMM_WORLD_LOCAL_SIZE", QByteArray::number(cores));
    const bool wholeMachine = cores >= int(std::thread::hardware_concurrency());
    QCOMPARE(ThreadTeam::automaticThreads(1), wholeMachine ? 1 : cores);
    qunsetenv("OMPI_COMM_WORLD_LOCAL_SIZE");
}

QTEST_GUILESS_MAIN(ThreadTeamTest)
#include "tst_threadteam.moc"
