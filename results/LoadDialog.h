#pragma once

#include "SavedResult.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultsSource;

namespace Ui {
class LoadDialog;
}

// The dialog behind "Show Saved Plots": eight rows, each taking one
// saved-results file and a plot name, and "Draw Plots", which shows the rows
// in use together in a PlotView. Row 1 is always there; rows 2 to 8 are
// switched on one after the other with their check boxes. The rows live as
// long as the dialog, so the user can change them and draw again.
class LoadDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int RowCount = 8;

    LoadDialog(QWidget* parent, ResultsSource* mainWindow);
    ~LoadDialog() override;

    // Every row: its plot name from its field, no series, not included.
    void resetResults();

    // Asks for a file for `row` (0-based) and reads it into the row.
    void chooseFile(int row);

    // The part of `path` behind its last "/" (all of it when there is none).
    static QString stripDirectory(const QString& path);

private slots:
    void on_loadButtonBox_accepted();
    void on_loadButtonBox_rejected();
    void on_Result_2_toggled(bool checked);
    void on_Result_3_toggled(bool checked);
    void on_Result_4_toggled(bool checked);
    void on_Result_5_toggled(bool checked);
    void on_Result_6_toggled(bool checked);
    void on_Result_7_toggled(bool checked);
    void on_chooseButton_clicked();
    void on_chooseButton_2_clicked();
    void on_chooseButton_3_clicked();
    void on_chooseButton_4_clicked();
    void on_chooseButton_5_clicked();
    void on_chooseButton_6_clicked();
    void on_chooseButton_7_clicked();
    void on_chooseButton_8_clicked();
    void on_Result_8_toggled(bool checked);
    void on_plotName_editingFinished();
    void on_plotName_2_editingFinished();
    void on_plotName_3_editingFinished();
    void on_plotName_4_editingFinished();
    void on_plotName_5_editingFinished();
    void on_plotName_6_editingFinished();
    void on_plotName_7_editingFinished();
    void on_plotName_8_editingFinished();
    void on_drawButton_clicked();

private:
    // Switches row `row` (0-based, 1 ... 7) on or off with its check box.
    void switchRow(int row, bool on);
    void takePlotName(int row);
    // Shows what made the file at `path`, read into `row`, if a sidecar
    // records it, and names an unnamed row after its settings.
    void showSettings(int row, const QString& path);

    std::unique_ptr<Ui::LoadDialog> ui;
    ResultsSource* mainWindow; // not owned

    // The widgets of each row, row 1 first, so that rows work by index.
    std::array<QLabel*, RowCount> fileLabels{};
    std::array<QCheckBox*, RowCount - 1> resultBoxes{}; // rows 2 to 8
    std::array<QPushButton*, RowCount> chooseButtons{};
    std::array<QLabel*, RowCount> nameLabels{};
    std::array<QLineEdit*, RowCount> plotNameEdits{};

    std::array<SavedResult, RowCount> results;
};
