// The planner's brief from the runner: every figure of its grid is the
// summary's, its comparison is the one the runner prints, the page is valid
// HTML that holds its pictures, and the PDF is one whose first page renders.
#include "RunnerFolder.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The `# name,value` lines of a CSV table, by name (the value unquoted).
QMap<QString, QString> hashLines(const QByteArray& table)
{
    QMap<QString, QString> lines;
    for (const QByteArray& raw : table.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QLatin1String("# ")))
            break;
        const int comma = line.indexOf(QLatin1Char(','));
        QString value = line.mid(comma + 1);
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value =
                value.mid(1, value.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        lines.insert(line.mid(2, comma - 2), value);
    }
    return lines;
}

// The grid's cells: scenario letter and key -> text.
QMap<QString, QString> gridOf(const QString& html)
{
    QMap<QString, QString> cells;
    static const QRegularExpression cell(
        QStringLiteral("<td class=\"figure\" data-scenario=\"([A-Z])\" data-key=\"([a-z_]+)\">"
                       "([^<]*)</td>"));
    for (auto it = cell.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        cells.insert(m.captured(1) + QLatin1Char('/') + m.captured(2), m.captured(3));
    }
    return cells;
}

} // namespace

class BriefTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void figuresAreTheSummarys();
    void pageIsValidHtmlWithItsPictures();
    void pdfRendersItsFirstPage();
    void badNameIsRefusedBeforeTheBatch();

private:
    RunnerFolder m_folder;
    QString m_stdout;
};

// An earlier batch without vaccination, then one with it held against it:
// both briefs, the tables and what the runner printed.
void BriefTest::initTestCase()
{
    const QStringList common{"--runs", "4", "--days", "30", "--absenteeism", "hosp", "--quiet"};
    QCOMPARE(
        m_folder.run(common + QStringList{"--csv", "a.csv", "--outcomes", "a-out.csv"}).exitCode,
        0);
    const QStringList second =
        common +
        QStringList{"--vaccinate",  "both",  "--vaccinate-from",   "5",         "--paired-draws",
                    "--compare-to", "a.csv", "--compare-outcomes", "a-out.csv", "--csv",
                    "b.csv"};
    const auto html = m_folder.run(second + QStringList{"--report", "brief.html"});
    QCOMPARE(html.exitCode, 0);
    m_stdout = html.out;
    QCOMPARE(m_folder.run(second + QStringList{"--report", "brief.pdf"}).exitCode, 0);
}

void BriefTest::figuresAreTheSummarys()
{
    const QString html = QString::fromUtf8(m_folder.read(QStringLiteral("brief.html")));
    const QMap<QString, QString> grid = gridOf(html);
    int compared = 0;
    for (const auto& [letter, table] : {std::pair{"A", "a.csv"}, std::pair{"B", "b.csv"}}) {
        const QMap<QString, QString> lines = hashLines(m_folder.read(QLatin1String(table)));
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (!it.key().startsWith(QLatin1String("outcome_")) || it.key() == "outcome_runs" ||
                it.key() == "outcome_beds_per_100k")
                continue;
            // "median (10th to 90th) [lowest to highest]": the brief gives the first two.
            const QString expected = it.value().section(QStringLiteral(" ["), 0, 0);
            const QString key = QLatin1String(letter) + QLatin1Char('/') + it.key().mid(8);
            QVERIFY2(grid.contains(key), qPrintable(key));
            QCOMPARE(grid.value(key), expected);
            ++compared;
        }
    }
    QCOMPARE(compared, 2 * 9);
    QCOMPARE(grid.size(), 2 * 9);

    // What B averted, as the runner printed it run by run against A.
    static const QRegularExpression printed(QStringLiteral(
        "^  (People infected|Symptomatic cases|Hospital admissions|Peak beds in use|Workdays "
        "lost) +(\\S+ \\(\\S+ to \\S+\\)); per 100,000 people (\\S+ \\(\\S+ to \\S+\\));"));
    int rows = 0;
    for (const QString& line : m_stdout.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = printed.match(line);
        if (!m.hasMatch())
            continue;
        const QString row = QStringLiteral("<tr><th>%1</th><td class=\"figure\">%2</td>"
                                           "<td class=\"figure\">%3</td>")
                                .arg(m.captured(1), m.captured(2), m.captured(3));
        QVERIFY2(html.contains(row), qPrintable(row));
        ++rows;
    }
    QCOMPARE(rows, 5);
    // The scenarios in words, and the same people on both sides.
    QVERIFY(html.contains("vaccination against both viruses from day 5;"));
    QVERIFY(html.contains("Paired draws."));
    QVERIFY(!html.contains("Careful"));
}

void BriefTest::pageIsValidHtmlWithItsPictures()
{
    const QByteArray html = m_folder.read(QStringLiteral("brief.html"));
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    // Every picture is inside the page: the one file is the whole brief.
    const int pictures = html.count("<img src=\"data:image/png;base64,");
    QVERIFY2(pictures >= 4, qPrintable(QString::number(pictures)));
    QCOMPARE(html.count("<img "), pictures);
    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    if (tidy.isEmpty())
        QSKIP("tidy is not installed (the README's test command installs it)");
    QProcess p;
    p.start(tidy, {"-q", "-e", m_folder.path(QStringLiteral("brief.html"))});
    QVERIFY(p.waitForFinished(60000));
    // 0: clean, 1: warnings only, 2: errors.
    QVERIFY2(p.exitCode() < 2, p.readAllStandardError().constData());
}

void BriefTest::pdfRendersItsFirstPage()
{
    const QByteArray pdf = m_folder.read(QStringLiteral("brief.pdf"));
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    const QString render = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (render.isEmpty())
        QSKIP("pdftoppm is not installed (the README's test command installs it)");
    QProcess p;
    p.start(render,
            {"-r", "40", "-f", "1", "-l", "1", "-png", m_folder.path(QStringLiteral("brief.pdf")),
             m_folder.path(QStringLiteral("page"))});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QImage page;
    for (const QString& name : QDir(m_folder.dir.path()).entryList({"page*.png"}))
        page.load(m_folder.path(name));
    QVERIFY(!page.isNull());
    QVERIFY(page.height() > page.width()); // an upright page
    // Something is printed on it: not every pixel is white.
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
}

void BriefTest::badNameIsRefusedBeforeTheBatch()
{
    RunnerFolder folder;
    const auto r = folder.run({"--report", "brief.docx", "--quiet"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(".html or .pdf"), qPrintable(r.err));
    QVERIFY(!QFile::exists(folder.path(QStringLiteral("Run_no0_output_general_stats.txt"))));
}

QTEST_GUILESS_MAIN(BriefTest)
#include "tst_brief.moc"
