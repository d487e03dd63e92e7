// The application and the runner share the lock on the working folder: a
// batch of the window is not started while another batch holds the folder
// (the user is told which and where), starts once it is free, and a runner
// started while the window's batch runs is refused.

#include "MessageLog.h"
#include "RobustnessFixture.h"
#include "mainwindow.h"

#include "dynamics/BatchFolderLock.h"
#include "results/FileDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class AppLock : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void busyFolderStartsNoBatch_data();
    void busyFolderStartsNoBatch();
    void runnerIsRefusedWhileTheWindowRuns();
    void folderMovedUnderTheWindowsBatch();
    void somethingElseInTheLocksPlace();
    void inputGoneBeforeTheBatchIsNoSuccess();
    void exportsNeverReplaceAPipe_data();
    void exportsNeverReplaceAPipe();
    void pipeInTheBaselinesPlace();
    void folderNameThatIsNotText();

private:
    std::unique_ptr<WorkFolder> m_folder;
    std::unique_ptr<FolderScope> m_scope;
    MessageLog m_log;
};

void AppLock::init()
{
    m_log.clear();
    m_folder = std::make_unique<WorkFolder>();
    m_scope = std::make_unique<FolderScope>(m_folder->dir.path());
    QVERIFY(m_scope->ok());
}

void AppLock::cleanup()
{
    m_scope.reset();
    m_folder.reset();
}

void AppLock::busyFolderStartsNoBatch_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::newRow("parameter page") << "RunSimulation"
                                    << "runStatus_2";
    QTest::newRow("reproduction number page") << "startSim"
                                              << "runStatus";
    QTest::newRow("location modifiers page") << "startLocSim"
                                             << "locModRunStatus";
}

void AppLock::busyFolderStartsNoBatch()
{
    QFETCH(QString, button);
    QFETCH(QString, status);
    MainWindow window;
    auto* run = window.findChild<QPushButton*>(button);
    QVERIFY(run && run->isEnabled());
    QSignalSpy started(&window, &MainWindow::batchStarted);
    QSignalSpy ended(&window, &MainWindow::batchEnded);

    // Another batch holds the folder.
    auto other = std::make_unique<BatchFolderLock>(QDir::currentPath());
    QCOMPARE(other->tryLock(), BatchFolderLock::Result::Locked);
    run->click();
    QTRY_COMPARE(m_log.messages().size(), 1);
    QCOMPARE(started.size(), 0);
    QVERIFY(m_log.messages()[0].startsWith("Folder in use\nThe folder " +
                                           QDir::toNativeSeparators(QDir::currentPath()) +
                                           " is in use by another batch (process " +
                                           QString::number(QCoreApplication::applicationPid())));
    QCOMPARE(window.findChild<QLabel*>(status)->text(),
             QStringLiteral("Status: not started, the folder is in use by another batch"));
    QVERIFY(run->isEnabled());
    QVERIFY(!QFileInfo::exists(QStringLiteral("Run_no0_output_general_stats.txt")));

    // Free again: the same click starts the batch, which gives the folder back at its end.
    other.reset();
    run->click();
    QCOMPARE(started.size(), 1);
    QVERIFY(ended.wait(120000));
    QVERIFY(ended.first().first().toBool());
    QVERIFY(QFileInfo::exists(QStringLiteral("output_general_stats.txt")));
    QVERIFY(!QFileInfo::exists(QLatin1String(BatchFolderLock::FileName)));
    QCOMPARE(m_log.messages().size(), 1);
}

void AppLock::runnerIsRefusedWhileTheWindowRuns()
{
    MainWindow window;
    QSignalSpy ended(&window, &MainWindow::batchEnded);
    window.findChild<QPushButton*>(QStringLiteral("RunSimulation"))->click();
    // endSimulation reaches this thread only through its event loop, so the
    // window's batch holds the folder until the runner below has ended.
    const auto r = m_folder->run({"--quiet", "--days", "2"}, 60000);
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.err.contains(QStringLiteral("is in use by another batch (process %1")
                                .arg(QCoreApplication::applicationPid())),
             qPrintable(r.err));
    QVERIFY(ended.wait(120000));
    QVERIFY(ended.first().first().toBool());
    // The runner may go ahead now.
    QCOMPARE(m_folder->run({"--quiet", "--days", "2"}, 60000).exitCode, 0);
}

// The window's batch stops when its working folder is renamed, and says so.
void AppLock::folderMovedUnderTheWindowsBatch()
{
    MainWindow window;
    // A batch far longer than the window takes to notice.
    QVERIFY(m_folder->write("long.json", "{\"format\": \"flu-epivex-scenario\", \"version\": 1, "
                                         "\"settings\": {\"runCount\": 10000}}"));
    QVERIFY(window.openScenario(m_folder->path("long.json")));
    window.findChild<QPushButton*>(QStringLiteral("runSim"))->click();
    QSignalSpy ended(&window, &MainWindow::batchEnded);
    window.findChild<QPushButton*>(QStringLiteral("RunSimulation"))->click();
    const QString place = m_folder->dir.path();
    const QString moved = place + QStringLiteral("-moved");
    QVERIFY(QDir().rename(place, moved));
    QVERIFY(ended.wait(120000));
    QVERIFY(!ended.first().first().toBool());
    // Back where the fixture will remove it.
    QVERIFY(QDir().rename(moved, place));
    QTRY_VERIFY(!m_log.messages().isEmpty());
    QVERIFY2(m_log.messages().last().contains("was renamed, moved or removed during the batch"),
             qPrintable(m_log.messages().join("; ")));
}

void AppLock::somethingElseInTheLocksPlace()
{
    QVERIFY(QDir(m_folder->dir.path()).mkdir(QLatin1String(BatchFolderLock::FileName)));
    MainWindow window;
    QSignalSpy started(&window, &MainWindow::batchStarted);
    window.findChild<QPushButton*>(QStringLiteral("RunSimulation"))->click();
    QTRY_VERIFY(!m_log.messages().isEmpty());
    QVERIFY2(m_log.messages().first().contains("there is a folder named .flu-epivex-batch.lock"),
             qPrintable(m_log.messages().first()));
    QCOMPARE(started.count(), 0);
}

// A workplace file removed while the window is open: the batch does not run
// a world without workplaces and call it finished; it says which file.
void AppLock::inputGoneBeforeTheBatchIsNoSuccess()
{
    MainWindow window;
    QVERIFY(window.inputsReady());
    QVERIFY(QFile::remove(m_folder->path("workplaces_MI_region1_scaled_Jan14.txt")));
    QSignalSpy ended(&window, &MainWindow::batchEnded);
    window.findChild<QPushButton*>(QStringLiteral("RunSimulation"))->click();
    QVERIFY(ended.wait(120000));
    QVERIFY(!ended.first().first().toBool());
    QVERIFY2(!window.statusBar()->currentMessage().startsWith("Finished"),
             qPrintable(window.statusBar()->currentMessage()));
    QTRY_VERIFY(!m_log.messages().isEmpty());
    QVERIFY2(m_log.messages().last().contains(
                 "Run 0 was not run: workplaces_MI_region1_scaled_Jan14.txt: cannot open the file"),
             qPrintable(m_log.messages().join("; ")));
    QVERIFY(!QFile::exists(m_folder->path("output_general_stats.txt")));
}

void AppLock::exportsNeverReplaceAPipe_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("table") << "exportCsv"
                           << "out.csv";
    QTest::newRow("image") << "exportImage"
                           << "out.png";
}

// An export named onto a pipe says why and leaves the pipe as it was.
void AppLock::exportsNeverReplaceAPipe()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    MainWindow window;
    window.findChild<QPushButton*>(QStringLiteral("runSim"))->click();
    QSignalSpy ended(&window, &MainWindow::batchEnded);
    window.findChild<QPushButton*>(QStringLiteral("RunSimulation"))->click();
    QVERIFY(ended.wait(120000));
    const QString target = m_folder->path(name);
    QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    m_log.clear();
    FileDialog::setNextFileName(target);
    window.findChild<QPushButton*>(button)->click();
    QTRY_VERIFY(!m_log.messages().isEmpty());
    QVERIFY2(m_log.messages().first().contains("is not a regular file"),
             qPrintable(m_log.messages().first()));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

// The window starts with a pipe in the baseline's place: it is not waited on.
void AppLock::pipeInTheBaselinesPlace()
{
    QFile::remove(m_folder->path("PresetStatsUnscaledBase.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_folder->path("PresetStatsUnscaledBase.txt")).constData(),
                      0600),
             0);
    MainWindow window;
    QVERIFY(window.inputsReady());
    QCOMPARE(window.getBaselineSeries().size(), 1); // day 0 alone
}

// Started in a folder whose name is not UTF-8 text, the window says so in
// place of a missing constants.txt, and starts no batch.
void AppLock::folderNameThatIsNotText()
{
    const QByteArray name = QFile::encodeName(m_folder->dir.path()) + "/caf\xe9";
    QCOMPARE(::mkdir(name.constData(), 0700), 0);
    QVERIFY(::chdir(name.constData()) == 0);
    bool ready = true;
    {
        MainWindow window;
        ready = window.inputsReady();
        // The box comes once the window is up.
        for (int i = 0; i < 100 && m_log.messages().isEmpty(); ++i)
            QTest::qWait(50);
    }
    QVERIFY(::chdir(QFile::encodeName(m_folder->dir.path()).constData()) == 0);
    ::rmdir(name.constData());
    QVERIFY(!ready);
    QVERIFY2(m_log.messages().join(" ").contains("has a name that is not valid UTF-8 text"),
             qPrintable(m_log.messages().join("; ")));
}

QTEST_MAIN(AppLock)
#include "tst_applock.moc"
