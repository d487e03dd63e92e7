// flu-epivex-cli: checks the inputs of a working folder, or runs a batch there
// without a window and writes exactly the files a batch of the application writes.

#include "FluVersion.h"
#include "RunnerBatch.h"
#include "RunnerOptions.h"

#include "model/SimConstants.h"

#include <QCoreApplication>

#include <clocale>

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> app = makeRunnerApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("flu-epivex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FLU_VERSION));
    // The statistics files are printf-formatted and must read the same in every locale.
    std::setlocale(LC_NUMERIC, "C");
    ignoreClosedPipes();

    RunnerOptions options(
        QStringLiteral("flu-epivex-cli"),
        QStringLiteral(
            "Runs Flu EPIVEX batches without a window, in the current folder (or the one named "
            "by --workdir): reads constants.txt and the tables there and writes the same "
            "statistics files as the application.\n"
            "Exit codes: 0 success, 1 an output file could not be written, 2 a usage error, "
            "3 an input file or a scenario is missing or malformed, 4 another batch is running "
            "in this folder."));
    int code = options.parse(QCoreApplication::arguments());
    if (code != Continue)
        return code;
    code = options.enterWorkingFolder();
    if (code != Continue)
        return code;

    SimConstants& k = *SimConstants::instance();
    code = prepareRunnerSettings(options, k, options.program(), QString(), options.scenarioFile());
    if (code != Continue)
        return code;
    if (options.isSet(QStringLiteral("write-scenario")))
        return writeScenarioOf(options, k);

    if (options.checkOnly()) {
        printSummaryOfInputs(k);
        return Success;
    }
    return runBatchHere(options, k);
}
