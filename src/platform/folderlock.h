#pragma once

#include <QByteArray>
#include <QString>

// A lock on a folder itself (flock on its descriptor): it needs no free space and no write
// permission, so a full or read-only disk cannot hide a running holder. Released when the
// object goes or the process ends, crash included; children never inherit it.
class FolderLock
{
public:
    enum State {
        Taken,
        HeldElsewhere, // another process holds it
        Unavailable    // the folder cannot be opened, or its file system has no such locks
    };
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Tries until the lock is taken or timeoutMs passed.
    State tryLock(int timeoutMs);

private:
    QByteArray path;
    int fd = -1;
};

// Whether the lock file (a line each: process id, program, host, machine id, boot id) names a
// process that runs now as this program on this machine in this boot, and is not this one.
// After a power cut its id often names some other live process.
bool lockFileNamesRunningInstance(const QString &lockFile);

// A lock file that is not a regular file (a pipe, a link, a device) is no lock of ours, and
// reading it could wait for ever: it is removed. False when such a thing stays there.
bool removeIrregularLockFile(const QString &lockFile);

// Why the folder takes no new file with a few bytes in it, as an errno value (ENOSPC: the disk
// is full; EROFS, EACCES); 0 when it does. Nothing is left in the folder.
int folderWriteError(const QString &folder);
