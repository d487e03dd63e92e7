#pragma once

#include "BatchProgress.h"
#include "ScenarioInputs.h"

#include "dynamics/BatchFolderLock.h"
#include "dynamics/BatchReport.h"
#include "dynamics/SimWorker.h"
#include "dynamics/SimulationHost.h"
#include "results/ResultsSource.h"

#include <QJsonObject>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QCloseEvent;
class QCPTextElement;
class QCustomPlot;
class QLabel;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class SimConstants;

namespace Ui {
class MainWindow;
}

// The application window: a stack of eleven pages (menus, tutorial pages, the
// Michigan results, the references and the parameter page). Three pages start
// batches of runs; a batch is executed by a SimWorker on a thread of its own,
// which builds each run when it starts (several side by side) and releases it
// when it ends; the averaged daily series of the completed runs come back
// through the SimulationHost setters to be plotted, with a caption of the
// settings that made them, on the page that started it.
class MainWindow : public QMainWindow, public SimulationHost, public ResultsSource {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // 1 while no batch is meant to run (idle, or a stop was asked for), 0 while
    // a batch runs. Written on the GUI thread, polled by the worker thread.
    std::atomic<int> stopRequested{1};

    // SimulationHost: called by the runs and the worker, partly from the worker thread.
    void setStatusText(const QString& text) override;
    bool isStopRequested() const override;
    void setDay(int index, double value) override;
    void setNewInfectedTotal(int index, double value) override;
    void setNewInfectedVirus1(int index, double value) override;
    void setNewInfectedVirus2(int index, double value) override;
    void reportOutputError(const QString& message) override;
    void runStarted(int run) override;
    void dayEnded(int run, int day) override;
    void runEnded(int run, bool completed) override;

    // ResultsSource: for the save and load dialogs.
    QVector<double> getVirus1Series() const override;
    QVector<double> getVirus2Series() const override;
    QVector<double> getTotalSeries() const override;
    QString getSavedDataPath() const override;
    // The shedding profile set now, for the file name a save suggests.
    // (Declared without `override` so that it builds against both versions
    // of ResultsSource while the save dialog's change lands.)
    int getSheddingProfile() const;
    // The settings, runs and inputs of the last completed batch.
    bool describeSeries(SeriesSidecar& sidecar) const override;

    // The parameter page keeps this many earlier results of the session.
    static constexpr int MaxKeptResults = 8;

    // False when "constants.txt" or a start-up table could not be read: the
    // tutorial pages work, but no batch can be started.
    bool inputsReady() const { return m_inputsReady; }
    QVector<double> getBaselineSeries() const { return baselineSeries; }

    // Scenarios. Opening fills the parameter page and every other setting
    // the file holds (the rest take the working folder's constants.txt);
    // a fault is shown and changes nothing. Saving writes what the next
    // batch of the parameter page would run. Both return false on a fault.
    bool openScenario(const QString& path);
    bool saveScenario(const QString& path);
    // What the next batch of the parameter page would run.
    Settings parameterPageSettings() const;
    // The presets (resource paths) and the scenarios opened or saved lately.
    static QStringList presetScenarios();
    static QStringList recentScenarios();

signals:
    // A batch's worker thread has been started.
    void batchStarted(SimWorker* worker);
    // endSimulation has finished with a batch (its worker is gone); `completed`
    // is false when the user stopped it. A start remembered while the batch was
    // stopping is carried out right after this signal.
    void batchEnded(bool completed);
    // "Open Working Folder…" on the main menu, while no batch runs: whoever
    // owns the window asks for the folder and builds the window anew there.
    void openWorkingFolderRequested();

public slots:
    void on_tutorialButton_clicked();
    void on_RNbuttom_clicked();
    void on_VaccinationStatus_clicked();
    void on_AbsButton_clicked();
    void on_AVbutton_clicked();
    void on_profileButton_clicked();
    void on_toMainTutorial_clicked();
    void on_toMain_clicked();
    void on_startSim_clicked();
    void on_MichiganOutbreak_clicked();
    void on_locModButton_clicked();
    void on_references_clicked();
    void on_runSim_clicked();
    void endSimulation(SimWorker* worker);
    void on_daysSlider_valueChanged(int value);
    void on_pandemicVaccination_toggled(bool checked);
    void on_seasonalVaccination_toggled(bool checked);
    void on_AntiViralUse_toggled(bool checked);
    void on_RunSimulation_clicked();
    void on_none_clicked();
    void on_abs_clicked();
    void on_AbdsHosp_clicked();
    void on_h1n1_clicked();
    void on_h3n2_clicked();
    Ui::MainWindow* getUI();

private slots:
    void on_startLocSim_clicked();
    void on_savePlots_clicked();
    void on_showPlots_clicked();
    void on_numRuns_valueChanged(int arg1);
    void on_exportCsv_clicked();
    void on_exportImage_clicked();
    void on_clearKeptResults_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The three pages that run batches.
    enum class RunPage { ReproductionNumber, Parameters, LocationModifiers };

    void fillReproductionNumberChoices();
    // Desktop conventions: pages open at their top, Esc and Alt+Left act as the
    // page's back button, the wheel over a plot scrolls the page, disabled
    // inputs stay readable; and the main menu's working-folder and About entries.
    void setUpDesktopHabits();
    void scrollPageToTop(int index);
    void goBack();
    void openWorkingFolder();
    void showAbout();
    void loadInputs();
    void loadPresetBaseline();

    void toggleRun(RunPage page);
    void startBatch(RunPage page);
    void copyPageSettings(RunPage page);
    void launchRuns();
    void requestStop(RunPage page);
    void rememberStart(RunPage page);
    void redrawActivePlot(const BatchCurves& curves);
    void stopAndWaitForWorker();

    // Progress in the status bar while a batch runs, and its outcome after.
    void showProgress();
    QString progressText(const BatchProgress::Snapshot& s) const;
    QString durationText(double seconds) const;

    // Plot captions: what made each page's plot, and whether the page's
    // inputs have moved on since.
    QString batchDescription() const;
    QString pageInputs(RunPage page) const;
    void updatePlotCaption(RunPage page);
    void updatePlotCaptions();

    QPushButton* runButton(RunPage page) const;
    QLabel* statusLabel(RunPage page) const;
    QCustomPlot* plot(RunPage page) const;
    void setRunButtonEnabled(RunPage page, bool enabled);

    // The six fields the parameter page writes as soon as an input changes.
    void writePageSetting(int SimConstants::*field, int value);
    void applyHeldPageSettings();
    void updateVaccinePanel();
    void reportOutputErrorsOfBatch();

    // A completed batch as the window keeps it: what made it, its runs and
    // the averaged series it plotted.
    struct BatchResult {
        int number = 0;  // parameter-page results count 1, 2, ... in a session
        QString caption; // the plot caption
        BatchSettings settings;
        QString inputChecksum;
        BatchCurves curves;
        bool overlaid = false;
        // Every setting of the batch, as a scenario file holds them.
        QJsonObject scenario;
    };
    QString resultName(const BatchResult& result) const;
    QString resultSummary(const BatchResult& result) const;
    // The spread of the runs around the averaged curves of `page`'s plot, and
    // the figures under it.
    void drawSpread(RunPage page, const BatchCurves& curves);
    QLabel* figuresLabel(RunPage page) const;
    void showFigures(RunPage page, const BatchCurves& curves, bool shown);
    // Earlier results of the parameter page: the list, the curves overlaid
    // on the plot, and the paired comparison with the plot.
    void keepResult(BatchResult&& result);
    void fillKeptResultsList();
    void keptResultChanged(QListWidgetItem* item);
    void drawOverlays();
    void showPairedComparison();
    void updateExportButtons();

    Ui::MainWindow* ui;
    QString savedDataPath;
    QVector<double> virus1Series;
    QVector<double> virus2Series;
    QVector<double> totalSeries;
    QVector<double> baselineSeries;
    QVector<double> daySeries;
    QCustomPlot* activePlot = nullptr;
    QLabel* activeStatusLabel = nullptr;
    QPushButton* activeRunButton = nullptr;
    bool locationModifierRun = false;

    bool m_inputsReady = false;
    // From a start path until endSimulation has disposed of the worker.
    bool m_batchActive = false;
    RunPage m_activePage = RunPage::Parameters;
    SimWorker* m_worker = nullptr;
    QPointer<QThread> m_thread;
    // A start asked for while a stopped batch was still finishing.
    std::optional<RunPage> m_rememberedStart;

    // The worker thread reads days and the intervention flags as plain ints,
    // so while a batch exists the page's writes wait here, in order.
    struct HeldSetting {
        int SimConstants::*field;
        int value;
    };
    std::vector<HeldSetting> m_heldSettings;

    // Status texts from the worker thread: only the latest one matters, so at
    // most one hand-over to the GUI thread is queued at a time.
    std::mutex m_statusMutex;
    QString m_pendingStatus;
    bool m_statusQueued = false;

    // Output files the batch could not write; filled on the GUI thread.
    QStringList m_outputErrors;

    // Progress of the batch running now, fed from the worker's threads.
    BatchProgress m_progress;
    QElapsedTimer m_batchClock;
    QProgressBar* m_progressBar = nullptr;
    QTimer* m_progressTimer = nullptr;

    // What the batch running now was started with: its settings as text and
    // the inputs of its page, for the caption of the plot it will make.
    QString m_batchSettings;
    QString m_batchInputs;
    struct PlotCaption {
        QCPTextElement* settings = nullptr;
        QCPTextElement* outOfDate = nullptr;
        QString text;   // what made the plot
        QString inputs; // the page's inputs when it was made
    };
    std::array<PlotCaption, 3> m_captions;

    // What the batch running now was started with, as exported settings.
    BatchSettings m_batchSettingList;
    QString m_batchChecksum;
    QJsonObject m_batchScenario;

    // The scenario last opened or saved from the parameter page, and the
    // page's inputs just after: a caption names the scenario while they stay.
    void fillScenarioChoices();
    void chooseScenario(int index);
    void openScenarioFromDialog();
    void saveScenarioFromDialog();
    void noteScenario(const QString& path, const QString& name);
    QString scenarioCaption() const;
    ScenarioInputs m_scenarioInputs;
    QString m_scenarioName;
    QString m_scenarioPageInputs;
    // The last completed batch of any page (what "Save Plots" saves); the
    // result on the parameter page's plot; the earlier ones, latest first.
    std::optional<BatchResult> m_lastResult;
    std::optional<BatchResult> m_pageResult;
    std::deque<BatchResult> m_keptResults;
    int m_resultCount = 0;

    // The working folder, held from a batch's start until it has ended.
    std::unique_ptr<BatchFolderLock> m_folderLock;
};
