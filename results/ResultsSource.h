#pragma once

#include <QString>
#include <QVector>

// What the save and load dialogs need of the window that opens them: copies of
// the three averaged series of the last batch and the saved-results folder.
// The main window implements it.
class ResultsSource {
public:
    virtual ~ResultsSource() = default;
    virtual QVector<double> getVirus1Series() const = 0;
    virtual QVector<double> getVirus2Series() const = 0;
    virtual QVector<double> getTotalSeries() const = 0;
    virtual QString getSavedDataPath() const = 0;
};
