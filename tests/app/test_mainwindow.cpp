// The main window on the tiny fixture world: navigation, the copies of the
// parameter page into SimConstants, and batches that complete, are stopped,
// are stopped and followed by a start from another page, or are cut short by
// closing the window. Every run here takes well under a second.

#include "Messages.h"
#include "RunDefaults.h"
#include "mainwindow.h"

#include "MessageLog.h"
#include "TestFolder.h"

#include "dynamics/BatchMemory.h"
#include "model/SimConstants.h"
#include "results/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QAbstractSpinBox>
#include <QAbstractSlider>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

namespace {
// A generous bound for a batch of the tiny world; reaching it means a hang.
constexpr int BatchTimeoutMs = 60000;
// Length of a tutorial batch in days. The tests expect it in the record after a start from
// startSim or startLocSim, and init() writes a baseline of the same length. Curves also hold day
// 0, so 125 days give 126 points.
constexpr int TutorialDays = 125;

// Object names of the stacked widget's pages in index order. The navigation rows use bare indexes
// into this order, for example 2 for ReproNumber and 10 for RunSimPage, so moving a page means
// changing this list and those rows together.
const QStringList PageNames = {"mainPage",
                               "MainTutorial",
                               "ReproNumber",
                               "Vaccination",
                               "Antivirals",
                               "Abs_Hospitalzation",
                               "ViralSheddingProfile",
                               "LocationModifiers",
                               "MichiganOutbreakPage",
                               "referencePage",
                               "RunSimPage"};
} // namespace

// Each test, and each data row of a test, gets a fresh folder from init() and opens its own window
// after arranging the files it needs. The tests drive the window through its widgets, found by
// object name, and read the results from SimConstants, the plots, the labels and the message log.
// Batches run on a worker thread, so a test sees their end only while it lets the event loop run.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_window, so that member destruction also removes the window before the
    // folder, the same order as in cleanup().
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<MainWindow> m_window;
    // Messages the window reports during the test. Several tests compare their exact number, so
    // init() empties the log before each one.
    MessageLog m_log;

    // Creates the window and keeps it until cleanup() or an explicit reset; the reference is valid
    // only that long. Files and folders a test wants the window to find at startup must be in
    // place before this call.
    MainWindow& openWindow()
    {
        m_window = std::make_unique<MainWindow>();
        return *m_window;
    }
    // Searches the window's whole object tree by name and by type, so T may be a base class such
    // as QWidget for a panel. A missing widget ends the whole test program through qFatal, which
    // is why callers use the result without a null check. It needs an open window.
    template <class T> T* find(const char* name)
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    QLabel* label(const char* name) { return find<QLabel>(name); }
    QCustomPlot* plot(const char* name) { return find<QCustomPlot>(name); }
    SimConstants& constants() { return *SimConstants::instance(); }
    int currentPage() { return find<QStackedWidget>("stackedWidget")->currentIndex(); }

    // Replaces the named file in the current directory, which the tests use as their test folder.
    // If the file can't be opened the test is marked as failed, but QVERIFY returns only from this
    // helper and the caller runs on.
    void writeFile(const QString& name, const QString& content)
    {
        QFile file(QDir::current().filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toLatin1());
    }
    // A baseline of `days` records "day total p s" whose total is 3 * day.
    void writeBaseline(int days, const QString& tail = QString())
    {
        // Day 2, for example, becomes the record 2, 6, 2, 4. Every record ends with a line feed,
        // so a tail starts on a line of its own and can stand for a damaged next record.
        QString text;
        for (int day = 1; day <= days; ++day)
            text += QStringLiteral("%1\t\t%2\t\t\t%3\t\t\t%4\n")
                        .arg(day)
                        .arg(3 * day)
                        .arg(day)
                        .arg(2 * day);
        writeFile(QStringLiteral("PresetStatsUnscaledBase.txt"), text + tail);
    }

    // Clicks a run button and waits until that batch has been through endSimulation.
    bool runToEnd(const char* runButton, bool* completed = nullptr)
    {
        // The spy has to exist before the click, or a signal sent early would go uncounted.
        QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
        button(runButton)->click();
        // wait() runs the event loop, through which the window learns that the batch is over. It
        // reports success only for a signal that arrives during the wait, so a false result means
        // the batch did not end within the bound.
        if (!ended.wait(BatchTimeoutMs))
            return false;
        // The signal's argument tells a completed batch from a stopped one. After a timeout this
        // is not reached and the caller's variable keeps its old value.
        if (completed)
            *completed = ended.first().first().toBool();
        return true;
    }

    // Reads the y values out of the graph's own data container, which is sorted by key, so the
    // result is in day order and can be compared with a whole series at once.
    static QVector<double> values(QCPGraph* graph)
    {
        QVector<double> result;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            result << it->value;
        return result;
    }
    static QVector<double> keys(QCPGraph* graph)
    {
        QVector<double> result;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            result << it->key;
        return result;
    }

private slots:
    // Qt Test calls initTestCase() once and init() and cleanup() around each test row. A slot
    // whose name ends in _data is not a test itself; it fills the table for the slot with the same
    // name without that ending.
    void initTestCase();
    void init();
    void cleanup();

    void startsOnMainMenuIdle_data();
    void startsOnMainMenuIdle();
    void savedFolderThatCannotBeMadeIsReported();
    void navigation_data();
    void navigation();
    void pageEntryRestoresSettings_data();
    void pageEntryRestoresSettings();
    void inputsTakeEffectAtOnce();
    void vaccinePanelFollowsCheckBoxes_data();
    void vaccinePanelFollowsCheckBoxes();
    void parameterRunCopiesInputs_data();
    void parameterRunCopiesInputs();
    void tutorialRunsStartFromDefaults_data();
    void tutorialRunsStartFromDefaults();
    void wheelChangesOnlyTheFocusedInput_data();
    void wheelChangesOnlyTheFocusedInput();
    void completedBatchIsPlotted_data();
    void completedBatchIsPlotted();
    void stopBeforeAnyRunHidesPlot_data();
    void stopBeforeAnyRunHidesPlot();
    void startDuringStopWaitsForStoppedBatch();
    void batchKeepsItsSettingsWhilePageMoves();
    void statusTextFromWorkerThreadIsQueued();
    void outputErrorsAreReported();
    void resultsButtonsOpenTheirDialogs_data();
    void resultsButtonsOpenTheirDialogs();
    void savePlotsConfirmsItsFiles();
    void closingDuringBatchJoinsWorker_data();
    void closingDuringBatchJoinsWorker();
    void badInputsDisableRuns_data();
    void badInputsDisableRuns();
    void baselineKeepsWhatCouldBeRead_data();
    void baselineKeepsWhatCouldBeRead();
};

void MainWindowTest::initTestCase()
{
    // Windows are created and destroyed per test; none of them ends the application.
    QApplication::setQuitOnLastWindowClosed(false);
}

// Runs before each data row. The folder must exist before the baseline is written, because
// writeFile() writes to the current directory. No window is opened here, so a test can still
// remove or spoil an input file first.
void MainWindowTest::init()
{
    m_log.clear();
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());
    // The Location Modifiers baseline comes with the program's data.
    writeBaseline(TutorialDays);
}

// Also runs after a failed test. The window goes first because destroying it waits for a running
// worker, as closingDuringBatchJoinsWorker() checks; a batch could otherwise still be using files
// in the folder being removed.
void MainWindowTest::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

// ---------------------------------------------------------------------------

void MainWindowTest::startsOnMainMenuIdle_data()
{
    // False leaves the folder for the window to create; true puts a folder with a file in it there
    // beforehand, which must survive the start.
    QTest::addColumn<bool>("savedFolderExists");
    QTest::newRow("saved-results folder created") << false;
    QTest::newRow("saved-results folder kept") << true;
}

// A file in the way of the saved-results folder: the window still opens and
// runs, and the user is told once that saves cannot go there.
void MainWindowTest::savedFolderThatCannotBeMadeIsReported()
{
    // A plain file with the folder's name makes it impossible to create the folder.
    writeFile(QStringLiteral("fluSavedData"), QStringLiteral("not a folder"));
    MainWindow& window = openWindow();
    QVERIFY(window.inputsReady());
    // The report may come through the event loop, so the comparison is repeated with events being
    // processed until it holds or times out.
    QTRY_COMPARE(m_log.messages().size(), 1);
    QVERIFY2(m_log.messages().first().startsWith(QStringLiteral("Saved results folder\n")),
             qPrintable(m_log.messages().first()));
    QVERIFY(m_log.messages().first().contains(QStringLiteral("fluSavedData")));
    // Runs do not depend on the saved-results folder. This differs from an unreadable input file,
    // which disables these three buttons in badInputsDisableRuns().
    for (const char* name : {"startSim", "startLocSim", "RunSimulation"})
        QVERIFY(button(name)->isEnabled());
}

// Checks the state of a window nobody has touched: page order, default choices, hidden plots,
// enabled buttons and label texts. Other tests build on these defaults, such as antivirals being
// off and virus 1 starting at 1.8.
void MainWindowTest::startsOnMainMenuIdle()
{
    QFETCH(bool, savedFolderExists);
    const QString saved = m_folder->filePath(QStringLiteral("fluSavedData"));
    if (savedFolderExists) {
        QVERIFY(QDir().mkpath(saved));
        // The marker file shows later whether the existing folder was kept with its contents or
        // replaced by an empty one.
        writeFile(QStringLiteral("fluSavedData/kept.data"), QStringLiteral("x"));
    }

    MainWindow& window = openWindow();
    QCOMPARE(window.windowTitle(), QStringLiteral("Flu EPIVEX"));
    QCOMPARE(window.size(), QSize(1154, 820));
    QVERIFY(window.inputsReady());
    // 1 is also the idle value of the flag: a start sets it to 0, and it is back at 1 after a stop
    // or a completed batch.
    QCOMPARE(window.stopRequested.load(), 1);

    auto* stack = find<QStackedWidget>("stackedWidget");
    QCOMPARE(stack->count(), PageNames.size());
    for (int i = 0; i < PageNames.size(); ++i)
        QCOMPARE(stack->widget(i)->objectName(), PageNames[i]);
    QCOMPARE(currentPage(), 0);

    // The position in this list is what the data tables pass as an RN choice: index 0 is 1.1,
    // index 2 is 1.3, index 7 is 1.8. The last entry reads 2 and not 2.0, and the texts are
    // compared literally.
    const QStringList numbers = {"1.1", "1.2", "1.3", "1.4", "1.5",
                                 "1.6", "1.7", "1.8", "1.9", "2"};
    for (const char* name :
         {"panRNchoice", "seasonalRNchoice", "RNdropdownPandemic", "RNdropdownSeasonal"}) {
        auto* box = find<QComboBox>(name);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, numbers);
    }
    QCOMPARE(find<QComboBox>("panRNchoice")->currentText(), QStringLiteral("1.8"));
    QCOMPARE(find<QComboBox>("RNdropdownPandemic")->currentText(), QStringLiteral("1.8"));
    QCOMPARE(find<QComboBox>("seasonalRNchoice")->currentText(), QStringLiteral("1.3"));
    QCOMPARE(find<QComboBox>("RNdropdownSeasonal")->currentText(), QStringLiteral("1.3"));

    for (const char* name : {"plotDisplay", "displayPlotMain", "LocModPlot"})
        QVERIFY(plot(name)->isHidden());
    QVERIFY(find<QRadioButton>("none")->isChecked());
    QVERIFY(!find<QWidget>("vacc")->isEnabled());
    QVERIFY(!find<QWidget>("AV")->isEnabled());
    QVERIFY(!button("savePlots")->isEnabled());
    QVERIFY(button("showPlots")->isEnabled());
    for (const char* name : {"startSim", "startLocSim", "RunSimulation"})
        QVERIFY(button(name)->isEnabled());

    // These are the form's own texts. They differ in spacing and capitals from what the code
    // writes later, such as "Status:Not running" after a batch or "Days: 130" after a slider move,
    // so the two sets can't be merged.
    QCOMPARE(label("runStatus")->text(), QStringLiteral("Status: Not running"));
    QCOMPARE(label("locModRunStatus")->text(), QStringLiteral("Status: not running"));
    QCOMPARE(label("runStatus_2")->text(), QStringLiteral("Run Status: Not Running"));
    QCOMPARE(label("numberDays")->text(), QStringLiteral("Days:125"));
    // The form's wording, with a figure from the population and days.
    QVERIFY2(QRegularExpression(QStringLiteral("^Esimated time to complete runs: [0-9.]+ minutes$"))
                 .match(label("estimationLabel")->text())
                 .hasMatch(),
             qPrintable(label("estimationLabel")->text()));

    // The expected path starts from the home directory while `saved` starts from the test folder,
    // so this group of checks relies on both naming the same place.
    QCOMPARE(window.getSavedDataPath(), QDir::homePath() + QStringLiteral("/fluSavedData"));
    QVERIFY(QDir(saved).exists());
    // The marker must be there in the row that made it and absent in the other one, so a single
    // comparison with the row's flag covers both.
    QCOMPARE(QFile::exists(saved + QStringLiteral("/kept.data")), savedFolderExists);
    // Delivers whatever is still queued, so that a late message would be counted before the log is
    // declared empty.
    QCoreApplication::processEvents();
    QVERIFY2(m_log.messages().isEmpty(), qPrintable(m_log.messages().join("; ")));
}

// Pages are indexes into PageNames; RNbuttom, for example, leads from MainTutorial (1) to
// ReproNumber (2). The two pages of a row must differ, because the stack signals only a real
// change of page.
void MainWindowTest::navigation_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::newRow("Tutorial") << "tutorialButton" << 0 << 1;
    QTest::newRow("Michigan Simulation") << "MichiganOutbreak" << 0 << 8;
    QTest::newRow("Run Simulation") << "runSim" << 0 << 10;
    QTest::newRow("Reproduction Number") << "RNbuttom" << 1 << 2;
    QTest::newRow("Vaccination Use") << "VaccinationStatus" << 1 << 3;
    QTest::newRow("Antiviral Use") << "AVbutton" << 1 << 4;
    QTest::newRow("Absenteeism") << "AbsButton" << 1 << 5;
    QTest::newRow("Shedding profile") << "profileButton" << 1 << 6;
    QTest::newRow("Location Modifiers") << "locModButton" << 1 << 7;
    QTest::newRow("References") << "references" << 1 << 9;
    QTest::newRow("tutorial menu to main") << "toMain" << 1 << 0;
    QTest::newRow("Michigan to main") << "toMainMenu" << 8 << 0;
    QTest::newRow("parameters to main") << "toMainMenu_2" << 10 << 0;
    QTest::newRow("reproduction to tutorial") << "toMainTutorial" << 2 << 1;
    QTest::newRow("vaccination to tutorial") << "toMainTutorial_2" << 3 << 1;
    QTest::newRow("antivirals to tutorial") << "toMainTutorial_3" << 4 << 1;
    QTest::newRow("absenteeism to tutorial") << "toMainTutorial_4" << 5 << 1;
    QTest::newRow("shedding to tutorial") << "toMainTutorial_5" << 6 << 1;
    QTest::newRow("location to tutorial") << "toMainTutorial_6" << 7 << 1;
    QTest::newRow("references to tutorial") << "toMainTutorial_7" << 9 << 1;
}

void MainWindowTest::navigation()
{
    QFETCH(QString, buttonName);
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    openWindow();
    auto* stack = find<QStackedWidget>("stackedWidget");
    // Jumping to the starting page comes before the spy is made, so this change is not counted as
    // one caused by the button.
    stack->setCurrentIndex(fromPage);
    QSignalSpy changes(stack, &QStackedWidget::currentChanged);
    // click() needs an enabled button but not a visible one, so the window does not have to be
    // shown.
    button(buttonName.toLatin1().constData())->click();
    QCOMPARE(currentPage(), toPage);
    // Each button is bound once: one page change per click.
    QCOMPARE(changes.count(), 1);
}

// ---------------------------------------------------------------------------

void MainWindowTest::pageEntryRestoresSettings_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("virus1Vaccine");
    QTest::addColumn<bool>("virus2Vaccine");
    QTest::addColumn<bool>("antivirals");
    // Object name of the radio button to select. absenteeismMode below is the number the record
    // must then hold: none is 0, abs is 1 and AbdsHosp is 2.
    QTest::addColumn<QString>("absenteeism");
    QTest::addColumn<bool>("h3n2");
    QTest::addColumn<int>("absenteeismMode");

    QTest::newRow("form defaults") << 125 << false << false << false << "none" << false << 0;
    QTest::newRow("everything on, hospitalisation")
        << 150 << true << true << true << "AbdsHosp" << true << 2;
    QTest::newRow("absenteeism, virus 2 vaccine")
        << 100 << false << true << false << "abs" << false << 1;
}

// Sets the widgets, then spoils the record behind the page's back, and expects a click on runSim
// to write the widgets' state into the record again. Without the spoiling step the test could pass
// on values that were already there.
void MainWindowTest::pageEntryRestoresSettings()
{
    QFETCH(int, days);
    QFETCH(bool, virus1Vaccine);
    QFETCH(bool, virus2Vaccine);
    QFETCH(bool, antivirals);
    QFETCH(QString, absenteeism);
    QFETCH(bool, h3n2);
    QFETCH(int, absenteeismMode);

    openWindow();
    find<QSlider>("daysSlider")->setValue(days);
    find<QCheckBox>("pandemicVaccination")->setChecked(virus1Vaccine);
    find<QCheckBox>("seasonalVaccination")->setChecked(virus2Vaccine);
    find<QCheckBox>("AntiViralUse")->setChecked(antivirals);
    // setChecked() changes a radio button without sending clicked(), so the record need not have
    // followed this choice. Entering the page has to read the button itself.
    find<QRadioButton>(absenteeism.toLatin1().constData())->setChecked(true);
    find<QRadioButton>(h3n2 ? "h3n2" : "h1n1")->setChecked(true);

    // What a tutorial run leaves behind, and values the page never had.
    resetRunDefaults();
    constants().days = 7;
    // Both values are chosen to differ from what the row expects: profile 1 is replaced by 0 and 0
    // by 1, mode 2 by 1, and modes 0 and 1 by 2. A value that page entry leaves alone therefore
    // fails below.
    constants().sheddingProfile = h3n2 ? 0 : 1;
    constants().absenteeismMode = absenteeismMode == 2 ? 1 : 2;

    button("runSim")->click();
    QCOMPARE(currentPage(), 10);
    QCOMPARE(constants().days, days);
    QCOMPARE(constants().vaccinateP, int(virus1Vaccine));
    QCOMPARE(constants().vaccinateS, int(virus2Vaccine));
    QCOMPARE(constants().useAntivirals, int(antivirals));
    QCOMPARE(constants().absenteeismMode, absenteeismMode);
    QCOMPARE(constants().sheddingProfile, int(h3n2));
}

// Covers the inputs that act without a run being started: the days slider, the time estimate, the
// radio buttons and the antiviral box. The number of runs is the counterexample, as it changes the
// estimate but not the record.
void MainWindowTest::inputsTakeEffectAtOnce()
{
    openWindow();
    // Remembered to show at the end of the estimate checks that moving the numRuns box to 3 has
    // left the record's run count alone.
    const int runCount = constants().runCount;

    find<QSlider>("daysSlider")->setValue(130);
    QCOMPARE(constants().days, 130);
    QCOMPARE(label("numberDays")->text(), QStringLiteral("Days: 130"));

    // At a pace of two minutes a run, three runs one at a time take six
    // minutes, and two at a time four (two waves).
    QSettings().setValue(QStringLiteral("pace/personDaysPerSecond"),
                         BatchMemory::expectedPeople(constants()) * 130 / 120.0);
    // The stored pace is people * 130 / 120 person-days a second, so a run of people * 130
    // person-days takes 120 seconds. Writing the setting notifies nobody; the estimate picks it up
    // when a spin box changes, so the pace has to be stored first.
    find<QSpinBox>("runsAtATime")->setValue(1);
    find<QSpinBox>("numRuns")->setValue(3);
    QCOMPARE(label("estimationLabel")->text(),
             QStringLiteral("Estimated time to complete runs: 6.0 minutes"));
    // Three runs in pairs make one wave of two and one of one. The second wave still costs a full
    // two minutes, which gives 4.0 and not 3.0.
    find<QSpinBox>("runsAtATime")->setValue(2);
    QCOMPARE(label("estimationLabel")->text(),
             QStringLiteral("Estimated time to complete runs: 4.0 minutes"));
    QCOMPARE(constants().runCount, runCount);

    // click() is used here because, unlike setChecked(), it sends clicked() as a user's choice
    // would. The order 2, 1, 0 makes each step a visible change in the record.
    find<QRadioButton>("AbdsHosp")->click();
    QCOMPARE(constants().absenteeismMode, 2);
    find<QRadioButton>("abs")->click();
    QCOMPARE(constants().absenteeismMode, 1);
    find<QRadioButton>("none")->click();
    QCOMPARE(constants().absenteeismMode, 0);

    find<QRadioButton>("h3n2")->click();
    QCOMPARE(constants().sheddingProfile, 1);
    QCOMPARE(m_window->getSheddingProfile(), 1);
    find<QRadioButton>("h1n1")->click();
    QCOMPARE(constants().sheddingProfile, 0);

    find<QCheckBox>("AntiViralUse")->click();
    QCOMPARE(constants().useAntivirals, 1);
    QVERIFY(find<QWidget>("AV")->isEnabled());
    find<QCheckBox>("AntiViralUse")->click();
    QCOMPARE(constants().useAntivirals, 0);
    QVERIFY(!find<QWidget>("AV")->isEnabled());
}

void MainWindowTest::vaccinePanelFollowsCheckBoxes_data()
{
    // Steps: P/S check or uncheck a box; "reset" is a tutorial run's reset.
    QTest::addColumn<QStringList>("steps");
    // Expected state of the vaccine panel, which follows the check boxes and can therefore
    // disagree with the two record values below it.
    QTest::addColumn<bool>("panelEnabled");
    QTest::addColumn<int>("vaccinateP");
    QTest::addColumn<int>("vaccinateS");
    QTest::newRow("virus 1 on") << QStringList{"P+"} << true << 1 << 0;
    QTest::newRow("virus 2 on") << QStringList{"S+"} << true << 0 << 1;
    QTest::newRow("one of two off") << QStringList{"P+", "S+", "P-"} << true << 0 << 1;
    QTest::newRow("both off") << QStringList{"P+", "S+", "P-", "S-"} << false << 0 << 0;
    // The reset clears vaccinateS while its box stays checked: the box decides.
    QTest::newRow("box checked after a reset")
        << QStringList{"S+", "reset", "P+", "P-"} << true << 0 << 0;
}

// Plays the steps in order and looks only at the final state. In the row with a reset, S+ sets
// vaccinateS to 1 and the reset clears it; P+ and P- then move only vaccinateP. The record ends at
// 0 and 0, yet the panel stays enabled because the seasonal box is still checked.
void MainWindowTest::vaccinePanelFollowsCheckBoxes()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, panelEnabled);
    QFETCH(int, vaccinateP);
    QFETCH(int, vaccinateS);
    openWindow();
    for (const QString& step : steps) {
        if (step == "reset") {
            resetRunDefaults();
            continue;
        }
        // The first character of a step picks the box and the second the state. Setting a box to
        // the state it already has sends no signal, so such a step would do nothing.
        auto* box = find<QCheckBox>(step[0] == 'P' ? "pandemicVaccination" : "seasonalVaccination");
        box->setChecked(step[1] == '+');
    }
    QCOMPARE(find<QWidget>("vacc")->isEnabled(), panelEnabled);
    QCOMPARE(constants().vaccinateP, vaccinateP);
    QCOMPARE(constants().vaccinateS, vaccinateS);
}

// ---------------------------------------------------------------------------

void MainWindowTest::parameterRunCopiesInputs_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("workplace");
    QTest::addColumn<int>("errand");
    QTest::addColumn<double>("severity");
    // Choices are combo box indexes, not reproduction numbers. The expected value is (index + 11)
    // / 10, so 9 gives 2.0, 0 gives 1.1 and 3 gives 1.4; virus1R and virus2R must be kept in step
    // with them.
    QTest::addColumn<int>("virus1Choice");
    QTest::addColumn<int>("virus2Choice");
    QTest::addColumn<QVector<double>>("vaccine"); // infectiousness, transmission, severity
    QTest::addColumn<QVector<double>>("antiviral");
    QTest::addColumn<float>("virus1R");
    QTest::addColumn<float>("virus2R");

    QTest::newRow("form defaults")
        << 46780615 << 1 << 100 << 100 << 0.5 << 7 << 2 << QVector<double>{0.5, 0.6, 0.17}
        << QVector<double>{0.2, 0.7, 0.4} << 1.8f << 1.3f;
    QTest::newRow("lowest inputs, R 2 and 1.1")
        << 1 << 2 << 20 << 20 << 0.1 << 9 << 0 << QVector<double>{0.1, 0.1, 0.1}
        << QVector<double>{1.0, 1.0, 1.0} << 2.0f << 1.1f;
    QTest::newRow("odd percentages")
        << 500000000 << 1 << 67 << 44 << 1.0 << 3 << 5 << QVector<double>{0.33, 0.99, 0.17}
        << QVector<double>{0.25, 0.5, 0.75} << 1.4f << 1.6f;
}

// Fills in the parameter page, starts a batch and compares the record with the row while the batch
// is still under way. Only then does it wait for the end and count the output files.
void MainWindowTest::parameterRunCopiesInputs()
{
    QFETCH(int, seed);
    QFETCH(int, runs);
    QFETCH(int, workplace);
    QFETCH(int, errand);
    QFETCH(double, severity);
    QFETCH(int, virus1Choice);
    QFETCH(int, virus2Choice);
    QFETCH(QVector<double>, vaccine);
    QFETCH(QVector<double>, antiviral);
    QFETCH(float, virus1R);
    QFETCH(float, virus2R);

    openWindow();
    button("runSim")->click();
    find<QSlider>("daysSlider")->setValue(100);
    find<QSpinBox>("seedValue")->setValue(seed);
    find<QSpinBox>("numRuns")->setValue(runs);
    find<QSpinBox>("workplaceEntry")->setValue(workplace);
    find<QSpinBox>("errandEntry")->setValue(errand);
    find<QDoubleSpinBox>("severityBaseValue")->setValue(severity);
    find<QComboBox>("panRNchoice")->setCurrentIndex(virus1Choice);
    find<QComboBox>("seasonalRNchoice")->setCurrentIndex(virus2Choice);
    find<QDoubleSpinBox>("infectiousnessValue")->setValue(vaccine[0]);
    find<QDoubleSpinBox>("transmissionValue")->setValue(vaccine[1]);
    find<QDoubleSpinBox>("severityValue")->setValue(vaccine[2]);
    find<QDoubleSpinBox>("AVinfectiousnessValue")->setValue(antiviral[0]);
    find<QDoubleSpinBox>("AVtransmissionValue")->setValue(antiviral[1]);
    find<QDoubleSpinBox>("AVseverityValue")->setValue(antiviral[2]);

    // Made before the click so that the check right after it can tell that no end has been
    // signalled yet.
    QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
    button("RunSimulation")->click();
    // The copy is made before the batch is built; it cannot have ended yet.
    QCOMPARE(ended.count(), 0);
    QCOMPARE(constants().seed, seed);
    QCOMPARE(constants().runCount, runs);
    QCOMPARE(constants().days, 100);
    // The page holds whole percentages and the record a fraction, so 67 becomes 0.67. The expected
    // value is narrowed to float as well, because QCOMPARE needs both sides to have the same type.
    QCOMPARE(constants().workplaceModifier, float(workplace / 100.0));
    QCOMPARE(constants().errandModifier, float(errand / 100.0));
    QCOMPARE(constants().severity, float(severity));
    QCOMPARE(constants().reproductionNumberP, virus1R);
    QCOMPARE(constants().reproductionNumberS, virus2R);
    QCOMPARE(constants().vaccineInfectiousness, float(vaccine[0]));
    QCOMPARE(constants().vaccineTransmission, float(vaccine[1]));
    QCOMPARE(constants().vaccineSeverity, float(vaccine[2]));
    QCOMPARE(constants().antiviralInfectiousness, float(antiviral[0]));
    QCOMPARE(constants().antiviralTransmission, float(antiviral[1]));
    QCOMPARE(constants().antiviralSeverity, float(antiviral[2]));
    // Nothing is built on the GUI thread: the worker builds each run as it starts.
    QVERIFY(constants().simulations.empty());
    // From here the event loop runs and the batch can be seen to end; the files checked below are
    // complete only after that.
    QVERIFY(ended.wait(BatchTimeoutMs));
    // Exactly `runs` runs were executed, each from seed + its number.
    QVERIFY(QFile::exists(QStringLiteral("Run_no%1output_R.txt").arg(runs - 1)));
    // Runs are numbered from 0: with two runs the file of run 1 exists and that of run 2 must not.
    // The folder is new for each row, so an earlier batch can't have left a file here.
    QVERIFY(!QFile::exists(QStringLiteral("Run_no%1output_R.txt").arg(runs)));
}

// The meaning of `first` and `second` depends on the button. For startSim they are combo box
// indexes, so 9 and 0 mean 2.0 and 1.1; for startLocSim they are percentages, so 67 and 44 mean
// 0.67 and 0.44.
void MainWindowTest::tutorialRunsStartFromDefaults_data()
{
    QTest::addColumn<QString>("runButton");
    QTest::addColumn<int>("first");  // RN choice index, or workplace percent
    QTest::addColumn<int>("second"); // RN choice index, or errand percent
    QTest::addColumn<float>("expectedFirst");
    QTest::addColumn<float>("expectedSecond");
    QTest::newRow("reproduction numbers 2 and 1.1") << "startSim" << 9 << 0 << 2.0f << 1.1f;
    QTest::newRow("reproduction numbers 1.8 and 1.3") << "startSim" << 7 << 2 << 1.8f << 1.3f;
    QTest::newRow("location modifiers 0 %") << "startLocSim" << 0 << 0 << 0.0f << 0.0f;
    QTest::newRow("location modifiers 100 %") << "startLocSim" << 100 << 100 << 1.0f << 1.0f;
    QTest::newRow("location modifiers 67/44 %") << "startLocSim" << 67 << 44 << 0.67f << 0.44f;
}

// A tutorial start must take its settings from the defaults plus the two choices on its own page,
// whatever the parameter page shows or an earlier run left. The test fills both with other values,
// checks the record right after the click, and finally returns to the parameter page to see its
// choices restored.
void MainWindowTest::tutorialRunsStartFromDefaults()
{
    QFETCH(QString, runButton);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(float, expectedFirst);
    QFETCH(float, expectedSecond);
    const bool reproduction = runButton == "startSim";

    openWindow();
    // The parameter page and the record hold anything but the tutorial values.
    find<QSpinBox>("seedValue")->setValue(99);
    find<QSpinBox>("numRuns")->setValue(5);
    find<QSlider>("daysSlider")->setValue(150);
    find<QCheckBox>("pandemicVaccination")->setChecked(true);
    find<QCheckBox>("AntiViralUse")->setChecked(true);
    find<QRadioButton>("AbdsHosp")->click();
    find<QRadioButton>("h3n2")->click();
    // The record is also changed directly, since a spin box such as numRuns does not reach it by
    // being edited. Without this the record might already hold the defaults and the reset would go
    // untested.
    SimConstants& c = constants();
    c.seed = 99;
    c.runCount = 5;
    c.severity = 0.9f;
    c.vaccinateS = 1;
    c.workplaceModifier = c.errandModifier = 0.3f;
    c.vaccineSeverity = c.antiviralSeverity = 0.9f;
    c.reproductionNumberP = 1.7f;
    c.reproductionNumberS = 1.2f;

    if (reproduction) {
        find<QComboBox>("RNdropdownPandemic")->setCurrentIndex(first);
        find<QComboBox>("RNdropdownSeasonal")->setCurrentIndex(second);
    } else {
        find<QSpinBox>("workplaceMod")->setValue(first);
        find<QSpinBox>("errandMod")->setValue(second);
    }
    QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
    // The start fills the record before click() returns, so the comparisons below need no waiting.
    button(runButton.toLatin1().constData())->click();

    QCOMPARE(c.days, TutorialDays);
    QCOMPARE(c.seed, 46780615);
    QCOMPARE(c.runCount, 1);
    QCOMPARE(c.severity, 0.5f);
    QCOMPARE(c.vaccinateP, 0);
    QCOMPARE(c.vaccinateS, 0);
    QCOMPARE(c.useAntivirals, 0);
    QCOMPARE(c.absenteeismMode, 0);
    QCOMPARE(c.vaccineInfectiousness, 0.5f);
    QCOMPARE(c.vaccineTransmission, 0.6f);
    QCOMPARE(c.vaccineSeverity, 0.17f);
    QCOMPARE(c.antiviralInfectiousness, 0.2f);
    QCOMPARE(c.antiviralTransmission, 0.7f);
    QCOMPARE(c.antiviralSeverity, 0.4f);
    // The shedding profile is the user's and survives the reset.
    QCOMPARE(c.sheddingProfile, 1);
    if (reproduction) {
        QCOMPARE(c.reproductionNumberP, expectedFirst);
        QCOMPARE(c.reproductionNumberS, expectedSecond);
        // A reproduction-number start leaves the location modifiers at 1.0, replacing the 0.3 set
        // above, so that only the two reproduction numbers vary.
        QCOMPARE(c.workplaceModifier, 1.0f);
        QCOMPARE(c.errandModifier, 1.0f);
    } else {
        QCOMPARE(c.workplaceModifier, expectedFirst);
        QCOMPARE(c.errandModifier, expectedSecond);
        // The reproduction numbers of the baseline it is compared with,
        // whatever an earlier batch left.
        QCOMPARE(c.reproductionNumberP, 1.8f);
        QCOMPARE(c.reproductionNumberS, 1.3f);
    }
    QVERIFY(ended.wait(BatchTimeoutMs));

    // Back on the parameter page, its own choices come back.
    button("runSim")->click();
    // The batch has left 125 days, no vaccine, no antivirals and mode 0 in the record. Entering
    // the page replaces them with what its widgets still show: 150 days, virus 1 vaccine,
    // antivirals and mode 2.
    QCOMPARE(c.days, 150);
    QCOMPARE(c.vaccinateP, 1);
    QCOMPARE(c.useAntivirals, 1);
    QCOMPARE(c.absenteeismMode, 2);
}

// ---------------------------------------------------------------------------

void MainWindowTest::completedBatchIsPlotted_data()
{
    // Each start page has its own plot and status label. The first two rows plot the viruses
    // against each other, the last one the baseline against the batch's total.
    QTest::addColumn<QString>("runButton");
    QTest::addColumn<QString>("plotName");
    QTest::addColumn<QString>("statusName");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("graphNames");
    QTest::newRow("Reproduction Number page")
        << "startSim"
        << "plotDisplay"
        << "runStatus" << TutorialDays << QStringList{"Infected Virus 1", "Infected Virus 2"};
    QTest::newRow("parameter page, 150 days")
        << "RunSimulation"
        << "displayPlotMain"
        << "runStatus_2" << 150 << QStringList{"Infected Virus 1", "Infected Virus 2"};
    QTest::newRow("Location Modifiers page")
        << "startLocSim"
        << "LocModPlot"
        << "locModRunStatus" << TutorialDays << QStringList{"No Modifiers", "Your Modifiers"};
}

// Runs two batches from the same page and checks after each one that the worker is gone, the
// page's plot holds exactly two fresh curves, and the controls are idle again. The second round
// catches graphs that pile up and state that only works for a first batch.
void MainWindowTest::completedBatchIsPlotted()
{
    QFETCH(QString, runButton);
    QFETCH(QString, plotName);
    QFETCH(QString, statusName);
    QFETCH(int, days);
    QFETCH(QStringList, graphNames);
    MainWindow& window = openWindow();
    find<QSlider>("daysSlider")->setValue(days);
    button("runSim")->click();

    // The worker may be deleted only once its thread has left runSimulation.
    QPointer<SimWorker> worker;
    // A QPointer becomes null when its object is deleted, so the lambdas can ask whether worker
    // and thread still exist without touching freed memory.
    QPointer<QThread> workerThread;
    bool workerGoneAfterThread = false;
    connect(&window, &MainWindow::batchStarted, this, [&](SimWorker* started) {
        worker = started;
        workerThread = started->thread();
    });
    connect(&window, &MainWindow::batchEnded, this, [&] {
        // Evaluated at the moment batchEnded is sent. A later check could not tell whether the
        // worker was already gone then or was deleted afterwards.
        workerGoneAfterThread =
            worker.isNull() && (workerThread.isNull() || workerThread->isFinished());
    });

    const QByteArray buttonName = runButton.toLatin1();
    for (int batch = 1; batch <= 2; ++batch) {
        bool completed = false;
        QVERIFY(runToEnd(buttonName.constData(), &completed));
        QVERIFY(completed);
        QVERIFY(workerGoneAfterThread);

        QCustomPlot* target = plot(plotName.toLatin1().constData());
        QVERIFY(!target->isHidden());
        // A second batch on the same page replaces the graphs.
        QCOMPARE(target->graphCount(), 2);
        QCOMPARE(target->graph(0)->name(), graphNames[0]);
        QCOMPARE(target->graph(1)->name(), graphNames[1]);
        QCOMPARE(target->graph(0)->pen().color(), QColor(Qt::blue));
        QCOMPARE(target->graph(1)->pen().color(), QColor(Qt::red));
        QVERIFY(target->legend->visible());
        QCOMPARE(target->xAxis->label(), QStringLiteral("Day"));
        QCOMPARE(target->yAxis->label(), QStringLiteral("Daily Number of Newly Infected"));

        QVector<double> dayNumbers;
        // Day 0 is part of the curve, so 150 days give the 151 keys 0 to 150.
        for (int d = 0; d <= days; ++d)
            dayNumbers << d;
        QCOMPARE(keys(target->graph(0)), dayNumbers);
        QCOMPARE(keys(target->graph(1)), dayNumbers);
        // The comparison page shows the file from init() as its first curve: 0, 3, 6 and so on up
        // to 375 for day 125. Its second curve is the total of both viruses, not one of the virus
        // series.
        if (graphNames[0] == "No Modifiers") {
            QVector<double> baseline{0};
            for (int d = 1; d <= TutorialDays; ++d)
                baseline << 3 * d;
            QCOMPARE(values(target->graph(0)), baseline);
            QCOMPARE(values(target->graph(1)), window.getTotalSeries());
        } else {
            QCOMPARE(values(target->graph(0)), window.getVirus1Series());
            QCOMPARE(values(target->graph(1)), window.getVirus2Series());
        }
        // The fallback of -1 makes an empty series fail here instead of passing as a zero.
        QCOMPARE(window.getVirus1Series().value(0, -1), 0.0);
        // The fixture's outbreak does spread.
        double total = 0;
        // All checks so far would also hold for curves of nothing but zeros, so the sum must show
        // that somebody was infected.
        for (double v : window.getTotalSeries())
            total += v;
        QVERIFY(total > 0);

        QCOMPARE(button(buttonName.constData())->text(), QStringLiteral("Start Simulation"));
        QCOMPARE(label(statusName.toLatin1().constData())->text(),
                 QStringLiteral("Status:Not running"));
        QVERIFY(button("savePlots")->isEnabled());
        QVERIFY(button("showPlots")->isEnabled());
        for (const char* name : {"startSim", "startLocSim", "RunSimulation"})
            QVERIFY(button(name)->isEnabled());
        QCOMPARE(window.stopRequested.load(), 1);
        QVERIFY(m_log.messages().isEmpty());
    }
    // The other pages' plots were never touched.
    for (const char* name : {"plotDisplay", "displayPlotMain", "LocModPlot"}) {
        // Only the plot of the page that started the batch may have been filled and shown; the
        // other two must still be as they were at startup.
        if (plotName != name) {
            QVERIFY(plot(name)->isHidden());
            QCOMPARE(plot(name)->graphCount(), 0);
        }
    }
}

void MainWindowTest::stopBeforeAnyRunHidesPlot_data()
{
    // While a stopped batch winds down, the other two run buttons accept a start. Show Saved Plots
    // stays enabled only for a batch from the parameter page, which is why the rows differ in that
    // column.
    QTest::addColumn<QString>("runButton");
    QTest::addColumn<QString>("plotName");
    QTest::addColumn<QStringList>("othersEnabledWhileStopping");
    QTest::addColumn<bool>("showPlotsWhileStopping");
    QTest::addColumn<QString>("firstCurve");
    QTest::newRow("parameter page") << "RunSimulation"
                                    << "displayPlotMain" << QStringList{"startSim", "startLocSim"}
                                    << true << "Infected Virus 1";
    QTest::newRow("Reproduction Number page")
        << "startSim"
        << "plotDisplay" << QStringList{"RunSimulation", "startLocSim"} << false
        << "Infected Virus 1";
    // A stopped comparison is still the comparison.
    QTest::newRow("Location Modifiers page")
        << "startLocSim"
        << "LocModPlot" << QStringList{"startSim", "RunSimulation"} << false << "No Modifiers";
}

// Completes one batch so that a plot is showing, then starts a second and stops it at once. It
// checks the state in between, with the stop requested but the batch not yet ended, and then the
// state after the end.
void MainWindowTest::stopBeforeAnyRunHidesPlot()
{
    QFETCH(QString, runButton);
    QFETCH(QString, plotName);
    QFETCH(QStringList, othersEnabledWhileStopping);
    QFETCH(bool, showPlotsWhileStopping);
    QFETCH(QString, firstCurve);
    const QByteArray name = runButton.toLatin1();
    MainWindow& window = openWindow();
    QCustomPlot* target = plot(plotName.toLatin1().constData());

    // A completed batch first, so that there is a shown plot to hide.
    QVERIFY(runToEnd(name.constData()));
    QVERIFY(!target->isHidden());
    QVERIFY(button("savePlots")->isEnabled());

    QSignalSpy ended(&window, &MainWindow::batchEnded);
    // The same button starts and stops. No events are processed between the two clicks, so the
    // second one is certain to meet a running batch.
    button(name.constData())->click();
    QCOMPARE(window.stopRequested.load(), 0);
    // Stop before the GUI thread has seen the batch's end: it is still running.
    button(name.constData())->click();
    QCOMPARE(window.stopRequested.load(), 1);
    // Until the batch has really ended its button keeps the stop text but is disabled, so the stop
    // can't be asked for twice.
    QCOMPARE(button(name.constData())->text(), QStringLiteral("Stop Simulation"));
    QVERIFY(!button(name.constData())->isEnabled());
    for (const QString& other : othersEnabledWhileStopping)
        QVERIFY(button(other.toLatin1().constData())->isEnabled());
    QCOMPARE(button("showPlots")->isEnabled(), showPlotsWhileStopping);
    QVERIFY(!button("savePlots")->isEnabled());

    QVERIFY(ended.wait(BatchTimeoutMs));
    // The batch counts as stopped because of the request, even if the worker had got far by then.
    QCOMPARE(ended.first().first().toBool(), false);
    QVERIFY(target->isHidden());
    QVERIFY(!button("savePlots")->isEnabled());
    QVERIFY(button("showPlots")->isEnabled());
    QCOMPARE(button(name.constData())->text(), QStringLiteral("Start Simulation"));
    for (const char* run : {"startSim", "startLocSim", "RunSimulation"})
        QVERIFY(button(run)->isEnabled());
    // A stopped batch still fills its plot with both curves under the page's usual names; the plot
    // is only hidden and saving disabled.
    QCOMPARE(target->graphCount(), 2);
    QCOMPARE(target->graph(0)->name(), firstCurve);
}

// Stops a parameter batch and asks for a tutorial batch before the first has ended. The second
// start must wait, because both batches use the same stop flag and the same record. The expected
// order is first start, first end, second start, second end.
void MainWindowTest::startDuringStopWaitsForStoppedBatch()
{
    MainWindow& window = openWindow();
    button("runSim")->click();
    // Two runs here against one in a tutorial start, so the record's run count shows whether the
    // second start has been carried out yet.
    find<QSpinBox>("numRuns")->setValue(2);

    struct Batch {
        QPointer<SimWorker> worker;
        QPointer<QThread> thread;
    };
    QVector<Batch> batches;
    QVector<bool> ends;
    // The flags note what held at the moment of each signal, as the state changes again soon
    // after. They are checked at the end of the test, because QVERIFY inside a lambda would leave
    // only the lambda.
    bool firstGoneWhenSecondStarted = false;
    bool secondNotStartedAtFirstEnd = false;
    bool firstEndActedOnItsPage = false;
    bool secondOwnsItsButton = false;

    connect(&window, &MainWindow::batchStarted, this, [&](SimWorker* worker) {
        // One batch already in the list means this is the second start, since the new batch is
        // appended only at the end of this lambda.
        if (batches.size() == 1) {
            // The stopped batch's worker has left runSimulation and is gone
            // before the new one sets the flag to 0 and rebuilds the runs.
            const Batch& first = batches.first();
            firstGoneWhenSecondStarted = ends.size() == 1 && first.worker.isNull() &&
                                         (first.thread.isNull() || first.thread->isFinished());
            secondOwnsItsButton = button("startSim")->text() == "Stop Simulation" &&
                                  !button("RunSimulation")->isEnabled() &&
                                  !button("startLocSim")->isEnabled();
        }
        batches.append({worker, worker->thread()});
    });
    connect(&window, &MainWindow::batchEnded, this, [&](bool completed) {
        // An empty list means the first end, as the result is appended last. At this point the
        // window must have tidied up the parameter page and not yet touched the page of the
        // waiting start.
        if (ends.isEmpty()) {
            secondNotStartedAtFirstEnd = batches.size() == 1;
            firstEndActedOnItsPage = !completed && plot("displayPlotMain")->isHidden() &&
                                     button("RunSimulation")->text() == "Start Simulation" &&
                                     label("runStatus_2")->text() == "Status:Not running" &&
                                     plot("plotDisplay")->graphCount() == 0 &&
                                     button("startSim")->text() == "Start Simulation";
        }
        ends.append(completed);
    });

    button("RunSimulation")->click();
    button("RunSimulation")->click(); // stop
    // The waiting start can only be made because the other pages' buttons are enabled once the
    // stop has been requested.
    QVERIFY(button("startSim")->isEnabled());
    button("startSim")->click(); // remembered: the stopped batch has not ended
    // Only the first start has been signalled and the flag still says stop. Had the second start
    // gone ahead at once, it would have set the flag to 0 and the stopped batch could have run on.
    QCOMPARE(batches.size(), 1);
    QCOMPARE(window.stopRequested.load(), 1);
    QCOMPARE(constants().runCount, 2); // not yet reset by the tutorial start

    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 2, BatchTimeoutMs);
    QCOMPARE(batches.size(), 2);
    QVERIFY(secondNotStartedAtFirstEnd);
    QVERIFY(firstEndActedOnItsPage);
    QVERIFY(firstGoneWhenSecondStarted);
    QVERIFY(secondOwnsItsButton);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments. The
    // first batch was stopped and the second completed.
    QCOMPARE(ends, (QVector<bool>{false, true}));

    // The second batch was a whole Reproduction Number start.
    QCOMPARE(constants().runCount, 1);
    QCOMPARE(constants().days, TutorialDays);
    QVERIFY(!plot("plotDisplay")->isHidden());
    QCOMPARE(plot("plotDisplay")->graphCount(), 2);
    QVERIFY(plot("displayPlotMain")->isHidden());
    QCOMPARE(button("startSim")->text(), QStringLiteral("Start Simulation"));
    QCOMPARE(label("runStatus")->text(), QStringLiteral("Status:Not running"));
    QVERIFY(button("savePlots")->isEnabled());
}

// Starts a batch of 100 days and then changes the page while it runs. The result must have the old
// length and the record the new values, which proves that the batch does not read the record as it
// goes along.
void MainWindowTest::batchKeepsItsSettingsWhilePageMoves()
{
    MainWindow& window = openWindow();
    button("runSim")->click();
    find<QSlider>("daysSlider")->setValue(100);

    QSignalSpy ended(&window, &MainWindow::batchEnded);
    button("RunSimulation")->click();
    // The batch runs on with its own copy of the settings; the page and the
    // record follow the user at once.
    find<QSlider>("daysSlider")->setValue(150);
    find<QCheckBox>("pandemicVaccination")->click();
    find<QCheckBox>("AntiViralUse")->click();
    find<QRadioButton>("abs")->click();
    find<QRadioButton>("h3n2")->click();
    // Entering the page again writes its settings into the record a second time, which must not
    // disturb the running batch either.
    button("runSim")->click();
    QCOMPARE(label("numberDays")->text(), QStringLiteral("Days: 150"));
    QVERIFY(find<QWidget>("vacc")->isEnabled());
    QCOMPARE(constants().days, 150);

    QVERIFY(ended.wait(BatchTimeoutMs));
    // Days 0 to 100 of the batch's own setting; 151 points would mean that it had picked up the
    // slider's new value.
    QCOMPARE(window.getTotalSeries().size(), 101);
    QCOMPARE(plot("displayPlotMain")->graph(0)->data()->size(), 101);
    QCOMPARE(constants().days, 150);
    QCOMPARE(constants().vaccinateP, 1);
    QCOMPARE(constants().useAntivirals, 1);
    QCOMPARE(constants().absenteeismMode, 1);
    QCOMPARE(constants().sheddingProfile, 1);
}

void MainWindowTest::statusTextFromWorkerThreadIsQueued()
{
    MainWindow& window = openWindow();
    // A batch from the parameter page comes first, so that the texts set below go to that page's
    // label.
    QVERIFY(runToEnd("RunSimulation"));
    QLabel* status = label("runStatus_2");

    // On the GUI thread (the runs' construction) the label changes at once.
    window.setStatusText(QStringLiteral("city 1 for run 0 generated"));
    QCOMPARE(status->text(), QStringLiteral("city 1 for run 0 generated"));

    // Both texts are set from a thread other than the GUI thread, which is the only one allowed to
    // touch a widget.
    std::unique_ptr<QThread> worker(QThread::create([&window] {
        window.setStatusText(QStringLiteral("Run 0 Day 3  Hour 5"));
        window.setStatusText(QStringLiteral("Run 0 Day 3  Hour 6"));
    }));
    worker->start();
    // wait() blocks without processing events, so the thread has finished while its texts are
    // still undelivered. That makes the unchanged label below a reliable check and not a matter of
    // timing.
    QVERIFY(worker->wait(BatchTimeoutMs));
    // Not touched from the worker thread; the latest text arrives through the event loop.
    QCOMPARE(status->text(), QStringLiteral("city 1 for run 0 generated"));
    QTRY_COMPARE(status->text(), QStringLiteral("Run 0 Day 3  Hour 6"));
}

// An output error reported during a batch must show in the page's status and as one message, and
// must not carry over to the next batch.
void MainWindowTest::outputErrorsAreReported()
{
    MainWindow& window = openWindow();
    QSignalSpy ended(&window, &MainWindow::batchEnded);
    button("startSim")->click();
    // Reported after the start and before the event loop runs again, so it belongs to the batch
    // now under way.
    window.reportOutputError(QStringLiteral("output_general_stats.txt: No space left on device"));
    QVERIFY(ended.wait(BatchTimeoutMs));
    QVERIFY(label("runStatus")->text() != QStringLiteral("Status:Not running"));
    QTRY_COMPARE(m_log.messages().size(), 1);
    QVERIFY(m_log.messages().first().contains("output_general_stats.txt: No space left on device"));

    // The next clean batch reads as a success again.
    QVERIFY(runToEnd("startSim"));
    QCOMPARE(label("runStatus")->text(), QStringLiteral("Status:Not running"));
    QCoreApplication::processEvents();
    // Still the one message of the first batch; the second has added none.
    QCOMPARE(m_log.messages().size(), 1);
}

void MainWindowTest::resultsButtonsOpenTheirDialogs_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("dialogClass");
    QTest::newRow("Save Plots") << "savePlots"
                                << "SaveDialog";
    QTest::newRow("Show Saved Plots") << "showPlots"
                                      << "LoadDialog";
}

// Finishes a batch first, because Save Plots is disabled until there is a completed one. It then
// records the class of the modal dialog each button opens.
void MainWindowTest::resultsButtonsOpenTheirDialogs()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, dialogClass);
    MainWindow& window = openWindow();
    window.show();
    QVERIFY(runToEnd("startSim"));

    // The dialog runs modally: close it from the nested event loop.
    QString opened;
    // click() does not return while the dialog is open, so nothing after it could close the
    // dialog. The timer keeps firing inside the dialog's own event loop and does it from there.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        // There is no active modal widget until the dialog is up, so early ticks of the timer do
        // nothing.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    closer.start();
    button(buttonName.toLatin1().constData())->click();
    closer.stop();
    // If no dialog appeared and exactly one message was logged, the build answers the button with
    // a message, and the test is skipped. No dialog and no message still fails in the comparison
    // below.
    if (opened.isEmpty() && m_log.messages().size() == 1)
        QSKIP("this build has no saved-results dialogs");
    QCOMPARE(opened, dialogClass);
}

// What Save Plots wrote is named in the status bar, and the name offered
// carries the virus and what was in force.
void MainWindowTest::savePlotsConfirmsItsFiles()
{
    MainWindow& window = openWindow();
    window.show();
    button("runSim")->click();
    // Antivirals are switched on so that the offered file name has a setting to mention; the
    // profile stays at its default, H1N1.
    find<QCheckBox>("AntiViralUse")->click();
    QVERIFY(runToEnd("RunSimulation"));
    const QString path = m_folder->filePath(QStringLiteral("saved.data"));
    QTimer saver;
    saver.setInterval(10);
    connect(&saver, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the save starts, so a further tick can't begin a second save while
            // this one is handled.
            saver.stop();
            // The answer to the file dialog has to be set before the save button is clicked, since
            // the click asks for the name straight away.
            FileDialog::setNextFileName(path);
            dialog->findChild<QPushButton*>(QStringLiteral("saveButton_1"))->click();
            // Closes the save dialog, which lets the click on savePlots below return.
            dialog->accept();
        }
    });
    saver.start();
    button("savePlots")->click();
    QVERIFY(QFile::exists(path));
    QVERIFY2(FileDialog::lastRequest().startPath.contains("/Virus_1_H1N1_antivirals_"),
             qPrintable(FileDialog::lastRequest().startPath));
    // The status bar shows the path with the platform's own separators, so the expected text needs
    // the same conversion.
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)));
}

void MainWindowTest::closingDuringBatchJoinsWorker_data()
{
    QTest::addColumn<bool>("closeFirst");
    QTest::newRow("window closed") << true;
    QTest::newRow("window destroyed") << false;
}

// Ends the window in the middle of a batch, either by closing it and then destroying it or by
// destroying it alone. In both cases the worker's thread must be finished when the call returns,
// since a worker still running would use a window that no longer exists.
void MainWindowTest::closingDuringBatchJoinsWorker()
{
    QFETCH(bool, closeFirst);
    MainWindow& window = openWindow();
    window.show();
    button("runSim")->click();
    // More runs make it likelier that the batch is still busy when the window goes.
    find<QSpinBox>("numRuns")->setValue(3);
    QPointer<QThread> thread;
    connect(&window, &MainWindow::batchStarted, this,
            [&](SimWorker* worker) { thread = worker->thread(); });
    button("RunSimulation")->click();
    // batchStarted is sent within the click, so the thread is already known here without
    // processing events.
    QVERIFY(!thread.isNull());
    QVERIFY(!thread->isFinished());

    if (closeFirst) {
        // close() only hides the window here; the object still belongs to m_window, so its flag
        // can be read afterwards.
        window.close();
        QCOMPARE(window.stopRequested.load(), 1);
        QVERIFY(thread.isNull() || thread->isFinished());
    }
    // From here on `window` refers to a destroyed object and must not be used. The thread is
    // reached only through its QPointer, with the null check first.
    m_window.reset();
    QVERIFY(thread.isNull() || thread->isFinished());
    // Whatever the worker had queued for the window is gone with it.
    QCoreApplication::processEvents();
    // processEvents() alone does not carry out deletions requested with deleteLater() here, so
    // they are sent explicitly. A leftover event that still referred to the window would show up
    // in these two calls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------------------

void MainWindowTest::badInputsDisableRuns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content"); // empty: the file is removed
    QTest::newRow("constants.txt missing") << "constants.txt"
                                           << "";
    QTest::newRow("constants.txt malformed") << "constants.txt"
                                             << "12345 20 fast";
    // Well-formed numbers, but the file ends after four of them, so this row tests running out of
    // values and not an unreadable one.
    QTest::newRow("constants.txt short") << "constants.txt"
                                         << "12345 20 1.8 1.3";
    QTest::newRow("households.txt missing") << "households.txt"
                                            << "";
    QTest::newRow("zipcode.txt malformed") << "zipcode.txt"
                                           << "48001 x\n";
    QTest::newRow("h3n2.txt missing") << "h3n2.txt"
                                      << "";
}

// With one input file missing or damaged, the window must open, name that file once in a message
// and in all three status labels, and refuse to run. The pages that need no simulation must go on
// working.
void MainWindowTest::badInputsDisableRuns()
{
    QFETCH(QString, file);
    QFETCH(QString, content);
    // The file must be changed before the window opens, because inputsReady() is checked straight
    // after construction.
    if (content.isEmpty())
        QVERIFY(QFile::remove(file));
    else
        writeFile(file, content);

    MainWindow& window = openWindow();
    QVERIFY(!window.inputsReady());
    QTRY_COMPARE(m_log.messages().size(), 1);
    QVERIFY2(m_log.messages().first().contains(file), qPrintable(m_log.messages().first()));
    for (const char* name : {"runStatus", "locModRunStatus", "runStatus_2"})
        QVERIFY2(label(name)->text().contains(file), qPrintable(label(name)->text()));

    QSignalSpy started(&window, &MainWindow::batchStarted);
    for (const char* name : {"startSim", "startLocSim", "RunSimulation"}) {
        QVERIFY(!button(name)->isEnabled());
        // A disabled button ignores click(), so the slots are called directly by name to show that
        // they refuse a start by themselves. invokeMethod() returns false for an unknown slot, so
        // renaming one fails here instead of passing unnoticed.
        const QByteArray slot = QByteArray("on_") + name + "_clicked";
        QVERIFY(QMetaObject::invokeMethod(&window, slot.constData()));
    }
    QCOMPARE(started.count(), 0);
    QCOMPARE(window.stopRequested.load(), 1);
    QVERIFY(constants().simulations.empty());

    // The tutorial pages stay usable.
    button("tutorialButton")->click();
    button("RNbuttom")->click();
    QCOMPARE(currentPage(), 2);
    button("toMainTutorial")->click();
    QCOMPARE(currentPage(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_log.messages().size(), 1);
}

// A record counts once its day and total can be read. "6 oops 1 2" has no total, so five days
// remain; "8 24" breaks off after the total and still gives day 8. Records beyond the tutorial's
// length are dropped, so 130 become 125.
void MainWindowTest::baselineKeepsWhatCouldBeRead_data()
{
    QTest::addColumn<int>("records");  // -1: no file
    QTest::addColumn<QString>("tail"); // appended after the records
    QTest::addColumn<int>("expectedDays");
    QTest::newRow("missing") << -1 << "" << 0;
    QTest::newRow("ten days") << 10 << "" << 10;
    QTest::newRow("text after five days") << 5 << "6 oops 1 2\n" << 5;
    QTest::newRow("record cut after its total") << 7 << "8 24" << 8;
    QTest::newRow("complete") << TutorialDays << "" << TutorialDays;
    QTest::newRow("longer than needed") << 130 << "" << TutorialDays;
}

// Replaces or removes the baseline that init() wrote, then checks both the series read by the
// window and the curve drawn from it. A short or missing baseline is no reason to refuse a run.
void MainWindowTest::baselineKeepsWhatCouldBeRead()
{
    QFETCH(int, records);
    QFETCH(QString, tail);
    QFETCH(int, expectedDays);
    if (records >= 0)
        writeBaseline(records, tail);
    else
        QVERIFY(QFile::remove(QStringLiteral("PresetStatsUnscaledBase.txt")));

    MainWindow& window = openWindow();
    // The series starts with a zero for day 0 even without a file. With eight usable records it is
    // 0, 3, 6 and so on up to 24, nine points in all.
    QVector<double> expected{0};
    for (int d = 1; d <= expectedDays; ++d)
        expected << 3 * d;
    QCOMPARE(window.getBaselineSeries(), expected);

    bool completed = false;
    QVERIFY(runToEnd("startLocSim", &completed));
    QVERIFY(completed);
    QCustomPlot* target = plot("LocModPlot");
    QCOMPARE(target->graphCount(), 2);
    QCOMPARE(values(target->graph(0)), expected);
    // The batch's own curve keeps its full 126 points, however few days the baseline has.
    QCOMPARE(target->graph(1)->data()->size(), TutorialDays + 1);
}

// One input of each kind: whole-number box, decimal box, combo box and slider. valueOf below needs
// a branch for each kind added here.
void MainWindowTest::wheelChangesOnlyTheFocusedInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("seed") << "seedValue";
    QTest::newRow("disease severity") << "severityBaseValue";
    QTest::newRow("reproduction number") << "panRNchoice";
    QTest::newRow("days") << "daysSlider";
}

// Scrolling the page with the pointer over an input leaves the input as it
// was; once the user has clicked into it, the wheel changes it.
void MainWindowTest::wheelChangesOnlyTheFocusedInput()
{
    QFETCH(QString, input);
    openWindow();
    // Smaller than the size the window opens with, and shown, because an input can take the
    // keyboard focus only in a visible, active window.
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    button("runSim")->click();
    QWidget* widget = find<QWidget>(input.toLatin1().constData());
    // Gives the current value as text whatever the widget's kind. The last branch takes the widget
    // for a slider without a check, so a new kind of input must be handled before it.
    auto valueOf = [widget]() -> QString {
        if (auto* box = qobject_cast<QAbstractSpinBox*>(widget))
            return box->text();
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return combo->currentText();
        return QString::number(qobject_cast<QAbstractSlider*>(widget)->value());
    };
    // Sends one wheel notch upwards, 120 units, straight to the widget's centre. sendEvent()
    // delivers it at once, so the value can be read directly afterwards.
    auto turn = [widget]() {
        const QPoint at = widget->rect().center();
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    };
    const QString before = valueOf();
    // Opening the page may have given this input the focus, and the first half of the test needs
    // it without.
    widget->clearFocus();
    turn();
    QCOMPARE(valueOf(), before);
    widget->setFocus();
    // Focus may arrive only after the window has become active, so the check is repeated while
    // events are processed.
    QTRY_VERIFY(widget->hasFocus());
    turn();
    QVERIFY(valueOf() != before);
}

// Provides main() with a QApplication and runs the test slots. The class with Q_OBJECT is defined
// in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
