#pragma once

#include "dynamics/BatchReport.h"

#include <QJsonObject>
#include <QString>

// A completed batch as the window keeps it: what made it, its runs and the
// averaged series it plotted.
struct BatchResult {
    int number = 0;  // parameter-page results count 1, 2, ... in a session
    QString caption; // the plot caption
    BatchSettings settings;
    QString inputChecksum;
    BatchCurves curves;
    bool overlaid = false;
    // Every setting of the batch, as a scenario file holds them.
    QJsonObject scenario;
    // The scenario's name, or the interventions in force, for file names.
    QString label;
    // The completed runs' outcomes, in the order of curves.runs (empty for
    // a batch too long to keep them).
    std::vector<RunOutcomes> outcomes;
};
