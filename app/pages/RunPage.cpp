/*
 * Draws a batch of simulation runs on a page's plot, with a caption, a summary of figures and a
 * choice of what to show. A batch passes through in order: noteBatchStart records its settings and
 * inputs, drawLive shows the runs while they proceed, and drawOutcome stores the result and has
 * redraw build the plot from it. Redraw works from that stored result alone, so it can run again
 * whenever the choice above the plot changes. The plot is emptied and rebuilt on each drawing,
 * while the caption lives in the plot's layout and is updated in place by comparing the page's
 * present inputs with those of the batch.
 */
#include "RunPage.h"

#include "results/ResultPlots.h"

#include "dynamics/OutcomesReport.h"

#include <QBoxLayout>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPen>
#include <qcustomplot.h>

#include <algorithm>

QFont RunPage::fixedFont()
{
    // Some platforms offer no fixed font of their own: ask for any font of
    // fixed pitch then.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFont holds only what was asked for; QFontInfo tells which font was really matched, so the
    // test has to go through it. The style hint guides the match when no family called monospace
    // is installed.
    if (!QFontInfo(fixed).fixedPitch()) {
        fixed.setFamily(QStringLiteral("monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
        fixed.setFixedPitch(true);
    }
    return fixed;
}

// Must come before the batch's first drawLive or drawOutcome: both take their caption from the
// text and inputs kept here. The inputs are read now, so a change made while the batch runs counts
// as a difference from the plot.
void RunPage::noteBatchStart(const QString& settingsText)
{
    m_pendingText = settingsText;
    m_pendingInputs = inputs();
    // A batch in progress is drawn as the page's own curves.
    if (m_measureChoice) {
        // If a measure was on show, this change of index calls redraw, which puts the previous
        // batch's own curves back. The box stays disabled until drawOutcome knows whether the new
        // batch has outcomes to show.
        m_measureChoice->setCurrentIndex(0);
        m_measureChoice->setEnabled(false);
    }
}

namespace {
// How a measure is divided, held in the y of each choice's QPoint. The x is the measure's number,
// or -1 for the page's own curves. The enum is unscoped so that its values convert to the int a
// QPoint takes.
enum Split { All = 0, ByAge = 1, ByRegion = 2 };
}

QPoint RunPage::chosenView() const
{
    if (!showsMeasure())
        return QPoint(-1, All);
    return m_measureChoice->currentData().toPoint();
}

// Gives the mean over the runs of the measure on show. It returns false, with the arguments
// untouched, for the page's own curves and for views split by age or region, which have no single
// series.
bool RunPage::shownMeasure(QString& name, QString& label, QVector<double>& series) const
{
    const QPoint view = chosenView();
    if (view.x() < 0 || view.y() != All)
        return false;
    const Measure measure = static_cast<Measure>(view.x());
    const MeasureInfo& info = measureTable()[std::size_t(view.x())];
    name = QLatin1String(info.name);
    label = tr(info.label);
    const int days = m_outcome.curves.days;
    // Index equals day, so there is one more entry than days and day 0 stays 0. The run's value
    // for day d sits at d - 1. Each run adds its share: four runs with 2, 4, 6 and 8 on day 1 give
    // series[1] = 0.5 + 1 + 1.5 + 2 = 5.
    series = QVector<double>(days + 1, 0.0);
    for (const RunOutcomes& o : m_outcome.outcomes) {
        const std::vector<long long> values = o.daily(measure, -1, -1, days);
        for (int d = 1; d <= days; ++d)
            series[d] += double(values[std::size_t(d - 1)]) / double(m_outcome.outcomes.size());
    }
    return true;
}

// True only when there are outcomes as well as a chosen measure. shownMeasure divides by the
// number of outcomes and drawMeasure reads the first of them, so both depend on this test through
// chosenView.
bool RunPage::showsMeasure() const
{
    return m_measureChoice && m_measureChoice->currentIndex() > 0 && !m_outcome.outcomes.empty();
}

void RunPage::setUpMeasureChoice(const QString& ownCurves)
{
    // Above the plot, in the layout that holds it.
    QWidget* holder = plot()->parentWidget();
    auto* layout = holder ? qobject_cast<QBoxLayout*>(holder->layout()) : nullptr;
    // Without a box layout around the plot no choice is made; the null checks on m_measureChoice
    // then keep the page on its own curves.
    if (!layout)
        return;
    m_measureChoice = new QComboBox(holder);
    m_measureChoice->setObjectName(plot()->objectName() + QStringLiteral("Measure"));
    m_measureChoice->setToolTip(tr("What the plot shows of the batch"));
    m_measureChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_measureChoice->addItem(ownCurves, QPoint(-1, All));
    for (const MeasureInfo& m : measureTable()) {
        // The measure's number is later used as an index into measureTable, so the table's order
        // must match the values of the enum.
        const int measure = static_cast<int>(m.measure);
        const QString label = tr(m.label);
        m_measureChoice->addItem(label, QPoint(measure, All));
        m_measureChoice->addItem(tr("%1, by age group").arg(label), QPoint(measure, ByAge));
        m_measureChoice->addItem(tr("%1, by region").arg(label), QPoint(measure, ByRegion));
    }
    m_measureChoice->setEnabled(false);
    m_measureChoice->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(m_measureChoice);
    row->addStretch(1);
    layout->insertLayout(layout->indexOf(plot()), row);
    // Connected last: adding the first item to an empty box already changes its current index,
    // which would otherwise call redraw while the page is still being set up.
    connect(m_measureChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RunPage::redraw);
}

// Expects an emptied plot. The two curves must become graphs 0 and 1, because drawSpread and
// drawLive find them by those positions and take their colours from them.
void RunPage::drawCurves(const PlottedSeries& series)
{
    QCustomPlot* target = plot();
    QCPGraph* first = target->addGraph();
    QCPGraph* second = target->addGraph();
    first->setData(series.days, series.virus1);
    first->setName(tr("Infected Virus 1"));
    second->setData(series.days, series.virus2);
    second->setName(tr("Infected Virus 2"));
    second->setPen(QPen(QColor(Qt::red)));
}

// Call after drawCurves: each band borrows the pen colour and the name of the curve it surrounds.
// The legend text follows what bandOf computed, percentiles or the plain extremes.
void RunPage::drawSpread(const BatchCurves& curves)
{
    QCustomPlot* target = plot();
    const auto band = [&](QCPGraph* graph, const std::vector<int> RunCurve::*curve) {
        const DailyBand spread = bandOf(curves, curve);
        const QString name = spread.percentiles
                                 ? tr("%1: 10th to 90th percentile of the runs").arg(graph->name())
                                 : tr("%1: lowest to highest run").arg(graph->name());
        ResultPlots::addBand(target, spread, graph->pen().color(), name);
    };
    band(target->graph(0), &RunCurve::virus1);
    band(target->graph(1), &RunCurve::virus2);
}

namespace {

// The result is one longer than the days it covers: daily values 5 and 8 in a batch of 4 days give
// 0, 5, 8. Padding with zeros instead would draw a run in progress as if infections had stopped.
QVector<double> dailyOf(const std::vector<int>& daily, int days)
{
    // Day 0 is 0; a curve shorter than the batch (a run in progress) ends
    // where it has got to.
    QVector<double> values(1, 0.0);
    for (int d = 0; d < days && d < static_cast<int>(daily.size()); ++d)
        values.append(daily[std::size_t(d)]);
    return values;
}

QVector<double> dayNumbers(int count)
{
    QVector<double> days(count);
    for (int d = 0; d < count; ++d)
        days[d] = d;
    return days;
}

} // namespace

// Draws from the live data only and leaves m_series and m_outcome alone, so a finished batch stays
// stored until drawOutcome replaces it.
void RunPage::drawLive(const RunController::Live& live, int days)
{
    QCustomPlot* target = plot();
    target->clearGraphs();
    target->clearPlottables();
    // The average of the completed runs, as the batch will plot it, with
    // their spread; before the first has completed, empty curves.
    PlottedSeries so;
    const BatchCurves& done = live.completed;
    so.days = dayNumbers(done.runs.empty() ? 1 : days + 1);
    so.virus1 = dailyOf(done.meanVirus1, days);
    so.virus2 = dailyOf(done.meanVirus2, days);
    so.total = dailyOf(done.meanTotal, days);
    // A graph needs as many values as days. Before any run has completed that is the single point
    // of day 0, afterwards days + 1 points.
    so.virus1.resize(so.days.size());
    so.virus2.resize(so.days.size());
    so.total.resize(so.days.size());
    drawCurves(so);
    if (done.runs.size() >= 2)
        drawSpread(done);
    // Each run in progress, thin, up to the day it has reached.
    const QColor colours[2] = {target->graph(0)->pen().color(), target->graph(1)->pen().color()};
    for (const RunCurve& run : live.inProgress) {
        const bool comparesTotal = plotsTotal();
        const std::vector<const std::vector<int>*> curves =
            comparesTotal ? std::vector<const std::vector<int>*>{&run.total}
                          : std::vector<const std::vector<int>*>{&run.virus1, &run.virus2};
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const QVector<double> values = dailyOf(*curves[i], days);
            QCPGraph* graph = target->addGraph();
            graph->setData(dayNumbers(values.size()), values);
            graph->setPen(QPen(colours[comparesTotal ? 1 : i].lighter(150), 1, Qt::DotLine));
            graph->setName(curves.size() == 1 ? tr("Runs in progress, so far")
                           : i == 0           ? tr("Runs in progress, virus 1, so far")
                                              : tr("Runs in progress, virus 2, so far"));
            // One legend entry for the runs in progress is enough.
            if (&run != &live.inProgress.front())
                graph->removeFromLegend();
        }
    }
    target->legend->setVisible(true);
    target->xAxis->setLabel(tr("Day"));
    target->yAxis->setLabel(tr("Daily Number of Newly Infected"));
    target->rescaleAxes();
    // Set after rescaleAxes, which would fit the axis to the data so far; this way the axis keeps
    // the full length of the batch while the curves grow along it.
    target->xAxis->setRange(0, days);
    m_captionText = done.runs.empty() ? tr("Running: no run has completed yet.\n") + m_pendingText
                                      : tr("Running: the average of %1 of %2 runs so far.\n")
                                                .arg(done.runs.size())
                                                .arg(live.runCount) +
                                            m_pendingText;
    m_captionInputs = m_pendingInputs;
    // The plot may still be hidden from an earlier batch that was stopped before any run
    // completed.
    target->show();
    updateCaption();
    target->replot(QCustomPlot::rpQueuedReplot);
}

// Ends what noteBatchStart began. The series, the outcome and the caption are stored first because
// redraw and showFigures read them from the members.
void RunPage::drawOutcome(const PlottedSeries& series, const RunController::Outcome& outcome)
{
    m_series = series;
    m_outcome = outcome;
    m_captionInputs = m_pendingInputs;
    m_captionText = m_pendingText;
    if (!outcome.completed)
        m_captionText.prepend(
            outcome.runsCompleted == 0
                ? tr("Stopped before any run completed: nothing to average.\n")
                : tr("Stopped after %1 of %2 runs: the average of the runs that completed.\n")
                      .arg(outcome.runsCompleted)
                      .arg(outcome.runCount));
    const bool shown = outcome.runsCompleted > 0;
    if (m_measureChoice) {
        // Runs can have completed without keeping their outcomes; the choice of measures is then
        // hidden and the page's own curves remain.
        const bool measures = shown && !outcome.outcomes.empty();
        m_measureChoice->setEnabled(measures);
        m_measureChoice->setVisible(measures);
    }
    redraw();
    plot()->setVisible(shown);
    showFigures(outcome.curves, shown);
}

void RunPage::redraw()
{
    QCustomPlot* target = plot();
    target->clearGraphs();
    // The bands and overlays of the plot's previous batch go too.
    target->clearPlottables();
    const QPoint choice = chosenView();
    if (choice.x() < 0) {
        drawCurves(m_series);
        target->yAxis->setLabel(tr("Daily Number of Newly Infected"));
        // One run has no spread; the averaged curves are drawn as they always were.
        if (m_outcome.curves.runs.size() >= 2)
            drawSpread(m_outcome.curves);
    } else {
        drawMeasure(choice.x(), choice.y());
    }
    afterDraw();
    target->legend->setVisible(true);
    target->xAxis->setLabel(tr("Day"));
    // The order matters here. What afterDraw adds is counted in the scaling, but the intervention
    // bands come later: rescaleAxes would fit their axis to their data, and a height would no
    // longer read as a share between 0 and 1.
    target->rescaleAxes();
    drawInterventionDays(m_outcome.curves);
    updateCaption();
    target->replot();
    emit viewDrawn();
}

void RunPage::drawInterventionDays(const BatchCurves& curves)
{
    QCustomPlot* target = plot();
    const std::vector<InterventionDay> kinds = interventionDaysOf(curves);
    if (kinds.empty() || curves.runs.empty())
        return;
    // Whatever is on every day of every run (vaccination from day 1, as a
    // batch without a timeline has it) says nothing a band could show.
    const auto always = [&](const InterventionDay& k) {
        return std::all_of(k.runs.begin(), k.runs.end(),
                           [&](int n) { return n == int(curves.runs.size()); });
    };
    // The trigger's own bit is not drawn: the closure and the distancing it
    // starts are.
    struct Look {
        std::uint8_t bit;
        QString name;
        QColor colour;
    };
    const Look looks[] = {
        {DayPolicy::Vaccination, tr("Vaccination in force"), QColor(0, 150, 0)},
        {DayPolicy::Antivirals, tr("Antivirals in force"), QColor(130, 0, 160)},
        {DayPolicy::Absenteeism, tr("Absenteeism in force"), QColor(220, 120, 0)},
        {DayPolicy::Distancing, tr("Distancing in force"), QColor(0, 90, 200)},
        {DayPolicy::SchoolClosure, tr("Schools closed"), QColor(170, 40, 40)},
    };
    target->yAxis2->setRange(0, 1);
    for (const InterventionDay& kind : kinds) {
        if (always(kind))
            continue;
        const auto look = std::find_if(std::begin(looks), std::end(looks),
                                       [&](const Look& l) { return l.bit == kind.bit; });
        if (look == std::end(looks))
            continue;
        // Tied to the right-hand axis, whose range is fixed at 0 to 1, so the bands fill the
        // plot's height whatever the scale of the infections.
        QCPGraph* band = target->addGraph(target->xAxis, target->yAxis2);
        const bool everyRunAlike = std::all_of(kind.runs.begin(), kind.runs.end(), [&](int n) {
            return n == 0 || n == int(curves.runs.size());
        });
        band->setName(everyRunAlike ? look->name
                                    : tr("%1 (height: share of the runs)").arg(look->name));
        QVector<double> days;
        QVector<double> share;
        // Entry 0 of the counts is day 1. The days are already in ascending order, which the last
        // argument of setData promises so that it need not sort.
        for (int d = 0; d < curves.days; ++d) {
            days << d + 1;
            share << double(kind.runs[std::size_t(d)]) / double(curves.runs.size());
        }
        band->setData(days, share, true);
        // Each step is centred on its day, so day 3 is shaded from 2.5 to 3.5. The fill is mostly
        // transparent to keep curves and overlapping bands visible.
        band->setLineStyle(QCPGraph::lsStepCenter);
        QColor fill = look->colour;
        fill.setAlpha(45);
        band->setBrush(fill);
        band->setPen(QPen(Qt::NoPen));
        band->setObjectName(QStringLiteral("interventionBand"));
    }
}

// One measure of the outcomes over the batch's days: the mean of the runs
// with their spread, or the means by age group or by region; people in
// hospital against the beds.
void RunPage::drawMeasure(int measureIndex, int split)
{
    QCustomPlot* target = plot();
    const Measure measure = static_cast<Measure>(measureIndex);
    const MeasureInfo& info = measureTable()[std::size_t(measureIndex)];
    const std::vector<RunOutcomes>& runs = m_outcome.outcomes;
    const int days = m_outcome.curves.days;
    // Needs at least one outcome, which redraw ensures by coming here only when chosenView names a
    // measure. The number of regions is taken from the first run and used for all of them.
    const int regions = runs.front().regions();
    static const QColor colours[] = {QColor(0, 0, 200), QColor(200, 0, 0), QColor(0, 128, 0),
                                     QColor(230, 120, 0), QColor(128, 0, 160)};
    // One row of daily values for each run. A region or group of -1 means no division by it, so -1
    // for both gives the whole population.
    const auto perRun = [&](int region, int group) {
        std::vector<std::vector<double>> values;
        for (const RunOutcomes& o : runs) {
            const std::vector<long long> daily = o.daily(measure, region, group, days);
            values.emplace_back(daily.begin(), daily.end());
        }
        return values;
    };
    const auto mean = [&](const std::vector<std::vector<double>>& values) {
        std::vector<double> m(std::size_t(days), 0.0);
        for (const auto& run : values)
            for (int d = 0; d < days; ++d)
                m[std::size_t(d)] += run[std::size_t(d)] / double(values.size());
        return m;
    };
    const auto curve = [&](const std::vector<std::vector<double>>& values, const QString& name,
                           const QColor& colour, bool band) {
        QCPGraph* graph = target->addGraph();
        ResultPlots::setDailyData(graph, mean(values));
        graph->setPen(QPen(colour, 1.5));
        graph->setName(name);
        if (band && values.size() >= 2) {
            const DailyBand spread = bandOf(values, days);
            ResultPlots::addBand(target, spread, colour,
                                 spread.percentiles
                                     ? tr("%1: 10th to 90th percentile of the runs").arg(name)
                                     : tr("%1: lowest to highest run").arg(name));
        }
    };
    const QString label = tr(info.label);
    if (split == ByAge) {
        // Age groups index the colours directly, so there must be no more groups than colours;
        // regions wrap round after five instead. Neither split draws bands.
        for (int g = 0; g < AgeGroupCount; ++g)
            curve(perRun(-1, g), tr("%1 years").arg(QLatin1String(ageGroupName(g))), colours[g],
                  false);
    } else if (split == ByRegion) {
        for (int r = 0; r < regions; ++r)
            curve(perRun(r, -1), tr("Region %1").arg(r + 1), colours[r % 5], false);
    } else {
        curve(perRun(-1, -1), label, colours[0], true);
    }
    // The beds are for the whole population, so the line is left out of the split views. Runs of
    // 90,000 and 110,000 people average 100,000, which puts the line at exactly
    // DefaultBedsPer100k.
    if (measure == Measure::InHospital && split == All) {
        // The beds of a population of the runs' mean size.
        double people = 0;
        for (const RunCurve& run : m_outcome.curves.runs)
            people += run.population;
        people /= std::max<std::size_t>(1, m_outcome.curves.runs.size());
        const double beds = DefaultBedsPer100k * people / 100000.0;
        QCPGraph* line = target->addGraph();
        line->setData({0.0, double(days)}, {beds, beds});
        line->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
        line->setName(tr("Hospital beds (%1 per 100,000 people)").arg(DefaultBedsPer100k));
    }
    target->yAxis->setLabel(label);
}

// Takes the curves as an argument but the outcomes from m_outcome, so drawOutcome must have stored
// the same batch before calling it.
void RunPage::showFigures(const BatchCurves& curves, bool shown)
{
    QLabel* label = figuresLabel();
    if (!shown || curves.runs.empty()) {
        label->clear();
        label->hide();
        return;
    }
    const QStringList table = figuresTable(figuresOf(curves));
    QString text = tr("Summary of the runs: the mean, with the lowest and the highest run in "
                      "brackets\n%1")
                       .arg(table.join(QLatin1Char('\n')));
    // What planners read, when the runs kept their outcomes.
    if (!m_outcome.outcomes.empty()) {
        text += QLatin1String("\n\n") +
                outcomesTable(summarizeOutcomes(m_outcome.runsWithOutcomes(), DefaultBedsPer100k))
                    .join(QLatin1Char('\n'));
    }
    label->setText(text);
    label->show();
}

// The caption sits above the plot's axes, part of the plot; a second line in
// red says when the page's inputs no longer match it.
void RunPage::updateCaption()
{
    // No caption means that no batch has been drawn yet, so there is nothing the inputs could
    // disagree with.
    if (m_captionText.isEmpty())
        return;
    QCustomPlot* target = plot();
    QCPLayoutGrid* layout = target->plotLayout();
    bool changed = false;
    if (!m_captionSettings) {
        layout->insertRow(0);
        m_captionSettings = new QCPTextElement(target, QString(), font().pointSizeF());
        m_captionSettings->setObjectName(QStringLiteral("plotCaption"));
        layout->addElement(0, 0, m_captionSettings);
        changed = true;
    }
    // The plot is redrawn only if something really changed, which keeps calls that alter nothing
    // cheap.
    if (m_captionSettings->text() != m_captionText) {
        m_captionSettings->setText(m_captionText);
        changed = true;
    }
    // While m_exporting is set the red line is withheld, and taken out if it is there.
    const bool outOfDate = !m_exporting && inputs() != m_captionInputs;
    if (outOfDate && !m_captionOutOfDate) {
        // Row 1 lies directly below the caption, which the steps above have already placed in row
        // 0; the axes move down.
        layout->insertRow(1);
        m_captionOutOfDate = new QCPTextElement(
            target,
            tr("The settings have changed since this plot was made: run again to see them."),
            font().pointSizeF());
        m_captionOutOfDate->setObjectName(QStringLiteral("plotOutOfDate"));
        m_captionOutOfDate->setTextColor(QColor(170, 0, 0));
        layout->addElement(1, 0, m_captionOutOfDate);
        changed = true;
    } else if (!outOfDate && m_captionOutOfDate) {
        layout->remove(m_captionOutOfDate); // deletes it
        // Removing the element leaves its row empty; simplify drops that row, so that repeated
        // changes of the inputs do not pile up empty rows. The pointer is cleared because the
        // element is gone and a null means that no line is shown.
        layout->simplify();
        m_captionOutOfDate = nullptr;
        changed = true;
    }
    if (changed)
        target->replot();
}
