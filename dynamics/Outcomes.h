#pragma once

#include "RunObserver.h"

#include "../model/OutcomeTally.h"

#include <array>
#include <vector>

class QString;

struct MeasureInfo {
    Measure measure;
    const char* name;   // the column value of the outcomes table
    const char* label;  // for a person: a legend, a chooser
    const char* counts; // what one unit is, for the documentation
};
const std::array<MeasureInfo, MeasureCount>& measureTable();
const char* ageGroupName(int group); // "0-4", "5-17", "18-49", "50-64", "65+"; "all" else

// A run's outcomes: every measure for every day, region and age group.
class RunOutcomes {
public:
    RunOutcomes() = default;
    // Room for `days` days; a run that goes on longer grows it.
    RunOutcomes(int days, int regions);

    // The days recorded: the batch's, or more when a city became active late.
    int days() const { return m_days; }
    int regions() const { return m_regions; }
    bool empty() const { return m_values.empty(); }
    // Day d from 1; region -1 and age group -1 are the totals ("all").
    long long value(int day, int region, Measure m, int ageGroup) const;
    // The values of days 1 to `days` (all recorded days when -1; 0 for a day
    // not recorded), entry d - 1 for day d: what plots, comparisons and the
    // table read, a running sum for the cumulative measure.
    std::vector<long long> daily(Measure m, int region = -1, int ageGroup = -1,
                                 int days = -1) const;
    // The day's counts of one city, as the step left them.
    void record(int day, int region, const OutcomeTally& tally);

    // The counted values in their order, to hand a run's outcomes from one
    // process to another; fromCounts gives an empty table for counts of the
    // wrong size.
    const std::vector<int>& counts() const { return m_values; }
    static RunOutcomes fromCounts(int days, int regions, std::vector<int> counts);

private:
    int& at(int day, int region, int measure, int ageGroup);
    int get(int day, int region, int measure, int ageGroup) const;
    int m_days = 0;
    int m_regions = 0;
    std::vector<int> m_values;
};

// Fills a run's outcomes from its cities' tallies. A city's tally is read
// at hour 23, as the run's daily totals are, before the day's end clears it.
class OutcomesRecorder final : public RunObserver {
public:
    OutcomesRecorder(int days, int regions) : m_outcomes(days, regions) {}
    RunOutcomes take() { return std::move(m_outcomes); }

    void runStarted(const Simulation&) override {}
    void hourCounted(const City& city, int hour, int day) override;
    void cityDayEnded(const City&) override {}
    void dayEnded(const Simulation&, int) override {}
    void hoursEnded(const Simulation&) override {}
    void generationsClosed(const City&, const GenerationTable&) override {}
    void runEnded(const Simulation&, int) override {}

private:
    RunOutcomes m_outcomes;
};
