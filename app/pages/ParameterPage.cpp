#include "ParameterPage.h"

#include "FluVersion.h"
#include "Messages.h"
#include "results/ResultPlots.h"
#include "TutorialRunPages.h"

#include "dynamics/BatchMemory.h"
#include "dynamics/OutcomesReport.h"
#include "model/InputTables.h"
#include "model/Parameters.h"
#include "model/Scenario.h"
#include "model/SimConstants.h"
#include "model/WholeFile.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#if defined(FLU_HAVE_RESULTS_UI)
#include "dynamics/Brief.h"
#include "results/BriefDocument.h"
#include "results/FileDialog.h"
#endif

namespace {

const char* const RecentScenariosKey = "recentScenarios";

// The inputs of the intervention timeline, as the parameter table names
// them (its settings are those left out of a record at their default).
template <class Input> std::vector<Input*> timelineInputs(const QWidget* page)
{
    std::vector<Input*> inputs;
    for (const Parameter& p : parameterTable())
        if (p.omittedAtDefault)
            for (const WindowInput& w : p.window)
                if (auto* input = page->findChild<Input*>(QLatin1String(w.object)))
                    inputs.push_back(input);
    return inputs;
}
constexpr int MaxRecentScenarios = 8;

QString scenarioTitle(const QString& path)
{
    Scenario s;
    if (readScenario(path, s) && !s.name.isEmpty())
        return s.name;
    return QFileInfo(path).completeBaseName();
}

// A name that every file system takes: letters, digits, dots and dashes.
QString fileStem(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("-"));
    text.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    return text.left(60);
}

} // namespace

ParameterPage::ParameterPage(QWidget* parent) : RunPage(parent)
{
    ui.setupUi(this);
    TutorialRunPage::fillReproductionChoices(ui.panRNchoice, TutorialRunPage::DefaultVirus1Choice);
    TutorialRunPage::fillReproductionChoices(ui.seasonalRNchoice,
                                             TutorialRunPage::DefaultVirus2Choice);
    ui.displayPlotMain->hide();
    setUpMeasureChoice(tr("Daily new infections by virus"));
    ui.none->setChecked(true);
    ui.vacc->setEnabled(false);
    ui.AV->setEnabled(false);
    ui.savePlots->setEnabled(false);

    // The figures under the plot line up in columns; earlier results and the
    // paired comparison appear once there is something to show.
    ui.plotFiguresMain->setFont(fixedFont());
    ui.plotFiguresMain->hide();
    ui.keptResultsBox->hide();
    ui.pairedBox->hide();
    updateExportButtons();
    connect(ui.keptResults, &QListWidget::itemChanged, this, &ParameterPage::keptResultChanged);
    // The paired comparison follows the plot's view.
    connect(this, &RunPage::viewDrawn, this, &ParameterPage::showPairedComparison);

    // A plot records the inputs of its page; changing them afterwards marks it
    // as out of date (the inputs stay usable while a batch runs).
    for (QSpinBox* box : {ui.seedValue, ui.numRuns, ui.workplaceEntry, ui.errandEntry})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &ParameterPage::inputsChanged);
    for (QDoubleSpinBox* box :
         {ui.severityBaseValue, ui.infectiousnessValue, ui.transmissionValue, ui.severityValue,
          ui.AVinfectiousnessValue, ui.AVtransmissionValue, ui.AVseverityValue})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &ParameterPage::inputsChanged);
    for (QComboBox* box : {ui.panRNchoice, ui.seasonalRNchoice})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &ParameterPage::inputsChanged);
    connect(ui.daysSlider, &QSlider::valueChanged, this, &ParameterPage::inputsChanged);
    const QList<QAbstractButton*> switches{ui.h1n1,
                                           ui.h3n2,
                                           ui.none,
                                           ui.abs,
                                           ui.AbdsHosp,
                                           ui.pandemicVaccination,
                                           ui.seasonalVaccination,
                                           ui.AntiViralUse};
    for (QAbstractButton* button : switches)
        connect(button, &QAbstractButton::toggled, this, &ParameterPage::inputsChanged);
    for (QSpinBox* box : timelineInputs<QSpinBox>(this))
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &ParameterPage::inputsChanged);
    for (QCheckBox* box : timelineInputs<QCheckBox>(this))
        connect(box, &QAbstractButton::toggled, this, &ParameterPage::inputsChanged);
    connect(ui.triggerInput, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ParameterPage::updateTriggerSwitches);
    updateTriggerSwitches();
    connect(this, &ParameterPage::inputsChanged, this, &RunPage::updateCaption);

    // The estimate follows everything it depends on.
    for (QSpinBox* box : {ui.numRuns, ui.runsAtATime})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &ParameterPage::updateEstimate);
    connect(ui.daysSlider, &QSlider::valueChanged, this, &ParameterPage::updateEstimate);

    // A disabled effectiveness panel keeps its values legible: the default
    // disabled text is a light grey that all but vanishes on the cyan boxes.
    // The boxes carry style sheets of their own, so they do not inherit the
    // panels' palette and are given it one by one.
    const QColor readableGrey(0x50, 0x50, 0x50);
    for (QWidget* panel : {ui.vacc, ui.AV}) {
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

    connect(ui.openScenarioButton_2, &QPushButton::clicked, this,
            &ParameterPage::openScenarioFromDialog);
    connect(ui.saveScenarioButton_2, &QPushButton::clicked, this,
            &ParameterPage::saveScenarioFromDialog);
    connect(ui.scenarioChoice_2, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        const QString path = takeChosenScenario(ui.scenarioChoice_2, i);
        if (!path.isEmpty())
            openScenario(path);
    });
    fillScenarioChoices(ui.scenarioChoice_2);
    connect(this, &ParameterPage::scenariosChanged, this,
            [this] { fillScenarioChoices(ui.scenarioChoice_2); });
}

// ---------------------------------------------------------------------------
// Inputs that take effect at once

void ParameterPage::writeSetting(int SimConstants::*field, int value)
{
    // A running batch reads its own copy of the settings: the record may
    // follow the page at once.
    SimConstants::instance()->*field = value;
}

void ParameterPage::copyOnEntry()
{
    // A tutorial run resets these fields; entering the page restores the
    // user's choices from the widgets.
    writeSetting(&SimConstants::days, ui.daysSlider->value());
    writeSetting(&SimConstants::vaccinateP, ui.pandemicVaccination->isChecked() ? 1 : 0);
    writeSetting(&SimConstants::vaccinateS, ui.seasonalVaccination->isChecked() ? 1 : 0);
    writeSetting(&SimConstants::useAntivirals, ui.AntiViralUse->isChecked() ? 1 : 0);
    writeSetting(&SimConstants::absenteeismMode, ui.AbdsHosp->isChecked() ? 2
                                                 : ui.abs->isChecked()    ? 1
                                                                          : 0);
    writeSetting(&SimConstants::sheddingProfile, ui.h3n2->isChecked() ? 1 : 0);
}

void ParameterPage::on_daysSlider_valueChanged(int value)
{
    ui.numberDays->setText(tr("Days: %1").arg(value));
    writeSetting(&SimConstants::days, value);
}

void ParameterPage::on_numRuns_valueChanged(int arg1)
{
    Q_UNUSED(arg1);
    m_estimateShown = true;
    updateEstimate();
}

void ParameterPage::setExpectedPeople(double people)
{
    m_people = people;
    // The population as the tables build it, region by region.
    const InputTables& t = inputTables();
    const SimConstants& k = *SimConstants::instance();
    const double perHousehold = BatchMemory::peoplePerHousehold();
    const auto rounded = [](double n) {
        return QLocale(QLocale::English).toString(qRound64(n / 100.0) * 100);
    };
    QStringList lines{tr("The simulated population is approximately %1 people divided as follows;")
                          .arg(QLocale(QLocale::English)
                                   .toString(qRound64(people / (people >= 1e6 ? 1e5 : 1e3)) *
                                             (people >= 1e6 ? 100000 : 1000)))};
    for (int i = 0; i < k.cityCount && i < RegionRows; ++i)
        lines << tr("Region %1- %2")
                     .arg(i + 1)
                     .arg(rounded(perHousehold * (k.scaledPopulation != 0
                                                      ? t.regionTable[i].householdsScaled
                                                      : t.regionTable[i].householdsUnscaled)));
    if (people > 0)
        ui.label_5->setText(lines.join(QLatin1Char('\n')));
    updateEstimate();
}

void ParameterPage::updateEstimate()
{
    // This machine's pace over the people, days and runs at a time of the
    // next batch; the label keeps the form's wording until the runs change.
    if (m_people <= 0)
        return;
    const double seconds = RunController::estimatedSeconds(
        m_people, ui.daysSlider->value(), ui.numRuns->value(), ui.runsAtATime->value());
    const double minutes = seconds / 60.0;
    const QString number = minutes >= 10   ? QString::number(qRound64(minutes))
                           : minutes < 0.1 ? QStringLiteral("0.1")
                                           : QString::number(minutes, 'f', 1);
    if (m_estimateShown)
        ui.estimationLabel->setText(tr("Estimated time to complete runs: %1 minutes").arg(number));
    else
        ui.estimationLabel->setText(tr("Esimated time to complete runs: %1 minutes").arg(number));
}

void ParameterPage::updateVaccinePanel()
{
    // The effectiveness panel belongs to the check boxes, not to the fields:
    // a tutorial run clears the fields but leaves the boxes checked.
    ui.vacc->setEnabled(ui.pandemicVaccination->isChecked() || ui.seasonalVaccination->isChecked());
}

void ParameterPage::on_pandemicVaccination_toggled(bool checked)
{
    writeSetting(&SimConstants::vaccinateP, checked ? 1 : 0);
    updateVaccinePanel();
}

void ParameterPage::on_seasonalVaccination_toggled(bool checked)
{
    writeSetting(&SimConstants::vaccinateS, checked ? 1 : 0);
    updateVaccinePanel();
}

void ParameterPage::on_AntiViralUse_toggled(bool checked)
{
    writeSetting(&SimConstants::useAntivirals, checked ? 1 : 0);
    ui.AV->setEnabled(checked);
}

void ParameterPage::on_none_clicked()
{
    writeSetting(&SimConstants::absenteeismMode, 0);
}

void ParameterPage::on_abs_clicked()
{
    writeSetting(&SimConstants::absenteeismMode, 1);
}

void ParameterPage::on_AbdsHosp_clicked()
{
    writeSetting(&SimConstants::absenteeismMode, 2);
}

void ParameterPage::on_h1n1_clicked()
{
    writeSetting(&SimConstants::sheddingProfile, 0);
}

void ParameterPage::on_h3n2_clicked()
{
    writeSetting(&SimConstants::sheddingProfile, 1);
}

// ---------------------------------------------------------------------------
// The batch

void ParameterPage::prepareBatch(SimConstants& k)
{
    // Every input of the page, as the parameter table maps it (days, the
    // intervention flags, the absenteeism mode and the shedding profile hold
    // what page entry and the inputs' changes wrote already), with a
    // scenario's values that the inputs cannot show exactly.
    m_scenarioInputs.read(this, k);
}

Settings ParameterPage::pageSettings() const
{
    Settings s = SimConstants::instance()->settings();
    m_scenarioInputs.read(this, s);
    return s;
}

QString ParameterPage::sharedInputs() const
{
    return ui.h3n2->isChecked() ? QStringLiteral("H3N2") : QStringLiteral("H1N1");
}

QString ParameterPage::inputs() const
{
    QStringList values{sharedInputs()};
    values << QString::number(ui.seedValue->value()) << QString::number(ui.numRuns->value())
           << QString::number(ui.daysSlider->value()) << ui.panRNchoice->currentText()
           << ui.seasonalRNchoice->currentText() << QString::number(ui.workplaceEntry->value())
           << QString::number(ui.errandEntry->value());
    for (const QDoubleSpinBox* box :
         {ui.severityBaseValue, ui.infectiousnessValue, ui.transmissionValue, ui.severityValue,
          ui.AVinfectiousnessValue, ui.AVtransmissionValue, ui.AVseverityValue})
        values << box->text();
    const QList<const QAbstractButton*> switches{ui.pandemicVaccination,
                                                 ui.seasonalVaccination,
                                                 ui.AntiViralUse,
                                                 ui.none,
                                                 ui.abs,
                                                 ui.AbdsHosp};
    for (const QAbstractButton* box : switches)
        values << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (const QSpinBox* box : timelineInputs<QSpinBox>(this))
        values << QString::number(box->value());
    for (const QCheckBox* box : timelineInputs<QCheckBox>(this))
        values << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return values.join(QLatin1Char(' '));
}

// What waits for the trigger can be ticked only once the trigger has a level.
void ParameterPage::updateTriggerSwitches()
{
    const bool level = ui.triggerInput->value() > 0;
    for (QCheckBox* box : {ui.distancingOnTriggerInput, ui.schoolClosureOnTriggerInput}) {
        if (!level)
            box->setChecked(false);
        box->setEnabled(level);
    }
}

void ParameterPage::batchEnded(std::optional<BatchResult> result)
{
    // The result it replaces joins the earlier results.
    if (m_pageResult)
        keepResult(std::move(*m_pageResult));
    m_pageResult.reset();
    if (result) {
        result->number = ++m_resultCount;
        m_pageResult = std::move(result);
    }
    fillKeptResultsList();
    redraw();
    updateExportButtons();
}

// ---------------------------------------------------------------------------
// Earlier results and exports

QString ParameterPage::resultName(const BatchResult& result) const
{
    return tr("Result %1").arg(result.number);
}

// A short line of what sets a result apart, for the list and its legend.
QString ParameterPage::resultSummary(const BatchResult& result) const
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

QString ParameterPage::resultLabel() const
{
    if (!scenarioCaption().isEmpty() && inputs() == m_scenarioPageInputs)
        return fileStem(m_scenarioName);
    // The interventions in force, the way a planner names a scenario.
    QStringList parts;
    const bool v1 = ui.pandemicVaccination->isChecked();
    const bool v2 = ui.seasonalVaccination->isChecked();
    if (v1 && v2)
        parts << QStringLiteral("vaccination");
    else if (v1 || v2)
        parts << (v1 ? QStringLiteral("vaccination-v1") : QStringLiteral("vaccination-v2"));
    if (ui.AntiViralUse->isChecked())
        parts << QStringLiteral("antivirals");
    if (ui.abs->isChecked())
        parts << QStringLiteral("absenteeism");
    if (ui.AbdsHosp->isChecked())
        parts << QStringLiteral("absenteeism-hospital");
    if (ui.workplaceEntry->value() != 100 || ui.errandEntry->value() != 100)
        parts << QStringLiteral("contacts-%1-%2")
                     .arg(ui.workplaceEntry->value())
                     .arg(ui.errandEntry->value());
    if (parts.isEmpty())
        parts << QStringLiteral("no-interventions");
    return parts.join(QLatin1Char('-'));
}

void ParameterPage::keepResult(BatchResult&& result)
{
    m_keptResults.push_front(std::move(result));
    while (static_cast<int>(m_keptResults.size()) > MaxKeptResults)
        m_keptResults.pop_back();
}

void ParameterPage::fillKeptResultsList()
{
    QSignalBlocker blocker(ui.keptResults);
    ui.keptResults->clear();
    for (const BatchResult& kept : m_keptResults) {
        auto* item = new QListWidgetItem(tr("%1: %2").arg(resultName(kept), resultSummary(kept)),
                                         ui.keptResults);
        item->setToolTip(kept.caption);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(kept.overlaid ? Qt::Checked : Qt::Unchecked);
    }
    ui.keptResultsBox->setVisible(!m_keptResults.empty());
}

void ParameterPage::keptResultChanged(QListWidgetItem* item)
{
    const int row = ui.keptResults->row(item);
    if (row < 0 || row >= static_cast<int>(m_keptResults.size()))
        return;
    m_keptResults[std::size_t(row)].overlaid = item->checkState() == Qt::Checked;
    redraw();
}

void ParameterPage::on_clearKeptResults_clicked()
{
    m_keptResults.clear();
    fillKeptResultsList();
    redraw();
}

void ParameterPage::afterDraw()
{
    drawOverlays();
}

namespace {

// A measure's daily values (all regions, all ages) of each run, as the
// curves of the paired comparison and the overlays read them: entry d - 1
// for day d in `total`, the batch's days only.
BatchCurves curvesOfMeasure(const BatchResult& result, Measure measure)
{
    BatchCurves curves;
    curves.days = result.curves.days;
    for (std::size_t i = 0; i < result.outcomes.size() && i < result.curves.runs.size(); ++i) {
        RunCurve run;
        run.runNumber = result.curves.runs[i].runNumber;
        run.population = result.curves.runs[i].population;
        for (long long v : result.outcomes[i].daily(measure, -1, -1, curves.days))
            run.total.push_back(int(v));
        curves.runs.push_back(std::move(run));
    }
    return curves;
}

std::vector<double> meanOf(const BatchCurves& curves)
{
    std::vector<double> mean(std::size_t(curves.days), 0.0);
    for (const RunCurve& run : curves.runs)
        for (int d = 0; d < curves.days && d < int(run.total.size()); ++d)
            mean[std::size_t(d)] += run.total[std::size_t(d)] / double(curves.runs.size());
    return mean;
}

} // namespace

// Ticked earlier results on the plot, after its own curves, each in a colour
// of its own: of the page's own curves virus 1 solid and virus 2 dashed; of a
// measure in all, its mean. (By age group or region the plot holds enough.)
void ParameterPage::drawOverlays()
{
    static const QColor colours[MaxKeptResults] = {
        QColor(0, 128, 0),   QColor(230, 120, 0), QColor(128, 0, 160), QColor(120, 80, 40),
        QColor(0, 140, 140), QColor(200, 0, 150), QColor(110, 110, 0), QColor(90, 90, 90)};
    QCustomPlot* target = plot();
    const QPoint view = chosenView();
    if (!m_pageResult || view.y() != 0)
        return;
    for (std::size_t i = 0; i < m_keptResults.size(); ++i) {
        const BatchResult& kept = m_keptResults[i];
        if (!kept.overlaid)
            continue;
        const QColor colour = colours[i % MaxKeptResults];
        const auto add = [&](const std::vector<double>& mean, const QString& name,
                             Qt::PenStyle style) {
            QCPGraph* graph = target->addGraph();
            ResultPlots::setDailyData(graph, mean);
            graph->setPen(QPen(colour, 1.5, style));
            graph->setName(name);
        };
        if (view.x() >= 0) {
            if (!kept.outcomes.empty())
                add(meanOf(curvesOfMeasure(kept, static_cast<Measure>(view.x()))), resultName(kept),
                    Qt::SolidLine);
            continue;
        }
        const auto doubles = [](const std::vector<int>& v) {
            return std::vector<double>(v.begin(), v.end());
        };
        add(doubles(kept.curves.meanVirus1), tr("%1, virus 1").arg(resultName(kept)),
            Qt::SolidLine);
        add(doubles(kept.curves.meanVirus2), tr("%1, virus 2").arg(resultName(kept)), Qt::DashLine);
    }
}

// The first ticked earlier result that pairs with the plot's, run by run:
// run r of both drew from the same random numbers, so their difference is
// what the change of settings did, free of the spread between runs.
void ParameterPage::showPairedComparison()
{
    QCustomPlot* target = ui.pairedPlot;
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
    ui.pairedBox->setVisible(ticked != nullptr);
    if (!ticked) {
        target->replot();
        return;
    }
    // Of the page's own curves, the new infections with either virus; of a
    // measure in all, that measure, when both results kept their outcomes.
    const QPoint view = chosenView();
    const bool ofMeasure = view.x() >= 0 && view.y() == 0;
    const Measure measure = ofMeasure ? static_cast<Measure>(view.x()) : Measure::NewInfections;
    const QString what = ofMeasure ? tr(measureTable()[std::size_t(view.x())].label).toLower()
                                   : tr("people infected with either virus");
    PairedComparison c;
    BatchCurves partnerCurves, pageCurves;
    if (partner) {
        partnerCurves = ofMeasure ? curvesOfMeasure(*partner, measure) : partner->curves;
        pageCurves = ofMeasure ? curvesOfMeasure(*m_pageResult, measure) : m_pageResult->curves;
        c = comparePaired(partner->settings, partnerCurves, m_pageResult->settings, pageCurves);
        if (c.error.isEmpty() && ofMeasure &&
            (partner->outcomes.empty() || m_pageResult->outcomes.empty()))
            c.error = tr("one of them kept no outcomes (a batch of more than %1 runs)")
                          .arg(RunController::MaxRunsWithOutcomes);
    }
    if (!partner || !c.error.isEmpty()) {
        const BatchResult& other = partner ? *partner : *ticked;
        ui.pairedSummary->setText(
            tr("%1 and the plot cannot be compared run by run: %2.")
                .arg(resultName(other),
                     partner ? c.error : pairingProblem(other.settings, m_pageResult->settings)));
        target->hide();
        target->replot();
        return;
    }

    const PairedDays days = pairedDays(partnerCurves, pageCurves);
    QStringList perRun;
    for (std::size_t i = 0; i < c.runNumbers.size(); ++i)
        perRun << tr("run %1: %2").arg(c.runNumbers[i]).arg(qRound64(c.averted[i]));
    // Said plainly when the two results were not made of the same people.
    const QString people = populationDifference(partner->curves, m_pageResult->curves);
    ui.pairedSummary->setText(
        tr("%1 minus the plot (%2 over %3 days), run by run: %4\n%5")
            .arg(resultName(*partner), what,
                 settingValue(m_pageResult->settings, QStringLiteral("days")),
                 perRun.join(QStringLiteral(", ")), comparisonLine(c)) +
        (people.isEmpty() ? QString() : QStringLiteral("\n") + tr("Careful, %1").arg(people)));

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
    target->yAxis->setLabel(ofMeasure ? tr("Difference, %1").arg(what)
                                      : tr("Difference, daily new infections"));
    target->rescaleAxes();
    target->show();
    target->replot();
}

void ParameterPage::updateExportButtons()
{
    const bool shown = m_pageResult.has_value() && !ui.displayPlotMain->isHidden();
    ui.exportCsv->setEnabled(shown);
    ui.exportImage->setEnabled(shown);
    ui.exportReport->setEnabled(shown);
}

QString ParameterPage::exportName(const QString& suffix) const
{
    // The result's number and what it ran: "result_2_vaccination-antivirals.csv".
    const QString label =
        m_pageResult->label.isEmpty() ? QString() : QLatin1Char('_') + m_pageResult->label;
    return m_savedDataPath + QLatin1Char('/') +
           QStringLiteral("result_%1%2.%3").arg(m_pageResult->number).arg(label, suffix);
}

void ParameterPage::on_exportCsv_clicked()
{
    if (!m_pageResult)
        return;
#if defined(FLU_HAVE_RESULTS_UI)
    // A measure of the outcomes on the plot: its table is the outcomes table.
    const bool outcomes = showsMeasure();
    QString name = exportName(QStringLiteral("csv"));
    if (outcomes)
        name.replace(QRegularExpression(QStringLiteral("/result_([^/]*)$")),
                     QStringLiteral("/outcomes_\\1"));
    const QString path =
        FileDialog::getSaveFileName(this, tr("Export CSV"), name,
                                    tr("CSV table (*.csv);;All files (*)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    BatchSettings settings = m_pageResult->settings;
    settings.prepend({QStringLiteral("program"), QStringLiteral("Flu EPIVEX " FLU_VERSION)});
    settings.append({QStringLiteral("input_checksum"), m_pageResult->inputChecksum});
    settings.append(
        {QStringLiteral("scenario"),
         QString::fromUtf8(QJsonDocument(m_pageResult->scenario).toJson(QJsonDocument::Compact))});
    // What planners read of the same runs, as the runner's table has it.
    if (!lastOutcome().outcomes.empty())
        settings +=
            outcomesLines(summarizeOutcomes(lastOutcome().runsWithOutcomes(), DefaultBedsPer100k));
    // Written whole or not at all: an existing file is replaced only by a
    // complete table.
    QBuffer table;
    table.open(QIODevice::WriteOnly);
    if (outcomes) {
        writeOutcomesCsv(table, lastOutcome().runsWithOutcomes(), settings);
    } else {
        writeCsv(table, m_pageResult->curves, settings);
    }
    QString error;
    if (!writeWholeFile(path, table.data(), &error)) {
        Messages::warning(this, tr("Export CSV"),
                          tr("The table could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    emit statusMessage(tr("Wrote %1").arg(QDir::toNativeSeparators(path)));
#else
    Messages::warning(this, tr("Export CSV"), tr("Exporting is not available in this build."));
#endif
}

#if defined(FLU_HAVE_RESULTS_UI)
namespace {

// A kept result as a scenario of a brief: its settings from the scenario it
// keeps, its runs with their outcomes.
BriefInput briefInputOfResult(const BatchResult& r, const QString& name)
{
    Scenario scenario;
    scenario.settings.setTableDefaults();
    readScenarioBytes(QJsonDocument(r.scenario).toJson(), name, scenario);
    const BatchRecord runs = runsWithOutcomes(r.curves, r.outcomes);
    BriefInput s = briefInputOf(!scenario.name.isEmpty() ? scenario.name : name, QString(),
                                scenario.settings, runs, DefaultBedsPer100k);
    s.curves = r.curves;
    return s;
}

} // namespace
#endif

// The brief: the ticked earlier results, oldest first (the first is the one
// the others are held against), then the plot's own.
void ParameterPage::on_exportReport_clicked()
{
    if (!m_pageResult)
        return;
#if defined(FLU_HAVE_RESULTS_UI)
    const QString path = FileDialog::getSaveFileName(
        this, tr("Export Report"), exportName(QStringLiteral("html")),
        tr("Web page (*.html);;PDF document (*.pdf)"), QStringLiteral("html"));
    if (path.isEmpty())
        return;
    if (!isBriefName(path)) {
        Messages::warning(this, tr("Export Report"),
                          tr("%1 does not end in .html or .pdf: choose a name with one of these "
                             "endings for a web page or a PDF document.")
                              .arg(QDir::toNativeSeparators(path)));
        return;
    }
    std::vector<const BatchResult*> earlier;
    for (const BatchResult& kept : m_keptResults)
        if (kept.overlaid)
            earlier.push_back(&kept);
    std::sort(earlier.begin(), earlier.end(),
              [](const BatchResult* a, const BatchResult* b) { return a->number < b->number; });
    std::vector<BriefInput> scenarios;
    for (const BatchResult* r : earlier)
        scenarios.push_back(briefInputOfResult(*r, resultName(*r)));
    scenarios.push_back(
        briefInputOfResult(*m_pageResult, tr("The plot (result %1)").arg(m_pageResult->number)));
    const Brief brief = makeBrief(std::move(scenarios), DefaultBedsPer100k,
                                  QStringLiteral(FLU_VERSION), m_pageResult->inputChecksum);
    QString error;
    if (!writeBrief(brief, path, &error)) {
        Messages::warning(this, tr("Export Report"),
                          tr("The report could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    emit statusMessage(tr("Wrote %1").arg(QDir::toNativeSeparators(path)));
#else
    Messages::warning(this, tr("Export Report"), tr("Exporting is not available in this build."));
#endif
}

void ParameterPage::on_exportImage_clicked()
{
    if (!m_pageResult)
        return;
#if defined(FLU_HAVE_RESULTS_UI)
    const QString path = FileDialog::getSaveFileName(
        this, tr("Export image"), exportName(QStringLiteral("png")),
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
    QCustomPlot* target = plot();
    // The plot as it is on screen; never smaller than its form asks for.
    const int width = std::max(target->width(), target->minimumWidth());
    const int height = std::max(target->height(), target->minimumHeight());
    QString error;
    QByteArray image;
    // A document shows what made the plot, not the state of the inputs now.
    asDocument([&] {
        if (suffix == QLatin1String("png")) {
            QBuffer buffer(&image);
            buffer.open(QIODevice::WriteOnly);
            if (!target->toPixmap(width, height).save(&buffer, "PNG"))
                error = tr("the image could not be made");
            return;
        }
        // The PDF writer takes a file name: it writes a private file first,
        // whose bytes then go to the target as every output of ours does.
        QTemporaryFile partial;
        if (!partial.open()) {
            error = partial.errorString();
            return;
        }
        partial.close();
        if (!target->savePdf(partial.fileName(), width, height) || !partial.open())
            error = tr("the PDF document could not be made");
        else
            image = partial.readAll();
    });
    if (error.isEmpty())
        writeWholeFile(path, image, &error);
    if (!error.isEmpty()) {
        Messages::warning(this, tr("Export image"),
                          tr("The plot could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    emit statusMessage(tr("Wrote %1").arg(QDir::toNativeSeparators(path)));
#else
    Messages::warning(this, tr("Export image"), tr("Exporting is not available in this build."));
#endif
}

// ---------------------------------------------------------------------------
// Scenarios

QStringList ParameterPage::presetScenarios()
{
    // The order of the list: the baseline first, then the severities, then
    // the interventions, the timed ones last.
    QStringList presets;
    for (const QString& name :
         {QStringLiteral("baseline.json"), QStringLiteral("severe-1918.json"),
          QStringLiteral("mild-2009.json"), QStringLiteral("seasonal-h3n2.json"),
          QStringLiteral("vaccination-both.json"), QStringLiteral("all-interventions.json"),
          QStringLiteral("vaccination-campaign-2009.json"),
          QStringLiteral("school-closure-trigger.json")})
        presets << QStringLiteral(":/scenarios/") + name;
    return presets;
}

QStringList ParameterPage::recentScenarios()
{
    return QSettings().value(QLatin1String(RecentScenariosKey)).toStringList();
}

void ParameterPage::fillScenarioChoices(QComboBox* choice)
{
    choice->clear();
    choice->addItem(tr("Presets and recent scenarios…"));
    for (const QString& path : presetScenarios())
        choice->addItem(tr("Preset: %1").arg(scenarioTitle(path)), path);
    const QStringList recent = recentScenarios();
    if (!recent.isEmpty())
        choice->insertSeparator(choice->count());
    for (const QString& path : recent) {
        choice->addItem(QFileInfo(path).fileName(), path);
        choice->setItemData(choice->count() - 1, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    }
    choice->setCurrentIndex(0);
}

QString ParameterPage::takeChosenScenario(QComboBox* choice, int index)
{
    const QString path = choice->itemData(index).toString();
    choice->setCurrentIndex(0);
    return path;
}

void ParameterPage::openScenarioFromDialog()
{
#if defined(FLU_HAVE_RESULTS_UI)
    const QString path = FileDialog::getOpenFileName(
        this, tr("Open Scenario"), QDir::currentPath(),
        tr("Scenarios and saved-series records (*.json);;All files (*)"));
    if (!path.isEmpty())
        openScenario(path);
#endif
}

void ParameterPage::saveScenarioFromDialog()
{
#if defined(FLU_HAVE_RESULTS_UI)
    const QString name = m_scenarioName.isEmpty() ? tr("scenario") : m_scenarioName;
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]+")), QStringLiteral("-"));
    const QString path = FileDialog::getSaveFileName(
        this, tr("Save Scenario"), QDir::current().filePath(file + QStringLiteral(".json")),
        tr("Scenarios (*.json);;All files (*)"), QStringLiteral("json"));
    if (!path.isEmpty())
        saveScenario(path);
#endif
}

bool ParameterPage::openScenario(const QString& path)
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
    m_scenarioInputs.show(this, scenario.settings);
    updateVaccinePanel();
    updateTriggerSwitches();
    ui.AV->setEnabled(ui.AntiViralUse->isChecked());
    noteScenario(path,
                 scenario.name.isEmpty() ? QFileInfo(path).completeBaseName() : scenario.name);
    emit statusMessage(tr("Opened the scenario \"%1\"").arg(m_scenarioName));
    return true;
}

bool ParameterPage::saveScenario(const QString& path)
{
    Scenario scenario;
    scenario.settings = pageSettings();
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
    emit statusMessage(tr("Saved the scenario to %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void ParameterPage::noteScenario(const QString& path, const QString& name)
{
    m_scenarioName = name;
    m_scenarioPageInputs = inputs();
    ui.scenarioLabel->setText(tr("Scenario: %1").arg(name));
    if (!path.startsWith(QLatin1Char(':'))) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        QStringList recent = recentScenarios();
        recent.removeAll(absolute);
        recent.prepend(absolute);
        while (recent.size() > MaxRecentScenarios)
            recent.removeLast();
        QSettings().setValue(QLatin1String(RecentScenariosKey), recent);
    }
    emit scenariosChanged();
}

QString ParameterPage::scenarioCaption() const
{
    if (m_scenarioName.isEmpty())
        return QString();
    return inputs() == m_scenarioPageInputs ? tr("Scenario \"%1\"").arg(m_scenarioName)
                                            : tr("Scenario \"%1\", changed").arg(m_scenarioName);
}
