/*
 * Reads files into memory and replaces files in one step, handing back the reason for a refusal as
 * text. For paths on a file system, both directions call stat before opening anything, so folders
 * and special files are turned away early. Writing keeps a fixed order: check the target, create a
 * temporary file beside it, copy the mode, write, flush, close, rename. The only state shared
 * between calls is an atomic counter that keeps temporary names apart.
 */
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Names of the new files beside their targets: unique in the process, and
// O_EXCL makes them unique among processes too.
QByteArray temporaryName(const QByteArray& target)
{
    // In process 4321 the first name for "a.csv" is "a.csv.tmp-4321-0" and the next ends in "-1".
    // Appending to the target keeps both in one folder, as rename cannot cross file systems.
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + QByteArray::number(static_cast<qint64>(::getpid())) + '-' +
           QByteArray::number(counter.fetch_add(1));
}

} // namespace

bool readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error,
                   const QString& what)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A file compiled into the program (":/...") is ours, and no file system's.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open the file (%1)").arg(resource.errorString()));
        bytes = resource.readAll();
        return true;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(QStringLiteral("cannot open the file (%1)").arg(reason(errno)));
    if (S_ISDIR(st.st_mode))
        return fail(QStringLiteral("is a folder, not a file"));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("is not a regular file (a device, pipe or socket)"));
    if (st.st_size > maxBytes)
        return fail(QStringLiteral("is %1 bytes long, more than %2 may hold (%3 bytes)")
                        .arg(static_cast<qint64>(st.st_size))
                        .arg(what)
                        .arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open the file (%1)").arg(file.errorString()));
    // A file that grows as it is read is read up to the bound.
    bytes = file.read(maxBytes + 1);
    // The one byte asked for beyond the bound tells a full file from a longer one: with a bound of
    // 100, a result of 101 bytes is refused. `bytes` has been overwritten by then.
    if (bytes.size() > maxBytes)
        return fail(QStringLiteral("is longer than %1 may be (%2 bytes)").arg(what).arg(maxBytes));
    return true;
}

QString undecodableCurrentFolder()
{
    QByteArray raw(4096, '\0');
    if (!::getcwd(raw.data(), static_cast<std::size_t>(raw.size())))
        return QString();
    raw.truncate(static_cast<int>(std::strlen(raw.constData())));
    // Bytes that decoding could not represent do not survive the round trip, so a difference marks
    // the name as unreadable.
    if (QFile::encodeName(QFile::decodeName(raw)) == raw)
        return QString();
    QString shown;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // A byte 0xE9 is shown as \xE9, while ASCII stays as it is.
        shown += b >= 0x80 ? QString::asprintf("\\x%02X", b) : QString(QLatin1Char(c));
    }
    return QStringLiteral("the working folder %1 has a name that is not valid UTF-8 text; rename "
                          "it (or a folder above it) with letters of this system's encoding")
        .arg(shown);
}

QString unwritableTarget(const QString& path)
{
    struct stat st {};
    // stat follows links, so a link is judged by what it points to. Other failures, such as a
    // missing parent folder, also give an empty text here; writeWholeFile then reports them when
    // its open fails.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString(); // not there yet: ours to create
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file (a device, pipe or socket); it is left as "
                              "it is");
    return QString();
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString refused = unwritableTarget(path);
    if (!refused.isEmpty())
        return fail(refused);

    // Through a link, the file it names is the one replaced.
    const QString target = QFileInfo(path).isSymLink() ? QFileInfo(path).canonicalFilePath() : path;
    const QByteArray finalName = QFile::encodeName(target);
    const QByteArray tempName = temporaryName(finalName);
    struct stat existing {};
    const bool exists = ::stat(finalName.constData(), &existing) == 0;
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(reason(errno));
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(reason(err));
    };
    // The umask cuts the 0666 given to open (022 leaves 0644) but not fchmod, so an existing 0664
    // file stays 0664. The mask drops the file type bits from st_mode.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return abandon(errno);
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        // An interrupted call wrote nothing, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno; it is reported as a full disk instead of looping
        // forever.
        if (n <= 0)
            return abandon(n < 0 ? errno : ENOSPC);
        data += n;
        left -= n;
    }
    // On the disk before it takes the target's name: a crash leaves the old
    // file or the new one, never a cut one.
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Not left to abandon(), which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(reason(err));
    }
    if (::rename(tempName.constData(), finalName.constData()) != 0) {
        // Kept first, because unlink may overwrite errno.
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(reason(err));
    }
    return true;
}
