#pragma once

#include "RunController.h"
#include "BatchResult.h"

#include "dynamics/BatchReport.h"
#include "dynamics/SimWorker.h"
#include "dynamics/SimulationHost.h"
#include "model/Settings.h"
#include "results/ResultsSource.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <optional>

class LocationModifiersPage;
class ParameterPage;
class QCloseEvent;
class QProgressBar;
class QStackedWidget;
class ReproductionNumberPage;
class RunPage;

template <class Form> class FormPage;
namespace Ui {
class MainMenuPage;
class TutorialMenuPage;
} // namespace Ui

// The application window: the shell around a stack of eleven pages (menus,
// tutorial pages, the Michigan results, the references and the parameter
// page), with the status bar and the navigation between them. Three pages
// start batches; the run controller executes them apart from the window and
// the page that started one draws it, live and when it has ended.
class MainWindow : public QMainWindow, public SimulationHost, public ResultsSource {
    Q_OBJECT

    // Made first: the stop flag below is its.
    RunController* m_runs;

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // 1 while no batch is meant to run (idle, or a stop was asked for), 0 while
    // a batch runs: the run controller's flag.
    std::atomic<int>& stopRequested;

    // SimulationHost, for whoever drives the window's batches directly: the
    // run controller's.
    void setStatusText(const QString& text) override;
    bool isStopRequested() const override;
    void setDay(int index, double value) override;
    void setNewInfectedTotal(int index, double value) override;
    void setNewInfectedVirus1(int index, double value) override;
    void setNewInfectedVirus2(int index, double value) override;
    void reportOutputError(const QString& message) override;

    // ResultsSource: for the save and load dialogs.
    QVector<double> getVirus1Series() const override;
    QVector<double> getVirus2Series() const override;
    QVector<double> getTotalSeries() const override;
    QString getSavedDataPath() const override;
    int getSheddingProfile() const override;
    bool describeSeries(SeriesSidecar& sidecar) const override;
    QString suggestedLabel() const override;
    bool shownMeasure(QString& name, QString& label, QVector<double>& series) const override;

    // The parameter page keeps this many earlier results of the session.
    static constexpr int MaxKeptResults = 8;

    // False when "constants.txt" or a start-up table could not be read: the
    // tutorial pages work, but no batch can be started.
    bool inputsReady() const { return m_inputsReady; }
    QVector<double> getBaselineSeries() const;
    // A problem to tell the user as the window opens: all of them go into
    // one message, shown once the event loop runs.
    void noteStartupProblem(const QString& text);
    // Results of this session that "Open Working Folder…" would drop.
    bool hasSessionResults() const;

    // Scenarios of the parameter page (see ParameterPage).
    bool openScenario(const QString& path);
    bool saveScenario(const QString& path);
    Settings parameterPageSettings() const;
    static QStringList presetScenarios();
    static QStringList recentScenarios();

    // Shows the page with this object name ("RunSimPage", "mainPage", …).
    void showPage(const QString& objectName);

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
    void on_RunSimulation_clicked();

private slots:
    void on_startLocSim_clicked();
    void on_savePlots_clicked();
    void on_showPlots_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void wireNavigation();
    // Desktop conventions: pages open at their top, Esc and Alt+Left act as the
    // page's back button, the wheel over a plot or an unfocused input scrolls
    // the page; and the main menu's working-folder, scenario and About entries.
    void setUpDesktopHabits();
    void scrollPageToTop(int index);
    void goBack();
    void openWorkingFolder();
    void showAbout();
    void loadInputs();

    QList<RunPage*> runPages() const;
    void toggleRun(RunPage* page);
    void startBatch(RunPage* page);
    void requestStop(RunPage* page);
    void rememberStart(RunPage* page);
    void setRunButtonsEnabled(RunPage* only);
    void showProgress();
    void showStatus(const QString& text);
    void reportOutputErrors(QStringList errors);
    void showStartupProblems();

    QStackedWidget* m_stack = nullptr;
    FormPage<Ui::MainMenuPage>* m_mainMenu = nullptr;
    FormPage<Ui::TutorialMenuPage>* m_tutorialMenu = nullptr;
    ReproductionNumberPage* m_reproductionPage = nullptr;
    LocationModifiersPage* m_locationPage = nullptr;
    ParameterPage* m_parameterPage = nullptr;

    QString savedDataPath;
    bool m_inputsReady = false;
    RunPage* m_activePage = nullptr;
    // A start asked for while a stopped batch was still finishing.
    RunPage* m_rememberedStart = nullptr;
    QProgressBar* m_progressBar = nullptr;
    struct StartupProblem {
        QString title;
        QString text;
    };
    QVector<StartupProblem> m_startupProblems;
    int m_ticks = 0;

    // What the batch running now was started with.
    BatchSettings m_batchSettingList;
    QString m_batchChecksum;
    QJsonObject m_batchScenario;
    QString m_batchLabel;
    // The last completed batch of any page (what "Save Plots" saves).
    std::optional<BatchResult> m_lastResult;
};
