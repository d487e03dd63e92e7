#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The run-averaged daily numbers of newly infected people of one batch, as the
// runner writes them to output_general_stats.txt. Index 0 is day 0 and holds 0,
// as on the application's plots.
struct DailyCounts {
    QVector<double> day;
    QVector<double> total;
    QVector<double> virus1;
    QVector<double> virus2;
};

enum class Column { Total, Virus1, Virus2 };

const QVector<double>& columnOf(const DailyCounts& counts, Column column);
QString columnName(Column column);

// Reads output_general_stats.txt: one header line, then "day total virus1 virus2"
// for days 1, 2, ... in order. On failure returns false and says why in *error.
bool readDailyCounts(const QString& path, DailyCounts* counts, QString* error);

// One batch folder made by make-figures.sh: its statistics and the settings it
// was run with, read from batch.txt ("key: value" lines).
struct Batch {
    QString name;
    QMap<QString, QString> settings;
    DailyCounts counts;

    QString setting(const QString& key) const { return settings.value(key); }
    int runs() const { return settings.value(QStringLiteral("runs")).toInt(); }
    bool unscaled() const
    {
        return settings.value(QStringLiteral("population")) == QLatin1String("unscaled");
    }
};

// Reads <folder>/<name>/batch.txt and output_general_stats.txt.
bool readBatch(const QString& folder, const QString& name, Batch* batch, QString* error);

// Copies the data rows of a statistics file (every line after the header) to
// `target`, after checking that there are `days` rows of four integers.
bool writeStatsRowsWithoutHeader(const QString& source, const QString& target, int days,
                                 QString* error);
