/*
 * Builds the pages, loads the inputs into the shared SimConstants record and steers one batch at a
 * time through RunController. A page's run button goes through toggleRun(), which starts, stops or
 * postpones a batch. startBatch() freezes the settings and their description; progress ticks then
 * feed the bar, the label and the live plot; endSimulation() draws the outcome, keeps it as
 * m_lastResult and starts a postponed batch. m_activePage is the page of the latest batch and
 * m_inputsReady bars runs without inputs. Saving reads the kept result, not the live inputs.
 */
#include "mainwindow.h"

#include "FluVersion.h"
#include "BatchText.h"
#include "Messages.h"
#include "RunsAtATime.h"
#include "pages/InformationPages.h"
#include "pages/ParameterPage.h"
#include "pages/TutorialRunPages.h"

#include "dynamics/BatchMemory.h"
#include "model/InputTables.h"
#include "model/Scenario.h"
#include "model/SimConstants.h"
#include "results/SeriesSidecar.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeySequence>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qcustomplot.h>

#if defined(FLU_HAVE_RESULTS_UI)
#include "results/LoadDialog.h"
#include "results/SaveDialog.h"
#endif

// Resources compiled into a static library must be registered by name.
static void initResources()
{
    // The macro declares an external function and must not be expanded inside a namespace, which
    // is why this helper stands outside the unnamed one.
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(scenarios);
}

namespace {
// The live plot is redrawn on every second progress tick: twice a second.
constexpr int TicksPerLiveRedraw = 2;
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_runs(new RunController(this)), stopRequested(m_runs->stopRequested)
{
    // Registered before the pages are built, so that icons, images and scenarios are there when a
    // page asks for them.
    initResources();
    setObjectName(QStringLiteral("MainWindow"));
    resize(1154, 820);
    QPalette white = palette();
    // The three colour groups are set alike; otherwise the window would change its background when
    // it loses focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
            white.setColor(group, role, Qt::white);
    setPalette(white);
    setAnimated(false);
    setWindowTitle(tr("Flu EPIVEX"));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* layout = new QVBoxLayout(central);
    layout->setObjectName(QStringLiteral("centralLayout"));
    m_stack = new QStackedWidget(central);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stack);
    setCentralWidget(central);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    addToolBar(Qt::TopToolBarArea, toolBar);
    statusBar()->setObjectName(QStringLiteral("statusBar"));

    // The order matters: wireNavigation() looks up buttons that the pages create, and loadInputs()
    // disables run buttons and writes on status labels when a file cannot be read.
    buildPages();
    wireNavigation();
    m_stack->setCurrentWidget(m_mainMenu);

    loadInputs();
    m_locationPage->loadBaseline();

    // Runs side by side give the same files as one at a time; one per core
    // is as fast as it gets, if memory allows.
    const int cores = std::max(1, QThread::idealThreadCount());
    QSpinBox* atATime = m_parameterPage->ui.runsAtATime;
    // The maximum goes first because a spin box clamps its value to the range. Without inputs the
    // population cannot be estimated, so the value falls back to one run per core.
    atATime->setMaximum(cores);
    atATime->setValue(m_inputsReady
                          ? defaultRunsAtATime(cores, availableMemoryBytes(), expectedPeople())
                          : cores);
    if (m_inputsReady)
        m_parameterPage->setExpectedPeople(expectedPeople());

    // The progress of a batch: run, day and time left, beside the status line.
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("batchProgress"));
    // A thousand steps let the bar move by tenths of a percent: a fraction of 0.256 becomes 256.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setMinimumWidth(420);
    m_progressBar->setTextVisible(true);
    m_progressBar->hide();
    // A permanent widget stays visible beside the temporary messages of showMessage(), which would
    // cover an ordinary one.
    statusBar()->addPermanentWidget(m_progressBar, 1);

    connect(m_runs, &RunController::progressTick, this, &MainWindow::showProgress);
    connect(m_runs, &RunController::statusText, this, &MainWindow::showStatus);
    connect(m_runs, &RunController::finished, this, &MainWindow::endSimulation);
    // The batch is stopped through the same path as a click on the button. There is no active page
    // before the first batch, hence the check.
    connect(m_runs, &RunController::folderLost, this, [this] {
        if (m_activePage)
            requestStop(m_activePage);
    });

    // Comes after buildPages(), because it installs filters and ranges on the inputs that exist at
    // this moment; an input created later gets neither.
    setUpDesktopHabits();

    savedDataPath = QDir::homePath() + QStringLiteral("/fluSavedData");
    m_parameterPage->setSavedDataPath(savedDataPath);
    // A failure here is noted and not fatal, since the runs write into the working folder and not
    // into this one.
    if (!QDir().mkpath(savedDataPath))
        m_startupProblems.append(
            {tr("Saved results folder"),
             tr("The folder %1 for saved plots could not be created. Simulations run "
                "as usual, but saving plots there will fail until it can be made.")
                 .arg(QDir::toNativeSeparators(savedDataPath))});
    // Shown once the event loop runs, over the window rather than before it.
    QTimer::singleShot(0, this, &MainWindow::showStartupProblems);
}

MainWindow::~MainWindow()
{
    // The runs must not outlive the record they read, nor the pages they draw on.
    m_runs->stopAndWait();
    // As a child object it would be deleted by the QObject base, after this destructor's body and
    // so after the record is gone. Deleting it here keeps the order, and Qt takes it off the list
    // of children.
    delete m_runs;
    // The next window's first call of instance() then starts from a new record, not from the
    // values of the old folder.
    SimConstants::destroyInstance();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing ends the program; a running batch is stopped and its thread
    // joined before anything it uses is destroyed.
    m_rememberedStart = nullptr;
    // The remembered start is dropped before the wait, so that an endSimulation() still to come
    // cannot start another batch in a closing window.
    m_runs->stopAndWait();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------
// The pages and the way between them

void MainWindow::buildPages()
{
    // In the order of the stack, which is the order users and tests know.
    m_mainMenu = new MainMenuPage(m_stack);
    // Pages that the window talks to later are kept in members. The others are created directly in
    // the list below and reached by object name.
    m_tutorialMenu = new TutorialMenuPage(m_stack);
    m_reproductionPage = new ReproductionNumberPage(m_stack);
    m_locationPage = new LocationModifiersPage(m_stack);
    m_parameterPage = new ParameterPage(m_stack);
    const QList<QWidget*> pages{m_mainMenu,
                                m_tutorialMenu,
                                m_reproductionPage,
                                new VaccinationPage(m_stack),
                                new AntiviralsPage(m_stack),
                                new AbsenteeismPage(m_stack),
                                new SheddingProfilePage(m_stack),
                                m_locationPage,
                                new MichiganPage(m_stack),
                                new ReferencesPage(m_stack),
                                m_parameterPage};
    // addWidget() makes the page a direct child of the stack, which showPage() relies on, and the
    // stack deletes it in the end.
    for (QWidget* page : pages)
        m_stack->addWidget(page);

    // Every page's batch keeps the parameter page's shedding profile.
    for (TutorialRunPage* page : {static_cast<TutorialRunPage*>(m_reproductionPage),
                                  static_cast<TutorialRunPage*>(m_locationPage)}) {
        // The page receives a function and not a copy, so it gets the parameter page's values as
        // they are when it asks.
        page->setSharedInputs([this] { return m_parameterPage->sharedInputs(); });
        connect(m_parameterPage, &ParameterPage::inputsChanged, page, &RunPage::updateCaption);
    }
    connect(m_parameterPage, &ParameterPage::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
}

void MainWindow::showPage(const QString& objectName)
{
    // Looks at the stack's direct children alone, so a widget inside a page with the same name is
    // not taken for a page. An unknown name leaves the current page in place.
    if (auto* page = m_stack->findChild<QWidget*>(objectName, Qt::FindDirectChildrenOnly))
        m_stack->setCurrentWidget(page);
}

void MainWindow::wireNavigation()
{
    // Connects a button by its object name, wherever it sits in the pages. The names are tied to
    // the forms: after renaming a button there, the assertion stops a debug build at start-up.
    const auto onClick = [this](const char* name, void (MainWindow::*slot)()) {
        auto* button = m_stack->findChild<QPushButton*>(QLatin1String(name));
        Q_ASSERT(button);
        connect(button, &QPushButton::clicked, this, slot);
    };
    onClick("tutorialButton", &MainWindow::on_tutorialButton_clicked);
    onClick("MichiganOutbreak", &MainWindow::on_MichiganOutbreak_clicked);
    onClick("runSim", &MainWindow::on_runSim_clicked);
    onClick("RNbuttom", &MainWindow::on_RNbuttom_clicked);
    onClick("VaccinationStatus", &MainWindow::on_VaccinationStatus_clicked);
    onClick("AVbutton", &MainWindow::on_AVbutton_clicked);
    onClick("AbsButton", &MainWindow::on_AbsButton_clicked);
    onClick("profileButton", &MainWindow::on_profileButton_clicked);
    onClick("locModButton", &MainWindow::on_locModButton_clicked);
    onClick("references", &MainWindow::on_references_clicked);
    // Each back button has its own object name. goBack() depends on the common prefix "toMain", so
    // a new back button needs that prefix as well as an entry in one of these lists.
    for (const char* back : {"toMain", "toMainMenu", "toMainMenu_2"})
        onClick(back, &MainWindow::on_toMain_clicked);
    for (const char* back :
         {"toMainTutorial", "toMainTutorial_2", "toMainTutorial_3", "toMainTutorial_4",
          "toMainTutorial_5", "toMainTutorial_6", "toMainTutorial_7"})
        onClick(back, &MainWindow::on_toMainTutorial_clicked);
    onClick("startSim", &MainWindow::on_startSim_clicked);
    onClick("startLocSim", &MainWindow::on_startLocSim_clicked);
    onClick("RunSimulation", &MainWindow::on_RunSimulation_clicked);
    onClick("savePlots", &MainWindow::on_savePlots_clicked);
    onClick("showPlots", &MainWindow::on_showPlots_clicked);
}

void MainWindow::on_tutorialButton_clicked()
{
    showPage(QStringLiteral("MainTutorial"));
}

void MainWindow::on_RNbuttom_clicked()
{
    showPage(QStringLiteral("ReproNumber"));
}

void MainWindow::on_VaccinationStatus_clicked()
{
    showPage(QStringLiteral("Vaccination"));
}

void MainWindow::on_AVbutton_clicked()
{
    showPage(QStringLiteral("Antivirals"));
}

void MainWindow::on_AbsButton_clicked()
{
    showPage(QStringLiteral("Abs_Hospitalzation"));
}

void MainWindow::on_profileButton_clicked()
{
    showPage(QStringLiteral("ViralSheddingProfile"));
}

void MainWindow::on_locModButton_clicked()
{
    showPage(QStringLiteral("LocationModifiers"));
}

void MainWindow::on_MichiganOutbreak_clicked()
{
    showPage(QStringLiteral("MichiganOutbreakPage"));
}

void MainWindow::on_references_clicked()
{
    showPage(QStringLiteral("referencePage"));
}

void MainWindow::on_toMainTutorial_clicked()
{
    showPage(QStringLiteral("MainTutorial"));
}

void MainWindow::on_toMain_clicked()
{
    showPage(QStringLiteral("mainPage"));
}

void MainWindow::on_runSim_clicked()
{
    showPage(QStringLiteral("RunSimPage"));
    m_parameterPage->copyOnEntry();
}

// ---------------------------------------------------------------------------
// Start-up

void MainWindow::loadInputs()
{
    // The tables are read only after the constants have loaded, into the same record. The status
    // therefore carries the first failure, and its message is the one shown below.
    LoadStatus status = SimConstants::instance()->loadConstants();
    if (status)
        status = loadInputTables(*SimConstants::instance());
    // From here on this flag decides whether a run button may be enabled and whether toggleRun()
    // does anything.
    m_inputsReady = status.ok;
    if (m_inputsReady)
        return;

    // The tutorial pages stay usable; a batch would run on undefined values.
    for (RunPage* page : runPages()) {
        page->runButton()->setEnabled(false);
        page->statusLabel()->setWordWrap(true);
        page->statusLabel()->setText(
            tr("Status: cannot run, an input file could not be read (%1)").arg(status.message));
    }
    // Collected and not shown at once, because the constructor is still running and the window is
    // not yet visible.
    m_startupProblems.append(
        {tr("Unable to read input files"),
         tr("Flu EPIVEX could not read its input files in the folder %1:\n\n%2\n\n"
            "The tutorial pages can be used, but simulations cannot be run until the file "
            "is corrected and the program is started again, or another working folder is "
            "opened with \"Open Working Folder\" on the main menu.")
             .arg(QDir::toNativeSeparators(QDir::currentPath()), status.message)});
}

void MainWindow::noteStartupProblem(const QString& text)
{
    // This works for a caller that adds its text right after construction: the box waits for the
    // event loop, so the text still gets into it. Problems noted by the constructor stand before
    // it and provide the title.
    m_startupProblems.append({tr("Flu EPIVEX"), text});
}

void MainWindow::showStartupProblems()
{
    // One box, however many things went wrong: an unwritable home folder
    // alone is the saved-results folder, the settings and often the inputs.
    if (m_startupProblems.isEmpty())
        return;
    QStringList texts;
    for (const StartupProblem& problem : m_startupProblems)
        texts << problem.text;
    // Titled by the first, which is the one that matters most.
    const QString title = m_startupProblems.first().title;
    // The title and texts were copied out above, so the list can be emptied before the box opens
    // and nothing is reported twice.
    m_startupProblems.clear();
    Messages::warning(this, title, texts.join(QStringLiteral("\n\n")));
}

QVector<double> MainWindow::getBaselineSeries() const
{
    return m_locationPage->baseline();
}

// ---------------------------------------------------------------------------
// Desktop habits and the main menu's extra entries

void MainWindow::setUpDesktopHabits()
{
    // Connected after the first page was chosen, so it acts on later page changes.
    connect(m_stack, &QStackedWidget::currentChanged, this, &MainWindow::scrollPageToTop);

    // A QShortcut acts within its own window by default, so Escape in a dialog still closes that
    // dialog and does not turn the page behind it.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left),
          QKeySequence(Qt::Key_Back)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::goBack);
    }

    // The plots have no interactions of their own; a wheel turned over one
    // belongs to the page around it.
    for (RunPage* page : runPages())
        page->plot()->installEventFilter(this);
    // A wheel turned while the pointer passes over an input scrolls the page:
    // only an input the user has clicked into (keyboard focus) takes it.
    for (QWidget* input : m_stack->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractSpinBox*>(input) || qobject_cast<QComboBox*>(input) ||
            qobject_cast<QAbstractSlider*>(input)) {
            // A scroll bar is a QAbstractSlider too and must be left out. eventFilter() sends
            // wheel events on to the scroll bar of the area; with the filter installed there, the
            // event would come back to it without end.
            if (qobject_cast<QScrollBar*>(input))
                continue;
            // StrongFocus accepts focus by Tab and click but not by the wheel. With wheel focus an
            // input would gain focus from the turn itself, and the test in eventFilter() would let
            // it change its value.
            input->setFocusPolicy(Qt::StrongFocus);
            input->installEventFilter(this);
        }
    }

    Ui::MainMenuPage& menu = m_mainMenu->ui;
    // Set once, because opening another working folder builds a new window.
    menu.workingFolderLabel->setText(
        tr("Working folder: %1").arg(QDir::toNativeSeparators(QDir::currentPath())));
    connect(menu.workingFolderButton, &QPushButton::clicked, this, &MainWindow::openWorkingFolder);
    connect(menu.aboutButton, &QPushButton::clicked, this, &MainWindow::showAbout);

    // The inputs take their ranges from the parameter table.
    ScenarioInputs::applyTableRanges(m_stack);
    connect(menu.openScenarioButton, &QPushButton::clicked, m_parameterPage,
            &ParameterPage::openScenarioFromDialog);
    connect(menu.saveScenarioButton, &QPushButton::clicked, m_parameterPage,
            &ParameterPage::saveScenarioFromDialog);
    // activated() is sent for a choice by the user and not for changes made by code, so refilling
    // the list cannot open a scenario.
    connect(menu.scenarioChoice, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        const QString path = ParameterPage::takeChosenScenario(m_mainMenu->ui.scenarioChoice, i);
        // An empty path means that there is nothing to open for this entry.
        if (!path.isEmpty())
            openScenario(path);
    });
    ParameterPage::fillScenarioChoices(menu.scenarioChoice);
    // The main menu has its own copy of the list, which is refilled whenever the parameter page
    // reports a change.
    connect(m_parameterPage, &ParameterPage::scenariosChanged, this,
            [this] { ParameterPage::fillScenarioChoices(m_mainMenu->ui.scenarioChoice); });
}

void MainWindow::scrollPageToTop(int index)
{
    // A page keeps its scroll position while hidden; coming back to it
    // part-scrolled would hide its title.
    if (auto* area = m_stack->widget(index)->findChild<QScrollArea*>()) {
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    }
}

void MainWindow::goBack()
{
    // Every page but the main menu has one button back, "To Main Menu" or
    // "To Main Tutorial".
    QWidget* page = m_stack->currentWidget();
    // Clicking the button runs the same slot as the mouse would, so the target is defined once, in
    // wireNavigation(). On a page without a matching button the key does nothing.
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->objectName().startsWith(QLatin1String("toMain")) && button->isEnabled()) {
            button->click();
            return;
        }
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // An input with focus handles the wheel itself. A plot does not, even when focused, and
        // its event goes on to the page.
        if (widget && widget->hasFocus() && !qobject_cast<QCustomPlot*>(widget))
            return QMainWindow::eventFilter(watched, event);
        // Climbs to the nearest enclosing scroll area and moves its vertical bar. Returning true
        // keeps the event from the widget as well; without such an area the event takes its normal
        // way.
        for (QObject* o = watched->parent(); o; o = o->parent()) {
            if (auto* area = qobject_cast<QScrollArea*>(o)) {
                QCoreApplication::sendEvent(area->verticalScrollBar(), event);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::hasSessionResults() const
{
    // Both are needed: a tutorial batch stopped in its first run empties m_lastResult, while the
    // parameter page may still hold a result from earlier.
    return m_lastResult.has_value() || m_parameterPage->pageResult().has_value();
}

void MainWindow::openWorkingFolder()
{
    // The window is built anew on the other folder, which would end the batch.
    if (m_runs->active()) {
        Messages::warning(this, tr("Open Working Folder"),
                          tr("A simulation is running. Stop it before opening another working "
                             "folder."));
        return;
    }
    // The question is put only when there is something to lose; with no results the request goes
    // out at once.
    if (hasSessionResults() &&
        !Messages::confirm(this, tr("Open Working Folder"),
                           tr("Opening another working folder closes this session's results: "
                              "the plots and the earlier results on the parameter page. Plots "
                              "saved with \"Save Plots\" and exported files are kept.\n\n"
                              "Open another working folder?")))
        return;
    // The window does not replace itself. It only asks, and the receiver destroys it once this
    // method has returned.
    emit openWorkingFolderRequested();
}

void MainWindow::showAbout()
{
    // The paths are escaped because the text is HTML. Passing the four values in one arg() call
    // fills the markers in a single pass, so a folder named "100%2" is not taken for a marker.
    QMessageBox::about(
        this, tr("About Flu EPIVEX"),
        tr("<h3>Flu EPIVEX %1</h3>"
           "<p>Simulates an influenza outbreak hour by hour in a synthetic population, with two "
           "viruses spreading at once, optional vaccination, antivirals, absenteeism and "
           "contact modifiers, and tutorial pages that explain every parameter.</p>"
           "<p>Working folder: %2<br>Saved plots: %3</p>"
           "<p>The command-line runner flu-epivex-cli runs the same batches without a "
           "window.</p><p>Built with Qt %4.</p>")
            .arg(QStringLiteral(FLU_VERSION),
                 QDir::toNativeSeparators(QDir::currentPath()).toHtmlEscaped(),
                 QDir::toNativeSeparators(savedDataPath).toHtmlEscaped(),
                 QLatin1String(QT_VERSION_STR)));
}

// ---------------------------------------------------------------------------
// Run control

QList<RunPage*> MainWindow::runPages() const
{
    // The pages that can start a batch. Run buttons, plot wheel filters and the message about
    // unreadable inputs go by this list, so a new run page has to be added here.
    return {m_reproductionPage, m_parameterPage, m_locationPage};
}

void MainWindow::setRunButtonsEnabled(RunPage* only)
{
    // A null pointer enables the buttons of the run pages together, a page leaves just its own
    // enabled. Without inputs they stay disabled in either case.
    for (RunPage* page : runPages())
        page->runButton()->setEnabled(m_inputsReady && (!only || page == only));
}

void MainWindow::on_startSim_clicked()
{
    toggleRun(m_reproductionPage);
}

void MainWindow::on_RunSimulation_clicked()
{
    toggleRun(m_parameterPage);
}

void MainWindow::on_startLocSim_clicked()
{
    toggleRun(m_locationPage);
}

void MainWindow::toggleRun(RunPage* page)
{
    if (!m_inputsReady)
        return;
    // A flag other than 1 means that a batch is running, so the click is a stop. With the flag at
    // 1 the controller can still be active, winding down, or idle, and only the idle case starts a
    // batch directly.
    if (stopRequested != 1) {
        requestStop(page);
        return;
    }
    if (m_runs->active()) {
        // A stopped batch is still finishing its hour. Its worker must never
        // see the flag go back to 0, so the new batch waits for the old one's
        // endSimulation.
        if (page != m_activePage)
            rememberStart(page);
        return;
    }
    startBatch(page);
}

void MainWindow::startBatch(RunPage* page)
{
    SimConstants* constants = SimConstants::instance();
    // The page writes its values into the shared record before the settings are copied out of it.
    // The copy is what the runs, the checksum and the scenario are based on, so they agree with
    // one another.
    page->prepareBatch(*constants);
    constants->simulations.clear();
    const Settings settings = constants->settings();

    QString problem;
    if (!m_runs->start(settings, m_parameterPage->ui.runsAtATime->value(), &problem)) {
        // Nothing has been changed on the window at this point: m_activePage and m_lastResult
        // still belong to the batch before, whose plot can still be saved.
        page->statusLabel()->setText(
            tr("Status: not started, the folder is in use by another batch"));
        QTimer::singleShot(
            0, this, [this, problem] { Messages::warning(this, tr("Folder in use"), problem); });
        return;
    }
    m_activePage = page;
    // Starting from zero makes the first progress tick draw the plot at once.
    m_ticks = 0;
    QString description = BatchText::settings(*SimConstants::instance());
    if (!page->captionHeading().isEmpty())
        description.prepend(page->captionHeading() + QLatin1Char('\n'));
    page->noteBatchStart(description);
    // Fixed now, because the inputs can be edited while the batch runs. endSimulation() builds its
    // result from these members, so it describes what was run and not what the page shows by then.
    // Tutorial batches carry no label.
    m_batchSettingList = settingsOf(settings);
    m_batchChecksum = inputChecksum(settings);
    m_batchScenario = scenarioObject(Scenario{QString(), QString(), settings});
    m_batchLabel = page == m_parameterPage ? m_parameterPage->resultLabel() : QString();

    // Saving would pair the old result with a plot that is being redrawn. endSimulation() enables
    // the button again if a run has completed.
    m_parameterPage->ui.savePlots->setEnabled(false);
    m_parameterPage->ui.showPlots->setEnabled(false);
    page->runButton()->setText(tr("Stop Simulation"));
    setRunButtonsEnabled(page);

    // Where the batch stands before its first run has reported.
    BatchProgress::Snapshot first;
    // No run has reported yet, so the totals come from the settings and the rest keeps the
    // snapshot's defaults.
    first.runCount = settings.runCount;
    first.days = settings.days;
    statusBar()->clearMessage();
    m_progressBar->setValue(0);
    m_progressBar->setFormat(BatchText::progress(first, true));
    m_progressBar->show();
    page->statusLabel()->setText(tr("Status: %1").arg(BatchText::progress(first, false)));
    // The plot is drawn as the runs go: bring it into view, the button with it.
    if (auto* area = page->findChild<QScrollArea*>()) {
        // The plot is shown and the content resized first, since scrolling needs the new layout.
        // The button is made visible last, so it wins when the two do not fit together.
        page->plot()->show();
        area->widget()->adjustSize();
        area->ensureWidgetVisible(page->plot(), 0, 0);
        area->ensureWidgetVisible(page->runButton());
    }

    // Sent at the very end, when the buttons, the bar and the label already show a running batch.
    emit batchStarted(m_runs->worker());
}

void MainWindow::requestStop(RunPage* page)
{
    // Only the running page's button reads "Stop Simulation".
    if (page != m_activePage)
        return;
    // This asks for the stop and does not wait for it. The batch ends later, when the controller's
    // finished signal calls endSimulation().
    m_runs->requestStop();
    // The other pages may be clicked while the batch winds down; toggleRun() then remembers the
    // page instead of starting it.
    for (RunPage* other : runPages())
        if (other != page)
            other->runButton()->setEnabled(m_inputsReady);
    if (page == m_parameterPage)
        m_parameterPage->ui.showPlots->setEnabled(true);
    // Still reading "Stop Simulation" until the batch has ended: a second
    // click would otherwise start the same page again.
    page->runButton()->setEnabled(false);
}

void MainWindow::rememberStart(RunPage* page)
{
    // At most one start is waiting: the run buttons are disabled here and stay so until
    // endSimulation() has dealt with it.
    m_rememberedStart = page;
    for (RunPage* other : runPages())
        other->runButton()->setEnabled(false);
    page->statusLabel()->setText(tr("Status: starting when the stopped simulation has ended"));
}

void MainWindow::endSimulation(SimWorker* worker)
{
    // Fetches what the batch left: the number of completed runs, the runs removed, the curves and
    // the write errors. The code below works from this outcome.
    RunController::Outcome outcome = m_runs->finish(worker);
    // Held in a local variable, because a remembered start at the end of this method makes another
    // page the active one.
    RunPage* page = m_activePage;

    m_progressBar->hide();
    QString text;
    // One run has its own sentence so that the plural is right. The time has one decimal: 12.34
    // seconds reads "12.3 s", and a single run cut short reads "Stopped after 0 of 1 run".
    if (outcome.completed)
        text = outcome.runCount == 1 ? tr("Finished 1 run in %1 s").arg(outcome.seconds, 0, 'f', 1)
                                     : tr("Finished %1 runs in %2 s")
                                           .arg(outcome.runCount)
                                           .arg(outcome.seconds, 0, 'f', 1);
    else
        text = outcome.runCount == 1 ? tr("Stopped after %1 of 1 run").arg(outcome.runsCompleted)
                                     : tr("Stopped after %1 of %2 runs")
                                           .arg(outcome.runsCompleted)
                                           .arg(outcome.runCount);
    if (!outcome.removedRuns.isEmpty()) {
        QStringList numbers;
        for (int run : outcome.removedRuns)
            numbers << QString::number(run);
        // With runs 3 and 4 cut short the text ends in "(runs 3, 4)"; with run 3 alone it ends in
        // "(run 3)".
        text +=
            (numbers.size() == 1 ? tr("; the files of the run cut short were removed (run %1)")
                                 : tr("; the files of the runs cut short were removed (runs %1)"))
                .arg(numbers.join(QStringLiteral(", ")));
    }
    statusBar()->showMessage(text);

    // The series average the runs that completed; a run cut short by the stop
    // is in none of them. What the batch leaves: the last result with a
    // completed run (for a save's sidecar) and, on the parameter page, the
    // result on the plot.
    const PlottedSeries series{m_runs->daySeries, m_runs->virus1Series, m_runs->virus2Series,
                               m_runs->totalSeries};
    page->drawOutcome(series, outcome);
    std::optional<BatchResult> result;
    // With no completed run the result stays empty. The values are given by position, so their
    // order must follow that of BatchResult.
    if (outcome.runsCompleted > 0)
        result = BatchResult{
            0,     page->captionText(), m_batchSettingList, m_batchChecksum, outcome.curves,
            false, m_batchScenario,     m_batchLabel,       outcome.outcomes};
    // Replaced even by an empty result. A batch stopped in its first run thus disables "Save
    // Plots", and the result of the batch before cannot be saved in its place.
    m_lastResult = result;
    m_parameterPage->ui.savePlots->setEnabled(result.has_value());
    // An empty result is passed on too, so the page learns that its batch has ended without one.
    // Tutorial batches do not reach it.
    if (page == m_parameterPage)
        m_parameterPage->batchEnded(result);

    page->runButton()->setText(tr("Start Simulation"));
    page->statusLabel()->setText(tr("Status:Not running"));
    m_parameterPage->ui.showPlots->setEnabled(true);
    // Undoes the disabling by startBatch(), requestStop() and rememberStart() in one step.
    setRunButtonsEnabled(nullptr);
    m_parameterPage->updateEstimate();

    // Comes after the label was set to "Not running", because it replaces that text when files are
    // incomplete.
    reportOutputErrors(outcome.outputErrors);

    // Receivers hear of this end before a remembered batch starts and changes the active page and
    // the settings.
    emit batchEnded(outcome.completed);

    if (m_rememberedStart) {
        RunPage* next = m_rememberedStart;
        // Cleared before the start, so a start that fails because the folder is in use is not
        // tried again at the next end.
        m_rememberedStart = nullptr;
        startBatch(next);
    }
}

void MainWindow::reportOutputErrors(QStringList errors)
{
    if (errors.isEmpty())
        return;
    // The plot may be fine, but the statistics files are not: never let the
    // batch look like a clean success.
    m_activePage->statusLabel()->setText(
        tr("Status:Not running (some output files could not be written)"));
    // Several runs can report the same message, so duplicates go before the limit is applied. With
    // 13 different messages, 10 are listed and "(and 3 more)" follows.
    errors.removeDuplicates();
    constexpr int MaxShown = 10;
    QString text = errors.mid(0, MaxShown).join(QLatin1Char('\n'));
    if (errors.size() > MaxShown)
        text += tr("\n(and %n more)", nullptr, errors.size() - MaxShown);
    // After endSimulation has returned, so that a remembered start is not held
    // up by the box.
    QTimer::singleShot(0, this, [this, text] {
        // The text was captured by value, since this runs after reportOutputErrors() has returned.
        Messages::warning(
            this, tr("Output files incomplete"),
            tr("The simulation could not write all of its output files:\n\n%1").arg(text));
    });
}

// ---------------------------------------------------------------------------
// Progress

void MainWindow::showProgress()
{
    // A tick that arrives when no batch is active is ignored, so it cannot overwrite the final
    // status or draw over the outcome.
    if (!m_runs->active() || !m_activePage)
        return;
    const BatchProgress::Snapshot s = m_runs->progress();
    // Scaled by the bar's own maximum, so the number of steps can be changed in the constructor
    // alone.
    m_progressBar->setValue(qRound(s.fraction * m_progressBar->maximum()));
    m_progressBar->setFormat(BatchText::progress(s, true));
    // The label beside the button counts as the bar does.
    if (m_rememberedStart != m_activePage)
        m_activePage->statusLabel()->setText(
            stopRequested == 0 ? tr("Status: %1").arg(BatchText::progress(s, false))
                               : tr("Status: stopping after the hour in progress"));
    // The counter is read before it is increased: ticks 0, 2 and 4 redraw the plot, 1 and 3 do
    // not. The bar and the label above follow every tick.
    if (m_ticks++ % TicksPerLiveRedraw == 0)
        m_activePage->drawLive(m_runs->live(), s.days);
}

void MainWindow::showStatus(const QString& text)
{
    // While a batch runs, the label follows its progress (showProgress).
    if (m_activePage && !m_runs->active())
        m_activePage->statusLabel()->setText(text);
}

// ---------------------------------------------------------------------------
// Services for the runs and the dialogs

void MainWindow::setStatusText(const QString& text)
{
    // This and the following setters pass their values on to the controller, which holds the
    // series and the errors. The window keeps no copies that could differ from them.
    m_runs->setStatusText(text);
}

bool MainWindow::isStopRequested() const
{
    return m_runs->isStopRequested();
}

void MainWindow::setDay(int index, double value)
{
    m_runs->setDay(index, value);
}

void MainWindow::setNewInfectedTotal(int index, double value)
{
    m_runs->setNewInfectedTotal(index, value);
}

void MainWindow::setNewInfectedVirus1(int index, double value)
{
    m_runs->setNewInfectedVirus1(index, value);
}

void MainWindow::setNewInfectedVirus2(int index, double value)
{
    m_runs->setNewInfectedVirus2(index, value);
}

void MainWindow::reportOutputError(const QString& message)
{
    m_runs->reportOutputError(message);
}

QVector<double> MainWindow::getVirus1Series() const
{
    // Returned by value: the caller's vector does not change when a later batch refills the
    // controller's series.
    return m_runs->virus1Series;
}

QVector<double> MainWindow::getVirus2Series() const
{
    return m_runs->virus2Series;
}

QVector<double> MainWindow::getTotalSeries() const
{
    return m_runs->totalSeries;
}

QString MainWindow::getSavedDataPath() const
{
    return savedDataPath;
}

int MainWindow::getSheddingProfile() const
{
    return SimConstants::instance()->sheddingProfile;
}

QString MainWindow::suggestedLabel() const
{
    // Empty without a result, and also after a tutorial batch, which has no label.
    return m_lastResult ? m_lastResult->label : QString();
}

// Without a result or an active page the check ends early, returns false and leaves the three
// arguments untouched.
bool MainWindow::shownMeasure(QString& name, QString& label, QVector<double>& series) const
{
    // The page whose batch "Save Plots" saves: the last one run.
    return m_lastResult && m_activePage && m_activePage->shownMeasure(name, label, series);
}

bool MainWindow::describeSeries(SeriesSidecar& sidecar) const
{
    // On false the caller's sidecar is left as it was. Otherwise it is reset first, so that lists
    // filled earlier are not appended to.
    if (!m_lastResult)
        return false;
    const BatchResult& r = *m_lastResult;
    sidecar = SeriesSidecar();
    for (const BatchSetting& s : r.settings)
        sidecar.settings.append({s.name, s.value});
    // Seed and run count come from the list frozen at the start of the batch, because the shared
    // record may have been changed since.
    sidecar.seed = settingValue(r.settings, QStringLiteral("seed")).toInt();
    sidecar.runs = settingValue(r.settings, QStringLiteral("runs")).toInt();
    // Runs asked for and runs completed can differ: a batch of 10 stopped after 4 is saved with
    // runs 10, completedRuns 4 and four population entries.
    sidecar.completedRuns = static_cast<int>(r.curves.runs.size());
    for (const RunCurve& run : r.curves.runs)
        sidecar.population.append(run.population);
    sidecar.programVersion = QStringLiteral(FLU_VERSION);
    sidecar.inputChecksum = r.inputChecksum;
    sidecar.scenario = r.scenario;
    return true;
}

// ---------------------------------------------------------------------------
// Saved plots and scenarios

void MainWindow::on_savePlots_clicked()
{
#if defined(FLU_HAVE_RESULTS_UI)
    SaveDialog dialog(this, this);
    dialog.setModal(true);
    dialog.exec();
    // exec() returns when the dialog is closed, and the dialog object still exists to be asked. An
    // empty list means that nothing was written, and the status bar keeps its message.
    const QStringList written = dialog.writtenFiles();
    if (!written.isEmpty()) {
        QStringList names;
        for (const QString& path : written)
            names << QDir::toNativeSeparators(path);
        statusBar()->showMessage(tr("Saved %1").arg(names.join(QStringLiteral(", "))));
    }
#else
    Messages::warning(this, tr("Save Plots"), tr("Saving plots is not available in this build."));
#endif
}

void MainWindow::on_showPlots_clicked()
{
#if defined(FLU_HAVE_RESULTS_UI)
    // The dialog is a local object: exec() blocks until it is closed, and it is destroyed when the
    // slot returns.
    LoadDialog dialog(this, this);
    dialog.setModal(true);
    dialog.exec();
#else
    Messages::warning(this, tr("Show Saved Plots"),
                      tr("Showing saved plots is not available in this build."));
#endif
}

bool MainWindow::openScenario(const QString& path)
{
    // The parameter page does the work, whether the path comes from a caller or from the main
    // menu's list, so both report success or failure in the same way.
    return m_parameterPage->openScenario(path);
}

bool MainWindow::saveScenario(const QString& path)
{
    return m_parameterPage->saveScenario(path);
}

Settings MainWindow::parameterPageSettings() const
{
    return m_parameterPage->pageSettings();
}

QStringList MainWindow::presetScenarios()
{
    return ParameterPage::presetScenarios();
}

QStringList MainWindow::recentScenarios()
{
    return ParameterPage::recentScenarios();
}
