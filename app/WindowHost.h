#pragma once

#include "WorkingFolderDialog.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class MainWindow;
class QWidget;

// Owns the main window and decides the folder it works in. The window reads its
// inputs from the current folder when it is built, so opening another working
// folder means building the window anew there.
//
// At start: a current folder that holds inputs is used as it is (the program
// was started from a prepared folder); otherwise the folder remembered from an
// earlier start; otherwise the user is asked to set one up.
class WindowHost : public QObject {
    Q_OBJECT

public:
    // Shows the working-folder dialog and returns the folder set up, or an
    // empty string when the user declined. Tests answer it instead.
    using FolderQuestion = std::function<QString(WorkingFolderDialog::Purpose purpose,
                                                 const QString& proposedFolder, QWidget* parent)>;

    explicit WindowHost(QObject* parent = nullptr);
    ~WindowHost() override;

    // Chooses the working folder of this start and opens the window there.
    void start();
    // Builds the window anew with `folder` as the current folder.
    void openFolder(const QString& folder);

    MainWindow* window() const { return m_window.get(); }
    void setFolderQuestion(FolderQuestion question) { m_question = std::move(question); }
    // Where the shipped inputs are copied from; found beside the program by default.
    void setShippedData(const QString& folder) { m_shippedData = folder; }

signals:
    void windowOpened(MainWindow* window);

private:
    void askForAnotherFolder();
    QString ask(WorkingFolderDialog::Purpose purpose, const QString& proposedFolder,
                QWidget* parent);

    std::unique_ptr<MainWindow> m_window;
    FolderQuestion m_question;
    QString m_shippedData;
    // A folder chosen that the settings could not keep, to be said once.
    QString m_notRemembered;
};
