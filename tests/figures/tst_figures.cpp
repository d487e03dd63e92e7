// tools/make-figures.sh on the small fixture (10 days, 1 run per batch): every
// image of the tutorial pages is written, loads, and shows what it should;
// FIGURES.txt and the baseline rows are written too.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Colours = QVector<QRgb>;

// pixelsOf compares these pen colours exactly, so they have to equal the colours that end up in
// the images. A shade that is one step off in a single channel counts as no pixels at all.
const QRgb blue = qRgb(0, 0, 255);
const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 140, 0);
const QRgb magenta = qRgb(200, 0, 200);
const QRgb orange = qRgb(230, 140, 0);

// The exit code stays -1 when a program does not start, runs too long or crashes, so a test that
// expects a particular code cannot mistake those cases for a regular exit.
struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    // Merging both streams puts error text into `output`, which the tests search and print when
    // they fail.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The wait also returns false when the program could not be started. The limit is 300000 ms,
    // five minutes. A crashed program has no meaningful exit code, hence the second condition.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QString::fromLocal8Bit(p.readAll())};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

// The alpha byte is masked out of the colour comparison and checked on its own, so a pixel counts
// only when it is fully opaque. Pixels blended with the background at the edge of a curve do not
// match.
int pixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) &&
                qAlpha(image.pixel(x, y)) == 255)
                ++n;
    return n;
}

// A missing file and an empty one both give an empty array, so a caller that compares two files
// has to check that one of them holds something.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// One run of the script in initTestCase fills the temporary directory, and the other slots only
// inspect what it left there. Qt Test runs slots in declaration order and skips them when
// initTestCase fails. missingBatchIsNamed deletes a batch, so a slot that needs that batch has to
// stand before it.
class TestFigures : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    QString out() const { return work.filePath(QStringLiteral("out")); }
    QString batches() const { return work.filePath(QStringLiteral("batches")); }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        // `--keep` names the directory in which the later slots look for the batches. The FLU_
        // macros are joined to string literals at compile time, so the build has to define them as
        // quoted strings.
        const Outcome r = runProgram(
            QStringLiteral("bash"),
            {QStringLiteral(FLU_SOURCE_DIR "/tools/make-figures.sh"), QStringLiteral("--fixture"),
             QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/small"), QStringLiteral("--runs"),
             QStringLiteral("1"), QStringLiteral("--out"), out(), QStringLiteral("--keep"),
             batches(), QStringLiteral("--cli"), QStringLiteral(FLU_CLI_PATH),
             QStringLiteral("--figures"), QStringLiteral(FLU_FIGURES_PATH)});
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    }

    // Each image has its size and the pens of its curves (or the colours of its drawing).
    void imageIsWrittenAndShowsItsContent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Colours>("colours");
        const QSize plot(840, 480);
        const Colours two{blue, red};
        const Colours five{blue, red, green, magenta, orange};
        // The file name serves as the row name too. Its mixed spelling and case must stay as
        // written, because a case-sensitive file system would not find the image otherwise.
        for (const char* name :
             {"CompareByReproNumber.png", "compareByVaccination.png", "CompareByVaccPandemic.png",
              "compareByVaccSeasonal.png", "CompareSeaonalbySeasonalVacc.png", "compareByAV.png",
              "compareByAbs.png", "CompareByLocMod.png"})
            QTest::newRow(name) << QString::fromLatin1(name) << plot << two;
        QTest::newRow("pandemic_unscaled_MI") << "pandemic_unscaled_MI.png" << plot << five;
        QTest::newRow("seasonal_unscaled_MI") << "seasonal_unscaled_MI.png" << plot << five;
        QTest::newRow("VirusImage")
            << "VirusImage.png" << QSize(320, 320) << Colours{qRgb(200, 40, 60)};
        QTest::newRow("generationGraphic")
            << "generationGraphic.png" << QSize(760, 400)
            << Colours{qRgb(180, 30, 30), qRgb(235, 110, 40), qRgb(245, 185, 60)};
        QTest::newRow("generationGraphic_1.5") << "generationGraphic_1.5.png" << QSize(760, 400)
                                               << Colours{qRgb(235, 110, 40), qRgb(245, 185, 60)};
        QTest::newRow("gammaSheddingGraph")
            << "gammaSheddingGraph.png" << QSize(640, 400) << Colours{qRgb(70, 130, 210)};
    }

    void imageIsWrittenAndShowsItsContent()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(Colours, colours);
        QImage image;
        QVERIFY2(image.load(QDir(out()).filePath(file), "PNG"), qPrintable(file));
        QCOMPARE(image.size(), size);
        // The threshold of 20 pixels keeps a few stray dots from passing for a drawn curve.
        for (QRgb c : colours)
            QVERIFY2(pixelsOf(image, c) > 20,
                     qPrintable(QStringLiteral("no pixels of colour %1").arg(c & 0xffffff, 6, 16)));
    }

    void recordNamesEveryImageAndItsBatches()
    {
        const QString record =
            QString::fromUtf8(readFile(QDir(out()).filePath(QStringLiteral("FIGURES.txt"))));
        const QStringList pngs = QDir(out()).entryList({QStringLiteral("*.png")}, QDir::Files);
        // 14 is the number of rows in the image test: eight comparisons, two unscaled plots and
        // four drawings. A new image changes both places.
        QCOMPARE(pngs.size(), 14);
        for (const QString& png : pngs)
            QVERIFY2(record.contains(png), qPrintable(png));
        QVERIFY(record.contains(QStringLiteral("--vaccinate both")));
        QVERIFY(record.contains(QStringLiteral("--workplace 67 --errand 44")));
        QVERIFY(record.contains(QStringLiteral("seed 46780615")));
        // The fixture is a scaled population, so the Michigan images must say so.
        QCOMPARE(record.count(QStringLiteral("STAND-IN")), 2);
    }

    // The baseline file holds exactly the data rows of the preset batch.
    void baselineRowsAreTheBatchRowsWithoutHeader()
    {
        const QByteArray rows =
            readFile(QDir(out()).filePath(QStringLiteral("PresetStatsUnscaledBase.txt")));
        const QByteArray stats =
            readFile(QDir(batches()).filePath(QStringLiteral("preset/output_general_stats.txt")));
        // Without this check two missing files would compare equal below, both being empty.
        QVERIFY(!stats.isEmpty());
        QCOMPARE(rows, stats.mid(stats.indexOf('\n') + 1));
        // The fixture's ten days give ten rows in a single run, and counting newlines means that
        // the last row has to end in one as well.
        QCOMPARE(rows.count('\n'), 10);
        const QString settings = QString::fromUtf8(
            readFile(QDir(batches()).filePath(QStringLiteral("preset/batch.txt"))));
        QVERIFY(
            settings.contains(QStringLiteral("--tutorial-defaults --workplace 100 --errand 100")));
    }

    void missingBatchIsNamed()
    {
        QVERIFY(QDir(QDir(batches()).filePath(QStringLiteral("antivirals"))).removeRecursively());
        // The second run writes to a directory of its own, so it leaves the images of the first
        // one alone.
        const Outcome r =
            runProgram(QStringLiteral(FLU_FIGURES_PATH),
                       {QStringLiteral("--batches"), batches(), QStringLiteral("--data"),
                        QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/small"),
                        QStringLiteral("--out"), work.filePath(QStringLiteral("again"))});
        // The code has to be exactly 1; a crash or a timeout would come back from runProgram as
        // -1.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.output.contains(QStringLiteral("antivirals")), qPrintable(r.output));
    }
};

QTEST_GUILESS_MAIN(TestFigures)
#include "tst_figures.moc"
