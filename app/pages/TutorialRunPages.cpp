#include "TutorialRunPages.h"

#include "results/ResultPlots.h"
#include "RunDefaults.h"

#include "model/SimConstants.h"
#include "model/WholeFile.h"

#include <QComboBox>
#include <QPen>
#include <qcustomplot.h>

#include <cstdio>

namespace {

// The Location Modifiers baseline: one run of 125 days without modifiers.
const char* const BaselineFile = "PresetStatsUnscaledBase.txt";
constexpr int BaselineDays = 125;
constexpr int ReproductionChoices = 10;

void setUpPlot(RunPage* page)
{
    page->plot()->hide();
    page->figuresLabel()->setFont(RunPage::fixedFont());
    page->figuresLabel()->hide();
}

} // namespace

QString TutorialRunPage::inputs() const
{
    QStringList values;
    if (m_shared)
        values << m_shared();
    values << ownInputs();
    return values.join(QLatin1Char(' '));
}

void TutorialRunPage::fillReproductionChoices(QComboBox* box, int defaultIndex)
{
    for (int i = 0; i < ReproductionChoices; ++i)
        box->addItem(QString::number(i / 10.0 + 1.1, 'g', 6));
    box->setCurrentIndex(defaultIndex);
}

// ---------------------------------------------------------------------------

ReproductionNumberPage::ReproductionNumberPage(QWidget* parent) : TutorialRunPage(parent)
{
    ui.setupUi(this);
    fillReproductionChoices(ui.RNdropdownPandemic, DefaultVirus1Choice);
    fillReproductionChoices(ui.RNdropdownSeasonal, DefaultVirus2Choice);
    setUpPlot(this);
    setUpMeasureChoice(tr("Daily new infections by virus"));
    for (QComboBox* box : {ui.RNdropdownPandemic, ui.RNdropdownSeasonal})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &RunPage::updateCaption);
}

void ReproductionNumberPage::prepareBatch(SimConstants& k)
{
    resetRunDefaults();
    k.reproductionNumberP = ui.RNdropdownPandemic->currentText().toFloat();
    k.reproductionNumberS = ui.RNdropdownSeasonal->currentText().toFloat();
}

QStringList ReproductionNumberPage::ownInputs() const
{
    return {ui.RNdropdownPandemic->currentText(), ui.RNdropdownSeasonal->currentText()};
}

// ---------------------------------------------------------------------------

LocationModifiersPage::LocationModifiersPage(QWidget* parent) : TutorialRunPage(parent)
{
    ui.setupUi(this);
    setUpPlot(this);
    setUpMeasureChoice(tr("Your modifiers against the No Modifiers baseline"));
    for (QSpinBox* box : {ui.workplaceMod, ui.errandMod})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &RunPage::updateCaption);
}

void LocationModifiersPage::prepareBatch(SimConstants& k)
{
    // The run is compared with the "No Modifiers" baseline, made at these
    // reproduction numbers: with any others (left by an earlier batch) the
    // difference would not be the modifiers'.
    resetRunDefaults();
    k.reproductionNumberP = BaselineVirus1R;
    k.reproductionNumberS = BaselineVirus2R;
    k.workplaceModifier = static_cast<float>(ui.workplaceMod->value() / 100.0);
    k.errandModifier = static_cast<float>(ui.errandMod->value() / 100.0);
}

QStringList LocationModifiersPage::ownInputs() const
{
    return {QString::number(ui.workplaceMod->value()), QString::number(ui.errandMod->value())};
}

void LocationModifiersPage::drawCurves(const PlottedSeries& series)
{
    QCustomPlot* target = plot();
    QCPGraph* first = target->addGraph();
    QCPGraph* second = target->addGraph();
    // A short baseline file plots only the days it holds.
    first->setData(series.days.mid(0, m_baseline.size()), m_baseline.mid(0, series.days.size()));
    first->setName(tr("No Modifiers"));
    second->setData(series.days, series.total);
    second->setName(tr("Your Modifiers"));
    second->setPen(QPen(QColor(Qt::red)));
}

void LocationModifiersPage::drawSpread(const BatchCurves& curves)
{
    // The baseline is one fixed run; only this batch's curve has a spread.
    const DailyBand spread = bandOf(curves, &RunCurve::total);
    QCPGraph* graph = plot()->graph(1);
    ResultPlots::addBand(plot(), spread, graph->pen().color(),
                         spread.percentiles
                             ? tr("%1: 10th to 90th percentile of the runs").arg(graph->name())
                             : tr("%1: lowest to highest run").arg(graph->name()));
}

void LocationModifiersPage::loadBaseline()
{
    // Day 0 of every series is 0.
    m_baseline = QVector<double>(1, 0.0);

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
            m_baseline.append(values[1]);
        if (read < 4)
            break;
    }
    if (m_baseline.size() < BaselineDays + 1)
        qWarning("%s holds %d of %d days", BaselineFile, int(m_baseline.size() - 1), BaselineDays);
}
