/*
 * Turns the runner's text tables and a batch's settings file into checked data in memory, and
 * copies a table without its header. File contents come in through readLines, which drops blank
 * lines, and table rows pass through parseRow before they are used. readBatch reads the settings
 * first, then hands the statistics file to readDailyCounts. A failure returns false with the path
 * in *error.
 */
#include "BatchData.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

// The result refers into `counts`, so it must not outlive it. With no default case, a compiler can
// warn when Column gains a value that is not handled here.
const QVector<double>& columnOf(const DailyCounts& counts, Column column)
{
    switch (column) {
    case Column::Virus1:
        return counts.virus1;
    case Column::Virus2:
        return counts.virus2;
    case Column::Total:
        break;
    }
    return counts.total;
}

QString columnName(Column column)
{
    switch (column) {
    case Column::Virus1:
        return QStringLiteral("virus 1");
    case Column::Virus2:
        return QStringLiteral("virus 2");
    case Column::Total:
        break;
    }
    return QStringLiteral("either virus");
}

namespace {

// Splits a data row into exactly four integers.
bool parseRow(const QString& line, long long values[4])
{
    // A run of spaces or tabs is one separator and leading ones are skipped, so alignment does not
    // matter.
    const QStringList fields = line.split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (fields.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = fields[i].toLongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Appends to *lines without clearing it, so callers pass an empty list. Line numbers in the
// messages below count only the lines that hold text.
bool readLines(const QString& path, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty())
            lines->append(line);
    }
    return true;
}

} // namespace

bool readDailyCounts(const QString& path, DailyCounts* counts, QString* error)
{
    QStringList lines;
    if (!readLines(path, &lines, error))
        return false;
    if (lines.size() < 2) {
        *error = QStringLiteral("%1 holds no daily rows").arg(path);
        return false;
    }
    *counts = DailyCounts();
    counts->day = {0};
    counts->total = {0};
    counts->virus1 = {0};
    counts->virus2 = {0};
    for (int i = 1; i < lines.size(); ++i) {
        long long v[4];
        if (!parseRow(lines[i], v) || v[0] != i) {
            *error = QStringLiteral("%1, line %2: expected day %3 and three counts, found \"%4\"")
                         .arg(path)
                         .arg(i + 1)
                         .arg(i)
                         .arg(lines[i]);
            return false;
        }
        counts->day.append(double(v[0]));
        counts->total.append(double(v[1]));
        counts->virus1.append(double(v[2]));
        counts->virus2.append(double(v[3]));
    }
    return true;
}

bool readBatch(const QString& folder, const QString& name, Batch* batch, QString* error)
{
    const QDir dir(QDir(folder).filePath(name));
    QStringList lines;
    if (!readLines(dir.filePath(QStringLiteral("batch.txt")), &lines, error))
        return false;
    batch->name = name;
    batch->settings.clear();
    for (const QString& line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        // A line with no colon, or starting with one, is skipped. Only the first colon splits, so
        // a value may hold more; a repeated key keeps its last value.
        if (colon > 0)
            batch->settings.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return readDailyCounts(dir.filePath(QStringLiteral("output_general_stats.txt")), &batch->counts,
                           error);
}

bool writeStatsRowsWithoutHeader(const QString& source, const QString& target, int days,
                                 QString* error)
{
    QStringList lines;
    if (!readLines(source, &lines, error))
        return false;
    if (lines.size() != days + 1) {
        *error = QStringLiteral("%1 holds %2 daily rows, expected %3")
                     .arg(source)
                     .arg(lines.size() - 1)
                     .arg(days);
        return false;
    }
    QByteArray rows;
    for (int i = 1; i < lines.size(); ++i) {
        long long v[4];
        // Unlike readDailyCounts, this does not check the day number. The target is opened only
        // after the whole source has passed, so a bad source leaves an existing target untouched.
        if (!parseRow(lines[i], v)) {
            *error = QStringLiteral("%1, line %2 is not four integers").arg(source).arg(i + 1);
            return false;
        }
        rows += lines[i].toUtf8() + '\n';
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(rows) != rows.size()) {
        *error = QStringLiteral("cannot write %1").arg(target);
        return false;
    }
    return true;
}
