#pragma once

#include <QLockFile>
#include <QString>

// One batch per working folder. A batch writes its statistics files under fixed
// names, so two batches in one folder (two runners, or a runner and the
// application) would replace each other's files and mix lines in those both
// have open. A batch holds this lock, a small file in the folder, from before
// its runs are built until its last file is written; the lock of a process that
// has died is taken over, and so is a lock file its batch never finished writing.
class BatchFolderLock {
public:
    enum class Result {
        Locked,     // this batch holds the folder
        Busy,       // another batch holds it: see holder()
        Unlocked,   // the lock file cannot be made (a read-only folder): nothing
                    // can be written there by anyone, so the batch goes on and
                    // reports its files as it would anyway
        Obstructed, // something that is not a file (a folder, a pipe) stands in
                    // the lock's place: see obstruction()
    };

    static constexpr const char* FileName = ".flu-epivex-batch.lock";

    explicit BatchFolderLock(const QString& folder);
    ~BatchFolderLock();

    // Does not wait: a batch that finds its folder busy is not started.
    Result tryLock();
    void unlock();

    const QString& folder() const { return m_folder; }
    // The batch that holds the folder, as far as its lock file tells:
    // "process 4242 (flu-epivex-cli) on host lab-3".
    QString holder() const;
    // After Obstructed: what stands in the lock's place, for a message
    // ("the folder .flu-epivex-batch.lock").
    QString obstruction() const;

    // Whether the folder the lock was taken in is still where it was: false
    // once it has been renamed, moved or removed (its files then go with it,
    // or nowhere).
    bool folderInPlace() const;

private:
    QString m_folder;
    QString m_lockPath;
    QLockFile m_lock;
    // The folder as the file system knows it when the lock was taken.
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
};
