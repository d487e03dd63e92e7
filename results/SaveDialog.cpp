#include "SaveDialog.h"
#include "ui_SaveDialog.h"

#include "Clock.h"
#include "FileDialog.h"
#include "InfoMessage.h"
#include "ResultsSource.h"

SaveDialog::SaveDialog(QWidget* parent, ResultsSource* mainWindow)
    : QDialog(parent), mainWindow(mainWindow), ui(std::make_unique<Ui::SaveDialog>())
{
    ui->setupUi(this);
    connect(ui->saveButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->saveButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SaveDialog::~SaveDialog() = default;

QString SaveDialog::makeFileName(ResultKind kind) const
{
    return suggestedSeriesName(kind, mainWindow->getSheddingProfile(), Clock::currentDateTime());
}

void SaveDialog::writeResult(const QString& name, ResultKind kind)
{
    // "*All Files" alone would match only names ending in "All" or called
    // "Files"; the pattern in brackets makes the second filter show every file.
    const QString filter = tr("*.data;;*All Files (*)");
    const QString startPath = mainWindow->getSavedDataPath() + QLatin1Char('/') + name;
    const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Save Result"), startPath,
                                                     filter, QStringLiteral("data"));
    if (path.isEmpty())
        return;

    QVector<double> series;
    switch (kind) {
    case ResultKind::Virus1:
        series = mainWindow->getVirus1Series();
        break;
    case ResultKind::Virus2:
        series = mainWindow->getVirus2Series();
        break;
    case ResultKind::Total:
        series = mainWindow->getTotalSeries();
        break;
    }

    QString error;
    if (!writeSeriesFile(path, series, &error))
        InfoMessage::show(this, tr("Unable to open file"), error);
}

void SaveDialog::save(ResultKind kind)
{
    writeResult(makeFileName(kind), kind);
}

void SaveDialog::on_saveButton_1_clicked()
{
    save(ResultKind::Virus1);
}

void SaveDialog::on_saveButton_2_clicked()
{
    save(ResultKind::Virus2);
}

void SaveDialog::on_saveButton_3_clicked()
{
    save(ResultKind::Total);
}
