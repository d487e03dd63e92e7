/*
 * Keeps a run's daily counts by region, measure and age group in one flat vector and answers for
 * single cells, totals and whole series. OutcomesRecorder copies a city's tally into the table at
 * the last hour of the day; value() and daily() later add up the cells asked for. The cumulative
 * measure has no cells of its own: it is summed from the new infections on reading. measureTable()
 * and ageGroupName() supply the names the written table uses.
 */
#include "Outcomes.h"

#include "../model/City.h"

#include <algorithm>

// readOutcomesCsv finds a measure by the short name given here, so after a change to one, rows
// saved under the old name are skipped.
const std::array<MeasureInfo, MeasureCount>& measureTable()
{
    static const std::array<MeasureInfo, MeasureCount> table{{
        {Measure::NewInfections, "new_infections", "New infections (either virus)",
         "people infected for the first time that day, with either virus or both; a later "
         "infection with the other virus is not counted again, so the days add up to the "
         "run files' cumulative either-virus totals"},
        {Measure::NewInfectionsV1, "new_infections_v1", "New infections, virus 1",
         "infections with virus 1 that day, a person's first infection or a second one "
         "after virus 2"},
        {Measure::NewInfectionsV2, "new_infections_v2", "New infections, virus 2",
         "infections with virus 2 that day, a person's first infection or a second one "
         "after virus 1"},
        {Measure::NewSymptomatic, "new_symptomatic", "New symptomatic cases",
         "infections of that day (either virus, first or second; both viruses passed on at "
         "once are one) that give their person symptoms"},
        {Measure::NewAsymptomatic, "new_asymptomatic", "New infections without symptoms",
         "infections of that day (either virus, first or second; both viruses passed on at "
         "once are one) that leave their person without symptoms"},
        {Measure::Absent, "absent", "Kept home by illness",
         "people whose illness kept them home that day (absenteeism on): a day of work or "
         "school lost on a weekday; people in hospital are counted too"},
        {Measure::InHospital, "in_hospital", "In hospital",
         "people in hospital that day (absenteeism with hospitalization): beds in use"},
        {Measure::HospitalAdmissions, "hospital_admissions", "Hospital admissions",
         "people admitted to hospital that day, who were not in hospital the day before"},
        {Measure::CumulativeInfected, "cumulative_infected", "Infected so far",
         "people infected for the first time from day 1 to that day (the running sum of "
         "new_infections)"},
    }};
    return table;
}

const char* ageGroupName(int group)
{
    static const char* const names[AgeGroupCount] = {"0-4", "5-17", "18-49", "50-64", "65+"};
    return group >= 0 && group < AgeGroupCount ? names[group] : "all";
}

RunOutcomes::RunOutcomes(int days, int regions)
    : m_days(days), m_regions(regions),
      m_values(std::size_t(days) * std::size_t(regions) * CountedMeasures * AgeGroupCount, 0)
{
}

// The day varies slowest, then region, measure and age group. With 2 regions, day 2 of region 1 is
// block (2 - 1) * 2 + 1 = 3, counted from 0. Nothing is checked here, so callers must pass a day
// from 1 and indices within the table.
int& RunOutcomes::at(int day, int region, int measure, int ageGroup)
{
    return m_values[((std::size_t(day - 1) * std::size_t(m_regions) + std::size_t(region)) *
                         CountedMeasures +
                     std::size_t(measure)) *
                        AgeGroupCount +
                    std::size_t(ageGroup)];
}

int RunOutcomes::get(int day, int region, int measure, int ageGroup) const
{
    return const_cast<RunOutcomes*>(this)->at(day, region, measure, ageGroup);
}

RunOutcomes RunOutcomes::fromCounts(int days, int regions, std::vector<int> counts)
{
    RunOutcomes o;
    // at() computes positions from the dimensions, so the size has to fit them exactly; otherwise
    // the still empty table goes back.
    if (days <= 0 || regions <= 0 ||
        counts.size() != std::size_t(days) * std::size_t(regions) * CountedMeasures * AgeGroupCount)
        return o;
    o.m_days = days;
    o.m_regions = regions;
    o.m_values = std::move(counts);
    return o;
}

void RunOutcomes::record(int day, int region, const OutcomeTally& tally)
{
    if (day < 1 || region < 0 || region >= m_regions)
        return;
    // A city that became active late runs past the batch's days, as the run
    // files do: the table grows a day at a time.
    if (day > m_days) {
        // Growing at the end leaves earlier days in place, because the day is the outermost index;
        // days skipped on the way read as 0.
        m_days = day;
        m_values.resize(
            std::size_t(m_days) * std::size_t(m_regions) * CountedMeasures * AgeGroupCount, 0);
    }
    for (int m = 0; m < CountedMeasures; ++m)
        for (int g = 0; g < AgeGroupCount; ++g)
            at(day, region, m, g) = tally.n[std::size_t(m)][std::size_t(g)];
}

long long RunOutcomes::value(int day, int region, Measure m, int ageGroup) const
{
    if (day < 1 || day > m_days)
        return 0;
    if (m == Measure::CumulativeInfected) {
        long long sum = 0;
        for (int d = 1; d <= day; ++d)
            sum += value(d, region, Measure::NewInfections, ageGroup);
        return sum;
    }
    const int measure = static_cast<int>(m);
    long long sum = 0;
    for (int r = region < 0 ? 0 : region; r < (region < 0 ? m_regions : region + 1); ++r)
        for (int g = ageGroup < 0 ? 0 : ageGroup; g < (ageGroup < 0 ? AgeGroupCount : ageGroup + 1);
             ++g)
            sum += get(day, r, measure, g);
    return sum;
}

std::vector<long long> RunOutcomes::daily(Measure m, int region, int ageGroup, int days) const
{
    const int n = days < 0 ? m_days : days;
    std::vector<long long> values(std::size_t(std::max(n, 0)), 0);
    // The running sum is kept here because asking value() for the cumulative measure would add up
    // from day 1 again for each day. New infections of 3, 5 and 2 with `days` 5 give 3, 8, 10, 10,
    // 10: past the last recorded day the sum stays level, whereas value() gives 0 there.
    const bool cumulative = m == Measure::CumulativeInfected;
    long long sum = 0;
    for (int d = 1; d <= n; ++d) {
        const long long v = value(d, region, cumulative ? Measure::NewInfections : m, ageGroup);
        sum += v;
        values[std::size_t(d - 1)] = cumulative ? sum : v;
    }
    return values;
}

void OutcomesRecorder::hourCounted(const City& city, int hour, int day)
{
    if (hour == 23)
        m_outcomes.record(day, city.index, city.outcomes);
}
