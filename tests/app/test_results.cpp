// What a user takes away from the window's batches on the tiny fixture world:
// the spread of the runs around the averaged curves, the figures under the
// plots, the exported table and image, and earlier results of the session
// overlaid on the plot and compared run by run.
//
// With FLU_SCREENSHOT_DIR set, the tests also leave pictures of what they
// checked in that folder.

#include "Messages.h"
#include "mainwindow.h"

#include "MessageLog.h"
#include "TestFolder.h"

#include "dynamics/BatchReport.h"
#include "dynamics/Outcomes.h"
#include "dynamics/Simulation.h"
#include "results/FileDialog.h"
#include "results/SeriesSidecar.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

#include <sys/stat.h>

namespace {
constexpr int BatchTimeoutMs = 60000;

// A graph's values from day 1 on.
QVector<double> valuesFromDay1(QCPGraph* graph)
{
    QVector<double> values;
    for (auto p = graph->data()->constBegin(); p != graph->data()->constEnd(); ++p)
        if (p->key >= 1)
            values << p->value;
    return values;
}

QVector<double> column(const CsvTable& table, const QString& name)
{
    QVector<double> values;
    const int c = table.columns.indexOf(name);
    for (const std::vector<long long>& row : table.rows)
        values << (c < 0 ? -1.0 : double(row[std::size_t(c)]));
    return values;
}

// The shaded bands of a plot: its curves (its graphs are the lines).
QStringList bandNames(QCustomPlot* plot)
{
    QStringList names;
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i)))
            names << curve->name();
    return names;
}
} // namespace

class ResultsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<MainWindow> m_window;
    MessageLog m_log;

    template <class T> T* find(const char* name)
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QCustomPlot* mainPlot() { return find<QCustomPlot>("displayPlotMain"); }
    QCPTextElement* captionElement(QCustomPlot* plot, const char* name)
    {
        return plot->findChild<QCPTextElement*>(QString::fromLatin1(name));
    }

    // A parameter-page batch of `runs` runs of 100 days from `seed`.
    void runBatch(int runs, int seed, bool vaccinate = false)
    {
        find<QPushButton>("runSim")->click();
        find<QSpinBox>("numRuns")->setValue(runs);
        find<QSpinBox>("seedValue")->setValue(seed);
        find<QSlider>("daysSlider")->setValue(100);
        if (find<QCheckBox>("pandemicVaccination")->isChecked() != vaccinate)
            find<QCheckBox>("pandemicVaccination")->click();
        QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
        find<QPushButton>("RunSimulation")->click();
        QVERIFY(ended.wait(BatchTimeoutMs));
        QVERIFY(ended.first().first().toBool());
    }
    void screenshot(const char* name)
    {
        const QString dir = qEnvironmentVariable("FLU_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        m_window->resize(1100, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The page from its plot down to its last button.
        QWidget* page = find<QScrollArea>("RunSimPageScroll")->widget();
        const int top = mainPlot()->mapTo(page, QPoint(0, 0)).y();
        const int bottom = find<QWidget>("toMainMenu_2")->mapTo(page, QPoint(0, 0)).y();
        page->grab(QRect(0, top, page->width(), bottom - top))
            .save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bandsAndFigures_data();
    void bandsAndFigures();
    void tutorialPlotsCarryFigures_data();
    void tutorialPlotsCarryFigures();
    void exportedTableReadsBackAsPlotted();
    void exportedImage_data();
    void exportedImage();
    void earlierResultsOverlaidAndCleared();
    void everyMeasureCanBePlotted();
    void pairedComparisonOfMatchingResults();
    void atMostEightEarlierResults();
};

void ResultsTest::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void ResultsTest::init()
{
    m_log.clear();
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());
    QVERIFY(QFile::copy(QStringLiteral(FLU_SOURCE_DIR "/data/PresetStatsUnscaledBase.txt"),
                        m_folder->filePath("PresetStatsUnscaledBase.txt")));
    m_window = std::make_unique<MainWindow>();
    QVERIFY(m_window->inputsReady());
}

void ResultsTest::cleanup()
{
    m_window.reset();
    QCOMPARE(Simulation::living(), 0);
    m_folder.reset();
    QVERIFY2(m_log.messages().isEmpty(), qPrintable(m_log.messages().join('\n')));
}

void ResultsTest::bandsAndFigures_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<QStringList>("bands");
    QTest::newRow("one run: no spread") << 1 << QStringList();
    QTest::newRow("three runs: lowest to highest")
        << 3
        << QStringList{"Infected Virus 1: lowest to highest run",
                       "Infected Virus 2: lowest to highest run"};
    QTest::newRow("ten runs: percentiles")
        << 10
        << QStringList{"Infected Virus 1: 10th to 90th percentile of the runs",
                       "Infected Virus 2: 10th to 90th percentile of the runs"};
}

// The averaged curves stay the two graphs they always were; the spread sits
// behind them, and the figures under the plot sum the runs up.
void ResultsTest::bandsAndFigures()
{
    QFETCH(int, runs);
    QFETCH(QStringList, bands);
    runBatch(runs, 4242);
    QCustomPlot* plot = mainPlot();
    QCOMPARE(plot->graphCount(), 2);
    QCOMPARE(valuesFromDay1(plot->graph(0)), m_window->getVirus1Series().mid(1));
    QCOMPARE(valuesFromDay1(plot->graph(1)), m_window->getVirus2Series().mid(1));
    QCOMPARE(bandNames(plot), bands);
    for (int i = 0; i < plot->plottableCount(); ++i) {
        auto* band = qobject_cast<QCPCurve*>(plot->plottable(i));
        if (!band)
            continue;
        // In the curve's colour, lighter and see-through, and around the average.
        QCPGraph* average = plot->graph(bands.indexOf(band->name()));
        QCOMPARE(band->brush().color().alpha(), 60);
        QCOMPARE(band->brush().color().hue(), average->pen().color().hue());
        bool found = false;
        const QCPRange range = band->getValueRange(found);
        const QCPRange curve = average->getValueRange(found);
        QVERIFY(range.lower <= curve.lower);
        QVERIFY(range.upper >= curve.upper);
    }

    auto* figures = find<QLabel>("plotFiguresMain");
    QVERIFY(figures->isVisibleTo(m_window.get()));
    QVERIFY2(figures->text().contains(QStringLiteral("Runs: %1; population").arg(runs)),
             qPrintable(figures->text()));
    for (const char* row : {"Virus 1", "Virus 2", "Either virus", "Peak day"})
        QVERIFY(figures->text().contains(QLatin1String(row)));
    // And what planners read, with the spread of the runs.
    for (const char* row :
         {"Outcomes of ", " run(s): median (10th to 90th percentile) [lowest to highest]",
          "Attack rate, %", "Symptomatic cases", "Peak beds in use", "Workdays lost"})
        QVERIFY2(figures->text().contains(QLatin1String(row)), row);
    if (runs == 10)
        screenshot("bands-and-figures-10-runs");
}

void ResultsTest::tutorialPlotsCarryFigures_data()
{
    QTest::addColumn<QString>("startButton");
    QTest::addColumn<QString>("figures");
    QTest::newRow("Reproduction Number") << "startSim"
                                         << "plotFiguresRN";
    QTest::newRow("Location Modifiers") << "startLocSim"
                                        << "plotFiguresLocMod";
}

// The tutorial runs are single runs: no band, but their figures.
void ResultsTest::tutorialPlotsCarryFigures()
{
    QFETCH(QString, startButton);
    QFETCH(QString, figures);
    QSignalSpy ended(m_window.get(), &MainWindow::batchEnded);
    find<QPushButton>(startButton.toLatin1().constData())->click();
    QVERIFY(ended.wait(BatchTimeoutMs));
    auto* label = find<QLabel>(figures.toLatin1().constData());
    QVERIFY(!label->isHidden());
    QVERIFY2(label->text().contains("Runs: 1; population"), qPrintable(label->text()));
    QVERIFY(find<QLabel>("plotFiguresMain")->isHidden());
}

// The exported table holds what the plot shows, day by day, and one column
// per run whose average is the plotted one.
void ResultsTest::exportedTableReadsBackAsPlotted()
{
    runBatch(3, 999);
    const QString path = m_folder->filePath("batch.csv");
    FileDialog::setNextFileName(path);
    find<QPushButton>("exportCsv")->click();
    QCOMPARE(FileDialog::lastRequest().defaultSuffix, QStringLiteral("csv"));
    // The name offered says which result and what was in force.
    QVERIFY2(FileDialog::lastRequest().startPath.endsWith("/result_1_no-interventions.csv"),
             qPrintable(FileDialog::lastRequest().startPath));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const CsvTable table = readCsv(file);
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(int(table.rows.size()), 100);
    QCOMPARE(column(table, "average_virus_1"), valuesFromDay1(mainPlot()->graph(0)));
    QCOMPARE(column(table, "average_virus_2"), valuesFromDay1(mainPlot()->graph(1)));
    QCOMPARE(column(table, "average_total"), m_window->getTotalSeries().mid(1));
    QCOMPARE(table.columns.mid(4), (QStringList{"run_0", "run_1", "run_2"}));
    QVector<double> sum(100, 0.0);
    for (const QString& run : table.columns.mid(4))
        for (int d = 0; d < 100; ++d)
            sum[d] += column(table, run)[d];
    for (int d = 0; d < 100; ++d)
        QCOMPARE(double(int(sum[d]) / 3), m_window->getTotalSeries()[d + 1]);
    QCOMPARE(settingValue(table.settings, "seed"), QStringLiteral("999"));
    QCOMPARE(settingValue(table.settings, "runs"), QStringLiteral("3"));
    QVERIFY(settingValue(table.settings, "program").startsWith("Flu EPIVEX"));
    QCOMPARE(settingValue(table.settings, "input_checksum").size(), 64);

    // What a save writes beside the series: the same batch.
    SeriesSidecar sidecar;
    QVERIFY(m_window->describeSeries(sidecar));
    QCOMPARE(sidecar.seed, 999);
    QCOMPARE(sidecar.runs, 3);
    QCOMPARE(sidecar.completedRuns, 3);
    QCOMPARE(sidecar.population.size(), 3);
    QCOMPARE(sidecar.inputChecksum, settingValue(table.settings, "input_checksum"));

    // A folder that is not there: a message saying so, nothing written.
    FileDialog::setNextFileName(m_folder->filePath("missing/batch.csv"));
    find<QPushButton>("exportCsv")->click();
    QCOMPARE(m_log.messages().size(), 1);
    QVERIFY2(m_log.takeFirst().startsWith("Export CSV\nThe table could not be written to"),
             "message");
}

void ResultsTest::exportedImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic"); // empty: refused with a message
    QTest::newRow("PNG") << "plot.png" << QByteArray("\x89PNG");
    QTest::newRow("PDF") << "plot.PDF" << QByteArray("%PDF");
    QTest::newRow("another suffix") << "plot.txt" << QByteArray();
}

void ResultsTest::exportedImage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    runBatch(2, 5);
    const QString path = m_folder->filePath(name);
    FileDialog::setNextFileName(path);
    find<QPushButton>("exportImage")->click();
    QFile file(path);
    if (magic.isEmpty()) {
        QVERIFY(!file.exists());
        QCOMPARE(m_log.messages().size(), 1);
        QVERIFY(m_log.takeFirst().contains("does not end in .png or .pdf"));
        return;
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(magic.size()), magic);
    QVERIFY(file.size() > 1000);
    // Created as the user's other files are: what the umask leaves of rw-rw-rw-.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), int(0666 & ~mask));
    QVERIFY(m_window->statusBar()->currentMessage().contains(name));
    // A document shows what made the plot: inputs changed since leave the
    // picture as it was, without the out-of-date line of the screen.
    if (magic == "\x89PNG") {
        const QByteArray before = file.readAll();
        find<QSpinBox>("seedValue")->setValue(6);
        QVERIFY(captionElement(mainPlot(), "plotOutOfDate"));
        const QString again = m_folder->filePath(QStringLiteral("again.png"));
        FileDialog::setNextFileName(again);
        find<QPushButton>("exportImage")->click();
        QFile second(again);
        QVERIFY(second.open(QIODevice::ReadOnly));
        QVERIFY(second.read(magic.size()) + second.readAll() == magic + before);
        QVERIFY(captionElement(mainPlot(), "plotOutOfDate"));
        QVERIFY(second.remove());
    }
    if (!qEnvironmentVariableIsEmpty("FLU_SCREENSHOT_DIR"))
        QFile::copy(path, qEnvironmentVariable("FLU_SCREENSHOT_DIR") + "/exported-" + name);
    // Nothing left over beside it.
    QCOMPARE(QDir(m_folder->path()).entryList({name + "*"}, QDir::Files), QStringList{name});
}

// The chooser above the plot draws every measure of the outcomes: in all
// with its spread, by age group and by region adding up to it, people in
// hospital against the beds; and back to the page's own curves.
void ResultsTest::everyMeasureCanBePlotted()
{
    find<QPushButton>("runSim")->click();
    find<QRadioButton>("AbdsHosp")->click();
    runBatch(3, 5);
    auto* choice = find<QComboBox>("displayPlotMainMeasure");
    QVERIFY(choice->isEnabled() && !choice->isHidden());
    QCOMPARE(choice->count(), 1 + 3 * MeasureCount);
    const auto sumOfGraphs = [this](int first, int count) {
        QVector<double> sum;
        for (int g = first; g < first + count; ++g) {
            const QVector<double> v = valuesFromDay1(mainPlot()->graph(g));
            sum.resize(v.size());
            for (int d = 0; d < v.size(); ++d)
                sum[d] += v[d];
        }
        return sum;
    };
    for (const MeasureInfo& m : measureTable()) {
        const QString label = QString::fromUtf8(m.label);
        choice->setCurrentIndex(choice->findText(label));
        QCOMPARE(mainPlot()->graph(0)->name(), label);
        QCOMPARE(mainPlot()->yAxis->label(), label);
        QCOMPARE(bandNames(mainPlot()).size(), 1);
        QCOMPARE(mainPlot()->graphCount(), m.measure == Measure::InHospital ? 2 : 1);
        const QVector<double> all = valuesFromDay1(mainPlot()->graph(0));
        QCOMPARE(all.size(), 100);
        choice->setCurrentIndex(choice->findText(label + QStringLiteral(", by age group")));
        QCOMPARE(mainPlot()->graphCount(), AgeGroupCount);
        const QVector<double> byAge = sumOfGraphs(0, AgeGroupCount);
        choice->setCurrentIndex(choice->findText(label + QStringLiteral(", by region")));
        const QVector<double> byRegion = sumOfGraphs(0, mainPlot()->graphCount());
        for (int d = 0; d < all.size(); ++d) {
            QVERIFY(qAbs(byAge[d] - all[d]) < 1e-6 * (1 + all[d]));
            QVERIFY(qAbs(byRegion[d] - all[d]) < 1e-6 * (1 + all[d]));
        }
    }
    choice->setCurrentIndex(choice->findText("In hospital"));
    QVERIFY(mainPlot()->graph(1)->name().startsWith("Hospital beds (245 per 100,000 people)"));
    // With a measure on the plot, "Export CSV" writes the outcomes table.
    const QString outcomes = m_folder->filePath(QStringLiteral("outcomes.csv"));
    FileDialog::setNextFileName(outcomes);
    find<QPushButton>("exportCsv")->click();
    QVERIFY(FileDialog::lastRequest().startPath.contains(QStringLiteral("/outcomes_1")));
    QFile table(outcomes);
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray bytes = table.readAll();
    QVERIFY(bytes.startsWith("# program,Flu EPIVEX "));
    QVERIFY(bytes.contains("\r\nrun,day,region,age_group,measure,value\r\n"));
    QVERIFY(bytes.contains("\r\n2,100,all,all,cumulative_infected,"));
    // Back to the page's own curves, as the batch drew them.
    choice->setCurrentIndex(0);
    QCOMPARE(mainPlot()->graph(0)->name(), QStringLiteral("Infected Virus 1"));
    QCOMPARE(mainPlot()->graph(1)->name(), QStringLiteral("Infected Virus 2"));
    QCOMPARE(valuesFromDay1(mainPlot()->graph(0)).size(), 100);
}

// Each completed batch of the page joins the earlier results when the next
// one completes; a ticked one is drawn with its own legend entries; "Clear"
// forgets them all.
void ResultsTest::earlierResultsOverlaidAndCleared()
{
    auto* list = find<QListWidget>("keptResults");
    auto* box = find<QGroupBox>("keptResultsBox");
    runBatch(2, 100);
    QVERIFY(box->isHidden());
    const QVector<double> first = m_window->getVirus1Series();
    runBatch(2, 200);
    runBatch(1, 300);
    QCOMPARE(list->count(), 2);
    QVERIFY(!box->isHidden());
    QVERIFY(list->item(0)->text().startsWith("Result 2: R1 1.8, R2 1.3;"));
    QVERIFY(list->item(0)->text().endsWith("2 runs of 100 days, seed 200"));
    QVERIFY(list->item(1)->toolTip().contains("seeds 100 to 101"));

    list->item(1)->setCheckState(Qt::Checked);
    list->item(0)->setCheckState(Qt::Checked);
    QCustomPlot* plot = mainPlot();
    QCOMPARE(plot->graphCount(), 6);
    QCOMPARE(plot->graph(0)->name(), QStringLiteral("Infected Virus 1"));
    QCOMPARE(plot->graph(2)->name(), QStringLiteral("Result 2, virus 1"));
    QCOMPARE(plot->graph(4)->name(), QStringLiteral("Result 1, virus 1"));
    QCOMPARE(plot->graph(5)->name(), QStringLiteral("Result 1, virus 2"));
    QCOMPARE(valuesFromDay1(plot->graph(4)), first.mid(1));
    QVERIFY(plot->graph(5)->pen().style() == Qt::DashLine);
    QVERIFY(plot->graph(4)->pen().color() != plot->graph(2)->pen().color());
    for (int i = 0; i < 6; ++i)
        QVERIFY(plot->legend->hasItemWithPlottable(plot->graph(i)));
    screenshot("two-earlier-results-overlaid");

    list->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(plot->graphCount(), 4);
    // A further batch keeps the ticks of the earlier ones.
    runBatch(1, 400);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->checkState(), Qt::Checked);
    QCOMPARE(plot->graphCount(), 4);

    find<QPushButton>("clearKeptResults")->click();
    QCOMPARE(list->count(), 0);
    QVERIFY(box->isHidden());
    QCOMPARE(plot->graphCount(), 2);
    QVERIFY(find<QGroupBox>("pairedBox")->isHidden());
}

// Two results with the same seed, runs and days pair run by run: the
// difference per run, its mean and band, and the one-line summary; a result
// with another seed says why it does not pair.
void ResultsTest::pairedComparisonOfMatchingResults()
{
    runBatch(3, 777, false);
    const QVector<double> without = m_window->getTotalSeries().mid(1);
    runBatch(3, 777, true);
    auto* list = find<QListWidget>("keptResults");
    auto* box = find<QGroupBox>("pairedBox");
    QVERIFY(box->isHidden());
    list->item(0)->setCheckState(Qt::Checked);
    QVERIFY(!box->isHidden());
    const QString summary = find<QLabel>("pairedSummary")->text();
    QVERIFY2(QRegularExpression(
                 "^Result 1 minus the plot \\(people infected with either virus over 100 days\\), "
                 "run by run: run 0: -?\\d+, run 1: -?\\d+, run 2: -?\\d+\\n"
                 "averted: mean -?\\d+\\.\\d, lowest -?\\d+, highest -?\\d+ of 3 paired runs\\n"
                 // Vaccination drawn from the run's numbers: not the same people.
                 "Careful, not the same people: run \\d+ had \\d+ people in one and \\d+ in "
                 "the other\\. .*paired draws in both, the people are the same\\.$")
                 .match(summary)
                 .hasMatch(),
             qPrintable(summary));
    auto* paired = find<QCustomPlot>("pairedPlot");
    QVERIFY(!paired->isHidden());
    QCOMPARE(paired->graphCount(), 1);
    QCOMPARE(bandNames(paired), QStringList{"Lowest to highest paired run"});
    // The mean daily difference is the difference of the averages, up to their rounding.
    const QVector<double> mean = valuesFromDay1(paired->graph(0));
    const QVector<double> with = m_window->getTotalSeries().mid(1);
    QCOMPARE(mean.size(), 100);
    for (int d = 0; d < 100; ++d)
        QVERIFY(std::abs(mean[d] - (without[d] - with[d])) < 1.0);
    screenshot("paired-difference");

    // The same pairs, read as a measure of the outcomes: new infections with
    // either virus give the very numbers of the page's own comparison, and
    // the ticked result is drawn beside the plot's mean.
    const QString perRun =
        summary.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(": "), 1);
    auto* choice = find<QComboBox>("displayPlotMainMeasure");
    choice->setCurrentIndex(choice->findText(QStringLiteral("New infections (either virus)")));
    const QString asMeasure = find<QLabel>("pairedSummary")->text();
    QVERIFY2(asMeasure.startsWith("Result 1 minus the plot (new infections (either virus) over "
                                  "100 days), run by run: "),
             qPrintable(asMeasure));
    QCOMPARE(asMeasure.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(": "), 1), perRun);
    QCOMPARE(asMeasure.section(QLatin1Char('\n'), 1), summary.section(QLatin1Char('\n'), 1));
    QCOMPARE(mainPlot()->graph(mainPlot()->graphCount() - 1)->name(), QStringLiteral("Result 1"));
    choice->setCurrentIndex(0);

    runBatch(3, 778, true);
    list->item(1)->setCheckState(Qt::Checked);
    list->item(0)->setCheckState(Qt::Checked);
    // Result 1 has seed 777: not a partner of a plot from 778.
    QVERIFY(find<QLabel>("pairedSummary")->text().contains("differ in seed (777 and 778)"));
    QVERIFY(paired->isHidden());

    // With paired draws the two results are of the same people, and the
    // comparison says nothing of it.
    find<QPushButton>("clearKeptResults")->click();
    find<QPushButton>("runSim")->click();
    find<QCheckBox>("pairedDrawsInput")->setChecked(true);
    runBatch(3, 777, false);
    runBatch(3, 777, true);
    list->item(0)->setCheckState(Qt::Checked);
    const QString samePeople = find<QLabel>("pairedSummary")->text();
    QVERIFY2(samePeople.contains("of 3 paired runs") && !samePeople.contains("Careful"),
             qPrintable(samePeople));

    // The brief of the ticked result and the plot: both scenarios, the
    // comparison of the same people, the figures the page shows.
    QTemporaryDir out;
    for (const char* name : {"brief.html", "brief.pdf"}) {
        const QString path = out.filePath(QLatin1String(name));
        FileDialog::setNextFileName(path);
        find<QPushButton>("exportReport")->click();
        QFile written(path);
        QVERIFY2(written.open(QIODevice::ReadOnly), name);
        const QByteArray bytes = written.readAll();
        if (path.endsWith(QLatin1String(".pdf"))) {
            QVERIFY(bytes.startsWith("%PDF-"));
            continue;
        }
        const QString html = QString::fromUtf8(bytes);
        QVERIFY(html.contains("<b>A</b>: Result "));
        QVERIFY(html.contains("<b>B</b>: The plot (result "));
        QVERIFY(html.contains("<h3>B against A, run by run"));
        QVERIFY(!html.contains("Careful"));
        QVERIFY(html.count("<img src=\"data:image/png;base64,") >= 4);
    }
    find<QCheckBox>("pairedDrawsInput")->setChecked(false);
}

void ResultsTest::atMostEightEarlierResults()
{
    for (int seed = 1; seed <= 10; ++seed)
        runBatch(1, seed);
    auto* list = find<QListWidget>("keptResults");
    QCOMPARE(list->count(), MainWindow::MaxKeptResults);
    QVERIFY(list->item(0)->text().startsWith("Result 9:"));
    QVERIFY(list->item(7)->text().startsWith("Result 2:"));
}

QTEST_MAIN(ResultsTest)
#include "test_results.moc"
