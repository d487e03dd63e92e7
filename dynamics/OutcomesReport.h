#pragma once

#include "Batch.h"
#include "BatchReport.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

class QIODevice;

// The planners' outcomes of a batch: the tidy table of every measure by run,
// day, region and age group, and the summary a planner reads.

// The tidy table (RFC 4180, CRLF line ends, UTF-8, decimal points): `#` lines
// with the settings first, then the header run,day,region,age_group,measure,
// value and one row per completed run, day, region (0, 1, … and "all"), age
// group ("0-4" … "65+" and "all") and measure. Returns false when the device
// did not take it all.
bool writeOutcomesCsv(QIODevice& out, const BatchRecord& batch, const BatchSettings& settings);

// One outcome over the completed runs: the median, the 10th to 90th
// percentile and the lowest and highest run.
struct OutcomeSpread {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
    double lowest = 0;
    double highest = 0;
};
OutcomeSpread outcomeSpreadOf(const std::vector<double>& perRun);

// Hospital beds available to the model's population: per 100,000 people.
// Michigan's staffed community-hospital beds (AHA 2022): see data/README.md.
constexpr double DefaultBedsPer100k = 245;

struct OutcomeSummary {
    int runs = 0;
    double bedsPer100k = DefaultBedsPer100k;
    OutcomeSpread attackRate;       // % of the population infected (either virus)
    OutcomeSpread peakDay;          // day of the most new infections
    OutcomeSpread peakHeight;       // new infections on that day
    OutcomeSpread symptomatic;      // symptomatic cases over the days
    OutcomeSpread admissions;       // hospital admissions over the days
    OutcomeSpread peakBeds;         // most people in hospital on one day
    OutcomeSpread peakBedShare;     // that, in % of the beds
    OutcomeSpread daysOverCapacity; // days with more in hospital than beds
    OutcomeSpread workdaysLost;     // weekday person-days kept home by illness
};
// The summary of the completed runs that carry outcomes.
OutcomeSummary summarizeOutcomes(const BatchRecord& batch, double bedsPer100k);
// The summary's figures in the order a planner reads them: a label, the key
// of its `#` line, its spread and the decimals it is shown with.
struct SummaryFigure {
    const char* label;
    const char* key;
    OutcomeSpread spread;
    int decimals;
};
std::vector<SummaryFigure> summaryFigures(const OutcomeSummary& summary);
// "median (10th to 90th percentile)", as the summary writes a figure.
QString medianAndRange(const OutcomeSpread& v, int decimals);
// The summary back from its `#` lines (outcomesLines), as an earlier table
// gives them; false when they are not all there or do not read.
bool summaryFromLines(const BatchSettings& lines, OutcomeSummary& summary);
// The summary as a small table of plain text.
QStringList outcomesTable(const OutcomeSummary& summary);
// The summary as `#` lines of a table: "outcome_attack_rate_percent" and the
// others, each "median (10th to 90th percentile) [lowest to highest]".
BatchSettings outcomesLines(const OutcomeSummary& summary);

// An earlier batch's outcomes table read back: its `#` settings and, per run,
// each measure summed over regions and age groups, day by day.
struct OutcomesTable {
    BatchSettings settings;
    // run number -> measure -> values of days 1, 2, …
    std::map<int, std::array<std::vector<long long>, MeasureCount>> runs;
    QString error; // empty when the table was read whole
};
OutcomesTable readOutcomesCsv(const QByteArray& bytes);

// Two batches of the same seed, runs and days paired run by run: for each
// outcome, per paired run, the earlier batch's value minus this one's (what
// the change averted), per 100,000 people of this batch's run and in % of
// the earlier value, each with its spread over the pairs.
struct OutcomeDifference {
    const char* name = "";
    OutcomeSpread number;
    OutcomeSpread per100k;
    OutcomeSpread percent;
    bool hasPercent = false; // false when the earlier batch had none of it
};
struct OutcomesComparison {
    int pairs = 0;
    std::vector<OutcomeDifference> outcomes;
    QString error;
};
OutcomesComparison compareOutcomes(const OutcomesTable& earlier, const BatchRecord& batch);
// The completed runs of a batch's curves that have their outcomes
// (outcomes[i] belongs to curves.runs[i]), as the summary, the tables and
// the comparisons read them:
// what the window keeps of a batch, made a record again.
BatchRecord runsWithOutcomes(const BatchCurves& curves, const std::vector<RunOutcomes>& outcomes);
// A batch's own runs as an earlier table would give them (totals by day), to
// compare two batches held in memory.
OutcomesTable outcomesTableOf(const BatchRecord& batch, const BatchSettings& settings);
QStringList comparisonTable(const OutcomesComparison& comparison);
