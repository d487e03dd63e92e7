// Our outputs on a full disk and on targets that are not files: written whole
// or not at all, the old file kept, "Wrote" only after success, and a device
// or a pipe in the target's place never replaced.

#include "RunnerFolder.h"

#include "model/WholeFile.h"

#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isFifo(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A file system of a few pages, filled up: where root may mount one.
class FullDisk {
public:
    FullDisk()
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                            "size=16k") == 0;
        if (!m_mounted)
            return;
        QFile old(path("old.csv"));
        m_ok = old.open(QIODevice::WriteOnly) && old.write("the old table\n") == 14;
        old.close();
        // Fill what is left.
        QFile fill(path("fill"));
        if (fill.open(QIODevice::WriteOnly)) {
            const QByteArray block(1024, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        }
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount(QFile::encodeName(m_dir.path()).constData());
    }
    bool ok() const { return m_mounted && m_ok; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_ok = false;
};

} // namespace

class Writes : public QObject {
    Q_OBJECT
private slots:
    void fullDiskKeepsTheOldFile();
    void targetsThatAreNotFilesAreRefused_data();
    void targetsThatAreNotFilesAreRefused();
    void newFilesTakeTheUsersPermissions();
    void runnerOnAFullDisk();
    void runnerRefusesAPipeBeforeTheBatch();
    void tableOnStandardOutput();
    void memoryIsCountedBeforeTheBatch();
};

void Writes::fullDiskKeepsTheOldFile()
{
    FullDisk disk;
    if (!disk.ok())
        QSKIP("needs root to mount a small file system");
    QString error;
    QVERIFY(!writeWholeFile(disk.path("old.csv"), QByteArray(64 * 1024, 'y'), &error));
    QVERIFY2(error.contains("No space left"), qPrintable(error));
    QFile old(disk.path("old.csv"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the old table\n"));
    QVERIFY(!writeWholeFile(disk.path("new.csv"), QByteArray(64 * 1024, 'y'), &error));
    // No part of the new file, and no temporary file, is left.
    QCOMPARE(disk.files(), (QStringList{"fill", "old.csv"}));
}

void Writes::targetsThatAreNotFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("folder") << "folder";
}

void Writes::targetsThatAreNotFilesAreRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("target");
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir(dir.path()).mkdir("target"));
    QString error;
    QVERIFY(!writeWholeFile(path, "table\n", &error));
    QVERIFY2(error.contains(kind == "fifo" ? "not a regular file" : "is a folder"),
             qPrintable(error));
    QVERIFY(kind == "fifo" ? isFifo(path) : QFileInfo(path).isDir());
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{"target"});
    // A device is named as such (never written to here: it is the machine's).
    QVERIFY(unwritableTarget("/dev/null").contains("not a regular file"));
    QVERIFY(unwritableTarget(dir.filePath("new")).isEmpty());
}

void Writes::newFilesTakeTheUsersPermissions()
{
    QTemporaryDir dir;
    const mode_t previous = ::umask(022);
    QVERIFY(writeWholeFile(dir.filePath("new.csv"), "a\n"));
    ::umask(previous);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("new.csv")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
    // An existing file keeps its own.
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("new.csv")).constData(), 0600) == 0);
    QVERIFY(writeWholeFile(dir.filePath("new.csv"), "b\n"));
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("new.csv")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
}

// The runner's table on a full disk: exit 1 naming the file and the cause,
// no "Wrote", the old table as it was.
void Writes::runnerOnAFullDisk()
{
    FullDisk disk;
    if (!disk.ok())
        QSKIP("needs root to mount a small file system");
    RunnerFolder folder;
    const auto r = folder.run({"--runs", "2", "--days", "30", "--quiet", "--csv",
                               disk.path("old.csv"), "--save-series", disk.path("saved")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.out.contains("Wrote"));
    QVERIFY2(r.err.contains("Cannot write " + disk.path("old.csv") + ": No space left on device"),
             qPrintable(r.err));
    QFile old(disk.path("old.csv"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the old table\n"));
    // No saved series cut short: a folder, if any, without files.
    QCOMPARE(QDir(disk.path("saved")).entryList(QDir::Files), QStringList());
    // The batch itself is whole in its folder.
    QCOMPARE(folder.read("output_general_stats.txt").count('\n'), 31);
}

void Writes::runnerRefusesAPipeBeforeTheBatch()
{
    RunnerFolder folder;
    QCOMPARE(::mkfifo(QFile::encodeName(folder.path("t.csv")).constData(), 0600), 0);
    const auto r = folder.run({"--runs", "2", "--days", "5", "--csv", "t.csv"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("cannot write t.csv: is not a regular file"), qPrintable(r.err));
    QVERIFY(r.err.contains("nothing was run"));
    QVERIFY(isFifo(folder.path("t.csv")));
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

void Writes::tableOnStandardOutput()
{
    RunnerFolder folder;
    const auto r = folder.run({"--runs", "2", "--days", "5", "--quiet", "--csv", "-"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(
        r.out.contains("\r\nday,average_total,average_virus_1,average_virus_2,run_0,run_1\r\n"));
    QVERIFY(!QFile::exists(folder.path("-")));
}

// Under an address-space limit: more runs at a time than fit are lowered to
// what fits, and a batch of which not one run fits is refused up front with
// the figures (exit 3), never an abort in the middle.
void Writes::memoryIsCountedBeforeTheBatch()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("the address sanitizer reserves more address space than any limit here allows");
#endif
    RunnerFolder folder;
    auto limited = [&](int kilobytes) {
        QProcess shell;
        shell.setWorkingDirectory(folder.dir.path());
        shell.start("bash", {"-c", QStringLiteral("ulimit -v %1; exec '%2' --runs 6 --days 10 "
                                                  "--jobs 64 --quiet")
                                       .arg(kilobytes)
                                       .arg(QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-cli"))});
        shell.waitForFinished(120000);
        return std::make_pair(shell.exitCode(),
                              QString::fromLocal8Bit(shell.readAllStandardError()));
    };
    const auto lowered = limited(1200000);
    QCOMPARE(lowered.first, 0);
    QVERIFY2(lowered.second.contains("64 runs at a time would need about") &&
                 lowered.second.contains(" at a time\n"),
             qPrintable(lowered.second));
    QCOMPARE(folder.read("output_general_stats.txt").count('\n'), 11);

    QFile::remove(folder.path("output_general_stats.txt"));
    const auto refused = limited(230000);
    QCOMPARE(refused.first, 3);
    QVERIFY2(refused.second.contains("needs about") && refused.second.contains("nothing was run"),
             qPrintable(refused.second));
    QVERIFY(!QFile::exists(folder.path("output_general_stats.txt")));
}

QTEST_GUILESS_MAIN(Writes)
#include "tst_writes.moc"
