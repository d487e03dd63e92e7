#include "BatchFolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file is written a few milliseconds after it is made: one that
// still names nobody after this long never will.
constexpr qint64 IncompleteLockAgeMs = 2000;

} // namespace

BatchFolderLock::BatchFolderLock(const QString& folder)
    : m_folder(QDir(folder).absolutePath()),
      m_lockPath(QDir(folder).absoluteFilePath(QLatin1String(FileName))), m_lock(m_lockPath)
{
    // A batch may run for hours: the lock never grows stale with age, only
    // when the process that holds it is gone.
    m_lock.setStaleLockTime(0);
}

BatchFolderLock::~BatchFolderLock()
{
    unlock();
}

BatchFolderLock::Result BatchFolderLock::tryLock()
{
    // A folder or a pipe by the lock's name would read as a live batch for
    // ever: it is named as what it is instead.
    if (!obstruction().isEmpty())
        return Result::Obstructed;
    struct stat folder {};
    if (::stat(QFile::encodeName(m_folder).constData(), &folder) == 0) {
        m_device = folder.st_dev;
        m_inode = folder.st_ino;
    }
    if (m_lock.tryLock(0))
        return Result::Locked;
    if (m_lock.error() != QLockFile::LockFailedError)
        return Result::Unlocked;
    // A lock file that names no holder was left by a batch stopped between
    // making the file and writing into it (killed as it began): with no
    // process to look for, it would never count as stale, and the folder
    // would stay refused for good.
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application)) {
        const QFileInfo file(m_lockPath);
        if (file.exists() &&
            file.lastModified().msecsTo(QDateTime::currentDateTime()) > IncompleteLockAgeMs &&
            m_lock.removeStaleLockFile() && m_lock.tryLock(0))
            return Result::Locked;
    }
    return Result::Busy;
}

void BatchFolderLock::unlock()
{
    if (!m_lock.isLocked())
        return;
    const bool moved = !folderInPlace();
    m_lock.unlock();
    // Moved with its folder, the lock file is where the folder went: the
    // current folder of a batch that works in it. Only our own is removed.
    if (moved) {
        QFile file{QString::fromLatin1(FileName)};
        if (file.open(QIODevice::ReadOnly) &&
            file.readLine().trimmed() == QByteArray::number(static_cast<qint64>(::getpid()))) {
            file.close();
            file.remove();
        }
    }
}

QString BatchFolderLock::obstruction() const
{
    struct stat st {};
    if (::lstat(QFile::encodeName(m_lockPath).constData(), &st) != 0 || S_ISREG(st.st_mode) ||
        S_ISLNK(st.st_mode))
        return QString();
    const QString what = S_ISDIR(st.st_mode)    ? QStringLiteral("a folder")
                         : S_ISFIFO(st.st_mode) ? QStringLiteral("a named pipe")
                                                : QStringLiteral("a device or socket");
    return QStringLiteral("%1 named %2").arg(what, QLatin1String(FileName));
}

bool BatchFolderLock::folderInPlace() const
{
    if (m_device == 0 && m_inode == 0)
        return true; // never known: nothing to compare with
    struct stat st {};
    return ::stat(QFile::encodeName(m_folder).constData(), &st) == 0 && st.st_dev == m_device &&
           st.st_ino == m_inode;
}

QString BatchFolderLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application))
        return QStringLiteral("another batch");
    QString text = QStringLiteral("process %1").arg(pid);
    if (!application.isEmpty())
        text += QStringLiteral(" (%1)").arg(application);
    if (!host.isEmpty())
        text += QStringLiteral(" on host %1").arg(host);
    return text;
}
