#include "NewSeriesFile.h"

#include "results/SeriesFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include "model/WholeFile.h"

QString saveNewSeriesFile(const QDir& folder, const QString& name, const QVector<double>& values,
                          QString* error)
{
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    writeSeries(content, values);

    // A thousand saves of one kind in one second is far beyond any batch.
    constexpr int MaxSuffix = 1000;
    for (int n = 1; n <= MaxSuffix; ++n) {
        const QString path =
            folder.filePath(n == 1 ? name + QStringLiteral(".data")
                                   : QStringLiteral("%1 (%2).data").arg(name).arg(n));
        // The name is taken by an empty file first, so that no other save
        // takes it; the series then replaces it whole, or it goes again.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return QString();
        }
        file.close();
        QString why;
        if (!writeWholeFile(path, content.data(), &why)) {
            *error = QStringLiteral("%1: %2").arg(path, why);
            QFile::remove(path);
            return QString();
        }
        return path;
    }
    *error = QStringLiteral("%1: %2 files of this name already exist")
                 .arg(folder.filePath(name + QStringLiteral(".data")))
                 .arg(MaxSuffix);
    return QString();
}
