#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "FluVersion.h"
#include "Messages.h"
#include "ResultPlots.h"
#include "RunDefaults.h"
#include "RunsAtATime.h"

#include "dynamics/Simulation.h"
#include "model/InputTables.h"
#include "model/Parameters.h"
#include "model/Scenario.h"
#include "model/WholeFile.h"
#include "model/SimConstants.h"
#include "results/SeriesSidecar.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonDocument>
#include <QKeySequence>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPen>
#include <QProgressBar>
#include <QBuffer>
#include <QSettings>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <cstdio>
#include <memory>

#if defined(FLU_HAVE_RESULTS_UI)
#include "results/FileDialog.h"
#include "results/LoadDialog.h"
#include "results/SaveDialog.h"
#endif

// Resources compiled into a static library must be registered by name.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(scenarios);
}

namespace {

// Tutorial pages offer the reproduction numbers 1.1 to 2.0 in steps of 0.1.
constexpr int ReproductionChoices = 10;
constexpr int DefaultVirus1Choice = 7; // "1.8"
constexpr int DefaultVirus2Choice = 2; // "1.3"

// The Location Modifiers baseline: one run of 125 days without modifiers.
const char* const BaselineFile = "PresetStatsUnscaledBase.txt";
constexpr int BaselineDays = 125;
// The reproduction numbers it was made with (tools/make-figures.sh).
constexpr float BaselineVirus1R = 1.8f;
constexpr float BaselineVirus2R = 1.3f;

// The worker writes days 1 to D; anything outside the series the batch was
// sized for is dropped rather than written past the end.
void storeAt(QVector<double>& series, int index, double value)
{
    if (index >= 0 && index < series.size())
        series[index] = value;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    initResources();
    ui->setupUi(this);

    // Buttons whose names do not match a slot. ("toMainTutorial" is bound by
    // name; connecting it here as well would only run the slot twice.)
    for (QPushButton* button : {ui->toMainTutorial_2, ui->toMainTutorial_3, ui->toMainTutorial_4,
                                ui->toMainTutorial_5, ui->toMainTutorial_6, ui->toMainTutorial_7})
        connect(button, &QPushButton::clicked, this, &MainWindow::on_toMainTutorial_clicked);
    for (QPushButton* button : {ui->toMainMenu, ui->toMainMenu_2})
        connect(button, &QPushButton::clicked, this, &MainWindow::on_toMain_clicked);

    ui->stackedWidget->setCurrentIndex(0);
    stopRequested = 1;

    fillReproductionNumberChoices();
    loadInputs();

    ui->plotDisplay->hide();
    ui->displayPlotMain->hide();
    ui->LocModPlot->hide();

    ui->none->setChecked(true);
    ui->vacc->setEnabled(false);
    ui->AV->setEnabled(false);

    loadPresetBaseline();

    locationModifierRun = false;
    ui->savePlots->setEnabled(false);

    // The figures under each plot line up in columns; earlier results and
    // the paired comparison appear once there is something to show.
    // (Some platforms offer no fixed font of their own: ask for any font of
    // fixed pitch then.)
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(fixed).fixedPitch()) {
        fixed.setFamily(QStringLiteral("monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
        fixed.setFixedPitch(true);
    }
    for (RunPage page :
         {RunPage::ReproductionNumber, RunPage::Parameters, RunPage::LocationModifiers}) {
        figuresLabel(page)->setFont(fixed);
        figuresLabel(page)->hide();
    }
    ui->keptResultsBox->hide();
    ui->pairedBox->hide();
    updateExportButtons();
    connect(ui->keptResults, &QListWidget::itemChanged, this, &MainWindow::keptResultChanged);

    // Runs side by side give the same files as one at a time; one per core
    // is as fast as it gets, if memory allows.
    const int cores = std::max(1, QThread::idealThreadCount());
    ui->runsAtATime->setMaximum(cores);
    ui->runsAtATime->setValue(
        m_inputsReady ? defaultRunsAtATime(cores, availableMemoryBytes(), expectedPeople())
                      : cores);

    // The progress of a batch: run, day and time left, beside the status line.
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("batchProgress"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setMinimumWidth(420);
    m_progressBar->setTextVisible(true);
    m_progressBar->hide();
    statusBar()->addPermanentWidget(m_progressBar, 1);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(250);
    connect(m_progressTimer, &QTimer::timeout, this, &MainWindow::showProgress);

    // A plot records the inputs of its page; changing them afterwards marks it
    // as out of date (the inputs stay usable while a batch runs).
    for (QSpinBox* box : {ui->seedValue, ui->numRuns, ui->workplaceEntry, ui->errandEntry,
                          ui->workplaceMod, ui->errandMod})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &MainWindow::updatePlotCaptions);
    for (QDoubleSpinBox* box :
         {ui->severityBaseValue, ui->infectiousnessValue, ui->transmissionValue, ui->severityValue,
          ui->AVinfectiousnessValue, ui->AVtransmissionValue, ui->AVseverityValue})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &MainWindow::updatePlotCaptions);
    for (QComboBox* box :
         {ui->panRNchoice, ui->seasonalRNchoice, ui->RNdropdownPandemic, ui->RNdropdownSeasonal})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &MainWindow::updatePlotCaptions);
    connect(ui->daysSlider, &QSlider::valueChanged, this, &MainWindow::updatePlotCaptions);
    const QList<QAbstractButton*> switches{ui->h1n1,
                                           ui->h3n2,
                                           ui->none,
                                           ui->abs,
                                           ui->AbdsHosp,
                                           ui->pandemicVaccination,
                                           ui->seasonalVaccination,
                                           ui->AntiViralUse};
    for (QAbstractButton* button : switches)
        connect(button, &QAbstractButton::toggled, this, &MainWindow::updatePlotCaptions);

    setUpDesktopHabits();

    savedDataPath = QDir::homePath() + QStringLiteral("/fluSavedData");
    if (!QDir().mkpath(savedDataPath))
        Messages::warning(this, tr("Saved results folder"),
                          tr("The folder %1 for saved plots could not be created. Simulations run "
                             "as usual, but saving plots there will fail until it can be made.")
                              .arg(QDir::toNativeSeparators(savedDataPath)));
}

MainWindow::~MainWindow()
{
    // The runs must not outlive the record they read, nor the window they report to.
    stopAndWaitForWorker();
    delete m_worker;
    delete m_thread.data();
    SimConstants::destroyInstance();
    delete ui;
}

Ui::MainWindow* MainWindow::getUI()
{
    return ui;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing ends the program; a running batch is stopped and its thread
    // joined before anything it uses is destroyed.
    stopAndWaitForWorker();
    QMainWindow::closeEvent(event);
}

void MainWindow::stopAndWaitForWorker()
{
    if (!m_thread)
        return;
    stopRequested = 1;
    m_rememberedStart.reset();
    // The run notices the flag within an hour of simulated time; quit() also
    // ends the thread's event loop if it has not been entered yet.
    m_thread->quit();
    m_thread->wait();
}

// ---------------------------------------------------------------------------
// Start-up

void MainWindow::fillReproductionNumberChoices()
{
    for (QComboBox* box :
         {ui->panRNchoice, ui->seasonalRNchoice, ui->RNdropdownPandemic, ui->RNdropdownSeasonal}) {
        for (int i = 0; i < ReproductionChoices; ++i)
            box->addItem(QString::number(i / 10.0 + 1.1, 'g', 6));
    }
    ui->panRNchoice->setCurrentIndex(DefaultVirus1Choice);
    ui->RNdropdownPandemic->setCurrentIndex(DefaultVirus1Choice);
    ui->seasonalRNchoice->setCurrentIndex(DefaultVirus2Choice);
    ui->RNdropdownSeasonal->setCurrentIndex(DefaultVirus2Choice);
}

void MainWindow::loadInputs()
{
    LoadStatus status = SimConstants::instance()->loadConstants();
    if (status)
        status = loadInputTables(*SimConstants::instance());
    m_inputsReady = status.ok;
    if (m_inputsReady)
        return;

    // The tutorial pages stay usable; a batch would run on undefined values.
    for (RunPage page :
         {RunPage::ReproductionNumber, RunPage::Parameters, RunPage::LocationModifiers}) {
        runButton(page)->setEnabled(false);
        statusLabel(page)->setWordWrap(true);
        statusLabel(page)->setText(
            tr("Status: cannot run, an input file could not be read (%1)").arg(status.message));
    }
    // Shown once the event loop runs, over the window rather than before it.
    const QString text =
        tr("Flu EPIVEX could not read its input files in the folder %1:\n\n%2\n\n"
           "The tutorial pages can be used, but simulations cannot be run until the file "
           "is corrected and the program is started again, or another working folder is "
           "opened with \"Open Working Folder\" on the main menu.")
            .arg(QDir::toNativeSeparators(QDir::currentPath()), status.message);
    QTimer::singleShot(
        0, this, [this, text] { Messages::warning(this, tr("Unable to read input files"), text); });
}

void MainWindow::loadPresetBaseline()
{
    // Day 0 of every series is 0.
    baselineSeries.append(0.0);

    // Never a pipe or a device in its place: the window would wait on it.
    QByteArray bytes;
    if (!readWholeFile(QLatin1String(BaselineFile), 1 << 20, bytes)) {
        qWarning("%s could not be opened; the Location Modifiers comparison has no baseline",
                 BaselineFile);
        return;
    }
    // Four integers per day: day, total, virus 1, virus 2. Only the total is
    // compared. A short or damaged file keeps the days read before the fault.
    // Read as scanf reads it: a NUL byte ends the numbers as the file's end would.
    const char* at = bytes.constData();
    for (int day = 1; day <= BaselineDays; ++day) {
        int values[4] = {};
        int read = 0;
        int used = 0;
        while (read < 4 && std::sscanf(at, "%d%n", &values[read], &used) == 1) {
            at += used;
            ++read;
        }
        if (read >= 2)
            baselineSeries.append(values[1]);
        if (read < 4)
            break;
    }
    if (baselineSeries.size() < BaselineDays + 1)
        qWarning("%s holds %d of %d days", BaselineFile, int(baselineSeries.size() - 1),
                 BaselineDays);
}

// ---------------------------------------------------------------------------
// Desktop habits and the main menu's extra entries

void MainWindow::setUpDesktopHabits()
{
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &MainWindow::scrollPageToTop);

    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left),
          QKeySequence(Qt::Key_Back)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::goBack);
    }

    // The plots have no interactions of their own; a wheel turned over one
    // belongs to the page around it.
    for (QCustomPlot* resultPlot : {ui->plotDisplay, ui->displayPlotMain, ui->LocModPlot})
        resultPlot->installEventFilter(this);
    // A wheel turned while the pointer passes over an input scrolls the page:
    // only an input the user has clicked into (keyboard focus) takes it.
    for (QWidget* input : ui->stackedWidget->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractSpinBox*>(input) || qobject_cast<QComboBox*>(input) ||
            qobject_cast<QAbstractSlider*>(input)) {
            if (qobject_cast<QScrollBar*>(input))
                continue;
            input->setFocusPolicy(Qt::StrongFocus);
            input->installEventFilter(this);
        }
    }

    // A disabled effectiveness panel keeps its values legible: the default
    // disabled text is a light grey that all but vanishes on the cyan boxes.
    // The boxes carry style sheets of their own, so they do not inherit the
    // panels' palette and are given it one by one.
    const QColor readableGrey(0x50, 0x50, 0x50);
    for (QWidget* panel : {ui->vacc, ui->AV}) {
        QList<QWidget*> widgets = panel->findChildren<QWidget*>();
        widgets.prepend(panel);
        for (QWidget* widget : widgets) {
            QPalette palette = widget->palette();
            for (QPalette::ColorRole role :
                 {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                palette.setColor(QPalette::Disabled, role, readableGrey);
            widget->setPalette(palette);
        }
    }

    ui->workingFolderLabel->setText(
        tr("Working folder: %1").arg(QDir::toNativeSeparators(QDir::currentPath())));
    connect(ui->workingFolderButton, &QPushButton::clicked, this, &MainWindow::openWorkingFolder);
    connect(ui->aboutButton, &QPushButton::clicked, this, &MainWindow::showAbout);

    // The inputs take their ranges from the parameter table.
    ScenarioInputs::applyTableRanges(ui->stackedWidget);
    for (QPushButton* open : {ui->openScenarioButton, ui->openScenarioButton_2})
        connect(open, &QPushButton::clicked, this, &MainWindow::openScenarioFromDialog);
    for (QPushButton* save : {ui->saveScenarioButton, ui->saveScenarioButton_2})
        connect(save, &QPushButton::clicked, this, &MainWindow::saveScenarioFromDialog);
    for (QComboBox* choice : {ui->scenarioChoice, ui->scenarioChoice_2})
        connect(choice, QOverload<int>::of(&QComboBox::activated), this,
                &MainWindow::chooseScenario);
    fillScenarioChoices();
}

void MainWindow::scrollPageToTop(int index)
{
    // A page keeps its scroll position while hidden; coming back to it
    // part-scrolled would hide its title.
    if (auto* area = ui->stackedWidget->widget(index)->findChild<QScrollArea*>()) {
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    }
}

void MainWindow::goBack()
{
    // Every page but the main menu has one button back, "To Main Menu" or
    // "To Main Tutorial".
    QWidget* page = ui->stackedWidget->currentWidget();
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
        if (widget && widget->hasFocus() && !qobject_cast<QCustomPlot*>(widget))
            return QMainWindow::eventFilter(watched, event);
        for (QObject* o = watched->parent(); o; o = o->parent()) {
            if (auto* area = qobject_cast<QScrollArea*>(o)) {
                QCoreApplication::sendEvent(area->verticalScrollBar(), event);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::openWorkingFolder()
{
    // The window is built anew on the other folder, which would end the batch.
    if (m_batchActive) {
        Messages::warning(this, tr("Open Working Folder"),
                          tr("A simulation is running. Stop it before opening another working "
                             "folder."));
        return;
    }
    emit openWorkingFolderRequested();
}

void MainWindow::showAbout()
{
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
// Navigation

void MainWindow::on_tutorialButton_clicked()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void MainWindow::on_RNbuttom_clicked()
{
    ui->stackedWidget->setCurrentIndex(2);
}

void MainWindow::on_VaccinationStatus_clicked()
{
    ui->stackedWidget->setCurrentIndex(3);
}

void MainWindow::on_AVbutton_clicked()
{
    ui->stackedWidget->setCurrentIndex(4);
}

void MainWindow::on_AbsButton_clicked()
{
    ui->stackedWidget->setCurrentIndex(5);
}

void MainWindow::on_profileButton_clicked()
{
    ui->stackedWidget->setCurrentIndex(6);
}

void MainWindow::on_locModButton_clicked()
{
    ui->stackedWidget->setCurrentIndex(7);
}

void MainWindow::on_MichiganOutbreak_clicked()
{
    ui->stackedWidget->setCurrentIndex(8);
}

void MainWindow::on_references_clicked()
{
    ui->stackedWidget->setCurrentIndex(9);
}

void MainWindow::on_toMainTutorial_clicked()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void MainWindow::on_toMain_clicked()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void MainWindow::on_runSim_clicked()
{
    ui->stackedWidget->setCurrentIndex(10);
    // A tutorial run resets these fields; entering the page restores the
    // user's choices from the widgets.
    writePageSetting(&SimConstants::days, ui->daysSlider->value());
    writePageSetting(&SimConstants::vaccinateP, ui->pandemicVaccination->isChecked() ? 1 : 0);
    writePageSetting(&SimConstants::vaccinateS, ui->seasonalVaccination->isChecked() ? 1 : 0);
    writePageSetting(&SimConstants::useAntivirals, ui->AntiViralUse->isChecked() ? 1 : 0);
    writePageSetting(&SimConstants::absenteeismMode, ui->AbdsHosp->isChecked() ? 2
                                                     : ui->abs->isChecked()    ? 1
                                                                               : 0);
    writePageSetting(&SimConstants::sheddingProfile, ui->h3n2->isChecked() ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Parameter page inputs that take effect at once

void MainWindow::writePageSetting(int SimConstants::*field, int value)
{
    // A running batch reads these fields from its worker thread, and `days`
    // bounds its series: the batch keeps the values it was built with, and
    // the user's changes are applied in order when it has ended.
    if (m_batchActive)
        m_heldSettings.push_back({field, value});
    else
        SimConstants::instance()->*field = value;
}

void MainWindow::applyHeldPageSettings()
{
    SimConstants* constants = SimConstants::instance();
    for (const HeldSetting& setting : m_heldSettings)
        constants->*setting.field = setting.value;
    m_heldSettings.clear();
}

void MainWindow::on_daysSlider_valueChanged(int value)
{
    ui->numberDays->setText(tr("Days: %1").arg(value));
    writePageSetting(&SimConstants::days, value);
}

void MainWindow::on_numRuns_valueChanged(int arg1)
{
    // About two minutes per run on the full population.
    ui->estimationLabel->setText(tr("Estimated time to complete runs: %1 minutes").arg(2 * arg1));
}

void MainWindow::updateVaccinePanel()
{
    // The effectiveness panel belongs to the check boxes, not to the fields:
    // a tutorial run clears the fields but leaves the boxes checked.
    ui->vacc->setEnabled(ui->pandemicVaccination->isChecked() ||
                         ui->seasonalVaccination->isChecked());
}

void MainWindow::on_pandemicVaccination_toggled(bool checked)
{
    writePageSetting(&SimConstants::vaccinateP, checked ? 1 : 0);
    updateVaccinePanel();
}

void MainWindow::on_seasonalVaccination_toggled(bool checked)
{
    writePageSetting(&SimConstants::vaccinateS, checked ? 1 : 0);
    updateVaccinePanel();
}

void MainWindow::on_AntiViralUse_toggled(bool checked)
{
    writePageSetting(&SimConstants::useAntivirals, checked ? 1 : 0);
    ui->AV->setEnabled(checked);
}

void MainWindow::on_none_clicked()
{
    writePageSetting(&SimConstants::absenteeismMode, 0);
}

void MainWindow::on_abs_clicked()
{
    writePageSetting(&SimConstants::absenteeismMode, 1);
}

void MainWindow::on_AbdsHosp_clicked()
{
    writePageSetting(&SimConstants::absenteeismMode, 2);
}

void MainWindow::on_h1n1_clicked()
{
    writePageSetting(&SimConstants::sheddingProfile, 0);
}

void MainWindow::on_h3n2_clicked()
{
    writePageSetting(&SimConstants::sheddingProfile, 1);
}

// ---------------------------------------------------------------------------
// Run control

QPushButton* MainWindow::runButton(RunPage page) const
{
    switch (page) {
    case RunPage::ReproductionNumber:
        return ui->startSim;
    case RunPage::Parameters:
        return ui->RunSimulation;
    case RunPage::LocationModifiers:
        break;
    }
    return ui->startLocSim;
}

QLabel* MainWindow::statusLabel(RunPage page) const
{
    switch (page) {
    case RunPage::ReproductionNumber:
        return ui->runStatus;
    case RunPage::Parameters:
        return ui->runStatus_2;
    case RunPage::LocationModifiers:
        break;
    }
    return ui->locModRunStatus;
}

QCustomPlot* MainWindow::plot(RunPage page) const
{
    switch (page) {
    case RunPage::ReproductionNumber:
        return ui->plotDisplay;
    case RunPage::Parameters:
        return ui->displayPlotMain;
    case RunPage::LocationModifiers:
        break;
    }
    return ui->LocModPlot;
}

void MainWindow::setRunButtonEnabled(RunPage page, bool enabled)
{
    runButton(page)->setEnabled(enabled && m_inputsReady);
}

void MainWindow::on_startSim_clicked()
{
    toggleRun(RunPage::ReproductionNumber);
}

void MainWindow::on_RunSimulation_clicked()
{
    toggleRun(RunPage::Parameters);
}

void MainWindow::on_startLocSim_clicked()
{
    toggleRun(RunPage::LocationModifiers);
}

void MainWindow::toggleRun(RunPage page)
{
    if (!m_inputsReady)
        return;
    if (stopRequested != 1) {
        requestStop(page);
        return;
    }
    if (m_batchActive) {
        // A stopped batch is still finishing its hour. Its worker must never
        // see the flag go back to 0 nor a rebuilt list of runs, so the new
        // batch waits for the old one's endSimulation.
        if (page != m_activePage)
            rememberStart(page);
        return;
    }
    startBatch(page);
}

void MainWindow::startBatch(RunPage page)
{
    // One batch per working folder: a runner's batch here would mix its
    // files with this one's.
    m_folderLock = std::make_unique<BatchFolderLock>(QDir::currentPath());
    const BatchFolderLock::Result locked = m_folderLock->tryLock();
    if (locked == BatchFolderLock::Result::Busy || locked == BatchFolderLock::Result::Obstructed) {
        const QString text =
            locked == BatchFolderLock::Result::Busy
                ? tr("The folder %1 is in use by another batch (%2). Wait for it to "
                     "end, or start Flu EPIVEX in another folder.")
                      .arg(QDir::toNativeSeparators(m_folderLock->folder()), m_folderLock->holder())
                : tr("The folder %1 cannot hold a batch's lock: there is %2 in its place. "
                     "Remove it and start the batch again.")
                      .arg(QDir::toNativeSeparators(m_folderLock->folder()),
                           m_folderLock->obstruction());
        m_folderLock.reset();
        statusLabel(page)->setText(
            tr("Status: not started, the folder is in use by another batch"));
        QTimer::singleShot(0, this,
                           [this, text] { Messages::warning(this, tr("Folder in use"), text); });
        return;
    }
    m_batchActive = true;
    m_activePage = page;
    activePlot = plot(page);
    activeStatusLabel = statusLabel(page);
    activeRunButton = runButton(page);
    if (page == RunPage::LocationModifiers)
        locationModifierRun = true;

    copyPageSettings(page);
    m_batchSettings = batchDescription();
    if (page == RunPage::Parameters && !scenarioCaption().isEmpty())
        m_batchSettings.prepend(scenarioCaption() + QLatin1Char('\n'));
    m_batchSettingList = settingsOf(*SimConstants::instance());
    m_batchChecksum = inputChecksum(*SimConstants::instance());
    m_batchScenario =
        scenarioObject(Scenario{QString(), QString(), SimConstants::instance()->settings()});
    m_batchInputs = pageInputs(page);

    // Index d holds day d; day 0 stays 0.
    const int days = SimConstants::instance()->days;
    virus1Series = QVector<double>(days + 1, 0.0);
    virus2Series = QVector<double>(days + 1, 0.0);
    totalSeries = QVector<double>(days + 1, 0.0);
    daySeries = QVector<double>(days + 1, 0.0);

    activeRunButton->setText(tr("Stop Simulation"));
    for (RunPage other :
         {RunPage::ReproductionNumber, RunPage::Parameters, RunPage::LocationModifiers})
        setRunButtonEnabled(other, other == page);

    launchRuns();
}

void MainWindow::copyPageSettings(RunPage page)
{
    SimConstants* constants = SimConstants::instance();
    switch (page) {
    case RunPage::ReproductionNumber:
        resetRunDefaults();
        constants->reproductionNumberP = ui->RNdropdownPandemic->currentText().toFloat();
        constants->reproductionNumberS = ui->RNdropdownSeasonal->currentText().toFloat();
        break;
    case RunPage::LocationModifiers:
        // The run is compared with the "No Modifiers" baseline, made at these
        // reproduction numbers: with any others (left by an earlier batch)
        // the difference would not be the modifiers'.
        resetRunDefaults();
        constants->reproductionNumberP = BaselineVirus1R;
        constants->reproductionNumberS = BaselineVirus2R;
        constants->workplaceModifier = static_cast<float>(ui->workplaceMod->value() / 100.0);
        constants->errandModifier = static_cast<float>(ui->errandMod->value() / 100.0);
        break;
    case RunPage::Parameters:
        // Every input of the page, as the parameter table maps it (days, the
        // intervention flags, the absenteeism mode and the shedding profile
        // hold what page entry and the inputs' changes wrote already), with
        // a scenario's values that the inputs cannot show exactly.
        m_scenarioInputs.read(ui->RunSimPage, *constants);
        break;
    }
}

void MainWindow::launchRuns()
{
    ui->savePlots->setEnabled(false);
    ui->showPlots->setEnabled(false);
    m_outputErrors.clear();

    // Nothing is built here: the worker builds each run when it starts and
    // releases it when it ends, so the window answers from the click on and
    // a batch holds only the populations of the runs in progress.
    SimConstants* constants = SimConstants::instance();
    constants->simulations.clear();
    const int jobs = ui->runsAtATime->value();

    m_progress.start(constants->runCount, constants->days, jobs);
    m_batchClock.start();
    statusBar()->clearMessage();
    m_progressBar->setValue(0);
    m_progressBar->show();
    showProgress();
    m_progressTimer->start();

    stopRequested = 0;

    // The batch runs with a copy of the settings as they stand now.
    m_worker = new SimWorker(constants->settings(), this, jobs);
    auto* thread = new QThread;
    m_thread = thread;
    m_worker->moveToThread(thread);
    connect(thread, &QThread::started, m_worker, &SimWorker::runSimulation);
    connect(m_worker, &SimWorker::done, thread, &QThread::quit);
    connect(m_worker, &SimWorker::done, this, &MainWindow::endSimulation);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();

    emit batchStarted(m_worker);
}

void MainWindow::requestStop(RunPage page)
{
    // Only the running page's button reads "Stop Simulation".
    if (page != m_activePage)
        return;
    stopRequested = 1;
    switch (page) {
    case RunPage::ReproductionNumber:
        setRunButtonEnabled(RunPage::LocationModifiers, true);
        setRunButtonEnabled(RunPage::Parameters, true);
        break;
    case RunPage::Parameters:
        ui->showPlots->setEnabled(true);
        setRunButtonEnabled(RunPage::LocationModifiers, true);
        setRunButtonEnabled(RunPage::ReproductionNumber, true);
        break;
    case RunPage::LocationModifiers:
        locationModifierRun = false;
        setRunButtonEnabled(RunPage::ReproductionNumber, true);
        setRunButtonEnabled(RunPage::Parameters, true);
        break;
    }
    // Still reading "Stop Simulation" until the batch has ended: a second
    // click would otherwise start the same page again.
    activeRunButton->setEnabled(false);
}

void MainWindow::rememberStart(RunPage page)
{
    m_rememberedStart = page;
    for (RunPage other :
         {RunPage::ReproductionNumber, RunPage::Parameters, RunPage::LocationModifiers})
        setRunButtonEnabled(other, false);
    statusLabel(page)->setText(tr("Status: starting when the stopped simulation has ended"));
}

void MainWindow::endSimulation(SimWorker* worker)
{
    // A batch that lost a run to a fault (an input that could no longer be
    // read, the memory) is no more finished than a stopped one.
    const bool completed =
        stopRequested == 0 && worker && worker->runsCompleted() == worker->settings.runCount;
    activePlot->setVisible(completed);
    ui->savePlots->setEnabled(completed);

    // The series average the runs that completed; a run cut short by the stop
    // is in none of them.
    const int runCount = worker ? worker->settings.runCount : 0;
    const int runsCompleted = worker ? worker->runsCompleted() : 0;
    m_progressTimer->stop();
    m_progressBar->hide();
    const double seconds = m_batchClock.elapsed() / 1000.0;
    QString outcome;
    if (completed)
        outcome = runCount == 1
                      ? tr("Finished 1 run in %1 s").arg(seconds, 0, 'f', 1)
                      : tr("Finished %1 runs in %2 s").arg(runCount).arg(seconds, 0, 'f', 1);
    else
        outcome = runCount == 1
                      ? tr("Stopped after %1 of 1 run").arg(runsCompleted)
                      : tr("Stopped after %1 of %2 runs").arg(runsCompleted).arg(runCount);
    statusBar()->showMessage(outcome);

    PlotCaption& caption = m_captions[static_cast<int>(m_activePage)];
    caption.inputs = m_batchInputs;
    caption.text = m_batchSettings;
    if (!completed)
        caption.text.prepend(
            runsCompleted == 0 ? tr("Stopped before any run completed: nothing to average.\n")
            : runsCompleted == 1
                ? tr("Stopped: the one run that completed.\n")
                : tr("Stopped: the average of the %1 runs that completed.\n").arg(runsCompleted));

    // What the batch leaves: the last completed result (for a save's
    // sidecar) and, on the parameter page, the result on the plot; the one
    // it replaces joins the earlier results.
    const BatchCurves curves = worker ? worker->curves() : BatchCurves{};
    BatchResult result{0,      caption.text, m_batchSettingList, m_batchChecksum,
                       curves, false,        m_batchScenario};
    if (completed)
        m_lastResult = result;
    else
        m_lastResult.reset();
    if (m_activePage == RunPage::Parameters) {
        if (m_pageResult)
            keepResult(std::move(*m_pageResult));
        m_pageResult.reset();
        if (completed) {
            result.number = ++m_resultCount;
            m_pageResult = std::move(result);
        }
    }

    redrawActivePlot(curves);
    showFigures(m_activePage, curves, completed);
    if (m_activePage == RunPage::Parameters) {
        fillKeptResultsList();
        showPairedComparison();
    }
    updateExportButtons();

    activeRunButton->setText(tr("Start Simulation"));
    activeStatusLabel->setText(tr("Status:Not running"));

    stopRequested = 1;
    locationModifierRun = false;

    ui->showPlots->setEnabled(true);
    for (RunPage page :
         {RunPage::ReproductionNumber, RunPage::Parameters, RunPage::LocationModifiers})
        setRunButtonEnabled(page, true);

    // done() is the worker's last action, but endSimulation may run while the
    // worker thread is still inside the emission: the worker is deleted only
    // once its thread has finished.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    m_thread = nullptr;
    Q_ASSERT(worker == m_worker);
    Q_UNUSED(worker);
    delete m_worker;
    m_worker = nullptr;
    m_batchActive = false;
    m_folderLock.reset();

    applyHeldPageSettings();
    reportOutputErrorsOfBatch();

    emit batchEnded(completed);

    if (m_rememberedStart) {
        const RunPage page = *m_rememberedStart;
        m_rememberedStart.reset();
        startBatch(page);
    }
}

void MainWindow::redrawActivePlot(const BatchCurves& curves)
{
    QCustomPlot* target = activePlot;
    target->clearGraphs();
    // The bands and overlays of the plot's previous batch go too.
    target->clearPlottables();
    QCPGraph* first = target->addGraph();
    QCPGraph* second = target->addGraph();
    if (locationModifierRun) {
        // A short baseline file plots only the days it holds.
        first->setData(daySeries.mid(0, baselineSeries.size()),
                       baselineSeries.mid(0, daySeries.size()));
        first->setName(tr("No Modifiers"));
        second->setData(daySeries, totalSeries);
        second->setName(tr("Your Modifiers"));
    } else {
        first->setData(daySeries, virus1Series);
        first->setName(tr("Infected Virus 1"));
        second->setData(daySeries, virus2Series);
        second->setName(tr("Infected Virus 2"));
    }
    second->setPen(QPen(QColor(Qt::red)));
    target->legend->setVisible(true);
    target->xAxis->setLabel(tr("Day"));
    target->yAxis->setLabel(tr("Daily Number of Newly Infected"));
    drawSpread(m_activePage, curves);
    if (m_activePage == RunPage::Parameters)
        drawOverlays();
    target->rescaleAxes();
    updatePlotCaption(m_activePage);
    target->replot();
}

// ---------------------------------------------------------------------------
// Spread across runs, summary figures, earlier results and exports

void MainWindow::drawSpread(RunPage page, const BatchCurves& curves)
{
    // One run has no spread; the averaged curves are drawn as they always were.
    if (curves.runs.size() < 2)
        return;
    QCustomPlot* target = plot(page);
    if (target->graphCount() < 2)
        return;
    const auto band = [&](QCPGraph* graph, const std::vector<int> RunCurve::*curve) {
        const DailyBand spread = bandOf(curves, curve);
        const QString name = spread.percentiles
                                 ? tr("%1: 10th to 90th percentile of the runs").arg(graph->name())
                                 : tr("%1: lowest to highest run").arg(graph->name());
        ResultPlots::addBand(target, spread, graph->pen().color(), name);
    };
    if (page == RunPage::LocationModifiers && locationModifierRun) {
        // The baseline is one fixed run; only this batch's curve has a spread.
        band(target->graph(1), &RunCurve::total);
    } else {
        band(target->graph(0), &RunCurve::virus1);
        band(target->graph(1), &RunCurve::virus2);
    }
}

QLabel* MainWindow::figuresLabel(RunPage page) const
{
    switch (page) {
    case RunPage::ReproductionNumber:
        return ui->plotFiguresRN;
    case RunPage::LocationModifiers:
        return ui->plotFiguresLocMod;
    case RunPage::Parameters:
        break;
    }
    return ui->plotFiguresMain;
}

void MainWindow::showFigures(RunPage page, const BatchCurves& curves, bool shown)
{
    QLabel* label = figuresLabel(page);
    if (!shown || curves.runs.empty()) {
        label->clear();
        label->hide();
        return;
    }
    const QStringList table = figuresTable(figuresOf(curves));
    label->setText(tr("Summary of the runs: the mean, with the lowest and the highest run in "
                      "brackets\n%1")
                       .arg(table.join(QLatin1Char('\n'))));
    label->show();
}

QString MainWindow::resultName(const BatchResult& result) const
{
    return tr("Result %1").arg(result.number);
}

// A short line of what sets a result apart, for the list and its legend.
QString MainWindow::resultSummary(const BatchResult& result) const
{
    const BatchSettings& s = result.settings;
    const auto value = [&s](const char* name) { return settingValue(s, QLatin1String(name)); };
    const auto yes = [&](const char* name) { return value(name) == QLatin1String("yes"); };
    QStringList parts;
    parts << tr("R1 %1, R2 %2")
                 .arg(value("reproduction_number_virus_1"), value("reproduction_number_virus_2"));
    if (yes("vaccination_virus_1") || yes("vaccination_virus_2"))
        parts << (yes("vaccination_virus_1") && yes("vaccination_virus_2")
                      ? tr("vaccination against both viruses")
                  : yes("vaccination_virus_1") ? tr("vaccination against virus 1")
                                               : tr("vaccination against virus 2"));
    if (yes("antivirals"))
        parts << tr("antivirals");
    if (value("absenteeism") != QLatin1String("none"))
        parts << value("absenteeism");
    if (value("workplace_modifier") != QLatin1String("1") ||
        value("errand_modifier") != QLatin1String("1"))
        parts << tr("workplace %1, errands %2")
                     .arg(value("workplace_modifier"), value("errand_modifier"));
    parts << tr("%1 shedding").arg(value("shedding_profile"));
    parts << tr("%1 runs of %2 days, seed %3").arg(value("runs"), value("days"), value("seed"));
    return parts.join(QStringLiteral("; "));
}

void MainWindow::keepResult(BatchResult&& result)
{
    m_keptResults.push_front(std::move(result));
    while (static_cast<int>(m_keptResults.size()) > MaxKeptResults)
        m_keptResults.pop_back();
}

void MainWindow::fillKeptResultsList()
{
    QSignalBlocker blocker(ui->keptResults);
    ui->keptResults->clear();
    for (const BatchResult& kept : m_keptResults) {
        auto* item = new QListWidgetItem(tr("%1: %2").arg(resultName(kept), resultSummary(kept)),
                                         ui->keptResults);
        item->setToolTip(kept.caption);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(kept.overlaid ? Qt::Checked : Qt::Unchecked);
    }
    ui->keptResultsBox->setVisible(!m_keptResults.empty());
}

void MainWindow::keptResultChanged(QListWidgetItem* item)
{
    const int row = ui->keptResults->row(item);
    if (row < 0 || row >= static_cast<int>(m_keptResults.size()))
        return;
    m_keptResults[std::size_t(row)].overlaid = item->checkState() == Qt::Checked;
    QCustomPlot* target = ui->displayPlotMain;
    drawOverlays();
    target->rescaleAxes();
    target->replot();
    showPairedComparison();
}

void MainWindow::on_clearKeptResults_clicked()
{
    m_keptResults.clear();
    fillKeptResultsList();
    drawOverlays();
    ui->displayPlotMain->rescaleAxes();
    ui->displayPlotMain->replot();
    showPairedComparison();
}

// Ticked earlier results on the parameter page's plot, after its own two
// curves: each in a colour of its own, virus 1 solid and virus 2 dashed.
void MainWindow::drawOverlays()
{
    static const QColor colours[MaxKeptResults] = {
        QColor(0, 128, 0),   QColor(230, 120, 0), QColor(128, 0, 160), QColor(120, 80, 40),
        QColor(0, 140, 140), QColor(200, 0, 150), QColor(110, 110, 0), QColor(90, 90, 90)};
    QCustomPlot* target = ui->displayPlotMain;
    while (target->graphCount() > 2)
        target->removeGraph(target->graphCount() - 1);
    if (!m_pageResult || target->graphCount() < 2)
        return;
    for (std::size_t i = 0; i < m_keptResults.size(); ++i) {
        const BatchResult& kept = m_keptResults[i];
        if (!kept.overlaid)
            continue;
        const QColor colour = colours[i % MaxKeptResults];
        const auto add = [&](const std::vector<int>& mean, const QString& name,
                             Qt::PenStyle style) {
            QCPGraph* graph = target->addGraph();
            ResultPlots::setDailyData(graph, std::vector<double>(mean.begin(), mean.end()));
            graph->setPen(QPen(colour, 1.5, style));
            graph->setName(name);
        };
        add(kept.curves.meanVirus1, tr("%1, virus 1").arg(resultName(kept)), Qt::SolidLine);
        add(kept.curves.meanVirus2, tr("%1, virus 2").arg(resultName(kept)), Qt::DashLine);
    }
}

// The first ticked earlier result that pairs with the plot's, run by run:
// run r of both drew from the same random numbers, so their difference is
// what the change of settings did, free of the spread between runs.
void MainWindow::showPairedComparison()
{
    QCustomPlot* target = ui->pairedPlot;
    target->clearPlottables();
    const BatchResult* ticked = nullptr;
    const BatchResult* partner = nullptr;
    if (m_pageResult) {
        for (const BatchResult& kept : m_keptResults) {
            if (!kept.overlaid)
                continue;
            if (!ticked)
                ticked = &kept;
            if (pairingProblem(kept.settings, m_pageResult->settings).isEmpty()) {
                partner = &kept;
                break;
            }
        }
    }
    ui->pairedBox->setVisible(ticked != nullptr);
    if (!ticked) {
        target->replot();
        return;
    }
    PairedComparison c;
    if (partner)
        c = comparePaired(partner->settings, partner->curves, m_pageResult->settings,
                          m_pageResult->curves);
    if (!partner || !c.error.isEmpty()) {
        const BatchResult& other = partner ? *partner : *ticked;
        ui->pairedSummary->setText(
            tr("%1 and the plot cannot be compared run by run: %2.")
                .arg(resultName(other),
                     partner ? c.error : pairingProblem(other.settings, m_pageResult->settings)));
        target->hide();
        target->replot();
        return;
    }

    const PairedDays days = pairedDays(partner->curves, m_pageResult->curves);
    QStringList perRun;
    for (std::size_t i = 0; i < c.runNumbers.size(); ++i)
        perRun << tr("run %1: %2").arg(c.runNumbers[i]).arg(qRound64(c.averted[i]));
    ui->pairedSummary->setText(
        tr("%1 minus the plot (people infected with either virus over %2 days), run by run: "
           "%3\n%4")
            .arg(resultName(*partner), settingValue(m_pageResult->settings, QStringLiteral("days")),
                 perRun.join(QStringLiteral(", ")), comparisonLine(c)));

    QCPGraph* mean = target->addGraph();
    ResultPlots::setDailyData(mean, days.mean);
    mean->setPen(QPen(Qt::black, 1.5));
    mean->setName(tr("Mean of the paired runs"));
    if (days.runNumbers.size() >= 2)
        ResultPlots::addBand(target, days.band, Qt::darkGray,
                             days.band.percentiles
                                 ? tr("10th to 90th percentile of the paired runs")
                                 : tr("Lowest to highest paired run"));
    target->legend->setVisible(true);
    target->xAxis->setLabel(tr("Day"));
    target->yAxis->setLabel(tr("Difference, daily new infections"));
    target->rescaleAxes();
    target->show();
    target->replot();
}

void MainWindow::updateExportButtons()
{
    const bool shown = m_pageResult.has_value() && !ui->displayPlotMain->isHidden();
    ui->exportCsv->setEnabled(shown);
    ui->exportImage->setEnabled(shown);
}

void MainWindow::on_exportCsv_clicked()
{
    if (!m_pageResult)
        return;
#if defined(FLU_HAVE_RESULTS_UI)
    const QString path = FileDialog::getSaveFileName(
        this, tr("Export CSV"),
        savedDataPath + QLatin1Char('/') + tr("result_%1.csv").arg(m_pageResult->number),
        tr("CSV table (*.csv);;All files (*)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    BatchSettings settings = m_pageResult->settings;
    settings.prepend({QStringLiteral("program"), QStringLiteral("Flu EPIVEX " FLU_VERSION)});
    settings.append({QStringLiteral("input_checksum"), m_pageResult->inputChecksum});
    settings.append(
        {QStringLiteral("scenario"),
         QString::fromUtf8(QJsonDocument(m_pageResult->scenario).toJson(QJsonDocument::Compact))});
    // Written whole or not at all: an existing file is replaced only by a
    // complete table.
    QBuffer table;
    table.open(QIODevice::WriteOnly);
    writeCsv(table, m_pageResult->curves, settings);
    QString error;
    if (!writeWholeFile(path, table.data(), &error)) {
        Messages::warning(this, tr("Export CSV"),
                          tr("The table could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    statusBar()->showMessage(tr("Wrote %1").arg(QDir::toNativeSeparators(path)));
#else
    Messages::warning(this, tr("Export CSV"), tr("Exporting is not available in this build."));
#endif
}

void MainWindow::on_exportImage_clicked()
{
    if (!m_pageResult)
        return;
#if defined(FLU_HAVE_RESULTS_UI)
    const QString path = FileDialog::getSaveFileName(
        this, tr("Export image"),
        savedDataPath + QLatin1Char('/') + tr("result_%1.png").arg(m_pageResult->number),
        tr("PNG image (*.png);;PDF document (*.pdf)"), QStringLiteral("png"));
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) {
        Messages::warning(this, tr("Export image"),
                          tr("%1 does not end in .png or .pdf: choose a name with one of these "
                             "endings for an image or a PDF document.")
                              .arg(QDir::toNativeSeparators(path)));
        return;
    }
    QCustomPlot* target = ui->displayPlotMain;
    // The plot as it is on screen; never smaller than its form asks for.
    const int width = std::max(target->width(), target->minimumWidth());
    const int height = std::max(target->height(), target->minimumHeight());
    QString error;
    QByteArray image;
    if (suffix == QLatin1String("png")) {
        QBuffer buffer(&image);
        buffer.open(QIODevice::WriteOnly);
        if (!target->toPixmap(width, height).save(&buffer, "PNG"))
            error = tr("the image could not be made");
    } else {
        // The PDF writer takes a file name: it writes a private file first,
        // whose bytes then go to the target as every output of ours does.
        QTemporaryFile partial;
        if (!partial.open()) {
            error = partial.errorString();
        } else {
            partial.close();
            if (!target->savePdf(partial.fileName(), width, height) || !partial.open())
                error = tr("the PDF document could not be made");
            else
                image = partial.readAll();
        }
    }
    if (error.isEmpty())
        writeWholeFile(path, image, &error);
    if (!error.isEmpty()) {
        Messages::warning(this, tr("Export image"),
                          tr("The plot could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    statusBar()->showMessage(tr("Wrote %1").arg(QDir::toNativeSeparators(path)));
#else
    Messages::warning(this, tr("Export image"), tr("Exporting is not available in this build."));
#endif
}

bool MainWindow::describeSeries(SeriesSidecar& sidecar) const
{
    if (!m_lastResult)
        return false;
    const BatchResult& r = *m_lastResult;
    sidecar = SeriesSidecar();
    for (const BatchSetting& s : r.settings)
        sidecar.settings.append({s.name, s.value});
    sidecar.seed = settingValue(r.settings, QStringLiteral("seed")).toInt();
    sidecar.runs = settingValue(r.settings, QStringLiteral("runs")).toInt();
    sidecar.completedRuns = static_cast<int>(r.curves.runs.size());
    for (const RunCurve& run : r.curves.runs)
        sidecar.population.append(run.population);
    sidecar.programVersion = QStringLiteral(FLU_VERSION);
    sidecar.inputChecksum = r.inputChecksum;
    sidecar.scenario = r.scenario;
    return true;
}

// ---------------------------------------------------------------------------
// Progress and plot captions

void MainWindow::showProgress()
{
    // A working folder renamed, moved or removed under the batch stops it:
    // its files would go where the user no longer looks, or nowhere.
    if (m_batchActive && stopRequested == 0 && m_folderLock && !m_folderLock->folderInPlace()) {
        reportOutputError(tr("The working folder %1 was renamed, moved or removed during the "
                             "batch, which was stopped; its files went with the folder.")
                              .arg(QDir::toNativeSeparators(m_folderLock->folder())));
        requestStop(m_activePage);
    }
    const BatchProgress::Snapshot s = m_progress.snapshot(m_batchClock.elapsed());
    m_progressBar->setValue(qRound(s.fraction * m_progressBar->maximum()));
    m_progressBar->setFormat(progressText(s));
}

QString MainWindow::progressText(const BatchProgress::Snapshot& s) const
{
    QString text;
    if (s.active.empty()) {
        text = tr("Run %1 of %2").arg(std::min(s.completed + 1, s.runCount)).arg(s.runCount);
    } else if (s.active.size() == 1) {
        text = tr("Run %1 of %2, day %3 of %4")
                   .arg(s.active.front() + 1)
                   .arg(s.runCount)
                   .arg(s.day)
                   .arg(s.days);
    } else {
        // "Runs 3 and 5 of 10", "Runs 3, 4 and 5 of 10"; the day is the first one's.
        QStringList numbers;
        for (int run : s.active)
            numbers << QString::number(run + 1);
        const QString last = numbers.takeLast();
        text = tr("Runs %1 and %2 of %3, day %4 of %5")
                   .arg(numbers.join(QStringLiteral(", ")), last)
                   .arg(s.runCount)
                   .arg(s.day)
                   .arg(s.days);
    }
    if (s.secondsLeft < 0)
        return tr("%1, estimating the time left").arg(text);
    return tr("%1, about %2 left").arg(text, durationText(s.secondsLeft));
}

QString MainWindow::durationText(double seconds) const
{
    const qint64 whole = qRound64(seconds);
    if (whole < 60)
        return tr("%1 s").arg(whole);
    if (whole < 3600)
        return tr("%1 min %2 s").arg(whole / 60).arg(whole % 60);
    return tr("%1 h %2 min").arg(whole / 3600).arg(whole % 3600 / 60);
}

// The settings a batch reads, from the record as the batch starts with it.
QString MainWindow::batchDescription() const
{
    const SimConstants& k = *SimConstants::instance();
    const auto number = [](float value) { return QString::number(double(value), 'g', 6); };
    const auto percent = [](float value) { return QString::number(qRound(double(value) * 100)); };

    QString runs;
    if (k.runCount == 1) {
        runs = tr("1 run of %1 days, seed %2").arg(k.days).arg(k.seed);
    } else {
        // Run r uses seed + r.
        const int last =
            static_cast<int>(static_cast<unsigned>(k.seed) + static_cast<unsigned>(k.runCount - 1));
        runs = tr("Average of %1 runs of %2 days, seeds %3 to %4")
                   .arg(k.runCount)
                   .arg(k.days)
                   .arg(k.seed)
                   .arg(last);
    }
    const QString line1 =
        tr("%1; R1 %2, R2 %3; %4 shedding profile")
            .arg(runs, number(k.reproductionNumberP), number(k.reproductionNumberS),
                 k.sheddingProfile == 1 ? tr("H3N2") : tr("H1N1"));
    const QString line2 =
        tr("Workplace contact %1 %, errand contact %2 % of home contact; severity %3")
            .arg(percent(k.workplaceModifier), percent(k.errandModifier), number(k.severity));

    QStringList interventions;
    if (k.vaccinateP == 1 || k.vaccinateS == 1) {
        const QString which = k.vaccinateP == 1 && k.vaccinateS == 1 ? tr("viruses 1 and 2")
                              : k.vaccinateP == 1                    ? tr("virus 1")
                                                                     : tr("virus 2");
        interventions
            << tr("Vaccination against %1 (infectiousness %2, transmission %3, severity %4)")
                   .arg(which, number(k.vaccineInfectiousness), number(k.vaccineTransmission),
                        number(k.vaccineSeverity));
    } else {
        interventions << tr("No vaccination");
    }
    if (k.useAntivirals == 1)
        interventions << tr("antivirals (infectiousness %1, transmission %2, severity %3)")
                             .arg(number(k.antiviralInfectiousness),
                                  number(k.antiviralTransmission), number(k.antiviralSeverity));
    else
        interventions << tr("no antivirals");
    interventions << (k.absenteeismMode == 2   ? tr("absenteeism with hospitalization")
                      : k.absenteeismMode == 1 ? tr("absenteeism")
                                               : tr("no absenteeism"));
    return line1 + QLatin1Char('\n') + line2 + QLatin1Char('\n') +
           interventions.join(QStringLiteral("; "));
}

// The inputs a page's batch takes from the window, as one comparable text.
// Every page's batch keeps the shedding profile chosen on the parameter page.
QString MainWindow::pageInputs(RunPage page) const
{
    QStringList values{ui->h3n2->isChecked() ? QStringLiteral("H3N2") : QStringLiteral("H1N1")};
    switch (page) {
    case RunPage::ReproductionNumber:
        values << ui->RNdropdownPandemic->currentText() << ui->RNdropdownSeasonal->currentText();
        break;
    case RunPage::LocationModifiers:
        values << QString::number(ui->workplaceMod->value())
               << QString::number(ui->errandMod->value());
        break;
    case RunPage::Parameters:
        values << QString::number(ui->seedValue->value()) << QString::number(ui->numRuns->value())
               << QString::number(ui->daysSlider->value()) << ui->panRNchoice->currentText()
               << ui->seasonalRNchoice->currentText()
               << QString::number(ui->workplaceEntry->value())
               << QString::number(ui->errandEntry->value());
        for (const QDoubleSpinBox* box :
             {ui->severityBaseValue, ui->infectiousnessValue, ui->transmissionValue,
              ui->severityValue, ui->AVinfectiousnessValue, ui->AVtransmissionValue,
              ui->AVseverityValue})
            values << box->text();
        const QList<const QAbstractButton*> switches{ui->pandemicVaccination,
                                                     ui->seasonalVaccination,
                                                     ui->AntiViralUse,
                                                     ui->none,
                                                     ui->abs,
                                                     ui->AbdsHosp};
        for (const QAbstractButton* box : switches)
            values << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    }
    return values.join(QLatin1Char(' '));
}

// The caption sits above the plot's axes, part of the plot; a second line in
// red says when the page's inputs no longer match it.
void MainWindow::updatePlotCaption(RunPage page)
{
    PlotCaption& caption = m_captions[static_cast<int>(page)];
    if (caption.text.isEmpty())
        return;
    QCustomPlot* target = plot(page);
    QCPLayoutGrid* layout = target->plotLayout();
    bool changed = false;
    if (!caption.settings) {
        layout->insertRow(0);
        caption.settings = new QCPTextElement(target, QString(), font().pointSizeF());
        caption.settings->setObjectName(QStringLiteral("plotCaption"));
        layout->addElement(0, 0, caption.settings);
        changed = true;
    }
    if (caption.settings->text() != caption.text) {
        caption.settings->setText(caption.text);
        changed = true;
    }
    const bool outOfDate = pageInputs(page) != caption.inputs;
    if (outOfDate && !caption.outOfDate) {
        layout->insertRow(1);
        caption.outOfDate = new QCPTextElement(
            target,
            tr("The settings have changed since this plot was made: run again to see them."),
            font().pointSizeF());
        caption.outOfDate->setObjectName(QStringLiteral("plotOutOfDate"));
        caption.outOfDate->setTextColor(QColor(170, 0, 0));
        layout->addElement(1, 0, caption.outOfDate);
        changed = true;
    } else if (!outOfDate && caption.outOfDate) {
        layout->remove(caption.outOfDate); // deletes it
        layout->simplify();
        caption.outOfDate = nullptr;
        changed = true;
    }
    if (changed)
        target->replot();
}

void MainWindow::updatePlotCaptions()
{
    for (RunPage page :
         {RunPage::ReproductionNumber, RunPage::Parameters, RunPage::LocationModifiers})
        updatePlotCaption(page);
}

void MainWindow::reportOutputErrorsOfBatch()
{
    if (m_outputErrors.isEmpty())
        return;
    // The plot may be fine, but the statistics files are not: never let the
    // batch look like a clean success.
    activeStatusLabel->setText(tr("Status:Not running (some output files could not be written)"));
    QStringList shown = m_outputErrors;
    shown.removeDuplicates();
    constexpr int MaxShown = 10;
    QString text = shown.mid(0, MaxShown).join(QLatin1Char('\n'));
    if (shown.size() > MaxShown)
        text += tr("\n(and %n more)", nullptr, shown.size() - MaxShown);
    m_outputErrors.clear();
    // After endSimulation has returned, so that a remembered start is not held
    // up by the box.
    QTimer::singleShot(0, this, [this, text] {
        Messages::warning(
            this, tr("Output files incomplete"),
            tr("The simulation could not write all of its output files:\n\n%1").arg(text));
    });
}

// ---------------------------------------------------------------------------
// Services for the runs and the worker

void MainWindow::setStatusText(const QString& text)
{
    if (QThread::currentThread() == thread()) {
        if (activeStatusLabel)
            activeStatusLabel->setText(text);
        return;
    }
    // From the worker thread: widgets belong to the GUI thread.
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        m_pendingStatus = text;
        if (m_statusQueued)
            return;
        m_statusQueued = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            QString latest;
            {
                std::lock_guard<std::mutex> lock(m_statusMutex);
                latest = m_pendingStatus;
                m_statusQueued = false;
            }
            if (activeStatusLabel)
                activeStatusLabel->setText(latest);
        },
        Qt::QueuedConnection);
}

bool MainWindow::isStopRequested() const
{
    return stopRequested != 0;
}

void MainWindow::setDay(int index, double value)
{
    storeAt(daySeries, index, value);
}

void MainWindow::setNewInfectedTotal(int index, double value)
{
    storeAt(totalSeries, index, value);
}

void MainWindow::setNewInfectedVirus1(int index, double value)
{
    storeAt(virus1Series, index, value);
}

void MainWindow::setNewInfectedVirus2(int index, double value)
{
    storeAt(virus2Series, index, value);
}

void MainWindow::reportOutputError(const QString& message)
{
    if (QThread::currentThread() == thread()) {
        m_outputErrors.append(message);
        return;
    }
    // Queued before the worker's done(), so it arrives before endSimulation.
    QMetaObject::invokeMethod(
        this, [this, message] { m_outputErrors.append(message); }, Qt::QueuedConnection);
}

void MainWindow::runStarted(int run)
{
    m_progress.runStarted(run, m_batchClock.elapsed());
}

void MainWindow::dayEnded(int run, int day)
{
    m_progress.dayEnded(run, day, m_batchClock.elapsed());
}

void MainWindow::runEnded(int run, bool completed)
{
    Q_UNUSED(completed);
    m_progress.runEnded(run, m_batchClock.elapsed());
}

QVector<double> MainWindow::getVirus1Series() const
{
    return virus1Series;
}

QVector<double> MainWindow::getVirus2Series() const
{
    return virus2Series;
}

QVector<double> MainWindow::getTotalSeries() const
{
    return totalSeries;
}

QString MainWindow::getSavedDataPath() const
{
    return savedDataPath;
}

int MainWindow::getSheddingProfile() const
{
    return SimConstants::instance()->sheddingProfile;
}

// ---------------------------------------------------------------------------
// Saved plots

void MainWindow::on_savePlots_clicked()
{
#if defined(FLU_HAVE_RESULTS_UI)
    SaveDialog dialog(this, this);
    dialog.setModal(true);
    dialog.exec();
#else
    Messages::warning(this, tr("Save Plots"), tr("Saving plots is not available in this build."));
#endif
}

void MainWindow::on_showPlots_clicked()
{
#if defined(FLU_HAVE_RESULTS_UI)
    LoadDialog dialog(this, this);
    dialog.setModal(true);
    dialog.exec();
#else
    Messages::warning(this, tr("Show Saved Plots"),
                      tr("Showing saved plots is not available in this build."));
#endif
}

// ---------------------------------------------------------------------------
// Scenarios

namespace {

const char* const RecentScenariosKey = "recentScenarios";
constexpr int MaxRecentScenarios = 8;

QString scenarioTitle(const QString& path)
{
    Scenario s;
    if (readScenario(path, s) && !s.name.isEmpty())
        return s.name;
    return QFileInfo(path).completeBaseName();
}

} // namespace

QStringList MainWindow::presetScenarios()
{
    // The order of the list: the baseline first, then by name.
    QStringList presets;
    for (const QString& name :
         {QStringLiteral("baseline.json"), QStringLiteral("severe-1918.json"),
          QStringLiteral("mild-2009.json"), QStringLiteral("seasonal-h3n2.json"),
          QStringLiteral("vaccination-both.json"), QStringLiteral("all-interventions.json")})
        presets << QStringLiteral(":/scenarios/") + name;
    return presets;
}

QStringList MainWindow::recentScenarios()
{
    return QSettings().value(QLatin1String(RecentScenariosKey)).toStringList();
}

void MainWindow::fillScenarioChoices()
{
    for (QComboBox* choice : {ui->scenarioChoice, ui->scenarioChoice_2}) {
        choice->clear();
        choice->addItem(tr("Presets and recent scenarios…"));
        for (const QString& path : presetScenarios())
            choice->addItem(tr("Preset: %1").arg(scenarioTitle(path)), path);
        const QStringList recent = recentScenarios();
        if (!recent.isEmpty())
            choice->insertSeparator(choice->count());
        for (const QString& path : recent) {
            choice->addItem(QFileInfo(path).fileName(), path);
            choice->setItemData(choice->count() - 1, QDir::toNativeSeparators(path),
                                Qt::ToolTipRole);
        }
        choice->setCurrentIndex(0);
    }
}

void MainWindow::chooseScenario(int index)
{
    auto* choice = qobject_cast<QComboBox*>(sender());
    const QString path = choice ? choice->itemData(index).toString() : QString();
    if (choice)
        choice->setCurrentIndex(0);
    if (!path.isEmpty())
        openScenario(path);
}

void MainWindow::openScenarioFromDialog()
{
    const QString path = FileDialog::getOpenFileName(
        this, tr("Open Scenario"), QDir::currentPath(),
        tr("Scenarios and saved-series records (*.json);;All files (*)"));
    if (!path.isEmpty())
        openScenario(path);
}

void MainWindow::saveScenarioFromDialog()
{
    const QString name = m_scenarioName.isEmpty() ? tr("scenario") : m_scenarioName;
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]+")), QStringLiteral("-"));
    const QString path = FileDialog::getSaveFileName(
        this, tr("Save Scenario"), QDir::current().filePath(file + QStringLiteral(".json")),
        tr("Scenarios (*.json);;All files (*)"), QStringLiteral("json"));
    if (!path.isEmpty())
        saveScenario(path);
}

bool MainWindow::openScenario(const QString& path)
{
    // The keys a scenario leaves out take the working folder's
    // constants.txt, or the table's defaults where it cannot be read.
    Scenario scenario;
    if (!scenario.settings.loadConstants())
        scenario.settings.setTableDefaults();
    const LoadStatus status = readScenario(path, scenario);
    if (!status) {
        Messages::warning(this, tr("Unable to open scenario"), status.message);
        return false;
    }
    SimConstants::instance()->setSettings(scenario.settings);
    m_scenarioInputs.show(ui->RunSimPage, scenario.settings);
    updateVaccinePanel();
    ui->AV->setEnabled(ui->AntiViralUse->isChecked());
    noteScenario(path,
                 scenario.name.isEmpty() ? QFileInfo(path).completeBaseName() : scenario.name);
    statusBar()->showMessage(tr("Opened the scenario \"%1\"").arg(m_scenarioName));
    return true;
}

Settings MainWindow::parameterPageSettings() const
{
    Settings s = SimConstants::instance()->settings();
    m_scenarioInputs.read(ui->RunSimPage, s);
    return s;
}

bool MainWindow::saveScenario(const QString& path)
{
    Scenario scenario;
    scenario.settings = parameterPageSettings();
    scenario.name = QFileInfo(path).completeBaseName();
    // Saved again under its own file, an opened scenario keeps its name.
    if (!m_scenarioName.isEmpty() && scenarioTitle(path) == m_scenarioName)
        scenario.name = m_scenarioName;
    QString error;
    if (!writeScenario(path, scenario, &error)) {
        Messages::warning(this, tr("Save Scenario"),
                          tr("The scenario could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    noteScenario(path, scenario.name);
    statusBar()->showMessage(tr("Saved the scenario to %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void MainWindow::noteScenario(const QString& path, const QString& name)
{
    m_scenarioName = name;
    m_scenarioPageInputs = pageInputs(RunPage::Parameters);
    ui->scenarioLabel->setText(tr("Scenario: %1").arg(name));
    if (!path.startsWith(QLatin1Char(':'))) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        QStringList recent = recentScenarios();
        recent.removeAll(absolute);
        recent.prepend(absolute);
        while (recent.size() > MaxRecentScenarios)
            recent.removeLast();
        QSettings().setValue(QLatin1String(RecentScenariosKey), recent);
    }
    fillScenarioChoices();
}

QString MainWindow::scenarioCaption() const
{
    if (m_scenarioName.isEmpty())
        return QString();
    return pageInputs(RunPage::Parameters) == m_scenarioPageInputs
               ? tr("Scenario \"%1\"").arg(m_scenarioName)
               : tr("Scenario \"%1\", changed").arg(m_scenarioName);
}
