#include "BatchFolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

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

BatchFolderLock::~BatchFolderLock() = default;

BatchFolderLock::Result BatchFolderLock::tryLock()
{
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
    if (m_lock.isLocked())
        m_lock.unlock();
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
