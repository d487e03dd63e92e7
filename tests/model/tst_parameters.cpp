// The parameter table and the scenario files made from it: the table agrees
// with the shipped constants.txt, the documentation and the manual page; a
// scenario reads back as the settings it was written from; every kind of bad
// file is refused with the file, the key and the range, changing nothing.

#include "model/Parameters.h"
#include "SettingsValues.h"
#include "model/Scenario.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cfloat>
#include <cmath>

namespace {

// Gives an empty array when the file can't be opened. The callers need no check of their own: a
// missing document then fails to equal the table, and a missing manual page has no paragraph for
// the option.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The argument is the inside of the settings object, without its braces: "days": 50 gives a
// version 1 scenario with that one setting. The text goes in as it is, so a test can also pass
// keys and values the reader must refuse.
QByteArray scenarioWith(const QByteArray& settings)
{
    return "{\"format\": \"flu-epivex-scenario\", \"version\": 1, \"settings\": {" + settings +
           "}}";
}

// A troff paragraph as text: the escapes and font requests gone.
QString plainTroff(QString text)
{
    // After the C++ and the pattern escapes this matches a backslash, an f and one font letter, as
    // in \fB.
    text.replace(QRegularExpression(QStringLiteral("\\\\f[RPBI]")), QString());
    // Troff writes an option's dashes as \-\-; they must be plain before the search for "--" can
    // find them.
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.replace(QRegularExpression(QStringLiteral("^\\.(BI|BR|B|IR|I) ?"),
                                    QRegularExpression::MultilineOption),
                 QString());
    text.replace(QLatin1Char('"'), QString());
    // Line breaks become single spaces, so a range broken over two lines of the page, "1" and "to
    // 4", is still found as "1 to 4".
    return text.simplified();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the rows for the test of the same name, which then runs once for each row. The class has
// no fields: each test builds its own settings, so none depends on what another left behind.
class ParametersTest : public QObject {
    Q_OBJECT
private slots:
    void shippedConstantsAreTheDefaults();
    void documentationIsTheTable();
    void manualPageStatesEachRange_data();
    void manualPageStatesEachRange();
    void scenarioReadsBackAsWritten();
    void missingKeysKeepTheirValues();
    void badScenarioIsRefused_data();
    void badScenarioIsRefused();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void schemaDescribesTheTable();
    void presetsKeepToTheSchema_data();
    void presetsKeepToTheSchema();
};

// The table's defaults are the values the program ships: a scenario's missing
// key means the same with or without the shipped constants.txt.
void ParametersTest::shippedConstantsAreTheDefaults()
{
    Settings shipped;
    QVERIFY(shipped.loadConstants(QStringLiteral(FLU_SOURCE_DIR "/data")).ok);
    Settings defaults;
    defaults.setTableDefaults();
    // Both sides are lists of texts, one list for each Settings, so a mismatch is reported with
    // the index where they first differ.
    QCOMPARE(settingsValues(defaults), settingsValues(shipped));
    QCOMPARE(defaults.workplaceFile(3), shipped.workplaceFile(3));
}

void ParametersTest::documentationIsTheTable()
{
    const QString doc =
        QString::fromUtf8(readAll(QStringLiteral(FLU_SOURCE_DIR "/docs/parameters.md")));
    // The whole text must match, spaces and line ends included, so a change to the table needs the
    // document written anew in the same change.
    QVERIFY2(doc == parametersMarkdown(),
             "docs/parameters.md is not the table: write it anew with "
             "flu-epivex-cli --parameters-markdown > docs/parameters.md");
}

void ParametersTest::manualPageStatesEachRange_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("said");
    for (const Parameter& p : parameterTable()) {
        // A parameter without a command line option gets no row, as the page has nothing to say on
        // it.
        if (!p.option)
            continue;
        QStringList said;
        if (p.kind == ParameterKind::Choice) {
            // Each choice becomes a text of its own, and the test wants every one of them in the
            // option's paragraph.
            said = p.choices;
        } else if (p.min <= INT_MIN) {
            // An unbounded seed has no range to state.
        } else if (p.minExcluded && p.max >= FLT_MAX) {
            // The table holds the limits in the setting's own unit, the option may take another:
            // with an optionScale of 100, a range of 0 to 1 is looked for as "0 to 100".
            said << QStringLiteral("greater than %1").arg(p.min * p.optionScale);
        } else {
            said
                << QStringLiteral("%1 to %2").arg(p.min * p.optionScale).arg(p.max * p.optionScale);
        }
        // For an unbounded seed the list is still empty here; its row then checks only that the
        // option has a paragraph.
        QTest::newRow(p.option) << QString::fromLatin1(p.option) << said;
    }
}

// The manual page describes each option that sets a setting with the range
// the runner takes (the table's).
void ParametersTest::manualPageStatesEachRange()
{
    QFETCH(QString, option);
    QFETCH(QStringList, said);
    const QString page =
        QString::fromUtf8(readAll(QStringLiteral(FLU_SOURCE_DIR "/packaging/flu-epivex-cli.1.in")));
    // Each option's entry starts after a .TP line, so the first piece is whatever stands before
    // the first entry.
    const QStringList paragraphs = page.split(QStringLiteral("\n.TP\n"));
    QString found;
    for (const QString& paragraph : paragraphs) {
        // The first line of an entry is its tag, the option with its argument. Looking only there
        // keeps out paragraphs that merely mention the option in their text.
        const QString head = plainTroff(paragraph.section(QLatin1Char('\n'), 0, 0));
        // A line start, space or comma must come before the dashes and a space after the name, so
        // an option isn't taken for a longer one that begins the same. plainTroff trims the end,
        // so the space also means that an argument follows. The loop runs on, so the last match
        // counts.
        if (head.contains(QRegularExpression(QStringLiteral("(^|[ ,])--%1 ").arg(option))))
            found = plainTroff(paragraph);
    }
    QVERIFY2(!found.isEmpty(), qPrintable(option));
    for (const QString& s : said)
        QVERIFY2(found.contains(s), qPrintable(found + QStringLiteral(" lacks ") + s));
}

// Every setting away from its default, written and read onto other
// settings: the same, to the last bit of every float.
void ParametersTest::scenarioReadsBackAsWritten()
{
    Scenario written;
    written.settings.setTableDefaults();
    written.name = QStringLiteral("Every setting — moved");
    written.description = QStringLiteral("A line\nand another");
    for (const Parameter& p : parameterTable()) {
        if (p.listField) {
            (written.settings.*(p.listField))[2] = 0.123456789f;
        } else if (p.kind == ParameterKind::Flag || p.kind == ParameterKind::Choice) {
            // Taking the value from the maximum mirrors it: with a maximum of 1, 0 becomes 1 and 1
            // becomes 0.
            p.setValue(written.settings, p.max - p.value(written.settings));
        } else if (p.isInteger()) {
            // 3 is pulled into the range where it lies outside, so the written file stays one the
            // reader accepts.
            p.setValue(written.settings, std::max(p.min, std::min(p.max, 3.0)));
        } else {
            // A float with no short decimal form.
            const double v = std::min(p.max, std::max(p.min, 0.0) + 0.1f / 3);
            // With a range of 0.1 to 1, v is about 0.1333; with a minimum of 0 it is about 0.0333,
            // which also keeps clear of an excluded 0.
            p.setValue(written.settings, v);
        }
    }
    const QByteArray bytes = scenarioJson(written);
    Scenario read;
    // The target starts from the defaults, so a moved value can only have come out of the bytes.
    read.settings.setTableDefaults();
    QVERIFY(readScenarioBytes(bytes, QStringLiteral("s.json"), read).ok);
    QCOMPARE(settingsValues(read.settings), settingsValues(written.settings));
    QCOMPARE(read.name, written.name);
    QCOMPARE(read.description, written.description);
    // Written again, the same bytes.
    QCOMPARE(scenarioJson(read), bytes);
    // Short values stay short.
    Scenario defaults;
    defaults.settings.setTableDefaults();
    // 0.17 has no exact float: widened to a double it is about 0.170000001788. The writer must
    // therefore pick the shortest decimal that reads back as the same float.
    QVERIFY(scenarioJson(defaults).contains("\"vaccineSeverity\": 0.17,"));
}

void ParametersTest::missingKeysKeepTheirValues()
{
    Scenario s;
    s.settings.setTableDefaults();
    // The scenario below names only "days", so this 7 must come through the reading untouched.
    s.settings.runCount = 7;
    QVERIFY(readScenarioBytes(scenarioWith("\"days\": 50"), "s.json", s).ok);
    QCOMPARE(s.settings.days, 50);
    QCOMPARE(s.settings.runCount, 7);
    // A saved series' record opens as the scenario it holds.
    const QByteArray sidecar =
        "{\"series\": \"virus 1\", \"seed\": 3, \"scenario\": " + scenarioWith("\"days\": 60") +
        "}";
    // The reader takes the object under "scenario" here and accepts the record's own "series" and
    // "seed" beside it, although an unknown key at the top of a plain scenario is refused.
    QVERIFY(readScenarioBytes(sidecar, "a.json", s).ok);
    QCOMPARE(s.settings.days, 60);
}

void ParametersTest::badScenarioIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A part of the expected message, not the whole, so the wording around it may change.
    QTest::addColumn<QString>("said");
    const auto with = scenarioWith;
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "s.json: is not valid JSON";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "must hold one JSON object";
    QTest::newRow("no format") << QByteArray("{\"version\": 1}") << "\"format\" must be";
    QTest::newRow("other version")
        << QByteArray("{\"format\": \"flu-epivex-scenario\", \"version\": 2}")
        << "\"version\" must be 1";
    QTest::newRow("unknown top key")
        << QByteArray("{\"format\": \"flu-epivex-scenario\", \"version\": 1, \"setings\": {}}")
        << "unknown key \"setings\"";
    QTest::newRow("settings not an object")
        << QByteArray("{\"format\": \"flu-epivex-scenario\", \"version\": 1, \"settings\": 3}")
        << "\"settings\" must be an object";
    // Keys are matched with their case: "Days" is unknown, though near enough to be given "days"
    // as a suggestion.
    QTest::newRow("unknown setting")
        << with("\"Days\": 3") << "unknown setting \"Days\" (did you mean \"days\"?)";
    QTest::newRow("typo") << with("\"vacinateP\": true") << "did you mean \"vaccinateP\"";
    QTest::newRow("days 0") << with("\"days\": 0") << "\"days\" must be a whole number, 1 to 10000";
    QTest::newRow("days not whole") << with("\"days\": 12.5") << "\"days\" must be a whole number";
    QTest::newRow("days as text") << with("\"days\": \"12\"") << "found \"12\"";
    QTest::newRow("R not above 0") << with("\"reproductionNumberP\": 0")
                                   << "\"reproductionNumberP\" must be a number greater than 0";
    // 1e39 is a valid JSON number and fits a double, but the largest float is about 3.4e38.
    QTest::newRow("beyond a float") << with("\"homeModifier\": 1e39") << "\"homeModifier\" must be";
    QTest::newRow("modifier above 1") << with("\"workplaceModifier\": 1.5") << "0 to 1";
    QTest::newRow("factor below 0.1") << with("\"vaccineSeverity\": 0.05") << "0.1 to 1";
    QTest::newRow("flag as number")
        << with("\"vaccinateP\": 1") << "must be true or false, found 1";
    QTest::newRow("unknown choice")
        << with("\"absenteeismMode\": \"some\"") << "one of \"none\", \"abs\", \"hosp\"";
    QTest::newRow("short list") << with("\"vaccinationLikelihood\": [0.1, 0.2]")
                                << "a list of 6 numbers";
    // The message counts entries from one: 1.4 stands at index 3 and is reported as entry 4.
    QTest::newRow("list entry out of range")
        << with("\"vaccinationLikelihood\": [0.1, 0.2, 0.3, 1.4, 0.5, 0.6]")
        << "entry 4 must be 0 to 1, found 1.4";
    QTest::newRow("cities") << with("\"cityCount\": 5")
                            << "\"cityCount\" must be a whole number, 1 to 4";
    QTest::newRow("name not text")
        << QByteArray("{\"format\": \"flu-epivex-scenario\", \"version\": 1, \"name\": 4}")
        << "\"name\" must be a text";
    // 40 is a valid number of days, yet it must not be kept once "seed" fails: the reader may
    // change the settings only when the whole file has passed.
    QTest::newRow("good key, then a bad one")
        << with("\"days\": 40, \"seed\": \"x\"") << "\"seed\" must be";
}

// The settings stay as they were, also those of good keys before the bad one.
void ParametersTest::badScenarioIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    Scenario s;
    s.settings.setTableDefaults();
    const QStringList before = settingsValues(s.settings);
    const LoadStatus status = readScenarioBytes(bytes, QStringLiteral("s.json"), s);
    QVERIFY(!status.ok);
    // The name passed to the reader opens each message, also when the bytes aren't JSON at all.
    QVERIFY2(status.message.startsWith("s.json: "), qPrintable(status.message));
    QVERIFY2(status.message.contains(said), qPrintable(status.message));
    QCOMPARE(settingsValues(s.settings), before);
}

void ParametersTest::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    // This kind matches no branch of the test, so nothing is created at the path.
    QTest::newRow("missing") << "missing"
                             << "cannot open the file";
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("named pipe") << "fifo"
                                << "is not a regular file";
    QTest::newRow("device") << "device"
                            << "is not a regular file";
    QTest::newRow("too large") << "large"
                               << "more than a scenario may hold";
}

// A pipe is never opened (it would block), a device never read (it would
// not end), a file far larger than a scenario never read whole.
void ParametersTest::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    // The folder and what was made in it, the pipe too, are removed when this goes out of scope,
    // also when a check returns early.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("s.json"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("s.json")));
    } else if (kind == QLatin1String("fifo")) {
        // Opening a pipe for reading waits for a writer, and there is none here, so a reader that
        // opened it first would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("large")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused. Resizing sets the
        // length without writing the contents.
        QVERIFY(f.resize(MaxScenarioBytes + 1));
    }
    Scenario s;
    const LoadStatus status = readScenario(path, s);
    QVERIFY(!status.ok);
    QVERIFY2(status.message.contains(said), qPrintable(status.message));
    QVERIFY(status.message.startsWith(path));
}

void ParametersTest::schemaDescribesTheTable()
{
    QJsonParseError error{};
    const QJsonObject schema = QJsonDocument::fromJson(scenarioSchema(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(schema.value("$schema").toString(),
             QStringLiteral("https://json-schema.org/draft/2020-12/schema"));
    // A level that is missing gives an empty object and no error here; the loop below then fails
    // at the first key.
    const QJsonObject properties = schema.value("properties")
                                       .toObject()
                                       .value("settings")
                                       .toObject()
                                       .value("properties")
                                       .toObject();
    QStringList keys;
    for (const Parameter& p : parameterTable()) {
        keys << QLatin1String(p.key);
        const QJsonObject property = properties.value(QLatin1String(p.key)).toObject();
        QVERIFY2(!property.isEmpty(), p.key);
        QVERIFY(property.contains("default"));
        if (p.kind == ParameterKind::Integer || p.kind == ParameterKind::Real) {
            // The settings are floats, so where the table's maximum is larger than a float can
            // hold, the schema states the largest float.
            QCOMPARE(property.value("maximum").toDouble(), std::min(p.max, double(FLT_MAX)));
            QCOMPARE(property.value(p.minExcluded ? "exclusiveMinimum" : "minimum").toDouble(p.min),
                     p.min);
        }
    }
    std::sort(keys.begin(), keys.end());
    // QJsonObject gives its keys sorted, hence the sort of the table's keys above. Equal lists
    // also mean that the schema has no property the table lacks.
    QCOMPARE(properties.keys(), keys);
}

void ParametersTest::presetsKeepToTheSchema_data()
{
    QTest::addColumn<QString>("path");
    const QDir presets(QStringLiteral(FLU_SOURCE_DIR "/data/scenarios"));
    const QStringList files = presets.entryList({QStringLiteral("*.json")}, QDir::Files);
    // A missing or emptied folder gives an empty list; without this check there would be no rows
    // to show that the presets are gone.
    QVERIFY(files.size() >= 6);
    for (const QString& name : files)
        QTest::newRow(qPrintable(name)) << presets.filePath(name);
}

// Each preset reads, has a name and a description, and states every setting
// it means to change explicitly (nothing of the population or the runs).
void ParametersTest::presetsKeepToTheSchema()
{
    QFETCH(QString, path);
    Scenario s;
    s.settings.setTableDefaults();
    const LoadStatus status = readScenario(path, s);
    QVERIFY2(status.ok, qPrintable(status.message));
    QVERIFY(!s.name.isEmpty());
    QVERIFY(s.description.size() > 40);
    // The file is parsed a second time because the settings read above can't tell a value that was
    // stated from a default that was kept.
    const QJsonObject settings =
        QJsonDocument::fromJson(readAll(path)).object().value("settings").toObject();
    for (const char* kept : {"seed", "runCount", "cityCount", "scaledPopulation", "threadCount"})
        QVERIFY2(!settings.contains(QLatin1String(kept)), kept);
    for (const char* stated : {"reproductionNumberP", "reproductionNumberS", "vaccinateP",
                               "vaccinateS", "useAntivirals", "absenteeismMode"})
        QVERIFY2(settings.contains(QLatin1String(stated)), stated);
}

// The tests need no window system, so they run on a core application, also on a machine without a
// display.
QTEST_GUILESS_MAIN(ParametersTest)
#include "tst_parameters.moc"
