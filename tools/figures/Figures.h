#pragma once

#include "BatchData.h"

#include <QString>
#include <QVector>

// One curve of a comparison figure: a column of a batch's daily counts.
struct Curve {
    QString batch;
    Column column;
    QString label; // legend text; {r1} and {r2} become the batch's reproduction numbers
};

// A comparison figure of a tutorial page. `title` heads the plot; the Michigan
// figures say there when their batches ran on the scaled population.
struct ComparisonFigure {
    QString file;
    QString title;
    QVector<Curve> curves;
    bool michigan = false;
};

// The eight comparison figures and the two Michigan figures, in page order.
const QVector<ComparisonFigure>& comparisonFigures();

// The batch folders the comparison figures read.
QStringList batchesUsed();

// Draws `figure` from the batches (keyed by name) into `path`.
bool renderComparison(const ComparisonFigure& figure, const QMap<QString, Batch>& batches,
                      const QString& path, QString* error);

// The legend text of `curve` with the batch's reproduction numbers filled in.
QString curveLabel(const Curve& curve, const Batch& batch);

// Title line of a Michigan figure: names the population the batches really had.
QString michiganTitle(const ComparisonFigure& figure, const QMap<QString, Batch>& batches);
