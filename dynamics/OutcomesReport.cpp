/*
 * Turns a batch's run outcomes into a CSV table and a summary of spreads over the runs, and reads
 * both back. The table is written run by run; reading it keeps only the totals over regions and
 * age groups, in the same per-run form that outcomesTableOf builds from a batch in memory.
 * compareOutcomes pairs such a table with a batch by run number and gives the spread of the
 * differences. Two static lists, summaryRows and compared, decide which figures the summary and
 * the comparison hold, so the functions that loop over them stay in step.
 */
#include "OutcomesReport.h"

#include <QRegularExpression>

#include <QIODevice>

#include <algorithm>

namespace {

// Inner quotes are doubled before the outer ones are added, so a "b", c becomes "a ""b"", c".
// readOutcomesCsv undoes this for the values of the settings lines.
QString field(const QString& text)
{
    // Quoted only where RFC 4180 asks for it.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString number(double value, int decimals)
{
    // The C locale's decimal point, whatever the user's.
    return QString::number(value, 'f', decimals);
}

} // namespace

bool writeOutcomesCsv(QIODevice& out, const BatchRecord& batch, const BatchSettings& settings)
{
    QByteArray text;
    const auto line = [&text](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << field(f);
        text += quoted.join(QLatin1Char(',')).toUtf8();
        text += "\r\n";
    };
    for (const BatchSetting& s : settings)
        line({QStringLiteral("# ") + s.name, s.value});
    line({QStringLiteral("run"), QStringLiteral("day"), QStringLiteral("region"),
          QStringLiteral("age_group"), QStringLiteral("measure"), QStringLiteral("value")});
    // write() returns the bytes taken, or -1 on failure, so both a short and a failed write make
    // the result false.
    bool whole = out.write(text) == text.size();
    for (const RunRecord& run : batch.runs) {
        if (!run.completed || run.outcomes.empty())
            continue;
        const RunOutcomes& o = run.outcomes;
        const QString r = QString::number(run.runNumber);
        // Every series of the run once, then its rows day by day.
        std::vector<std::vector<long long>> series;
        // The last step of both loops, one past the real indices, asks for the total (-1). With 2
        // regions and 5 age groups this gives 3 * 6 = 18 sets of measures.
        for (int region = 0; region <= o.regions(); ++region)
            for (int group = 0; group <= AgeGroupCount; ++group)
                for (const MeasureInfo& m : measureTable())
                    series.push_back(o.daily(m.measure, region == o.regions() ? -1 : region,
                                             group == AgeGroupCount ? -1 : group));
        // One run at a time: the table of a long batch never sits whole in memory.
        text.clear();
        for (int day = 1; day <= o.days(); ++day) {
            const QString d = QString::number(day);
            // Walks through `series` in the order it was filled, so these loops must keep the same
            // nesting of region, group and measure as the ones above; otherwise values land under
            // the wrong names.
            std::size_t next = 0;
            for (int region = 0; region <= o.regions(); ++region) {
                const QString regionName =
                    region == o.regions() ? QStringLiteral("all") : QString::number(region);
                for (int group = 0; group <= AgeGroupCount; ++group) {
                    const QString groupName =
                        QLatin1String(ageGroupName(group == AgeGroupCount ? -1 : group));
                    for (const MeasureInfo& m : measureTable())
                        line({r, d, regionName, groupName, QLatin1String(m.name),
                              QString::number(series[next++][std::size_t(day - 1)])});
                }
            }
        }
        // Once a write has fallen short, the && keeps later runs from being written after the gap.
        whole = whole && out.write(text) == text.size();
    }
    return whole;
}

OutcomeSpread outcomeSpreadOf(const std::vector<double>& perRun)
{
    OutcomeSpread s;
    // min_element and max_element return the end iterator for an empty vector, which must not be
    // dereferenced, so no runs give a spread of zeros.
    if (perRun.empty())
        return s;
    s.median = quantileOf(perRun, 0.5);
    s.p10 = quantileOf(perRun, 0.1);
    s.p90 = quantileOf(perRun, 0.9);
    s.lowest = *std::min_element(perRun.begin(), perRun.end());
    s.highest = *std::max_element(perRun.begin(), perRun.end());
    return s;
}

// Each run passing the filter adds one entry to every vector, and each spread is then taken on its
// own. The median peak day and the median peak height may therefore come from different runs.
OutcomeSummary summarizeOutcomes(const BatchRecord& batch, double bedsPer100k)
{
    OutcomeSummary summary;
    summary.bedsPer100k = bedsPer100k;
    std::vector<double> attack, peakDay, peakHeight, symptomatic, admissions, peakBeds, share, over,
        absent;
    for (const RunRecord& run : batch.runs) {
        if (!run.completed || run.outcomes.empty() || run.population <= 0)
            continue;
        const RunOutcomes& o = run.outcomes;
        // Left unrounded: 245 beds per 100,000 for 50,000 people are 122.5, so 122 in hospital is
        // within capacity and 123 is a day over it.
        const double beds = bedsPer100k * run.population / 100000.0;
        // `top` starts below zero so that day 1 is taken even without infections: a run with none
        // has its peak on day 1 at height 0. The table is not empty, so there is at least one day
        // and the -1 does not reach the summary.
        long long top = -1, cases = 0, admitted = 0, most = 0, lost = 0;
        int topDay = 0, overDays = 0;
        for (int d = 1; d <= o.days(); ++d) {
            const long long fresh = o.value(d, -1, Measure::NewInfections, -1);
            // Strictly greater, so of several days with the same highest count the earliest is the
            // peak day.
            if (fresh > top) {
                top = fresh;
                topDay = d;
            }
            cases += o.value(d, -1, Measure::NewSymptomatic, -1);
            admitted += o.value(d, -1, Measure::HospitalAdmissions, -1);
            const long long inHospital = o.value(d, -1, Measure::InHospital, -1);
            most = std::max(most, inHospital);
            overDays += inHospital > beds ? 1 : 0;
            // A day of work or school lost is a weekday's (run day d is a
            // weekend day when d mod 7 is 6 or 0).
            if (d % 7 != 6 && d % 7 != 0)
                lost += o.value(d, -1, Measure::Absent, -1);
        }
        // The cumulative value of the last day counts a person once, even if infected with both
        // viruses: 12,000 of 40,000 people give 30 %.
        attack.push_back(100.0 * o.value(o.days(), -1, Measure::CumulativeInfected, -1) /
                         run.population);
        peakDay.push_back(topDay);
        peakHeight.push_back(double(top));
        symptomatic.push_back(double(cases));
        admissions.push_back(double(admitted));
        peakBeds.push_back(double(most));
        // Guards the division when no beds are set; the share is then 0, while days with anyone in
        // hospital still count as over capacity.
        share.push_back(beds > 0 ? 100.0 * most / beds : 0);
        over.push_back(overDays);
        absent.push_back(double(lost));
    }
    summary.runs = static_cast<int>(attack.size());
    summary.attackRate = outcomeSpreadOf(attack);
    summary.peakDay = outcomeSpreadOf(peakDay);
    summary.peakHeight = outcomeSpreadOf(peakHeight);
    summary.symptomatic = outcomeSpreadOf(symptomatic);
    summary.admissions = outcomeSpreadOf(admissions);
    summary.peakBeds = outcomeSpreadOf(peakBeds);
    summary.peakBedShare = outcomeSpreadOf(share);
    summary.daysOverCapacity = outcomeSpreadOf(over);
    summary.workdaysLost = outcomeSpreadOf(absent);
    return summary;
}

namespace {

// The rows of the summary, in the order a planner reads them.
struct SummaryRow {
    const char* label;
    const char* key;
    // A pointer to the member, so one loop over the rows can reach each spread of whatever summary
    // it is given.
    const OutcomeSpread OutcomeSummary::*spread;
    int decimals;
};
// This list drives the `#` lines, the plain table, the figures and the reading back.
// summaryFromLines requires a line for each key, so adding or renaming a row makes it return false
// for tables saved before.
const SummaryRow summaryRows[] = {
    {"Attack rate, %", "attack_rate_percent", &OutcomeSummary::attackRate, 2},
    {"Peak day", "peak_day", &OutcomeSummary::peakDay, 1},
    {"Peak new infections", "peak_new_infections", &OutcomeSummary::peakHeight, 1},
    {"Symptomatic cases", "symptomatic_cases", &OutcomeSummary::symptomatic, 1},
    {"Hospital admissions", "hospital_admissions", &OutcomeSummary::admissions, 1},
    {"Peak beds in use", "peak_beds_in_use", &OutcomeSummary::peakBeds, 1},
    {"Peak beds, % of beds", "peak_beds_percent_of_beds", &OutcomeSummary::peakBedShare, 2},
    {"Days over capacity", "days_over_capacity", &OutcomeSummary::daysOverCapacity, 1},
    {"Workdays lost", "workdays_lost", &OutcomeSummary::workdaysLost, 1},
};

// Gives text such as "30.00 (25.00 to 36.00) [22.00 to 41.00]". The pattern in summaryFromLines
// has to match this form, including the part from medianAndRange, so change them together.
QString spreadText(const OutcomeSpread& v, int decimals)
{
    return QStringLiteral("%1 [%2 to %3]")
        .arg(medianAndRange(v, decimals), number(v.lowest, decimals), number(v.highest, decimals));
}

} // namespace

QString medianAndRange(const OutcomeSpread& v, int decimals)
{
    return QStringLiteral("%1 (%2 to %3)")
        .arg(number(v.median, decimals), number(v.p10, decimals), number(v.p90, decimals));
}

// Works on a local summary and copies it out only when each line has been read, so the caller's
// summary is unchanged on false. Figures come back as rounded in the text: 244.6 beds per 100,000
// are written as 245 and read as 245.
bool summaryFromLines(const BatchSettings& lines, OutcomeSummary& summary)
{
    OutcomeSummary s;
    bool ok = false;
    s.runs = settingValue(lines, QStringLiteral("outcome_runs")).toInt(&ok);
    if (!ok)
        return false;
    s.bedsPer100k = settingValue(lines, QStringLiteral("outcome_beds_per_100k")).toDouble(&ok);
    if (!ok)
        return false;
    // "median (p10 to p90) [lowest to highest]"
    static const QRegularExpression figure(QStringLiteral(
        "^(-?[0-9.]+) \\((-?[0-9.]+) to (-?[0-9.]+)\\) \\[(-?[0-9.]+) to (-?[0-9.]+)\\]$"));
    for (const SummaryRow& row : summaryRows) {
        const QRegularExpressionMatch m =
            figure.match(settingValue(lines, QStringLiteral("outcome_") + QLatin1String(row.key)));
        if (!m.hasMatch())
            return false;
        // The rows point to const members because the other users only read. Casting that away is
        // allowed here since `s` itself is not const.
        OutcomeSpread& v = s.*const_cast<OutcomeSpread OutcomeSummary::*>(row.spread);
        // The captures follow the order of the fields in OutcomeSpread: median, p10, p90, lowest,
        // highest.
        v = {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
             m.captured(4).toDouble(), m.captured(5).toDouble()};
    }
    summary = s;
    return true;
}

std::vector<SummaryFigure> summaryFigures(const OutcomeSummary& s)
{
    std::vector<SummaryFigure> figures;
    // The label and key point to string literals, so they stay valid after the summary is gone.
    for (const SummaryRow& row : summaryRows)
        figures.push_back({row.label, row.key, s.*row.spread, row.decimals});
    return figures;
}

BatchSettings outcomesLines(const OutcomeSummary& s)
{
    BatchSettings lines;
    lines.append({QStringLiteral("outcome_runs"), QString::number(s.runs)});
    lines.append({QStringLiteral("outcome_beds_per_100k"), number(s.bedsPer100k, 0)});
    for (const SummaryRow& row : summaryRows)
        lines.append({QStringLiteral("outcome_") + QLatin1String(row.key),
                      spreadText(s.*row.spread, row.decimals)});
    return lines;
}

QStringList outcomesTable(const OutcomeSummary& s)
{
    QStringList lines;
    lines << QStringLiteral("Outcomes of %1 run(s): median (10th to 90th percentile) [lowest "
                            "to highest]; beds: %2 per 100,000 people")
                 .arg(s.runs)
                 .arg(number(s.bedsPer100k, 0));
    // The negative width pads the label on the right to 26 characters, which lines up the figures.
    // The label is filled in before the second arg() looks for its marker, so a label may contain
    // a % but not one followed by a digit.
    for (const SummaryRow& row : summaryRows)
        lines << QStringLiteral("  %1 %2")
                     .arg(QLatin1String(row.label), -26)
                     .arg(spreadText(s.*row.spread, row.decimals));
    return lines;
}

// On failure `error` is set, but the settings and any rows read before the bad line stay in the
// table, so callers must look at `error` first.
OutcomesTable readOutcomesCsv(const QByteArray& bytes)
{
    OutcomesTable table;
    const QList<QByteArray> lines = bytes.split('\n');
    int i = 0;
    for (; i < lines.size() && lines[i].startsWith('#'); ++i) {
        // "# name,value": a value with a comma is quoted.
        const QByteArray line = lines[i].trimmed();
        // The name ends at the first comma: in "# seed,42" the comma is at 6, so mid(1, 5) gives "
        // seed", trimmed to "seed", and the rest is the value.
        const int comma = line.indexOf(',');
        QString value = QString::fromUtf8(line.mid(comma + 1));
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value =
                value.mid(1, value.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        table.settings.append({QString::fromUtf8(line.mid(1, comma - 1)).trimmed(), value});
    }
    // trimmed() drops the carriage return that splitting at the line feed leaves behind. The
    // columns must be exactly these, as the rows below are read by position.
    if (i >= lines.size() || lines[i].trimmed() != "run,day,region,age_group,measure,value") {
        table.error = QStringLiteral("it is not an outcomes table (no header "
                                     "run,day,region,age_group,measure,value after its # lines)");
        return table;
    }
    for (++i; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split(',');
        bool runOk = false, dayOk = false, valueOk = false;
        // value() gives an empty field where the row is too short, so the conversions can run
        // before the number of fields is checked.
        const int run = f.value(0).toInt(&runOk);
        const int day = f.value(1).toInt(&dayOk);
        const long long value = f.value(5).toLongLong(&valueOk);
        int measure = -1;
        for (const MeasureInfo& m : measureTable())
            if (f.value(4) == m.name)
                measure = static_cast<int>(m.measure);
        // The limit on the day also bounds the resize below, so one row cannot ask for an enormous
        // series. Rows skipped later are checked too, and the line reported counts from 1 with the
        // settings and header included.
        if (f.size() != 6 || !runOk || !dayOk || !valueOk || run < 0 || day < 1 || day > 100000) {
            table.error = QStringLiteral("line %1 is not a row of six fields (run, day, region, "
                                         "age group, measure, value)")
                              .arg(i + 1);
            return table;
        }
        // Only the totals are compared; a measure of another version is passed by.
        if (measure < 0 || f[2] != "all" || f[3] != "all")
            continue;
        // Creates the run at its first total row, so a table with rows only for single regions or
        // age groups ends up with no run. Rows may come in any order: missing days are 0, and a
        // repeated row replaces the earlier value.
        std::vector<long long>& days = table.runs[run][std::size_t(measure)];
        if (int(days.size()) < day)
            days.resize(std::size_t(day), 0);
        days[std::size_t(day - 1)] = value;
    }
    if (table.runs.empty())
        table.error = QStringLiteral("it holds no run");
    return table;
}

namespace {

// The outcomes a planner compares, as the summary gives them, from a run's
// totals day by day.
struct Compared {
    const char* name;
    // A plain function pointer, which works because the lambdas in the list capture nothing.
    double (*of)(const std::array<std::vector<long long>, MeasureCount>&);
};

double total(const std::vector<long long>& days)
{
    double sum = 0;
    for (long long v : days)
        sum += double(v);
    return sum;
}

// Entry d belongs to run day d + 1, so entries 5 and 6 are the first weekend; 10 people absent on
// each of 7 days give 50. The rule must stay the same as in summarizeOutcomes, or the two figures
// for workdays lost would differ.
double weekdays(const std::vector<long long>& days)
{
    double sum = 0;
    for (std::size_t d = 0; d < days.size(); ++d)
        if ((d + 1) % 7 != 6 && (d + 1) % 7 != 0)
            sum += double(days[d]);
    return sum;
}

// A measure that an earlier table lacks is an empty series, which counts as 0 here as it does in
// the sums.
double peak(const std::vector<long long>& days)
{
    return days.empty() ? 0 : double(*std::max_element(days.begin(), days.end()));
}

using Totals = std::array<std::vector<long long>, MeasureCount>;
const Compared compared[] = {
    {"People infected", [](const Totals& t) { return total(t[int(Measure::NewInfections)]); }},
    {"Symptomatic cases", [](const Totals& t) { return total(t[int(Measure::NewSymptomatic)]); }},
    {"Hospital admissions",
     [](const Totals& t) { return total(t[int(Measure::HospitalAdmissions)]); }},
    {"Peak beds in use", [](const Totals& t) { return peak(t[int(Measure::InHospital)]); }},
    {"Workdays lost", [](const Totals& t) { return weekdays(t[int(Measure::Absent)]); }},
};

// daily() with its default arguments gives the totals over regions and age groups for the recorded
// days, the same form readOutcomesCsv builds, so the functions in `compared` work on either side.
Totals totalsOf(const RunOutcomes& o)
{
    Totals t;
    for (const MeasureInfo& m : measureTable())
        t[std::size_t(m.measure)] = o.daily(m.measure);
    return t;
}

} // namespace

// Runs are paired by number alone, so the caller has to see to it that seed and days agree. With
// 1,200 infected there, 900 here and 50,000 people, 300 are averted: 600 per 100,000 and 25 %. A
// negative figure means more in this batch.
OutcomesComparison compareOutcomes(const OutcomesTable& earlier, const BatchRecord& batch)
{
    OutcomesComparison c;
    std::vector<std::vector<double>> number(std::size(compared)), per100k(std::size(compared)),
        percent(std::size(compared));
    for (const RunRecord& run : batch.runs) {
        if (!run.completed || run.outcomes.empty() || run.population <= 0)
            continue;
        const auto partner = earlier.runs.find(run.runNumber);
        if (partner == earlier.runs.end())
            continue;
        const Totals here = totalsOf(run.outcomes);
        for (std::size_t i = 0; i < std::size(compared); ++i) {
            const double there = compared[i].of(partner->second);
            const double averted = there - compared[i].of(here);
            number[i].push_back(averted);
            per100k[i].push_back(averted * 100000.0 / run.population);
            // Without any cases there, a percentage has no meaning, so the pair is left out; the
            // spread in percent may rest on fewer pairs than the other two.
            if (there > 0)
                percent[i].push_back(100.0 * averted / there);
        }
        ++c.pairs;
    }
    if (c.pairs == 0) {
        c.error = QStringLiteral("no run of this batch has a partner in the earlier table");
        return c;
    }
    for (std::size_t i = 0; i < std::size(compared); ++i)
        c.outcomes.push_back({compared[i].name, outcomeSpreadOf(number[i]),
                              outcomeSpreadOf(per100k[i]), outcomeSpreadOf(percent[i]),
                              !percent[i].empty()});
    return c;
}

// Stops at the shorter of the two lists. Runs are marked completed so that the filters of the
// summary and the tables let them through; a run with empty outcomes is still passed over there.
BatchRecord runsWithOutcomes(const BatchCurves& curves, const std::vector<RunOutcomes>& outcomes)
{
    BatchRecord runs;
    for (std::size_t i = 0; i < outcomes.size() && i < curves.runs.size(); ++i) {
        RunRecord run;
        run.runNumber = curves.runs[i].runNumber;
        run.completed = true;
        run.population = curves.runs[i].population;
        run.populationDigest = curves.runs[i].populationDigest;
        run.interventionDays = curves.runs[i].interventionDays;
        run.outcomes = outcomes[i];
        runs.runs.push_back(std::move(run));
    }
    return runs;
}

// `error` stays empty even when no run qualifies; compareOutcomes then reports that it found no
// pairs.
OutcomesTable outcomesTableOf(const BatchRecord& batch, const BatchSettings& settings)
{
    OutcomesTable table;
    table.settings = settings;
    for (const RunRecord& run : batch.runs)
        if (run.completed && !run.outcomes.empty())
            table.runs[run.runNumber] = totalsOf(run.outcomes);
    return table;
}

QStringList comparisonTable(const OutcomesComparison& c)
{
    QStringList lines;
    lines << QStringLiteral("Averted, there minus here, over %1 paired run(s): median (10th to "
                            "90th percentile)")
                 .arg(c.pairs);
    const auto spread = [](const OutcomeSpread& v, int decimals) {
        return QStringLiteral("%1 (%2 to %3)")
            .arg(number(v.median, decimals), number(v.p10, decimals), number(v.p90, decimals));
    };
    // When the comparison failed there are no outcomes, and only the heading with 0 pairs is
    // returned.
    for (const OutcomeDifference& d : c.outcomes)
        lines << QStringLiteral("  %1 %2; per 100,000 people %3; %4")
                     .arg(QLatin1String(d.name), -20)
                     .arg(spread(d.number, 1), spread(d.per100k, 1),
                          d.hasPercent ? spread(d.percent, 1) + QStringLiteral(" %")
                                       : QStringLiteral("none in the earlier batch"));
    return lines;
}
