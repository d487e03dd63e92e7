// The comparison chart: colours by list position, padding of short series,
// day 0 at x = 1, legend entries.

#include "DialogTestSupport.h"
#include "results/PlotView.h"

#include <QtTest>

namespace {

QCustomPlot* chartOf(PlotView& view)
{
    return view.findChild<QCustomPlot*>(QStringLiteral("graph"));
}

QVector<double> ramp(int length, double first)
{
    QVector<double> values(length);
    for (int j = 0; j < length; ++j)
        values[j] = first + j;
    return values;
}

} // namespace

class TestPlotView : public QObject {
    Q_OBJECT

private slots:
    void coloursFollowTheListPosition();
    void shortSeriesArePaddedWithZeros();
};

void TestPlotView::coloursFollowTheListPosition()
{
    // More curves than colours: the ninth is black again.
    QVector<SavedResult> results;
    for (int i = 0; i < 9; ++i)
        results.append({QStringLiteral("Row %1").arg(i + 1), {double(i)}, true});
    PlotView view;
    view.plotResults(results);

    const QVector<QColor> colours{Qt::black,   Qt::blue, Qt::red,    Qt::darkGreen, Qt::gray,
                                  Qt::magenta, Qt::cyan, Qt::yellow, Qt::black};
    const QVector<Curve> curves = curvesOf(chartOf(view));
    QCOMPARE(curves.size(), colours.size());
    for (int i = 0; i < curves.size(); ++i) {
        QCOMPARE(curves[i].name, results[i].name);
        QCOMPARE(curves[i].pen.color(), colours[i]);
        QCOMPARE(curves[i].pen.style(), Qt::SolidLine);
        QCOMPARE(curves[i].pen.widthF(), 1.0);
    }
}

void TestPlotView::shortSeriesArePaddedWithZeros()
{
    // A batch of 125 days, one of 200 days, a file without data, and two plot
    // names alike. The first values are day 0 and must sit at x = 1.
    const QVector<double> short126 = ramp(126, 5.0);
    const QVector<double> long201 = ramp(201, 1000.0);
    PlotView view;
    view.plotResults({{"Same", short126, true}, {"Same", long201, true}, {"Empty", {}, true}});

    QCustomPlot* chart = chartOf(view);
    const QVector<Curve> curves = curvesOf(chart);
    QCOMPARE(curves.size(), 3);
    const QVector<double> days = ramp(201, 1.0);
    for (const Curve& curve : curves)
        QCOMPARE(curve.keys, days);

    QCOMPARE(curves[0].values.mid(0, 126), short126);
    QCOMPARE(curves[0].values.mid(126), QVector<double>(75, 0.0));
    QCOMPARE(curves[0].values.first(), 5.0);
    QCOMPARE(curves[1].values, long201);
    QCOMPARE(curves[2].values, QVector<double>(201, 0.0));

    // Every curve has its legend entry, names repeated as given.
    QVERIFY(chart->legend->visible());
    QCOMPARE(chart->legend->itemCount(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(chart->legend->hasItemWithPlottable(chart->graph(i)));
    QCOMPARE(curves[0].name, QStringLiteral("Same"));
    QCOMPARE(curves[1].name, QStringLiteral("Same"));

    QCOMPARE(chart->xAxis->label(), QStringLiteral("Day"));
    QCOMPARE(chart->yAxis->label(), QStringLiteral("Daily Number of Newly Infected"));
    QCOMPARE(chart->xAxis->range().lower, 1.0);
    QCOMPARE(chart->xAxis->range().upper, 201.0);
    QCOMPARE(chart->yAxis->range().lower, 0.0);
    QCOMPARE(chart->yAxis->range().upper, 1200.0);
}

QTEST_MAIN(TestPlotView)
#include "tst_plotview.moc"
