#pragma once

#include "SeriesFile.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class ResultsSource;

namespace Ui {
class SaveDialog;
}

// The dialog behind "Save Plots": three buttons, each saving one of the main
// window's series of the last batch (virus 1, virus 2, either virus) into a
// saved-results file. It stays open after a save, so that all three can be
// saved one after the other; Ok closes it.
class SaveDialog : public QDialog {
    Q_OBJECT

public:
    SaveDialog(QWidget* parent, ResultsSource* mainWindow);
    ~SaveDialog() override;

    // The name offered for saving `kind` at this moment, without folder and
    // extension: kind, shedding profile as set now, what made the result
    // (when the window says), date and time.
    QString makeFileName(ResultKind kind) const;
    // The series files written while the dialog was open, in order.
    QStringList writtenFiles() const { return m_written; }

    // Asks where to save, offering `name` in the saved-results folder, and
    // writes the series of `kind` as it is now. A cancelled dialog writes
    // nothing; a failed write says why and leaves any old file intact.
    void writeResult(const QString& name, ResultKind kind);

private slots:
    void on_saveMeasureButton_clicked();
    void on_saveButton_2_clicked();
    void on_saveButton_1_clicked();
    void on_saveButton_3_clicked();

private:
    void save(ResultKind kind);
    // Asks where to save `series`, offering `name`, writes it and its sidecar
    // (naming the series `seriesName`).
    void writeSeries(const QString& name, const QVector<double>& series, const QString& seriesName);

    ResultsSource* mainWindow; // not owned
    QStringList m_written;
    std::unique_ptr<Ui::SaveDialog> ui;
};
