// flu-epivex-mpi: the batch runner spread over the ranks of an MPI job, from
// the cores of a laptop to the machines of a cluster. Same options and same
// files as flu-epivex-cli; the first rank reads the inputs and writes the
// batch summary, every rank runs its share of the runs.

#include "FluVersion.h"
#include "MpiRunner.h"
#include "RunnerBatch.h"
#include "RunnerOptions.h"

#include "model/SimConstants.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QSysInfo>
#include <QTextStream>

#include <mpi.h>

#include <clocale>

namespace {

int runRank(const Rank& me)
{
    RunnerOptions options(
        QStringLiteral("flu-epivex-mpi"),
        QStringLiteral(
            "Runs Flu EPIVEX batches spread over the ranks of an MPI job (start it with mpirun "
            "or srun), in the current folder (or the one named by --workdir): the first rank "
            "reads constants.txt and the tables there, and the batch writes the same statistics "
            "files as flu-epivex-cli.\n"
            "Exit codes, the same on every rank: 0 success, 1 an output file could not be "
            "written, 2 a usage error, 3 an input file or a scenario is missing or malformed, 4 "
            "another batch is running in this folder."));
    options.addOption(QCommandLineOption(
        QStringLiteral("gather-files"),
        QStringLiteral("Send each run's files to the first rank, which writes them (for ranks "
                       "that do not share the working folder).")));
    options.setSilent(!me.first());

    int outcome = options.parse(firstRankArguments(me));
    if (outcome != Continue)
        return outcome;
    // With --workdir every rank that writes its own files works in that
    // folder; ranks that gather their files to the first one never use it.
    // The first rank's problem is said once, by the first rank.
    outcome = firstRankOutcome(me.first() ? options.enterWorkingFolder() : Continue);
    if (outcome == Continue && !me.first() && !options.isSet(QStringLiteral("gather-files"))) {
        outcome = options.enterWorkingFolder();
        if (outcome != Continue) {
            runnerErr() << options.program() << ": rank " << me.rank << " on "
                        << QSysInfo::machineHostName() << ": --workdir: there is no folder \""
                        << options.value(QStringLiteral("workdir"))
                        << "\" (ranks that do not share the working folder need --gather-files)\n";
            runnerErr().flush();
        }
    }
    outcome = agreeOnOutcome(outcome);
    if (outcome != Continue)
        return outcome;

    SharedInputs inputs;
    SimConstants& k = *SimConstants::instance();
    outcome = inputs.load(options, me, k);
    if (outcome != Continue)
        return outcome;
    if (options.isSet(QStringLiteral("write-scenario")))
        return firstRankOutcome(me.first() ? writeScenarioOf(options, k) : Continue);

    if (options.checkOnly()) {
        if (me.first())
            printSummaryOfInputs(k);
        return Success;
    }
    inputs.buildCitiesFromCopy(k);
    return runBatchOnRanks(options, k, me);
}

} // namespace

int main(int argc, char** argv)
{
    // Only the main thread of a rank talks to the others; the runs' threads never do.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    Rank me;
    MPI_Comm_rank(MPI_COMM_WORLD, &me.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &me.size);

    int code = 0;
    {
        const std::unique_ptr<QCoreApplication> app = makeRunnerApplication(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("flu-epivex-mpi"));
        QCoreApplication::setApplicationVersion(QStringLiteral(FLU_VERSION));
        // The statistics files are printf-formatted and must read the same in every locale.
        std::setlocale(LC_NUMERIC, "C");
        ignoreClosedPipes();
        code = runRank(me);
        SimConstants::destroyInstance();
    }
    MPI_Finalize();
    return code;
}
