/*
 * Turns the runs of a batch into daily curves, summary figures and a CSV table, and reads such a
 * table back to compare two batches run by run. Cumulative series become new infections per day
 * first; the figures, bands and table all work on those daily counts. A table read back goes
 * through readCsv, then tableProblem, and only then curvesOfTable, which relies on the checks
 * before it. Comparisons match runs by run number, so they mean something only for batches that
 * pairingProblem accepts. Problems are returned as text, and an empty string means there is none.
 */
#include "BatchReport.h"

#include "../model/NumberReader.h"
#include "../model/Scenario.h"
#include "../model/Settings.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <climits>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <numeric>

namespace {

QString number(double value)
{
    // QString::number ignores the locale: always a decimal point.
    return QString::number(value, 'g', 6);
}

QString flag(int value)
{
    return value == 1 ? QStringLiteral("yes") : QStringLiteral("no");
}

// The series {3, 5, 9} gives 3, 2 and 4 new infections for j = 0, 1 and 2, and 0 from j = 3 on,
// where the series has ended.
int newOnDay(const std::vector<int>& cumulative, int j)
{
    if (j >= static_cast<int>(cumulative.size()))
        return 0;
    return j == 0 ? cumulative[0] : cumulative[j] - cumulative[j - 1];
}

// The result has exactly `days` entries whatever the length of the series: {3, 5, 9} over 5 days
// becomes {3, 2, 4, 0, 0}, and a longer series is cut. meanOf and writeCsv index by day without a
// bounds check and depend on this.
std::vector<int> dailyOf(const std::vector<int>& cumulative, int days)
{
    std::vector<int> daily(static_cast<std::size_t>(std::max(days, 0)));
    for (int j = 0; j < days; ++j)
        daily[j] = newOnDay(cumulative, j);
    return daily;
}

// The member pointer picks which curve of each run is averaged. That curve must hold at least
// `days` entries in every run, as those built by dailyOf do. The division drops the fraction:
// counts 1, 1 and 0 average to 0.
std::vector<int> meanOf(const std::vector<RunCurve>& runs, int days,
                        const std::vector<int> RunCurve::*curve)
{
    std::vector<int> mean(static_cast<std::size_t>(std::max(days, 0)), 0);
    // Without runs the mean stays all zeros at full length, and the division below never sees a
    // zero count.
    if (runs.empty())
        return mean;
    for (int j = 0; j < days; ++j) {
        // Summed in 64 bits, since many runs of a large population can pass the range of an int;
        // the mean itself fits again.
        long long sum = 0;
        for (const RunCurve& run : runs)
            sum += (run.*curve)[j];
        mean[j] = static_cast<int>(sum / static_cast<long long>(runs.size()));
    }
    return mean;
}

// Each run is reduced to three numbers first (share infected, peak day, peak height), and the
// spread is taken over those. The mean peak height is therefore the average of the runs' own
// peaks, not the peak of the averaged curve, which is lower when the runs peak on different days.
CurveFigures curveFigures(const std::vector<RunCurve>& runs,
                          const std::vector<int> RunCurve::*curve)
{
    std::vector<double> share;
    std::vector<double> peakDay;
    std::vector<double> peakHeight;
    for (const RunCurve& run : runs) {
        const std::vector<int>& daily = run.*curve;
        // The 0LL start value makes the whole sum run in 64 bits; a plain 0 would add up in int.
        const long long infected = std::accumulate(daily.begin(), daily.end(), 0LL);
        share.push_back(run.population > 0 ? double(infected) / run.population : 0.0);
        // The first day of the highest count; a run without infections peaks on day 0.
        const auto peak = std::max_element(daily.begin(), daily.end());
        // The end test must come first: an empty curve has no element to look at. An all-zero
        // curve does have a maximum, 0, and counts as no peak as well.
        const bool none = peak == daily.end() || *peak <= 0;
        // Days count from 1, so a peak at index 0 is day 1, which keeps day 0 free to mean that
        // there was no peak.
        peakDay.push_back(none ? 0.0 : double(peak - daily.begin() + 1));
        peakHeight.push_back(none ? 0.0 : double(*peak));
    }
    return {spreadOf(share), spreadOf(peakDay), spreadOf(peakHeight)};
}

// One field of a CSV record, quoted when it holds a separator, a quote or a
// line end.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Quotes inside the field are doubled before the outer pair is added, so that csvFields can
    // tell them apart: say "hi" becomes "say ""hi""".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Splits one CSV record (without its line end) into its fields.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    // Inside quotes a comma is ordinary text; outside them it ends the field. The quotes
    // themselves are not kept.
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row stand for one in the text. The second is stepped over here,
                // or the next turn of the loop would take it for the closing quote.
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added after the loop. An empty line thus gives one
    // empty field and never an empty list, which lets readCsv take fields[0] without a check.
    fields << field;
    return fields;
}

long long infectedOver(const RunCurve& run)
{
    return std::accumulate(run.total.begin(), run.total.end(), 0LL);
}

QString figure(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString spreadText(const Spread& s, int decimals)
{
    return QStringLiteral("%1 (%2 to %3)")
        .arg(figure(s.mean, decimals), figure(s.lowest, decimals), figure(s.highest, decimals));
}

// The run of `batch` with this number (the same random table), or null.
const RunCurve* partnerOf(const BatchCurves& batch, int runNumber)
{
    // The pointer refers into batch.runs and holds only as long as that vector is left unchanged.
    // Callers must expect null: a run cut short in one batch has no curve there.
    const auto it = std::find_if(batch.runs.begin(), batch.runs.end(),
                                 [&](const RunCurve& r) { return r.runNumber == runNumber; });
    return it == batch.runs.end() ? nullptr : &*it;
}

} // namespace

// The names double as keys: tableProblem, pairingProblem and drawsDifference look settings up by
// these exact strings, also in tables saved earlier. Renaming one here makes those lookups come
// back empty.
BatchSettings settingsOf(const Settings& k)
{
    // The clamp at the lookup below keeps the index within these three texts: a mode of 5 reads as
    // the last one, a negative mode as "none".
    const char* absenteeism[] = {"none", "absenteeism", "absenteeism with hospitalization"};
    return {
        {QStringLiteral("seed"), QString::number(k.seed)},
        {QStringLiteral("runs"), QString::number(k.runCount)},
        {QStringLiteral("days"), QString::number(k.days)},
        {QStringLiteral("reproduction_number_virus_1"), number(k.reproductionNumberP)},
        {QStringLiteral("reproduction_number_virus_2"), number(k.reproductionNumberS)},
        {QStringLiteral("shedding_profile"),
         k.sheddingProfile == 1 ? QStringLiteral("H3N2") : QStringLiteral("H1N1")},
        {QStringLiteral("workplace_modifier"), number(k.workplaceModifier)},
        {QStringLiteral("errand_modifier"), number(k.errandModifier)},
        {QStringLiteral("severity"), number(k.severity)},
        {QStringLiteral("absenteeism"),
         QLatin1String(absenteeism[std::clamp(k.absenteeismMode, 0, 2)])},
        {QStringLiteral("vaccination_virus_1"), flag(k.vaccinateP)},
        {QStringLiteral("vaccination_virus_2"), flag(k.vaccinateS)},
        {QStringLiteral("vaccine_infectiousness"), number(k.vaccineInfectiousness)},
        {QStringLiteral("vaccine_transmission"), number(k.vaccineTransmission)},
        {QStringLiteral("vaccine_severity"), number(k.vaccineSeverity)},
        {QStringLiteral("antivirals"), flag(k.useAntivirals)},
        {QStringLiteral("antiviral_infectiousness"), number(k.antiviralInfectiousness)},
        {QStringLiteral("antiviral_transmission"), number(k.antiviralTransmission)},
        {QStringLiteral("antiviral_severity"), number(k.antiviralSeverity)},
        {QStringLiteral("scaled_population"), flag(k.scaledPopulation)},
        {QStringLiteral("cities"), QString::number(k.cityCount)},
    };
}

// The first setting of that name wins. A missing name and an empty value look the same to the
// caller, who gets an empty string for both.
QString settingValue(const BatchSettings& settings, const QString& name)
{
    for (const BatchSetting& s : settings)
        if (s.name == name)
            return s.value;
    return QString();
}

// The compact form has no line breaks, so the scenario fits in one CSV record, and no spaces
// around its colons. drawsDifference searches a "scenario" setting for text in just that form, so
// an indented form would no longer match.
QString scenarioLine(const Settings& k)
{
    return QString::fromUtf8(QJsonDocument(scenarioObject(Scenario{QString(), QString(), k}))
                                 .toJson(QJsonDocument::Compact));
}

// Names and contents enter the hash in list order, so reordering the list or adding to it changes
// the checksum even when no file has changed.
QString inputChecksum(const Settings& k, const QString& directory)
{
    QStringList names{QStringLiteral("constants.txt"), QStringLiteral("households.txt"),
                      QStringLiteral("age_child.txt"), QStringLiteral("age_adult.txt"),
                      QStringLiteral("zipcode.txt"),   QStringLiteral("regions.txt"),
                      QStringLiteral("gamma1.txt"),    QStringLiteral("gamma2.txt"),
                      QStringLiteral("lognorm1.txt"),  QStringLiteral("lognorm2.txt"),
                      QStringLiteral("weib1.txt"),     QStringLiteral("weib2.txt"),
                      QStringLiteral("h3n2.txt")};
    // Both sets of workplace files are included whichever population the settings choose, so the
    // choice itself does not alter the checksum.
    names << k.scaledWorkplaceFiles << k.unscaledWorkplaceFiles;
    const QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : names) {
        // By its name alone: the cluster runner reads the same file from a copy.
        hash.addData(QFileInfo(name).fileName().toUtf8());
        // The line end separates the name from the contents that follow, so the two cannot run
        // together into the same bytes as another pair.
        hash.addData("\n", 1);
        QFile file(dir.filePath(name));
        // A file that cannot be opened adds only its name: the checksum is still produced, and
        // differs from that of a folder where the file has contents.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Runs cut short are left out entirely, so the means cover the same runs as the batch summary and,
// with the same integer division, give the same numbers. Run numbers are kept, since the position
// in curves.runs no longer equals the run number once a run is missing.
BatchCurves curvesOf(const BatchRecord& batch, int days)
{
    BatchCurves curves;
    curves.days = days;
    for (const RunRecord& run : batch.runs) {
        if (!run.completed)
            continue;
        RunCurve curve;
        curve.runNumber = run.runNumber;
        curve.population = run.population;
        curve.virus1 = dailyOf(run.series.infectedP, days);
        curve.virus2 = dailyOf(run.series.infectedS, days);
        curve.total = dailyOf(run.series.infectedTotal, days);
        curve.interventionDays = run.interventionDays;
        curve.populationDigest = run.populationDigest;
        curves.runs.push_back(std::move(curve));
    }
    // The means come last because they read the daily curves collected in the loop above.
    curves.meanVirus1 = meanOf(curves.runs, days, &RunCurve::virus1);
    curves.meanVirus2 = meanOf(curves.runs, days, &RunCurve::virus2);
    curves.meanTotal = meanOf(curves.runs, days, &RunCurve::total);
    return curves;
}

// Counts, for each of the eight bits of a day's policy byte, in how many runs it was in force on
// each day. If a bit is set on day 3 in two of five runs, runs[2] of its entry is 2. Entries come
// in ascending bit order.
std::vector<InterventionDay> interventionDaysOf(const BatchCurves& curves)
{
    std::vector<InterventionDay> kinds;
    for (int b = 0; b < 8; ++b) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << b);
        InterventionDay kind{bit, std::vector<int>(static_cast<std::size_t>(curves.days), 0)};
        bool any = false;
        for (const RunCurve& run : curves.runs)
            for (int d = 0; d < curves.days && d < int(run.interventionDays.size()); ++d)
                if (run.interventionDays[std::size_t(d)] & bit) {
                    ++kind.runs[std::size_t(d)];
                    any = true;
                }
        // A bit that no run ever had in force gets no entry, so callers must go by the entry's bit
        // and not by its position.
        if (any)
            kinds.push_back(std::move(kind));
    }
    return kinds;
}

Spread spreadOf(const std::vector<double>& values)
{
    // minmax_element returns the end iterators for an empty range, which must not be dereferenced,
    // and the mean would divide by zero.
    if (values.empty())
        return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {std::accumulate(values.begin(), values.end(), 0.0) / double(values.size()), *low,
            *high};
}

// Every run weighs the same in these figures, whatever its population. Curves read back from a
// table carry no population and no curves by virus, so only their peak figures for either virus
// are meaningful here.
BatchFigures figuresOf(const BatchCurves& curves)
{
    BatchFigures f;
    f.runs = static_cast<int>(curves.runs.size());
    std::vector<double> population;
    for (const RunCurve& run : curves.runs)
        population.push_back(run.population);
    f.population = spreadOf(population);
    f.virus1 = curveFigures(curves.runs, &RunCurve::virus1);
    f.virus2 = curveFigures(curves.runs, &RunCurve::virus2);
    f.total = curveFigures(curves.runs, &RunCurve::total);
    return f;
}

QStringList figuresTable(const BatchFigures& f)
{
    QStringList lines;
    lines << QStringLiteral("Runs: %1; population %2").arg(f.runs).arg(spreadText(f.population, 0));
    // Negative widths pad on the right, which aligns the columns to the left. The widths must
    // match those of the rows below, or the headings drift away from their figures.
    lines << QStringLiteral("%1  %2  %3  %4")
                 .arg(QStringLiteral("Curve"), -12)
                 .arg(QStringLiteral("Infected % mean (lowest to highest)"), -36)
                 .arg(QStringLiteral("Peak day"), -24)
                 .arg(QStringLiteral("Peak new infections"));
    const auto row = [&](const QString& name, const CurveFigures& c) {
        // Shares are kept as fractions and become percentages only for display: 0.1234 is shown as
        // 12.34.
        const Spread percent{c.shareInfected.mean * 100, c.shareInfected.lowest * 100,
                             c.shareInfected.highest * 100};
        lines << QStringLiteral("%1  %2  %3  %4")
                     .arg(name, -12)
                     .arg(spreadText(percent, 2), -36)
                     .arg(spreadText(c.peakDay, 1), -24)
                     .arg(spreadText(c.peakHeight, 1));
    };
    row(QStringLiteral("Virus 1"), f.virus1);
    row(QStringLiteral("Virus 2"), f.virus2);
    row(QStringLiteral("Either virus"), f.total);
    return lines;
}

// The settings go first, then the header, then one row per day. The first four columns and their
// order are what tableProblem demands on reading. The mean curves and each run's total must hold
// `days` entries, as curvesOf makes them.
bool writeCsv(QIODevice& out, const BatchCurves& curves, const BatchSettings& settings)
{
    QByteArray text;
    const auto record = [&text](const QStringList& fields) {
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        text += quoted.join(QLatin1Char(',')).toUtf8();
        // The "\r\n" line end is taken off again in readCsv; the "\n" alone is what it splits on.
        text += "\r\n";
    };
    // The leading "#" is how readCsv tells settings from the header row, so no setting may be
    // written after the header.
    for (const BatchSetting& s : settings)
        record({QStringLiteral("# ") + s.name, s.value});

    QStringList header{QStringLiteral("day"), QStringLiteral("average_total"),
                       QStringLiteral("average_virus_1"), QStringLiteral("average_virus_2")};
    // Only the count for either virus is written per run; by virus the table holds just the
    // averages. Runs that did not complete have no column, so the numbers may have gaps.
    for (const RunCurve& run : curves.runs)
        header << QStringLiteral("run_%1").arg(run.runNumber);
    record(header);

    for (int j = 0; j < curves.days; ++j) {
        QStringList row{QString::number(j + 1), QString::number(curves.meanTotal[j]),
                        QString::number(curves.meanVirus1[j]),
                        QString::number(curves.meanVirus2[j])};
        for (const RunCurve& run : curves.runs)
            row << QString::number(run.total[j]);
        record(row);
    }
    // The text is built in memory and written in one call. A failed write returns -1 and a partial
    // one a smaller count, so both come out as false.
    return out.write(text) == text.size();
}

// Reads only the form of the table; whether its contents make sense is left to tableProblem. On a
// problem the table comes back half filled with `error` set, so callers must look at that first.
CsvTable readCsv(QIODevice& in)
{
    CsvTable table;
    const QByteArray bytes = in.readAll();
    // A NUL byte would end the text early; it is said where it stands.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        const int lineStart = bytes.lastIndexOf('\n', nul) + 1;
        table.error = QStringLiteral("line %1, field %2 holds a NUL byte (U+0000)")
                          .arg(bytes.left(nul).count('\n') + 1)
                          .arg(bytes.mid(lineStart, nul - lineStart).count(',') + 1);
        return table;
    }
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Only blank lines at the end are dropped, such as the one the final line end leaves. One
    // between the days stays, counts as a single field and fails the field count below.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // The same index runs on through the settings, the header and the days, so i + 1 is the line
    // number in the file at each stage.
    int i = 0;
    for (; i < lines.size() && lines[i].startsWith(QLatin1Char('#')); ++i) {
        const QStringList fields = csvFields(lines[i]);
        // The "#" and the blanks around the name are removed, so "# seed" is stored as "seed", the
        // name settingsOf uses. value(1) gives an empty string when the line has no second field.
        table.settings.append({fields[0].mid(1).trimmed(), fields.value(1)});
    }
    if (i == lines.size()) {
        table.error = QStringLiteral("the table has no header row");
        return table;
    }
    table.columns = csvFields(lines[i++]);
    if (table.columns.value(0) != QLatin1String("day")) {
        table.error = QStringLiteral("the header row does not begin with \"day\"");
        return table;
    }
    for (; i < lines.size(); ++i) {
        const QStringList fields = csvFields(lines[i]);
        // Every row accepted here has as many values as the header has columns, which allows the
        // code after this to index rows by column number.
        if (fields.size() != table.columns.size()) {
            table.error = QStringLiteral("line %1 has %2 fields, the header %3")
                              .arg(i + 1)
                              .arg(fields.size())
                              .arg(table.columns.size());
            return table;
        }
        std::vector<long long> row;
        for (const QString& field : fields) {
            bool ok = false;
            row.push_back(field.toLongLong(&ok));
            if (!ok) {
                table.error = QStringLiteral("line %1, column %2 holds \"%3\", not a whole number")
                                  .arg(i + 1)
                                  .arg(table.columns.value(static_cast<int>(row.size())))
                                  .arg(NumberReader::shown(field.toUtf8()));
                return table;
            }
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// The checks build on one another: the run columns are tested against the stated runs, the rows
// against the stated days, and the values are read only once the row count is known to be right.
// The first problem found is the one returned.
QString tableProblem(const CsvTable& table)
{
    if (!table.error.isEmpty())
        return table.error;
    const QStringList leading{QStringLiteral("day"), QStringLiteral("average_total"),
                              QStringLiteral("average_virus_1"), QStringLiteral("average_virus_2")};
    if (table.columns.mid(0, 4) != leading)
        return QStringLiteral("the header row must begin with %1")
            .arg(leading.join(QLatin1Char(',')));
    // Line numbers as an editor shows them: the settings, the header, the days.
    const int firstRowLine = table.settings.size() + 2;
    bool ok = false;
    // A missing line gives an empty string, which toInt rejects, so an absent setting and a
    // malformed one end in the same message.
    const int runs = settingValue(table.settings, QStringLiteral("runs")).toInt(&ok);
    if (!ok || runs < 1 || runs > MaxRunCount)
        return QStringLiteral("the \"# runs\" line must give the batch's runs, 1 to %1")
            .arg(MaxRunCount);
    const int days = settingValue(table.settings, QStringLiteral("days")).toInt(&ok);
    if (!ok || days < 1 || days > MaxDays)
        return QStringLiteral("the \"# days\" line must give the batch's days, 1 to %1")
            .arg(MaxDays);
    QSet<int> seen;
    for (int c = 4; c < table.columns.size(); ++c) {
        const QString& name = table.columns[c];
        // A name without the "run_" prefix leaves `ok` untouched from the step before; the -1 is
        // what gets it rejected.
        const int run = name.startsWith(QLatin1String("run_")) ? name.mid(4).toInt(&ok) : -1;
        // Rebuilding the name from the number refuses spellings that parse but differ, such as
        // run_01, which would otherwise pass as run 1. Fewer columns than runs are accepted, as
        // runs cut short have none.
        if (!ok || run < 0 || run >= runs || name != QStringLiteral("run_%1").arg(run))
            return QStringLiteral("line %1, column %2: a run column must be run_0 to run_%3 "
                                  "(the batch had %4 runs)")
                .arg(firstRowLine - 1)
                .arg(c + 1)
                .arg(runs - 1)
                .arg(runs);
        if (seen.contains(run))
            return QStringLiteral("line %1, column %2: run_%3 is there twice")
                .arg(firstRowLine - 1)
                .arg(c + 1)
                .arg(run);
        seen.insert(run);
    }
    if (seen.isEmpty())
        return QStringLiteral("the table has no run columns (run_0, run_1, ...): there is "
                              "nothing to pair");
    // A short and a long table are both refused before the loop below, which indexes one row for
    // each of the `days` days.
    if (static_cast<int>(table.rows.size()) < days)
        return QStringLiteral("the table ends after day %1 of %2 (line %3): it is cut short")
            .arg(table.rows.size())
            .arg(days)
            .arg(firstRowLine + table.rows.size() - 1);
    if (static_cast<int>(table.rows.size()) > days)
        return QStringLiteral("line %1: a row after the last day (%2)")
            .arg(firstRowLine + days)
            .arg(days);
    for (int j = 0; j < days; ++j) {
        const std::vector<long long>& row = table.rows[static_cast<std::size_t>(j)];
        const int line = firstRowLine + j;
        if (row[0] != j + 1)
            return QStringLiteral("line %1, column day: found %2 where day %3 belongs (days 1 "
                                  "to %4 in order)")
                .arg(line)
                .arg(row[0])
                .arg(j + 1)
                .arg(days);
        // The upper bound matters beyond the message: curvesOfTable narrows these values to int,
        // which loses nothing only within this range.
        for (std::size_t c = 1; c < row.size(); ++c)
            if (row[c] < 0 || row[c] > INT_MAX)
                return QStringLiteral("line %1, column %2: %3 is not a number of people (0 to "
                                      "%4)")
                    .arg(line)
                    .arg(table.columns[static_cast<int>(c)])
                    .arg(row[c])
                    .arg(INT_MAX);
    }
    return QString();
}

// Meant for a table that tableProblem found nothing wrong with. Each run gets its number and its
// total curve; population, digest and the curves by virus are not in the table and keep RunCurve's
// initial values.
BatchCurves curvesOfTable(const CsvTable& table)
{
    BatchCurves curves;
    curves.days = static_cast<int>(table.rows.size());
    const auto column = [&](int c) {
        std::vector<int> values;
        for (const std::vector<long long>& row : table.rows)
            values.push_back(static_cast<int>(row[c]));
        return values;
    };
    const int averageTotal =
        static_cast<int>(table.columns.indexOf(QStringLiteral("average_total")));
    const int averageVirus1 =
        static_cast<int>(table.columns.indexOf(QStringLiteral("average_virus_1")));
    const int averageVirus2 =
        static_cast<int>(table.columns.indexOf(QStringLiteral("average_virus_2")));
    // indexOf gives -1 for a missing column, and column 0 is the day, so only a positive index is
    // an average. A missing one leaves its mean curve empty.
    if (averageTotal > 0)
        curves.meanTotal = column(averageTotal);
    if (averageVirus1 > 0)
        curves.meanVirus1 = column(averageVirus1);
    if (averageVirus2 > 0)
        curves.meanVirus2 = column(averageVirus2);
    for (int c = 0; c < table.columns.size(); ++c) {
        const QString& name = table.columns[c];
        if (!name.startsWith(QLatin1String("run_")))
            continue;
        bool ok = false;
        RunCurve run;
        // The number comes from the column's name, not its position: with run 1 cut short, the
        // columns run_0 and run_2 must still pair with runs 0 and 2.
        run.runNumber = name.mid(4).toInt(&ok);
        if (!ok)
            continue;
        run.total = column(c);
        curves.runs.push_back(std::move(run));
    }
    return curves;
}

QString pairingProblem(const BatchSettings& a, const BatchSettings& b)
{
    // Run r uses seed + r: only the same base seed and run count give each run
    // of one batch a partner with the same random table in the other.
    for (const QString& name :
         {QStringLiteral("seed"), QStringLiteral("runs"), QStringLiteral("days")}) {
        // The values are compared as text. A setting missing from both batches counts as equal;
        // missing from one, it differs and is shown as "none".
        const QString x = settingValue(a, name);
        const QString y = settingValue(b, name);
        if (x != y)
            return QStringLiteral("the batches differ in %1 (%2 and %3); only batches with the "
                                  "same seed, runs and days pair run by run")
                .arg(name, x.isEmpty() ? QStringLiteral("none") : x,
                     y.isEmpty() ? QStringLiteral("none") : y);
    }
    return QString();
}

// Averted infections are the earlier batch's minus the current one's, so a positive number means
// fewer infections now: 1200 before and 900 now give 300. The order of the two arguments sets the
// sign.
PairedComparison comparePaired(const BatchSettings& earlierSettings, const BatchCurves& earlier,
                               const BatchSettings& currentSettings, const BatchCurves& current)
{
    PairedComparison c;
    c.error = pairingProblem(earlierSettings, currentSettings);
    if (!c.error.isEmpty())
        return c;
    for (const RunCurve& run : current.runs) {
        const RunCurve* partner = partnerOf(earlier, run.runNumber);
        // A run that completed in only one batch is left out, since a difference needs both halves
        // of the pair.
        if (!partner)
            continue;
        c.runNumbers.push_back(run.runNumber);
        c.averted.push_back(double(infectedOver(*partner) - infectedOver(run)));
    }
    if (c.runNumbers.empty()) {
        c.error = QStringLiteral("no run completed in both batches");
        return c;
    }
    c.spread = spreadOf(c.averted);
    return c;
}

// A digest of 0 means the population is not known, as for curves read from a table, and such a
// pair is passed over. An empty result therefore says that no difference was found, not that the
// people are proven the same. Only the first differing pair is reported.
QString populationDifference(const BatchCurves& earlier, const BatchCurves& current)
{
    for (const RunCurve& run : current.runs) {
        const RunCurve* partner = partnerOf(earlier, run.runNumber);
        if (!partner || partner->populationDigest == 0 || run.populationDigest == 0 ||
            partner->populationDigest == run.populationDigest)
            continue;
        return QStringLiteral(
                   "not the same people: run %1 had %2 people in one and %3 in the other. "
                   "Vaccination and antivirals drawn from the run's random numbers move every "
                   "household made after them, so part of the difference is only another "
                   "population; with paired draws in both, the people are the same.")
            .arg(run.runNumber)
            .arg(partner->population)
            .arg(run.population);
    }
    return QString();
}

// Judges by the settings alone, so it also works where one batch is a table without population
// digests, a case in which populationDifference has nothing to compare.
QString drawsDifference(const BatchSettings& earlier, const BatchSettings& current)
{
    // The uptake draws a batch takes from the run's table: none with paired
    // draws, else one per person for each intervention switched on. The
    // same draws give the same people.
    const auto fromTable = [](const BatchSettings& b, const QString& name) {
        if (settingValue(b, QStringLiteral("scenario"))
                .contains(QLatin1String("\"pairedDraws\":true")))
            return QStringLiteral("no");
        // A setting the batch does not have counts as switched off.
        const QString v = settingValue(b, name);
        return v.isEmpty() ? QStringLiteral("no") : v;
    };
    for (const QString& name :
         {QStringLiteral("vaccination_virus_1"), QStringLiteral("vaccination_virus_2"),
          QStringLiteral("antivirals")}) {
        const QString a = fromTable(earlier, name);
        const QString b = fromTable(current, name);
        if (a != b)
            return QStringLiteral(
                       "not the same people: the batches differ in %1 (%2 and %3) drawn from "
                       "the run's random numbers, which moves every household made after the "
                       "draws; part of the difference is only another population "
                       "(--paired-draws keeps the people the same)")
                .arg(name, settingValue(earlier, name), settingValue(current, name));
    }
    return QString();
}

QString comparisonLine(const PairedComparison& c)
{
    return QStringLiteral("averted: mean %1, lowest %2, highest %3 of %4 paired runs")
        .arg(figure(c.spread.mean, 1), figure(c.spread.lowest, 0), figure(c.spread.highest, 0))
        .arg(c.runNumbers.size());
}

// Interpolates between the two sorted values around the rank. For {10, 20, 30, 40} and p = 0.9 the
// rank is 2.7, so the result is 30 + 0.7 * 10 = 37. The vector is taken by value because it is
// sorted here and the caller's order must stay.
double quantileOf(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::clamp(p, 0.0, 1.0) * double(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(rank);
    // At p = 1 the rank is the last index, and the cap keeps the upper neighbour inside the
    // vector.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (rank - double(below)) * (values[above] - values[below]);
}

// From ten runs on the band goes from the 10th to the 90th percentile; with fewer it spans the
// lowest to the highest run, as percentiles of so few values would say little. Ten runs with the
// values 1 to 10 on a day give 1.9 and 9.1.
DailyBand bandOf(const std::vector<std::vector<double>>& values, int days)
{
    constexpr std::size_t PercentileRuns = 10;
    DailyBand band;
    band.percentiles = values.size() >= PercentileRuns;
    const double low = band.percentiles ? 0.1 : 0.0;
    const double high = band.percentiles ? 0.9 : 1.0;
    std::vector<double> day;
    for (int j = 0; j < days; ++j) {
        // Each day is ranked on its own, so an edge of the band may follow different runs on
        // different days and need not be the curve of any one run. A run without a value for the
        // day counts as 0.
        day.clear();
        for (const std::vector<double>& run : values)
            day.push_back(j < static_cast<int>(run.size()) ? run[j] : 0.0);
        band.lower.push_back(quantileOf(day, low));
        band.upper.push_back(quantileOf(day, high));
    }
    return band;
}

DailyBand bandOf(const BatchCurves& curves, const std::vector<int> RunCurve::*curve)
{
    std::vector<std::vector<double>> values;
    for (const RunCurve& run : curves.runs)
        values.emplace_back((run.*curve).begin(), (run.*curve).end());
    return bandOf(values, curves.days);
}

// Uses the sign of comparePaired, earlier minus current, day by day. It does not check that the
// batches pair; that is for pairingProblem to settle beforehand. When the lengths differ, only the
// days both batches have are compared.
PairedDays pairedDays(const BatchCurves& earlier, const BatchCurves& current)
{
    PairedDays paired;
    const int days = std::min(earlier.days, current.days);
    for (const RunCurve& run : current.runs) {
        const RunCurve* partner = partnerOf(earlier, run.runNumber);
        if (!partner)
            continue;
        std::vector<double> difference;
        // Reads 0 past the end of a curve, so each difference gets exactly `days` entries and the
        // averaging below can index them freely.
        const auto at = [](const std::vector<int>& daily, int j) {
            return j < static_cast<int>(daily.size()) ? double(daily[j]) : 0.0;
        };
        for (int j = 0; j < days; ++j)
            difference.push_back(at(partner->total, j) - at(run.total, j));
        paired.runNumbers.push_back(run.runNumber);
        paired.difference.push_back(std::move(difference));
    }
    for (int j = 0; j < days; ++j) {
        double sum = 0;
        for (const std::vector<double>& run : paired.difference)
            sum += run[j];
        paired.mean.push_back(paired.difference.empty() ? 0.0
                                                        : sum / double(paired.difference.size()));
    }
    // The band is taken over the differences of the pairs, not as a difference between two bands:
    // what both runs of a pair share cancels out first. Without pairs, the mean and the band are
    // zeros.
    paired.band = bandOf(paired.difference, days);
    return paired;
}
