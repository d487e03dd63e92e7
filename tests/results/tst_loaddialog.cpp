// The load dialog: rows switched on one after the other, files read into rows
// (good, empty, broken, missing, cancelled), and "Draw Plots" handing the
// included rows to the chart in row order.

#include "DialogTestSupport.h"
#include "results/FileDialog.h"
#include "results/InfoMessage.h"
#include "results/LoadDialog.h"
#include "results/PlotView.h"
#include "results/SeriesFile.h"
#include "results/SeriesSidecar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include "model/Scenario.h"

#include <QtTest>

#include <optional>

namespace {

// Gives the ending of a row's object names: suffix(1) is empty and suffix(3) is "_3", so row 1's
// button is "chooseButton" and row 3's is "chooseButton_3". Check boxes don't go through it;
// rowOf() puts their number in directly.
QString suffix(int row)
{
    return row == 1 ? QString() : QStringLiteral("_%1").arg(row);
}

// The five widgets of a row (1-based); row 1 has no check box.
struct Row {
    // Null for row 1, so callers may use it from row 2 on. The widgets belong to the dialog, so a
    // Row must not outlive it.
    QCheckBox* box;
    QPushButton* choose;
    QLabel* file;
    QLabel* nameLabel;
    QLineEdit* name;
};

// Finds the widgets by object name, anywhere below the dialog. A name that matches nothing gives a
// null pointer, and the tests use these pointers unchecked, so renaming a widget in the dialog
// means changing the names here as well.
Row rowOf(LoadDialog& dialog, int row)
{
    return {dialog.findChild<QCheckBox*>(QStringLiteral("Result_%1").arg(row)),
            dialog.findChild<QPushButton*>(QStringLiteral("chooseButton") + suffix(row)),
            dialog.findChild<QLabel*>(QStringLiteral("fileLabel") + suffix(row)),
            dialog.findChild<QLabel*>(QStringLiteral("labelPlot") + suffix(row)),
            dialog.findChild<QLineEdit*>(QStringLiteral("plotName") + suffix(row))};
}

// How many of the row's widgets besides its check box are usable: 4 for a
// row switched on, 0 for one switched off.
int usableWidgets(LoadDialog& dialog, int row)
{
    // Adds the four flags as 0 or 1, so a row that is only partly switched on gives 1 to 3 and
    // fails against both expected values. isEnabled() is also false when a parent widget is
    // disabled.
    const Row r = rowOf(dialog, row);
    return int(r.choose->isEnabled()) + int(r.file->isEnabled()) + int(r.nameLabel->isEnabled()) +
           int(r.name->isEnabled());
}

// Clicks "Draw Plots" and returns the curves of the chart it showed, if any.
std::optional<QVector<Curve>> draw(LoadDialog& dialog)
{
    // Stays empty when no chart appears, which the callers can tell apart from a chart without
    // curves.
    std::optional<QVector<Curve>> curves;
    // The watch must be running before the click, because click() returns only when the slots
    // behind it have, and a modal chart would hold it there. Keeping the timer in a named variable
    // keeps it alive through the click; if no chart came up, it ends with this function.
    auto watch = whenShown<PlotView>([&curves](PlotView* view) {
        curves = curvesOf(view->findChild<QCustomPlot*>(QStringLiteral("graph")));
        // Closing the chart ends its exec(), which lets the click below return. The curves are
        // copied out first, while the chart still exists.
        view->reject();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("drawButton"))->click();
    return curves;
}

} // namespace

// QtTest runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the test of the same name. Every test builds a LoadDialog of its own, but they share
// one folder and one source, so files written by one test are still there for the next.
class TestLoadDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void freshDialogOffersRowOneOnly();
    void rowsSwitchOnOneAfterAnother();
    void drawsIncludedRowsInRowOrder();
    void readingIntoARow_data();
    void readingIntoARow();
    void settingsOfASavedFile_data();
    void settingsOfASavedFile();

private:
    QString save(const QString& name, const QVector<double>& values);
    QString saveBytes(const QString& name, const QByteArray& bytes);
    void choose(LoadDialog& dialog, int row, const QString& path);

    QTemporaryDir folder;
    FakeResults source;
};

// Runs once before the first test and its data function, so the folder exists by the time the
// _data functions write files into it.
void TestLoadDialog::initTestCase()
{
    QVERIFY(folder.isValid());
    source.folder = folder.path();
    // Nobody is there to close a message during a test; the tests read what was shown through
    // takeShown() instead.
    InfoMessage::setAnswerAutomatically(true);
}

// Runs after every test and every data row. A message that a test didn't expect, and so didn't
// take, fails it here.
void TestLoadDialog::cleanup()
{
    QVERIFY(InfoMessage::takeShown().isEmpty());
}

// Writes with the program's own series writer, for files that should load normally; saveBytes() is
// for contents laid out by hand.
QString TestLoadDialog::save(const QString& name, const QVector<double>& values)
{
    const QString path = folder.filePath(name);
    writeSeriesFile(path, values);
    return path;
}

QString TestLoadDialog::saveBytes(const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    // The file is closed when this object goes out of scope at the return, so the bytes are
    // written out before a caller uses the path. Opening it for writing replaces an earlier file
    // of the same name.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Picks a file for a row as a user would; an empty path stands for a cancelled choice. The name
// has to be set before the click, which asks for it at once. A disabled button ignores click(), so
// the row must be switched on first.
void TestLoadDialog::choose(LoadDialog& dialog, int row, const QString& path)
{
    FileDialog::setNextFileName(path);
    rowOf(dialog, row).choose->click();
}

void TestLoadDialog::freshDialogOffersRowOneOnly()
{
    LoadDialog dialog(nullptr, &source);
    QCOMPARE(usableWidgets(dialog, 1), 4);
    QVERIFY(rowOf(dialog, 2).box->isEnabled());
    QCOMPARE(usableWidgets(dialog, 2), 0);
    // Rows 3 to 8 can't even be checked yet: a row's box becomes available when the row before it
    // is switched on.
    for (int row = 3; row <= 8; ++row) {
        QVERIFY(!rowOf(dialog, row).box->isEnabled());
        QCOMPARE(usableWidgets(dialog, row), 0);
    }
    for (int row = 2; row <= 8; ++row) {
        QVERIFY(!rowOf(dialog, row).box->isChecked());
        // Compared letter for letter with the dialog's own text, as are the two names below, so a
        // change of wording there needs the same change here.
        QCOMPARE(rowOf(dialog, row).box->text(), QStringLiteral("Resutl %1").arg(row));
    }
    QCOMPARE(rowOf(dialog, 6).name->text(), QStringLiteral("plot 6"));
    QCOMPARE(rowOf(dialog, 8).name->text(), QStringLiteral("PLot 8"));

    // Nothing to draw yet, and a cancelled choice changes nothing.
    QVERIFY(!draw(dialog));
    choose(dialog, 1, QString());
    QVERIFY(!draw(dialog));
}

void TestLoadDialog::rowsSwitchOnOneAfterAnother()
{
    LoadDialog dialog(nullptr, &source);
    // One step of the chain: checking row 2 makes its own widgets usable and offers row 3's box,
    // but goes no further than that.
    rowOf(dialog, 2).box->setChecked(true);
    QCOMPARE(usableWidgets(dialog, 2), 4);
    QVERIFY(rowOf(dialog, 3).box->isEnabled());
    QVERIFY(!rowOf(dialog, 4).box->isEnabled());

    rowOf(dialog, 3).box->setChecked(true);
    rowOf(dialog, 2).box->setChecked(false);
    // Only row 2 goes: the next check box and row 3 keep their state.
    QCOMPARE(usableWidgets(dialog, 2), 0);
    QVERIFY(rowOf(dialog, 3).box->isEnabled());
    QVERIFY(rowOf(dialog, 3).box->isChecked());
    QCOMPARE(usableWidgets(dialog, 3), 4);
    QVERIFY(rowOf(dialog, 4).box->isEnabled());

    // The last row opens no further row.
    for (int row = 4; row <= 8; ++row)
        rowOf(dialog, row).box->setChecked(true);
    QCOMPARE(usableWidgets(dialog, 8), 4);
}

void TestLoadDialog::drawsIncludedRowsInRowOrder()
{
    LoadDialog dialog(nullptr, &source);
    // The three series differ in length (3, 4 and 2 values) so that the padding shows in the
    // curves.
    const QString first = save("first.data", {0, 1, 2});
    const QString third = save("third.data", {0, 3, 3, 3});
    const QString sixth = save("sixth.data", {0, 6});

    choose(dialog, 1, first);
    // Switches on rows 2 to 6 to reach row 6. Rows 2, 4 and 5 get no file and give no curve, which
    // is why six rows in use make three curves.
    for (int row = 2; row <= 6; ++row)
        rowOf(dialog, row).box->setChecked(true);
    choose(dialog, 3, third);
    choose(dialog, 6, sixth);
    // Names typed without leaving the field are used all the same.
    rowOf(dialog, 1).name->setText("Baseline");
    rowOf(dialog, 3).name->setText("Vaccinated");
    rowOf(dialog, 6).name->setText("Antivirals");

    auto curves = draw(dialog);
    QVERIFY(curves);
    QCOMPARE(curves->size(), 3);
    const QStringList names{"Baseline", "Vaccinated", "Antivirals"};
    // Colours go by place among the drawn curves, not by row number: row 6 is the third curve and
    // gets red.
    const QVector<QColor> colours{Qt::black, Qt::blue, Qt::red};
    // Shorter series are filled with zeros up to the longest, here 4 values: {0, 1, 2} becomes {0,
    // 1, 2, 0} and {0, 6} becomes {0, 6, 0, 0}.
    const QVector<QVector<double>> values{{0, 1, 2, 0}, {0, 3, 3, 3}, {0, 6, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(curves->at(i).name, names[i]);
        QCOMPARE(curves->at(i).pen.color(), colours[i]);
        QCOMPARE(curves->at(i).values, values[i]);
    }

    // Unchecking takes row 3 out; the colours move up.
    rowOf(dialog, 3).box->setChecked(false);
    curves = draw(dialog);
    QVERIFY(curves);
    QCOMPARE(curves->size(), 2);
    QCOMPARE(curves->at(1).name, QStringLiteral("Antivirals"));
    // Row 6 is now the second curve, so it changes from red to blue. QColor is spelled out because
    // QCOMPARE wants the same type on both sides.
    QCOMPARE(curves->at(1).pen.color(), QColor(Qt::blue));

    // Checking it again brings back the series it holds, file or no file.
    QVERIFY(QFile::remove(third));
    rowOf(dialog, 3).box->setChecked(true);
    curves = draw(dialog);
    QVERIFY(curves);
    QCOMPARE(curves->size(), 3);
    QCOMPARE(curves->at(1).values, values[1]);
}

void TestLoadDialog::readingIntoARow_data()
{
    // Row 1 holds {0, 1, 2} and row 2 {0, 5, 5, 5, 5}; then a file is chosen
    // for row 2. An empty title means no message; an empty text any reason.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<double>>("row2");

    // What row 2 holds before the choice under test. Rows that expect it check that a cancelled or
    // failed read leaves the old series in place.
    const QVector<double> kept{0, 5, 5, 5, 5};
    const QString damagedTitle = QStringLiteral("Unable to read file");
    const QString damagedText = QStringLiteral(
        "The file you are attempting to open is incomplete or is not a saved result.");
    auto hex = [](const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); };

    QTest::newRow("cancelled") << QString() << "row2.data" << QString() << QString() << kept;
    // The saved {0, 7} is expected as {0, 7, 0}, since row 1's three values are then the longest
    // series in the chart.
    QTest::newRow("another series") << save("other.data", {0, 7}) << "other.data" << QString()
                                    << QString() << QVector<double>{0, 7, 0};
    // The count of 2 is met by the two values after it; the bytes left over are ignored without a
    // message.
    QTest::newRow("trailing bytes")
        << saveBytes("trailing.data", hex("00000002 0000000000000000 4020000000000000 FFFF"))
        << "trailing.data" << QString() << QString() << QVector<double>{0, 8, 0};
    // Unlike a damaged file, an empty one does replace the row's series: the old fives are gone
    // and three zeros, row 1's length, are drawn.
    QTest::newRow("no data: drawn as zeros")
        << save("empty.data", {}) << "empty.data"
        << "No data in file"
        << "The file you are attempting to open contains no data." << QVector<double>(3, 0.0);
    // The label moves on to the chosen file even though the read fails and the old series stays;
    // only a cancelled choice leaves the label alone.
    QTest::newRow("missing file") << folder.filePath("gone.data") << "gone.data"
                                  << "Unable to open file" << QString() << kept;
    QTest::newRow("a folder") << folder.path() + "/sub.data"
                              << "sub.data"
                              << "Unable to open file" << QString() << kept;
    // At 8 bytes a value this count would call for about 32 GiB, while the file holds a single
    // value. It must end in the ordinary message for a damaged file.
    QTest::newRow("count 2^32 - 1") << saveBytes("huge.data", hex("FFFFFFFF 3FF0000000000000"))
                                    << "huge.data" << damagedTitle << damagedText << kept;
    // Announces three values but ends one byte into the second.
    QTest::newRow("truncated") << saveBytes("cut.data", hex("00000003 3FF0000000000000 40"))
                               << "cut.data" << damagedTitle << damagedText << kept;
    QTest::newRow("count cut short") << saveBytes("stub.data", hex("0000")) << "stub.data"
                                     << damagedTitle << damagedText << kept;
    QTest::newRow("a text file, markup in its name")
        << saveBytes("<b>notes.txt", "Day,Infected\n1,12\n") << "<b>notes.txt" << damagedTitle
        << damagedText << kept;
    // Makes the folder that the "a folder" row points to. It can come after that row because the
    // row stores just the path, and the tests run once the whole table is built.
    QDir(folder.path()).mkdir("sub.data");
}

void TestLoadDialog::readingIntoARow()
{
    QFETCH(QString, path);
    QFETCH(QString, label);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QVector<double>, row2);

    LoadDialog dialog(nullptr, &source);
    choose(dialog, 1, save("row1.data", {0, 1, 2}));
    rowOf(dialog, 2).box->setChecked(true);
    // Row 2 gets a good series first, so that the choice under test has something to replace or to
    // keep.
    choose(dialog, 2, save("row2.data", {0, 5, 5, 5, 5}));

    choose(dialog, 2, path);
    const FileDialog::Request request = FileDialog::lastRequest();
    QCOMPARE(request.caption, QStringLiteral("Load Data From File"));
    QCOMPARE(request.startPath, folder.path() + QLatin1Char('/'));

    // Taking the messages here also leaves none for cleanup() to fail on.
    const QVector<InfoMessage::Shown> shown = InfoMessage::takeShown();
    // A wrong number ends the test at this point, so shown[0] below is read only when there is a
    // message.
    QCOMPARE(shown.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(shown[0].title, title);
        if (text.isEmpty())
            QVERIFY(!shown[0].text.isEmpty());
        else
            QCOMPARE(shown[0].text, text);
    }
    // The label shows the file name alone, as plain text.
    QCOMPARE(rowOf(dialog, 2).file->text(), label);
    // Plain text matters for the file named "<b>notes.txt": read as rich text, the tag would
    // vanish from the label.
    QCOMPARE(rowOf(dialog, 2).file->textFormat(), Qt::PlainText);

    // Both rows stay in the plot; row 2 with what it holds now.
    const auto curves = draw(dialog);
    QVERIFY(curves);
    QCOMPARE(curves->size(), 2);
    // Compares as many values as the table lists; a curve shorter than that fails, while values
    // beyond them are not looked at.
    QCOMPARE(curves->at(1).values.mid(0, row2.size()), row2);
}

void TestLoadDialog::settingsOfASavedFile_data()
{
    QTest::addColumn<QByteArray>("sidecar"); // "" for none, "written", or the bytes of a broken one
    QTest::addColumn<QString>("nameBefore");
    QTest::addColumn<QString>("shown"); // the start of what the dialog says of the file
    QTest::addColumn<QString>("nameAfter");
    // The expected name is put together from the settings the test writes: 1.8 and 1.3, the
    // vaccination set to "yes", and 3 runs.
    QTest::newRow("settings, name left empty")
        << QByteArray("written") << ""
        << "Result 1 (s.data):\nvirus 1, average of 3 of 3 run(s), seed 777"
        << "virus 1, R1 1.8, R2 1.3, vaccination 1, 3 runs";
    QTest::newRow("settings, a name of the user's own")
        << QByteArray("written") << "With vaccine"
        << "Result 1 (s.data):\nvirus 1, average of 3 of 3 run(s), seed 777"
        << "With vaccine";
    QTest::newRow("no sidecar") << QByteArray() << ""
                                << "Result 1 (s.data): saved without a record of its settings."
                                << "";
    // The JSON object is never closed, so it can't be parsed. The name stays as it was and the
    // series must still load.
    QTest::newRow("broken sidecar") << QByteArray("{\"seed\": ") << "Plot 1"
                                    << "Result 1 (s.data): the record of its settings (s.json) "
                                       "cannot be read."
                                    << "Plot 1";
}

// A saved series with a sidecar shows what made it; its settings name a
// row left without a name. The series loads the same either way.
void TestLoadDialog::settingsOfASavedFile()
{
    QFETCH(QByteArray, sidecar);
    QFETCH(QString, nameBefore);
    QFETCH(QString, shown);
    QFETCH(QString, nameAfter);
    // The data rows share one folder and one file name, so a record left by an earlier row would
    // otherwise be found by the "no sidecar" row.
    QFile::remove(folder.filePath(QStringLiteral("s.json")));
    const QString path = save(QStringLiteral("s.data"), {0, 4, 9});
    if (sidecar == "written") {
        SeriesSidecar s;
        s.series = QStringLiteral("virus 1");
        s.settings = {{QStringLiteral("reproduction_number_virus_1"), QStringLiteral("1.8")},
                      {QStringLiteral("reproduction_number_virus_2"), QStringLiteral("1.3")},
                      {QStringLiteral("vaccination_virus_1"), QStringLiteral("yes")}};
        s.seed = 777;
        s.runs = 3;
        s.completedRuns = 3;
        s.programVersion = QStringLiteral("1.0");
        // The timeline lives in the record's scenario, in words when shown.
        Settings k;
        // Starts from the table defaults and changes just the fields that the Timeline line
        // checked below depends on: day 30, and days 20 to 40.
        k.setTableDefaults();
        k.vaccinateP = 1;
        k.vaccinationFromDay = 30;
        k.schoolClosureFirstDay = 20;
        k.schoolClosureLastDay = 40;
        s.scenario = scenarioObject(Scenario{QString(), QString(), k});
        // Takes the path of the series, not of the record; the record belongs next to it as
        // s.json, the name that saveBytes() uses for the broken one.
        QVERIFY(writeSidecar(path, s));
    } else if (!sidecar.isEmpty()) {
        saveBytes(QStringLiteral("s.json"), sidecar);
    }

    LoadDialog dialog(nullptr, &source);
    // The name has to be in place before the file is chosen, because choosing fills in a name from
    // the settings only where the field is empty.
    rowOf(dialog, 1).name->setText(nameBefore);
    choose(dialog, 1, path);
    auto* settingsLabel = dialog.findChild<QLabel*>(QStringLiteral("savedSettings"));
    const QString said = settingsLabel->text();
    QVERIFY2(said.startsWith(shown), qPrintable(said));
    // Grouped and labelled in words, never a dump of keys, and scrolled when long.
    if (sidecar == "written") {
        QVERIFY2(said.contains("\nViruses: reproduction numbers 1.8 (virus 1) and 1.3 (virus 2)"),
                 qPrintable(said));
        QVERIFY2(said.contains("\nInterventions: vaccination against virus 1"), qPrintable(said));
        QVERIFY2(said.contains("\nTimeline: Vaccination from day 30; schools closed on days 20 "
                               "to 40"),
                 qPrintable(said));
        QVERIFY2(!said.contains(QLatin1Char('=')), qPrintable(said));
    }
    auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("savedSettingsArea"));
    // The label must sit inside the scroll area, or a long record could not be scrolled.
    QVERIFY(area && area->isAncestorOf(settingsLabel));
    QCOMPARE(rowOf(dialog, 1).name->text(), nameAfter);

    // Saves a picture of the dialog when the environment variable names a folder, and for one data
    // row only, so that no other row overwrites it.
    if (!qEnvironmentVariableIsEmpty("FLU_SCREENSHOT_DIR") && sidecar == "written" &&
        nameBefore.isEmpty()) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.grab().save(qEnvironmentVariable("FLU_SCREENSHOT_DIR") +
                           QStringLiteral("/load-dialog-sidecar.png"));
    }

    const auto curves = draw(dialog);
    QVERIFY(curves);
    // The extra parentheses keep the commas of the list from being taken as separate arguments of
    // the macro.
    QCOMPARE(curves->at(0).values, (QVector<double>{0, 4, 9}));
    // The curve carries the name in the field after loading, even when that is empty, as in the
    // "no sidecar" row.
    QCOMPARE(curves->at(0).name, nameAfter);
}

// Creates the QApplication that widgets need before the tests run; a main without a GUI would not
// do here.
QTEST_MAIN(TestLoadDialog)
#include "tst_loaddialog.moc"
