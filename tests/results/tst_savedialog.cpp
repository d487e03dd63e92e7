// The save dialog: each button saves its series under its suggested name, the
// profile is the one set at the click, a cancel changes nothing, a failure is
// reported, and the real file dialog adds the suffix and asks before replacing.

#include "DialogTestSupport.h"
#include "results/Clock.h"
#include "results/FileDialog.h"
#include "results/InfoMessage.h"
#include "results/SaveDialog.h"
#include "results/SeriesFile.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QVector<double> readBack(const QString& path)
{
    QVector<double> values{-1};
    if (readSeriesFile(path, values) != SeriesReadStatus::Ok)
        return {-1};
    return values;
}

void click(SaveDialog& dialog, const char* button)
{
    auto* pushButton = dialog.findChild<QPushButton*>(QLatin1String(button));
    QVERIFY2(pushButton, button);
    pushButton->click();
}

} // namespace

class TestSaveDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonTextsAsUsersKnowThem();
    void eachButtonSavesItsSeries_data();
    void eachButtonSavesItsSeries();
    void cancelChangesNothing();
    void failedSaveSaysWhyAndStaysOpen();
    void fileDialogAddsSuffixAndAsksBeforeReplacing();
    void sidecarBesideTheSeries_data();
    void sidecarBesideTheSeries();
    void measureShownCanBeSaved();

private:
    std::unique_ptr<QTemporaryDir> folder;
    FakeResults source;
};

void TestSaveDialog::initTestCase()
{
    InfoMessage::setAnswerAutomatically(true);
    // 09:16:09 on Monday 14 December 2026.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 16, 9)));
    // A batch of 4 days: day 0 and days 1 to 4.
    source.virus1 = {0, 10, 20, 30, 40};
    source.virus2 = {0, 1, 2, 3, 4};
    source.total = {0, 11, 22, 33, 44};
}

void TestSaveDialog::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    source.folder = folder->path();
    source.profile = 0;
    InfoMessage::takeShown();
}

void TestSaveDialog::cleanup()
{
    QVERIFY(InfoMessage::takeShown().isEmpty());
}

void TestSaveDialog::buttonTextsAsUsersKnowThem()
{
    SaveDialog dialog(nullptr, &source);
    const QStringList texts{"Save Virus 1 Resutls", "Save Virus 2 Results",
                            "Save Combined Results"};
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("saveButton_%1").arg(i + 1));
        QVERIFY(button);
        QCOMPARE(button->text(), texts[i]);
    }
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("saveButtonBox"));
    QVERIFY(box);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok);
}

void TestSaveDialog::eachButtonSavesItsSeries_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<double>>("series");
    QTest::addColumn<QString>("label");

    QTest::newRow("virus 1") << QByteArray("saveButton_1") << 0
                             << "Virus_1_H1N1_Mon Dec 14 09_16_09 2026" << source.virus1 << "";
    QTest::newRow("virus 2") << QByteArray("saveButton_2") << 0
                             << "Virus_2_H1N1_Mon Dec 14 09_16_09 2026" << source.virus2 << "";
    QTest::newRow("combined") << QByteArray("saveButton_3") << 0
                              << "Virus_Total_H1N1_Mon Dec 14 09_16_09 2026" << source.total << "";
    QTest::newRow("profile set after the batch")
        << QByteArray("saveButton_1") << 1 << "Virus_1_H3N2_Mon Dec 14 09_16_09 2026"
        << source.virus1 << "";
    // The window names what made the batch: it goes before the date.
    QTest::newRow("interventions in the name")
        << QByteArray("saveButton_3") << 0
        << "Virus_Total_H1N1_vaccination-antivirals_Mon Dec 14 09_16_09 2026" << source.total
        << "vaccination-antivirals";
}

void TestSaveDialog::eachButtonSavesItsSeries()
{
    QFETCH(QByteArray, button);
    QFETCH(int, profile);
    QFETCH(QString, name);
    QFETCH(QVector<double>, series);
    QFETCH(QString, label);
    source.label = label;
    if (QLocale::system().dayName(1, QLocale::ShortFormat) != QLatin1String("Mon"))
        QSKIP("day and month names follow the system locale, which is not English here");

    SaveDialog dialog(nullptr, &source);
    source.profile = profile; // changed while the dialog is open
    const QString path = folder->filePath(QStringLiteral("chosen.data"));
    FileDialog::setNextFileName(path);
    click(dialog, button);

    const FileDialog::Request request = FileDialog::lastRequest();
    QCOMPARE(request.startPath, folder->path() + QLatin1Char('/') + name);
    QCOMPARE(request.caption, QStringLiteral("Save Result"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("data"));
    QCOMPARE(request.filter.section(QStringLiteral(";;"), 0, 0), QStringLiteral("*.data"));
    QCOMPARE(readBack(path), series);
    // What the window confirms in its status bar.
    QCOMPARE(dialog.writtenFiles(), QStringList{path});
    source.label.clear();
}

void TestSaveDialog::sidecarBesideTheSeries_data()
{
    QTest::addColumn<bool>("described");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sidecarAfter");
    // A stale sidecar from an earlier file of the same name is there before each save.
    QTest::newRow("described batch: its settings replace the old ones") << true << "r.data" << true;
    QTest::newRow("nothing known: the old sidecar goes") << false << "r.data" << false;
    QTest::newRow("series saved under the sidecar's name") << true << "r.json" << false;
}

// Beside a saved series, the settings that made it; the series file keeps
// its format, and never gets overwritten by its own sidecar.
void TestSaveDialog::sidecarBesideTheSeries()
{
    QFETCH(bool, described);
    QFETCH(QString, name);
    QFETCH(bool, sidecarAfter);
    const QString path = folder->filePath(name);
    const QString sidecarFile = folder->filePath(QStringLiteral("r.json"));
    SeriesSidecar stale;
    stale.seed = 1;
    QVERIFY(writeSidecar(folder->filePath(QStringLiteral("r.data")), stale));

    source.described = described;
    source.sidecar = SeriesSidecar();
    source.sidecar.settings = {{QStringLiteral("seed"), QStringLiteral("777")}};
    source.sidecar.seed = 777;
    source.sidecar.runs = 3;
    SaveDialog dialog(nullptr, &source);
    FileDialog::setNextFileName(path);
    click(dialog, "saveButton_2");

    QCOMPARE(readBack(path), source.virus2);
    QCOMPARE(QFile::exists(sidecarFile), sidecarAfter || path == sidecarFile);
    SeriesSidecar read;
    if (sidecarAfter) {
        QCOMPARE(readSidecar(path, read), SidecarStatus::Read);
        QCOMPARE(read.seed, 777);
        QCOMPARE(read.runs, 3);
        QCOMPARE(read.series, QStringLiteral("virus 2"));
    }
}

void TestSaveDialog::cancelChangesNothing()
{
    SaveDialog dialog(nullptr, &source);
    QSignalSpy finished(&dialog, &QDialog::finished);
    FileDialog::setNextFileName(QString());
    click(dialog, "saveButton_3");
    QVERIFY(QDir(folder->path()).isEmpty());
    QCOMPARE(finished.count(), 0);

    // The next save works as if nothing had happened.
    const QString path = folder->filePath(QStringLiteral("after.data"));
    FileDialog::setNextFileName(path);
    click(dialog, "saveButton_3");
    QCOMPARE(readBack(path), source.total);
}

void TestSaveDialog::failedSaveSaysWhyAndStaysOpen()
{
    SaveDialog dialog(nullptr, &source);
    QSignalSpy finished(&dialog, &QDialog::finished);
    const QString path = folder->filePath(QStringLiteral("deleted folder/x.data"));
    FileDialog::setNextFileName(path);
    click(dialog, "saveButton_2");

    const QVector<InfoMessage::Shown> shown = InfoMessage::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("Unable to open file"));
    QVERIFY(!shown[0].text.isEmpty());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(finished.count(), 0);
}

void TestSaveDialog::fileDialogAddsSuffixAndAsksBeforeReplacing()
{
    // The real file dialog, answered through its widgets.
    SaveDialog dialog(nullptr, &source);
    const QString suggested = dialog.makeFileName(ResultKind::Virus1);
    const QDir dir(folder->path());

    QString offered;
    auto typeAndAccept = [&](const QString& typed) {
        return whenShown<QFileDialog>([&offered, typed](QFileDialog* fileDialog) {
            offered = fileDialog->selectedFiles().value(0);
            fileDialog->selectFile(typed);
            static_cast<QDialog*>(fileDialog)->accept();
        });
    };

    // A name typed without a suffix gets ".data"; the dialog opened in the
    // saved-results folder with the suggested name filled in.
    auto watch = typeAndAccept(QStringLiteral("typed"));
    click(dialog, "saveButton_1");
    QCOMPARE(offered, dir.filePath(suggested + QStringLiteral(".data")));
    QCOMPARE(readBack(dir.filePath(QStringLiteral("typed.data"))), source.virus1);

    // Another suffix is kept.
    watch = typeAndAccept(QStringLiteral("table.txt"));
    click(dialog, "saveButton_2");
    QCOMPARE(readBack(dir.filePath(QStringLiteral("table.txt"))), source.virus2);

    // An existing file is replaced only after a question; "No" keeps it.
    bool asked = false;
    watch = whenShown<QFileDialog>([&asked](QFileDialog* fileDialog) {
        auto refuse = whenShown<QMessageBox>([&asked](QMessageBox* question) {
            asked = true;
            question->button(QMessageBox::No)->click();
        });
        fileDialog->selectFile(QStringLiteral("typed.data"));
        // Returns after the question, with the file dialog still open.
        static_cast<QDialog*>(fileDialog)->accept();
        fileDialog->reject();
    });
    click(dialog, "saveButton_3");
    QVERIFY(asked);
    QCOMPARE(readBack(dir.filePath(QStringLiteral("typed.data"))), source.virus1);
}

// A measure of the outcomes on the plot gets a button of its own, named by
// its label; without one the dialog is as it always was.
void TestSaveDialog::measureShownCanBeSaved()
{
    {
        SaveDialog dialog(nullptr, &source);
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("saveMeasureButton"))->isHidden());
    }
    source.measure = QStringLiteral("absent");
    source.measureLabel = QStringLiteral("Kept home by illness");
    source.measureSeries = {0, 2.5, 7, 3};
    source.described = true;
    source.sidecar = SeriesSidecar();
    SaveDialog dialog(nullptr, &source);
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("saveMeasureButton"));
    QVERIFY(!button->isHidden());
    QCOMPARE(button->text(), QStringLiteral("Save \u201cKept home by illness\u201d"));
    const QString path = folder->filePath(QStringLiteral("absent.data"));
    FileDialog::setNextFileName(path);
    click(dialog, "saveMeasureButton");
    QVERIFY(FileDialog::lastRequest().startPath.contains(QStringLiteral("/Measure_absent_")));
    QCOMPARE(readBack(path), source.measureSeries);
    SeriesSidecar read;
    QCOMPARE(readSidecar(path, read), SidecarStatus::Read);
    QCOMPARE(read.series, QStringLiteral("absent"));
    QCOMPARE(dialog.writtenFiles(), QStringList{path});
    source.measure.clear();
    source.described = false;
}

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
