// flu-figures: renders the images of the tutorial pages from batches that
// tools/make-figures.sh has run, draws the illustrations, and records in
// FIGURES.txt which settings and seeds made each image.

#include "BatchData.h"
#include "Drawings.h"
#include "Figures.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Returns the exit status, so that main can report an error and stop in one statement. The
// explicit flush pushes the message out of the stream's own buffer.
int fail(const QString& message)
{
    err() << "flu-figures: " << message << "\n";
    err().flush();
    return 1;
}

// Formats one batch for the record, ending in a newline so that entries can follow each other
// directly.
QString batchLine(const Batch& b)
{
    const int seed = b.setting(QStringLiteral("seed")).toInt();
    const int runs = b.runs();
    // Run numbers count from 0, so the last seed is seed + runs - 1: seed 100 with 10 runs gives
    // "seeds 100 to 109".
    const QString seeds = runs > 1 ? QStringLiteral("seeds %1 to %2").arg(seed).arg(seed + runs - 1)
                                   : QStringLiteral("seed %1").arg(seed);
    return QStringLiteral(
               "  %1\n"
               "    flu-epivex-cli %2\n"
               "    %3 population of %4 people, initial infected (virus 1, virus 2) %5,\n"
               "    %6 run(s) of %7 days, %8\n")
        .arg(b.name, b.setting(QStringLiteral("arguments")),
             b.setting(QStringLiteral("population")), b.setting(QStringLiteral("people")),
             b.setting(QStringLiteral("initial infected")))
        .arg(runs)
        .arg(b.setting(QStringLiteral("days")))
        .arg(seeds);
}

} // namespace

int main(int argc, char** argv)
{
    // Rendering needs a GUI application but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable has to be set before it. A
    // value already in the environment is kept. QCustomPlot is a widget, which is why this is a
    // QApplication.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("flu-figures"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders the tutorial images from batch folders made by tools/make-figures.sh."));
    parser.addHelpOption();
    const QCommandLineOption batchesOption(
        QStringLiteral("batches"),
        QStringLiteral(
            "Folder holding one folder per batch (batch.txt, output_general_stats.txt)."),
        QStringLiteral("dir"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Input tables (for gamma1.txt)."),
                                        QStringLiteral("dir"));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Folder for the images and FIGURES.txt."),
                                       QStringLiteral("dir"));
    const QCommandLineOption presetOption(
        QStringLiteral("preset"),
        QStringLiteral("Write the rows of the batch \"preset\" here, without the header."),
        QStringLiteral("file"));
    const QCommandLineOption commandOption(
        QStringLiteral("command"), QStringLiteral("The command that made the batches, to record."),
        QStringLiteral("text"));
    parser.addOptions({batchesOption, dataOption, outOption, presetOption, commandOption});
    // Prints the help text or a parse error and exits by itself, so the code below sees only
    // options that parsed.
    parser.process(app);
    // The preset and command options are optional and are checked where they are used.
    for (const QCommandLineOption& o : {batchesOption, dataOption, outOption})
        if (!parser.isSet(o))
            return fail(QStringLiteral("--%1 is required").arg(o.names().first()));

    const QString batchDir = parser.value(batchesOption);
    const QDir out(parser.value(outOption));
    // mkpath also succeeds when the folder already exists, so a repeated run writes into the same
    // place.
    if (!QDir().mkpath(out.path()))
        return fail(QStringLiteral("cannot create %1").arg(out.path()));

    QMap<QString, Batch> batches;
    QString error;
    // All batches are loaded before the first image is drawn, so an unreadable one stops the
    // program with the output folder's images untouched. The keys must be the names used in the
    // figure table, because renderComparison looks them up by those.
    for (const QString& name : batchesUsed()) {
        Batch b;
        if (!readBatch(batchDir, name, &b, &error))
            return fail(error);
        batches.insert(name, b);
    }

    // The record is collected in memory and written to disk last. After a failure on the way,
    // images already drawn remain, but FIGURES.txt is not rewritten.
    QString record;
    QTextStream rec(&record);
    rec << "Images of the tutorial pages, made by tools/make-figures.sh with flu-figures.\n";
    if (parser.isSet(commandOption))
        rec << "Command: " << parser.value(commandOption) << "\n";
    rec << "\nEvery curve is the run-averaged daily number of newly infected people of a batch\n"
           "(output_general_stats.txt of flu-epivex-cli). Run r of a batch uses seed + r, so\n"
           "batches with the same seed start from the same random tables.\n\nBatches\n";
    // QMap iterates in key order, so batches are listed alphabetically and not in the order of the
    // figures.
    for (const Batch& b : batches)
        rec << batchLine(b);

    rec << "\nComparison figures (840 x 480, QCustomPlot)\n";
    bool standIn = false;
    for (const ComparisonFigure& f : comparisonFigures()) {
        if (!renderComparison(f, batches, out.filePath(f.file), &error))
            return fail(error);
        rec << "  " << f.file << "\n";
        // Tests the same batch as michiganTitle, the one of the first curve, so the record and the
        // title in the image agree. The lookup finds its key because renderComparison has just
        // succeeded with it.
        if (f.michigan && !batches[f.curves.first().batch].unscaled()) {
            standIn = true;
            rec << "    STAND-IN: made from the scaled population, not the unscaled Michigan one\n";
        }
        // curveLabel also made the legend, so the quoted text matches the image word for word.
        for (const Curve& c : f.curves)
            rec << "    \"" << curveLabel(c, batches[c.batch]) << "\": " << columnName(c.column)
                << " of batch " << c.batch << "\n";
    }

    rec << "\nDrawings\n";
    // The calls run left to right and stop at the first failure, so error holds the message of the
    // drawing that failed.
    if (!drawVirus(out.filePath(QStringLiteral("VirusImage.png")), &error) ||
        !drawGenerations(out.filePath(QStringLiteral("generationGraphic.png")), &error) ||
        !drawGenerationEstimate(out.filePath(QStringLiteral("generationGraphic_1.5.png")), &error))
        return fail(error);
    // These descriptions are fixed text, not derived from the drawings. A change to the numbers of
    // people drawn has to be repeated here.
    rec << "  VirusImage.png: a virion drawn with QPainter\n"
           "  generationGraphic.png: generations of 2, 4 and 6 people; generation 1 infects 2 "
           "each,\n"
           "    generation 2 infects 2, 2, 1 and 1\n"
           "  generationGraphic_1.5.png: the worked example 6 / 4 = 1.5 (generation 2 of 4 "
           "people,\n"
           "    two infect 2 and two infect 1, generation 3 of 6)\n";
    QVector<double> shares;
    const QString gamma = QDir(parser.value(dataOption)).filePath(QStringLiteral("gamma1.txt"));
    // The order matters: the chart is drawn from the shares that the first call fills in, and is
    // skipped if reading fails.
    if (!readSheddingProfile(gamma, &shares, &error) ||
        !drawSheddingProfile(shares, QStringLiteral("gamma1.txt"),
                             out.filePath(QStringLiteral("gammaSheddingGraph.png")), &error))
        return fail(error);
    // Shares are stored as fractions and recorded in percent with two decimals, so 0.1234 appears
    // as 12.34.
    rec << "  gammaSheddingGraph.png: days 1 to 10 of gamma1.txt, in percent:";
    for (double s : shares)
        rec << " " << QString::number(s * 100, 'f', 2);
    rec << "\n";

    // The batch "preset" belongs to no figure, so batchesUsed does not list it and it is read only
    // when this option is given. The output path is taken as given, not relative to the image
    // folder.
    if (parser.isSet(presetOption)) {
        Batch preset;
        if (!readBatch(batchDir, QStringLiteral("preset"), &preset, &error))
            return fail(error);
        const QString stats =
            QDir(batchDir).filePath(QStringLiteral("preset/output_general_stats.txt"));
        if (!writeStatsRowsWithoutHeader(stats, parser.value(presetOption),
                                         preset.setting(QStringLiteral("days")).toInt(), &error))
            return fail(error);
        rec << "\nPresetStatsUnscaledBase.txt (baseline of the Location Modifiers page): the rows "
               "of\n"
               "output_general_stats.txt without its header, of the batch\n"
            << batchLine(preset);
    }
    // One closing note covers both Michigan figures, however many of them set the flag.
    if (standIn)
        rec << "\nThe Michigan figures are stand-ins: their batches ran on the scaled population.\n"
               "Run tools/make-figures.sh --michigan to make them from the unscaled population.\n";
    rec.flush();

    QFile file(out.filePath(QStringLiteral("FIGURES.txt")));
    // Truncate drops the record of an earlier run, so the file describes this run only. Opening is
    // tried first, and write reports failure as -1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        file.write(record.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    return 0;
}
