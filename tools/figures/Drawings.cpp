/*
 * Draws illustrations as PNG files: a virus particle, an example of infection over three
 * generations, the reproduction number estimated from it, and a bar chart of virus shedding. The
 * first three are painted on a QImage, where later shapes cover earlier ones, so the order of
 * drawing matters; the chart is laid out and saved by QCustomPlot. Both generation drawings share
 * the colours, the layout helpers and secondGeneration. readSheddingProfile fills a list in the
 * form drawSheddingProfile takes, with day 1 at index 0.
 */
#include "Drawings.h"

#include <qcustomplot.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>

namespace {

bool saveImage(const QImage& image, const QString& path, QString* error)
{
    if (image.save(path, "PNG"))
        return true;
    *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

// The fill is needed because a new QImage has uninitialised pixels.
QImage whiteCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

QFont textFont(int pointSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The size is set in pixels, despite the parameter's name, so text keeps its proportion to the
    // fixed canvas whatever the screen resolution.
    font.setPixelSize(pointSize);
    font.setBold(bold);
    return font;
}

// A person as a head and shoulders, centred on `centre`, filled with `colour`.
void drawPerson(QPainter& p, QPointF centre, const QColor& colour)
{
    p.setPen(QPen(colour.darker(150), 1.5));
    p.setBrush(colour);
    // The head spans 16 to 2 above the centre. The body below it is 26 wide, its curve peaking 1.5
    // below the centre and its base lying 15 below, so a person takes about 31 in height.
    p.drawEllipse(QPointF(centre.x(), centre.y() - 9), 7, 7);
    QPainterPath body;
    body.moveTo(centre.x() - 13, centre.y() + 15);
    body.cubicTo(centre.x() - 13, centre.y() - 3, centre.x() + 13, centre.y() - 3, centre.x() + 13,
                 centre.y() + 15);
    body.closeSubpath();
    p.drawPath(body);
}

// An arrow from the right side of one person to the left side of another.
void drawInfection(QPainter& p, QPointF from, QPointF to)
{
    // A body reaches 13 to each side of its centre, so these offsets leave a gap of 7 after the
    // infector and 9 before the infected.
    const QPointF a(from.x() + 20, from.y() + 2);
    const QPointF b(to.x() - 22, to.y() + 2);
    p.setPen(QPen(QColor(90, 90, 90), 1.6));
    p.drawLine(a, b);
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
    const double head = 9;
    // The head's two back corners lie 9 from the tip, turned 0.4 radians to either side of the
    // line, so the head follows any slope.
    const QPointF left(b.x() - head * std::cos(angle - 0.4), b.y() - head * std::sin(angle - 0.4));
    const QPointF right(b.x() - head * std::cos(angle + 0.4), b.y() - head * std::sin(angle + 0.4));
    p.setBrush(QColor(90, 90, 90));
    p.drawPolygon(QPolygonF({b, left, right}));
}

// `count` positions spread evenly over [top, bottom] at `x`.
QVector<QPointF> column(double x, int count, double top, double bottom)
{
    QVector<QPointF> points;
    // Each point sits in the middle of its equal slot: 2 points over 80 to 370 have a step of 145
    // and land at 152.5 and 297.5. Six points are about 48 apart, enough for a person's height.
    const double step = (bottom - top) / count;
    for (int i = 0; i < count; ++i)
        points.append(QPointF(x, top + step * (i + 0.5)));
    return points;
}

void drawHeading(QPainter& p, double x, double y, const QString& title, const QString& subtitle)
{
    p.setPen(Qt::black);
    p.setFont(textFont(17, true));
    p.drawText(QRectF(x - 110, y, 220, 24), Qt::AlignCenter, title);
    p.setFont(textFont(14));
    p.drawText(QRectF(x - 110, y + 24, 220, 20), Qt::AlignCenter, subtitle);
}

// Index 0 is generation 1; sharing the array gives a generation the same colour in both drawings.
const QColor generationColours[] = {QColor(180, 30, 30), QColor(235, 110, 40),
                                    QColor(245, 185, 60)};

// Who infects how many in the example: generation 1 infects {2, 2}, generation 2
// infects {2, 2, 1, 1}.
const QVector<int> firstGeneration = {2, 2};
// One entry per person of generation 2, so its length must equal the sum of firstGeneration (4),
// and its own sum must equal the 6 points drawn for generation 3.
const QVector<int> secondGeneration = {2, 2, 1, 1};

// Arrows from each infector to its share of the next column, in order.
void drawGenerationStep(QPainter& p, const QVector<QPointF>& from, const QVector<int>& infects,
                        const QVector<QPointF>& to)
{
    // Runs on across infectors, so nobody is infected twice: with {2, 2, 1, 1} the third infector
    // gets to[4] and the fourth to[5]. `infects` needs an entry for each point of `from`, and its
    // sum must not exceed the size of `to`.
    int next = 0;
    for (int i = 0; i < from.size(); ++i)
        for (int k = 0; k < infects[i]; ++k)
            drawInfection(p, from[i], to[next++]);
}

} // namespace

bool drawVirus(const QString& path, QString* error)
{
    QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(160, 160);
    const double radius = 100;

    // Surface proteins: two kinds, alternating, as stalks with a knob or a cross.
    const int spikes = 24;
    // An even number of spikes keeps the two kinds alternating where the ring closes. Stalks start
    // at 96, inside the disc of radius 100 painted later, which hides their inner ends. Knobs
    // reach 138 + 9 = 147 from the centre, within the 160 available.
    for (int i = 0; i < spikes; ++i) {
        const double a = 2 * M_PI * i / spikes;
        const QPointF dir(std::cos(a), std::sin(a));
        const QPointF base = c + dir * (radius - 4);
        const QPointF tip = c + dir * (radius + 38);
        const bool knob = i % 2 == 0;
        const QColor colour = knob ? QColor(200, 40, 60) : QColor(40, 90, 180);
        p.setPen(QPen(colour.darker(120), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(base, tip);
        p.setBrush(colour);
        p.setPen(QPen(colour.darker(150), 1.5));
        if (knob) {
            p.drawEllipse(tip, 9, 9);
        } else {
            // The outward direction turned by a right angle and scaled to 9, which makes a
            // crossbar 18 long at the tip.
            const QPointF side(-dir.y() * 9, dir.x() * 9);
            p.setPen(QPen(colour.darker(120), 5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(tip - side, tip + side);
        }
    }

    // Moving the gradient's centre up and left puts the highlight there, as if lit from that side.
    QRadialGradient shade(c - QPointF(30, 30), radius * 1.4);
    shade.setColorAt(0, QColor(255, 235, 170));
    shade.setColorAt(0.6, QColor(240, 170, 70));
    shade.setColorAt(1, QColor(190, 100, 30));
    p.setBrush(shade);
    p.setPen(QPen(QColor(150, 80, 20), 3));
    p.drawEllipse(c, radius, radius);

    // The segmented genome inside, as short curled strands.
    p.setPen(QPen(QColor(120, 40, 90), 4, Qt::SolidLine, Qt::RoundCap));
    // Without this, drawPath would fill the strands with the disc's gradient.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * M_PI * i / 8 + 0.3;
        const QPointF start = c + QPointF(std::cos(a), std::sin(a)) * 48;
        QPainterPath strand(start);
        // Each strand starts 48 from the centre and runs 55% of the way in, ending about 21.6 from
        // it, so the strands never meet in the middle. The control points lie on opposite sides of
        // that line, which bends it into an S.
        const QPointF towards = (c - start) * 0.55;
        const QPointF side(-towards.y() * 0.5, towards.x() * 0.5);
        strand.cubicTo(start + towards * 0.3 + side, start + towards * 0.7 - side, start + towards);
        p.drawPath(strand);
    }
    // Painting ends before the image is saved, as the painter holds it as its device until then.
    p.end();
    return saveImage(image, path, error);
}

bool drawGenerations(const QString& path, QString* error)
{
    QImage image = whiteCanvas(760, 400);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Columns are 250 apart and headings 220 wide, so neighbouring headings stay clear of each
    // other.
    const double xs[] = {130, 380, 630};
    const QVector<QPointF> g1 = column(xs[0], 2, 80, 370);
    const QVector<QPointF> g2 = column(xs[1], 4, 80, 370);
    const QVector<QPointF> g3 = column(xs[2], 6, 80, 370);
    drawHeading(p, xs[0], 10, QStringLiteral("Generation 1"),
                QStringLiteral("initially infected: 2"));
    drawHeading(p, xs[1], 10, QStringLiteral("Generation 2"),
                QStringLiteral("infected by generation 1: 4"));
    drawHeading(p, xs[2], 10, QStringLiteral("Generation 3"),
                QStringLiteral("infected by generation 2: 6"));

    // Arrows go first so that the people are painted over them. The column sizes 2, 4 and 6 and
    // the numbers in the headings are fixed here and must change together with the two infection
    // lists.
    drawGenerationStep(p, g1, firstGeneration, g2);
    drawGenerationStep(p, g2, secondGeneration, g3);
    for (const QPointF& pt : g1)
        drawPerson(p, pt, generationColours[0]);
    for (const QPointF& pt : g2)
        drawPerson(p, pt, generationColours[1]);
    for (const QPointF& pt : g3)
        drawPerson(p, pt, generationColours[2]);
    p.end();
    return saveImage(image, path, error);
}

bool drawGenerationEstimate(const QString& path, QString* error)
{
    QImage image = whiteCanvas(760, 400);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const double x2 = 170, x3 = 430;
    const QVector<QPointF> g2 = column(x2, 4, 80, 370);
    const QVector<QPointF> g3 = column(x3, 6, 80, 370);
    drawHeading(p, x2, 10, QStringLiteral("Generation 2"), QStringLiteral("4 people"));
    drawHeading(p, x3, 10, QStringLiteral("Generation 3"), QStringLiteral("6 people"));

    drawGenerationStep(p, g2, secondGeneration, g3);
    p.setFont(textFont(14));
    for (int i = 0; i < g2.size(); ++i) {
        drawPerson(p, g2[i], generationColours[1]);
        // drawPerson leaves its outline pen set, so black is chosen again for each label. The
        // label's box ends 25 left of the centre, clear of the body.
        p.setPen(Qt::black);
        p.drawText(QRectF(g2[i].x() - 150, g2[i].y() - 10, 125, 24),
                   Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("infects %1").arg(secondGeneration[i]));
    }
    for (const QPointF& pt : g3)
        drawPerson(p, pt, generationColours[2]);

    // The estimate: people of generation 3 per person of generation 2.
    const QRectF box(530, 150, 210, 100);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(QColor(245, 245, 250));
    p.drawRoundedRect(box, 10, 10);
    p.setPen(Qt::black);
    p.setFont(textFont(15));
    p.drawText(box.adjusted(0, 10, 0, -55), Qt::AlignCenter, QStringLiteral("Reproduction number"));
    p.setFont(textFont(22, true));
    // Fixed text, not computed: it must agree with the 6 and 4 points above and with
    // secondGeneration.
    p.drawText(box.adjusted(0, 45, 0, -8), Qt::AlignCenter, QStringLiteral("6 / 4 = 1.5"));
    p.end();
    return saveImage(image, path, error);
}

bool readSheddingProfile(const QString& path, QVector<double>* shares, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QTextStream in(&file);
    shares->clear();
    // Expects days 0 to 10 in order, separated by any whitespace; what follows them is not read.
    // Day 0 must be present and valid but is not stored, so success gives ten shares. After a bad
    // record *shares holds only the days before it.
    for (int expected = 0; expected <= 10; ++expected) {
        int day = -1;
        double share = -1;
        in >> day >> share;
        if (in.status() != QTextStream::Ok || day != expected || share < 0 || share > 1) {
            *error = QStringLiteral("%1: record %2 is not \"%3 share\"")
                         .arg(path)
                         .arg(expected + 1)
                         .arg(expected);
            return false;
        }
        if (day >= 1)
            shares->append(share);
    }
    return true;
}

bool drawSheddingProfile(const QVector<double>& shares, const QString& sourceName,
                         const QString& path, QString* error)
{
    QCustomPlot plot;
    plot.setAntialiasedElements(QCP::aeAll);
    QVector<double> days, percent;
    double top = 0;
    // `top` must be final before the labels are placed, as their gap above the bars is a fraction
    // of it.
    for (int i = 0; i < shares.size(); ++i) {
        days.append(i + 1);
        percent.append(shares[i] * 100);
        top = std::max(top, shares[i] * 100);
    }
    // The plot owns the bars, labels and title created with new here and deletes them when it goes
    // out of scope.
    QCPBars* bars = new QCPBars(plot.xAxis, plot.yAxis);
    bars->setData(days, percent, true);
    bars->setWidth(0.7);
    bars->setPen(QPen(QColor(20, 60, 140), 1.2));
    bars->setBrush(QColor(70, 130, 210));

    for (int i = 0; i < percent.size(); ++i) {
        QCPItemText* value = new QCPItemText(&plot);
        value->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        value->position->setCoords(days[i], percent[i] + top * 0.015);
        // Small shares get a second decimal: 0.25 is shown as 25.0, and 0.004 as 0.40.
        value->setText(percent[i] >= 1 ? QString::number(percent[i], 'f', 1)
                                       : QString::number(percent[i], 'f', 2));
    }

    // Moves the chart down a row, leaving cell (0, 0) free for the title.
    plot.plotLayout()->insertRow(0);
    QFont titleFont = plot.font();
    titleFont.setPointSize(10);
    plot.plotLayout()->addElement(
        0, 0,
        new QCPTextElement(&plot,
                           QStringLiteral("Share of the virus shed on each day of illness\n"
                                          "H1N1 profile, symptomatic infection (%1)")
                               .arg(sourceName),
                           titleFont));
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(1);
    plot.xAxis->setTicker(ticker);
    // Bars are 0.7 wide, so the first spans 0.65 to 1.35 and the range leaves a margin at both
    // ends. The extra 12% in height below makes room for the label on the tallest bar.
    plot.xAxis->setRange(0.4, shares.size() + 0.6);
    plot.yAxis->setRange(0, top * 1.12);
    plot.xAxis->setLabel(QStringLiteral("Day of illness"));
    plot.yAxis->setLabel(QStringLiteral("Percent of the total virus shed"));
    if (!plot.savePng(path, 640, 400)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
