#pragma once

#include "CliHost.h"

#include "dynamics/BatchFolderLock.h"

#include <QList>
#include <QString>

#include <QCoreApplication>

#include <condition_variable>
#include <memory>
#include <csignal>
#include <mutex>
#include <thread>

struct BatchRecord;
struct CsvTable;
class RunnerOptions;
class SimConstants;

// The steps of a runner's batch that do not depend on where its runs execute:
// loading the inputs, the --check summary, the progress choice, the stop on
// Ctrl-C, and what follows the averaging (saved series, the closing report,
// the exit code).

// Settles the settings of the batch in `k`, in this order: "constants.txt"
// of `directory` (the working folder when empty), the start-up tables, the
// scenario at `scenarioPath` (when given; without a "constants.txt" its
// missing keys take the parameter table's defaults), the options, and last
// the checks of the cities in use. Prints the first problem, prefixed with
// `program`, unless `silent`; returns InputError (a file), UsageError (an
// option) or Continue. A working folder without inputs also gets a word on
// where inputs come from.
int prepareRunnerSettings(RunnerOptions& options, SimConstants& k, const QString& program,
                          const QString& directory = QString(),
                          const QString& scenarioPath = QString(), bool silent = false);

// The application object of a runner: one that can draw (on the offscreen
// platform unless another is asked for) when the command line asks for a
// report, else one without a display.
std::unique_ptr<QCoreApplication> makeRunnerApplication(int& argc, char** argv);

// --write-scenario: writes the settings of `k` and returns Success, or
// OutputFailure (printed).
int writeScenarioOf(const RunnerOptions& options, const SimConstants& k);

// What --check prints.
void printSummaryOfInputs(const SimConstants& k);

// Progress on standard error as the options ask: none with --quiet, one
// line at a time when standard error is not a terminal.
CliHost::Progress progressFor(const RunnerOptions& options);

// The signals that stop a batch the way the application's stop button does:
// Ctrl-C, a termination request (what mpirun and batch schedulers send), a
// closed terminal, and SIGUSR1, which mpirun passes on to every rank without
// ending them a second later as it does after Ctrl-C.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};

// While a host is installed, the first stop signal asks its batch to stop:
// the runs in progress complete their files, no further run starts; the
// host's `stop` holds the signal's number.
void installStopSignals(CliHost* host);
void removeStopSignals();
// A reader of standard output or standard error that goes away must not end
// a batch: writes to a closed pipe fail, and the batch goes on.
void ignoreClosedPipes();
// A batch stopped by `signal` exits with 128 + its number, as a shell reports
// a process ended by it (130 for Ctrl-C).
int stoppedExitCode(int signal);

// After the averaging of the `completed` runs: saves the averaged series when
// asked, prints the batch report (with the runs cut short and removed) and the
// output errors, and returns the exit code, 128 + the stop signal's number
// when runs are missing.
int finishBatch(const RunnerOptions& options, const SimConstants& k, CliHost& host, int completed,
                double seconds, const QList<int>& removedRuns = QList<int>());

// The same for a batch whose runs' series are at hand: a run cut short has
// its files removed; --summary, --csv and the comparison with `earlier` (the
// table given with --compare-to, or null) follow the short report.
// `alsoRemoved` names runs cut short whose files were removed elsewhere (by
// the cluster runner's ranks).
int finishBatch(const RunnerOptions& options, const SimConstants& k, CliHost& host,
                const BatchRecord& batch, double seconds, const CsvTable* earlier = nullptr,
                const QList<int>& alsoRemoved = QList<int>());

// Reads the table given with --compare-to and checks that it pairs with the
// batch about to run. Prints the problem and returns InputError; Continue.
int readEarlierBatch(const RunnerOptions& options, const SimConstants& k, CsvTable& table);

// Before a batch: a --compare-outcomes table that cannot be read or does not
// pair with this batch is refused (InputError), said unless `silent`.
int checkEarlierOutcomes(const RunnerOptions& options, const SimConstants& k, bool silent = false);

// Before a batch: a --csv target that is a device, a pipe or a folder is
// refused (printed unless `silent`) with OutputFailure, not replaced after
// the batch. Continue otherwise.
int checkOutputTargets(const RunnerOptions& options, bool silent = false);

// The runs a batch may hold at once on this machine: `wanted`, or fewer
// where the memory available cannot hold that many populations (said on
// standard error unless `silent`). 0 when not even one fits: the figures
// have been said, and the batch must not start (InputError).
int runsAtATimeThatFit(const QString& program, const SimConstants& k, int wanted,
                       bool silent = false);

// While it lives, watches the folder of `lock`: renamed, moved or removed, it
// stops the batch of `host` (its stop becomes CliHost::FolderLost), which
// the closing report then says (exit 1).
class FolderWatch {
public:
    FolderWatch(const BatchFolderLock& lock, CliHost& host);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// One batch per working folder: takes `lock` for the batch about to start.
// Returns Continue, or FolderBusy when another batch holds the folder (the
// folder and the holder printed unless `silent`).
int lockFolderForBatch(const QString& program, BatchFolderLock& lock, bool silent = false);

// A whole batch on this machine, on --jobs threads, holding its folder.
int runBatchHere(const RunnerOptions& options, const SimConstants& k);
