// The application as a desktop program: the working folder chosen or set up
// at start (never overwriting a user's file), opening another one later, the
// About box, and the desktop habits of the main window (pages open at their
// top, Esc and Alt+Left go back, the wheel over a plot scrolls the page,
// readable disabled inputs, the cyan input boxes).
//
// Set FLU_TEST_SCREENSHOTS to a folder to keep pictures of the dialogs.

#include "FluVersion.h"
#include "Messages.h"
#include "WindowHost.h"
#include "WorkingFolder.h"
#include "WorkingFolderDialog.h"
#include "mainwindow.h"

#include "MessageLog.h"
#include "TestFolder.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// The inputs the tests treat as the shipped data. Tests read from this folder and never write to
// it: one that has to change files or permissions first makes its own copy with
// folderWithInputs().
const QString Fixture = QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/tiny");

// A file that cannot be opened reads as empty, so a missing file and an empty one give the same
// result.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. True means the file opened and took every byte of the text; the
// file is closed when the function returns, so the next step can read it.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Does nothing while the variable is unset or empty. The folder has to exist already, since it is
// not created here, and a picture that cannot be saved does not fail the test.
void keepScreenshot(QWidget* widget, const QString& name)
{
    const QByteArray folder = qgetenv("FLU_TEST_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(
            QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

// Relative luminance contrast of two colours (1 to 21), as readability is judged.
double contrast(const QColor& a, const QColor& b)
{
    // Weighted sum of the linear channels. Cyan has no red and full green and blue, so its
    // luminance is 0.7152 + 0.0722 = 0.7874.
    auto lum = [](const QColor& c) {
        auto channel = [](double v) {
            // Undoes the sRGB curve, which is a straight line near black and a power above it: a
            // channel of 0.5 becomes about 0.214.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    // Sorting the two makes the order of the arguments irrelevant. The 0.05 keeps black from
    // dividing by zero and sets the top of the range: white on black is 1.05 / 0.05 = 21, black on
    // cyan is 0.8374 / 0.05, about 16.7.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Each test row gets a new temporary root from init() and loses it in cleanup(), so rows cannot
// see each other's folders or remembered settings. Most tests build their folders below that root,
// make one the current folder and only then create the window, which works on the current folder.
class DesktopTest : public QObject {
    Q_OBJECT

private:
    // Declared before the scope that is set up on its path, so it also outlives the scope if the
    // object is destroyed with both still set.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FolderScope> m_scope;
    // One log for the whole run, emptied by init(), so a count of messages in a test covers that
    // row alone. An entry starts with the title of the message and a line break.
    MessageLog m_log;

    // Only joins the names and creates nothing. It needs m_root, so it can be used between init()
    // and cleanup() but not in a _data() function, which runs before init().
    QString path(const QString& name) const { return m_root->filePath(name); }
    // A folder under the test's root, created empty.
    QString emptyFolder(const QString& name)
    {
        // Creates missing parents too. A folder that already exists is left with its contents, so
        // a test has to use a new name to get an empty one.
        QDir().mkpath(path(name));
        return path(name);
    }
    // A copy of the fixture world under the test's root.
    QString folderWithInputs(const QString& name)
    {
        const QString folder = emptyFolder(name);
        // The result is not checked here; inputs that did not arrive show up in the caller's own
        // checks. The preset statistics come from the data folder in a separate step, and
        // QFile::copy() does not overwrite a file that is already there.
        WorkingFolder::setUp(folder, Fixture);
        QFile::copy(QStringLiteral(FLU_SOURCE_DIR "/data/PresetStatsUnscaledBase.txt"),
                    QDir(folder).filePath(QStringLiteral("PresetStatsUnscaledBase.txt")));
        return folder;
    }
    template <class T> static T* find(QWidget* window, const char* name)
    {
        // Searches all levels below the window. A widget of another type under the same name
        // counts as missing, and qFatal() then ends the whole test program, so callers use the
        // result without a null check.
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setUpCopiesOnlyMissingFiles();
    void setUpMakesCopiesWritable();
    void setUpReportsAFolderThatCannotBeMade();
    void defaultLocationIsInDocumentsOrHome();

    void dialogSetsUpTheFolder_data();
    void dialogSetsUpTheFolder();
    void dialogStaysOpenWithoutInputs();

    void startChoosesTheFolder_data();
    void startChoosesTheFolder();
    void anotherFolderRebuildsTheWindow();
    void noOtherFolderWhileABatchRuns();
    void anotherFolderAsksBeforeResultsAreLost();
    void unwritableHomeSaysSoOnce_data();
    void unwritableHomeSaysSoOnce();

    void aboutShowsTheVersion();
    void pagesOpenAtTheirTop_data();
    void pagesOpenAtTheirTop();
    void backKeys_data();
    void backKeys();
    void wheelOverPlotScrollsThePage_data();
    void wheelOverPlotScrollsThePage();
    void disabledInputsStayReadable();
    void inputBoxesAreCyan_data();
    void inputBoxesAreCyan();
};

void DesktopTest::initTestCase()
{
    // Tests close and destroy their windows while later tests still need the event loop, so the
    // last window to close must not quit the application.
    QApplication::setQuitOnLastWindowClosed(false);
    // QSettings objects made without names use these two, which keeps the tests apart from the
    // settings of the real program.
    QCoreApplication::setOrganizationName(QStringLiteral("flu-epivex-test"));
    QCoreApplication::setApplicationName(QStringLiteral("flu-epivex-test"));
}

// Runs before every row of every test. The root comes first because the scope is built on its
// path; a failed check here makes Qt Test skip the row's test function.
void DesktopTest::init()
{
    m_log.clear();
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Settings, saved plots and documents all stay inside the test's folder.
    m_scope = std::make_unique<FolderScope>(m_root->path());
    QVERIFY(m_scope->ok());
}

// Runs after failed rows too. It undoes init() in reverse: the scope ends while its folder still
// exists, then the temporary folder is deleted with everything in it.
void DesktopTest::cleanup()
{
    m_scope.reset();
    m_root.reset();
}

// ---------------------------------------------------------------------------
// Setting up a folder

// An edited constants.txt and a file of the user's stay as they are; every
// other shipped input is copied in.
void DesktopTest::setUpCopiesOnlyMissingFiles()
{
    const QString folder = emptyFolder(QStringLiteral("work"));
    QVERIFY(
        writeText(QDir(folder).filePath(QStringLiteral("constants.txt")), "my own constants\n"));
    QVERIFY(writeText(QDir(folder).filePath(QStringLiteral("notes.txt")), "mine\n"));

    const WorkingFolder::CopyResult result = WorkingFolder::setUp(folder, Fixture);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // Only names that are both shipped and already present count as kept, so notes.txt does not
    // appear here.
    QCOMPARE(result.kept, QStringList{QStringLiteral("constants.txt")});
    QStringList shipped =
        QDir(Fixture).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    shipped.removeAll(QStringLiteral("constants.txt"));
    // Lists are compared in order, so the copied files have to be reported sorted by name, as
    // entryList() gives them.
    QCOMPARE(result.copied, shipped);
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("constants.txt"))),
             QByteArray("my own constants\n"));
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("notes.txt"))), QByteArray("mine\n"));
    for (const QString& name : shipped)
        QCOMPARE(readAll(QDir(folder).filePath(name)), readAll(QDir(Fixture).filePath(name)));

    // A second set-up copies nothing.
    const WorkingFolder::CopyResult again = WorkingFolder::setUp(folder, Fixture);
    QVERIFY(again.ok());
    QVERIFY(again.copied.isEmpty());
}

// The installed data is read-only; the user's copies are to be edited.
void DesktopTest::setUpMakesCopiesWritable()
{
    // The permissions are taken away from a copy, so the fixture in the source tree keeps its own.
    // QFile::copy() carries permissions over, which is how a read-only source could lead to a
    // read-only working file.
    const QString shipped = folderWithInputs(QStringLiteral("shipped"));
    for (const QString& name : QDir(shipped).entryList(QDir::Files))
        QVERIFY(QFile::setPermissions(QDir(shipped).filePath(name),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Neither "new" nor "work" exists yet, so setUp() has to create both levels.
    const QString folder = path(QStringLiteral("new/work"));
    QVERIFY(WorkingFolder::setUp(folder, shipped).ok());
    QFile constants(QDir(folder).filePath(QStringLiteral("constants.txt")));
    QVERIFY(constants.permissions() & QFile::WriteOwner);
    // Opening for append proves the file can really be written without emptying it. The permission
    // bit is checked as well because a superuser can open even a read-only file.
    QVERIFY(constants.open(QIODevice::Append));
}

void DesktopTest::setUpReportsAFolderThatCannotBeMade()
{
    // A plain file where a parent folder is needed makes creation fail for every user, which
    // taking away write permission would not do for a superuser.
    QVERIFY(writeText(path(QStringLiteral("file")), "in the way\n"));
    const WorkingFolder::CopyResult result =
        WorkingFolder::setUp(path(QStringLiteral("file/work")), Fixture);
    QVERIFY(!result.ok());
    QVERIFY2(result.error.contains(QStringLiteral("could not be created")),
             qPrintable(result.error));
}

void DesktopTest::defaultLocationIsInDocumentsOrHome()
{
    const QString location = WorkingFolder::defaultLocation();
    // Documents and home both lie inside the test's root here, so the check holds whichever of the
    // two is chosen.
    QVERIFY2(location.startsWith(m_root->path()), qPrintable(location));
    QVERIFY(location.endsWith(QStringLiteral("/Flu EPIVEX")));
}

// ---------------------------------------------------------------------------
// The dialog

void DesktopTest::dialogSetsUpTheFolder_data()
{
    // The enum travels as an int and is cast back in the test, so the data table needs no
    // registered type for it.
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("okText");
    QTest::addColumn<QString>("cancelText");
    QTest::newRow("first start") << int(WorkingFolderDialog::Purpose::FirstStart)
                                 << QStringLiteral("&Set Up Folder") << QStringLiteral("&Not Now");
    // An empty cancel text means the test does not check that button's label in this row.
    QTest::newRow("another folder") << int(WorkingFolderDialog::Purpose::OpenAnother)
                                    << QStringLiteral("&Open Folder") << QString();
}

// The proposed folder is shown; one click on the default button sets it up.
void DesktopTest::dialogSetsUpTheFolder()
{
    QFETCH(int, purpose);
    QFETCH(QString, okText);
    QFETCH(QString, cancelText);
    const QString proposed = path(QStringLiteral("Documents/Flu EPIVEX"));
    WorkingFolderDialog dialog(WorkingFolderDialog::Purpose(purpose), proposed, Fixture);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The purpose is part of the name so that the two rows do not overwrite each other's picture.
    keepScreenshot(&dialog, QStringLiteral("working-folder-dialog-%1").arg(purpose));

    auto* buttons = find<QDialogButtonBox>(&dialog, "buttonBox");
    // The edit shows the path with the platform's separators, while folder() is compared below
    // with the Qt form using forward slashes. On Windows the dialog therefore has to convert in
    // both directions.
    QCOMPARE(find<QLineEdit>(&dialog, "folderEdit")->text(), QDir::toNativeSeparators(proposed));
    QVERIFY(
        find<QLabel>(&dialog, "sourceText")->text().contains(QDir::toNativeSeparators(Fixture)));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->text(), okText);
    if (!cancelText.isEmpty())
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), cancelText);
    QVERIFY(ok->isDefault() || ok->autoDefault());

    // The key is handled before keyClick() returns, so the folder is already set up and the result
    // known on the next line.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.folder(), proposed);
    QVERIFY(WorkingFolder::hasInputs(proposed));
    // The proposed folder was new, so nothing could be kept and every fixture file must have been
    // copied. setUpCopiesOnlyMissingFiles() expects the copied files to be the *.txt files, so a
    // file of another kind added to the fixture would break one of the two tests.
    QCOMPARE(dialog.copyResult().copied.size(), QDir(Fixture).entryList(QDir::Files).size());
}

// Without shipped data an empty folder cannot become a working folder; the
// dialog says so and waits for another choice.
void DesktopTest::dialogStaysOpenWithoutInputs()
{
    const QString empty = emptyFolder(QStringLiteral("empty"));
    WorkingFolderDialog dialog(WorkingFolderDialog::Purpose::FirstStart, empty, QString());
    dialog.show();
    QVERIFY(find<QLabel>(&dialog, "sourceText")->text().contains(QStringLiteral("not found")));
    // accept() has to return without closing the dialog. The folder stays empty until a choice
    // succeeds, so a caller cannot pick up a rejected path.
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.folder().isEmpty());
    auto* problem = find<QLabel>(&dialog, "problemText");
    QVERIFY(problem->isVisible());
    QVERIFY(problem->text().contains(QStringLiteral("no constants.txt")));

    // The same dialog has to recover from the refusal. It still has no shipped data to copy, so
    // the folder chosen now must hold its inputs already.
    const QString ready = folderWithInputs(QStringLiteral("ready"));
    find<QLineEdit>(&dialog, "folderEdit")->setText(ready);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.folder(), ready);
}

// ---------------------------------------------------------------------------
// The start

void DesktopTest::startChoosesTheFolder_data()
{
    // Folders are given as key words because their paths do not exist yet: the table is filled
    // before init() creates the root. The test turns "current", "proposed", "ready" and "gone"
    // into paths.
    QTest::addColumn<bool>("currentHasInputs");
    QTest::addColumn<QString>("remembered"); // "", "ready" (holds inputs) or "gone"
    QTest::addColumn<bool>("answer");        // the user sets up the proposed folder
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<bool>("asked");

    QTest::newRow("started where the inputs are") << true << "" << false << "current" << false;
    QTest::newRow("inputs here beat a remembered folder")
        << true << "ready" << false << "current" << false;
    QTest::newRow("remembered folder") << false << "ready" << false << "ready" << false;
    QTest::newRow("first start, set up") << false << "" << true << "proposed" << true;
    QTest::newRow("first start, not now") << false << "" << false << "current" << true;
    // The remembered folder still exists but is empty. It is proposed again in place of the
    // default location, so setting it up restores the inputs where the user had them.
    QTest::newRow("remembered folder lost its inputs") << false << "gone" << true << "gone" << true;
}

void DesktopTest::startChoosesTheFolder()
{
    QFETCH(bool, currentHasInputs);
    QFETCH(QString, remembered);
    QFETCH(bool, answer);
    QFETCH(QString, expectedFolder);
    QFETCH(bool, asked);

    const QString current = currentHasInputs ? folderWithInputs(QStringLiteral("current"))
                                             : emptyFolder(QStringLiteral("current"));
    // The current folder and the remembered one must both be in place before start(), which
    // chooses between them.
    QVERIFY(QDir::setCurrent(current));
    QString rememberedFolder;
    if (remembered == QLatin1String("ready"))
        rememberedFolder = folderWithInputs(QStringLiteral("ready"));
    else if (remembered == QLatin1String("gone"))
        rememberedFolder = emptyFolder(QStringLiteral("gone"));
    if (!rememberedFolder.isEmpty())
        WorkingFolder::remember(rememberedFolder);

    WindowHost host;
    host.setShippedData(Fixture);
    int questions = 0;
    QString proposal;
    host.setFolderQuestion(
        [&](WorkingFolderDialog::Purpose purpose, const QString& proposed, QWidget*) {
            // Counted before any decision, so a question asked for the wrong purpose or in a row
            // that expects none is still noticed. An empty string stands for the user declining.
            ++questions;
            proposal = proposed;
            if (purpose != WorkingFolderDialog::Purpose::FirstStart || !answer)
                return QString();
            WorkingFolder::setUp(proposed, Fixture);
            return proposed;
        });
    host.start();

    QCOMPARE(questions, asked ? 1 : 0);
    if (asked)
        QCOMPARE(proposal,
                 rememberedFolder.isEmpty() ? WorkingFolder::defaultLocation() : rememberedFolder);
    // "ready" and "gone" both end in the last branch, since each names the remembered folder.
    const QString expected = expectedFolder == QLatin1String("current")    ? current
                             : expectedFolder == QLatin1String("proposed") ? proposal
                                                                           : rememberedFolder;
    // The system may report the current folder with symbolic links resolved, as with a temporary
    // folder reached through a link, so the expected path is resolved too.
    QCOMPARE(QDir::currentPath(), QDir(expected).canonicalPath());
    QVERIFY(host.window());
    QCOMPARE(host.window()->inputsReady(), WorkingFolder::hasInputs(expected));
    QVERIFY(find<QLabel>(host.window(), "workingFolderLabel")
                ->text()
                .contains(QDir::toNativeSeparators(QDir::currentPath())));
    // Only a folder set up here is remembered; a prepared folder changes nothing.
    QCOMPARE(WorkingFolder::remembered(),
             asked && answer ? QDir(expected).absolutePath() : rememberedFolder);
    // The message about missing inputs may come only once the event loop runs, so the check waits
    // for it.
    if (!host.window()->inputsReady())
        QTRY_VERIFY(!m_log.messages().isEmpty());
}

// "Open Working Folder…" on the main menu: the window is built anew on the
// folder chosen, reads its inputs, and the folder is remembered.
void DesktopTest::anotherFolderRebuildsTheWindow()
{
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("first"))));
    WindowHost host;
    host.setShippedData(Fixture);
    const QString second = path(QStringLiteral("second"));
    QList<WorkingFolderDialog::Purpose> purposes;
    host.setFolderQuestion(
        [&](WorkingFolderDialog::Purpose purpose, const QString&, QWidget* parent) {
            purposes << purpose;
            // A dialog for another folder belongs to the open window. Without a parent the answer
            // is a refusal, no second window opens and the wait below fails.
            if (!parent)
                return QString();
            WorkingFolder::setUp(second, Fixture);
            return second;
        });
    host.start();
    // The pointer turns null when the window is deleted, which is how the test sees that the old
    // window is really gone and not just hidden.
    QPointer<MainWindow> first = host.window();
    first->resize(900, 700);
    // Created after start(), so the first window is not counted and one signal means one
    // replacement.
    QSignalSpy opened(&host, &WindowHost::windowOpened);

    find<QPushButton>(first, "workingFolderButton")->click();
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(purposes,
             QList<WorkingFolderDialog::Purpose>{WorkingFolderDialog::Purpose::OpenAnother});
    QVERIFY(first.isNull());
    QCOMPARE(QDir::currentPath(), QDir(second).canonicalPath());
    QVERIFY(host.window()->inputsReady());
    // The size set on the old window has to carry over to the new one.
    QCOMPARE(host.window()->size(), QSize(900, 700));
    QCOMPARE(WorkingFolder::remembered(), second);
}

void DesktopTest::noOtherFolderWhileABatchRuns()
{
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    QSignalSpy requested(&window, &MainWindow::openWorkingFolderRequested);
    QSignalSpy ended(&window, &MainWindow::batchEnded);
    // The same button starts a batch and, pressed again below, stops it.
    find<QPushButton>(&window, "startSim")->click();
    find<QPushButton>(&window, "workingFolderButton")->click();
    QCOMPARE(requested.size(), 0);
    QCOMPARE(m_log.messages().size(), 1);
    QVERIFY(m_log.messages().first().startsWith(QStringLiteral("Open Working Folder\n")));
    find<QPushButton>(&window, "startSim")->click();
    // Stopping is not immediate: the request for another folder is accepted only after the batch
    // has reported its end.
    QVERIFY(ended.wait(60000));
    find<QPushButton>(&window, "workingFolderButton")->click();
    QCOMPARE(requested.size(), 1);
}

// The session's results go with the window when another folder is opened:
// the user is asked first, and a no keeps everything as it is.
void DesktopTest::anotherFolderAsksBeforeResultsAreLost()
{
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    QSignalSpy requested(&window, &MainWindow::openWorkingFolderRequested);
    QSignalSpy ended(&window, &MainWindow::batchEnded);
    int asked = 0;
    bool answer = false;
    // Says yes only when the title and text are the expected ones and the test wants a yes, so a
    // different question could not let the request through. It refers to locals of this test,
    // which is why the previous handler is put back at the end.
    const Messages::Question previous =
        Messages::setQuestion([&](QWidget*, const QString& title, const QString& text) {
            ++asked;
            return title == QLatin1String("Open Working Folder") &&
                   text.contains(QLatin1String("results")) && answer;
        });
    // No WindowHost listens here, so a request is only a signal and the window stays. That lets
    // the test press the same button four times on one window.
    find<QPushButton>(&window, "workingFolderButton")->click();
    QCOMPARE(asked, 0); // nothing to lose yet
    QCOMPARE(requested.size(), 1);

    find<QPushButton>(&window, "startSim")->click();
    QVERIFY(ended.wait(60000));
    QVERIFY(ended.first().first().toBool());
    find<QPushButton>(&window, "workingFolderButton")->click();
    QCOMPARE(asked, 1);
    // Still the one request from before the batch: the refusal sent nothing.
    QCOMPARE(requested.size(), 1);
    answer = true;
    find<QPushButton>(&window, "workingFolderButton")->click();
    QCOMPARE(asked, 2);
    QCOMPARE(requested.size(), 2);
    Messages::setQuestion(previous);
}

void DesktopTest::unwritableHomeSaysSoOnce_data()
{
    QTest::addColumn<bool>("chooseFolder");
    QTest::newRow("Not Now") << false;
    QTest::newRow("a folder chosen") << true;
}

// A home folder that takes nothing: no saved-results folder, no settings file.
// The user hears it once, in one box, and a folder chosen is kept for the
// session although it cannot be remembered for the next start.
void DesktopTest::unwritableHomeSaysSoOnce()
{
    QFETCH(bool, chooseFolder);
    QVERIFY(QDir::setCurrent(emptyFolder(QStringLiteral("started-here"))));
    const QString chosen = folderWithInputs(QStringLiteral("chosen"));
    // Nothing can be created below a plain file, whatever the user's rights, so both the results
    // folder and the settings file are bound to fail.
    QFile home(path(QStringLiteral("home-is-a-file")));
    QVERIFY(home.open(QIODevice::WriteOnly));
    home.close();
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.fileName()));
    // Applies to QSettings objects created from now on, so it has to come before the host starts.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       home.fileName() + QStringLiteral("/config"));

    WindowHost host;
    host.setShippedData(Fixture);
    host.setFolderQuestion([&](WorkingFolderDialog::Purpose, const QString&, QWidget*) {
        return chooseFolder ? chosen : QString();
    });
    host.start();
    QVERIFY(host.window());
    QTRY_COMPARE(m_log.messages().size(), 1);
    // The wait above ends as soon as one message is there. This pause gives a second one time to
    // arrive before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(m_log.messages().size(), 1);
    const QString said = m_log.messages().first();
    QVERIFY2(said.contains(QLatin1String("fluSavedData")), qPrintable(said));
    if (chooseFolder) {
        QVERIFY(host.window()->inputsReady());
        QVERIFY2(said.contains(QLatin1String("cannot be remembered")), qPrintable(said));
        // The settings cannot be written, so this value has to come from the running session.
        QCOMPARE(WorkingFolder::remembered(), QDir(chosen).absolutePath());
    } else {
        QVERIFY(!host.window()->inputsReady());
        QVERIFY2(said.startsWith(QLatin1String("Unable to read input files\n")), qPrintable(said));
    }
    qputenv("HOME", previousHome);
}

// ---------------------------------------------------------------------------
// The main window

void DesktopTest::aboutShowsTheVersion()
{
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    window.show();
    QString title, text;
    // The click on the About button blocks until the box closes. The timer is set first so that it
    // fires inside the box's own event loop, reads the texts and accepts the box, which lets the
    // click return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        keepScreenshot(box, QStringLiteral("about"));
        box->accept();
    });
    find<QPushButton>(&window, "aboutButton")->click();
    QCOMPARE(title, QStringLiteral("About Flu EPIVEX"));
    QVERIFY2(text.contains(QStringLiteral("Flu EPIVEX " FLU_VERSION)), qPrintable(text));
    QVERIFY(text.contains(QDir::toNativeSeparators(QDir::currentPath())));
    keepScreenshot(&window, QStringLiteral("main-menu"));
}

void DesktopTest::pagesOpenAtTheirTop_data()
{
    QTest::addColumn<QString>("opener"); // button that opens the page from its menu
    QTest::addColumn<QString>("menu");   // button that opens that menu from the main menu
    QTest::newRow("shedding") << "profileButton"
                              << "tutorialButton";
    QTest::newRow("Michigan") << "MichiganOutbreak"
                              << "";
    QTest::newRow("vaccination") << "VaccinationStatus"
                                 << "tutorialButton";
    QTest::newRow("parameters") << "runSim"
                                << "";
}

// A page left scrolled to its end comes back at its top.
void DesktopTest::pagesOpenAtTheirTop()
{
    QFETCH(QString, opener);
    QFETCH(QString, menu);
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* stack = find<QStackedWidget>(&window, "stackedWidget");
    auto open = [&] {
        if (!menu.isEmpty())
            find<QPushButton>(&window, menu.toLatin1())->click();
        find<QPushButton>(&window, opener.toLatin1())->click();
    };
    open();
    QScrollBar* bar = stack->currentWidget()->findChild<QScrollArea*>()->verticalScrollBar();
    // A page that fits its window has nothing to scroll, and the check at the end would then pass
    // without testing anything.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // One Esc goes up one level: a page opened from the tutorial menu needs a second one to reach
    // the main menu at index 0.
    QTest::keyClick(&window, Qt::Key_Escape);
    if (!menu.isEmpty())
        QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(stack->currentIndex(), 0);
    open();
    QCOMPARE(bar->value(), 0);
}

void DesktopTest::backKeys_data()
{
    // Both columns are positions in the stacked widget. Inserting or moving a page shifts them
    // here, in the wheel test and in disabledInputsStayReadable().
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("back");
    const int tutorialMenu = 1;
    QTest::newRow("main menu stays") << 0 << 0;
    QTest::newRow("tutorial menu") << tutorialMenu << 0;
    for (int page = 2; page <= 7; ++page)
        QTest::addRow("tutorial page %d", page) << page << tutorialMenu;
    QTest::newRow("Michigan") << 8 << 0;
    QTest::newRow("references") << 9 << tutorialMenu;
    QTest::newRow("parameters") << 10 << 0;
}

// Esc and Alt+Left do what the page's own back button does.
void DesktopTest::backKeys()
{
    QFETCH(int, page);
    QFETCH(int, back);
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    window.show();
    // Key shortcuts work only in the active window, so the test waits for that before it sends
    // keys.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* stack = find<QStackedWidget>(&window, "stackedWidget");
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        // Set again for each key, since the first one has already left the page.
        stack->setCurrentIndex(page);
        QTest::keySequence(&window, keys);
        QCOMPARE(stack->currentIndex(), back);
    }
}

void DesktopTest::wheelOverPlotScrollsThePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("plot");
    QTest::newRow("reproduction number") << 2 << "plotDisplay";
    QTest::newRow("location modifiers") << 7 << "LocModPlot";
    QTest::newRow("parameters") << 10 << "displayPlotMain";
}

// The plots neither zoom nor pan: a wheel turned over one scrolls its page.
void DesktopTest::wheelOverPlotScrollsThePage()
{
    QFETCH(int, page);
    QFETCH(QString, plot);
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    window.show();
    auto* stack = find<QStackedWidget>(&window, "stackedWidget");
    stack->setCurrentIndex(page);
    auto* target = find<QCustomPlot>(&window, plot.toLatin1());
    // A plot is hidden until it has a result. It is shown without one here, and the events are
    // processed so that the layout and the scroll range take its size into account.
    target->show();
    QCoreApplication::processEvents();
    QScrollBar* bar = stack->currentWidget()->findChild<QScrollArea*>()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    const QCPRange before = target->yAxis->range();

    const QPoint at = target->rect().center();
    // An angle of -120 is one notch of an ordinary wheel turned towards the user, which scrolls
    // down; the page starts at its top, so movement can only show in that direction.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
    QVERIFY(bar->value() > 0);
    // An unchanged axis range shows that the plot did not also zoom while the page scrolled.
    QCOMPARE(target->yAxis->range(), before);
}

// The disabled effectiveness boxes keep dark text on their cyan background.
void DesktopTest::disabledInputsStayReadable()
{
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    window.show();
    find<QStackedWidget>(&window, "stackedWidget")->setCurrentIndex(10);
    for (const char* name : {"infectiousnessValue", "transmissionValue", "severityValue",
                             "AVinfectiousnessValue", "AVtransmissionValue", "AVseverityValue"}) {
        auto* box = find<QAbstractSpinBox>(&window, name);
        QVERIFY(!box->isEnabled());
        const QColor text = box->palette().color(QPalette::Disabled, QPalette::Text);
        // 4.5 is the usual minimum for normal text. Black on cyan reaches about 16.7, while a
        // middle grey such as #808080 gets only about 3.1 and would fail.
        QVERIFY2(
            contrast(text, QColor(Qt::cyan)) >= 4.5,
            qPrintable(QStringLiteral("%1: %2 on cyan").arg(QLatin1String(name), text.name())));
    }
    QCoreApplication::processEvents();
    keepScreenshot(find<QWidget>(&window, "vacc")->parentWidget(),
                   QStringLiteral("disabled-panels"));
}

void DesktopTest::inputBoxesAreCyan_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"seedValue", "numRuns", "workplaceEntry", "errandEntry", "severityBaseValue"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void DesktopTest::inputBoxesAreCyan()
{
    QFETCH(QString, name);
    QVERIFY(QDir::setCurrent(folderWithInputs(QStringLiteral("work"))));
    MainWindow window;
    auto* box = find<QAbstractSpinBox>(&window, name.toLatin1());
    // Only the enabled states are compared; the text of disabled boxes is covered by
    // disabledInputsStayReadable(). The palette can be read without showing the window.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        QCOMPARE(box->palette().color(group, QPalette::Base), QColor(Qt::cyan));
}

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(DesktopTest)
#include "test_desktop.moc"
