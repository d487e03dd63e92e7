/*
 * Keeps a record of how a saved series was made as a JSON file beside it, reads that record back
 * and turns it into text. Writing and reading both take the file's place from the same path rule,
 * so a record is looked for exactly where it was put. The struct carries the data between them:
 * settings travel as pairs of strings and are looked up by name, while seed and run counts are
 * numbers. The two text functions work on a filled struct alone and touch no file. No changing
 * state is kept between calls.
 */
#include "SeriesSidecar.h"

#include <QLocale>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "dynamics/Interventions.h"
#include "model/Scenario.h"
#include "model/WholeFile.h"

namespace {

// Returns the value of the first pair with this name. A missing setting and one stored with an
// empty value both come back as an empty string, and the callers treat them alike.
QString settingOf(const SeriesSidecar& sidecar, const QString& name)
{
    for (const auto& s : sidecar.settings)
        if (s.first == name)
            return s.second;
    return QString();
}

} // namespace

// Replaces only the last extension: "run.v2.data" becomes "run.v2.json", and a name without one
// just gains ".json". A series already called "x.json" gets its own path back, which callers must
// check for before they write or read.
QString sidecarPath(const QString& seriesPath)
{
    const QFileInfo info(seriesPath);
    const QString suffix = info.suffix();
    QString base = seriesPath;
    // For a hidden file such as ".data" Qt reports the whole name after the dot as the suffix.
    // Cutting it off would leave only the folder, so such a name is kept and becomes ".data.json".
    // The extra 1 in the cut is the dot.
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.') + suffix))
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".json");
}

bool writeSidecar(const QString& seriesPath, const SeriesSidecar& s, QString* error)
{
    // A series saved under a ".json" name would be its own sidecar.
    if (sidecarPath(seriesPath) == seriesPath) {
        // The caller may pass no error string, so the pointer is tested before it is filled.
        if (error)
            *error = QStringLiteral("the series file itself has the sidecar's name");
        return false;
    }
    // A QJsonObject is ordered by key, so the order of the pairs is not kept, and for a name that
    // occurs twice the last value is the one written.
    QJsonObject settings;
    for (const auto& setting : s.settings)
        settings.insert(setting.first, setting.second);
    QJsonArray population;
    for (int p : s.population)
        population.append(p);
    // These key names are the file format: readSidecar looks up the same strings, so renaming one
    // here alone would make old and new records read back as empty or 0.
    const QJsonObject root{
        {QStringLiteral("series"), s.series},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("seed"), s.seed},
        {QStringLiteral("runs"), s.runs},
        {QStringLiteral("completedRuns"), s.completedRuns},
        {QStringLiteral("population"), population},
        {QStringLiteral("programVersion"), s.programVersion},
        {QStringLiteral("inputChecksum"), s.inputChecksum},
    };
    // The scenario key is added only when there is a scenario, so its absence in the file means
    // that none was recorded.
    QJsonObject withScenario = root;
    if (!s.scenario.isEmpty())
        withScenario.insert(QStringLiteral("scenario"), s.scenario);
    return writeWholeFile(sidecarPath(seriesPath),
                          QJsonDocument(withScenario).toJson(QJsonDocument::Indented), error);
}

SidecarStatus readSidecar(const QString& seriesPath, SeriesSidecar& s)
{
    // Without this test a series saved under a ".json" name would be parsed as its own record and
    // reported as damaged.
    if (sidecarPath(seriesPath) == seriesPath)
        return SidecarStatus::Missing;
    // QFileInfo::exists follows links, so it is false for a link whose target is gone. The second
    // test lets such a link go on to the read instead of passing for a series without a record.
    if (!QFileInfo::exists(sidecarPath(seriesPath)) &&
        !QFileInfo(sidecarPath(seriesPath)).isSymLink())
        return SidecarStatus::Missing;
    // A sidecar is a few kilobytes; anything far larger, a pipe or a device
    // is not one, and is never read.
    QByteArray bytes;
    // The limit is 1 << 20, that is 1048576 bytes.
    if (!readWholeFile(sidecarPath(seriesPath), 1 << 20, bytes))
        return SidecarStatus::Damaged;
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parsed);
    // Valid JSON is not enough: a file with an array at the top parses without error but is
    // refused here.
    if (parsed.error != QJsonParseError::NoError || !doc.isObject())
        return SidecarStatus::Damaged;
    const QJsonObject root = doc.object();
    // Everything is gathered in a local record first, so the caller's struct stays untouched
    // unless the result is Read.
    SeriesSidecar read;
    // From here on a key that is absent or of the wrong type is no error: text becomes empty,
    // numbers 0, lists and objects empty. A record lacking newer keys therefore still reads.
    read.series = root.value(QStringLiteral("series")).toString();
    const QJsonObject settings = root.value(QStringLiteral("settings")).toObject();
    // Only string values survive; a number or true written by hand comes back as an empty string,
    // which the description treats as not recorded.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        read.settings.append({it.key(), it.value().toString()});
    read.seed = root.value(QStringLiteral("seed")).toInt();
    read.runs = root.value(QStringLiteral("runs")).toInt();
    read.completedRuns = root.value(QStringLiteral("completedRuns")).toInt();
    for (const QJsonValue& v : root.value(QStringLiteral("population")).toArray())
        read.population.append(v.toInt());
    read.programVersion = root.value(QStringLiteral("programVersion")).toString();
    read.inputChecksum = root.value(QStringLiteral("inputChecksum")).toString();
    read.scenario = root.value(QStringLiteral("scenario")).toObject();
    s = read;
    return SidecarStatus::Read;
}

QString sidecarDescription(const SeriesSidecar& s)
{
    // Grouped as the parameter page is, each group labelled, in words; a
    // setting the record does not hold is left out.
    const auto value = [&s](const char* name) { return settingOf(s, QLatin1String(name)); };
    // Present here means not empty, so a setting stored as "" is left out like a missing one.
    const auto has = [&](const char* name) { return !value(name).isEmpty(); };
    // Only the exact word "yes" switches something on; "Yes", "true" and a missing value all count
    // as off.
    const auto yes = [&](const char* name) { return value(name) == QLatin1String("yes"); };
    // Turns a fraction into whole percent: "0.35" gives 35.
    const auto percent = [&](const char* name) {
        return QString::number(qRound(value(name).toDouble() * 100));
    };
    QStringList lines;
    // With 9 of 10 runs averaged and seed 3 this reads "virus 1, average of 9 of 10 run(s), seed
    // 3". The days are appended only if recorded.
    QString runs = QStringLiteral("%1, average of %2 of %3 run(s), seed %4")
                       .arg(s.series.isEmpty() ? QStringLiteral("series") : s.series)
                       .arg(s.completedRuns)
                       .arg(s.runs)
                       .arg(s.seed);
    if (has("days"))
        runs += QStringLiteral(", %1 days").arg(value("days"));
    lines << runs;
    if (!s.scenario.isEmpty() && !s.scenario.value(QStringLiteral("name")).toString().isEmpty())
        lines << QStringLiteral("Scenario: %1")
                     .arg(s.scenario.value(QStringLiteral("name")).toString());

    QStringList viruses;
    if (has("reproduction_number_virus_1") || has("reproduction_number_virus_2"))
        viruses << QStringLiteral("reproduction numbers %1 (virus 1) and %2 (virus 2)")
                       .arg(value("reproduction_number_virus_1"),
                            value("reproduction_number_virus_2"));
    if (has("shedding_profile"))
        viruses << QStringLiteral("%1 shedding profile").arg(value("shedding_profile"));
    if (has("severity"))
        viruses << QStringLiteral("disease severity %1").arg(value("severity"));
    if (!viruses.isEmpty())
        lines << QStringLiteral("Viruses: ") + viruses.join(QStringLiteral("; "));

    if (has("workplace_modifier") || has("errand_modifier"))
        lines << QStringLiteral("Contacts: workplaces %1 %, errands %2 % of home contact")
                     .arg(percent("workplace_modifier"), percent("errand_modifier"));

    QStringList interventions;
    // One entry covers both vaccinations: two "yes" give "both viruses", otherwise the one that is
    // on is named. The recorded infectiousness value decides whether the effectiveness figures
    // follow.
    if (yes("vaccination_virus_1") || yes("vaccination_virus_2"))
        interventions << QStringLiteral("vaccination against %1%2")
                             .arg(yes("vaccination_virus_1") && yes("vaccination_virus_2")
                                      ? QStringLiteral("both viruses")
                                  : yes("vaccination_virus_1") ? QStringLiteral("virus 1")
                                                               : QStringLiteral("virus 2"),
                                  has("vaccine_infectiousness")
                                      ? QStringLiteral(" (effectiveness: infectiousness %1, "
                                                       "transmission %2, severity %3)")
                                            .arg(value("vaccine_infectiousness"),
                                                 value("vaccine_transmission"),
                                                 value("vaccine_severity"))
                                      : QString());
    if (yes("antivirals"))
        interventions << QStringLiteral("antivirals%1")
                             .arg(has("antiviral_infectiousness")
                                      ? QStringLiteral(" (effectiveness: infectiousness %1, "
                                                       "transmission %2, severity %3)")
                                            .arg(value("antiviral_infectiousness"),
                                                 value("antiviral_transmission"),
                                                 value("antiviral_severity"))
                                      : QString());
    if (has("absenteeism") && value("absenteeism") != QLatin1String("none"))
        interventions << value("absenteeism");
    // The line is written as soon as one of these settings is recorded, even if all are off. So
    // "none" says that the record shows no intervention, while no line at all says that nothing is
    // known.
    if (has("vaccination_virus_1") || has("antivirals") || has("absenteeism"))
        lines << QStringLiteral("Interventions: ") +
                     (interventions.isEmpty() ? QStringLiteral("none")
                                              : interventions.join(QStringLiteral("; ")));
    // The timeline, from the scenario the record keeps: its keys are there
    // only when they differ from the standing interventions.
    if (!s.scenario.isEmpty()) {
        // The stored object is turned back into JSON bytes because the scenario reader works on
        // those, over settings that already hold the table defaults. If the reader rejects them,
        // only the timeline is missing from the text.
        Scenario scenario;
        scenario.settings.setTableDefaults();
        if (readScenarioBytes(QJsonDocument(s.scenario).toJson(), QStringLiteral("record"),
                              scenario)) {
            const QString timeline = timelineText(scenario.settings);
            if (!timeline.isEmpty())
                lines << timeline;
        }
    }

    if (has("cities") || !s.population.isEmpty()) {
        QStringList population;
        if (!s.population.isEmpty()) {
            // The sum is a double so that many large runs cannot overflow an int.
            double sum = 0;
            for (int people : s.population)
                sum += people;
            // The mean is rounded to whole people and written with English digit grouping whatever
            // the user's locale: runs of 8000 and 8001 people give "8,001 people a run". The test
            // for an empty list above also keeps the division from zero.
            population << QStringLiteral("%1 people a run")
                              .arg(QLocale(QLocale::English)
                                       .toString(qRound64(sum / s.population.size())));
        }
        if (has("cities"))
            population << QStringLiteral("%1 region(s)").arg(value("cities"));
        if (has("scaled_population"))
            population << (yes("scaled_population") ? QStringLiteral("scaled")
                                                    : QStringLiteral("full size"));
        lines << QStringLiteral("Population: ") + population.join(QStringLiteral(", "));
    }

    // Whatever else the record holds, by its own name.
    static const QStringList described{"seed",
                                       "runs",
                                       "days",
                                       "reproduction_number_virus_1",
                                       "reproduction_number_virus_2",
                                       "shedding_profile",
                                       "severity",
                                       "workplace_modifier",
                                       "errand_modifier",
                                       "vaccination_virus_1",
                                       "vaccination_virus_2",
                                       "vaccine_infectiousness",
                                       "vaccine_transmission",
                                       "vaccine_severity",
                                       "antivirals",
                                       "antiviral_infectiousness",
                                       "antiviral_transmission",
                                       "antiviral_severity",
                                       "absenteeism",
                                       "cities",
                                       "scaled_population"};
    // A setting that gets its own wording above must also be entered in the list of described
    // names, or it appears a second time here as name=value.
    QStringList others;
    for (const auto& setting : s.settings)
        if (!described.contains(setting.first))
            others << setting.first + QLatin1Char('=') + setting.second;
    if (!others.isEmpty())
        lines << QStringLiteral("Other settings: ") + others.join(QStringLiteral(", "));
    // The first 12 characters of the checksum keep the line short; the record itself holds the
    // full value.
    if (!s.programVersion.isEmpty())
        lines << QStringLiteral("Made with Flu EPIVEX %1; inputs %2")
                     .arg(s.programVersion, s.inputChecksum.left(12));
    return lines.join(QLatin1Char('\n'));
}

// Builds the legend text from left to right and names only interventions that are on, so two
// curves differ in name only where these parts differ.
QString sidecarPlotName(const SeriesSidecar& s)
{
    QStringList parts;
    parts << QStringLiteral("R1 %1, R2 %2")
                 .arg(settingOf(s, QStringLiteral("reproduction_number_virus_1")),
                      settingOf(s, QStringLiteral("reproduction_number_virus_2")));
    const bool v1 = settingOf(s, QStringLiteral("vaccination_virus_1")) == QLatin1String("yes");
    const bool v2 = settingOf(s, QStringLiteral("vaccination_virus_2")) == QLatin1String("yes");
    // Both give "vaccination 1+2"; otherwise the number is that of the single virus vaccinated
    // against.
    if (v1 || v2)
        parts << (v1 && v2 ? QStringLiteral("vaccination 1+2")
                           : QStringLiteral("vaccination %1").arg(v1 ? 1 : 2));
    if (settingOf(s, QStringLiteral("antivirals")) == QLatin1String("yes"))
        parts << QStringLiteral("antivirals");
    const QString absenteeism = settingOf(s, QStringLiteral("absenteeism"));
    if (!absenteeism.isEmpty() && absenteeism != QLatin1String("none"))
        parts << absenteeism;
    // This is the number of runs of the batch, not the completed runs that the description also
    // gives.
    parts << QStringLiteral("%1 runs").arg(s.runs);
    // The series goes in front of the parts already collected, as in "virus 1, R1 1.8, R2 1.3, 10
    // runs".
    if (!s.series.isEmpty())
        parts.prepend(s.series);
    return parts.join(QStringLiteral(", "));
}
