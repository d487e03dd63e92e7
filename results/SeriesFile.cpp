#include "SeriesFile.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QBuffer>

#include "model/WholeFile.h"

namespace {

constexpr qint64 ValueSize = 8; // one big-endian binary64

// No batch comes near this many days; the limit keeps a count that some huge
// file could in principle hold within what one QVector can address.
constexpr quint32 MaxSeriesLength = 1u << 26;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString resultKindName(ResultKind kind)
{
    switch (kind) {
    case ResultKind::Virus1:
        return QStringLiteral("1_");
    case ResultKind::Virus2:
        return QStringLiteral("2_");
    case ResultKind::Total:
        return QStringLiteral("Total_");
    }
    return QString();
}

QString suggestedSeriesName(ResultKind kind, int sheddingProfile, const QDateTime& now)
{
    // Profile 1 is the H3N2 shedding curve; every other profile models H1N1.
    QString name = QStringLiteral("Virus_") + resultKindName(kind) +
                   (sheddingProfile == 1 ? QStringLiteral("H3N2_") : QStringLiteral("H1N1_")) +
                   now.toString(Qt::TextDate);
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return name;
}

bool writeSeries(QIODevice& device, const QVector<double>& values)
{
    QDataStream out(&device);
    out.setVersion(SeriesStreamVersion);
    out << values;
    return out.status() == QDataStream::Ok;
}

bool writeSeriesFile(const QString& path, const QVector<double>& values, QString* error)
{
    // Written whole or not at all: the old file of that name is replaced only
    // by a complete series.
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    writeSeries(content, values);
    QString why;
    if (!writeWholeFile(path, content.data(), &why)) {
        setError(error, why);
        return false;
    }
    return true;
}

SeriesReadStatus readSeries(QIODevice& device, QVector<double>& values)
{
    QDataStream in(&device);
    in.setVersion(SeriesStreamVersion);

    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return SeriesReadStatus::Damaged;
    if (count == 0) {
        values.clear();
        return SeriesReadStatus::NoData;
    }
    if (count > MaxSeriesLength)
        return SeriesReadStatus::Damaged;

    // A file knows its size, so a count that the rest of it cannot hold is
    // refused before anything is allocated or read. A sequential device does
    // not, so there the values are collected one by one and the vector never
    // grows beyond what actually arrived.
    QVector<double> read;
    if (!device.isSequential()) {
        if (device.bytesAvailable() / ValueSize < qint64(count))
            return SeriesReadStatus::Damaged;
        read.reserve(int(count));
    }
    for (quint32 i = 0; i < count; ++i) {
        double value = 0;
        in >> value;
        if (in.status() != QDataStream::Ok)
            return SeriesReadStatus::Damaged;
        read.append(value);
    }
    values.swap(read);
    return SeriesReadStatus::Ok;
}

SeriesReadStatus readSeriesFile(const QString& path, QVector<double>& values, QString* error)
{
    // A series of 10000 days is 80 kB; a file far larger is not one. A pipe
    // or a device in its place is never opened.
    constexpr qint64 MaxSeriesBytes = 16 << 20;
    QByteArray bytes;
    QString why;
    if (!readWholeFile(path, MaxSeriesBytes, bytes, &why)) {
        setError(error, why);
        // Too large to be a series reads as a damaged one; the rest (gone, a
        // folder, a pipe or a device) could not be opened as a series file.
        return why.contains(QLatin1String("bytes")) ? SeriesReadStatus::Damaged
                                                    : SeriesReadStatus::OpenFailed;
    }
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    return readSeries(file, values);
}
