// Scenarios in the window: the inputs take the parameter table's ranges, the
// presets and saved scenarios fill the parameter page, a value outside an
// input's range is shown and kept rather than changed, a bad file changes
// nothing, and every result records the scenario that made it.

#include "MessageLog.h"
#include "SettingsValues.h"
#include "TestFolder.h"
#include "mainwindow.h"

#include "dynamics/BatchReport.h"
#include "model/Parameters.h"
#include "model/Scenario.h"
#include "model/SimConstants.h"
#include "results/FileDialog.h"
#include "results/SeriesFile.h"
#include "results/SeriesSidecar.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

namespace {

// Two minutes. The wait on the signal returns as soon as the batch ends, so a long limit costs
// time only when a batch never finishes.
constexpr int BatchTimeoutMs = 120000;

// Base settings for a scenario about to be read. The files written by these tests name only a few
// keys, so a full set of values has to be there beforehand.
Settings fromFolder()
{
    Settings s;
    // When the constants cannot be loaded the table's defaults stand in, so the result is filled
    // either way.
    if (!s.loadConstants())
        s.setTableDefaults();
    return s;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every case
// gets a new folder and a new window. Only the message log lives on between cases, which is why
// init() empties it.
class ScenariosTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that even without cleanup() the window is destroyed first.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<MainWindow> m_window;
    MessageLog m_log;

    // A widget with the right name but another class counts as missing too. qFatal ends the whole
    // test program, so callers may use the result without a null check.
    template <class T> T* find(const char* name)
    {
        T* w = m_window->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // The settings text is spliced in unparsed, which lets a test write malformed JSON on purpose.
    // The file name doubles as the scenario's name and is not escaped, so it must hold no quotes
    // or backslashes. An empty path means that the file could not be opened; otherwise the file is
    // closed, and so fully written, when f goes out of scope on return.
    QString writeScenarioFile(const QString& name, const QByteArray& settings)
    {
        const QString path = m_folder->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("{\"format\": \"flu-epivex-scenario\", \"version\": 1, \"name\": \"" +
                name.toUtf8() + "\", \"settings\": {" + settings + "}}");
        return path;
    }

private slots:
    void init();
    void cleanup();
    void inputsOfferTheTablesRanges();
    void presetsFillThePage_data();
    void presetsFillThePage();
    void valuesOutsideTheInputsAreKept();
    void badScenarioChangesNothing_data();
    void badScenarioChangesNothing();
    void resultsRecordTheirScenario();
};

void ScenariosTest::init()
{
    // Windows come and go between cases; without this, closing the last one could ask the
    // application to quit while later cases still need its event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());
    m_window = std::make_unique<MainWindow>();
    QVERIFY(m_window->inputsReady());
    // Cleared after the window is built, so that messages from its construction don't count in
    // tests that expect none or exactly one.
    m_log.clear();
}

void ScenariosTest::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

// Each input the table names is in the window and offers the table's range;
// the lists of reproduction numbers run from the first to the last entry.
void ScenariosTest::inputsOfferTheTablesRanges()
{
    int inputs = 0;
    for (const Parameter& p : parameterTable()) {
        for (const WindowInput& w : p.window) {
            // Looked up as a plain QWidget because the table doesn't give the class here; the
            // casts below find it out.
            auto* widget = m_window->findChild<QWidget*>(QLatin1String(w.object));
            QVERIFY2(widget, w.object);
            ++inputs;
            const QString what =
                QStringLiteral("%1 (%2)").arg(QLatin1String(w.object), QLatin1String(p.key));
            if (auto* box = qobject_cast<QSpinBox*>(widget)) {
                QVERIFY2(box->minimum() == w.min && box->maximum() == w.max, qPrintable(what));
            } else if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
                QVERIFY2(box->minimum() == w.min && box->maximum() == w.max, qPrintable(what));
            } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
                QVERIFY2(slider->minimum() == w.min && slider->maximum() == w.max,
                         qPrintable(what));
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                // Only the two ends are compared, so the order of the entries between them is not
                // checked.
                QCOMPARE(combo->itemText(0).toDouble(), w.min);
                QCOMPARE(combo->itemText(combo->count() - 1).toDouble(), w.max);
            } else {
                // Check boxes and radio buttons have no range, so only their kind is checked. A
                // widget of a kind not handled here fails at this point.
                QVERIFY2(qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget),
                         qPrintable(what));
            }
            // The default a first start shows is the table's.
            const double shown = p.defaultValue * p.optionScale;
            // The scale turns the stored default into the input's own unit: 0.5 with a scale of
            // 100 must show as 50. A check box is ticked for any value but zero. For a radio
            // button, w.min is the value it stands for, so it must be checked exactly when that
            // equals the default.
            if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
                QCOMPARE(box->value(), shown);
            else if (auto* box = qobject_cast<QSpinBox*>(widget))
                QVERIFY2(box->value() == shown, qPrintable(what));
            else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
                QVERIFY2(slider->value() == shown, qPrintable(what));
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                QVERIFY2(combo->currentText().toDouble() == shown, qPrintable(what));
            else if (auto* box = qobject_cast<QCheckBox*>(widget))
                QVERIFY2(box->isChecked() == (shown != 0), qPrintable(what));
            else if (auto* radio = qobject_cast<QRadioButton*>(widget))
                QVERIFY2(radio->isChecked() == (w.min == shown), qPrintable(what));
        }
    }
    // Guards against a table with few or no window inputs, for which the loops above would pass
    // without checking much.
    QVERIFY(inputs >= 20);
}

// Qt Test runs this before init(), when there is no window, so only static functions of MainWindow
// can be used here.
void ScenariosTest::presetsFillThePage_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& path : MainWindow::presetScenarios())
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

// Opening a preset gives the page exactly the settings the runner takes from
// the same file; every preset of data/scenarios is offered.
void ScenariosTest::presetsFillThePage()
{
    QFETCH(QString, path);
    // Equal counts, together with each row's file being found among the shipped ones, show that
    // the two lists match.
    const QStringList shipped =
        QDir(QStringLiteral(FLU_SOURCE_DIR "/data/scenarios")).entryList({"*.json"}, QDir::Files);
    QCOMPARE(MainWindow::presetScenarios().size(), shipped.size());
    QVERIFY(shipped.contains(QFileInfo(path).fileName()));

    Scenario expected{QString(), QString(), fromFolder()};
    QVERIFY(readScenario(
        QStringLiteral(FLU_SOURCE_DIR "/data/scenarios/") + QFileInfo(path).fileName(), expected));
    QVERIFY(m_window->openScenario(path));
    QVERIFY2(m_log.messages().isEmpty(), qPrintable(m_log.messages().join("; ")));
    QCOMPARE(settingsValues(m_window->parameterPageSettings()), settingsValues(expected.settings));
    QVERIFY(find<QLabel>("scenarioLabel")->text().contains(expected.name));
    // The choice on both pages lists it.
    QVERIFY(find<QComboBox>("scenarioChoice")->findData(path) > 0);
    // findData gives -1 for a missing path; asking for more than 0 also rules out the first entry.
    QVERIFY(find<QComboBox>("scenarioChoice_2")->findData(path) > 0);
}

// A scenario's values beyond what the inputs offer (or can show) are shown
// as custom values and reach the batch and a saved scenario unchanged.
void ScenariosTest::valuesOutsideTheInputsAreKept()
{
    // The workplace modifier shows the problem: its input is a whole-number box where 50 means
    // 0.5, so 0.675 would need 67.5. The page therefore has to keep the exact value apart from
    // what the box displays.
    const QString path = writeScenarioFile(
        "wide.json", "\"runCount\": 40, \"days\": 90, \"reproductionNumberP\": 2.35, "
                     "\"workplaceModifier\": 0.675, \"severity\": 0.05, "
                     "\"vaccineSeverity\": 0.125, \"seed\": 600000000");
    QVERIFY(m_window->openScenario(path));
    QCOMPARE(find<QSpinBox>("numRuns")->value(), 40);
    QVERIFY(!find<QSpinBox>("numRuns")->toolTip().isEmpty());
    QCOMPARE(find<QAbstractSlider>("daysSlider")->value(), 90);
    QCOMPARE(find<QComboBox>("panRNchoice")->currentText(), QStringLiteral("2.35"));
    QCOMPARE(find<QSpinBox>("seedValue")->value(), 600000000);

    const Settings s = m_window->parameterPageSettings();
    QCOMPARE(s.runCount, 40);
    QCOMPARE(s.days, 90);
    QCOMPARE(s.reproductionNumberP, 2.35f);
    QCOMPARE(s.workplaceModifier, 0.675f);
    QCOMPARE(s.severity, 0.05f);
    QCOMPARE(s.vaccineSeverity, 0.125f);
    QCOMPARE(s.seed, 600000000);

    // Saved and opened again: the same settings, and the scenario's name kept.
    const QString again = m_folder->filePath("again.json");
    QVERIFY(m_window->saveScenario(again));
    Scenario read{QString(), QString(), fromFolder()};
    QVERIFY(readScenario(again, read));
    QCOMPARE(settingsValues(read.settings), settingsValues(s));
    // The recent list holds absolute paths, and saving alone is enough to enter it.
    QVERIFY(MainWindow::recentScenarios().contains(QFileInfo(again).absoluteFilePath()));

    // A value changed by the user is the user's.
    find<QSpinBox>("workplaceEntry")->setValue(50);
    // The edit replaces the kept 0.675: a custom value lasts only until its input is changed.
    QCOMPARE(m_window->parameterPageSettings().workplaceModifier, 0.5f);
}

void ScenariosTest::badScenarioChangesNothing_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown key") << QByteArray("\"reproductionNumberQ\": 2")
                                 << "did you mean \"reproductionNumberP\"";
    QTest::newRow("out of range") << QByteArray("\"runCount\": 20000") << "1 to 10000";
    QTest::newRow("wrong type") << QByteArray("\"vaccinateP\": \"yes\"") << "true or false";
    // Spliced into the file this becomes {"days": }, a key without a value.
    QTest::newRow("not JSON") << QByteArray("\"days\": ") << "is not valid JSON";
}

void ScenariosTest::badScenarioChangesNothing()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, said);
    // An edit made before the failed open, so the comparison below also shows that a user's change
    // survives.
    find<QSpinBox>("numRuns")->setValue(3);
    const QStringList before = settingsValues(m_window->parameterPageSettings());
    const QString path = writeScenarioFile("bad.json", settings);
    QVERIFY(!m_window->openScenario(path));
    QCOMPARE(m_log.messages().size(), 1);
    QVERIFY2(m_log.messages().first().startsWith("Unable to open scenario\n"),
             qPrintable(m_log.messages().first()));
    QVERIFY2(m_log.messages().first().contains(said), qPrintable(m_log.messages().first()));
    QVERIFY(m_log.messages().first().contains("bad.json"));
    QCOMPARE(settingsValues(m_window->parameterPageSettings()), before);
    // Also relies on entries from earlier tests, such as again.json, not carrying over.
    QVERIFY(MainWindow::recentScenarios().isEmpty());
}

// A batch after opening a scenario: its caption names the scenario, and the
// exported table holds the batch's settings as a scenario that opens again.
void ScenariosTest::resultsRecordTheirScenario()
{
    const QString path = writeScenarioFile("short.json", "\"days\": 100, \"runCount\": 2");
    QVERIFY(m_window->openScenario(path));
    find<QPushButton>("runSim")->click();
    // A spy records only what is emitted after it is made, so it must exist before the click that
    // leads to batchEnded.
    QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
    find<QPushButton>("RunSimulation")->click();
    QVERIFY(ended.wait(BatchTimeoutMs));
    // The first argument of the first emission, which must be true for a batch that went through.
    QVERIFY(ended.first().first().toBool());

    const QString csv = m_folder->filePath("batch.csv");
    // Has to be set before the click, since the export asks for its file name while the click is
    // handled.
    FileDialog::setNextFileName(csv);
    find<QPushButton>("exportCsv")->click();
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const CsvTable table = readCsv(file);
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    const QByteArray recorded = settingValue(table.settings, "scenario").toUtf8();
    QVERIFY(!recorded.isEmpty());
    // Starts from plain Settings rather than fromFolder(), so the match below cannot come from
    // constants loaded from the folder.
    Scenario fromTable{QString(), QString(), Settings{}};
    QVERIFY(readScenarioBytes(recorded, "batch.csv", fromTable));
    QCOMPARE(settingsValues(fromTable.settings), settingsValues(m_window->parameterPageSettings()));
    QCOMPARE(fromTable.settings.runCount, 2);

    // A saved series' record holds the same scenario: it opens as one.
    SeriesSidecar sidecar;
    QVERIFY(m_window->describeSeries(sidecar));
    // Compared as parsed objects, so spacing and key order in the recorded text don't matter.
    QCOMPARE(sidecar.scenario, QJsonDocument::fromJson(recorded).object());
    const QString series = m_folder->filePath("saved.data");
    QVERIFY(writeSeriesFile(series, m_window->getTotalSeries()));
    QVERIFY(writeSidecar(series, sidecar));
    Scenario fromRecord{QString(), QString(), Settings{}};
    // The record's path is derived from the series' path, and readScenario takes the record itself
    // as a scenario file.
    QVERIFY(readScenario(sidecarPath(series), fromRecord));
    QCOMPARE(settingsValues(fromRecord.settings), settingsValues(fromTable.settings));

    // The caption names the scenario.
    auto* caption = find<QCustomPlot>("displayPlotMain")
                        ->findChild<QCPTextElement*>(QStringLiteral("plotCaption"));
    QVERIFY(caption);
    // The name includes ".json" because writeScenarioFile uses the file name as the scenario's
    // name.
    QVERIFY2(caption->text().startsWith("Scenario \"short.json\"\n"), qPrintable(caption->text()));
}

// Supplies a main() with the QApplication that widgets need. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ScenariosTest)
#include "test_scenarios.moc"
