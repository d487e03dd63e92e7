/*
 * Gathers batches of runs into a planning brief and writes it as an HTML page. For a batch,
 * briefInputOf derives the summary, curves and population; makeBrief then compares each later
 * scenario with the first and collects the lines of the plots; briefHtml lays out the result and
 * asks its caller for the picture of each plot. Scenarios are told apart by position, which gives
 * their letter and, in the plots that compare them, their colour, so the order handed to makeBrief
 * decides both the labels and the baseline. Comparisons and plots are worked out once in
 * makeBrief, so a scenario changed afterwards no longer matches them.
 */
#include "Brief.h"

#include "Interventions.h"
#include "Outcomes.h"

#include <QDate>
#include <QLocale>

#include <algorithm>

namespace {

// Position 0 gives A, 1 gives B. After Z the letters start over, so position 26 is A again and
// only the first 26 scenarios have letters of their own.
QString letterOf(std::size_t i)
{
    return QString(QChar('A' + static_cast<int>(i % 26)));
}

// Names and titles can hold characters that HTML reads as markup: a scenario called "A < B" has to
// reach the page as "A &lt; B" to show as typed.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The mean and band of a measure over a scenario's runs, day by day.
BriefLine lineOf(const BriefInput& s, Measure m, int ageGroup, const QString& name, int colour,
                 int days)
{
    BriefLine line;
    line.name = name;
    line.colour = colour;
    std::vector<std::vector<double>> perRun;
    for (const RunRecord& run : s.runs.runs) {
        // Runs that were not completed or kept no outcomes are skipped, so they neither pull the
        // mean down nor widen the band.
        if (!run.completed || run.outcomes.empty())
            continue;
        const std::vector<long long> daily = run.outcomes.daily(m, -1, ageGroup, days);
        perRun.emplace_back(daily.begin(), daily.end());
    }
    // Without a usable run the line has its name and colour but no values. makeBrief asks hasRuns
    // first, so its own calls do not end here.
    if (perRun.empty())
        return line;
    line.mean.assign(static_cast<std::size_t>(days), 0.0);
    // Each run adds its part of the mean: two runs with 4 and 6 on a day add 2 and 3, giving 5. A
    // run with fewer entries than `days` adds nothing on the days it lacks but still counts in the
    // divisor.
    for (const std::vector<double>& run : perRun)
        for (int d = 0; d < days && d < int(run.size()); ++d)
            line.mean[std::size_t(d)] += run[std::size_t(d)] / double(perRun.size());
    // One run has no spread, so low and high stay empty for it. The band is the lowest to the
    // highest run up to nine runs, and the 10th to the 90th percentile from ten on.
    if (perRun.size() >= 2) {
        const DailyBand band = bandOf(perRun, days);
        line.low = band.lower;
        line.high = band.upper;
    }
    return line;
}

// The same test that lineOf applies to each run, so a scenario that passes gives lineOf at least
// one run to average. Curves alone are not enough, since they hold infections but no outcomes.
bool hasRuns(const BriefInput& s)
{
    return std::any_of(s.runs.runs.begin(), s.runs.runs.end(),
                       [](const RunRecord& r) { return r.completed && !r.outcomes.empty(); });
}

// The batch means are whole numbers, while a BriefLine is handled in doubles like the bands.
std::vector<double> doubles(const std::vector<int>& v)
{
    return std::vector<double>(v.begin(), v.end());
}

} // namespace

// The settings have to be those that made the batch, because their number of days sets the length
// of the curves. bedsPer100k has to equal the value later given to makeBrief, or the summary would
// rest on other beds than the plot and the page's text.
BriefInput briefInputOf(const QString& name, const QString& file, const Settings& settings,
                        const BatchRecord& batch, double bedsPer100k)
{
    BriefInput s;
    s.name = name;
    s.file = file;
    s.settings = settings;
    s.runs = batch;
    s.summary = summarizeOutcomes(batch, bedsPer100k);
    s.curves = curvesOf(batch, settings.days);
    double people = 0;
    int n = 0;
    for (const RunRecord& r : batch.runs)
        if (r.completed) {
            people += r.population;
            ++n;
        }
    // Rounds the mean population to the nearest whole person: runs of 1000 and 1001 people average
    // 1000.5, which becomes 1001. 0 means not known, and makeBrief looks for that when it sets the
    // bed capacity.
    s.population = n > 0 ? static_cast<int>(people / n + 0.5) : 0;
    return s;
}

// Takes the scenarios by value and moves them into the brief. The first one is the baseline of the
// comparisons and its days are used for the plots; an empty list gives a brief with only its
// title, date, version, checksum and beds.
Brief makeBrief(std::vector<BriefInput> scenarios, double bedsPer100k, const QString& version,
                const QString& inputChecksum)
{
    Brief b;
    b.title = QStringLiteral("Flu EPIVEX planning brief");
    b.made = QDate::currentDate().toString(Qt::ISODate);
    b.version = version;
    b.inputChecksum = inputChecksum;
    b.bedsPer100k = bedsPer100k;
    b.scenarios = std::move(scenarios);
    if (b.scenarios.empty())
        return b;

    // Each scenario against the first, run by run, where both have their runs.
    const BriefInput& first = b.scenarios.front();
    // Starts at 1 because the baseline is not compared with itself. A scenario that cannot be
    // paired still gets an entry, whose note tells the reader why.
    for (std::size_t i = 1; i < b.scenarios.size(); ++i) {
        const BriefInput& s = b.scenarios[i];
        BriefComparison c;
        c.title = QStringLiteral("%1 against %2").arg(letterOf(i), letterOf(0));
        // Settings are checked before runs: unless seed, runs and days agree, run r of the two
        // scenarios did not draw from the same random table, and a difference run by run would
        // mean nothing.
        const QString pairing = pairingProblem(settingsOf(first.settings), settingsOf(s.settings));
        if (!pairing.isEmpty()) {
            c.note = QStringLiteral("Not paired: %1.").arg(pairing);
        } else if ((!hasRuns(first) && first.table.runs.empty()) || !hasRuns(s)) {
            // The two sides are not alike: the first scenario may stand on a saved outcomes table
            // alone, but a later one needs its runs, since compareOutcomes takes them directly.
            c.note = QStringLiteral("Not paired: the runs of one of them are not at hand.");
        } else {
            c.outcomes = compareOutcomes(
                hasRuns(first) ? outcomesTableOf(first.runs, settingsOf(first.settings))
                               : first.table,
                s.runs);
            if (!c.outcomes.error.isEmpty())
                c.note = QStringLiteral("Not paired: %1.").arg(c.outcomes.error);
            // The people of both, by their digests where both runs are at
            // hand, else by what made them.
            const auto withScenario = [](const Settings& k) {
                // settingsOf does not include the scenario line, which drawsDifference needs to
                // tell whether the runs drew different numbers of uptake draws, so it is appended
                // here.
                BatchSettings lines = settingsOf(k);
                lines.append({QStringLiteral("scenario"), scenarioLine(k)});
                return lines;
            };
            // A scenario read back from a table has no population digests, and an unknown digest
            // counts as agreeing. Without runs of the first scenario the check therefore falls
            // back on the settings.
            const QString people = hasRuns(first) ? populationDifference(first.curves, s.curves)
                                                  : drawsDifference(withScenario(first.settings),
                                                                    withScenario(s.settings));
            if (!people.isEmpty())
                c.note = QStringLiteral("Careful, %1").arg(people);
        }
        b.comparisons.push_back(c);
    }

    const int days = first.settings.days;
    BriefPlot infections;
    infections.title = QStringLiteral("New infections a day, by virus");
    infections.yLabel = QStringLiteral("New infections a day");
    infections.days = days;
    for (std::size_t i = 0; i < b.scenarios.size(); ++i) {
        const BatchCurves& c = b.scenarios[i].curves;
        // Both viruses of a scenario share its colour and differ by the dash, so colour still
        // tells scenarios apart. These lines come from the curves, so hasRuns is not asked.
        for (int virus : {1, 2}) {
            BriefLine line;
            line.name = QStringLiteral("%1, virus %2").arg(letterOf(i)).arg(virus);
            line.colour = int(i);
            line.dashed = virus == 2;
            line.mean = doubles(virus == 1 ? c.meanVirus1 : c.meanVirus2);
            if (c.runs.size() >= 2) {
                const DailyBand band =
                    bandOf(c, virus == 1 ? &RunCurve::virus1 : &RunCurve::virus2);
                line.low = band.lower;
                line.high = band.upper;
            }
            if (!line.mean.empty())
                infections.lines.push_back(line);
        }
    }
    b.plots.push_back(infections);

    BriefPlot beds;
    beds.title = QStringLiteral("People in hospital, against the beds");
    beds.yLabel = QStringLiteral("People in hospital");
    beds.days = days;
    // The beds of the people of the first scenario whose people are known
    // (a scenario read back from a table does not say).
    for (const BriefInput& s : b.scenarios)
        if (s.population > 0) {
            // Scales the rate to the simulated people: 250 beds per 100,000 with 40,000 people
            // gives a capacity of 100. One capacity serves the whole plot, so the search stops at
            // the first known population.
            beds.capacity = bedsPer100k * s.population / 100000.0;
            break;
        }
    beds.capacityName =
        QStringLiteral("Beds (%1 per 100,000 people)").arg(QString::number(bedsPer100k, 'g', 6));
    BriefPlot absence;
    absence.title = QStringLiteral("People kept home by illness");
    absence.yLabel = QStringLiteral("People absent");
    absence.days = days;
    for (std::size_t i = 0; i < b.scenarios.size(); ++i) {
        const BriefInput& s = b.scenarios[i];
        if (!hasRuns(s))
            continue;
        beds.lines.push_back(lineOf(s, Measure::InHospital, -1, letterOf(i), int(i), days));
        absence.lines.push_back(lineOf(s, Measure::Absent, -1, letterOf(i), int(i), days));
    }
    // The loop above fills beds and absence together, so one test decides for both. If no scenario
    // has runs, neither plot is added and the later ones move up in the order.
    if (!beds.lines.empty()) {
        b.plots.push_back(beds);
        b.plots.push_back(absence);
    }
    for (std::size_t i = 0; i < b.scenarios.size(); ++i) {
        const BriefInput& s = b.scenarios[i];
        if (!hasRuns(s))
            continue;
        BriefPlot ages;
        ages.title = QStringLiteral("New infections a day by age group, %1").arg(letterOf(i));
        ages.yLabel = QStringLiteral("New infections a day");
        ages.days = days;
        // Here a colour stands for an age group, not a scenario, which is why each scenario gets a
        // plot of its own.
        for (int g = 0; g < AgeGroupCount; ++g)
            ages.lines.push_back(lineOf(s, Measure::NewInfections, g,
                                        QString::fromLatin1(ageGroupName(g)), g, days));
        b.plots.push_back(ages);
    }
    return b;
}

// Builds the text in two stages: the fixed parts are joined with semicolons into one sentence,
// then each remaining part of the timeline follows as its own sentence. The result is plain text,
// which briefHtml escapes.
QString settingsInWords(const Settings& k)
{
    const QLocale english(QLocale::English);
    // Six significant digits hide the tail a float gains when widened to double, so 1.3 reads
    // "1.3" and not 1.29999995.
    const auto number = [](float v) { return QString::number(double(v), 'g', 6); };
    // Turns a fraction into a whole percentage: 0.5 becomes "50". The percent sign comes from the
    // sentence around it.
    const auto percent = [](float v) { return QString::number(qRound(double(v) * 100)); };
    QStringList parts;
    parts << QStringLiteral("reproduction numbers %1 (virus 1) and %2 (virus 2), %3 shedding, "
                            "severity %4")
                 .arg(number(k.reproductionNumberP), number(k.reproductionNumberS),
                      k.sheddingProfile == 1 ? QStringLiteral("H3N2") : QStringLiteral("H1N1"),
                      number(k.severity));
    parts << QStringLiteral("contact at work %1 % and on errands %2 % of a home contact")
                 .arg(percent(k.workplaceModifier), percent(k.errandModifier));
    if (k.vaccinateP == 1 || k.vaccinateS == 1) {
        QString v = QStringLiteral("vaccination against %1")
                        .arg(k.vaccinateP == 1 && k.vaccinateS == 1 ? QStringLiteral("both viruses")
                             : k.vaccinateP == 1                    ? QStringLiteral("virus 1")
                                                                    : QStringLiteral("virus 2"));
        // Day 1 is the start of the batch, so a start day is named only when it is later.
        // Antivirals and staying home follow the same rule.
        if (k.vaccinationFromDay > 1)
            v += QStringLiteral(" from day %1").arg(k.vaccinationFromDay);
        if (k.dosesPerDay > 0)
            v += QStringLiteral(", %1 doses a day").arg(english.toString(k.dosesPerDay));
        parts << v;
    } else {
        parts << QStringLiteral("no vaccination");
    }
    if (k.useAntivirals == 1)
        parts << (k.antiviralsFromDay > 1
                      ? QStringLiteral("antivirals for the ages at risk from day %1")
                            .arg(k.antiviralsFromDay)
                      : QStringLiteral("antivirals for the ages at risk"));
    else
        parts << QStringLiteral("no antivirals");
    if (k.absenteeismMode != 0) {
        QString a = k.absenteeismMode == 2
                        ? QStringLiteral("sick people stay home or go to hospital")
                        : QStringLiteral("sick people stay home");
        if (k.absenteeismFromDay > 1)
            a += QStringLiteral(" from day %1").arg(k.absenteeismFromDay);
        parts << a;
    } else {
        parts << QStringLiteral("nobody stays home when sick");
    }
    QString words = parts.join(QStringLiteral("; ")) + QLatin1Char('.');
    // The first part starts in lower case like the others; only the joined sentence needs its
    // capital.
    words[0] = words[0].toUpper();
    // The rest of the timeline: distancing, closures, the trigger, the draws.
    for (QString part : timelineParts(k, false)) {
        // `part` is a copy, so changing its first letter leaves the list alone. Each part must
        // hold at least one character for part[0] to exist.
        part[0] = part[0].toUpper();
        words += QLatin1Char(' ') + part + QLatin1Char('.');
    }
    words +=
        QStringLiteral(" %1 region(s) of Michigan, the %2 population.")
            .arg(k.cityCount)
            .arg(k.scaledPopulation != 0 ? QStringLiteral("scaled") : QStringLiteral("full-size"));
    return words;
}

// Seed, run count and days are what pairing compares, so two of these lines show at a glance
// whether scenarios can be paired. The file is named only when there is one.
QString reproducibilityLine(const BriefInput& s)
{
    QString line = QStringLiteral("seed %1, %2 run(s) of %3 days")
                       .arg(s.settings.seed)
                       .arg(s.settings.runCount)
                       .arg(s.settings.days);
    if (!s.file.isEmpty())
        line += QStringLiteral(", from %1").arg(s.file);
    return line;
}

// Each entry becomes one escaped paragraph of the page, so it must be plain text without tags. The
// percentile rule told here has to stay in step with how the bands and medians are worked out.
QStringList briefCaveats()
{
    return {
        QStringLiteral(
            "The people are synthetic: households, ages, workplaces and schools are drawn from "
            "public tables of Michigan, not taken from any register, and a run is one of many "
            "possible outbreaks. Every figure is over the runs: the median with the 10th to "
            "90th percentile (the lowest and highest run for fewer than ten runs), and a "
            "difference is taken run by run between runs of the same random numbers."),
        QStringLiteral(
            "The model leaves out deaths, intensive care, waning immunity, seasons, and people "
            "outside the simulated regions but for visitors and travellers. Hospital stays come "
            "from the absenteeism-with-hospitalisation setting only and are far fewer than "
            "influenza's hospitalisations per case: read them as a lower bound. A person's "
            "reproduction number is spread over the day's contacts, so fewer contacts at work "
            "or school shift infections to the remaining ones: distancing and closures act "
            "through contacts who are already infected or immune."),
    };
}

// Calls imageSource once per plot with its index in b.plots and puts the answer into the src
// attribute as it is, so the caller must number its pictures in that order and return text that
// fits an attribute. An empty function would throw as soon as there is a plot.
QString briefHtml(const Brief& b, const std::function<QString(int)>& imageSource, int imageWidth)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<title>%1</title>\n")
             .arg(escaped(b.title));
    h += QStringLiteral(
        "<style>\n"
        "body { font-family: sans-serif; max-width: 60em; margin: 1em auto; color: #111; }\n"
        "table { border-collapse: collapse; margin: 0.5em 0 1em 0; }\n"
        "th, td { border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; }\n"
        "td.figure { text-align: right; }\n"
        "img { max-width: 100%; }\n"
        ".meta { color: #444; }\n"
        "</style>\n</head>\n<body>\n");
    h += QStringLiteral("<h1>%1</h1>\n").arg(escaped(b.title));
    h += QStringLiteral("<p class=\"meta\">Made on %1 by Flu EPIVEX %2. Input checksum "
                        "(SHA-256 of the input files): %3.</p>\n")
             .arg(escaped(b.made), escaped(b.version), escaped(b.inputChecksum));

    h += QStringLiteral("<h2>Scenarios</h2>\n<ul>\n");
    for (std::size_t i = 0; i < b.scenarios.size(); ++i)
        h += QStringLiteral("<li><b>%1</b>: %2 (%3)</li>\n")
                 .arg(letterOf(i), escaped(b.scenarios[i].name),
                      escaped(reproducibilityLine(b.scenarios[i])));
    h += QStringLiteral("</ul>\n");

    h += QStringLiteral("<h2>Outcomes</h2>\n<p>Medians over the runs, with the 10th to 90th "
                        "percentile in brackets; beds: %1 per 100,000 people.</p>\n")
             .arg(QString::number(b.bedsPer100k, 'g', 6));
    // Column widths as attributes too: a printed page reads no style sheet.
    const int columns = static_cast<int>(b.scenarios.size());
    // The outcome column takes 30 percent and the scenarios share the other 70 in whole numbers:
    // two get 35 each, three get 23, leaving 1 over. The test avoids dividing by zero when there
    // are no scenarios.
    const int share = columns > 0 ? 70 / columns : 70;
    h += QStringLiteral("<table id=\"outcomes\" border=\"1\" cellpadding=\"4\" "
                        "width=\"100%\">\n<thead>\n<tr><th width=\"30%\">Outcome</th>");
    for (std::size_t i = 0; i < b.scenarios.size(); ++i)
        h += QStringLiteral("<th width=\"%4%\">%1: %2 (%3 runs)</th>")
                 .arg(letterOf(i), escaped(b.scenarios[i].name))
                 .arg(b.scenarios[i].summary.runs)
                 .arg(share);
    h += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    if (!b.scenarios.empty()) {
        const std::vector<SummaryFigure> rows = summaryFigures(b.scenarios.front().summary);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            h += QStringLiteral("<tr><th>%1</th>").arg(escaped(QLatin1String(rows[r].label)));
            for (std::size_t i = 0; i < b.scenarios.size(); ++i) {
                // The row number comes from the first scenario's figures but indexes every
                // scenario's, so summaryFigures has to return the same rows in the same order
                // whatever the summary holds.
                const SummaryFigure f = summaryFigures(b.scenarios[i].summary)[r];
                h += QStringLiteral("<td class=\"figure\" data-scenario=\"%1\" data-key=\"%2\">"
                                    "%3</td>")
                         .arg(letterOf(i), QLatin1String(f.key),
                              escaped(medianAndRange(f.spread, f.decimals)));
            }
            h += QStringLiteral("</tr>\n");
        }
    }
    h += QStringLiteral("</tbody>\n</table>\n");

    for (const BriefComparison& c : b.comparisons) {
        // Takes the scenario's letter from the title's first word: "B against A" gives "B". The
        // title built in makeBrief must keep the letter in front of the first space.
        h += QStringLiteral("<h3>%1, run by run: what %2 averted</h3>\n")
                 .arg(escaped(c.title), escaped(c.title.section(QLatin1Char(' '), 0, 0)));
        if (!c.note.isEmpty())
            h += QStringLiteral("<p>%1</p>\n").arg(escaped(c.note));
        // With no paired runs the section ends after its heading and note, since a table would
        // have nothing to show.
        if (c.outcomes.pairs == 0)
            continue;
        h += QStringLiteral("<p>Over %1 paired runs: the first scenario's value minus this "
                            "one's, median (10th to 90th percentile).</p>\n")
                 .arg(c.outcomes.pairs);
        h += QStringLiteral("<table border=\"1\" cellpadding=\"4\" width=\"100%\">\n<thead>\n"
                            "<tr><th width=\"28%\">Outcome</th><th width=\"24%\">Averted</th>"
                            "<th width=\"24%\">Per 100,000 people</th><th width=\"24%\">Percent"
                            "</th></tr>\n</thead>\n<tbody>\n");
        // A positive figure means fewer in this scenario: 120 in the first and 90 here count as 30
        // averted. Where hasPercent is false the cell holds words in place of a percentage.
        for (const OutcomeDifference& d : c.outcomes.outcomes)
            h += QStringLiteral("<tr><th>%1</th><td class=\"figure\">%2</td>"
                                "<td class=\"figure\">%3</td><td class=\"figure\">%4</td></tr>\n")
                     .arg(escaped(QLatin1String(d.name)), medianAndRange(d.number, 1),
                          medianAndRange(d.per100k, 1),
                          d.hasPercent ? medianAndRange(d.percent, 1) + QStringLiteral(" %")
                                       : QStringLiteral("none in the first"));
        h += QStringLiteral("</tbody>\n</table>\n");
    }

    h += QStringLiteral("<h2>Plots</h2>\n");
    for (std::size_t p = 0; p < b.plots.size(); ++p)
        h += QStringLiteral("<h3>%1</h3>\n<p><img src=\"%2\" alt=\"%1\" width=\"%3\"></p>\n")
                 .arg(escaped(b.plots[p].title), imageSource(int(p)))
                 .arg(imageWidth);

    h += QStringLiteral("<h2>What made each scenario</h2>\n");
    for (std::size_t i = 0; i < b.scenarios.size(); ++i)
        h += QStringLiteral("<p><b>%1</b>: %2</p>\n")
                 .arg(letterOf(i), escaped(settingsInWords(b.scenarios[i].settings)));

    h += QStringLiteral("<h2>Caveats</h2>\n");
    for (const QString& p : briefCaveats())
        h += QStringLiteral("<p>%1</p>\n").arg(escaped(p));
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}
