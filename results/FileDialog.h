#pragma once

#include <QString>

class QWidget;

// The modal file dialogs of the saved-results dialogs, behind one seam so that
// tests can answer them without a person: a test names the file the next
// dialog "returns" and reads back what the dialog was asked.
class FileDialog {
public:
    struct Request {
        QString caption;
        QString startPath; // the suggested file (save) or the start folder (open)
        QString filter;
        QString defaultSuffix;
    };

    // A save dialog starting at `startPath` (folder and suggested name). It
    // asks before an existing file is replaced and appends `defaultSuffix` to
    // a name typed without a suffix. Empty when cancelled.
    static QString getSaveFileName(QWidget* parent, const QString& caption,
                                   const QString& startPath, const QString& filter,
                                   const QString& defaultSuffix);

    // An open dialog for one existing file. Empty when cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& caption,
                                   const QString& startDirectory, const QString& filter);

    // Tests: the next dialog is not shown and returns `path` (empty: the user
    // cancelled).
    static void setNextFileName(const QString& path);
    // Tests: what the latest dialog, shown or answered, was asked.
    static Request lastRequest();
};
