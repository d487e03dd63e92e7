// Replays inputs of the fuzz targets: the valid files they start from and every
// input a fuzzer found (tests/robustness/fixtures/TARGET/), each through the
// same check the fuzz target makes, so a fixed fault stays fixed in the
// ordinary and the sanitizer builds alike.

#include "FuzzChecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The slash at the end is needed because replay_data() joins the target's name straight onto this
// string. tinyData has none, since the code that uses a set's path adds its own.
const QString fixtures = QStringLiteral(FLU_SOURCE_DIR "/tests/robustness/fixtures/");
const QString tinyData = QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/tiny");

// A file that cannot be opened gives the same empty array as an empty file, so its row is still
// made and the check then runs on empty input.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The valid inputs of each target, from the shipped data and the fixtures.
void addValidInputs(const QString& target)
{
    const QStringList sets{QStringLiteral(FLU_SOURCE_DIR "/data"), tinyData,
                           QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/small")};
    for (const QString& set : sets) {
        // The last folder name of the path, such as "tiny", keeps the row names of the three sets
        // apart.
        const QString label = QDir(set).dirName();
        if (target == QLatin1String("constants")) {
            QTest::newRow(qPrintable("valid " + label))
                << target << readAll(set + "/constants.txt");
        } else if (target == QLatin1String("tables")) {
            for (int i = 0; i < fuzzcheck::TableFileCount; ++i) {
                const QString name = QLatin1String(fuzzcheck::tableFileName(i));
                // A table input carries the index of its file as one byte ahead of the text, so
                // table 2 starts with the byte 0x02. Files in fixtures/tables are passed on as
                // stored and need that byte themselves.
                QTest::newRow(qPrintable("valid " + label + " " + name))
                    << target << QByteArray(1, char(i)) + readAll(set + "/" + name);
            }
        } else if (target == QLatin1String("workplace")) {
            const QString name = QStringLiteral("workplaces_MI_region1_scaled_Jan14.txt");
            QTest::newRow(qPrintable("valid " + label + " " + name))
                << target << readAll(set + "/" + name);
        }
    }
}

} // namespace

class FuzzFindings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void replay_data();
    void replay();

private:
    // One folder serves every row of replay(), and is deleted with the test object.
    QTemporaryDir m_dir;
};

// Qt Test calls this once before the other slots. If a check here fails, no replay row runs, so
// none meets an unprepared folder.
void FuzzFindings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(fuzzcheck::prepareFolder(tinyData, m_dir.path()));
}

void FuzzFindings::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("input");
    // A series file of a 3-day batch and one cut short.
    QTest::newRow("valid series") << "series"
                                  << QByteArray::fromHex("00000004"
                                                         "0000000000000000"
                                                         "3ff0000000000000"
                                                         "4028000000000000"
                                                         "0000000000000000");
    // The row above opens with 00000004 and has four groups of eight bytes after it. This one
    // opens with 00000003 and has a single group.
    QTest::newRow("truncated series") << "series"
                                      << QByteArray::fromHex("00000003"
                                                             "3ff0000000000000");
    // "series" is left out because addValidInputs() has no branch for it; its valid row is written
    // out above.
    for (const char* target : {"constants", "tables", "workplace"})
        addValidInputs(QLatin1String(target));
    // A new file in a target's folder becomes a row without a change here. A folder that does not
    // exist lists as empty and adds no rows.
    for (const char* target : {"series", "constants", "tables", "workplace"}) {
        const QDir dir(fixtures + QLatin1String(target));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(QLatin1String(target) + " " + name))
                << QString::fromLatin1(target) << readAll(dir.filePath(name));
    }
}

void FuzzFindings::replay()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, input);
    QString problem;
    // The last branch takes whatever name is left, so a new target needs its own branch here or
    // its inputs go to the workplace check.
    if (target == QLatin1String("series"))
        problem = fuzzcheck::seriesInput(input);
    else if (target == QLatin1String("constants"))
        problem = fuzzcheck::constantsInput(input, m_dir.path());
    else if (target == QLatin1String("tables"))
        problem = fuzzcheck::tableInput(input, m_dir.path());
    else
        problem = fuzzcheck::workplaceInput(input, m_dir.path());
    // An empty string means the check found nothing wrong; other text becomes the failure message.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(FuzzFindings)
#include "tst_fuzzfindings.moc"
