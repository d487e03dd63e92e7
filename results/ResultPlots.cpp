#include "ResultPlots.h"

#include <qcustomplot.h>

namespace ResultPlots {

namespace {
const QString BandLayer = QStringLiteral("bands");
}

QColor bandColour(const QColor& curve)
{
    QColor colour = curve.lighter(130);
    colour.setAlpha(60);
    return colour;
}

QCPCurve* addBand(QCustomPlot* plot, const DailyBand& band, const QColor& curve,
                  const QString& name)
{
    // Below the layer of the curves, above the grid.
    if (!plot->layer(BandLayer))
        plot->addLayer(BandLayer, plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);

    // Along the upper edge from day 0 to the last day, back along the lower
    // edge: the outline closes on itself and its inside is filled.
    const int days = static_cast<int>(std::min(band.lower.size(), band.upper.size()));
    QVector<double> keys{0.0};
    QVector<double> values{0.0};
    for (int d = 1; d <= days; ++d) {
        keys << d;
        values << band.upper[d - 1];
    }
    for (int d = days; d >= 1; --d) {
        keys << d;
        values << band.lower[d - 1];
    }
    keys << 0.0;
    values << 0.0;

    auto* outline = new QCPCurve(plot->xAxis, plot->yAxis);
    outline->setLayer(BandLayer);
    outline->setData(keys, values);
    outline->setPen(Qt::NoPen);
    outline->setBrush(bandColour(curve));
    outline->setName(name);
    return outline;
}

void setDailyData(QCPGraph* graph, const std::vector<double>& daily)
{
    QVector<double> keys{0.0};
    QVector<double> values{0.0};
    for (std::size_t j = 0; j < daily.size(); ++j) {
        keys << double(j + 1);
        values << daily[j];
    }
    graph->setData(keys, values);
}

} // namespace ResultPlots
