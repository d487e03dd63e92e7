#include "SaveDialog.h"
#include "ui_SaveDialog.h"

#include "Clock.h"
#include "FileDialog.h"
#include "InfoMessage.h"
#include "ResultsSource.h"
#include "SeriesSidecar.h"

#include <QFile>

SaveDialog::SaveDialog(QWidget* parent, ResultsSource* mainWindow)
    : QDialog(parent), mainWindow(mainWindow), ui(std::make_unique<Ui::SaveDialog>())
{
    ui->setupUi(this);
    // A measure of the outcomes on the plot can be saved as well.
    QString name, label;
    QVector<double> series;
    if (mainWindow->shownMeasure(name, label, series))
        ui->saveMeasureButton->setText(tr("Save \u201c%1\u201d").arg(label));
    else
        ui->saveMeasureButton->hide();
    connect(ui->saveButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->saveButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SaveDialog::~SaveDialog() = default;

QString SaveDialog::makeFileName(ResultKind kind) const
{
    const QString name =
        suggestedSeriesName(kind, mainWindow->getSheddingProfile(), Clock::currentDateTime());
    // "Virus_1_H1N1_vaccination-antivirals_Fri Dec 18 …": the label before the date.
    const QString label = mainWindow->suggestedLabel();
    if (label.isEmpty())
        return name;
    const int date = name.indexOf(QLatin1Char('_'), name.indexOf(QStringLiteral("H")));
    return name.left(date + 1) + label + QLatin1Char('_') + name.mid(date + 1);
}

void SaveDialog::writeResult(const QString& name, ResultKind kind)
{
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
    writeSeries(name, series,
                kind == ResultKind::Virus1   ? QStringLiteral("virus 1")
                : kind == ResultKind::Virus2 ? QStringLiteral("virus 2")
                                             : QStringLiteral("either virus"));
}

void SaveDialog::on_saveMeasureButton_clicked()
{
    QString name, label;
    QVector<double> series;
    if (!mainWindow->shownMeasure(name, label, series))
        return;
    QString file =
        QStringLiteral("Measure_%1_%2").arg(name, Clock::currentDateTime().toString(Qt::TextDate));
    file.replace(QLatin1Char(':'), QLatin1Char('_'));
    writeSeries(file, series, name);
}

void SaveDialog::writeSeries(const QString& name, const QVector<double>& series,
                             const QString& seriesName)
{
    // "*All Files" alone would match only names ending in "All" or called
    // "Files"; the pattern in brackets makes the second filter show every file.
    const QString filter = tr("*.data;;*All Files (*)");
    const QString startPath = mainWindow->getSavedDataPath() + QLatin1Char('/') + name;
    const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Save Result"), startPath,
                                                     filter, QStringLiteral("data"));
    if (path.isEmpty())
        return;

    QString error;
    if (!writeSeriesFile(path, series, &error)) {
        InfoMessage::show(this, tr("Unable to open file"), error);
        return;
    }

    m_written << path;

    // The settings go beside the series. A sidecar left there by an earlier
    // file of this name would describe the wrong result: it goes when there
    // is nothing to say about this one.
    const QString sidecarFile = sidecarPath(path);
    if (sidecarFile == path)
        return; // saved under a ".json" name: it has no room for a sidecar
    SeriesSidecar sidecar;
    if (!mainWindow->describeSeries(sidecar)) {
        QFile::remove(sidecarFile);
        return;
    }
    sidecar.series = seriesName;
    if (!writeSidecar(path, sidecar, &error)) {
        QFile::remove(sidecarFile);
        InfoMessage::show(this, tr("Settings not saved"),
                          tr("The result was saved, but the settings that made it could not be "
                             "written beside it (%1): %2")
                              .arg(sidecarFile, error));
    }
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
