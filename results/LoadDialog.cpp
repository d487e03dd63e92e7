#include "LoadDialog.h"
#include "ui_LoadDialog.h"

#include "FileDialog.h"
#include "InfoMessage.h"
#include "PlotView.h"
#include "ResultsSource.h"
#include "SeriesFile.h"
#include "SeriesSidecar.h"

LoadDialog::LoadDialog(QWidget* parent, ResultsSource* mainWindow)
    : QDialog(parent), ui(std::make_unique<Ui::LoadDialog>()), mainWindow(mainWindow)
{
    ui->setupUi(this);
    connect(ui->loadButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->loadButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    fileLabels = {ui->fileLabel,   ui->fileLabel_2, ui->fileLabel_3, ui->fileLabel_4,
                  ui->fileLabel_5, ui->fileLabel_6, ui->fileLabel_7, ui->fileLabel_8};
    resultBoxes = {ui->Result_2, ui->Result_3, ui->Result_4, ui->Result_5,
                   ui->Result_6, ui->Result_7, ui->Result_8};
    chooseButtons = {ui->chooseButton,   ui->chooseButton_2, ui->chooseButton_3,
                     ui->chooseButton_4, ui->chooseButton_5, ui->chooseButton_6,
                     ui->chooseButton_7, ui->chooseButton_8};
    nameLabels = {ui->labelPlot,   ui->labelPlot_2, ui->labelPlot_3, ui->labelPlot_4,
                  ui->labelPlot_5, ui->labelPlot_6, ui->labelPlot_7, ui->labelPlot_8};
    plotNameEdits = {ui->plotName,   ui->plotName_2, ui->plotName_3, ui->plotName_4,
                     ui->plotName_5, ui->plotName_6, ui->plotName_7, ui->plotName_8};
    resetResults();
}

LoadDialog::~LoadDialog() = default;

void LoadDialog::resetResults()
{
    for (int row = 0; row < RowCount; ++row)
        results[size_t(row)] = {plotNameEdits[size_t(row)]->text(), {}, false};
}

QString LoadDialog::stripDirectory(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void LoadDialog::chooseFile(int row)
{
    // "*All Files" alone would match only names ending in "All" or called
    // "Files"; the pattern in brackets makes the second filter show every file.
    const QString filter = tr("*.data;;*All Files (*)");
    const QString path =
        FileDialog::getOpenFileName(this, QStringLiteral("Load Data From File"),
                                    mainWindow->getSavedDataPath() + QLatin1Char('/'), filter);
    if (path.isEmpty())
        return;

    // The label names the file just chosen even when it cannot be read, so
    // the message that follows is about the name the user sees. A file name is
    // shown as it is, never taken for markup.
    QLabel* label = fileLabels[size_t(row)];
    label->setTextFormat(Qt::PlainText);
    label->setText(stripDirectory(path));
    // Saved names are long (kind, profile, date and time): keep their start in
    // view where the row is too narrow, and the whole name in the tooltip.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setToolTip(label->text());

    SavedResult& result = results[size_t(row)];
    QString error;
    const SeriesReadStatus status = readSeriesFile(path, result.values, &error);
    if (status != SeriesReadStatus::OpenFailed)
        showSettings(row, path);
    switch (status) {
    case SeriesReadStatus::Ok:
        result.include = true;
        break;
    case SeriesReadStatus::NoData:
        // The row keeps its place in the plot, now as a series of zeros.
        InfoMessage::show(this, tr("No data in file"),
                          tr("The file you are attempting to open contains no data."));
        break;
    case SeriesReadStatus::Damaged:
        InfoMessage::show(this, tr("Unable to read file"),
                          tr("The file you are attempting to open is incomplete or is not a "
                             "saved result."));
        break;
    case SeriesReadStatus::OpenFailed:
        InfoMessage::show(this, tr("Unable to open file"), error);
        break;
    }
}

void LoadDialog::showSettings(int row, const QString& path)
{
    const QString file = stripDirectory(path);
    SeriesSidecar sidecar;
    QString text;
    switch (readSidecar(path, sidecar)) {
    case SidecarStatus::Read: {
        const QString description = sidecarDescription(sidecar);
        text = tr("Result %1 (%2):\n%3").arg(row + 1).arg(file, description);
        fileLabels[size_t(row)]->setToolTip(file + QLatin1Char('\n') + description);
        // An empty name would leave the curve unnamed in the legend.
        QLineEdit* name = plotNameEdits[size_t(row)];
        if (name->text().trimmed().isEmpty()) {
            name->setText(sidecarPlotName(sidecar).left(name->maxLength()));
            name->setCursorPosition(0);
            takePlotName(row);
        }
        break;
    }
    case SidecarStatus::Missing:
        text = tr("Result %1 (%2): saved without a record of its settings.").arg(row + 1).arg(file);
        break;
    case SidecarStatus::Damaged:
        text = tr("Result %1 (%2): the record of its settings (%3) cannot be read.")
                   .arg(row + 1)
                   .arg(file, stripDirectory(sidecarPath(path)));
        break;
    }
    ui->savedSettings->setText(text);
}

void LoadDialog::switchRow(int row, bool on)
{
    const size_t i = size_t(row);
    const std::array<QWidget*, 4> rowWidgets{chooseButtons[i], fileLabels[i], nameLabels[i],
                                             plotNameEdits[i]};
    for (QWidget* widget : rowWidgets)
        widget->setEnabled(on);

    if (on) {
        // Rows are opened one after the other: this row opens the next one's
        // check box. A row that still holds a series takes part again without
        // reading its file anew.
        if (row + 1 < RowCount)
            resultBoxes[i]->setEnabled(true);
        if (!results[i].values.isEmpty())
            results[i].include = true;
    } else {
        // Only this row goes; later rows keep their state.
        results[i].include = false;
    }
}

void LoadDialog::takePlotName(int row)
{
    results[size_t(row)].name = plotNameEdits[size_t(row)]->text();
}

void LoadDialog::on_drawButton_clicked()
{
    QVector<SavedResult> chosen;
    for (int row = 0; row < RowCount; ++row) {
        SavedResult& result = results[size_t(row)];
        if (!result.include)
            continue;
        // A name typed without leaving its field has not finished editing yet.
        takePlotName(row);
        chosen.append(result);
    }
    if (chosen.isEmpty())
        return;

    PlotView view(nullptr);
    view.setModal(true);
    view.plotResults(chosen);
    view.exec();
}

// Closing is done by the button box's own connections to accept() and reject().
void LoadDialog::on_loadButtonBox_accepted() {}
void LoadDialog::on_loadButtonBox_rejected() {}

void LoadDialog::on_Result_2_toggled(bool checked)
{
    switchRow(1, checked);
}

void LoadDialog::on_Result_3_toggled(bool checked)
{
    switchRow(2, checked);
}

void LoadDialog::on_Result_4_toggled(bool checked)
{
    switchRow(3, checked);
}

void LoadDialog::on_Result_5_toggled(bool checked)
{
    switchRow(4, checked);
}

void LoadDialog::on_Result_6_toggled(bool checked)
{
    switchRow(5, checked);
}

void LoadDialog::on_Result_7_toggled(bool checked)
{
    switchRow(6, checked);
}

void LoadDialog::on_Result_8_toggled(bool checked)
{
    switchRow(7, checked);
}

void LoadDialog::on_chooseButton_clicked()
{
    chooseFile(0);
}

void LoadDialog::on_chooseButton_2_clicked()
{
    chooseFile(1);
}

void LoadDialog::on_chooseButton_3_clicked()
{
    chooseFile(2);
}

void LoadDialog::on_chooseButton_4_clicked()
{
    chooseFile(3);
}

void LoadDialog::on_chooseButton_5_clicked()
{
    chooseFile(4);
}

void LoadDialog::on_chooseButton_6_clicked()
{
    chooseFile(5);
}

void LoadDialog::on_chooseButton_7_clicked()
{
    chooseFile(6);
}

void LoadDialog::on_chooseButton_8_clicked()
{
    chooseFile(7);
}

void LoadDialog::on_plotName_editingFinished()
{
    takePlotName(0);
}

void LoadDialog::on_plotName_2_editingFinished()
{
    takePlotName(1);
}

void LoadDialog::on_plotName_3_editingFinished()
{
    takePlotName(2);
}

void LoadDialog::on_plotName_4_editingFinished()
{
    takePlotName(3);
}

void LoadDialog::on_plotName_5_editingFinished()
{
    takePlotName(4);
}

void LoadDialog::on_plotName_6_editingFinished()
{
    takePlotName(5);
}

void LoadDialog::on_plotName_7_editingFinished()
{
    takePlotName(6);
}

void LoadDialog::on_plotName_8_editingFinished()
{
    takePlotName(7);
}
