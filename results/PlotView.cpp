#include "PlotView.h"
#include "ui_PlotView.h"

#include <algorithm>
#include <array>

namespace {

// Curve colours by position in the list; a ninth curve would be black again.
constexpr std::array<Qt::GlobalColor, 8> CurveColours{
    Qt::black, Qt::blue, Qt::red, Qt::darkGreen, Qt::gray, Qt::magenta, Qt::cyan, Qt::yellow};

} // namespace

PlotView::PlotView(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::PlotView>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PlotView::~PlotView() = default;

void PlotView::plotResults(QVector<SavedResult> results)
{
    int length = 0;
    for (const SavedResult& result : results)
        length = std::max(length, result.values.size());
    // Series of batches with fewer days end early; they are drawn as no new
    // infections for the rest of the longest one.
    for (SavedResult& result : results)
        result.values.resize(length);

    QVector<double> days(length);
    for (int j = 0; j < length; ++j)
        days[j] = j + 1.0;

    QCustomPlot* chart = ui->graph;
    chart->clearGraphs();
    for (int i = 0; i < results.size(); ++i) {
        QCPGraph* curve = chart->addGraph();
        curve->setData(days, results[i].values);
        curve->setName(results[i].name);
        setGraphPen(i);
    }
    chart->legend->setVisible(true);
    chart->xAxis->setLabel(QStringLiteral("Day"));
    chart->yAxis->setLabel(QStringLiteral("Daily Number of Newly Infected"));
    chart->rescaleAxes();
    chart->replot();
}

void PlotView::setGraphPen(int index)
{
    const bool listed = index >= 0 && index < int(CurveColours.size());
    ui->graph->graph(index)->setPen(QPen(QColor(listed ? CurveColours[size_t(index)] : Qt::black)));
}
