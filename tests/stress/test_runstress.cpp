// The three run buttons clicked in quick random order, a few hundred times,
// on the tiny fixture world: whatever the interleaving of starts, stops and
// starts remembered while a stopped batch finishes, every started batch ends
// exactly once, no worker is left running, and the buttons return to their
// idle states.

#include "Messages.h"
#include "mainwindow.h"

#include "dynamics/SimWorker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class RunStress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void randomStartsAndStops_data();
    void randomStartsAndStops();
    void cleanupTestCase();

private:
    QTemporaryDir m_folder;
    QString m_previousDir;
};

void RunStress::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    Messages::setHandler([](QWidget*, const QString&, const QString&) {});
    QVERIFY(m_folder.isValid());
    const QDir fixture(QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/tiny"));
    for (const QString& name : fixture.entryList(QDir::Files))
        QVERIFY(QFile::copy(fixture.filePath(name), m_folder.filePath(name)));
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    qputenv("HOME", m_folder.path().toLocal8Bit());
}

void RunStress::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

void RunStress::randomStartsAndStops_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
}

void RunStress::randomStartsAndStops()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    auto window = std::make_unique<MainWindow>();
    QVERIFY(window->inputsReady());

    QSet<SimWorker*> running;
    int started = 0;
    int ended = 0;
    bool doubleEnd = false;
    connect(window.get(), &MainWindow::batchStarted, this, [&](SimWorker* worker) {
        running.insert(worker);
        ++started;
    });
    // A worker is deleted before batchEnded, so the end is matched by count:
    // never more ends than starts, and at most one batch alive at a time.
    connect(window.get(), &MainWindow::batchEnded, this, [&](bool) {
        ++ended;
        doubleEnd = doubleEnd || ended > started;
        running.clear();
    });

    const char* names[] = {"startSim", "startLocSim", "RunSimulation"};
    QPushButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = window->findChild<QPushButton*>(QString::fromLatin1(names[i]));
        QVERIFY(buttons[i]);
    }

    // Three hundred clicks in random order. How many batches start among them
    // depends on the machine and its load (a busy machine ends fewer batches
    // within a click's pause), so no count is asked of this part.
    constexpr int Clicks = 300;
    for (int step = 0; step < Clicks; ++step) {
        QPushButton* b = buttons[random.bounded(3)];
        if (b->isEnabled())
            b->click();
        // Sometimes at once, sometimes after the worker had a moment.
        const int pause = random.bounded(4);
        if (pause > 0)
            QTest::qWait(pause);
        else
            QCoreApplication::processEvents();
        QVERIFY(!doubleEnd);
        QVERIFY(started - ended <= 1);
    }
    // Then on, a start at a time, until a dozen batches have started: each
    // waits for the window to be idle and for its batch to start, however
    // long either takes, and is stopped at once or left to end, by turns.
    constexpr int MinimumStarts = 12;
    while (started < MinimumStarts) {
        QTRY_VERIFY_WITH_TIMEOUT(ended == started, 120000);
        QPushButton* b = buttons[random.bounded(3)];
        QTRY_VERIFY_WITH_TIMEOUT(b->isEnabled() && b->text() != QLatin1String("Stop Simulation"),
                                 120000);
        const int before = started;
        b->click();
        QTRY_VERIFY_WITH_TIMEOUT(started == before + 1, 120000);
        if (random.bounded(2) && b->isEnabled() && b->text() == QLatin1String("Stop Simulation"))
            b->click();
        QVERIFY(!doubleEnd);
        QVERIFY(started - ended <= 1);
    }
    // Stop whatever still runs and let it settle.
    for (QPushButton* b : buttons)
        if (b->isEnabled() && b->text() == QLatin1String("Stop Simulation"))
            b->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended, started, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(window->stopRequested.load() == 1, 120000);

    qInfo("%d batches started", started);
    QVERIFY(started >= MinimumStarts);
    QVERIFY(running.isEmpty());
    for (QPushButton* b : buttons) {
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(b->text() != QLatin1String("Stop Simulation"));
    }
    // Closing now is clean: no worker or thread is left behind.
    window.reset();
}

QTEST_MAIN(RunStress)
#include "test_runstress.moc"
