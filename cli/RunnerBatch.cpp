/*
 * Runs a batch of simulations from the command line and reports its results, on one machine or for
 * the ranks of an MPI job. prepareRunnerSettings() settles the SimConstants, and runBatchHere()
 * checks earlier tables, output targets, memory and the folder lock before it executes a run.
 * During the runs the signal handler and FolderWatch's thread both ask for a stop through the
 * host's `stop`, where the first request wins. finishBatch() then hands over to reportBatch(),
 * which saves, prints and compares. Start-up steps return Continue or the code to end with; failed
 * writes of the report gather in the host's outputErrors and decide the exit code at the end.
 */
#include "RunnerBatch.h"

#include "RunnerOptions.h"

#include "FluVersion.h"

#include "dynamics/Batch.h"
#include "dynamics/Simulation.h"
#include "model/InputTables.h"
#include "model/Parameters.h"
#include "model/Scenario.h"
#include "model/WholeFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "model/SimConstants.h"

#include "FluVersion.h"

#include "dynamics/BatchMemory.h"
#include "dynamics/BatchReport.h"
#include "dynamics/OutcomesReport.h"
#ifdef FLU_HAVE_REPORTS
#include "dynamics/Brief.h"
#include "results/BriefDocument.h"

#include <QApplication>
#endif

#ifdef FLU_HAVE_SERIES_FILES
#include "NewSeriesFile.h"
#include "results/SeriesFile.h"
#include "results/SeriesSidecar.h"
#include <QDateTime>
#endif

#include <QCoreApplication>
#include <QBuffer>

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// A signal handler is given nothing but the signal's number, so it finds the batch's host through
// this pointer. installStopSignals() sets it and removeStopSignals() clears it; in between the
// host has to stay alive.
CliHost* runningHost = nullptr;

// The first stop signal is the one the batch answers to (its exit code).
extern "C" void onStopSignal(int signal)
{
    // The handler stays installed after removeStopSignals(), so it can be called with no host left
    // to tell.
    if (!runningHost)
        return;
    // A failed exchange writes the value it found into its first argument, hence the local. The
    // swap succeeds just from 0: after a SIGINT has stored 2, a later SIGTERM finds 2 and changes
    // nothing, and a FolderLost stored earlier stays too.
    int none = 0;
    runningHost->stop.compare_exchange_strong(none, signal);
}

QTextStream& out()
{
    return runnerOut();
}

QTextStream& err()
{
    return runnerErr();
}

// Sums a series and finds its highest day. For the values 0, 3, 7, 7 it reports 17 people and a
// peak on day 2 with 7: element 0 is left out, and the strict comparison keeps the earliest of
// equal days.
void printSeriesSummary(const char* label, const QVector<double>& series)
{
    double total = 0;
    int peakDay = 0;
    // Below any count, so that a series of zeros still gets day 1 as its peak day instead of
    // staying at 0.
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

#ifdef FLU_HAVE_SERIES_FILES
// What made the series, for the sidecar beside each saved file.
SeriesSidecar sidecarOf(const SimConstants& k, const BatchRecord* batch)
{
    // Everything but the name of the series is filled in here; saveSeries() sets that for each
    // file.
    SeriesSidecar sidecar;
    for (const BatchSetting& s : settingsOf(k))
        sidecar.settings.append({s.name, s.value});
    sidecar.seed = k.seed;
    sidecar.runs = k.runCount;
    // Without a batch record the completed runs and their populations stay as a new sidecar has
    // them. With one, a population is added per completed run, so the list can be shorter than
    // `runs`.
    if (batch) {
        sidecar.completedRuns = batch->completedCount();
        for (const RunRecord& run : batch->runs)
            if (run.completed)
                sidecar.population.append(run.population);
    }
    sidecar.programVersion = QStringLiteral(FLU_VERSION);
    sidecar.inputChecksum = inputChecksum(k);
    sidecar.scenario = scenarioObject(Scenario{QString(), QString(), k.settings()});
    return sidecar;
}

// Saves the three averaged series, each with a sidecar that says what made it. Failures go to the
// host's outputErrors and not to the caller: reportBatch() prints them later and returns
// OutputFailure for them when the batch was not stopped.
void saveSeries(const QString& folder, const SimConstants& k, CliHost& host,
                const BatchRecord* batch)
{
    SeriesSidecar sidecar = sidecarOf(k, batch);
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        host.outputErrors << QStringLiteral("Cannot create the folder %1").arg(dir.path());
        return;
    }
    // Taken once, so that the three names are made from the same moment even if the clock moves on
    // between the saves.
    const QDateTime now = QDateTime::currentDateTime();
    const std::pair<ResultKind, const QVector<double>*> kinds[] = {
        {ResultKind::Virus1, &host.virus1Series},
        {ResultKind::Virus2, &host.virus2Series},
        {ResultKind::Total, &host.totalSeries}};
    for (const auto& kind : kinds) {
        QString error;
        const QString path = saveNewSeriesFile(
            dir, suggestedSeriesName(kind.first, k.sheddingProfile, now), *kind.second, &error);
        // An empty path is how saveNewSeriesFile() reports failure. The other series are still
        // tried, and no sidecar is written for a file that does not exist.
        if (path.isEmpty()) {
            host.outputErrors << QStringLiteral("Cannot save %1").arg(error);
            continue;
        }
        out() << "Saved " << path << "\n";
        // One sidecar object serves all three files; this field alone changes from one turn to the
        // next, so it has to be set before each writeSidecar().
        sidecar.series = kind.first == ResultKind::Virus1   ? QStringLiteral("virus 1")
                         : kind.first == ResultKind::Virus2 ? QStringLiteral("virus 2")
                                                            : QStringLiteral("either virus");
        if (!writeSidecar(path, sidecar, &error))
            host.outputErrors << QStringLiteral("Cannot save %1: %2").arg(sidecarPath(path), error);
    }
}
#endif

// Said when the working folder holds no "constants.txt": the two ways to give
// the runner its inputs, and where the installed program keeps a copy of them.
void explainMissingInputs(const QString& program)
{
    err() << program << ": the working folder " << QDir::toNativeSeparators(QDir::currentPath())
          << " holds no input files.\n"
          << "Run " << program
          << " in a folder that holds constants.txt and the tables, or name "
             "such a folder with --workdir DIR.\n";
    // Built from the program's own place, not from the working folder, so it still points at the
    // data when the whole installation is moved. The hint is printed only if a constants.txt is
    // really there.
    const QString shipped =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                        QLatin1String(FLU_INSTALLED_DATA_RELATIVE));
    if (QFileInfo::exists(shipped + QStringLiteral("/constants.txt")))
        err() << "The shipped inputs are in " << QDir::toNativeSeparators(shipped)
              << "; copy them into a folder of your own to run and edit them there "
                 "(the application flu-epivex sets one up on its first start).\n";
    err().flush();
}

} // namespace

// Settles `k` in layers, each over the one before: constants.txt, the tables, the scenario, then
// the command line's options. An empty `directory` means the working folder and an empty
// `scenarioPath` no scenario. Returns Continue when `k` is ready; on another code `k` may be
// partly filled and is not to be used. `silent` holds back the messages written here but leaves
// the code the same.
int prepareRunnerSettings(RunnerOptions& options, SimConstants& k, const QString& program,
                          const QString& directory, const QString& scenarioPath, bool silent)
{
    // The single way out for a load problem: it prints the message, adds the advice on input
    // folders if `explain` is set, and gives the code to return.
    auto failed = [&](const LoadStatus& s, bool explain) {
        if (!silent) {
            err() << program << ": " << s.message << "\n";
            err().flush();
            if (explain)
                explainMissingInputs(program);
        }
        return InputError;
    };
    const QString constantsPath = QDir(directory.isEmpty() ? QDir::currentPath() : directory)
                                      .filePath(QStringLiteral("constants.txt"));
    const bool noConstants = !QFileInfo::exists(constantsPath);
    LoadStatus loaded = k.loadConstants(directory);
    // A scenario can stand in for a missing "constants.txt", not a broken one.
    if (!loaded && noConstants && !scenarioPath.isEmpty()) {
        // The table defaults take the place of the values constants.txt would have given, and the
        // failed load is then counted as a success so that the steps below go on.
        k.setTableDefaults();
        loaded = LoadStatus::success();
    }
    if (loaded)
        loaded = loadInputTables(inputTables(), directory);
    // The advice is about the working folder, so it is left out when another directory was read,
    // when constants.txt is there, or when undecodableCurrentFolder() has something to report.
    if (!loaded)
        return failed(loaded,
                      directory.isEmpty() && noConstants && undecodableCurrentFolder().isEmpty());
    if (!scenarioPath.isEmpty()) {
        // The scenario starts from the settings loaded so far, and its settings replace those of
        // `k` only after a successful read.
        Scenario scenario{QString(), QString(), k.settings()};
        const LoadStatus read = readScenario(scenarioPath, scenario);
        if (!read)
            return failed(read, false);
        k.setSettings(scenario.settings);
    }
    // After the scenario, so that the command line has the last word. A code other than Continue
    // is passed on as it is, with no message added here.
    const int applied = options.applyTo(k);
    if (applied != Continue)
        return applied;
    // The checks come last because the run size and the workplace files can come from any of the
    // layers above; checked earlier, they could pass values that a later layer replaces.
    loaded = checkRunSize(k);
    if (loaded)
        loaded = checkWorkplaceFiles(k, directory);
    return loaded ? Continue : failed(loaded, false);
}

// Writes the settled settings as a scenario file, with the options of this command line already in
// them. Returns Success when done, not Continue: for the caller this is the end of the work, not a
// step before a batch.
int writeScenarioOf(const RunnerOptions& options, const SimConstants& k)
{
    const QString path = options.value(QStringLiteral("write-scenario"));
    Scenario scenario{QString(), QString(), k.settings()};
    // Written over a scenario it was read from, the name and description stay.
    if (!options.scenarioFile().isEmpty()) {
        // Read before the write below, which may replace this same file. If it cannot be read, the
        // new scenario simply has no name or description.
        Scenario given;
        if (readScenario(options.scenarioFile(), given)) {
            scenario.name = given.name;
            scenario.description = given.description;
        }
    }
    QString error;
    if (!writeScenario(path, scenario, &error)) {
        err() << options.program() << ": error: cannot write " << path << ": " << error << "\n";
        err().flush();
        return OutputFailure;
    }
    out() << "Wrote " << path << "\n";
    out().flush();
    return Success;
}

// Prints what a batch would run with. It reads the process-wide input tables as well as `k`, so it
// has to come after prepareRunnerSettings() has loaded both, with a region row for each of the
// cityCount cities.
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
        // The widths are the lengths of the headings above, so the columns line up. The file name
        // goes in last: chained arg() calls each fill the lowest marker left, so a name that holds
        // such a marker has no later value put into it.
        out() << QStringLiteral("  %1  %2  %3  %4  %5  %6\n")
                     .arg(i + 1, 6)
                     .arg(scaled ? r.householdsScaled : r.householdsUnscaled, 10)
                     .arg(scaled ? r.visitorsScaled : r.visitorsUnscaled, 17)
                     .arg(double(r.travelRate), 11, 'g', 4)
                     .arg(double(r.attraction), 10, 'g', 4)
                     .arg(k.workplaceFile(i));
    }
    const double perHousehold = BatchMemory::peoplePerHousehold();
    // Households are summed as whole numbers and turned into people once, at the end. Cities of
    // 1000 and 500 households at 2.5 people each would give about 3750 people.
    long long households = 0;
    for (int i = 0; i < k.cityCount; ++i)
        households +=
            scaled ? t.regionTable[i].householdsScaled : t.regionTable[i].householdsUnscaled;
    out() << "  expected population: about " << qRound64(households * perHousehold) << " people ("
          << QString::number(perHousehold, 'f', 3) << " per household)\n";
    out() << "  seed " << k.seed << ", " << k.days << " days, " << k.runCount << " run(s)\n";
    out() << "  reproduction numbers: virus 1 " << k.reproductionNumberP << ", virus 2 "
          << k.reproductionNumberS << "\n";
    out() << "  initial infected: virus 1 " << k.initialInfectedP << ", virus 2 "
          << k.initialInfectedS << "\n";
    out() << "  asymptomatic infectiousness " << k.asymptomaticInfectiousness << "; modifiers home "
          << k.homeModifier << ", workplace " << k.workplaceModifier << ", errand "
          << k.errandModifier << "\n";
    out() << "  co-/re-infection factors: virus 1 " << k.coinfectionFactorP << " / "
          << k.reinfectionFactorP << ", virus 2 " << k.coinfectionFactorS << " / "
          << k.reinfectionFactorS << "\n";
    out() << "  absenteeism mode " << k.absenteeismMode << ", vaccination " << k.vaccinateP << "/"
          << k.vaccinateS << ", antivirals " << k.useAntivirals << ", severity " << k.severity
          << ", shedding profile " << (k.sheddingProfile == 1 ? "H3N2" : "H1N1") << "\n";
    out() << "  visitors " << (k.visitorsEnabled ? "on" : "off") << ", travel "
          << (k.travelEnabled ? "on" : "off") << ", construction threads "
          << (k.threadCount == 0 ? QStringLiteral("automatic") : QString::number(k.threadCount))
          << "\n";
    // Every setting by its key, as a scenario names it (docs/parameters.md).
    out() << "  settings:";
    // Taken from the scenario's own JSON form, so that the keys and values shown here are those a
    // scenario file uses. The loop below goes by the parameter table, which fixes the order.
    const QJsonObject settings = scenarioObject(Scenario{QString(), QString(), k.settings()}, true)
                                     .value("settings")
                                     .toObject();
    for (const Parameter& p : parameterTable()) {
        const QJsonValue v = settings.value(QLatin1String(p.key));
        // Switches print as words, lists as compact JSON on one line, and numbers with up to nine
        // significant digits: 0.25 stays 0.25, while 1234567890 becomes 1.23456789e+09.
        QString text =
            v.isBool()     ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
            : v.isString() ? v.toString()
            : v.isArray()
                ? QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))
                : QString::number(v.toDouble(), 'g', 9);
        out() << " " << p.key << "=" << text;
    }
    out() << "\n";
    out().flush();
}

CliHost::Progress progressFor(const RunnerOptions& options)
{
    if (options.quiet())
        return CliHost::Progress::None;
    // Standard error is tested because the progress line goes there: with the report on standard
    // output sent to a file, a user at a terminal still gets the terminal form.
    return isatty(STDERR_FILENO) ? CliHost::Progress::Terminal : CliHost::Progress::Lines;
}

// Sends the stop signals to `host` until removeStopSignals(), which has to be called before the
// host is destroyed.
void installStopSignals(CliHost* host)
{
    // Set before the handlers, so that a signal arriving right after the first one is installed
    // already finds its host.
    runningHost = host;
    for (int signal : StopSignals)
        std::signal(signal, onStopSignal);
}

// By default a write to a pipe whose reader has gone, as with output piped into `head`, ends the
// process on the spot. Ignored, the signal leaves such a write to fail as an ordinary error, and a
// batch can go on to its end.
void ignoreClosedPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

// Follows the shell's convention of 128 plus the signal: SIGINT (2) gives 130 and SIGTERM (15)
// gives 143. A value that is no signal number, zero or negative, counts as SIGINT.
int stoppedExitCode(int signal)
{
    return 128 + (signal > 0 ? signal : SIGINT);
}

void removeStopSignals()
{
    // The handlers are not put back to their defaults. A stop signal that arrives from here on
    // finds no host and returns, so it does not cut the report short.
    runningHost = nullptr;
}

namespace {

// What made a table, in its `#` lines: the program, the settings, the input
// checksum and the scenario.
BatchSettings tableSettings(const SimConstants& k)
{
    BatchSettings settings = settingsOf(k);
    // Put first, so that the program heads the lines; the checksum and the scenario follow the
    // settings. Later batches look these entries up by name, so renaming one would keep it from
    // being found in tables already written.
    settings.prepend({QStringLiteral("program"), QStringLiteral("Flu EPIVEX " FLU_VERSION)});
    settings.append({QStringLiteral("input_checksum"), inputChecksum(k)});
    // The whole scenario in one line: earlierScenario() reads it back to rebuild the settings of a
    // batch from its table alone.
    settings.append({QStringLiteral("scenario"), scenarioLine(k.settings())});
    return settings;
}

// A table to `path`, whole or not at all; "-" asks for it on standard
// output, after the report.
void writeTableFile(const QString& path, const QByteArray& table, CliHost& host)
{
    // Standard output gets the table itself with no "Wrote" line after it, and a failed write
    // there is not recorded.
    if (path == QLatin1String("-")) {
        out() << QString::fromUtf8(table);
        out().flush();
        return;
    }
    QString error;
    // A table that cannot be written does not undo the batch: the error is kept for reportBatch(),
    // and the other tables are still written.
    if (!writeWholeFile(path, table, &error))
        host.outputErrors << QStringLiteral("Cannot write %1: %2").arg(path, error);
    else
        out() << "Wrote " << path << "\n";
}

// When each run's trigger held, for a batch with one: "first-last" in run
// days, 0 for a start that never came or an end after the run.
BatchSettings triggerLines(const BatchRecord& batch, const SimConstants& k)
{
    BatchSettings lines;
    if (!k.hasTrigger())
        return lines;
    // Lines go by run number, not by position, so gaps show which runs did not complete. A trigger
    // that held from day 12 to day 40 of run 3 gives trigger_run_3 the value 12-40.
    for (const RunRecord& run : batch.runs)
        if (run.completed)
            lines.append({QStringLiteral("trigger_run_%1").arg(run.runNumber),
                          QStringLiteral("%1-%2").arg(run.trigger.first).arg(run.trigger.last)});
    return lines;
}

void writeCsvFile(const QString& path, const BatchCurves& curves, const SimConstants& k,
                  CliHost& host, const OutcomeSummary& outcomes, const BatchRecord& batch)
{
    // What planners read of the same runs, after what made them.
    BatchSettings settings = tableSettings(k) + outcomesLines(outcomes) + triggerLines(batch, k);
    // The table is built in memory first, since writeTableFile() needs all its bytes at once, to
    // print them or to write the file whole.
    QBuffer table;
    table.open(QIODevice::WriteOnly);
    writeCsv(table, curves, settings);
    writeTableFile(path, table.data(), host);
}

// Takes the batch's records themselves, where writeCsvFile() takes the curves, and its settings
// lines leave out the outcome figures and trigger days.
void writeOutcomesFile(const QString& path, const BatchRecord& batch, const SimConstants& k,
                       CliHost& host)
{
    QBuffer table;
    table.open(QIODevice::WriteOnly);
    writeOutcomesCsv(table, batch, tableSettings(k));
    writeTableFile(path, table.data(), host);
}

// Why an earlier batch, known by its table's settings, does not pair run by
// run with this one, or an empty string: another population pairs with
// nothing, and pairing needs the same seed, runs and days.
QString pairingWithEarlier(const BatchSettings& earlier, const SimConstants& k)
{
    const BatchSettings here = settingsOf(k);
    for (const QString& name : {QStringLiteral("cities"), QStringLiteral("scaled_population")}) {
        const QString there = settingValue(earlier, name);
        const QString ours = settingValue(here, name);
        // A table that does not name the setting is let through. One that says 8 cities against 5
        // here is refused at once, before pairingProblem() compares the rest.
        if (!there.isEmpty() && there != ours)
            return QStringLiteral("the batches differ in %1 (%2 and %3): they are not of the "
                                  "same population")
                .arg(name, there, ours);
    }
    return pairingProblem(earlier, here);
}

// The earlier outcomes table of --compare-outcomes, read and checked: a
// problem, or an empty string.
QString readEarlierOutcomes(const RunnerOptions& options, const SimConstants& k,
                            OutcomesTable& table)
{
    // Prints nothing, since its callers report the problem in different ways:
    // checkEarlierOutcomes() as an error before the batch, reportCurves() as a line of the report.
    // `table` may be filled even when a problem is returned, so the returned text has to be looked
    // at first.
    const QString path = options.value(QStringLiteral("compare-outcomes"));
    // As much as one read takes: a table of about 18 million rows.
    constexpr qint64 MaxTableBytes = qint64(1) << 30;
    QByteArray bytes;
    QString why;
    if (!readWholeFile(path, MaxTableBytes, bytes, &why))
        return QStringLiteral("cannot read %1: %2").arg(path, why);
    table = readOutcomesCsv(bytes);
    QString problem = table.error;
    // The settings are compared only once the table has been read without error; the first problem
    // found is the one reported.
    if (problem.isEmpty())
        problem = pairingWithEarlier(table.settings, k);
    return problem.isEmpty() ? QString()
                             : QStringLiteral("cannot compare with %1: %2").arg(path, problem);
}

#ifdef FLU_HAVE_REPORTS
// The scenario of an earlier batch from its table: its `#` lines hold the
// summary, the scenario and what it ran.
BriefInput earlierScenario(const CsvTable& table, const QString& path)
{
    BriefInput s;
    s.file = QFileInfo(path).fileName();
    // The defaults stand unless the table's scenario line can be read. The name has a fallback
    // too: the file's name without its last extension, so base.v2.csv becomes "base.v2".
    s.settings.setTableDefaults();
    Scenario scenario{QString(), QString(), s.settings};
    const QByteArray line = settingValue(table.settings, QStringLiteral("scenario")).toUtf8();
    if (readScenarioBytes(line, s.file, scenario))
        s.settings = scenario.settings;
    s.name = !scenario.name.isEmpty() ? scenario.name : QFileInfo(path).completeBaseName();
    summaryFromLines(table.settings, s.summary);
    s.curves = curvesOfTable(table);
    return s;
}

// --report: this batch, after the earlier one it is compared with.
void writeReportFile(const RunnerOptions& options, const SimConstants& k, CliHost& host,
                     const BatchRecord& batch, const CsvTable* earlier)
{
    // The order matters: the earlier batch, if there is one, goes in first and this batch after
    // it.
    std::vector<BriefInput> scenarios;
    if (earlier) {
        BriefInput first = earlierScenario(*earlier, options.value(QStringLiteral("compare-to")));
        if (options.isSet(QStringLiteral("compare-outcomes")))
            readEarlierOutcomes(options, k, first.table);
        scenarios.push_back(first);
    }
    QString name = QStringLiteral("this batch");
    QString file;
    if (!options.scenarioFile().isEmpty()) {
        Scenario given;
        file = QFileInfo(options.scenarioFile()).fileName();
        // The scenario file is read again just for its name. If it cannot be read or has no name,
        // the file's own name without its extension is used; with no scenario file the batch stays
        // "this batch".
        name = readScenario(options.scenarioFile(), given) && !given.name.isEmpty()
                   ? given.name
                   : QFileInfo(options.scenarioFile()).completeBaseName();
    }
    scenarios.push_back(briefInputOf(name, file, k.settings(), batch, options.bedsPer100k()));
    const Brief brief = makeBrief(std::move(scenarios), options.bedsPer100k(),
                                  QStringLiteral(FLU_VERSION), inputChecksum(k));
    const QString path = options.value(QStringLiteral("report"));
    QString error;
    if (!writeBrief(brief, path, &error))
        host.outputErrors << QStringLiteral("Cannot write %1: %2").arg(path, error);
    else
        out() << "Wrote " << path << "\n";
}
#endif

// The batch's figures and tables, when asked for.
void reportCurves(const RunnerOptions& options, const SimConstants& k, CliHost& host,
                  const BatchRecord& batch, const CsvTable* earlier)
{
    // The curves are worked out once and shared by the steps below. Each step that needs runs
    // tests that there are some, so a batch stopped before its first completed run writes no empty
    // tables.
    const BatchCurves curves = curvesOf(batch, k.days);
    if (options.isSet(QStringLiteral("summary")) && !curves.runs.empty()) {
        for (const QString& line : figuresTable(figuresOf(curves)))
            out() << line << "\n";
        // What planners read, against the beds.
        for (const QString& line : outcomesTable(summarizeOutcomes(batch, options.bedsPer100k())))
            out() << line << "\n";
    }
    if (options.isSet(QStringLiteral("outcomes")) && !curves.runs.empty())
        writeOutcomesFile(options.value(QStringLiteral("outcomes")), batch, k, host);
    if (options.isSet(QStringLiteral("compare-outcomes")) && !curves.runs.empty()) {
        OutcomesTable table;
        // The table was checked before the batch, but it is read again here, after the runs. A
        // problem found now becomes a line in the report and does not change the exit code.
        const QString problem = readEarlierOutcomes(options, k, table);
        // With a problem already known the comparison is left empty, so that the test below can
        // look at both texts in one go.
        const OutcomesComparison c =
            problem.isEmpty() ? compareOutcomes(table, batch) : OutcomesComparison{};
        if (!problem.isEmpty() || !c.error.isEmpty()) {
            out() << "No comparison of outcomes: " << (problem.isEmpty() ? c.error : problem)
                  << "\n";
        } else {
            out() << "Compared with " << options.value(QStringLiteral("compare-outcomes"))
                  << ", outcomes run by run:\n";
            for (const QString& line : comparisonTable(c))
                out() << line << "\n";
            // The caution does not hold the comparison back: the figures above it are printed
            // either way.
            const QString people = drawsDifference(table.settings, tableSettings(k));
            if (!people.isEmpty())
                out() << "Careful, " << people << "\n";
        }
    }
    if (options.isSet(QStringLiteral("csv")) && !curves.runs.empty())
        writeCsvFile(options.value(QStringLiteral("csv")), curves, k, host,
                     summarizeOutcomes(batch, options.bedsPer100k()), batch);
#ifdef FLU_HAVE_REPORTS
    if (options.isSet(QStringLiteral("report")) && !curves.runs.empty())
        writeReportFile(options, k, host, batch, earlier);
#endif
    if (earlier) {
        const PairedComparison c =
            comparePaired(earlier->settings, curvesOfTable(*earlier), settingsOf(k), curves);
        if (!c.error.isEmpty()) {
            out() << "No comparison: " << c.error << "\n";
        } else {
            out() << "Compared with " << options.value(QStringLiteral("compare-to"))
                  << ", run by run (infected with either virus there minus here):\n";
            // Positive means fewer infections in this batch: 5200 there and 4900 here prints 300
            // for that run. Negative means more.
            for (std::size_t i = 0; i < c.runNumbers.size(); ++i)
                out() << "  run " << c.runNumbers[i] << ": " << qRound64(c.averted[i]) << "\n";
            out() << comparisonLine(c) << "\n";
            const QString people = drawsDifference(earlier->settings, tableSettings(k));
            if (!people.isEmpty())
                out() << "Careful, " << people << "\n";
        }
    }
    out().flush();
}

// Writes the whole report and returns the batch's exit code. `executed` counts completed runs, and
// fewer than `k.runCount` means a stopped batch. `batch` may be null, which leaves out the tables
// and comparisons. For the code, a lost folder outranks a stop, and a stop outranks output errors.
int reportBatch(const RunnerOptions& options, const SimConstants& k, CliHost& host, int executed,
                double seconds, const QStringList& removedRuns, const BatchRecord* batch,
                const CsvTable* earlier)
{
#ifdef FLU_HAVE_SERIES_FILES
    // With no completed run there is no average to save.
    if (!options.seriesFolder().isEmpty() && executed > 0)
        saveSeries(options.seriesFolder(), k, host, batch);
#else
    Q_UNUSED(options);
#endif
    // Only a stop leaves runs undone; a Ctrl-C after the last run changes nothing.
    const bool stopped = executed < k.runCount;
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
    // Before the errors are printed: the tables written here can add to outputErrors, and an error
    // added after the loop below would count in the exit code without being shown.
    if (batch)
        reportCurves(options, k, host, *batch, earlier);
    for (const QString& e : host.outputErrors)
        err() << options.program() << ": error: " << e << "\n";
    err().flush();
    // Tested ahead of the count of runs, so a lost folder gives OutputFailure even if every run
    // completed. This also keeps FolderLost, which is no signal, away from stoppedExitCode().
    if (host.stop.load() == CliHost::FolderLost) {
        err() << options.program() << ": error: the working folder "
              << QDir::toNativeSeparators(QDir::currentPath())
              << " was renamed, moved or removed during the batch, which stopped; its files "
                 "went with the folder\n";
        err().flush();
        return OutputFailure;
    }
    // Cut short with no signal: a run did not fit in memory (said above).
    if (stopped)
        return host.stop.load() != 0 ? stoppedExitCode(host.stop.load()) : InputError;
    // Reached only with all runs completed, so a signal that came too late to cut one short does
    // not show in the exit code.
    return host.outputErrors.isEmpty() ? Success : OutputFailure;
}

} // namespace

// For a caller that has counts but no records of the runs: it prints the summary and can save the
// series, but writes no tables. The removed runs are listed in the order given.
int finishBatch(const RunnerOptions& options, const SimConstants& k, CliHost& host, int completed,
                double seconds, const QList<int>& removedRuns)
{
    QStringList numbers;
    for (int r : removedRuns)
        numbers << QString::number(r);
    return reportBatch(options, k, host, completed, seconds, numbers, nullptr, nullptr);
}

int finishBatch(const RunnerOptions& options, const SimConstants& k, CliHost& host,
                const BatchRecord& batch, double seconds, const CsvTable* earlier,
                const QList<int>& alsoRemoved)
{
    // Done before the report, which tells the user that these files are removed. `alsoRemoved`
    // holds runs whose files the caller has already deleted; the two lists are sorted together so
    // that the message reads in run order.
    QList<int> removed = alsoRemoved + removeIncompleteRuns(batch);
    std::sort(removed.begin(), removed.end());
    QStringList numbers;
    for (int r : removed)
        numbers << QString::number(r);
    return reportBatch(options, k, host, batch.completedCount(), seconds, numbers, &batch, earlier);
}

// Reads and checks the table of --compare-to, printing the problem itself. `table` is fit for use
// only when Continue is returned. It is called before any run, so that a wrong file costs no
// computing time.
int readEarlierBatch(const RunnerOptions& options, const SimConstants& k, CsvTable& table)
{
    const QString path = options.value(QStringLiteral("compare-to"));
    // The largest table a batch writes: 10000 days of 10000 runs is far more.
    constexpr qint64 MaxTableBytes = qint64(1) << 30;
    QByteArray bytes;
    QString why;
    if (!readWholeFile(path, MaxTableBytes, bytes, &why)) {
        err() << options.program() << ": cannot read " << path << ": " << why << "\n";
        err().flush();
        return InputError;
    }
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    table = readCsv(file);
    QString problem = tableProblem(table);
    // Found now, not after the batch.
    if (problem.isEmpty())
        problem = pairingWithEarlier(table.settings, k);
    if (!problem.isEmpty()) {
        err() << options.program() << ": cannot compare with " << path << ": " << problem << "\n";
        err().flush();
        return InputError;
    }
    return Continue;
}

// Returns how many runs to execute at once: `wanted` if the memory is enough, fewer if not, and 0
// when not even one fits, which callers turn into InputError. `silent` affects the message alone,
// so each rank of an MPI job still gets the number for its own machine while one of them speaks.
int runsAtATimeThatFit(const QString& program, const SimConstants& k, int wanted, bool silent)
{
    const double people = BatchMemory::expectedPeople(k);
    const double available = BatchMemory::availableBytes();
    const int fit =
        BatchMemory::runsThatFit(wanted, available, people, BatchMemory::threadsPerRun(k));
    if (fit == wanted || silent)
        return fit;
    // Decimal units: 2.5e9 bytes print as 2.5 GB and 640e6 as 640 MB. A negative amount is shown
    // as 0 MB.
    const auto size = [](double bytes) {
        return bytes >= 1e9 ? QStringLiteral("%1 GB").arg(bytes / 1e9, 0, 'f', 1)
                            : QStringLiteral("%1 MB").arg(qRound64(std::max(0.0, bytes) / 1e6));
    };
    const double perRun = BatchMemory::bytesPerRun(people, BatchMemory::threadsPerRun(k));
    if (fit == 0)
        err() << program << ": a run of about " << qRound64(people) << " people needs about "
              << size(perRun) << " of memory, and about " << size(available)
              << " are available: nothing was run\n";
    else
        err() << program << ": " << wanted << " runs at a time would need about "
              << size(perRun * wanted) << " of memory (" << size(perRun)
              << " for each run of about " << qRound64(people) << " people); about "
              << size(available) << " are available: running " << fit << " at a time\n";
    err().flush();
    return fit;
}

// Reads the whole table just to find problems early, and then drops it; reportCurves() reads it
// again after the runs. Without --compare-outcomes there is nothing to check.
int checkEarlierOutcomes(const RunnerOptions& options, const SimConstants& k, bool silent)
{
    if (!options.isSet(QStringLiteral("compare-outcomes")))
        return Continue;
    OutcomesTable table;
    const QString problem = readEarlierOutcomes(options, k, table);
    if (problem.isEmpty())
        return Continue;
    if (!silent) {
        err() << options.program() << ": " << problem << "\n";
        err().flush();
    }
    return InputError;
}

// Has to come before the runs, as its message says that nothing was run. It stops at the first
// target refused; a "-" needs no check because that table goes to standard output.
int checkOutputTargets(const RunnerOptions& options, bool silent)
{
    for (const QString& option : {QStringLiteral("csv"), QStringLiteral("outcomes")}) {
        const QString target = options.value(option);
        if (!options.isSet(option) || target == QLatin1String("-"))
            continue;
        const QString refused = unwritableTarget(target);
        if (refused.isEmpty())
            continue;
        if (!silent) {
            err() << options.program() << ": error: cannot write " << target << ": " << refused
                  << "; nothing was run (--" << option
                  << " - writes the table to standard output)\n";
            err().flush();
        }
        return OutputFailure;
    }
    return Continue;
}

// The working folder renamed, moved or removed under the batch ends it: its
// files would go where the user no longer looks, or nowhere.
FolderWatch::FolderWatch(const BatchFolderLock& lock, CliHost& host)
    : m_thread([this, &lock, &host] {
          // The thread can start before the constructor has returned, so the mutex, condition and
          // flag it uses have to be declared ahead of m_thread in the class. wait_for() gives up
          // the mutex while it sleeps and returns the predicate: true ends the loop, false after
          // 200 ms leads to a look at the folder.
          std::unique_lock<std::mutex> guard(m_mutex);
          while (!m_done.wait_for(guard, std::chrono::milliseconds(200),
                                  [this] { return m_finished; }))
              if (!lock.folderInPlace()) {
                  // If a signal has already asked for the stop, its number stays and decides the
                  // exit code. Either way the thread has no more to watch for and ends.
                  int none = 0;
                  host.stop.compare_exchange_strong(none, CliHost::FolderLost);
                  return;
              }
      })
{
}

// Ends the thread and waits for it, also when it has already returned by itself. The thread holds
// references to the lock and the host, so both must outlive this object.
FolderWatch::~FolderWatch()
{
    {
        // Set under the mutex, so the change cannot fall between the thread's test of the flag and
        // its going to sleep, where the notification would be missed. The notification then ends
        // the wait at once instead of after up to 200 ms.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
}

// Tries the lock once and does not wait for it. Obstructed and Busy both end in FolderBusy, with
// different advice; any other result lets the batch go on. The caller keeps `lock` for the whole
// batch, as FolderWatch goes on asking it about the folder.
int lockFolderForBatch(const QString& program, BatchFolderLock& lock, bool silent)
{
    const BatchFolderLock::Result result = lock.tryLock();
    if (result == BatchFolderLock::Result::Obstructed) {
        if (!silent) {
            err() << program << ": the folder " << QDir::toNativeSeparators(lock.folder())
                  << " cannot hold a batch's lock: there is " << lock.obstruction()
                  << " in its place; remove it and start the batch again\n";
            err().flush();
        }
        return FolderBusy;
    }
    if (result != BatchFolderLock::Result::Busy)
        return Continue;
    if (!silent) {
        err() << program << ": the folder " << QDir::toNativeSeparators(lock.folder())
              << " is in use by another batch (" << lock.holder()
              << "); wait for it to end or run this batch in another folder\n";
        err().flush();
    }
    return FolderBusy;
}

// The whole course of a batch on one machine, from the checks to the exit code. The steps that can
// refuse the batch come first, so a refusal leaves before the host, the signals and the runs
// exist.
int runBatchHere(const RunnerOptions& options, const SimConstants& k)
{
    CsvTable earlier;
    if (options.isSet(QStringLiteral("compare-to"))) {
        const int read = readEarlierBatch(options, k, earlier);
        if (read != Continue)
            return read;
    }
    if (const int code = checkOutputTargets(options); code != Continue)
        return code;
    if (const int code = checkEarlierOutcomes(options, k); code != Continue)
        return code;
    const int jobs = runsAtATimeThatFit(options.program(), k, options.jobs());
    if (jobs == 0)
        return InputError;
    // Declared before the host and the watch, and so destroyed after them: the watch's thread
    // never refers to a lock that is gone.
    BatchFolderLock folderLock(QDir::currentPath());
    if (const int code = lockFolderForBatch(options.program(), folderLock); code != Continue)
        return code;

    CliHost host(k.runCount, k.days, progressFor(options));
    installStopSignals(&host);

    QElapsedTimer clock;
    clock.start();
    BatchRecord batch;
    {
        // Lives for this block only. Its end joins the watching thread, so once the runs are over
        // only a signal can still set the host's `stop`.
        const FolderWatch watch(folderLock, host);
        RunOutputs outputs;
        // Has to be settled before the runs start, since it tells them what to record: the tables
        // and figures of these options are made from the outcomes.
        outputs.outcomes = options.isSet(QStringLiteral("outcomes")) ||
                           options.isSet(QStringLiteral("summary")) ||
                           options.isSet(QStringLiteral("csv")) ||
                           options.isSet(QStringLiteral("compare-outcomes"));
        batch = executeBatch(k.settings(), &host, jobs, outputs);
    }
    // The averages have to be in the host before finishBatch(), which prints and saves its series.
    summarizeBatch(batch, k.days, &host);
    host.finishProgress();
    removeStopSignals();
    const double seconds = clock.elapsed() / 1000.0;
    return finishBatch(options, k, host, batch, seconds,
                       options.isSet(QStringLiteral("compare-to")) ? &earlier : nullptr);
}

// Makes the application object the options call for. Qt keeps the reference to `argc` and the
// `argv` pointer, so both must stay valid for as long as the object lives.
std::unique_ptr<QCoreApplication> makeRunnerApplication(int& argc, char** argv)
{
#ifdef FLU_HAVE_REPORTS
    bool report = false;
    // The raw words are searched because the kind of application has to be chosen before Qt can
    // supply the arguments. "--report" and "--report=x.pdf" match, "--reports" does not: the nine
    // characters compared include the equals sign.
    for (int i = 1; i < argc; ++i)
        report =
            report || qstrcmp(argv[i], "--report") == 0 || qstrncmp(argv[i], "--report=", 9) == 0;
    // The platform and the message handler have to be in place before QApplication is constructed,
    // which picks its platform then. A QT_QPA_PLATFORM the user has set is kept.
    if (report) {
        // A brief draws its plots; a runner has no display to draw on.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Drawing offscreen asks for a runtime folder a server session may
        // not have; that it falls back to another is no news to the user.
        static const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                // Just this one warning is dropped; other messages go on to the handler that was
                // there before, or to standard error if there was none. `previous` is static so
                // that the lambda needs no capture: with one it would not convert to the plain
                // function pointer Qt takes.
                if (type == QtWarningMsg &&
                    message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
                    return;
                if (previous)
                    previous(type, context, message);
                else
                    std::fprintf(stderr, "%s\n", qPrintable(message));
            });
        return std::make_unique<QApplication>(argc, argv);
    }
#endif
    // Without a report no graphical platform is needed, so the plain application is enough, and it
    // is the only kind made in a build without reports.
    return std::make_unique<QCoreApplication>(argc, argv);
}
