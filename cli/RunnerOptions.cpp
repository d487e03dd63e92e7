#include "RunnerOptions.h"

#include "FluVersion.h"

#include "model/SimConstants.h"

#include <QDir>
#include <QTextStream>

#include <cfloat>
#include <cmath>

QTextStream& runnerOut()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& runnerErr()
{
    static QTextStream s(stderr);
    return s;
}

namespace {

struct IntOption {
    const char* name;
    int* field;
    long long min;
    long long max;
};

struct RealOption {
    const char* name;
    float* field;
    double min;
    double max;
    bool minExcluded;
    double scale;
};

QString rangeText(double min, double max, bool minExcluded)
{
    if (minExcluded && max > 1e30)
        return QStringLiteral("any number greater than %1").arg(min);
    return QStringLiteral("%1 to %2").arg(min).arg(max);
}

} // namespace

RunnerOptions::RunnerOptions(const QString& program, const QString& description)
    : m_program(program)
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Check the inputs, print what was loaded, run nothing."));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Base seed; run r uses seed + r."),
                                  QStringLiteral("n"));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs in the batch (1 to 10000)."),
                                  QStringLiteral("n"));
    const QCommandLineOption days(QStringLiteral("days"),
                                  QStringLiteral("Days to simulate (1 to 10000)."),
                                  QStringLiteral("n"));
    const QCommandLineOption r1(QStringLiteral("r1"),
                                QStringLiteral("Virus 1 reproduction number (> 0)."),
                                QStringLiteral("x"));
    const QCommandLineOption r2(QStringLiteral("r2"),
                                QStringLiteral("Virus 2 reproduction number (> 0)."),
                                QStringLiteral("x"));
    const QCommandLineOption workplace(
        QStringLiteral("workplace"),
        QStringLiteral("Workplace contact, percent of home contact (0 to 100)."),
        QStringLiteral("percent"));
    const QCommandLineOption errand(
        QStringLiteral("errand"),
        QStringLiteral("Errand contact, percent of home contact (0 to 100)."),
        QStringLiteral("percent"));
    const QCommandLineOption severity(QStringLiteral("severity"),
                                      QStringLiteral("Disease severity (0 to 1)."),
                                      QStringLiteral("x"));
    const QCommandLineOption vaccinate(QStringLiteral("vaccinate"),
                                       QStringLiteral("Vaccination: none, 1, 2 or both."),
                                       QStringLiteral("which"));
    const QCommandLineOption antivirals(QStringLiteral("antivirals"),
                                        QStringLiteral("Use antivirals."));
    const QCommandLineOption absenteeism(QStringLiteral("absenteeism"),
                                         QStringLiteral("Absenteeism: none, abs or hosp."),
                                         QStringLiteral("mode"));
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Shedding profile: h1n1 or h3n2."),
                                     QStringLiteral("name"));
    const QCommandLineOption vInf(QStringLiteral("vaccine-infectiousness"),
                                  QStringLiteral("Vaccine effect on infectiousness (0.1 to 1)."),
                                  QStringLiteral("x"));
    const QCommandLineOption vTra(QStringLiteral("vaccine-transmission"),
                                  QStringLiteral("Vaccine effect on transmission (0.1 to 1)."),
                                  QStringLiteral("x"));
    const QCommandLineOption vSev(QStringLiteral("vaccine-severity"),
                                  QStringLiteral("Vaccine effect on severity (0.1 to 1)."),
                                  QStringLiteral("x"));
    const QCommandLineOption aInf(QStringLiteral("antiviral-infectiousness"),
                                  QStringLiteral("Antiviral effect on infectiousness (0.1 to 1)."),
                                  QStringLiteral("x"));
    const QCommandLineOption aTra(QStringLiteral("antiviral-transmission"),
                                  QStringLiteral("Antiviral effect on transmission (0.1 to 1)."),
                                  QStringLiteral("x"));
    const QCommandLineOption aSev(QStringLiteral("antiviral-severity"),
                                  QStringLiteral("Antiviral effect on severity (0.1 to 1)."),
                                  QStringLiteral("x"));
    const QCommandLineOption tutorial(
        QStringLiteral("tutorial-defaults"),
        QStringLiteral("Start from the settings of the tutorial runs."));
    const QCommandLineOption jobs(
        QStringLiteral("jobs"), QStringLiteral("Runs executed in parallel (1 to 256; default 1)."),
        QStringLiteral("n"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("No progress on standard error."));
    const QCommandLineOption saveSeries(
        QStringLiteral("save-series"),
        QStringLiteral("Also save the averaged virus 1, virus 2 and total series into this folder. "
                       "An existing file is never replaced: the new one gets a suffix, \" (2)\", "
                       "\" (3)\" and so on."),
        QStringLiteral("dir"));
    const QCommandLineOption summary(
        QStringLiteral("summary"),
        QStringLiteral(
            "After the batch, print a table of its figures: share infected, peak day and "
            "peak height per virus, as the mean with the lowest and highest run."));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral(
            "Also write the batch's daily series (averages and every run) as a CSV table."),
        QStringLiteral("file"));
    const QCommandLineOption compareTo(
        QStringLiteral("compare-to"),
        QStringLiteral(
            "Pair this batch run by run with an earlier one (its --csv table; same seed, "
            "runs and days) and print the infections averted."),
        QStringLiteral("file"));
    const QCommandLineOption workdir(
        QStringLiteral("workdir"),
        QStringLiteral(
            "Work as if started in this folder: read the inputs from it and write the output "
            "files (and a relative --save-series folder) into it."),
        QStringLiteral("dir"));
    m_parser.addOptions({check,     seed,     runs,     days,      r1,         r2,
                         workplace, errand,   severity, vaccinate, antivirals, absenteeism,
                         profile,   vInf,     vTra,     vSev,      aInf,       aTra,
                         aSev,      tutorial, jobs,     quiet,     saveSeries, workdir,
                         summary,   csv,      compareTo});
}

void RunnerOptions::addOption(const QCommandLineOption& option)
{
    m_parser.addOption(option);
}

int RunnerOptions::usage(const QString& message)
{
    if (!m_silent) {
        runnerErr() << m_program << ": " << message << "\n"
                    << "Try '" << m_program << " --help'.\n";
        runnerErr().flush();
    }
    return UsageError;
}

int RunnerOptions::parse(const QStringList& arguments)
{
    if (!m_parser.parse(arguments))
        return usage(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        if (!m_silent) {
            runnerOut() << m_parser.helpText();
            runnerOut().flush();
        }
        return Success;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        if (!m_silent) {
            runnerOut() << m_program << " " FLU_VERSION "\n";
            runnerOut().flush();
        }
        return Success;
    }
    if (!m_parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"")
                         .arg(m_parser.positionalArguments().first()));
    return Continue;
}

int RunnerOptions::enterWorkingFolder()
{
    const QString workdir = QStringLiteral("workdir");
    if (!m_parser.isSet(workdir) || QDir::setCurrent(m_parser.value(workdir)))
        return Continue;
    if (!m_silent) {
        runnerErr() << m_program << ": --workdir: there is no folder \"" << m_parser.value(workdir)
                    << "\"\n"
                    << "Try '" << m_program << " --help'.\n";
        runnerErr().flush();
    }
    return UsageError;
}

int RunnerOptions::applyTo(SimConstants& k)
{
    if (m_parser.isSet(QStringLiteral("tutorial-defaults")))
        k.applyTutorialDefaults();

    m_jobs = 1;
    const IntOption intOptions[] = {
        {"seed", &k.seed, -2147483647LL - 1, 2147483647LL},
        {"runs", &k.runCount, 1, 10000},
        {"days", &k.days, 1, 10000},
        {"jobs", &m_jobs, 1, 256},
    };
    for (const IntOption& o : intOptions) {
        const QString name = QLatin1String(o.name);
        if (!m_parser.isSet(name))
            continue;
        bool ok = false;
        const long long v = m_parser.value(name).toLongLong(&ok);
        if (!ok || v < o.min || v > o.max)
            return usage(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                             .arg(name)
                             .arg(o.min)
                             .arg(o.max)
                             .arg(m_parser.value(name)));
        *o.field = static_cast<int>(v);
    }
    const RealOption realOptions[] = {
        {"r1", &k.reproductionNumberP, 0, FLT_MAX, true, 1},
        {"r2", &k.reproductionNumberS, 0, FLT_MAX, true, 1},
        {"workplace", &k.workplaceModifier, 0, 100, false, 100},
        {"errand", &k.errandModifier, 0, 100, false, 100},
        {"severity", &k.severity, 0, 1, false, 1},
        {"vaccine-infectiousness", &k.vaccineInfectiousness, 0.1, 1, false, 1},
        {"vaccine-transmission", &k.vaccineTransmission, 0.1, 1, false, 1},
        {"vaccine-severity", &k.vaccineSeverity, 0.1, 1, false, 1},
        {"antiviral-infectiousness", &k.antiviralInfectiousness, 0.1, 1, false, 1},
        {"antiviral-transmission", &k.antiviralTransmission, 0.1, 1, false, 1},
        {"antiviral-severity", &k.antiviralSeverity, 0.1, 1, false, 1},
    };
    for (const RealOption& o : realOptions) {
        const QString name = QLatin1String(o.name);
        if (!m_parser.isSet(name))
            continue;
        bool ok = false;
        const double v = m_parser.value(name).toDouble(&ok);
        const bool inRange =
            ok && std::isfinite(v) && (o.minExcluded ? v > o.min : v >= o.min) && v <= o.max;
        if (!inRange)
            return usage(
                QStringLiteral("--%1 takes %2, not \"%3\"")
                    .arg(name, rangeText(o.min, o.max, o.minExcluded), m_parser.value(name)));
        *o.field = static_cast<float>(v / o.scale);
    }
    if (m_parser.isSet(QStringLiteral("vaccinate"))) {
        const QString v = m_parser.value(QStringLiteral("vaccinate"));
        if (v == QLatin1String("none")) {
            k.vaccinateP = 0;
            k.vaccinateS = 0;
        } else if (v == QLatin1String("1")) {
            k.vaccinateP = 1;
            k.vaccinateS = 0;
        } else if (v == QLatin1String("2")) {
            k.vaccinateP = 0;
            k.vaccinateS = 1;
        } else if (v == QLatin1String("both")) {
            k.vaccinateP = 1;
            k.vaccinateS = 1;
        } else
            return usage(QStringLiteral("--vaccinate takes none, 1, 2 or both, not \"%1\"").arg(v));
    }
    if (m_parser.isSet(QStringLiteral("antivirals")))
        k.useAntivirals = 1;
    if (m_parser.isSet(QStringLiteral("absenteeism"))) {
        const QString v = m_parser.value(QStringLiteral("absenteeism"));
        if (v == QLatin1String("none"))
            k.absenteeismMode = 0;
        else if (v == QLatin1String("abs"))
            k.absenteeismMode = 1;
        else if (v == QLatin1String("hosp"))
            k.absenteeismMode = 2;
        else
            return usage(
                QStringLiteral("--absenteeism takes none, abs or hosp, not \"%1\"").arg(v));
    }
    if (m_parser.isSet(QStringLiteral("profile"))) {
        const QString given = m_parser.value(QStringLiteral("profile"));
        const QString v = given.toLower();
        if (v == QLatin1String("h1n1"))
            k.sheddingProfile = 0;
        else if (v == QLatin1String("h3n2"))
            k.sheddingProfile = 1;
        else
            return usage(QStringLiteral("--profile takes h1n1 or h3n2, not \"%1\"").arg(given));
    }
#ifndef FLU_HAVE_SERIES_FILES
    if (m_parser.isSet(QStringLiteral("save-series")))
        return usage(QStringLiteral("--save-series is not available in this build"));
#endif
    return Continue;
}

bool RunnerOptions::checkOnly() const
{
    return m_parser.isSet(QStringLiteral("check"));
}

bool RunnerOptions::quiet() const
{
    return m_parser.isSet(QStringLiteral("quiet"));
}

QString RunnerOptions::seriesFolder() const
{
    return m_parser.isSet(QStringLiteral("save-series"))
               ? m_parser.value(QStringLiteral("save-series"))
               : QString();
}
