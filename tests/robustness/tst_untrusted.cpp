// Files read back from outside are untrusted: the table given to
// --compare-to, a saved series and its record. A table cut short, edited or
// of another batch is refused with exit 3 before anything runs, naming the
// line and the column; a pipe or a device in a file's place is never waited
// on or read without end.

#include "RunnerFolder.h"

#include "results/SeriesFile.h"
#include "results/SeriesSidecar.h"

#include <QElapsedTimer>

#include <functional>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The lines of a table of the batch "--runs 2 --days 5" with one edit.
using Edit = std::function<void(QList<QByteArray>&)>;

int firstDayLine(const QList<QByteArray>& lines)
{
    int i = 0;
    while (i < lines.size() && lines[i].startsWith('#'))
        ++i;
    return i + 1; // after the header
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class Untrusted : public QObject {
    Q_OBJECT
private slots:
    void editedTableIsRefused_data();
    void editedTableIsRefused();
    void tableThatIsNotAFile_data();
    void tableThatIsNotAFile();
    void seriesAndRecordsNeverBlock();
    void folderNameThatIsNotText();
};

void Untrusted::editedTableIsRefused_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("said");
    QTest::newRow("cut short") << Edit([](QList<QByteArray>& l) { l.removeLast(); })
                               << "ends after day 4 of 5";
    QTest::newRow("a row too many")
        << Edit([](QList<QByteArray>& l) { l << l.last(); }) << "a row after the last day (5)";
    QTest::newRow("days out of order") << Edit([](QList<QByteArray>& l) {
        const int d = firstDayLine(l);
        l.swapItemsAt(d, d + 1);
    }) << "column day: found 2 where day 1 belongs";
    QTest::newRow("a negative count")
        << Edit([](QList<QByteArray>& l) { l[firstDayLine(l) + 2].replace(",", ",-"); })
        << "is not a number of people";
    QTest::newRow("a count wrapped past 32 bits") << Edit([](QList<QByteArray>& l) {
        QList<QByteArray> f = l[firstDayLine(l)].split(',');
        f[4] = "4294967290";
        l[firstDayLine(l)] = f.join(',');
    }) << "column run_0: 4294967290 is not a number of people";
    QTest::newRow("a NUL in a number") << Edit([](QList<QByteArray>& l) {
        QList<QByteArray> f = l[firstDayLine(l)].split(',');
        f[1].insert(1, '\0');
        l[firstDayLine(l)] = f.join(',');
    }) << "field 2 holds a NUL byte";
    QTest::newRow("no run columns") << Edit([](QList<QByteArray>& l) {
        for (int i = firstDayLine(l) - 1; i < l.size(); ++i)
            l[i] = l[i].split(',').mid(0, 4).join(',');
    }) << "no run columns";
    QTest::newRow("runs that do not pair")
        << Edit([](QList<QByteArray>& l) { l[firstDayLine(l) - 1].replace("run_1", "run_7"); })
        << "a run column must be run_0 to run_1";
    QTest::newRow("another population") << Edit([](QList<QByteArray>& l) {
        for (QByteArray& line : l)
            if (line.startsWith("# cities,"))
                line = "# cities,1";
    }) << "they are not of the same population";
    QTest::newRow("not a table") << Edit([](QList<QByteArray>& l) { l = {"just, some, words"}; })
                                 << "the header row does not begin with \"day\"";
}

void Untrusted::editedTableIsRefused()
{
    QFETCH(Edit, edit);
    QFETCH(QString, said);
    RunnerFolder folder;
    QCOMPARE(folder.run({"--runs", "2", "--days", "5", "--quiet", "--csv", "t.csv"}).exitCode, 0);
    QList<QByteArray> lines = folder.read("t.csv").split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line = line.trimmed();
    // Unedited, it pairs.
    QCOMPARE(
        folder.run({"--runs", "2", "--days", "5", "--quiet", "--compare-to", "t.csv"}).exitCode, 0);
    edit(lines);
    QVERIFY(folder.write("t.csv", lines.join("\r\n") + "\r\n"));
    QFile::remove(folder.path("output_general_stats.txt"));
    const auto r = folder.run({"--runs", "2", "--days", "5", "--compare-to", "t.csv"});
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains("cannot compare with t.csv: ") && r.err.contains(said),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

void Untrusted::tableThatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("named pipe") << "fifo"
                                << "is not a regular file";
    QTest::newRow("endless device") << "/dev/zero"
                                    << "is not a regular file";
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
}

// Refused at once: never opened, never read.
void Untrusted::tableThatIsNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    RunnerFolder folder;
    QString path = folder.path("t.csv");
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir(folder.dir.path()).mkdir("t.csv"));
    else if (kind.startsWith('/'))
        path = kind;
    const auto r = folder.run({"--runs", "2", "--days", "5", "--compare-to", path}, 30000);
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains("cannot read " + path + ": ") && r.err.contains(said),
             qPrintable(r.err));
}

// What the window's load dialog reads: a pipe in a series' place or its
// record's is refused, not waited on.
void Untrusted::seriesAndRecordsNeverBlock()
{
    QTemporaryDir dir;
    const QString series = dir.filePath("s.data");
    QCOMPARE(::mkfifo(QFile::encodeName(series).constData(), 0600), 0);
    QVector<double> values;
    QString error;
    QCOMPARE(readSeriesFile(series, values, &error), SeriesReadStatus::OpenFailed);
    QVERIFY2(error.contains("not a regular file"), qPrintable(error));

    const QString real = dir.filePath("r.data");
    QVERIFY(writeSeriesFile(real, {0, 1, 2}));
    QCOMPARE(::mkfifo(QFile::encodeName(sidecarPath(real)).constData(), 0600), 0);
    SeriesSidecar sidecar;
    QCOMPARE(readSidecar(real, sidecar), SidecarStatus::Damaged);
}

// A working folder whose name is not UTF-8 cannot be named to any file: the
// runner says so, with the name's bytes written out, in place of "no input
// files"; --workdir too.
void Untrusted::folderNameThatIsNotText()
{
    QTemporaryDir parent;
    QProcess shell;
    shell.setWorkingDirectory(parent.path());
    const QString cli = QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-cli");
    shell.start("bash",
                {"-c", QStringLiteral("d=$'caf\\xe9'; mkdir \"$d\" && cp '%1'/*.txt \"$d\" && "
                                      "(cd \"$d\" && exec '%2' --runs 1 --days 3); echo \"cd $?\"; "
                                      "'%2' --workdir \"$d\" --check; echo \"workdir $?\"")
                           .arg(QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/tiny"), cli)});
    QVERIFY(shell.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(shell.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(shell.readAllStandardError());
    QVERIFY2(out.contains("cd 3") && out.contains("workdir 2"), qPrintable(out + err));
    QVERIFY2(err.contains("caf\\xE9 has a name that is not valid UTF-8 text"), qPrintable(err));
    QVERIFY(err.contains("--workdir: the folder's name is not valid UTF-8 text"));
    QVERIFY(!err.contains("holds no input files"));
}

QTEST_GUILESS_MAIN(Untrusted)
#include "tst_untrusted.moc"
