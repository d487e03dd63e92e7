// The tutorial and information pages of the main window: their quoted texts,
// the explanatory paragraphs and the values of the model they quote, the
// images compiled into the program, and that every page can be read whole at
// the window's initial size.

#include "Messages.h"
#include "mainwindow.h"

#include "MessageLog.h"
#include "TestFolder.h"

#include "model/SimConstants.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

namespace {

// The exact client size the window must have once shown. windowKeepsItsInitialSize compares it
// directly, and wholePageReachable works out from it how much room a page gets, so a change of the
// form's size has to be made here too.
const QSize InitialSize(1154, 820);

// The images of the pages, by the label that shows them.
struct PageImage {
    // Both names are Qt object names: the page is looked up among the direct children of the
    // stacked widget, the label anywhere inside that page. The file is a bare name below
    // ":/Images/".
    const char* page;
    const char* label;
    const char* file;
};
// Two tests read this table. imagesAreCompiledIn takes it as the complete list of compiled images,
// so an image added to the resources without a row here fails, as does a row whose file is not
// compiled in. The odd spellings must stay as long as the form's object names and the file names
// carry them. Each label is also a test row's tag, so keep the labels distinct.
const PageImage PageImages[] = {
    {"mainPage", "virusImage", "VirusImage.png"},
    {"ReproNumber", "Illustration", "generationGraphic.png"},
    {"ReproNumber", "generation15graphic", "generationGraphic_1.5.png"},
    {"ReproNumber", "graph", "CompareByReproNumber.png"},
    {"Vaccination", "graph_VaccBoth", "compareByVaccination.png"},
    {"Vaccination", "graph_pandemicVaccOnly", "CompareByVaccPandemic.png"},
    {"Vaccination", "graphSeasonalOnly", "compareByVaccSeasonal.png"},
    {"Vaccination", "grap_justSeasonal", "CompareSeaonalbySeasonalVacc.png"},
    {"Antivirals", "graph_3", "compareByAV.png"},
    {"Abs_Hospitalzation", "graph_4", "compareByAbs.png"},
    {"ViralSheddingProfile", "label", "gammaSheddingGraph.png"},
    {"LocationModifiers", "locModGraph", "CompareByLocMod.png"},
    {"MichiganOutbreakPage", "pandemicMIgraph", "pandemic_unscaled_MI.png"},
    {"MichiganOutbreakPage", "seaonalMIgraph", "seasonal_unscaled_MI.png"},
};

// The text a user reads: rich text without its markup.
QString shownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QString text = label->text();
        // A label left at AutoText decides by itself whether its text is markup, and
        // mightBeRichText is Qt's own test for that, so the same decision is made here.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        // Blocks of the rich text, table cells among them, come out separated by newlines.
        // paragraphs and paragraphsQuoteTheModel each deal with those breaks in their own way.
        return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    // Any other kind of widget gives an empty string, which fails quotedTexts because each text
    // expected there is non-empty.
    return QString();
}

// The height a widget needs to show all of itself at its current width.
int neededHeight(const QWidget* widget)
{
    // The height of a word-wrapped label depends on its width: the narrower it is, the more lines
    // it takes. Its need is therefore asked for at the width the layout really gave it, while
    // other widgets have a fixed minimum.
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(widget->width());
    return widget->minimumSizeHint().height();
}

} // namespace

// Runs each check against one shared MainWindow. The slots ending in _data fill a table, and the
// slot of the same name then runs once per row, finding its widget through page() and onPage(). Qt
// Test calls the slots in the order they are declared. Just wholePageReachable switches pages, and
// it stands last, so the window's size is compared before any switch.
class PagesTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window so that, even without cleanupTestCase, the folder is destroyed
    // after it.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<MainWindow> m_window;
    // Exists from the construction of the test object, so it is in place before initTestCase
    // builds the window.
    MessageLog m_log;

    QWidget* page(const QString& name)
    {
        // The search for the page stops at direct children, so a widget of the same name nested
        // inside some page is not mistaken for the page itself.
        return m_window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))
            ->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    }
    // The widget named `name` on page `pageName`; null when it is not there.
    template <class T = QWidget> T* onPage(const QString& pageName, const QString& name)
    {
        QWidget* p = page(pageName);
        // Searching inside one page means that a widget moved to another page counts as absent; so
        // does one that is not a T.
        return p ? p->findChild<T*>(name) : nullptr;
    }
    void show(QWidget* p)
    {
        m_window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentWidget(p);
        // Lets the pending layout and resize events run. Sizes read straight after the switch
        // could still be those from before the page was laid out.
        QApplication::processEvents();
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void imagesAreCompiledIn();
    void imageLabelsShowTheirImage_data();
    void imageLabelsShowTheirImage();
    void quotedTexts_data();
    void quotedTexts();
    void paragraphs_data();
    void paragraphs();
    void paragraphsQuoteTheModel_data();
    void paragraphsQuoteTheModel();
    void windowKeepsItsInitialSize();
    void wholePageReachable_data();
    void wholePageReachable();
};

void PagesTest::initTestCase()
{
    // Closing the last window must not end the application while tests still run.
    QApplication::setQuitOnLastWindowClosed(false);
    m_folder = std::make_unique<TestFolder>();
    QVERIFY(m_folder->ok());

    // The pages only show content: one window serves every test.
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    // Wait until the window is really on screen, since the later tests read sizes and geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Anything logged while the window was built and shown fails here, with the messages as the
    // reason. A failure in initTestCase keeps the tests from running.
    QVERIFY2(m_log.messages().isEmpty(), qPrintable(m_log.messages().join(QStringLiteral("; "))));
}

void PagesTest::cleanupTestCase()
{
    // The reverse of the order of creation: the window goes while its folder still exists.
    m_window.reset();
    m_folder.reset();
}

// ---------------------------------------------------------------------------

void PagesTest::imagesAreCompiledIn()
{
    QStringList expected;
    for (const PageImage& image : PageImages)
        expected << QString::fromLatin1(image.file);
    expected.sort();
    QStringList compiled = QDir(QStringLiteral(":/Images")).entryList(QDir::Files);
    // QDir lists names without regard to case by default, while QStringList::sort puts capitals
    // first, "VirusImage.png" before "compareByAV.png". Both lists need the same sort or equal
    // sets would compare as different.
    compiled.sort();
    QCOMPARE(compiled, expected);
    // A matching name says nothing about the content; a pixmap that is not null shows that the
    // file could also be decoded.
    for (const QString& name : expected)
        QVERIFY2(!QPixmap(QStringLiteral(":/Images/") + name).isNull(), qPrintable(name));
}

void PagesTest::imageLabelsShowTheirImage_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("resource");
    // The tag is the label's name alone, which is enough because no label occurs twice in the
    // table.
    for (const PageImage& image : PageImages)
        QTest::newRow(image.label) << image.page << image.label
                                   << QStringLiteral(":/Images/") + QString::fromLatin1(image.file);
}

void PagesTest::imageLabelsShowTheirImage()
{
    QFETCH(QString, pageName);
    QFETCH(QString, labelName);
    QFETCH(QString, resource);
    auto* label = onPage<QLabel>(pageName, labelName);
    QVERIFY(label);
    const QPixmap expected(resource);
    // Without this check, and the one on the shown pixmap, two images that both failed to load
    // would compare as equal.
    QVERIFY(!expected.isNull());
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    QVERIFY(!shown.isNull());
    // Compared as images, pixel for pixel, so a label that was given a scaled copy of the file
    // would fail.
    QCOMPARE(shown.toImage(), expected.toImage());
}

void PagesTest::quotedTexts_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize"); // 0: the form's default font
    // Leaving out the point size gives 0, and quotedTexts then skips the font check for that row.
    const auto row = [](const char* pageName, const char* object, const char* text,
                        int pointSize = 0) {
        // The tag joins page and object, for example "mainPage runSim", so a failure names the
        // widget at once.
        QTest::addRow("%s %s", pageName, object) << pageName << object << text << pointSize;
    };
    row("mainPage", "EpivexTitle", "Flu EPIVEX", 16);
    row("mainPage", "runSim", "Run Simulation");
    row("mainPage", "MichiganOutbreak", "Michigan Simulation");
    row("mainPage", "tutorialButton", "Tutorial");

    row("MainTutorial", "SimHeader", "How The Simulation Works", 16);
    row("MainTutorial", "AbsButton", "Absenteeism/Hospitalization");
    row("MainTutorial", "AVbutton", "Antiviral Use");
    row("MainTutorial", "VaccinationStatus", "Vaccination Use");
    row("MainTutorial", "RNbuttom", "Reproduction Number");
    row("MainTutorial", "profileButton", "Viral Shedding Profile");
    row("MainTutorial", "locModButton", "Location Modifiers");
    // The adjacent literals form one string. quotedTexts compares it without tidying white space,
    // so the space at the end of each piece matters.
    row("MainTutorial", "referenceDesc",
        "Click the button below to see the list of references that support the logic and "
        "parameters behind the simulation.",
        12);
    row("MainTutorial", "references", "References");
    row("MainTutorial", "toMain", "To Main Menu");

    row("ReproNumber", "RNtitle", "Reproduction Number", 18);
    row("ReproNumber", "ThirdParagraph",
        "Notice that a higher Reproduction Number results in a faster spread of infection, making "
        "the curve peak both higher and sooner.",
        12);
    row("ReproNumber", "TryRunning",
        "Try running the simulation with different Reproduction Numbers.", 12);
    row("ReproNumber", "RNpandemicLabel", "Virus 1 Reproduction Number");
    row("ReproNumber", "RNseasonalLabel", "Virus 2 Reproduction Number");
    row("ReproNumber", "startSim", "Start Simulation");
    row("ReproNumber", "runStatus", "Status: Not running");
    row("ReproNumber", "toMainTutorial", "To Main Tutorial");

    row("Vaccination", "VaccinationLabel", "Vaccination Use", 16);
    row("Vaccination", "seasonaVaccDescr",
        "And here are the results of a simulation comparing no vaccination with just vaccination "
        "against low spreading (seasonal) virus.",
        12);
    row("Vaccination", "toMainTutorial_2", "To Main Tutorial");

    row("Antivirals", "AntiviralLabel", "Antiviral Use", 16);
    row("Antivirals", "fourthParagraph",
        "Notice that the use of antiviral therapy reduces the rate at which the infection spreads, "
        "and the peak of infection spread.",
        12);
    row("Antivirals", "toMainTutorial_3", "To Main Tutorial");

    row("Abs_Hospitalzation", "AbsTitle", "Absenteeism/Hospitalization", 16);
    row("Abs_Hospitalzation", "toMainTutorial_4", "To Main Tutorial");

    row("ViralSheddingProfile", "profileTitle", "Viral Shedding Profile", 16);
    row("ViralSheddingProfile", "toMainTutorial_5", "To Main Tutorial");

    row("LocationModifiers", "title_Location", "Location Modifiers", 16);
    row("LocationModifiers", "label_7",
        "Try running the simulation with different location values.", 12);
    row("LocationModifiers", "workplaceModLabel", "Workplace Modifier");
    row("LocationModifiers", "workplaceModUnit", "% Of Home");
    row("LocationModifiers", "errandModLabel", "Errand Modifier");
    row("LocationModifiers", "errandModUnit", "% Of Home");
    row("LocationModifiers", "startLocSim", "Start Simulation");
    // Lower-case "not" here, against "Not" in runStatus on the ReproNumber page. The comparison is
    // case-sensitive and both must stay as the form has them. No test in this class starts a
    // simulation, so both labels still show their first text.
    row("LocationModifiers", "locModRunStatus", "Status: not running");
    row("LocationModifiers", "toMainTutorial_6", "To Main Tutorial");

    row("MichiganOutbreakPage", "MIoutbreakTitle",
        "Simulations of an influenza epidemic in the state of Michigan, USA", 16);
    row("MichiganOutbreakPage", "toMainMenu", "To Main Menu");

    row("referencePage", "referenceTitle", "References", 16);
    row("referencePage", "toMainTutorial_7", "To Main Tutorial");

    row("RunSimPage", "SetParametersTitle", "Set Simulation Parameters", 16);
    row("RunSimPage", "toMainMenu_2", "To Main Menu");
}

void PagesTest::quotedTexts()
{
    QFETCH(QString, pageName);
    QFETCH(QString, object);
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    // Looked up as a plain QWidget because the rows mix labels and buttons; shownText sorts out
    // which it is.
    QWidget* widget = onPage(pageName, object);
    QVERIFY(widget);
    QCOMPARE(shownText(widget), text);
    if (pointSize)
        QCOMPARE(widget->font().pointSize(), pointSize);
}

void PagesTest::paragraphs_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("object");
    const auto row = [](const char* pageName, const char* object) {
        QTest::addRow("%s %s", pageName, object) << pageName << object;
    };
    row("mainPage", "IntroText");
    row("MainTutorial", "mainExplanation");
    // Object names are matched with their case: "FirstParagraph" here and "firstParagraph" on the
    // Antivirals page are different names, and the suffixed ones belong to other pages.
    for (const char* name : {"FirstParagraph", "SecondParagraph", "thirdPrargraph"})
        row("ReproNumber", name);
    for (const char* name : {"FirstParagraph_2", "SecondParagraph_2", "ThirdParagraph_2",
                             "FourthParagraph_2", "seasonalOnlyDescription"})
        row("Vaccination", name);
    for (const char* name : {"firstParagraph", "thirdParagraph"})
        row("Antivirals", name);
    for (const char* name : {"firstParagraph_2", "secondParagraph_2"})
        row("Abs_Hospitalzation", name);
    for (const char* name : {"firstParagraph_3", "secondParagraph_3"})
        row("ViralSheddingProfile", name);
    for (const char* name : {"firstParagraph_4", "secondParagraph_4"})
        row("LocationModifiers", name);
    for (const char* name : {"OutbreakDescription", "SeasonalIntro"})
        row("MichiganOutbreakPage", name);
    for (const char* name : {"label_6", "referenceNames"})
        row("referencePage", name);
}

// Every explanatory paragraph is written, wraps, and is set at 12 pt.
void PagesTest::paragraphs()
{
    QFETCH(QString, pageName);
    QFETCH(QString, object);
    auto* label = onPage<QLabel>(pageName, object);
    QVERIFY(label);
    // Runs of white space become one space, so line breaks and indentation do not help a text
    // reach the minimum length.
    const QString text = shownText(label).simplified();
    // Only the length is tested, not the wording: an empty or token text fails and is printed.
    QVERIFY2(text.size() >= 60, qPrintable(text));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->font().pointSize(), 12);
}

void PagesTest::paragraphsQuoteTheModel_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("quoted");

    // The window has loaded the model's constants; the pages must state them.
    const SimConstants& k = *SimConstants::instance();
    // Four significant digits without trailing zeros, which also hides the noise of a float: 0.7f
    // is about 0.69999999 as a double and comes out as "0.7".
    const auto number = [](float value) {
        return QString::number(static_cast<double>(value), 'g', 4);
    };
    // Turns a share into the form used on the pages: 0.45 becomes 45 and then "45%".
    const auto percent = [&](float share) { return number(share * 100.0f) + QLatin1Char('%'); };

    QStringList likelihoods;
    for (float share : k.vaccinationLikelihood)
        likelihoods << percent(share);
    QTest::newRow("vaccination likelihoods by age") << "Vaccination"
                                                    << "SecondParagraph_2" << likelihoods;
    // The opening bracket ties each value to the start of a number in the text: "(0.5" is not
    // found in "(10.5". There is no closing bracket, so words may follow the value.
    QTest::newRow("vaccine effects")
        << "Vaccination"
        << "FirstParagraph_2"
        << QStringList{"(" + number(k.vaccineTransmission), "(" + number(k.vaccineInfectiousness),
                       "(" + number(k.vaccineSeverity)};
    QTest::newRow("antiviral effects and coverage")
        << "Antivirals"
        << "firstParagraph"
        << QStringList{"(" + number(k.antiviralTransmission),
                       "(" + number(k.antiviralInfectiousness), "(" + number(k.antiviralSeverity),
                       percent(k.antiviralCoverage)};
    // Fixed texts, not taken from the constants: a change in the model does not change them. Each
    // joins an age group to the cell after it, as "0-5 years" and ".001%" become "0-5 years.001%"
    // once the newline between them is removed.
    QTest::newRow("hospitalization likelihoods by age")
        << "Abs_Hospitalzation"
        << "firstParagraph_2"
        << QStringList{"0-5 years.001%", "6-29 years.000429%", "30-63 years.001%",
                       "64 years and older.005%"};
    QTest::newRow("reproduction number example") << "ReproNumber"
                                                 << "SecondParagraph" << QStringList{"6 / 4 = 1.5"};
}

void PagesTest::paragraphsQuoteTheModel()
{
    QFETCH(QString, pageName);
    QFETCH(QString, object);
    QFETCH(QStringList, quoted);
    auto* label = onPage<QLabel>(pageName, object);
    QVERIFY(label);
    // Table cells follow each other without a break in the plain text.
    const QString text = shownText(label).remove(QLatin1Char('\n'));
    // Each part is searched for on its own, so their order in the paragraph is free.
    for (const QString& part : quoted)
        QVERIFY2(text.contains(part), qPrintable(part + " not in: " + text));
}

void PagesTest::windowKeepsItsInitialSize()
{
    QCOMPARE(m_window->size(), InitialSize);
}

void PagesTest::wholePageReachable_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<bool>("scrolls");
    for (const char* name :
         {"MainTutorial", "ReproNumber", "Vaccination", "Antivirals", "Abs_Hospitalzation",
          "ViralSheddingProfile", "LocationModifiers", "MichiganOutbreakPage", "RunSimPage"})
        QTest::newRow(name) << name << true;
    // These two pages must have no scroll area of their own; the test fails if one is added
    // without changing the flag here.
    QTest::newRow("mainPage") << "mainPage" << false;
    QTest::newRow("referencePage") << "referencePage" << false;
}

// At the window's initial size each page either scrolls over content laid out
// at full height, or shows all of it at once; no widget is squeezed or cut off.
void PagesTest::wholePageReachable()
{
    QFETCH(QString, pageName);
    QFETCH(bool, scrolls);
    QWidget* p = page(pageName);
    QVERIFY(p);
    // The page has to be the current one to be laid out at its real size.
    show(p);
    // The room a page has in a window of the initial size, whatever size the
    // window took: a page that needs more would have made it grow.
    const QSize room = InitialSize - (m_window->size() - p->size());
    // What surrounds the page is the window's size less the page's, and it is the same however far
    // the window grew. Say a page is 780 high in a window of 820: 40 are taken and the room is
    // 780. Had the window grown to 860 with a page of 820, 40 would still be taken and the room
    // still 780, so a need of 820 fails.
    const QSize needed = p->minimumSizeHint();
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QStringLiteral("needs %1 x %2").arg(needed.width()).arg(needed.height())));

    // Only a scroll area directly on the page counts, as it is the one that carries the whole
    // content.
    auto* scroll = p->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(scroll != nullptr, scrolls);
    QWidget* content = p;
    if (scrolls) {
        // A resizable area fits its content to the viewport but not below the content's minimum
        // size; that is what leaves the content at full height and lets it scroll.
        QVERIFY(scroll->widgetResizable());
        content = scroll->widget();
        QVERIFY(content);
        // Only the width is checked for the content as a whole; heights are checked widget by
        // widget below.
        QVERIFY(content->width() >= content->minimumSizeHint().width());
    }
    int checked = 0;
    // Every text and image: labels and buttons.
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        // Visibility is asked relative to the content, so a label scrolled out of view is still
        // checked, while one hidden on purpose is skipped along with its unused geometry.
        if (!widget->isVisibleTo(content) ||
            !(qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)))
            continue;
        // The search goes through all levels, so the parent may be a box inside the content. A
        // widget's geometry is in its parent's coordinates and must be held against that parent's
        // rectangle.
        const QWidget* parent = widget->parentWidget();
        const QString what = widget->objectName() + QLatin1String(" in ") + parent->objectName();
        // For example, a label at y 190 and 20 high in a parent 200 high reaches past the lower
        // edge and fails.
        QVERIFY2(parent->rect().contains(widget->geometry()), qPrintable(what + " cut off"));
        QVERIFY2(widget->height() >= neededHeight(widget), qPrintable(what + " squeezed"));
        QVERIFY2(widget->width() >= widget->minimumSizeHint().width(),
                 qPrintable(what + " squeezed"));
        ++checked;
    }
    // A page on which no label or button was found would otherwise pass without a single check.
    QVERIFY(checked > 0);
}

// Supplies main with a QApplication. The moc file is included below because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(PagesTest)
#include "test_pages.moc"
