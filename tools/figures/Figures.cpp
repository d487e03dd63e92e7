/*
 * Holds a fixed table of the figures that plot batch results, and draws one of them at a time as a
 * PNG. Each table entry names its curves by batch folder and column. A caller gets the folder
 * names from batchesUsed, loads those batches into a map keyed by the same names, and passes the
 * map with each entry to renderComparison. That function looks up the curves first, then builds
 * title, axes and legend in a plot widget that is not shown on screen. The table is the only state
 * kept between calls.
 */
#include "Figures.h"

#include <qcustomplot.h>

namespace {

// Pen colours in curve order: the first two are those of the application's plots.
const QColor curveColours[] = {Qt::blue, Qt::red, QColor(0, 140, 0), QColor(200, 0, 200),
                               QColor(230, 140, 0)};

} // namespace

// The table is built on the first call and the same object is returned from then on, so references
// to its entries stay valid between calls. Batch names here are also map keys and the names the
// batches are read by, so one cannot be renamed here alone.
const QVector<ComparisonFigure>& comparisonFigures()
{
    // A trailing true marks a Michigan figure; entries without it keep the default false and get
    // the general title. Curve order matters: it sets pen colour and legend position, and the
    // first curve's batch supplies the population quoted in the title.
    static const QVector<ComparisonFigure> figures = {
        {QStringLiteral("CompareByReproNumber.png"),
         QStringLiteral("Virus 1 and virus 2 of the same runs, both started with the same number "
                        "of infected people"),
         {{QStringLiteral("baseline"), Column::Virus1,
           QStringLiteral("Virus 1, reproduction number {r1}")},
          {QStringLiteral("baseline"), Column::Virus2,
           QStringLiteral("Virus 2, reproduction number {r2}")}}},
        {QStringLiteral("compareByVaccination.png"),
         QStringLiteral("Either virus; vaccination against both viruses"),
         {{QStringLiteral("baseline"), Column::Total, QStringLiteral("No vaccination")},
          {QStringLiteral("vaccinate-both"), Column::Total,
           QStringLiteral("Vaccination against both viruses")}}},
        {QStringLiteral("CompareByVaccPandemic.png"),
         QStringLiteral("Either virus; vaccination against the high-spreading virus only"),
         {{QStringLiteral("baseline"), Column::Total, QStringLiteral("No vaccination")},
          {QStringLiteral("vaccinate-1"), Column::Total,
           QStringLiteral("Vaccination against virus 1 (high spreading)")}}},
        {QStringLiteral("compareByVaccSeasonal.png"),
         QStringLiteral("Either virus; vaccination against the low-spreading virus only"),
         {{QStringLiteral("baseline"), Column::Total, QStringLiteral("No vaccination")},
          {QStringLiteral("vaccinate-2"), Column::Total,
           QStringLiteral("Vaccination against virus 2 (low spreading)")}}},
        {QStringLiteral("CompareSeaonalbySeasonalVacc.png"),
         QStringLiteral("Virus 2 (low spreading) only; vaccination against virus 2"),
         {{QStringLiteral("baseline"), Column::Virus2, QStringLiteral("Virus 2, no vaccination")},
          {QStringLiteral("vaccinate-2"), Column::Virus2,
           QStringLiteral("Virus 2, vaccination against virus 2")}}},
        {QStringLiteral("compareByAV.png"),
         QStringLiteral("Either virus; antivirals for the risk groups"),
         {{QStringLiteral("baseline"), Column::Total, QStringLiteral("No antivirals")},
          {QStringLiteral("antivirals"), Column::Total, QStringLiteral("Antivirals")}}},
        {QStringLiteral("compareByAbs.png"),
         QStringLiteral("Either virus; absenteeism with hospitalization"),
         {{QStringLiteral("baseline"), Column::Total,
           QStringLiteral("No absenteeism or hospitalization")},
          {QStringLiteral("absenteeism-hospital"), Column::Total,
           QStringLiteral("Absenteeism and hospitalization")}}},
        {QStringLiteral("CompareByLocMod.png"),
         QStringLiteral("Either virus; workplace and errand contact as a share of home contact"),
         {{QStringLiteral("baseline"), Column::Total,
           QStringLiteral("No modifiers (workplace 100 %, errands 100 %)")},
          {QStringLiteral("location-modifiers"), Column::Total,
           QStringLiteral("Workplace 67 %, errands 44 % of home")}}},
        {QStringLiteral("pandemic_unscaled_MI.png"),
         QStringLiteral("Virus 1 (high spreading)"),
         {{QStringLiteral("michigan-baseline"), Column::Virus1, QStringLiteral("1) Baseline")},
          {QStringLiteral("michigan-absenteeism"), Column::Virus1,
           QStringLiteral("2) Absenteeism with hospitalization")},
          {QStringLiteral("michigan-antivirals"), Column::Virus1, QStringLiteral("3) Antivirals")},
          {QStringLiteral("michigan-vaccination"), Column::Virus1,
           QStringLiteral("4) Vaccination")},
          {QStringLiteral("michigan-combined"), Column::Virus1,
           QStringLiteral("5) 2, 3 and 4 combined")}},
         true},
        {QStringLiteral("seasonal_unscaled_MI.png"),
         QStringLiteral("Virus 2 (low spreading)"),
         {{QStringLiteral("michigan-baseline"), Column::Virus2, QStringLiteral("1) Baseline")},
          {QStringLiteral("michigan-absenteeism"), Column::Virus2,
           QStringLiteral("2) Absenteeism with hospitalization")},
          {QStringLiteral("michigan-antivirals"), Column::Virus2, QStringLiteral("3) Antivirals")},
          {QStringLiteral("michigan-vaccination"), Column::Virus2,
           QStringLiteral("4) Vaccination")},
          {QStringLiteral("michigan-combined"), Column::Virus2,
           QStringLiteral("5) 2, 3 and 4 combined")}},
         true},
    };
    return figures;
}

// Keeps names in order of first appearance, each one once. The table's 26 curves come down to 12
// names, because eight figures share "baseline" and the two Michigan figures share their five
// batches.
QStringList batchesUsed()
{
    QStringList names;
    for (const ComparisonFigure& f : comparisonFigures())
        for (const Curve& c : f.curves)
            if (!names.contains(c.batch))
                names << c.batch;
    return names;
}

// Works on a copy, so the table keeps its placeholders. With an r1 setting of 1.8, "Virus 1,
// reproduction number {r1}" ends in 1.8; a label without placeholders comes back unchanged.
QString curveLabel(const Curve& curve, const Batch& batch)
{
    QString label = curve.label;
    label.replace(QLatin1String("{r1}"), batch.setting(QStringLiteral("r1")));
    label.replace(QLatin1String("{r2}"), batch.setting(QStringLiteral("r2")));
    return label;
}

// Describes the figure by the batch of its first curve alone, so the figure needs at least one
// curve and that batch must be in the map. renderComparison calls this only after finding every
// batch of the figure.
QString michiganTitle(const ComparisonFigure& figure, const QMap<QString, Batch>& batches)
{
    // On a const QMap, operator[] returns a value and inserts nothing; a missing key would give a
    // default-constructed Batch. The const reference keeps that value alive until the function
    // returns.
    const Batch& b = batches[figure.curves.first().batch];
    const QString people = b.setting(QStringLiteral("people"));
    if (b.unscaled())
        return QStringLiteral("%1\nMichigan, %2 people; initial infected (virus 1, virus 2): %3; "
                              "1 run per scenario")
            .arg(figure.title, people, b.setting(QStringLiteral("initial infected")));
    // The marker order differs from the text above: people is %1 here and the title %2. One call
    // fills %1 to %3, then the run count takes %4, the lowest marker left.
    return QStringLiteral("STAND-IN from the scaled population of %1 people, not the unscaled "
                          "Michigan population\n%2; initial infected (virus 1, virus 2): %3; "
                          "mean of %4 run(s)")
        .arg(people, figure.title, b.setting(QStringLiteral("initial infected")))
        .arg(b.runs());
}

bool renderComparison(const ComparisonFigure& figure, const QMap<QString, Batch>& batches,
                      const QString& path, QString* error)
{
    QCustomPlot plot;
    plot.setAntialiasedElements(QCP::aeAll);

    double maxValue = 0;
    int maxDay = 0;
    int curveIndex = 0;
    QSet<int> runCounts;
    for (const Curve& curve : figure.curves) {
        const auto found = batches.constFind(curve.batch);
        // A missing batch ends the call before anything is saved, so this figure leaves no partial
        // image.
        if (found == batches.constEnd()) {
            *error = QStringLiteral("%1 needs the batch \"%2\"").arg(figure.file, curve.batch);
            return false;
        }
        const Batch& batch = *found;
        const QVector<double>& values = columnOf(batch.counts, curve.column);
        QCPGraph* graph = plot.addGraph();
        graph->setData(batch.counts.day, values);
        graph->setName(curveLabel(curve, batch));
        // The modulo restarts the colours after the fifth, which is as many curves as the largest
        // figures have. A sixth curve would be blue again.
        graph->setPen(QPen(curveColours[curveIndex % std::size(curveColours)], 2));
        ++curveIndex;
        runCounts.insert(batch.runs());
        for (double v : values)
            maxValue = std::max(maxValue, v);
        // The last day is the entry count less one, which fits one entry per day from day 0: 121
        // entries give 120. An empty series gives -1, and the maximum then stays at 0.
        maxDay = std::max(maxDay, int(batch.counts.day.size()) - 1);
    }

    QString title = figure.michigan ? michiganTitle(figure, batches) : figure.title;
    if (!figure.michigan) {
        const Batch& first = batches[figure.curves.first().batch];
        // If all curves have the same run count, the set holds one value and that number is
        // printed; otherwise the words replace it.
        title += QStringLiteral("\nScaled population of %1 people; mean of %2 run(s) per curve")
                     .arg(first.setting(QStringLiteral("people")))
                     .arg(runCounts.size() == 1 ? QString::number(*runCounts.begin())
                                                : QStringLiteral("differing numbers of"));
    }
    // QCustomPlot starts with its axis rect in cell (0, 0). Inserting a row moves it down to row 1
    // and frees the cell above for the title, which the layout then owns.
    plot.plotLayout()->insertRow(0);
    QFont titleFont = plot.font();
    titleFont.setPointSize(10);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, title, titleFont));

    plot.xAxis->setLabel(QStringLiteral("Day"));
    plot.yAxis->setLabel(QStringLiteral("Daily Number of Newly Infected"));
    plot.xAxis->setRange(0, std::max(maxDay, 1));
    // Leaves 8 % of headroom, so a peak of 250 gives an axis up to 270. With no infections at all
    // the range becomes 0 to 1, since an axis cannot span zero height.
    plot.yAxis->setRange(0, maxValue > 0 ? maxValue * 1.08 : 1);
    plot.legend->setVisible(true);
    QFont legendFont = plot.font();
    legendFont.setPointSize(9);
    plot.legend->setFont(legendFont);
    // The legend gets a row of its own between title and axes, so that no curve
    // runs under it; up to three entries per line.
    plot.axisRect()->insetLayout()->take(plot.legend);
    plot.axisRect()->insetLayout()->simplify();
    // The axis rect moves on to row 2. The legend had to be taken out of the inset layout first,
    // which releases it without deleting it.
    plot.plotLayout()->insertRow(1);
    plot.plotLayout()->addElement(1, 0, plot.legend);
    // Next to the axis rect's default factor of 1, this tiny one holds the legend row to about its
    // minimum height.
    plot.plotLayout()->setRowStretchFactor(1, 0.001);
    // Setting the wrap moves nothing by itself, so it has to come before the fill order. Five
    // entries then stand as three and two.
    plot.legend->setWrap(3);
    plot.legend->setFillOrder(QCPLegend::foColumnsFirst); // rearranges by the wrap
    plot.legend->setBorderPen(Qt::NoPen);
    plot.legend->setMargins(QMargins(7, 0, 7, 0));

    if (!plot.savePng(path, 840, 480)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
