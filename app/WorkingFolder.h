#pragma once

#include <QString>
#include <QStringList>

// The folder the application reads its inputs from and writes its output files
// into. The model reads "constants.txt" and the tables from the current folder;
// these helpers decide which folder that is when the program starts from a
// desktop menu rather than from a prepared folder, and set one up from the
// shipped data that the package installs read-only.
namespace WorkingFolder {

// The file whose presence makes a folder a working folder.
QString constantsFileName();

// True when `folder` holds "constants.txt". A folder with a damaged or partial
// set of inputs still counts: the loaders then say what is wrong with it.
bool hasInputs(const QString& folder);

// The shipped inputs of the installed program (share/flu-epivex/data beside
// the program's bin/ folder, else the system's data folders), or an empty
// string when none is found, as for a program run from its build folder.
QString shippedDataFolder();

// Where a new working folder goes by default: "Flu EPIVEX" in the user's
// documents folder, or in the home folder when there is none.
QString defaultLocation();

// The folder chosen in this session or remembered from an earlier start, or
// an empty string.
QString remembered();
// Remembers `folder` for the session and for later starts; false when the
// settings file cannot be written (the session still keeps it).
bool remember(const QString& folder);

struct CopyResult {
    QStringList copied; // file names copied into the folder
    QStringList kept;   // file names that were there already and were left alone
    QString error;      // empty when the folder exists and every copy succeeded
    bool ok() const { return error.isEmpty(); }
};

// Creates `folder` if needed and copies into it every shipped input file of
// `shippedData` that it does not hold yet: a file that exists, edited or not,
// is never overwritten. The copies are writable by the user, so that they can
// be edited although the originals are read-only.
CopyResult setUp(const QString& folder, const QString& shippedData);

} // namespace WorkingFolder
