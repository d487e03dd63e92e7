/*
 * Builds the command line that the batch runners share, parses it and writes its settings into the
 * loaded constants. The constructor registers the options, many of them generated from the
 * parameter table, and later steps look them up in the same parser by name. A runner calls parse()
 * first, then enterWorkingFolder(), and applyTo() once the constants are loaded. Each step returns
 * Continue or an exit code that ends the program. Bad input goes through usage(), which prints
 * nothing in a silent process but returns the same code, so all ranks of a cluster job can decide
 * alike.
 */
#include "RunnerOptions.h"

#include "dynamics/OutcomesReport.h"
#ifdef FLU_HAVE_REPORTS
#include "results/BriefDocument.h"
#endif

#include "FluVersion.h"

#include "model/Parameters.h"
#include "model/Scenario.h"
#include "model/SimConstants.h"

#include <QDir>
#include <QTextStream>

#include <cfloat>
#include <cmath>

// The stream is built on the first call and shared by all callers, so their output stays in one
// buffer and in order. It is buffered, which is why callers flush when a message is complete.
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

// A setting's range in the option's unit, as the runner's messages give it.
QString rangeText(const Parameter& p, double scale)
{
    const double min = p.min * scale;
    // A maximum of FLT_MAX or more stands for "no upper limit"; printing it as a range would show
    // a meaningless huge number.
    if (p.minExcluded && p.max >= double(FLT_MAX))
        return QStringLiteral("any number greater than %1").arg(min);
    // Whole numbers are converted before formatting, because arg() on a double switches to
    // exponents for large values: 1000000 would read 1e+06.
    if (p.isInteger())
        return QStringLiteral("%1 to %2")
            .arg(static_cast<long long>(min))
            .arg(static_cast<long long>(p.max * scale));
    return QStringLiteral("%1 to %2").arg(min).arg(p.max * scale);
}

// "h1n1 or h3n2", "none, abs or hosp".
QString choiceText(const QStringList& words)
{
    // With no words this gives an empty text and with one word that word alone. The line below
    // needs at least two, since last() must not be called on an empty list.
    if (words.size() < 2)
        return words.join(QString());
    // For none, abs, hosp: mid(0, 2) joins to "none, abs", then " or " and the last word "hosp"
    // follow.
    return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) +
           QStringLiteral(" or ") + words.last();
}

// Picks the placeholder that the help shows after an option's name, so that the user sees which
// unit or kind of value is expected. It has no effect on parsing.
QString valueNameOf(const Parameter& p)
{
    if (p.kind == ParameterKind::Choice)
        return p.key == QLatin1String("sheddingProfile") ? QStringLiteral("name")
                                                         : QStringLiteral("mode");
    // Tested before isInteger(), so a setting given in percent is labelled that way whatever its
    // stored kind.
    if (p.optionScale == 100)
        return QStringLiteral("percent");
    return p.isInteger() ? QStringLiteral("n") : QStringLiteral("x");
}

} // namespace

// Only registers options; nothing is parsed or checked here. The parser keeps its own copies, so
// the local option objects may go out of scope. The names are repeated as plain strings in
// parse(), applyTo() and the accessors, so a renamed option must be changed there too.
RunnerOptions::RunnerOptions(const QString& program, const QString& description)
    : m_program(program)
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Check the inputs, print what was loaded, run nothing."));
    // The options that set one setting each come from the parameter table:
    // their names, ranges and help are the table's.
    QList<QCommandLineOption> settingOptions;
    for (const Parameter& p : parameterTable()) {
        // A setting without an option name cannot be set on its own from the command line and is
        // left out, here and in applyTo().
        if (!p.option)
            continue;
        const QString range =
            p.kind == ParameterKind::Choice ? choiceText(p.choices) : rangeText(p, p.optionScale);
        QString help = QString::fromLatin1(p.description);
        // The table describes the stored fraction, but the option takes a percentage, so the
        // wording is changed to match what the user types.
        if (p.optionScale == 100)
            help = help.replace(QStringLiteral("as a fraction of a home contact"),
                                QStringLiteral("in percent of a home contact"));
        if (p.kind != ParameterKind::Choice) {
            // Relies on each such description ending in a full stop, as exactly one character is
            // removed. "Some share." with the range 0 to 100 becomes "Some share (0 to 100).". The
            // range is filled into its own piece of text before joining, so a percent sign in the
            // description is not taken for a placeholder.
            help.chop(1); // the full stop, after the range
            help += QStringLiteral(" (%1).").arg(range);
        }
        settingOptions << QCommandLineOption(QLatin1String(p.option), help, valueNameOf(p));
    }
    const QCommandLineOption vaccinate(QStringLiteral("vaccinate"),
                                       QStringLiteral("Vaccination: none, 1, 2 or both."),
                                       QStringLiteral("which"));
    const QCommandLineOption antivirals(QStringLiteral("antivirals"),
                                        QStringLiteral("Use antivirals."));
    const QCommandLineOption scenario(
        QStringLiteral("scenario"),
        QStringLiteral("Start from the settings of this scenario file (JSON); the other options "
                       "given override it. Settings it leaves out keep the values of the "
                       "working folder's constants.txt."),
        QStringLiteral("file"));
    const QCommandLineOption writeScenario(
        QStringLiteral("write-scenario"),
        QStringLiteral("Write the settings of this whole command line to a scenario file and "
                       "stop; --scenario with that file repeats the batch exactly."),
        QStringLiteral("file"));
    const QCommandLineOption scenarioSchema(
        QStringLiteral("scenario-schema"),
        QStringLiteral("Print the JSON Schema of scenario files and stop."));
    const QCommandLineOption parametersMarkdown(
        QStringLiteral("parameters-markdown"),
        QStringLiteral("Print the table of every setting (docs/parameters.md) and stop."));
    const QCommandLineOption tutorial(
        QStringLiteral("tutorial-defaults"),
        QStringLiteral("Start from the settings of the tutorial runs."));
    // The limit in the help comes from MaxJobs, the same constant applyTo() checks against, so the
    // two cannot drift apart.
    const QCommandLineOption jobs(
        QStringLiteral("jobs"),
        QStringLiteral("Runs executed in parallel (1 to %1; default 1).").arg(MaxJobs),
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
    const QCommandLineOption outcomes(
        QStringLiteral("outcomes"),
        QStringLiteral("Also write the planners' outcomes (infections, symptomatic cases, absence "
                       "and hospital, by run, day, region and age group) as a tidy CSV table."),
        QStringLiteral("file"));
    // The default is written out in this text, while applyTo() takes it from DefaultBedsPer100k; a
    // change to that constant needs a change here as well.
    const QCommandLineOption beds(
        QStringLiteral("beds-per-100k"),
        QStringLiteral("Hospital beds per 100,000 people that --summary holds the beds in use "
                       "against (default 245, Michigan's staffed beds)."),
        QStringLiteral("n"));
    const QCommandLineOption compareOutcomes(
        QStringLiteral("compare-outcomes"),
        QStringLiteral("Pair this batch run by run with an earlier one (its --outcomes table; same "
                       "seed, runs and days) and print what was averted: infections, symptomatic "
                       "cases, admissions, peak beds and workdays lost, in number, per 100,000 "
                       "people and in percent."),
        QStringLiteral("file"));
    const QCommandLineOption compareTo(
        QStringLiteral("compare-to"),
        QStringLiteral(
            "Pair this batch run by run with an earlier one (its --csv table; same seed, "
            "runs and days) and print the infections averted."),
        QStringLiteral("file"));
    const QCommandLineOption report(
        QStringLiteral("report"),
        QStringLiteral("Also write a planner's brief of this batch (and of the one given with "
                       "--compare-to, held against it run by run with --compare-outcomes): the "
                       "scenarios, their outcomes with ranges, plots and what made them. HTML "
                       "(with its pictures inside) when the name ends in .html, PDF in .pdf."),
        QStringLiteral("file"));
    const QCommandLineOption workdir(
        QStringLiteral("workdir"),
        QStringLiteral(
            "Work as if started in this folder: read the inputs from it and write the output "
            "files (and a relative --save-series folder) into it."),
        QStringLiteral("dir"));
    const QCommandLineOption distancing(
        QStringLiteral("distancing"),
        QStringLiteral("Contact distancing on run days FIRST to LAST, or while the trigger holds "
                       "(\"trigger\"), with its own workplace and errand contact in percent of a "
                       "home contact, as --workplace and --errand: FIRST-LAST:WORKPLACE,ERRAND or "
                       "trigger:WORKPLACE,ERRAND."),
        QStringLiteral("days:w,e"));
    const QCommandLineOption schoolClosure(
        QStringLiteral("school-closure"),
        QStringLiteral("Close the schools on run days FIRST to LAST (FIRST-LAST), or while the "
                       "trigger holds (\"trigger\"): pupils stay at their lodging in school "
                       "hours on weekdays; after-school places stay open."),
        QStringLiteral("days"));
    const QCommandLineOption pairedDraws(
        QStringLiteral("paired-draws"),
        QStringLiteral("Draw each person's vaccination and antiviral uptake from a stream of its "
                       "own, so that runs of the same seed have the same population whatever "
                       "the interventions."));
    // The order of registration is the order in which the help lists the options: the check first,
    // then the settings in table order, then the rest.
    m_parser.addOption(check);
    m_parser.addOptions(settingOptions);
    m_parser.addOptions({vaccinate,
                         antivirals,
                         tutorial,
                         scenario,
                         writeScenario,
                         scenarioSchema,
                         parametersMarkdown,
                         jobs,
                         quiet,
                         saveSeries,
                         workdir,
                         summary,
                         csv,
                         outcomes,
                         beds,
                         compareOutcomes,
                         compareTo,
                         distancing,
                         schoolClosure,
                         pairedDraws,
                         report});
}

// Must come before parse(), which fails with a usage error on any option the parser has not been
// told about.
void RunnerOptions::addOption(const QCommandLineOption& option)
{
    m_parser.addOption(option);
}

// Returns the code as well as printing, so that a caller can report and leave in one statement.
// The message is dropped when silent, but the result is the same.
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
    // Unlike process(), QCommandLineParser::parse() neither prints nor exits by itself. That
    // leaves the exit code and the silence of other ranks to this class, and is why help and
    // version are handled by hand below.
    if (!m_parser.parse(arguments))
        return usage(m_parser.errorText());
    // The requests that only print are answered in this order and before stray arguments are
    // looked at, so --help succeeds even beside an unexpected word.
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
    // What the program knows of its settings, printed without any inputs.
    if (m_parser.isSet(QStringLiteral("scenario-schema"))) {
        // Returns before any folder is entered or constants are read, so this also works where
        // there are no input files.
        if (!m_silent) {
            runnerOut() << QString::fromUtf8(scenarioSchema());
            runnerOut().flush();
        }
        return Success;
    }
    if (m_parser.isSet(QStringLiteral("parameters-markdown"))) {
        if (!m_silent) {
            runnerOut() << parametersMarkdown();
            runnerOut().flush();
        }
        return Success;
    }
    // The runners take no positional arguments. Without this test a word typed without its dashes,
    // such as "jobs", would be ignored and the batch would run with other settings than intended.
    if (!m_parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"")
                         .arg(m_parser.positionalArguments().first()));
    return Continue;
}

// Changes the current folder of the whole process, so relative paths opened afterwards are
// resolved against it. Call it once only: a relative --workdir would be looked up inside the new
// folder the second time.
int RunnerOptions::enterWorkingFolder()
{
    const QString workdir = QStringLiteral("workdir");
    // Without the option setCurrent() is not called at all and the runner stays where it was
    // started.
    if (!m_parser.isSet(workdir) || QDir::setCurrent(m_parser.value(workdir)))
        return Continue;
    if (!m_silent) {
        // A name with bytes that are not text reads with U+FFFD in their place.
        if (m_parser.value(workdir).contains(QChar(QChar::ReplacementCharacter)))
            runnerErr() << m_program << ": --workdir: the folder's name is not valid UTF-8 text, "
                        << "so it cannot be opened by name; rename it\n";
        else
            runnerErr() << m_program << ": --workdir: there is no folder \""
                        << m_parser.value(workdir) << "\"\n";
        runnerErr() << "Try '" << m_program << " --help'.\n";
        runnerErr().flush();
    }
    return UsageError;
}

// Settings go in from the general to the particular: the tutorial defaults, then the single
// options, then the checks that involve several settings. It stops at the first error and may
// leave k partly changed, so a caller must not run a batch with k after a UsageError.
int RunnerOptions::applyTo(SimConstants& k)
{
    // Has to come first, since it would otherwise overwrite the single settings given on the same
    // command line.
    if (m_parser.isSet(QStringLiteral("tutorial-defaults")))
        k.applyTutorialDefaults();

    m_bedsPer100k = DefaultBedsPer100k;
    const QString beds = QStringLiteral("beds-per-100k");
    if (m_parser.isSet(beds)) {
        bool ok = false;
        const double v = m_parser.value(beds).toDouble(&ok);
        if (!ok || !(v > 0) || v > 100000)
            return usage(QStringLiteral("--beds-per-100k takes a number above 0 and up to "
                                        "100000, not \"%1\"")
                             .arg(m_parser.value(beds)));
        m_bedsPer100k = v;
    }

    m_jobs = 1;
    const QString jobs = QStringLiteral("jobs");
    if (m_parser.isSet(jobs)) {
        bool ok = false;
        // Read as a 64-bit number so that the range is checked before narrowing: 4294967297 is
        // refused here, where a plain cast to a 32-bit int could turn it into 1.
        const long long v = m_parser.value(jobs).toLongLong(&ok);
        if (!ok || v < 1 || v > MaxJobs)
            return usage(QStringLiteral("--jobs takes a whole number from 1 to %1, not \"%2\"")
                             .arg(MaxJobs)
                             .arg(m_parser.value(jobs)));
        m_jobs = static_cast<int>(v);
    }
    for (const Parameter& p : parameterTable()) {
        if (!p.option)
            continue;
        const QString name = QLatin1String(p.option);
        // An option that was not given leaves the value already in k untouched.
        if (!m_parser.isSet(name))
            continue;
        // If an option is repeated, value() returns the last one given.
        const QString given = m_parser.value(name);
        if (p.kind == ParameterKind::Choice) {
            // Case is ignored for the typed word, which needs the table's choices to be in lower
            // case. The setting stores the position in the list, so for none, abs, hosp the word
            // "HOSP" gives 2; reordering the choices changes what a number means.
            const int i = p.choices.indexOf(given.toLower());
            if (i < 0)
                return usage(QStringLiteral("--%1 takes %2, not \"%3\"")
                                 .arg(name, choiceText(p.choices), given));
            p.setValue(k, i);
            continue;
        }
        bool ok = false;
        // Whole-number settings are taken as typed, without optionScale. The help multiplies their
        // limits by that scale, so it has to be 1 for them if the two are to agree.
        if (p.isInteger()) {
            const long long v = given.toLongLong(&ok);
            // The typed text is filled in last, because a later arg() would replace a "%1" that
            // the user happened to type.
            if (!ok || !p.accepts(double(v)))
                return usage(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                                 .arg(name)
                                 .arg(static_cast<long long>(p.min))
                                 .arg(static_cast<long long>(p.max))
                                 .arg(given));
            p.setValue(k, double(v));
            continue;
        }
        const double v = given.toDouble(&ok);
        if (!ok || !std::isfinite(v) || !p.accepts(v / p.optionScale))
            return usage(QStringLiteral("--%1 takes %2, not \"%3\"")
                             .arg(name, rangeText(p, p.optionScale), given));
        p.setValue(k, v / p.optionScale);
    }
    // Each word sets both flags, so the option fully replaces what was loaded: "1" also clears
    // vaccinateS. The words must match exactly, including case, unlike those of the table's
    // choices.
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
    // This flag and the next can only switch something on; leaving them out keeps the loaded
    // value.
    if (m_parser.isSet(QStringLiteral("antivirals")))
        k.useAntivirals = 1;
    if (m_parser.isSet(QStringLiteral("paired-draws")))
        k.pairedDraws = 1;
    // A window of run days, "FIRST-LAST", or "trigger".
    auto readDays = [&](const QString& option, const QString& text, int& first, int& last,
                        int& onTrigger) -> bool {
        // The days are cleared so that no window from the loaded settings remains beside the
        // trigger.
        if (text == QLatin1String("trigger")) {
            onTrigger = 1;
            first = 0;
            last = 0;
            return true;
        }
        // "10-20" splits into two parts and gives days 10 and 20. "5" has no second part, for
        // which value(1) returns an empty text that fails to convert, and "-5-10" splits into
        // three parts, so both are refused.
        const QStringList ends = text.split(QLatin1Char('-'));
        bool ok1 = false;
        bool ok2 = false;
        const long long a = ends.value(0).toLongLong(&ok1);
        const long long b = ends.value(1).toLongLong(&ok2);
        // Checking b against MaxDays also bounds a, since a may not exceed b. The outputs are
        // written only after this test, so a refused text changes none of them.
        if (ends.size() != 2 || !ok1 || !ok2 || a < 1 || b < a || b > MaxDays) {
            usage(QStringLiteral("--%1 takes run days FIRST-LAST (1 <= FIRST <= LAST <= %2) or "
                                 "\"trigger\", not \"%3\"")
                      .arg(option)
                      .arg(MaxDays)
                      .arg(text));
            return false;
        }
        first = static_cast<int>(a);
        last = static_cast<int>(b);
        // Cleared so that a window given here replaces a trigger that the loaded settings had
        // switched on.
        onTrigger = 0;
        return true;
    };
    // readDays() has already printed the reason, so the code is returned directly; calling usage()
    // again would print a second message.
    if (m_parser.isSet(QStringLiteral("school-closure")) &&
        !readDays(QStringLiteral("school-closure"),
                  m_parser.value(QStringLiteral("school-closure")), k.schoolClosureFirstDay,
                  k.schoolClosureLastDay, k.schoolClosureOnTrigger))
        return UsageError;
    if (m_parser.isSet(QStringLiteral("distancing"))) {
        const QString given = m_parser.value(QStringLiteral("distancing"));
        // "10-20:50,25" has its colon at index 5: the text after it gives contacts of 50 and 25
        // percent, and left(5) gives the days "10-20". Without a colon the index is -1 and the
        // whole text is split as contacts, but the test of colon < 0 then refuses it.
        const int colon = given.indexOf(QLatin1Char(':'));
        const QStringList contact = given.mid(colon + 1).split(QLatin1Char(','));
        bool okW = false;
        bool okE = false;
        const double w = contact.value(0).toDouble(&okW);
        const double e = contact.value(1).toDouble(&okE);
        // The ranges are tested as "not inside", so that "nan", which fails every comparison, is
        // refused too.
        if (colon < 0 || contact.size() != 2 || !okW || !okE || !(w >= 0 && w <= 100) ||
            !(e >= 0 && e <= 100))
            return usage(QStringLiteral("--distancing takes FIRST-LAST:WORKPLACE,ERRAND or "
                                        "trigger:WORKPLACE,ERRAND, the contacts in percent from "
                                        "0 to 100, not \"%1\"")
                             .arg(given));
        // The days are read only once the contacts are known to be valid, so that an error in the
        // contacts leaves the distancing settings as they were.
        if (!readDays(QStringLiteral("distancing"), given.left(colon), k.distancingFirstDay,
                      k.distancingLastDay, k.distancingOnTrigger))
            return UsageError;
        // Typed in percent, stored as a fraction: 50 becomes 0.5.
        k.distancingWorkplace = static_cast<float>(w / 100);
        k.distancingErrand = static_cast<float>(e / 100);
    }
    // These two checks come after all options have been applied, so the order on the command line
    // does not matter. This one complains only if --trigger was typed; a level that merely came
    // with the loaded settings may go unused. A level of 0 passes, as it starts nothing.
    if (m_parser.isSet(QStringLiteral("trigger")) && k.triggerCasesPer100k > 0 &&
        k.schoolClosureOnTrigger == 0 && k.distancingOnTrigger == 0)
        return usage(QStringLiteral("--trigger starts a closure or distancing: give "
                                    "--school-closure trigger or --distancing "
                                    "trigger:WORKPLACE,ERRAND as well"));
    // The opposite case is refused wherever the setting came from, because a closure or distancing
    // waiting for a level that is not above 0 has nothing to start it.
    if ((k.schoolClosureOnTrigger != 0 || k.distancingOnTrigger != 0) &&
        !(k.triggerCasesPer100k > 0))
        return usage(QStringLiteral("a closure or distancing on the trigger needs its level: "
                                    "--trigger CASES_PER_100K"));
    if (m_parser.isSet(QStringLiteral("report"))) {
#ifdef FLU_HAVE_REPORTS
        const QString report = m_parser.value(QStringLiteral("report"));
        // The name is checked now, before the batch, so that a wrong ending does not show up only
        // after all runs have finished.
        if (!isBriefName(report))
            return usage(QStringLiteral("--report takes a file name ending in .html or .pdf, "
                                        "not \"%1\"")
                             .arg(report));
#else
        // The option is registered in every build, so the user gets this explanation rather than
        // the parser's message about an unknown option.
        return usage(QStringLiteral("--report is not available in this build"));
#endif
    }
#ifndef FLU_HAVE_SERIES_FILES
    // Refused before the batch starts, rather than running it and leaving out the files that were
    // asked for.
    if (m_parser.isSet(QStringLiteral("save-series")))
        return usage(QStringLiteral("--save-series is not available in this build"));
#endif
    return Continue;
}

// Like the other accessors that ask the parser, this is meaningful only after parse().
bool RunnerOptions::checkOnly() const
{
    return m_parser.isSet(QStringLiteral("check"));
}

// Separate from m_silent: this only passes on the user's wish for no progress output, and usage
// errors are still printed with it.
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

QString RunnerOptions::scenarioFile() const
{
    return m_parser.isSet(QStringLiteral("scenario")) ? m_parser.value(QStringLiteral("scenario"))
                                                      : QString();
}
