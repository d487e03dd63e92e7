#pragma once

// Small helpers for the dialog tests: a stand-in for the main window, a way
// to deal with a modal dialog while its exec() runs, and the curves of a chart.

#include "results/ResultsSource.h"
#include "results/SeriesSidecar.h"

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <QWidget>

#include <qcustomplot.h>

#include <functional>
#include <memory>

// The main window as the dialogs see it.
class FakeResults : public ResultsSource {
public:
    QVector<double> getVirus1Series() const override { return virus1; }
    QVector<double> getVirus2Series() const override { return virus2; }
    QVector<double> getTotalSeries() const override { return total; }
    QString getSavedDataPath() const override { return folder; }
    int getSheddingProfile() const override { return profile; }
    bool describeSeries(SeriesSidecar& out) const override
    {
        if (described)
            out = sidecar;
        return described;
    }

    QString suggestedLabel() const override { return label; }
    bool shownMeasure(QString& name, QString& shownLabel, QVector<double>& series) const override
    {
        if (measure.isEmpty())
            return false;
        name = measure;
        shownLabel = measureLabel;
        series = measureSeries;
        return true;
    }

    QString label; // what made the batch, for file names
    // The measure of the outcomes on the plot, if any.
    QString measure;
    QString measureLabel;
    QVector<double> measureSeries;
    QVector<double> virus1;
    QVector<double> virus2;
    QVector<double> total;
    QString folder;
    int profile = 0;
    bool described = false; // a batch that says what made it
    SeriesSidecar sidecar;
};

// Hands the first visible top-level T (a dialog running exec()) to `handle`,
// which must close it. Destroying the returned timer stops the watch.
template <typename T> std::unique_ptr<QTimer> whenShown(std::function<void(T*)> handle)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer* watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, [watch, handle] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) {
                watch->stop();
                handle(found);
                return;
            }
        }
    });
    timer->start();
    return timer;
}

struct Curve {
    QString name;
    QPen pen;
    QVector<double> keys;
    QVector<double> values;
};

inline QVector<Curve> curvesOf(QCustomPlot* chart)
{
    QVector<Curve> curves;
    for (int i = 0; i < chart->graphCount(); ++i) {
        QCPGraph* graph = chart->graph(i);
        Curve curve{graph->name(), graph->pen(), {}, {}};
        for (auto point = graph->data()->constBegin(); point != graph->data()->constEnd();
             ++point) {
            curve.keys.append(point->key);
            curve.values.append(point->value);
        }
        curves.append(curve);
    }
    return curves;
}
