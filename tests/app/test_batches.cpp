// Batches of the main window on the tiny fixture world: runs side by side give
// the files of runs one at a time and one end per batch, populations live only
// while their runs do, a stop plots and writes the average of the completed
// runs, the status bar shows progress and the outcome, and every plot carries
// the settings that made it.

#include "Messages.h"
#include "mainwindow.h"

#include "TestFolder.h"

#include "dynamics/Simulation.h"
#include "dynamics/BatchMemory.h"
#include "model/SimConstants.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <qcustomplot.h>

#include <memory>

namespace {
constexpr int BatchTimeoutMs = 60000;

// Every statistics file of a batch in the working folder, by name.
QMap<QString, QByteArray> batchFiles()
{
    QMap<QString, QByteArray> files;
    const QDir dir = QDir::current();
    for (const QString& name :
         dir.entryList({"Run_*", "locationCheck.txt", "output_general_stats.txt"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
        f.close();
        f.remove();
    }
    return files;
}
} // namespace

class BatchesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<MainWindow> m_window;

    template <class T> T* find(const char* name)
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }

    // The parameter page set for a batch of `runs` runs of `days` days.
    void setUpParameterPage(int runs, int days, int atATime)
    {
        button("runSim")->click();
        find<QSpinBox>("numRuns")->setValue(runs);
        find<QSlider>("daysSlider")->setValue(days);
        find<QSpinBox>("runsAtATime")->setValue(atATime);
        QCOMPARE(find<QSpinBox>("runsAtATime")->value(), atATime);
    }
    bool runToEnd(const char* runButton, bool* completed = nullptr)
    {
        QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
        button(runButton)->click();
        if (!ended.wait(BatchTimeoutMs))
            return false;
        if (completed)
            *completed = ended.first().first().toBool();
        return true;
    }
    // A batch far longer than any test waits for (a scenario's run count,
    // beyond the page's 30), opened on the parameter page.
    bool openLongBatch()
    {
        QFile scenario(QStringLiteral("long.json"));
        if (!scenario.open(QIODevice::WriteOnly))
            return false;
        scenario.write("{\"format\": \"flu-epivex-scenario\", \"version\": 1, "
                       "\"settings\": {\"runCount\": 10000}}");
        scenario.close();
        return m_window->openScenario(scenario.fileName());
    }
    QCPTextElement* captionElement(QCustomPlot* plot, const char* name)
    {
        return plot->findChild<QCPTextElement*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sideBySideMatchesOneAtATime();
    void stopAveragesCompletedRuns_data();
    void stopAveragesCompletedRuns();
    void progressAndOutcomeInStatusBar_data();
    void progressAndOutcomeInStatusBar();
    void livePlotAndLabelFollowTheBatch();
    void populationNamedOnPageAndCaption();
    void captionRecordsSettings();
    void timelineFromThePageIsShadedAndCaptioned();
    void captionMarksChangedInputs_data();
    void captionMarksChangedInputs();
};

void BatchesTest::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    Messages::setHandler([](QWidget*, const QString& title, const QString& text) {
        qWarning("message: %s: %s", qPrintable(title), qPrintable(text));
    });
}

void BatchesTest::init()
{
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());
    QVERIFY(QFile::copy(QStringLiteral(FLU_SOURCE_DIR "/data/PresetStatsUnscaledBase.txt"),
                        m_folder->filePath("PresetStatsUnscaledBase.txt")));
    m_window = std::make_unique<MainWindow>();
    QVERIFY(m_window->inputsReady());
}

void BatchesTest::cleanup()
{
    m_window.reset();
    QCOMPARE(Simulation::living(), 0);
    m_folder.reset();
}

// Two at a time: the same bytes in every file, one done() and one end per
// batch, never more than two populations in memory and none afterwards.
void BatchesTest::sideBySideMatchesOneAtATime()
{
    QSignalSpy started(m_window.get(), &MainWindow::batchStarted);
    int doneSignals = 0;
    connect(m_window.get(), &MainWindow::batchStarted, this, [&](SimWorker* worker) {
        connect(
            worker, &SimWorker::done, this, [&] { ++doneSignals; }, Qt::DirectConnection);
    });

    QMap<QString, QByteArray> files[2];
    QVector<double> series[2];
    for (int atATime : {1, 2}) {
        setUpParameterPage(5, 100, atATime);
        Simulation::resetPeakLiving();
        doneSignals = 0;
        QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
        button("RunSimulation")->click();
        // Nothing is built on the GUI thread.
        QVERIFY(SimConstants::instance()->simulations.empty());
        QVERIFY(ended.wait(BatchTimeoutMs));
        // Let anything queued arrive: still exactly one end.
        QTest::qWait(50);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(doneSignals, 1);
        QVERIFY(Simulation::peakLiving() >= 1);
        QVERIFY(Simulation::peakLiving() <= atATime);
        QCOMPARE(Simulation::living(), 0);
        files[atATime - 1] = batchFiles();
        series[atATime - 1] = m_window->getTotalSeries();
    }
    QCOMPARE(started.count(), 2);
    QVERIFY(files[0].contains("output_general_stats.txt"));
    QVERIFY(files[0].contains("Run_no4output_R.txt"));
    QCOMPARE(files[1].keys(), files[0].keys());
    for (const QString& name : files[0].keys())
        QVERIFY2(files[1].value(name) == files[0].value(name), qPrintable(name));
    QCOMPARE(series[1], series[0]);
}

void BatchesTest::stopAveragesCompletedRuns_data()
{
    QTest::addColumn<bool>("afterFirstRun");
    QTest::newRow("stopped after some runs completed") << true;
    QTest::newRow("stopped before any run completed") << false;
}

// After a stop the summary file and the plotted series are the average of the
// completed runs alone: the same as a batch of just those runs.
void BatchesTest::stopAveragesCompletedRuns()
{
    QFETCH(bool, afterFirstRun);
    setUpParameterPage(8, 150, 1);
    QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
    button("RunSimulation")->click();
    if (afterFirstRun)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("Run_no0output_R.txt"), BatchTimeoutMs);
    button("RunSimulation")->click(); // stop
    QVERIFY(ended.wait(BatchTimeoutMs));
    QCOMPARE(ended.first().first().toBool(), false);

    // The run cut short leaves no files behind, as with the runner. (A stop
    // before the first run has begun cuts none.)
    const QString message = m_window->statusBar()->currentMessage();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Stopped after (\\d+) of 8 runs(; the files of the run "
                                          "cut short were removed \\(run (\\d+)\\))?$"))
            .match(message);
    QVERIFY2(m.hasMatch(), qPrintable(message));
    const int completed = m.captured(1).toInt();
    const int cut = m.captured(3).isEmpty() ? completed : m.captured(3).toInt();
    QVERIFY(afterFirstRun || completed == 0);
    QCOMPARE(cut, completed); // one at a time, in order
    for (const QString& name : QDir().entryList(QDir::Files))
        QVERIFY2(!name.startsWith(QStringLiteral("Run_%1_").arg(cut)) &&
                     !name.startsWith(QStringLiteral("Run_no%1_").arg(cut)) &&
                     !name.startsWith(QStringLiteral("Run_no%1output").arg(cut)),
                 qPrintable(name));

    // The completed runs stay plotted, captioned as k of N, and can be saved
    // and exported; with none there is nothing to show.
    QCustomPlot* plot = find<QCustomPlot>("displayPlotMain");
    QCOMPARE(plot->isHidden(), completed == 0);
    QCOMPARE(button("savePlots")->isEnabled(), completed > 0);
    QCOMPARE(button("exportCsv")->isEnabled(), completed > 0);
    QCPTextElement* caption = captionElement(plot, "plotCaption");
    QVERIFY(caption);
    QVERIFY2(caption->text().startsWith(
                 completed == 0 ? QStringLiteral("Stopped before any run completed")
                                : QStringLiteral("Stopped after %1 of 8 runs").arg(completed)),
             qPrintable(caption->text()));

    const QMap<QString, QByteArray> stopped = batchFiles();
    const QVector<double> virus1 = m_window->getVirus1Series();
    const QVector<double> total = m_window->getTotalSeries();
    if (!afterFirstRun) {
        QCOMPARE(completed, 0);
        QVERIFY(!stopped.contains("output_general_stats.txt"));
        QCOMPARE(total, QVector<double>(151, 0.0));
        return;
    }
    QVERIFY(completed >= 1 && completed < 8);
    QVERIFY(stopped.contains("output_general_stats.txt"));

    find<QSpinBox>("numRuns")->setValue(completed);
    bool whole = false;
    QVERIFY(runToEnd("RunSimulation", &whole));
    QVERIFY(whole);
    const QMap<QString, QByteArray> reference = batchFiles();
    QCOMPARE(stopped.value("output_general_stats.txt"),
             reference.value("output_general_stats.txt"));
    QCOMPARE(virus1, m_window->getVirus1Series());
    QCOMPARE(total, m_window->getTotalSeries());
}

void BatchesTest::progressAndOutcomeInStatusBar_data()
{
    QTest::addColumn<int>("atATime");
    QTest::addColumn<QString>("runs"); // how the runs in progress read
    QTest::newRow("one at a time") << 1 << "Run \\d+";
    QTest::newRow("two at a time") << 2 << "Runs \\d+ and \\d+";
}

void BatchesTest::progressAndOutcomeInStatusBar()
{
    QFETCH(int, atATime);
    QFETCH(QString, runs);
    // A batch far longer than the window takes to show its progress on any
    // machine (a scenario's run count, beyond the page's 30): the bar is read
    // while runs are in progress, then the batch is stopped.
    QVERIFY(openLongBatch());
    button("runSim")->click();
    find<QSlider>("daysSlider")->setValue(150);
    find<QSpinBox>("runsAtATime")->setValue(atATime);
    auto* bar = find<QProgressBar>("batchProgress");
    QVERIFY(bar->isHidden());

    QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
    button("RunSimulation")->click();
    QVERIFY(!bar->isHidden());
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    QCOMPARE(bar->format(), QStringLiteral("Run 1 of 10000, estimating the time left"));
    // Run and day as they go, then a time left once there is a pace.
    const QRegularExpression during(
        QStringLiteral("^%1 of 10000, day \\d+ of 150, about (\\d+ s|\\d+ min \\d+ s|\\d+ h \\d+ "
                       "min) left$")
            .arg(runs));
    QTRY_VERIFY_WITH_TIMEOUT(during.match(bar->format()).hasMatch(), BatchTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, BatchTimeoutMs);
    button("RunSimulation")->click(); // "Stop Simulation"
    QVERIFY(ended.wait(BatchTimeoutMs));
    QVERIFY(bar->isHidden());
    QVERIFY2(QRegularExpression(QStringLiteral("^Stopped after \\d+ of 10000 runs(; the files of "
                                               "the runs? cut short were removed \\(runs? "
                                               "[0-9, ]+\\))?$"))
                 .match(m_window->statusBar()->currentMessage())
                 .hasMatch(),
             qPrintable(m_window->statusBar()->currentMessage()));

    // A batch to its end says how long it took.
    find<QSpinBox>("numRuns")->setValue(2);
    QVERIFY(runToEnd("RunSimulation"));
    const QString message = m_window->statusBar()->currentMessage();
    QVERIFY2(QRegularExpression(QStringLiteral("^Finished 2 runs in \\d+\\.\\d s$"))
                 .match(message)
                 .hasMatch(),
             qPrintable(message));
    // The page's own texts are as they always were.
    QCOMPARE(find<QLabel>("runStatus_2")->text(), QStringLiteral("Status:Not running"));
    QVERIFY(
        find<QLabel>("estimationLabel")->text().startsWith("Estimated time to complete runs: "));
}

// While a batch runs its plot shows the runs so far, and the label beside
// the button counts runs and days as the progress bar does.
void BatchesTest::livePlotAndLabelFollowTheBatch()
{
    QVERIFY(openLongBatch());
    button("runSim")->click();
    find<QSlider>("daysSlider")->setValue(100);
    auto* bar = find<QProgressBar>("batchProgress");
    QLabel* status = find<QLabel>("runStatus_2");
    QCustomPlot* plot = find<QCustomPlot>("displayPlotMain");
    QVERIFY(plot->isHidden());

    QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
    button("RunSimulation")->click();
    // A run has completed: its average is drawn, captioned as so far.
    QTRY_VERIFY_WITH_TIMEOUT(captionElement(plot, "plotCaption") &&
                                 captionElement(plot, "plotCaption")
                                     ->text()
                                     .startsWith(QStringLiteral("Running: the average of")),
                             BatchTimeoutMs);
    QVERIFY(!plot->isHidden());
    QVERIFY(plot->graphCount() >= 2);
    QCOMPARE(plot->graph(0)->name(), QStringLiteral("Infected Virus 1"));
    QCOMPARE(plot->graph(0)->dataCount(), 101);
    QVERIFY(captionElement(plot, "plotCaption")->text().contains(" of 10000 runs so far."));
    // Label and bar read the same run and day at the same tick.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Status: Run")) &&
                                 bar->format().startsWith(status->text().mid(8)),
                             BatchTimeoutMs);
    button("RunSimulation")->click(); // stop
    QVERIFY(ended.wait(BatchTimeoutMs));
    QCOMPARE(status->text(), QStringLiteral("Status:Not running"));
    // What stays is the average of the completed runs alone.
    QVERIFY(!plot->isHidden());
    QCOMPARE(plot->graphCount(), 2);
    QVERIFY(captionElement(plot, "plotCaption")->text().startsWith("Stopped after "));
}

// The page and every caption say whom the runs are of: the population the
// tables build, region by region.
void BatchesTest::populationNamedOnPageAndCaption()
{
    const SimConstants& k = *SimConstants::instance();
    const double people = BatchMemory::expectedPeople(k);
    QVERIFY(people > 0);
    const QString text = find<QLabel>("label_5")->text();
    QVERIFY2(text.startsWith(QStringLiteral("The simulated population is approximately ")),
             qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("\nRegion ")), k.cityCount);
    QVERIFY(!text.contains(QStringLiteral("100,000")) || qAbs(people - 100000) < 5000);
    QVERIFY(runToEnd("startSim"));
    const QString caption = captionElement(find<QCustomPlot>("plotDisplay"), "plotCaption")->text();
    QVERIFY2(caption.contains(
                 QStringLiteral("Population: about %1 people in %2 region")
                     .arg(QLocale(QLocale::English).toString(qRound64(people / 1000.0) * 1000))
                     .arg(k.cityCount)),
             qPrintable(caption));
}

void BatchesTest::captionRecordsSettings()
{
    setUpParameterPage(3, 120, 2);
    find<QSpinBox>("seedValue")->setValue(1000);
    find<QComboBox>("panRNchoice")->setCurrentIndex(9);      // "2"
    find<QComboBox>("seasonalRNchoice")->setCurrentIndex(0); // "1.1"
    find<QSpinBox>("workplaceEntry")->setValue(60);
    find<QCheckBox>("seasonalVaccination")->click();
    find<QRadioButton>("AbdsHosp")->click();
    find<QRadioButton>("h3n2")->click();
    QVERIFY(runToEnd("RunSimulation"));

    QCPTextElement* caption = captionElement(find<QCustomPlot>("displayPlotMain"), "plotCaption");
    QVERIFY(caption);
    const QString text = caption->text();
    for (const char* part :
         {"Average of 3 runs of 120 days, seeds 1000 to 1002", "R1 2, R2 1.1",
          "H3N2 shedding profile", "Workplace contact 60 %, errand contact 100 %", "severity 0.5",
          "Vaccination against virus 2 (infectiousness 0.5, transmission 0.6, severity 0.17)",
          "no antivirals", "absenteeism with hospitalization"})
        QVERIFY2(text.contains(QLatin1String(part)),
                 qPrintable(part + QStringLiteral(" in ") + text));

    // The Reproduction Number page records its own run, with the tutorial settings.
    QVERIFY(runToEnd("startSim"));
    QCPTextElement* tutorial = captionElement(find<QCustomPlot>("plotDisplay"), "plotCaption");
    QVERIFY(tutorial);
    QVERIFY2(tutorial->text().startsWith("1 run of 125 days, seed 46780615; R1 1.8, R2 1.3"),
             qPrintable(tutorial->text()));
    QVERIFY(tutorial->text().contains("No vaccination; no antivirals; no absenteeism"));
    // The parameter page's plot keeps its own caption.
    QCOMPARE(caption->text(), text);
}

// The page's timeline reaches the batch: the caption says it in words and
// the plot shades the days each intervention was in force.
void BatchesTest::timelineFromThePageIsShadedAndCaptioned()
{
    setUpParameterPage(2, 100, 2);
    find<QCheckBox>("pandemicVaccination")->click();
    find<QSpinBox>("vaccinationFromDayInput")->setValue(30);
    find<QSpinBox>("dosesPerDayInput")->setValue(50);
    find<QSpinBox>("schoolClosureFirstInput")->setValue(10);
    find<QSpinBox>("schoolClosureLastInput")->setValue(23);
    QVERIFY(runToEnd("RunSimulation"));

    QCustomPlot* plot = find<QCustomPlot>("displayPlotMain");
    const QString text = captionElement(plot, "plotCaption")->text();
    QVERIFY2(text.contains("Timeline: Vaccination from day 30, 50 doses a day; schools closed on "
                           "days 10 to 23"),
             qPrintable(text));
    std::map<QString, QCPGraph*> bands;
    for (int i = 0; i < plot->graphCount(); ++i)
        if (plot->graph(i)->objectName() == QLatin1String("interventionBand"))
            bands[plot->graph(i)->name()] = plot->graph(i);
    QCOMPARE(bands.size(), std::size_t(2));
    const auto inForce = [&](const char* name, int day) {
        return bands.at(QLatin1String(name))->data()->at(day - 1)->value;
    };
    for (int day = 1; day <= 100; ++day) {
        QCOMPARE(inForce("Schools closed", day), day >= 10 && day <= 23 ? 1.0 : 0.0);
        QCOMPARE(inForce("Vaccination in force", day), day >= 30 ? 1.0 : 0.0);
    }
    // The timeline is one of the inputs the plot records: a change marks it.
    QVERIFY(!captionElement(plot, "plotOutOfDate"));
    find<QSpinBox>("schoolClosureLastInput")->setValue(30);
    QVERIFY(captionElement(plot, "plotOutOfDate"));
    find<QSpinBox>("schoolClosureLastInput")->setValue(23);

    // What waits for the trigger is ticked only once the trigger has a level.
    auto* onTrigger = find<QCheckBox>("schoolClosureOnTriggerInput");
    QVERIFY(!onTrigger->isEnabled());
    find<QSpinBox>("triggerInput")->setValue(30);
    QVERIFY(onTrigger->isEnabled());
    onTrigger->setChecked(true);
    find<QSpinBox>("triggerInput")->setValue(0);
    QVERIFY(!onTrigger->isChecked() && !onTrigger->isEnabled());

    // A result without a timeline shades nothing and says nothing of one.
    find<QSpinBox>("vaccinationFromDayInput")->setValue(1);
    find<QSpinBox>("dosesPerDayInput")->setValue(0);
    find<QSpinBox>("schoolClosureFirstInput")->setValue(0);
    find<QSpinBox>("schoolClosureLastInput")->setValue(0);
    QVERIFY(runToEnd("RunSimulation"));
    QVERIFY(!captionElement(plot, "plotCaption")->text().contains("Timeline"));
    for (int i = 0; i < plot->graphCount(); ++i)
        QVERIFY(plot->graph(i)->objectName() != QLatin1String("interventionBand"));
}

void BatchesTest::captionMarksChangedInputs_data()
{
    QTest::addColumn<QString>("runButton");
    QTest::addColumn<QString>("plotName");
    QTest::addColumn<QString>("input");
    QTest::newRow("seed") << "RunSimulation"
                          << "displayPlotMain"
                          << "seedValue";
    QTest::newRow("number of runs") << "RunSimulation"
                                    << "displayPlotMain"
                                    << "numRuns";
    QTest::newRow("days") << "RunSimulation"
                          << "displayPlotMain"
                          << "daysSlider";
    QTest::newRow("virus 1 R") << "RunSimulation"
                               << "displayPlotMain"
                               << "panRNchoice";
    QTest::newRow("severity") << "RunSimulation"
                              << "displayPlotMain"
                              << "severityBaseValue";
    QTest::newRow("antivirals") << "RunSimulation"
                                << "displayPlotMain"
                                << "AntiViralUse";
    QTest::newRow("shedding profile") << "RunSimulation"
                                      << "displayPlotMain"
                                      << "h3n2";
    QTest::newRow("tutorial R") << "startSim"
                                << "plotDisplay"
                                << "RNdropdownSeasonal";
    QTest::newRow("tutorial, shedding profile") << "startSim"
                                                << "plotDisplay"
                                                << "h3n2";
    QTest::newRow("modifiers") << "startLocSim"
                               << "LocModPlot"
                               << "errandMod";
}

// Changing an input the plot was made with marks the plot as out of date (also
// while a batch runs); setting it back clears the mark.
void BatchesTest::captionMarksChangedInputs()
{
    QFETCH(QString, runButton);
    QFETCH(QString, plotName);
    QFETCH(QString, input);
    button("runSim")->click();
    find<QSpinBox>("runsAtATime")->setValue(1);
    QVERIFY(runToEnd(runButton.toLatin1().constData()));
    QCustomPlot* plot = find<QCustomPlot>(plotName.toLatin1().constData());
    QVERIFY(captionElement(plot, "plotCaption"));
    QVERIFY(!captionElement(plot, "plotOutOfDate"));

    QWidget* widget = find<QWidget>(input.toLatin1().constData());
    std::function<void()> restore;
    if (auto* box = qobject_cast<QSpinBox*>(widget)) {
        const int v = box->value();
        box->setValue(v == box->maximum() ? v - 1 : v + 1);
        restore = [box, v] { box->setValue(v); };
    } else if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
        const double v = box->value();
        box->setValue(v - 0.1);
        restore = [box, v] { box->setValue(v); };
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        const int v = slider->value();
        slider->setValue(v + 1);
        restore = [slider, v] { slider->setValue(v); };
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int v = combo->currentIndex();
        combo->setCurrentIndex((v + 1) % combo->count());
        restore = [combo, v] { combo->setCurrentIndex(v); };
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        radio->click();
        restore = [this] { find<QRadioButton>("h1n1")->click(); };
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->click();
        restore = [check] { check->click(); };
    }
    QVERIFY(restore);
    QCPTextElement* mark = captionElement(plot, "plotOutOfDate");
    QVERIFY(mark);
    QVERIFY(mark->text().contains("changed since this plot was made"));
    QCOMPARE(plot->graphCount(), 2);
    restore();
    QVERIFY(!captionElement(plot, "plotOutOfDate"));
}

QTEST_MAIN(BatchesTest)
#include "test_batches.moc"
