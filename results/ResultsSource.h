#pragma once

#include <QString>
#include <QVector>

struct SeriesSidecar;

// What the save and load dialogs need of the window that opens them: copies of
// the three averaged series of the last batch, the saved-results folder and
// the shedding-profile setting. The main window implements it.
class ResultsSource {
public:
    virtual ~ResultsSource() = default;
    virtual QVector<double> getVirus1Series() const = 0;
    virtual QVector<double> getVirus2Series() const = 0;
    virtual QVector<double> getTotalSeries() const = 0;
    virtual QString getSavedDataPath() const = 0;
    // The shedding profile set now (1 is the H3N2 profile), which a suggested
    // file name records; asked at every save, so it follows the setting at the
    // time of the click. The main window returns SimConstants' sheddingProfile.
    virtual int getSheddingProfile() const = 0;
    // What made the series of the last batch (settings, seed, runs, people,
    // program and inputs), for the sidecar a save writes beside the series;
    // false when nothing is known, and then no sidecar is written.
    virtual bool describeSeries(SeriesSidecar& sidecar) const
    {
        (void)sidecar;
        return false;
    }
    // A few words of what made the last batch (its scenario's name or the
    // interventions in force) for a suggested file name; empty when none.
    virtual QString suggestedLabel() const { return QString(); }
    // The measure of the outcomes on the last batch's plot, when one is shown
    // in all: its name (as the outcomes table writes it), its label and its
    // run-averaged daily values (day 0 first). False when none is shown.
    virtual bool shownMeasure(QString& name, QString& label, QVector<double>& series) const
    {
        (void)name;
        (void)label;
        (void)series;
        return false;
    }
};
