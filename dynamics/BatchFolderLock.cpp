#include "BatchFolderLock.h"

#include <QDir>

BatchFolderLock::BatchFolderLock(const QString& folder)
    : m_folder(QDir(folder).absolutePath()),
      m_lock(QDir(folder).absoluteFilePath(QLatin1String(FileName)))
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
    return m_lock.error() == QLockFile::LockFailedError ? Result::Busy : Result::Unlocked;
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
