#pragma once

#include <QString>
#include <QVector>

// One row of the load dialog and one curve of the comparison plot.
struct SavedResult {
    QString name;           // the plot name, the curve's legend text
    QVector<double> values; // the series read from the row's file; empty until one with data
    bool include = false;   // the row takes part in the next comparison plot
};
