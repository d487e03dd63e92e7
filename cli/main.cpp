// flu-epivex-cli: checks the inputs of a working folder, or runs a batch there
// without a window and writes exactly the files a batch of the application writes.

#include "CliHost.h"

#include "dynamics/Batch.h"
#include "dynamics/Simulation.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"

#ifdef FLU_HAVE_SERIES_FILES
#include "results/SeriesFile.h"
#include <QDateTime>
#include <QDir>
#endif

#include <QCommandLineParser>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTextStream>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

enum ExitCode { Success = 0, OutputFailure = 1, UsageError = 2, InputError = 3, Interrupted = 130 };

CliHost* runningHost = nullptr;

extern "C" void onInterrupt(int)
{
    // A first Ctrl-C stops the batch the way the application's stop button
    // does: the run in progress completes its files, no further run starts.
    if (runningHost)
        runningHost->stop.store(1);
}

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

int usage(const QString& message)
{
    err() << "flu-epivex-cli: " << message << "\n"
          << "Try 'flu-epivex-cli --help'.\n";
    err().flush();
    return UsageError;
}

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

void printSummaryOfInputs(const SimConstants& k)
{
    const InputTables& t = inputTables();
    const bool scaled = k.scaledPopulation != 0;
    out() << "Inputs loaded from " << QDir::currentPath() << "\n";
    out() << "  cities: " << k.cityCount << ", " << (scaled ? "scaled" : "unscaled")
          << " population\n";
    out() << "  region  households  visitor draws/day  travel rate  attraction  workplace file\n";
    for (int i = 0; i < k.cityCount; ++i) {
        const RegionRow& r = t.regionTable[i];
        out() << QStringLiteral("  %1  %2  %3  %4  %5  %6\n")
                     .arg(i + 1, 6)
                     .arg(scaled ? r.householdsScaled : r.householdsUnscaled, 10)
                     .arg(scaled ? r.visitorsScaled : r.visitorsUnscaled, 17)
                     .arg(double(r.travelRate), 11, 'g', 4)
                     .arg(double(r.attraction), 10, 'g', 4)
                     .arg(k.workplaceFile(i));
    }
    double perHousehold = 0;
    for (int row = 1; row < HouseholdRows; ++row)
        perHousehold += (t.householdTable[row].adults + t.householdTable[row].children) *
                        double(t.householdTable[row].cumulative - t.householdTable[row - 1].cumulative);
    long long households = 0;
    for (int i = 0; i < k.cityCount; ++i)
        households += scaled ? t.regionTable[i].householdsScaled : t.regionTable[i].householdsUnscaled;
    out() << "  expected population: about " << qRound64(households * perHousehold) << " people ("
          << QString::number(perHousehold, 'f', 3) << " per household)\n";
    out() << "  seed " << k.seed << ", " << k.days << " days, " << k.runCount << " run(s)\n";
    out() << "  reproduction numbers: virus 1 " << k.reproductionNumberP << ", virus 2 "
          << k.reproductionNumberS << "\n";
    out() << "  initial infected: virus 1 " << k.initialInfectedP << ", virus 2 "
          << k.initialInfectedS << "\n";
    out() << "  asymptomatic infectiousness " << k.asymptomaticInfectiousness
          << "; modifiers home " << k.homeModifier << ", workplace " << k.workplaceModifier
          << ", errand " << k.errandModifier << "\n";
    out() << "  co-/re-infection factors: virus 1 " << k.coinfectionFactorP << " / "
          << k.reinfectionFactorP << ", virus 2 " << k.coinfectionFactorS << " / "
          << k.reinfectionFactorS << "\n";
    out() << "  absenteeism mode " << k.absenteeismMode << ", vaccination " << k.vaccinateP
          << "/" << k.vaccinateS << ", antivirals " << k.useAntivirals << ", severity "
          << k.severity << ", shedding profile " << (k.sheddingProfile == 1 ? "H3N2" : "H1N1")
          << "\n";
    out() << "  visitors " << (k.visitorsEnabled ? "on" : "off") << ", travel "
          << (k.travelEnabled ? "on" : "off") << ", construction threads "
          << (k.threadCount == 0 ? QStringLiteral("automatic") : QString::number(k.threadCount))
          << "\n";
    out().flush();
}

void printSeriesSummary(const char* label, const QVector<double>& series)
{
    double total = 0;
    int peakDay = 0;
    double peak = -1;
    for (int d = 1; d < series.size(); ++d) {
        total += series[d];
        if (series[d] > peak) {
            peak = series[d];
            peakDay = d;
        }
    }
    out() << QStringLiteral("  %1: %2 people infected, peak on day %3 with %4 new infections\n")
                 .arg(QLatin1String(label))
                 .arg(qRound64(total))
                 .arg(peakDay)
                 .arg(qRound64(peak));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("flu-epivex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    // The statistics files are printf-formatted and must read the same in every locale.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs Flu EPIVEX batches without a window, in the current folder: reads constants.txt "
        "and the tables there and writes the same statistics files as the application."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Check the inputs, print what was loaded, run nothing."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Base seed; run r uses seed + r."),
                                  QStringLiteral("n"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs in the batch (1 to 10000)."),
                                  QStringLiteral("n"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("Days to simulate (1 to 10000)."),
                                  QStringLiteral("n"));
    const QCommandLineOption r1(QStringLiteral("r1"), QStringLiteral("Virus 1 reproduction number (> 0)."),
                                QStringLiteral("x"));
    const QCommandLineOption r2(QStringLiteral("r2"), QStringLiteral("Virus 2 reproduction number (> 0)."),
                                QStringLiteral("x"));
    const QCommandLineOption workplace(QStringLiteral("workplace"),
                                       QStringLiteral("Workplace contact, percent of home contact (0 to 100)."),
                                       QStringLiteral("percent"));
    const QCommandLineOption errand(QStringLiteral("errand"),
                                    QStringLiteral("Errand contact, percent of home contact (0 to 100)."),
                                    QStringLiteral("percent"));
    const QCommandLineOption severity(QStringLiteral("severity"),
                                      QStringLiteral("Disease severity (0 to 1)."), QStringLiteral("x"));
    const QCommandLineOption vaccinate(QStringLiteral("vaccinate"),
                                       QStringLiteral("Vaccination: none, 1, 2 or both."),
                                       QStringLiteral("which"));
    const QCommandLineOption antivirals(QStringLiteral("antivirals"), QStringLiteral("Use antivirals."));
    const QCommandLineOption absenteeism(QStringLiteral("absenteeism"),
                                         QStringLiteral("Absenteeism: none, abs or hosp."),
                                         QStringLiteral("mode"));
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Shedding profile: h1n1 or h3n2."), QStringLiteral("name"));
    const QCommandLineOption vInf(QStringLiteral("vaccine-infectiousness"),
                                  QStringLiteral("Vaccine effect on infectiousness (0.1 to 1)."), QStringLiteral("x"));
    const QCommandLineOption vTra(QStringLiteral("vaccine-transmission"),
                                  QStringLiteral("Vaccine effect on transmission (0.1 to 1)."), QStringLiteral("x"));
    const QCommandLineOption vSev(QStringLiteral("vaccine-severity"),
                                  QStringLiteral("Vaccine effect on severity (0.1 to 1)."), QStringLiteral("x"));
    const QCommandLineOption aInf(QStringLiteral("antiviral-infectiousness"),
                                  QStringLiteral("Antiviral effect on infectiousness (0.1 to 1)."), QStringLiteral("x"));
    const QCommandLineOption aTra(QStringLiteral("antiviral-transmission"),
                                  QStringLiteral("Antiviral effect on transmission (0.1 to 1)."), QStringLiteral("x"));
    const QCommandLineOption aSev(QStringLiteral("antiviral-severity"),
                                  QStringLiteral("Antiviral effect on severity (0.1 to 1)."), QStringLiteral("x"));
    const QCommandLineOption tutorial(QStringLiteral("tutorial-defaults"),
                                      QStringLiteral("Start from the settings of the tutorial runs."));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Runs executed in parallel (1 to 256; default 1)."),
                                  QStringLiteral("n"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No progress on standard error."));
    const QCommandLineOption saveSeries(
        QStringLiteral("save-series"),
        QStringLiteral("Also save the averaged virus 1, virus 2 and total series into this folder."),
        QStringLiteral("dir"));
    parser.addOptions({check, seed, runs, days, r1, r2, workplace, errand, severity, vaccinate,
                       antivirals, absenteeism, profile, vInf, vTra, vSev, aInf, aTra, aSev,
                       tutorial, jobs, quiet, saveSeries});

    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        out().flush();
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "flu-epivex-cli 1.0\n";
        out().flush();
        return Success;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    SimConstants& k = *SimConstants::instance();
    LoadStatus loaded = k.loadConstants();
    if (loaded)
        loaded = loadInputTables();
    if (!loaded) {
        err() << "flu-epivex-cli: " << loaded.message << "\n";
        err().flush();
        return InputError;
    }

    if (parser.isSet(tutorial))
        k.applyTutorialDefaults();

    int jobCount = 1;
    const IntOption intOptions[] = {
        {"seed", &k.seed, -2147483647LL - 1, 2147483647LL},
        {"runs", &k.runCount, 1, 10000},
        {"days", &k.days, 1, 10000},
        {"jobs", &jobCount, 1, 256},
    };
    for (const IntOption& o : intOptions) {
        const QString name = QLatin1String(o.name);
        if (!parser.isSet(name))
            continue;
        bool ok = false;
        const long long v = parser.value(name).toLongLong(&ok);
        if (!ok || v < o.min || v > o.max)
            return usage(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                             .arg(name)
                             .arg(o.min)
                             .arg(o.max)
                             .arg(parser.value(name)));
        *o.field = static_cast<int>(v);
    }
    const RealOption realOptions[] = {
        {"r1", &k.reproductionNumberP, 0, 1e300, true, 1},
        {"r2", &k.reproductionNumberS, 0, 1e300, true, 1},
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
        if (!parser.isSet(name))
            continue;
        bool ok = false;
        const double v = parser.value(name).toDouble(&ok);
        const bool inRange = ok && std::isfinite(v) && (o.minExcluded ? v > o.min : v >= o.min) && v <= o.max;
        if (!inRange)
            return usage(QStringLiteral("--%1 takes %2, not \"%3\"")
                             .arg(name, rangeText(o.min, o.max, o.minExcluded), parser.value(name)));
        *o.field = static_cast<float>(v / o.scale);
    }
    if (parser.isSet(vaccinate)) {
        const QString v = parser.value(vaccinate);
        if (v == QLatin1String("none")) { k.vaccinateP = 0; k.vaccinateS = 0; }
        else if (v == QLatin1String("1")) { k.vaccinateP = 1; k.vaccinateS = 0; }
        else if (v == QLatin1String("2")) { k.vaccinateP = 0; k.vaccinateS = 1; }
        else if (v == QLatin1String("both")) { k.vaccinateP = 1; k.vaccinateS = 1; }
        else return usage(QStringLiteral("--vaccinate takes none, 1, 2 or both, not \"%1\"").arg(v));
    }
    if (parser.isSet(antivirals))
        k.useAntivirals = 1;
    if (parser.isSet(absenteeism)) {
        const QString v = parser.value(absenteeism);
        if (v == QLatin1String("none")) k.absenteeismMode = 0;
        else if (v == QLatin1String("abs")) k.absenteeismMode = 1;
        else if (v == QLatin1String("hosp")) k.absenteeismMode = 2;
        else return usage(QStringLiteral("--absenteeism takes none, abs or hosp, not \"%1\"").arg(v));
    }
    if (parser.isSet(profile)) {
        const QString v = parser.value(profile).toLower();
        if (v == QLatin1String("h1n1")) k.sheddingProfile = 0;
        else if (v == QLatin1String("h3n2")) k.sheddingProfile = 1;
        else return usage(QStringLiteral("--profile takes h1n1 or h3n2, not \"%1\"").arg(parser.value(profile)));
    }
#ifndef FLU_HAVE_SERIES_FILES
    if (parser.isSet(saveSeries))
        return usage(QStringLiteral("--save-series is not available in this build"));
#endif

    if (parser.isSet(check)) {
        printSummaryOfInputs(k);
        return Success;
    }

    CliHost::Progress progress = CliHost::Progress::None;
    if (!parser.isSet(quiet))
        progress = isatty(STDERR_FILENO) ? CliHost::Progress::Terminal : CliHost::Progress::Lines;
    CliHost host(k.runCount, k.days, progress);
    runningHost = &host;
    std::signal(SIGINT, onInterrupt);

    QElapsedTimer clock;
    clock.start();
    const BatchRecord batch = executeBatch(&host, jobCount);
    summarizeBatch(batch, k.days, &host);
    const int executed = batch.completedCount();
    // Only a stop leaves runs undone; a Ctrl-C after the last run changes nothing.
    const bool stopped = executed < k.runCount;
    host.finishProgress();
    runningHost = nullptr;
    const double seconds = clock.elapsed() / 1000.0;
    // A run cut short by Ctrl-C stopped at an arbitrary hour: its files would
    // read like a finished run's with fewer days. It can be run again exactly
    // from its seed, so they are removed rather than left behind.
    QStringList removedRuns;
    for (const RunRecord& run : batch.runs) {
        if (run.completed)
            continue;
        for (const QString& file : run.incompleteFiles)
            QFile::remove(file);
        removedRuns << QString::number(run.runNumber);
    }

    bool outputFailed = !host.outputErrors.isEmpty();
#ifdef FLU_HAVE_SERIES_FILES
    if (parser.isSet(saveSeries) && executed > 0) {
        const QDir dir(parser.value(saveSeries));
        if (!dir.exists() && !QDir().mkpath(dir.path())) {
            host.outputErrors << QStringLiteral("Cannot create the folder %1").arg(dir.path());
        } else {
            const QDateTime now = QDateTime::currentDateTime();
            const std::pair<ResultKind, const QVector<double>*> kinds[] = {
                {ResultKind::Virus1, &host.virus1Series},
                {ResultKind::Virus2, &host.virus2Series},
                {ResultKind::Total, &host.totalSeries}};
            for (const auto& kind : kinds) {
                const QString path = dir.filePath(
                    suggestedSeriesName(kind.first, k.sheddingProfile, now) + QStringLiteral(".data"));
                QString error;
                if (!writeSeriesFile(path, *kind.second, &error))
                    host.outputErrors << QStringLiteral("Cannot save %1: %2").arg(path, error);
                else
                    out() << "Saved " << path << "\n";
            }
        }
        outputFailed = !host.outputErrors.isEmpty();
    }
#endif

    if (stopped) {
        out() << "Stopped after " << executed << " of " << k.runCount
              << " run(s) completed; the summary averages those alone.\n";
        if (!removedRuns.isEmpty())
            out() << "Cut short, files removed: run(s) " << removedRuns.join(QStringLiteral(", "))
                  << " (seed + run number repeats a run exactly).\n";
        if (executed == 0)
            out() << "No run completed: output_general_stats.txt was not written.\n";
    }
    out() << "Batch of " << executed << " run(s), " << k.days << " days, seed " << k.seed << ", in "
          << QString::number(seconds, 'f', 2) << " s\n";
    if (executed > 0) {
        printSeriesSummary("virus 1", host.virus1Series);
        printSeriesSummary("virus 2", host.virus2Series);
        printSeriesSummary("either virus", host.totalSeries);
    }
    out().flush();
    for (const QString& e : host.outputErrors)
        err() << "flu-epivex-cli: error: " << e << "\n";
    err().flush();
    // A batch stopped by Ctrl-C has not succeeded, whatever it wrote.
    if (stopped)
        return Interrupted;
    return outputFailed ? OutputFailure : Success;
}
