#pragma once

#include <QString>
#include <QVector>

class QDateTime;
class QIODevice;

// A saved-results file holds one daily series of a finished batch: the
// run-averaged number of people newly infected on each day, v[0] being day 0.
//
// Layout (big-endian, nothing else in the file):
//   offset 0   quint32  N, the number of values
//   offset 4   N IEEE-754 doubles, v[0] ... v[N-1]
// which is exactly what a QDataStream at version 17 with its default byte order
// and precision makes of one QVector<double>, so files written here and files
// written by plain QDataStream code read each other value for value. Which
// series it is, the shedding profile and the time of the save live only in the
// file name (suggestedSeriesName), never in the file.

// Which of the main window's three series a save writes.
enum class ResultKind { Virus1 = 0, Virus2 = 1, Total = 2 };

// "1_", "2_" or "Total_": the kind's part of a suggested file name.
QString resultKindName(ResultKind kind);

// The name offered when a series is saved, without folder and extension:
// "Virus_" + kind part + "H3N2_" (profile 1) or "H1N1_" (any other profile) +
// `now` in Qt::TextDate, with every ":" turned into "_" so the name is a valid
// file name everywhere, e.g. "Virus_1_H1N1_Mon Dec 14 09_16_09 2026".
QString suggestedSeriesName(ResultKind kind, int sheddingProfile, const QDateTime& now);

// The stream version of the format (the Qt 5.6 data stream).
constexpr int SeriesStreamVersion = 17;

// Writes the count and the values at the device's position. False when the
// device refused a byte.
bool writeSeries(QIODevice& device, const QVector<double>& values);

// Writes the file through a QSaveFile: the new content replaces the old only
// once it has been written completely, so a failed save never destroys a good
// file of the same name. On failure `error` (when given) gets the reason.
bool writeSeriesFile(const QString& path, const QVector<double>& values, QString* error = nullptr);

enum class SeriesReadStatus {
    Ok,         // `values` replaced by the series of the file
    NoData,     // the file holds an empty series; `values` emptied
    Damaged,    // the file cannot hold the series it announces; `values` untouched
    OpenFailed, // the file could not be opened; `values` untouched
};

// Reads one series from the device's position. The count is not trusted: a
// count larger than what the rest of the device holds (a truncated file, a file
// of another kind) is Damaged, and neither memory for it is taken nor is
// anything read past the end. Bytes after the last value are left unread.
SeriesReadStatus readSeries(QIODevice& device, QVector<double>& values);

// readSeries on a file. On OpenFailed `error` (when given) gets the reason.
SeriesReadStatus readSeriesFile(const QString& path, QVector<double>& values,
                                QString* error = nullptr);
