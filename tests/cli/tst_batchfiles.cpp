// Every statistics file of a small fixed-seed batch, byte for byte, against
// golden files made by tools/update-golden.sh. They pin the formats, the draw
// order of the whole model and the independence of results from how many runs
// execute side by side and how many threads each run uses.

#include "RunnerFolder.h"

#include <QtTest>

class BatchFiles : public QObject {
    Q_OBJECT
private slots:
    void matchesGolden_data();
    void matchesGolden();
};

void BatchFiles::matchesGolden_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<QStringList>("args");
    QFile cases(QStringLiteral(FLU_SOURCE_DIR "/tests/golden/cases.txt"));
    QVERIFY(cases.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!cases.atEnd()) {
        const QString line = QString::fromUtf8(cases.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString name = line.section(QLatin1Char('|'), 0, 0);
        const QStringList args =
            line.section(QLatin1Char('|'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QTest::newRow(qPrintable(name)) << name << args;
        QTest::newRow(qPrintable(name + QStringLiteral(", two jobs")))
            << name << (args + QStringList{QStringLiteral("--jobs"), QStringLiteral("2")});
        // A run's day shared out over its threads, as many as it has people
        // to share or more; also two runs at a time of three threads each.
        for (const char* threads : {"1", "2", "4", "7"})
            QTest::newRow(qPrintable(name + QStringLiteral(", %1 threads").arg(threads)))
                << name << (args + QStringList{QStringLiteral("--threads"), threads});
        QTest::newRow(qPrintable(name + QStringLiteral(", two jobs of three threads")))
            << name
            << (args + QStringList{QStringLiteral("--jobs"), QStringLiteral("2"),
                                   QStringLiteral("--threads"), QStringLiteral("3")});
    }
}

void BatchFiles::matchesGolden()
{
    QFETCH(QString, golden);
    QFETCH(QStringList, args);
    RunnerFolder folder;
    const auto result = folder.run(args + QStringList{"--quiet"});
    QCOMPARE(result.exitCode, 0);

    const QDir expected(QStringLiteral(FLU_SOURCE_DIR "/tests/golden/") + golden);
    const QStringList files = expected.entryList(QDir::Files, QDir::Name);
    QVERIFY(files.size() > 10);
    for (const QString& name : files) {
        QFile f(expected.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray want = f.readAll();
        const QByteArray got = folder.read(name);
        if (got != want) {
            const QList<QByteArray> a = want.split('\n');
            const QList<QByteArray> b = got.split('\n');
            int line = 0;
            while (line < a.size() && line < b.size() && a[line] == b[line])
                ++line;
            QFAIL(qPrintable(
                QStringLiteral("%1 differs at line %2:\nexpected: %3\nactual:   %4")
                    .arg(name)
                    .arg(line + 1)
                    .arg(QString::fromLatin1(a.value(line)), QString::fromLatin1(b.value(line)))));
        }
    }
    // Nothing beyond the golden set is written.
    const QStringList written =
        QDir(folder.dir.path())
            .entryList({"Run_*", "locationCheck.txt", "output_general_stats.txt"}, QDir::Files);
    QCOMPARE(written.size(), files.size());
}

QTEST_GUILESS_MAIN(BatchFiles)
#include "tst_batchfiles.moc"
