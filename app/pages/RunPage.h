#pragma once

#include "RunController.h"

#include "dynamics/BatchReport.h"

#include <QString>
#include <QVector>
#include <QWidget>

class QCPTextElement;
class QComboBox;
class QCustomPlot;
class QLabel;
class QPushButton;
class SimConstants;

// The averaged series a batch handed back, day index d for day d.
struct PlottedSeries {
    QVector<double> days;
    QVector<double> virus1;
    QVector<double> virus2;
    QVector<double> total;
};

// A page that runs batches: its start button and status label, its plot with
// the caption of what made it, and the figures under it. The window starts
// and stops the batch; the page says what its batch is and draws it, live
// while it runs and whole when it has ended.
class RunPage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual QPushButton* runButton() const = 0;
    virtual QLabel* statusLabel() const = 0;
    virtual QCustomPlot* plot() const = 0;
    virtual QLabel* figuresLabel() const = 0;

    // Writes what this page's batch runs into the record the batch copies.
    virtual void prepareBatch(SimConstants& k) = 0;
    // The inputs the page's batch takes from the window, as one comparable
    // text: the plot is out of date once they differ from its batch's.
    virtual QString inputs() const = 0;
    // A line above the settings in the caption (the scenario), or nothing.
    virtual QString captionHeading() const { return QString(); }

    // The caption of a batch about to start: what it runs and on whom.
    void noteBatchStart(const QString& settingsText);
    // Draws the runs so far while the batch runs; `days` is the batch's length.
    void drawLive(const RunController::Live& live, int days);
    // Draws the batch's outcome: its averaged series (empty when no run
    // completed), the runs' spread and figures, captioned; shown when at
    // least one run completed.
    void drawOutcome(const PlottedSeries& series, const RunController::Outcome& outcome);
    // Marks the plot out of date when the inputs have moved on.
    void updateCaption();
    // Runs `draw` with the plot as a document shows it: without the line
    // that says the inputs have changed since.
    template <class Draw> void asDocument(Draw draw)
    {
        m_exporting = true;
        updateCaption();
        draw();
        m_exporting = false;
        updateCaption();
    }

    // The batch's caption on the plot, as last drawn.
    QString captionText() const { return m_captionText; }

    // The chooser above the plot: the page's own curves (index 0) or one of
    // the outcomes' measures, in all, by age group or by region.
    QComboBox* measureChoice() const { return m_measureChoice; }
    // True when the plot shows a measure of the outcomes, not the page's curves.
    bool showsMeasure() const;
    // What the plot shows: a measure (-1 for the page's own curves) and how
    // it is split (0 in all, 1 by age group, 2 by region).
    QPoint chosenView() const;
    // The measure shown in all, averaged over the runs (day 0 first), as a
    // save writes it; false when the plot shows no measure in all.
    bool shownMeasure(QString& name, QString& label, QVector<double>& series) const;
    // The last batch's outcome, as drawn.
    const RunController::Outcome& lastOutcome() const { return m_outcome; }

    // Figures under a plot line up in columns.
    static QFont fixedFont();

signals:
    // The plot has been drawn anew for the last batch (another view, say).
    void viewDrawn();

protected:
    // Draws the last batch again, in the view chosen.
    void redraw();
    // Puts the measure chooser above the plot; `ownCurves` names index 0.
    void setUpMeasureChoice(const QString& ownCurves);
    // The page's two curves of a batch (graphs 0 and 1), their names and pens.
    virtual void drawCurves(const PlottedSeries& series);
    // The spread of the runs behind the two curves.
    virtual void drawSpread(const BatchCurves& curves);
    // True when the page compares either virus (its second curve), not the two viruses.
    virtual bool plotsTotal() const { return false; }
    // After the curves and the spread (of either view), before the axes are fitted.
    virtual void afterDraw() {}
    // Shades the days each intervention was in force, as the share of the
    // runs that had it on that day (all or none but for a trigger).
    void drawInterventionDays(const BatchCurves& curves);

private:
    void showFigures(const BatchCurves& curves, bool shown);
    void drawMeasure(int measure, int split);

    QCPTextElement* m_captionSettings = nullptr;
    QCPTextElement* m_captionOutOfDate = nullptr;
    QString m_captionText;   // what made the plot
    QString m_captionInputs; // the page's inputs when it was made
    QString m_pendingText;   // the batch running now
    QString m_pendingInputs;
    bool m_exporting = false;

    QComboBox* m_measureChoice = nullptr;
    // What the plot shows: the last batch's series and outcome.
    PlottedSeries m_series;
    RunController::Outcome m_outcome;
};
