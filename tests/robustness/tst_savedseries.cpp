// --save-series never replaces a file: a batch that finds its names taken
// (by an earlier batch in the same second, or any file of that name) saves
// under the next free suffix, " (2)", " (3)", and leaves the other files as
// they were. --help says so.

#include "RobustnessFixture.h"

#include "results/SeriesFile.h"

#include <QDateTime>
#include <QtTest>

namespace {

const ResultKind Kinds[] = {ResultKind::Virus1, ResultKind::Virus2, ResultKind::Total};

} // namespace

class SavedSeries : public QObject {
    Q_OBJECT
private slots:
    void existingFilesAreKept_data();
    void existingFilesAreKept();
    void twoBatchesInOneSecond();
    void helpSaysSo();
};

void SavedSeries::existingFilesAreKept_data()
{
    QTest::addColumn<QStringList>("taken"); // suffixes taken before the batch: "" is the plain name
    QTest::addColumn<QString>("expected");  // the suffix the batch saves under
    QTest::newRow("the plain name taken") << QStringList{""} << " (2)";
    QTest::newRow("the plain name and (2) taken") << QStringList{"", " (2)"} << " (3)";
    QTest::newRow("only (2) taken") << QStringList{" (2)"} << "";
    QTest::newRow("a folder of the plain name") << QStringList{"/"} << " (2)";
}

// The names of every second around the batch are taken beforehand, so the
// second the batch saves in is among them whenever it falls.
void SavedSeries::existingFilesAreKept()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    WorkFolder folder;
    const QDir series(folder.path(QStringLiteral("series")));
    QVERIFY(QDir().mkpath(series.path()));
    const QDateTime start = QDateTime::currentDateTime();
    constexpr int Seconds = 120;
    for (int s = -1; s < Seconds; ++s)
        for (ResultKind kind : Kinds)
            for (const QString& suffix : taken) {
                const QString base =
                    series.filePath(suggestedSeriesName(kind, 0, start.addSecs(s)));
                if (suffix == QLatin1String("/")) {
                    QVERIFY(QDir().mkpath(base + ".data"));
                } else {
                    QFile f(base + suffix + ".data");
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write("kept");
                }
            }
    const QStringList before = series.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

    const auto r = folder.run({"--quiet", "--days", "2", "--save-series", "series"}, 60000);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(start.secsTo(QDateTime::currentDateTime()) < Seconds - 1);

    QStringList after = series.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : before) {
        QVERIFY(after.removeOne(name));
        const QFileInfo info(series.filePath(name));
        if (info.isFile()) {
            QFile f(info.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("kept"));
        }
    }
    // Each new series has its sidecar of the same name beside it.
    const QStringList sidecars = after.filter(QRegularExpression("\\.json$"));
    for (const QString& sidecar : sidecars)
        QVERIFY2(after.removeOne(sidecar.chopped(5) + ".data"), qPrintable(sidecar));
    QCOMPARE(sidecars.size(), 3);
    QCOMPARE(after, sidecars); // nothing else was written
    after = sidecars;
    for (QString& name : after)
        name = name.chopped(5) + ".data";
    for (const QString& name : after) {
        QVERIFY2(name.endsWith(expected + ".data"), qPrintable(name));
        QVERIFY2(r.out.contains("Saved series/" + name + "\n"), qPrintable(r.out));
        QVector<double> values;
        QCOMPARE(readSeriesFile(series.filePath(name), values), SeriesReadStatus::Ok);
        QCOMPARE(values.size(), 3);
    }
}

// Two batches one after the other, quicker than a second apart as a script
// would run them: six files, none replaced.
void SavedSeries::twoBatchesInOneSecond()
{
    WorkFolder folder;
    const QStringList args{"--quiet", "--days", "1", "--save-series", "series"};
    QVERIFY(folder.run(args, 60000).exitCode == 0);
    QVERIFY(folder.run(args, 60000).exitCode == 0);
    QCOMPARE(QDir(folder.path(QStringLiteral("series"))).entryList({"*.data"}, QDir::Files).size(),
             6);
    QCOMPARE(QDir(folder.path(QStringLiteral("series"))).entryList({"*.json"}, QDir::Files).size(),
             6);
}

void SavedSeries::helpSaysSo()
{
    WorkFolder folder;
    const auto r = folder.run({"--help"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.simplified().contains(
                 "An existing file is never replaced: the new one gets a suffix"),
             qPrintable(r.out));
    QVERIFY2(r.out.simplified().contains("4 another batch is running in this folder"),
             qPrintable(r.out));
}

QTEST_GUILESS_MAIN(SavedSeries)
#include "tst_savedseries.moc"
