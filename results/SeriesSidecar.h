#pragma once

#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QVector>

// What made a saved series, kept beside it: a small JSON file with the same
// name and the extension ".json". The series file itself keeps its format, so
// other programs and older files read as before; a series without a sidecar
// simply has no record of its making.
struct SeriesSidecar {
    QString series;                            // "virus 1", "virus 2" or "either virus"
    QVector<QPair<QString, QString>> settings; // name and value (read back in name order)
    int seed = 0;
    int runs = 0;            // runs of the batch
    int completedRuns = 0;   // runs its average covers
    QVector<int> population; // people in each averaged run
    QString programVersion;
    QString inputChecksum; // SHA-256 over the input files
    // The scenario that made the series (every setting of the batch), in the
    // format of a scenario file; empty in a sidecar of an older version.
    QJsonObject scenario;
};

// The sidecar's path for a series file: the extension (if any) replaced by ".json".
QString sidecarPath(const QString& seriesPath);

// Writes the sidecar of the series at `seriesPath` (replacing it only once it
// is written whole). On failure `error` (when given) gets the reason.
bool writeSidecar(const QString& seriesPath, const SeriesSidecar& sidecar,
                  QString* error = nullptr);

enum class SidecarStatus { Read, Missing, Damaged };

// Reads the sidecar of the series at `seriesPath`, if it has one.
SidecarStatus readSidecar(const QString& seriesPath, SeriesSidecar& sidecar);

// A few lines for a person: the series, the runs and seed, then the settings
// grouped and labelled in words (viruses, contacts, interventions, population).
QString sidecarDescription(const SeriesSidecar& sidecar);

// A short plot name from the settings, e.g. "R1 1.8, R2 1.3, vaccination 1, 10 runs".
QString sidecarPlotName(const SeriesSidecar& sidecar);
