#include "OutcomesReport.h"

#include <QIODevice>

#include <algorithm>

namespace {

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
    bool whole = out.write(text) == text.size();
    for (const RunRecord& run : batch.runs) {
        if (!run.completed || run.outcomes.empty())
            continue;
        const RunOutcomes& o = run.outcomes;
        const QString r = QString::number(run.runNumber);
        // One run at a time: the table of a long batch never sits whole in memory.
        text.clear();
        for (int day = 1; day <= o.days(); ++day) {
            const QString d = QString::number(day);
            for (int region = 0; region <= o.regions(); ++region) {
                const int rg = region == o.regions() ? -1 : region;
                const QString regionName = rg < 0 ? QStringLiteral("all") : QString::number(rg);
                for (int group = 0; group <= AgeGroupCount; ++group) {
                    const int g = group == AgeGroupCount ? -1 : group;
                    const QString groupName = QLatin1String(ageGroupName(g));
                    for (const MeasureInfo& m : measureTable())
                        line({r, d, regionName, groupName, QLatin1String(m.name),
                              QString::number(o.value(day, rg, m.measure, g))});
                }
            }
        }
        whole = whole && out.write(text) == text.size();
    }
    return whole;
}

OutcomeSpread outcomeSpreadOf(const std::vector<double>& perRun)
{
    OutcomeSpread s;
    if (perRun.empty())
        return s;
    s.median = quantileOf(perRun, 0.5);
    s.p10 = quantileOf(perRun, 0.1);
    s.p90 = quantileOf(perRun, 0.9);
    s.lowest = *std::min_element(perRun.begin(), perRun.end());
    s.highest = *std::max_element(perRun.begin(), perRun.end());
    return s;
}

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
        const double beds = bedsPer100k * run.population / 100000.0;
        long long top = -1, cases = 0, admitted = 0, most = 0, lost = 0;
        int topDay = 0, overDays = 0;
        for (int d = 1; d <= o.days(); ++d) {
            const long long fresh = o.value(d, -1, Measure::NewInfections, -1);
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
        attack.push_back(100.0 * o.value(o.days(), -1, Measure::CumulativeInfected, -1) /
                         run.population);
        peakDay.push_back(topDay);
        peakHeight.push_back(double(top));
        symptomatic.push_back(double(cases));
        admissions.push_back(double(admitted));
        peakBeds.push_back(double(most));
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

QStringList outcomesTable(const OutcomeSummary& s)
{
    QStringList lines;
    lines << QStringLiteral("Outcomes of %1 run(s): median (10th to 90th percentile) [lowest "
                            "to highest]; beds: %2 per 100,000 people")
                 .arg(s.runs)
                 .arg(number(s.bedsPer100k, 0));
    const auto row = [&lines](const char* name, const OutcomeSpread& v, int decimals) {
        lines << QStringLiteral("  %1 %2 (%3 to %4) [%5 to %6]")
                     .arg(QLatin1String(name), -26)
                     .arg(number(v.median, decimals), number(v.p10, decimals),
                          number(v.p90, decimals), number(v.lowest, decimals),
                          number(v.highest, decimals));
    };
    row("Attack rate, %", s.attackRate, 2);
    row("Peak day", s.peakDay, 1);
    row("Peak new infections", s.peakHeight, 1);
    row("Symptomatic cases", s.symptomatic, 1);
    row("Hospital admissions", s.admissions, 1);
    row("Peak beds in use", s.peakBeds, 1);
    row("Peak beds, % of beds", s.peakBedShare, 2);
    row("Days over capacity", s.daysOverCapacity, 1);
    row("Workdays lost", s.workdaysLost, 1);
    return lines;
}
