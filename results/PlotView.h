#pragma once

#include "SavedResult.h"

#include <QDialog>
#include <QVector>

#include <memory>

namespace Ui {
class PlotView;
}

// The comparison chart of the load dialog: one curve per chosen saved series,
// named by its plot name and coloured by its position in the list, against the
// day. Made for one drawing and closed by the user.
class PlotView : public QDialog {
    Q_OBJECT

public:
    explicit PlotView(QWidget* parent = nullptr);
    ~PlotView() override;

    // Draws the series, at most eight, in list order. Shorter series are
    // padded with zeros to the longest; value j is drawn at x = j + 1, so the
    // day-0 value of a saved series sits at x = 1.
    void plotResults(QVector<SavedResult> results);

    // Gives the chart's graph `index` the colour of that list position.
    void setGraphPen(int index);

private:
    std::unique_ptr<Ui::PlotView> ui;
};
