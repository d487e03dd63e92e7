#pragma once

#include "dynamics/BatchReport.h"

#include <QColor>
#include <QString>

class QCPCurve;
class QCPGraph;
class QCustomPlot;

// Drawing a batch's spread on a result plot. A band is a filled outline (a
// curve, not a graph), so a plot's graphs stay its averaged curves.
namespace ResultPlots {

// The band's colour: the curve's colour, lighter and see-through, so that the
// averaged curve and the grid stay visible through it.
QColor bandColour(const QColor& curve);

// Adds the shaded band of `band` (entry d - 1 for day d; day 0 is zero)
// behind the plot's curves, named `name` in the legend.
QCPCurve* addBand(QCustomPlot* plot, const DailyBand& band, const QColor& curve,
                  const QString& name);

// Graphs (day 0 = 0, then day d) of one daily series.
void setDailyData(QCPGraph* graph, const std::vector<double>& daily);

} // namespace ResultPlots
