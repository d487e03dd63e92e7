#pragma once

#include <QByteArray>
#include <QString>

// The one way our outputs reach a file of their own (CSV tables, scenario
// files, saved series and their records, exports): written whole or not at
// all. The bytes go into a new file beside the target, every write and the
// flush to the disk checked, and only then is it renamed over the target, so
// that a full disk or a failing device leaves the old file as it was and no
// part of the new one. The new file has the user's usual permissions (an
// existing file keeps its own).
//
// A target that is not a regular file (a device, a named pipe, a socket or a
// folder) is refused without touching it: renaming over it would replace a
// device node with a file.
//
// Returns false with the reason in `error` (when given): "No space left on
// device", "is not a regular file (a device, pipe or socket)"...
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Reads a file that comes from outside (a table to compare with, a saved
// series, its record, a baseline): only a regular file, never opened when it
// is a pipe (which would block) or a device (which might never end), and at
// most `maxBytes`. False with the reason in `error`: "cannot open the file
// (No such file or directory)", "is not a regular file (a device, pipe or
// socket)", "is 5000000 bytes long, more than ... (1048576 bytes)".
// `what` names the kind of file in the size message ("a scenario").
bool readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes,
                   QString* error = nullptr, const QString& what = QStringLiteral("such a file"));

// When the name of the current folder cannot be read as text (bytes that are
// not UTF-8, or not of the system's encoding), a message that says so and
// shows the name with those bytes written out; otherwise an empty text. Such
// a folder cannot be named to the files of a batch, its lock or a dialog.
QString undecodableCurrentFolder();

// Why `path` cannot take a file of ours, or an empty text when it can (it does
// not exist yet, or is a regular file).
QString unwritableTarget(const QString& path);
