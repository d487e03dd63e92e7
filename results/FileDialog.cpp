#include "FileDialog.h"

#include <QFileDialog>

#include <optional>

namespace {

std::optional<QString> nextFileName;
FileDialog::Request latest;

// The answer a test has prepared, used up by this request.
std::optional<QString> takePreparedAnswer()
{
    std::optional<QString> answer;
    answer.swap(nextFileName);
    return answer;
}

QString runDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption,
                                    const QString& startPath, const QString& filter,
                                    const QString& defaultSuffix)
{
    latest = {caption, startPath, filter, defaultSuffix};
    if (auto answer = takePreparedAnswer())
        return *answer;

    // QFileDialog::getSaveFileName cannot set a default suffix, hence an
    // object. A start path naming a file opens its folder with the name
    // filled in.
    QFileDialog dialog(parent, caption, startPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    return runDialog(dialog);
}

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption,
                                    const QString& startDirectory, const QString& filter)
{
    latest = {caption, startDirectory, filter, QString()};
    if (auto answer = takePreparedAnswer())
        return *answer;

    QFileDialog dialog(parent, caption, startDirectory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runDialog(dialog);
}

void FileDialog::setNextFileName(const QString& path)
{
    nextFileName = path;
}

FileDialog::Request FileDialog::lastRequest()
{
    return latest;
}
