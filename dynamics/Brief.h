#pragma once

#include "Batch.h"
#include "BatchReport.h"
#include "OutcomesReport.h"

#include "../model/Settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A planner's brief: a few scenarios side by side with the summary of their
// outcomes, what each averted against the first, plots with their spread,
// the settings in words and the caveats. Made here from the batches; drawn
// and written as HTML or PDF by the layer that has plots and pages
// (results/BriefDocument.*).

// One scenario of a brief, as its maker hands it in.
struct BriefInput {
    QString name;      // the scenario's name, or what it ran
    QString file;      // the scenario file or table it came from, or empty
    Settings settings; // what made it
    OutcomeSummary summary;
    // Its runs with their outcomes (completed ones), when they are at hand;
    // a scenario read back from a table has its summary and curves only.
    BatchRecord runs;
    BatchCurves curves;
    int population = 0; // the mean over the runs, for the beds
    // For a scenario read back from tables: its runs' totals (an outcomes
    // table), against which the others are paired when it comes first.
    OutcomesTable table;
};

// A line of a plot: a mean day by day and, where the runs are at hand, the
// band of the 10th to 90th percentile (or lowest to highest) around it.
struct BriefLine {
    QString name;
    int colour = 0; // the scenario's number, or the age group's
    bool dashed = false;
    std::vector<double> mean; // day 1 first
    std::vector<double> low;
    std::vector<double> high;
};

struct BriefPlot {
    QString title;
    QString yLabel;
    std::vector<BriefLine> lines;
    double capacity = -1; // a level to draw across (the beds), or -1
    QString capacityName;
    int days = 0;
};

// A paired comparison of a scenario with the first, run by run.
struct BriefComparison {
    QString title; // "B against A"
    OutcomesComparison outcomes;
    QString note; // said when the two were not the same people, or why no pairs
};

struct Brief {
    QString title;
    QString made; // the date
    QString version;
    QString inputChecksum;
    std::vector<BriefInput> scenarios;
    std::vector<BriefComparison> comparisons;
    std::vector<BriefPlot> plots;
    double bedsPer100k = DefaultBedsPer100k;
};

// The brief of these scenarios (the first is the one the others are held
// against), with their comparisons and plots worked out.
Brief makeBrief(std::vector<BriefInput> scenarios, double bedsPer100k, const QString& version,
                const QString& inputChecksum);

// A scenario's summary of a batch held in memory.
BriefInput briefInputOf(const QString& name, const QString& file, const Settings& settings,
                        const BatchRecord& batch, double bedsPer100k);

// A scenario's settings in words: the viruses, the contacts, the
// interventions with their timeline, the population.
QString settingsInWords(const Settings& k);
// The line that repeats a scenario: seed, runs, days and where it came from.
QString reproducibilityLine(const BriefInput& s);
// What every brief says of the model's limits.
QStringList briefCaveats();

// The brief as one HTML page. Each plot's picture is named by `imageSource`
// (plot number -> the src of its <img>): a data: URI for a page that stands
// alone, a resource name for a document that holds the images itself.
// `imageWidth` is the width the pictures are shown at, in CSS pixels.
QString briefHtml(const Brief& brief, const std::function<QString(int)>& imageSource,
                  int imageWidth = 720);
