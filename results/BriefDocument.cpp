/*
 * Draws a brief's plots off screen and writes the brief as an HTML page or a PDF, chosen by the
 * file name's ending. Both forms take their text from briefHtml and differ in how a picture is
 * named: a data URI inside the page, or a resource registered with the text document. The result
 * is built in memory and then passed to writeWholeFile, so a failure while building leaves the
 * target untouched.
 */
#include "BriefDocument.h"

#include "ResultPlots.h"

#include "model/WholeFile.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <qcustomplot.h>

namespace {

const QColor ScenarioColours[] = {QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 128, 0),
                                  QColor(150, 0, 150), QColor(0, 130, 130), QColor(160, 100, 0)};

QColor colourOf(int i)
{
    // Colours repeat after the sixth: index 7 gives 7 % 6 = 1, the same as index 1.
    return ScenarioColours[static_cast<std::size_t>(i) % std::size(ScenarioColours)];
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool endsWith(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

} // namespace

bool isBriefName(const QString& path)
{
    // The same endings that writeBrief accepts, so the two must change together. Case does not
    // matter: "Report.PDF" counts.
    return endsWith(path, ".html") || endsWith(path, ".htm") || endsWith(path, ".pdf");
}

QImage briefPlotImage(const BriefPlot& p, int width, int height)
{
    QCustomPlot plot;
    plot.resize(width, height);
    plot.setBackground(Qt::white);
    for (const BriefLine& line : p.lines) {
        const QColor colour = colourOf(line.colour);
        // A band needs a lower and an upper value for each day, so bounds of unequal length are
        // left out and the mean line is drawn alone. The band goes in before its line and stays
        // out of the legend, which names the line once.
        if (!line.low.empty() && line.low.size() == line.high.size()) {
            DailyBand band;
            band.lower = line.low;
            band.upper = line.high;
            ResultPlots::addBand(&plot, band, colour, QString())->removeFromLegend();
        }
        QCPGraph* g = plot.addGraph();
        ResultPlots::setDailyData(g, line.mean);
        g->setPen(QPen(colour, 1.5, line.dashed ? Qt::DashLine : Qt::SolidLine));
        g->setName(line.name);
    }
    // A negative capacity means there is none to draw; zero still gets its dotted line.
    if (p.capacity >= 0) {
        QCPGraph* beds = plot.addGraph();
        beds->setData(QVector<double>{0, double(p.days)}, QVector<double>{p.capacity, p.capacity});
        beds->setPen(QPen(Qt::black, 1.5, Qt::DotLine));
        beds->setName(p.capacityName);
    }
    plot.xAxis->setLabel(QStringLiteral("Day"));
    plot.yAxis->setLabel(p.yLabel);
    plot.legend->setVisible(true);
    plot.rescaleAxes();
    // Replaces the fitted range: the axis starts at day 0 and is at least one day wide, even when
    // `days` is 0.
    plot.xAxis->setRange(0, std::max(1, p.days));
    // The vertical axis starts at zero with 5 % of room on top, so a fitted upper end of 200
    // becomes 210. An upper end at or below zero would leave no usable range, hence 0 to 1.
    if (plot.yAxis->range().upper <= 0)
        plot.yAxis->setRange(0, 1);
    else
        plot.yAxis->setRange(0, plot.yAxis->range().upper * 1.05);
    return plot.toPixmap(width, height).toImage();
}

bool writeBrief(const Brief& brief, const QString& path, QString* error)
{
    const bool html = endsWith(path, ".html") || endsWith(path, ".htm");
    if (!html && !endsWith(path, ".pdf")) {
        if (error)
            *error = QStringLiteral("a report's name ends in .html or .pdf");
        return false;
    }
    // images[i] belongs to brief.plots[i]; both forms look pictures up by that index.
    std::vector<QImage> images;
    for (const BriefPlot& p : brief.plots)
        images.push_back(briefPlotImage(p, 960, 480));

    if (html) {
        // One file that stands alone: the pictures are in the page.
        const QString page = briefHtml(brief, [&](int i) {
            return QStringLiteral("data:image/png;base64,") +
                   QString::fromLatin1(pngOf(images[std::size_t(i)]).toBase64());
        });
        return writeWholeFile(path, page.toUtf8(), error);
    }

    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    // These names must match the ones the callback below puts into the HTML, and are registered
    // before setHtml so that the document can find them.
    for (std::size_t i = 0; i < images.size(); ++i)
        document.addResource(QTextDocument::ImageResource,
                             QUrl(QStringLiteral("figure-%1.png").arg(i)), images[i]);
    document.setHtml(briefHtml(
        brief, [](int i) { return QStringLiteral("figure-%1.png").arg(i); }, 620));
    QByteArray bytes;
    {
        // The block ends the writer, then its buffer, before `bytes` is examined.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(brief.title);
        writer.setCreator(QStringLiteral("Flu EPIVEX %1").arg(brief.version));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("the PDF could not be made");
        return false;
    }
    return writeWholeFile(path, bytes, error);
}
