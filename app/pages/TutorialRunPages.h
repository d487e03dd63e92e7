#pragma once

#include "RunPage.h"

#include "ui_LocationModifiersPage.h"
#include "ui_ReproductionNumberPage.h"

#include <functional>

class QComboBox;

// The tutorial pages that carry a small run of their own: one run of 125
// days from the fixed tutorial settings, with the one or two inputs the page
// teaches. The shedding profile is the parameter page's.
class TutorialRunPage : public RunPage {
    Q_OBJECT

public:
    using RunPage::RunPage;
    // The inputs every page's batch shares with the parameter page.
    void setSharedInputs(std::function<QString()> shared) { m_shared = std::move(shared); }
    QString inputs() const final;

    // Fills a reproduction-number choice with 1.1 to 2.0 in steps of 0.1.
    static void fillReproductionChoices(QComboBox* box, int defaultIndex);
    static constexpr int DefaultVirus1Choice = 7; // "1.8"
    static constexpr int DefaultVirus2Choice = 2; // "1.3"

protected:
    virtual QStringList ownInputs() const = 0;

private:
    std::function<QString()> m_shared;
};

class ReproductionNumberPage : public TutorialRunPage {
    Q_OBJECT

public:
    explicit ReproductionNumberPage(QWidget* parent = nullptr);

    QPushButton* runButton() const override { return ui.startSim; }
    QLabel* statusLabel() const override { return ui.runStatus; }
    QCustomPlot* plot() const override { return ui.plotDisplay; }
    QLabel* figuresLabel() const override { return ui.plotFiguresRN; }
    void prepareBatch(SimConstants& k) override;

    Ui::ReproductionNumberPage ui;

protected:
    QStringList ownInputs() const override;
};

class LocationModifiersPage : public TutorialRunPage {
    Q_OBJECT

public:
    explicit LocationModifiersPage(QWidget* parent = nullptr);

    QPushButton* runButton() const override { return ui.startLocSim; }
    QLabel* statusLabel() const override { return ui.locModRunStatus; }
    QCustomPlot* plot() const override { return ui.LocModPlot; }
    QLabel* figuresLabel() const override { return ui.plotFiguresLocMod; }
    void prepareBatch(SimConstants& k) override;

    // The "No Modifiers" baseline, read from the working folder: day 0 is 0,
    // then as many of its 125 days as could be read.
    void loadBaseline();
    QVector<double> baseline() const { return m_baseline; }

    // The reproduction numbers the baseline was made with.
    static constexpr float BaselineVirus1R = 1.8f;
    static constexpr float BaselineVirus2R = 1.3f;

    Ui::LocationModifiersPage ui;

protected:
    QStringList ownInputs() const override;
    void drawCurves(const PlottedSeries& series) override;
    void drawSpread(const BatchCurves& curves) override;
    bool plotsTotal() const override { return true; }

private:
    QVector<double> m_baseline;
};
