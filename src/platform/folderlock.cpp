/*
 * Guards a folder against two instances: FolderLock holds an exclusive flock on the folder's
 * descriptor, waiting up to a time limit. The helpers judge a lock file left behind, remove a lock
 * entry that is not a regular file, and test whether the folder takes a small write, giving an
 * errno value.
 */
#include "platform/folderlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

#include "platform/filesnapshot.h"

namespace {

// The file name of the program the process runs; empty for one gone, a zombie or another user's.
QByteArray programOf(qint64 pid)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    // readlink does not end the text and gives -1 on failure, which leaves the path empty.
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    QByteArray path(target, int(qMax<ssize_t>(size, 0)));
    if (path.endsWith(" (deleted)")) // replaced by an update while it ran
        path.chop(10);
    // Only the base name is compared; with no "/" the whole path remains.
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

FolderLock::FolderLock(const QString &folder)
    : path(QFile::encodeName(folder))
{}

FolderLock::~FolderLock()
{
    // Closing the descriptor also releases the lock.
    if (fd >= 0)
        ::close(fd);
}

// The descriptor is opened once and kept for later calls; attempts come every 20 ms until
// timeoutMs has passed, so 0 tries once and 100 makes about six tries.
FolderLock::State FolderLock::tryLock(int timeoutMs)
{
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Unavailable;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Taken;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Unavailable;
        if (clock.elapsed() >= timeoutMs)
            return HeldElsewhere;
        QThread::msleep(20);
    }
}

bool lockFileNamesRunningInstance(const QString &lockFile)
{
    QFile file;
    if (!openRegularFile(file, lockFile))
        return false;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool number = false;
    const qint64 pid = lines.value(0).toLongLong(&number);
    // The first line holds the pid, the third to fifth the host name, machine id and boot id;
    // without a machine id, an empty or matching host name counts as this machine.
    const QByteArray host = lines.value(2), machine = lines.value(3), boot = lines.value(4);
    const bool thisMachine = machine.isEmpty()
                                 ? host.isEmpty() || host == QSysInfo::machineHostName().toUtf8()
                                 : machine == QSysInfo::machineUniqueId();
    if (!number || pid <= 0 || pid == ::getpid() || !thisMachine ||
        (!boot.isEmpty() && boot != QSysInfo::bootUniqueId()))
        return false;
    const QByteArray program = programOf(pid);
    // The pid must run the same program as this process, so a number reused by another program
    // does not count.
    return !program.isEmpty() && program == programOf(::getpid());
}

bool removeIrregularLockFile(const QString &lockFile)
{
    const QByteArray name = QFile::encodeName(lockFile);
    struct stat info;
    // lstat looks at a link itself; a missing file counts as done, a regular one is kept, anything
    // else is unlinked.
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) || ::unlink(name.constData()) == 0;
}

int folderWriteError(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    // A file without a name goes with its descriptor; where the file system cannot make one, a
    // named file removed at once stands in.
    int fd = ::open(name.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    QByteArray named;
    // These errors mean no unnamed files here; the pid keeps two instances' probes apart and
    // O_EXCL never opens an existing file.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = name + "/.quillboard-probe-" + QByteArray::number(::getpid());
        fd = ::open(named.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return errno;
    // As much as a small settings file: a disk with less room keeps nothing of ours.
    const QByteArray bytes(4096, '\0');
    int error = 0;
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    if (written < 0)
        error = errno;
    else if (written != bytes.size())
        error = ENOSPC;
    else if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    ::close(fd);
    if (!named.isEmpty())
        ::unlink(named.constData());
    return error;
}
