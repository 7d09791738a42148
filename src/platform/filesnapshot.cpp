/*
 * Opens only regular files, without blocking, and makes temporary files that vanish with their
 * descriptor; FileSnapshot builds on both. A snapshot records its file's size and modification
 * time at open and checks them after each read from the original, failing the read once they
 * differ. After takePrivateCopy, reads come from an unnamed copy that nothing else changes.
 */
#include "platform/filesnapshot.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <vector>

int openRegularFile(const QString &path)
{
    // O_NONBLOCK keeps a named pipe from waiting for a writer; fstat checks the opened descriptor
    // itself, and anything not a regular file is closed again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool openRegularFile(QFile &file, const QString &path)
{
    const int fd = openRegularFile(path);
    // On success QFile owns the descriptor; otherwise it is closed here.
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (fd >= 0)
        ::close(fd);
    return false;
}

int unnamedTemporaryFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    // A temporary folder that does not exist is named empty: never the root folder instead.
    if (folder.isEmpty())
        return -1;
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // File systems without unnamed files: named for a moment.
    QByteArray name = folder + "/qb-pdf-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.constData());
    return fd;
}

namespace {

bool stamp(int fd, qint64 *size, qint64 *changedNs)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    *size = st.st_size;
    *changedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    // Loops over partial writes and retries interrupted ones; a zero-byte write counts as failure
    // so the loop cannot spin.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

FileSnapshot::~FileSnapshot()
{
    close();
    if (original >= 0)
        ::close(original);
    if (copy >= 0)
        ::close(copy);
}

bool FileSnapshot::openFile(const QString &path)
{
    original = openRegularFile(path);
    if (original < 0 || !stamp(original, &length, &changedNs))
        return false;
    // Unbuffered, so every read reaches readData and its check.
    return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool FileSnapshot::openPrivate(int fd)
{
    // The descriptor is owned from here on and closed by the destructor; its time is not kept, as
    // a copy always counts as intact.
    copy = fd;
    qint64 unused = 0;
    return stamp(fd, &length, &unused) && open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool FileSnapshot::sameAsOpened() const
{
    qint64 size = 0, changed = 0;
    return stamp(original, &size, &changed) && size == length && changed == changedNs;
}

bool FileSnapshot::isIntact() const
{
    return copy >= 0 || sameAsOpened();
}

qint64 FileSnapshot::readData(char *data, qint64 maxSize)
{
    int fd = copy;
    if (fd < 0)
        fd = original;
    qint64 done = 0;
    while (done < maxSize) {
        // pread reads at an explicit offset, so neither this nor takePrivateCopy moves a shared
        // file offset.
        const ssize_t n = pread(fd, data + done, size_t(maxSize - done), pos() + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // Bytes of a file written over since the open belong to another document.
    if (fd == original && !sameAsOpened()) {
        setErrorString(QStringLiteral("changed on disk"));
        return -1;
    }
    return done;
}

// Copies the length bytes of the open in 1 MiB chunks, checking cancelled before each: 2.5 MiB
// takes reads of 1, 1 and 0.5 MiB. A cut read, failed write or later change discards the temporary
// file and reads stay on the original.
bool FileSnapshot::takePrivateCopy(const std::atomic<bool> *cancelled)
{
    if (copy >= 0)
        return true;
    const int fd = unnamedTemporaryFile();
    if (fd < 0)
        return false;
    std::vector<char> buffer(1 << 20);
    qint64 at = 0;
    while (at < length && !(cancelled && *cancelled)) {
        const ssize_t n =
            pread(original, buffer.data(), size_t(qMin<qint64>(buffer.size(), length - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !writeAll(fd, buffer.data(), n))
            break;
        at += n;
    }
    // The copy stands for the file only when nothing wrote to it meanwhile.
    if (at < length || !sameAsOpened()) {
        ::close(fd);
        return false;
    }
    // copy is atomic, so a reader on another thread switches to it with its next read.
    copy = fd;
    return true;
}

QString FileSnapshot::privateCopyPath() const
{
    // The /proc path names this process's own descriptor, so only this process can open the copy
    // by it.
    return copy >= 0 ? QStringLiteral("/proc/self/fd/") + QString::number(copy) : QString();
}
