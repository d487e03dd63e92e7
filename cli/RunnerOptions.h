#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class QTextStream;
class SimConstants;

// Standard output and standard error of a runner, as text streams.
QTextStream& runnerOut();
QTextStream& runnerErr();

// The exit codes the batch runners share.
// A batch stopped by a signal has not succeeded: 128 + the signal's number,
// the shell's code for it (stoppedExitCode, 130 for Ctrl-C).
enum RunnerExit {
    Success = 0,
    OutputFailure = 1,
    UsageError = 2,
    InputError = 3,
    FolderBusy = 4,
};

// The most runs a runner executes side by side.
constexpr int MaxJobs = 256;

// What a step of the runner's start-up decided: go on, or end the program
// with this exit code (the reason has been printed).
constexpr int Continue = -1;

// The command line of a batch runner: the options that set up a batch, their
// parsing and their application to the loaded constants. The one-machine
// runner and the cluster runner take the same options, so both are built from
// here; `program` names the runner in every message.
class RunnerOptions {
public:
    RunnerOptions(const QString& program, const QString& description);

    // An option of one runner only, added before parse().
    void addOption(const QCommandLineOption& option);

    // Parses the arguments (program name first). Prints the help or the
    // version, or a usage error, and then returns the exit code; Continue when
    // a batch or a check is asked for.
    int parse(const QStringList& arguments);

    // With --workdir, makes that folder the current one: the runner then works
    // as if started there. Returns Continue, or UsageError (printed) when there
    // is no such folder.
    int enterWorkingFolder();

    // Applies the settings on the command line to the constants just loaded
    // from the working folder. Returns Continue or UsageError (printed).
    int applyTo(SimConstants& k);

    // A process that must not speak (a cluster rank other than the first)
    // makes the same decisions without printing them.
    void setSilent(bool silent) { m_silent = silent; }

    const QString& program() const { return m_program; }
    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }
    bool checkOnly() const;
    bool quiet() const;
    int jobs() const { return m_jobs; }
    // Hospital beds per 100,000 people for the outcomes summary.
    double bedsPer100k() const { return m_bedsPer100k; }
    // The folder given with --save-series, or empty.
    QString seriesFolder() const;
    // The file given with --scenario, or empty.
    QString scenarioFile() const;

private:
    int usage(const QString& message);

    QString m_program;
    QCommandLineParser m_parser;
    bool m_silent = false;
    int m_jobs = 1;
    double m_bedsPer100k = 0;
};
