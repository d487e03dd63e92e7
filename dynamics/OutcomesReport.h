#pragma once

#include "Batch.h"
#include "BatchReport.h"

#include <QString>
#include <QStringList>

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
// The summary as a small table of plain text.
QStringList outcomesTable(const OutcomeSummary& summary);
