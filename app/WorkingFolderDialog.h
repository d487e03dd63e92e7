#pragma once

#include "WorkingFolder.h"

#include <QDialog>

namespace Ui {
class WorkingFolderDialog;
}

// Asks for the working folder and sets it up: the missing shipped inputs are
// copied into it, files already there are kept. On the first start (the program
// was started where there are no inputs) it proposes a folder in the user's
// documents; later, from the main menu, it opens another folder.
class WorkingFolderDialog : public QDialog {
    Q_OBJECT

public:
    enum class Purpose { FirstStart, OpenAnother };

    WorkingFolderDialog(Purpose purpose, const QString& proposedFolder, const QString& shippedData,
                        QWidget* parent = nullptr);
    ~WorkingFolderDialog() override;

    // The folder set up, absolute, once the dialog was accepted.
    QString folder() const { return m_folder; }
    const WorkingFolder::CopyResult& copyResult() const { return m_copy; }

public slots:
    // Sets up the folder in the line edit; closes the dialog when that folder
    // then holds inputs, else says why not and stays open.
    void accept() override;

private:
    void browse();

    Ui::WorkingFolderDialog* m_ui;
    QString m_shippedData;
    QString m_folder;
    WorkingFolder::CopyResult m_copy;
};
