// flu-epivex-cli: checks the inputs of a working folder, or runs a batch there
// without a window and writes exactly the files a batch of the application writes.

#include "FluVersion.h"
#include "RunnerBatch.h"
#include "RunnerOptions.h"

#include "model/SimConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <clocale>

namespace {

// Said when the working folder holds no "constants.txt": the two ways to give
// the runner its inputs, and where the installed program keeps a copy of them.
void explainMissingInputs()
{
    runnerErr() << "flu-epivex-cli: the working folder " << QDir::toNativeSeparators(QDir::currentPath())
                << " holds no input files.\n"
                << "Run flu-epivex-cli in a folder that holds constants.txt and the tables, or name "
                   "such a folder with --workdir DIR.\n";
    const QString shipped = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                            QLatin1String(FLU_INSTALLED_DATA_RELATIVE));
    if (QFileInfo::exists(shipped + QStringLiteral("/constants.txt")))
        runnerErr() << "The shipped inputs are in " << QDir::toNativeSeparators(shipped)
                    << "; copy them into a folder of your own to run and edit them there "
                       "(the application flu-epivex sets one up on its first start).\n";
    runnerErr().flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("flu-epivex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FLU_VERSION));
    // The statistics files are printf-formatted and must read the same in every locale.
    std::setlocale(LC_NUMERIC, "C");

    RunnerOptions options(
        QStringLiteral("flu-epivex-cli"),
        QStringLiteral("Runs Flu EPIVEX batches without a window, in the current folder (or the one named "
                       "by --workdir): reads constants.txt and the tables there and writes the same "
                       "statistics files as the application.\n"
                       "Exit codes: 0 success, 1 an output file could not be written, 2 a usage error, "
                       "3 an input file is missing or malformed, 4 another batch is running in this "
                       "folder."));
    const QString workdir = QStringLiteral("workdir");
    options.addOption(QCommandLineOption(
        workdir,
        QStringLiteral("Work as if started in this folder: read the inputs from it and write the output "
                       "files (and a relative --save-series folder) into it."),
        QStringLiteral("dir")));
    int code = options.parse(QCoreApplication::arguments());
    if (code != Continue)
        return code;
    if (options.isSet(workdir) && !QDir::setCurrent(options.value(workdir))) {
        runnerErr() << "flu-epivex-cli: --workdir: there is no folder \"" << options.value(workdir) << "\"\n"
                    << "Try 'flu-epivex-cli --help'.\n";
        runnerErr().flush();
        return UsageError;
    }

    SimConstants& k = *SimConstants::instance();
    code = loadRunnerInputs(options.program());
    if (code == InputError && !QFileInfo::exists(QStringLiteral("constants.txt")))
        explainMissingInputs();
    if (code != Continue)
        return code;
    code = options.applyTo(k);
    if (code != Continue)
        return code;

    if (options.checkOnly()) {
        printSummaryOfInputs(k);
        return Success;
    }
    return runBatchHere(options, k);
}
