#include "platform/folderlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

FolderLock::FolderLock(const QString &folder)
    : path(QFile::encodeName(folder))
{}

FolderLock::~FolderLock()
{
    if (fd >= 0)
        ::close(fd);
}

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

int folderWriteError(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    // A file without a name goes with its descriptor; where the file system cannot make one, a
    // named file removed at once stands in.
    int fd = ::open(name.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    QByteArray named;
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
