/*
 * Finds, remembers and fills the folder that holds the inputs. hasInputs() is the common test,
 * applied to the shipped data here and to the candidate folders by the callers. The choice is kept
 * in QSettings, with a variable of this process as the fallback when the settings cannot be
 * written. setUp() adds missing files and reports through CopyResult what it did.
 */
#include "WorkingFolder.h"

#include "FluVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace WorkingFolder {
namespace {

const char* const FolderKey = "workingFolder";

} // namespace

QString constantsFileName()
{
    return QStringLiteral("constants.txt");
}

bool hasInputs(const QString& folder)
{
    // The empty string is refused first because QDir takes it to mean the current folder. A
    // directory named constants.txt does not count either.
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(constantsFileName())).isFile();
}

QString shippedDataFolder()
{
    const QString beside =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                        QLatin1String(FLU_INSTALLED_DATA_RELATIVE));
    if (hasInputs(beside))
        return beside;
    const QString system =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("flu-epivex/data"), QStandardPaths::LocateDirectory);
    // locate() returns an empty string when it finds nothing, which hasInputs() turns into "not
    // found".
    return hasInputs(system) ? QDir::cleanPath(system) : QString();
}

QString defaultLocation()
{
    QString parent = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (parent.isEmpty())
        parent = QDir::homePath();
    return QDir(parent).filePath(QStringLiteral("Flu EPIVEX"));
}

namespace {
// The folder chosen in this session, should the settings file not take it.
QString& sessionFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString remembered()
{
    const QString kept = QSettings().value(QLatin1String(FolderKey)).toString();
    return kept.isEmpty() ? sessionFolder() : kept;
}

bool remember(const QString& folder)
{
    // Stored as an absolute path, because the current folder changes when another working folder
    // is opened and a relative path would then point elsewhere.
    const QString absolute = QDir(folder).absolutePath();
    QSettings settings;
    settings.setValue(QLatin1String(FolderKey), absolute);
    // QSettings writes with a delay; without sync() the status below would not yet show a failed
    // write.
    settings.sync();
    const bool kept = settings.status() == QSettings::NoError;
    // The session's copy is emptied on success, so a stale folder cannot come back later.
    sessionFolder() = kept ? QString() : absolute;
    return kept;
}

CopyResult setUp(const QString& folder, const QString& shippedData)
{
    CopyResult result;
    // mkpath() also succeeds for a folder that exists already.
    if (!QDir().mkpath(folder)) {
        result.error =
            QCoreApplication::translate("WorkingFolder", "The folder %1 could not be created.")
                .arg(QDir::toNativeSeparators(folder));
        return result;
    }
    // With nothing to copy the result still counts as ok, so the caller must check hasInputs()
    // itself.
    if (shippedData.isEmpty())
        return result;

    const QDir target(folder);
    const QFileInfoList files =
        QDir(shippedData)
            .entryInfoList({QStringLiteral("*.txt"), QStringLiteral("README.md")},
                           QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString destination = target.filePath(file.fileName());
        // exists() is false for a dangling link, which copy() would follow.
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
            result.kept << file.fileName();
            continue;
        }
        // Stops at the first failure. Files copied so far stay, and a repeated call lists them as
        // kept and continues with the rest.
        if (!QFile::copy(file.absoluteFilePath(), destination)) {
            result.error =
                QCoreApplication::translate("WorkingFolder", "%1 could not be copied into %2.")
                    .arg(file.fileName(), QDir::toNativeSeparators(folder));
            return result;
        }
        // copy() takes over the permissions of the source, so a read-only original would give a
        // copy that cannot be edited.
        QFile::setPermissions(destination, QFile::permissions(destination) | QFile::ReadOwner |
                                               QFile::WriteOwner | QFile::ReadUser |
                                               QFile::WriteUser);
        result.copied << file.fileName();
    }
    return result;
}

} // namespace WorkingFolder
