#pragma once

#include "BatchResult.h"
#include "RunPage.h"
#include "ScenarioInputs.h"

#include "ui_ParameterPage.h"

#include "dynamics/BatchReport.h"
#include "model/Settings.h"

#include <QJsonObject>
#include <QStringList>

#include <deque>
#include <optional>

class QComboBox;
class QListWidgetItem;

// "Set Simulation Parameters": every input of a batch, the scenario they come
// from, the batch's plot with its figures, the earlier results of the session
// overlaid and compared run by run, and their exports.
class ParameterPage : public RunPage {
    Q_OBJECT

public:
    explicit ParameterPage(QWidget* parent = nullptr);

    QPushButton* runButton() const override { return ui.RunSimulation; }
    QLabel* statusLabel() const override { return ui.runStatus_2; }
    QCustomPlot* plot() const override { return ui.displayPlotMain; }
    QLabel* figuresLabel() const override { return ui.plotFiguresMain; }
    void prepareBatch(SimConstants& k) override;
    QString inputs() const override;
    QString captionHeading() const override { return scenarioCaption(); }

    // What entering the page copies into the record (the tutorial runs reset it).
    void copyOnEntry();
    // The inputs every page's batch shares with this page: the shedding profile.
    QString sharedInputs() const;
    // What the next batch of this page would run.
    Settings pageSettings() const;

    // Where exports are proposed, and the people of a run, for the estimate.
    void setSavedDataPath(const QString& path) { m_savedDataPath = path; }
    void setExpectedPeople(double people);
    // The time the next batch will take, from this machine's pace.
    void updateEstimate();

    // Scenarios: opening fills the page and every other setting the file
    // holds (the rest take the working folder's constants.txt); a fault is
    // shown and changes nothing. Saving writes what the next batch would run.
    bool openScenario(const QString& path);
    bool saveScenario(const QString& path);
    void openScenarioFromDialog();
    void saveScenarioFromDialog();
    // The presets (resource paths) and the scenarios opened or saved lately.
    static QStringList presetScenarios();
    static QStringList recentScenarios();
    static void fillScenarioChoices(QComboBox* choice);
    // A chosen entry of a scenario list: its path, the list back on its title.
    static QString takeChosenScenario(QComboBox* choice, int index);
    // The scenario's name or the interventions in force, for a file name.
    QString resultLabel() const;

    // A batch of this page has ended: the result it made (when a run
    // completed), which replaces the plot's and sends that one to the
    // earlier results.
    void batchEnded(std::optional<BatchResult> result);
    const std::optional<BatchResult>& pageResult() const { return m_pageResult; }
    // Earlier results kept.
    static constexpr int MaxKeptResults = 8;

    Ui::ParameterPage ui;

signals:
    // An input of the batch changed (the plots' captions follow).
    void inputsChanged();
    // The list of recent scenarios changed.
    void scenariosChanged();
    // A short confirmation for the status bar.
    void statusMessage(const QString& text);

public slots:
    void on_daysSlider_valueChanged(int value);
    void on_pandemicVaccination_toggled(bool checked);
    void on_seasonalVaccination_toggled(bool checked);
    void on_AntiViralUse_toggled(bool checked);
    void on_none_clicked();
    void on_abs_clicked();
    void on_AbdsHosp_clicked();
    void on_h1n1_clicked();
    void on_h3n2_clicked();

private slots:
    void on_numRuns_valueChanged(int arg1);
    void on_exportCsv_clicked();
    void on_exportImage_clicked();
    void on_exportReport_clicked();
    void updateTriggerSwitches();
    void on_clearKeptResults_clicked();

protected:
    void afterDraw() override;

private:
    void writeSetting(int SimConstants::*field, int value);
    void updateVaccinePanel();
    QString resultName(const BatchResult& result) const;
    QString resultSummary(const BatchResult& result) const;
    void keepResult(BatchResult&& result);
    void fillKeptResultsList();
    void keptResultChanged(QListWidgetItem* item);
    void drawOverlays();
    void showPairedComparison();
    void updateExportButtons();
    QString exportName(const QString& suffix) const;
    void noteScenario(const QString& path, const QString& name);
    QString scenarioCaption() const;

    QString m_savedDataPath;
    double m_people = 0;
    bool m_estimateShown = false;

    ScenarioInputs m_scenarioInputs;
    QString m_scenarioName;
    QString m_scenarioPageInputs;

    // The result on the plot; the earlier ones, latest first.
    std::optional<BatchResult> m_pageResult;
    std::deque<BatchResult> m_keptResults;
    int m_resultCount = 0;
};
