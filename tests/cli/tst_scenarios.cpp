// Scenario files with the command-line runner, as a user would use them: the
// settings of a command line written to a file repeat its batch byte for
// byte, options given with a scenario override it, a bad file is refused
// before anything in the folder changes, and the options and their help are
// the parameter table's.

#include "RunnerFolder.h"

#include "model/Parameters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cfloat>

namespace {

// The files a batch leaves in its folder, by name, without the inputs.
QMap<QString, QByteArray> outputsOf(const RunnerFolder& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder.dir.path()).entryList(QDir::Files))
        if (name.startsWith("Run_") || name == "locationCheck.txt" ||
            name == "output_general_stats.txt")
            files.insert(name, folder.read(name));
    return files;
}

QString withoutTime(QString report)
{
    return report.replace(QRegularExpression(QStringLiteral(", in [0-9.]+ s\n")),
                          QStringLiteral("\n"));
}

} // namespace

class ScenariosTest : public QObject {
    Q_OBJECT
private slots:
    void writtenScenarioRepeatsTheBatch_data();
    void writtenScenarioRepeatsTheBatch();
    void optionsOverrideTheScenario();
    void savedSeriesOpenAsTheirScenario();
    void scenarioStandsInForMissingConstants();
    void badScenarioChangesNothing_data();
    void badScenarioChangesNothing();
    void helpGivesTheTablesRanges();
    void schemaIsPrinted();
};

void ScenariosTest::writtenScenarioRepeatsTheBatch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("the folder's constants") << QStringList{"--runs", "2", "--days", "12"};
    QTest::newRow("interventions") << QStringList{"--runs",
                                                  "2",
                                                  "--days",
                                                  "15",
                                                  "--vaccinate",
                                                  "both",
                                                  "--antivirals",
                                                  "--absenteeism",
                                                  "hosp",
                                                  "--profile",
                                                  "h3n2",
                                                  "--workplace",
                                                  "63",
                                                  "--severity",
                                                  "0.37",
                                                  "--vaccine-severity",
                                                  "0.33",
                                                  "--seed",
                                                  "-5"};
    QTest::newRow("tutorial defaults and a preset")
        << QStringList{"--scenario", FLU_SOURCE_DIR "/data/scenarios/severe-1918.json",
                       "--tutorial-defaults", "--days", "10"};
}

// --write-scenario then --scenario in another folder of the same inputs:
// every output file the same, to the byte, and the CSV tables too.
void ScenariosTest::writtenScenarioRepeatsTheBatch()
{
    QFETCH(QStringList, args);
    RunnerFolder direct;
    const auto ran = direct.run(args + QStringList{"--quiet", "--csv", "t.csv"});
    QVERIFY2(ran.exitCode == 0, qPrintable(ran.err));

    RunnerFolder writer;
    const QString file = writer.path("s.json");
    const auto wrote = writer.run(args + QStringList{"--write-scenario", file});
    QVERIFY2(wrote.exitCode == 0, qPrintable(wrote.err));
    QCOMPARE(wrote.out, QStringLiteral("Wrote %1\n").arg(file));
    // Writing the scenario ran nothing.
    QVERIFY(outputsOf(writer).isEmpty());

    RunnerFolder again;
    const auto repeated = again.run({"--quiet", "--scenario", file, "--csv", again.path("t.csv")});
    QVERIFY2(repeated.exitCode == 0, qPrintable(repeated.err));
    QCOMPARE(withoutTime(repeated.out).replace(again.path("t.csv"), "t.csv"), withoutTime(ran.out));
    const auto expected = outputsOf(direct);
    QVERIFY(expected.size() > 5);
    QCOMPARE(outputsOf(again).keys(), expected.keys());
    for (const QString& name : expected.keys())
        QVERIFY2(outputsOf(again).value(name) == expected.value(name), qPrintable(name));
    QCOMPARE(again.read("t.csv"), direct.read("t.csv"));
    // The table records the scenario: the settings of the file.
    QVERIFY(direct.read("t.csv").contains("# scenario,\"{\"\"format\"\":"));
}

// The record beside a saved series holds the batch's scenario: given back
// to the runner, it repeats the batch.
void ScenariosTest::savedSeriesOpenAsTheirScenario()
{
    RunnerFolder folder;
    const auto saved = folder.run(
        {"--runs", "2", "--days", "11", "--vaccinate", "1", "--quiet", "--save-series", "saved"});
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
    const QStringList records =
        QDir(folder.path("saved")).entryList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(records.size(), 3);
    const QString record = folder.path("saved/") + records.first();
    QVERIFY(QJsonDocument::fromJson(folder.read("saved/" + records.first()))
                .object()
                .value("scenario")
                .isObject());

    RunnerFolder again;
    const auto repeated = again.run({"--scenario", record, "--quiet"});
    QVERIFY2(repeated.exitCode == 0, qPrintable(repeated.err));
    QCOMPARE(outputsOf(again).value("output_general_stats.txt"),
             folder.read("output_general_stats.txt"));
}

void ScenariosTest::optionsOverrideTheScenario()
{
    RunnerFolder folder;
    QVERIFY(folder.write("s.json", "{\"format\": \"flu-epivex-scenario\", \"version\": 1, "
                                   "\"settings\": {\"runCount\": 9, \"days\": 33, "
                                   "\"initialInfectedS\": 0}}"));
    const auto r = folder.run(
        {"--scenario", "s.json", "--runs", "2", "--write-scenario", folder.path("e.json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject settings =
        QJsonDocument::fromJson(folder.read("e.json")).object().value("settings").toObject();
    QCOMPARE(settings.value("runCount").toInt(), 2);
    QCOMPARE(settings.value("days").toInt(), 33);
    QCOMPARE(settings.value("initialInfectedS").toInt(), 0);
    // The folder's constants for the rest.
    QCOMPARE(settings.value("reproductionNumberP").toDouble(),
             QString::fromLatin1(folder.read("constants.txt").simplified().split(' ').value(2))
                 .toDouble());
}

// Where a folder has the tables but no constants.txt, a scenario with every
// setting runs it as the constants did.
void ScenariosTest::scenarioStandsInForMissingConstants()
{
    RunnerFolder with;
    const auto wrote =
        with.run({"--runs", "2", "--days", "9", "--write-scenario", with.path("s.json")});
    QCOMPARE(wrote.exitCode, 0);
    QCOMPARE(with.run({"--runs", "2", "--days", "9", "--quiet"}).exitCode, 0);

    RunnerFolder without;
    QVERIFY(QFile::remove(without.path("constants.txt")));
    QVERIFY(QFile::copy(with.path("s.json"), without.path("s.json")));
    const auto r = without.run({"--scenario", "s.json", "--quiet"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(outputsOf(without), outputsOf(with));
    // Without a scenario the folder still lacks its inputs.
    QCOMPARE(without.run({"--check"}).exitCode, 3);
}

void ScenariosTest::badScenarioChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown key") << QByteArray(
                                        "{\"format\": \"flu-epivex-scenario\", \"version\": 1, "
                                        "\"settings\": {\"reproductionNumberQ\": 2}}")
                                 << "s.json: unknown setting \"reproductionNumberQ\" (did you mean "
                                    "\"reproductionNumberP\"?)";
    QTest::newRow("out of range")
        << QByteArray("{\"format\": \"flu-epivex-scenario\", \"version\": 1, "
                      "\"settings\": {\"days\": 20000}}")
        << "s.json: \"days\" must be a whole number, 1 to 10000, found 20000";
    QTest::newRow("wrong type") << QByteArray(
                                       "{\"format\": \"flu-epivex-scenario\", \"version\": 1, "
                                       "\"settings\": {\"useAntivirals\": \"yes\"}}")
                                << "\"useAntivirals\" must be true or false, found \"yes\"";
    QTest::newRow("cut short") << QByteArray("{\"format\": \"flu-epivex-scenario\", \"vers")
                               << "s.json: is not valid JSON";
    QTest::newRow("missing") << QByteArray() << "s.json: cannot open the file";
}

// Exit 3 with the file, the key and the range; no run, no lock, no file.
void ScenariosTest::badScenarioChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    RunnerFolder folder;
    if (!content.isEmpty())
        QVERIFY(folder.write("s.json", content));
    const QStringList before = QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
    const auto r = folder.run({"--scenario", "s.json", "--runs", "2"});
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.startsWith("flu-epivex-cli: ") && r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    // Asked to write a scenario, the same: nothing written.
    const auto w = folder.run({"--scenario", "s.json", "--write-scenario", "e.json"});
    QCOMPARE(w.exitCode, 3);
    QVERIFY(!QFile::exists(folder.path("e.json")));
}

// Each option that sets a setting is offered with the table's range, and a
// value outside it is a usage error that says the same range.
void ScenariosTest::helpGivesTheTablesRanges()
{
    RunnerFolder folder;
    const auto help = folder.run({"--help"});
    QCOMPARE(help.exitCode, 0);
    const QString text = help.out.simplified();
    for (const Parameter& p : parameterTable()) {
        if (!p.option)
            continue;
        QVERIFY2(text.contains(QStringLiteral("--%1 <").arg(QLatin1String(p.option))), p.option);
        if (p.kind == ParameterKind::Choice || p.min <= INT_MIN)
            continue;
        const QString range =
            p.minExcluded && p.max >= FLT_MAX
                ? QStringLiteral("greater than %1").arg(p.min)
                : QStringLiteral("%1 to %2").arg(p.min * p.optionScale).arg(p.max * p.optionScale);
        QVERIFY2(text.contains(range), qPrintable(QStringLiteral("--%1: %2").arg(p.option, range)));
        const QString beyond = QString::number(p.max * p.optionScale + 1);
        const auto refused = folder.run({QStringLiteral("--") + p.option, beyond, "--check"});
        if (p.max >= FLT_MAX)
            continue;
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(range), qPrintable(refused.err));
    }
}

void ScenariosTest::schemaIsPrinted()
{
    RunnerFolder nowhere(QStringLiteral("none"));
    const auto r = nowhere.run({"--scenario-schema"});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error{};
    const QJsonObject schema = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(
        schema.value("properties").toObject().value("settings").toObject().contains("properties"));
}

QTEST_GUILESS_MAIN(ScenariosTest)
#include "tst_scenarios.moc"
