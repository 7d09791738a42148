#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

std::atomic<qint64> testSpaceLeft{-1};

// Small writes reach the disk in pieces of this size.
constexpr int pieceBytes = 1 << 20;

// Within the 255 bytes a name may have, whatever the target's name.
QByteArray hiddenPrefix(const QByteArray &name)
{
    return '.' + name.left(120) + '.';
}

QByteArray hiddenName(const QByteArray &folder, const QByteArray &name)
{
    return folder + '/' + hiddenPrefix(name) +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
}

bool isHiddenName(const QByteArray &entry, const QByteArray &prefix)
{
    if (!entry.startsWith(prefix) || !entry.endsWith(".part"))
        return false;
    const QByteArray middle = entry.mid(prefix.size(), entry.size() - prefix.size() - 5);
    return !middle.isEmpty() && middle.size() <= 13 &&
           std::all_of(middle.begin(), middle.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// The aside of any file: '.', a name of 1 to 120 bytes, '.', the number, ".part".
bool isAnyHiddenName(const QByteArray &entry)
{
    const int dot = entry.lastIndexOf('.', entry.size() - 6);
    return entry.startsWith('.') && dot > 1 && dot <= 121 &&
           isHiddenName(entry, entry.left(dot + 1));
}

// Removes name from the open folder dir if it is a regular file that no write holds. Never
// blocks on a pipe of that name, never follows a link.
void removeUnheld(int dir, const char *name)
{
    const int file = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    if (file >= 0 && ::fstat(file, &st) == 0 && S_ISREG(st.st_mode) &&
        ::flock(file, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(dir, name, 0);
    if (file >= 0)
        ::close(file);
}

// Walks the open folder (closed here) and the folders below it, depth levels deep at most.
void removeAsidesBelow(int folder, int depth)
{
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (isAnyHiddenName(name)) {
            removeUnheld(::dirfd(dir), entry->d_name);
        } else if (depth > 0 && name != "." && name != ".." &&
                   (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)) {
            // A link to a folder, wherever it leads, is not entered.
            const int sub = ::openat(::dirfd(dir), entry->d_name,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (sub >= 0)
                removeAsidesBelow(sub, depth - 1);
        }
    }
    ::closedir(dir);
}

void syncFolder(const QByteArray &folder)
{
    // The rename itself is on the disk only once its folder is; some file systems cannot say.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

WholeFile::WholeFile(const QString &path, Access access)
    : target(path)
    , access(access)
{}

WholeFile::~WholeFile()
{
    discard();
}

bool WholeFile::write(const QString &path, const QByteArray &bytes, int *error, Access access)
{
    WholeFile file(path, access);
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.error() ? file.error() : EIO;
    return ok;
}

bool WholeFile::copy(const QString &source, const QString &target, const std::atomic_bool *stop,
                     int *error, bool *targetFailed)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    int failure = in < 0 ? errno : 0;
    bool outFailed = false;
    WholeFile out(target);
    const auto outFailure = [&] {
        outFailed = true;
        return out.error() ? out.error() : EIO;
    };
    if (!failure && !out.open(QIODevice::WriteOnly))
        failure = outFailure();
    QByteArray slice(1 << 20, Qt::Uninitialized);
    while (!failure) {
        if (stop && *stop) {
            failure = ECANCELED;
            break;
        }
        const ssize_t n = ::read(in, slice.data(), size_t(slice.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failure = errno;
        else if (n == 0 ? !out.commit() : out.write(slice.constData(), n) != n)
            failure = outFailure();
        if (n <= 0)
            break;
    }
    if (in >= 0)
        ::close(in);
    if (failure && error)
        *error = failure;
    if (targetFailed)
        *targetFailed = outFailed;
    return !failure;
}

void WholeFile::removeLeftovers(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const int dir = name.isEmpty()
                        ? -1
                        : ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (dir >= 0)
        removeAsidesBelow(dir, 32);
}

void WholeFile::setTestSpaceLimit(qint64 bytes)
{
    testSpaceLeft = bytes;
}

bool WholeFile::open(OpenMode mode)
{
    discard();
    failed = false;
    errorNumber = 0;
    written = 0;
    keptMode = -1;
    if ((mode & ReadOnly) || !(mode & WriteOnly) || target.isEmpty()) {
        setErrorString(QStringLiteral("Unsupported open mode"));
        return false;
    }
    QString path = target;
    for (int i = 0; i < 40 && QFileInfo(path).isSymLink(); ++i)
        path = QFileInfo(path).symLinkTarget();
    const QByteArray name = QFile::encodeName(path);
    struct stat old = {};
    if (::stat(name.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            failed = true;
            errorNumber = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            setErrorString(QStringLiteral("Not a regular file"));
            return false;
        }
        // As the file itself would: a file made read-only is not replaced.
        if (::access(name.constData(), W_OK) != 0)
            return fail(errno);
        if (access == Shared)
            keptMode = old.st_mode & 07777;
    }
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray base = QFile::encodeName(info.fileName());
    for (int i = 0; i < 100 && fd < 0; ++i) {
        tempName = hiddenName(folder, base);
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    access == OwnerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        tempName.clear();
        return fail(error);
    }
    // Held while it is written, so that only a file nobody writes counts as left behind.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removeEarlierAsides(folder, base);
    target = path;
    pending.reserve(pieceBytes); // kept through each flush
    return QIODevice::open(mode | Unbuffered);
}

void WholeFile::removeEarlierAsides(const QByteArray &folder, const QByteArray &base) const
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = hiddenPrefix(base);
    while (const dirent *entry = ::readdir(dir)) {
        if (isHiddenName(entry->d_name, prefix) && folder + '/' + entry->d_name != tempName)
            removeUnheld(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

qint64 WholeFile::readData(char *, qint64)
{
    return -1;
}

qint64 WholeFile::writeData(const char *data, qint64 size)
{
    if (fd < 0 || failed)
        return -1;
    if (stop && *stop) {
        fail(ECANCELED);
        return -1;
    }
    // Encoders hand over a few bytes at a time: those gather, large writes go straight.
    if (size < pieceBytes) {
        pending.append(data, int(size));
        if (pending.size() >= pieceBytes && !flush())
            return -1;
        return size;
    }
    return flush() && put(data, size) ? size : -1;
}

bool WholeFile::flush()
{
    const bool ok = put(pending.constData(), pending.size());
    pending.resize(0);
    return ok;
}

bool WholeFile::put(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 left = testSpaceLeft;
        const qint64 chunk = left >= 0 ? qMin(size - done, left) : size - done;
        const ssize_t n = chunk > 0 ? ::write(fd, data + done, static_cast<size_t>(chunk)) : 0;
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk shows as a short write first, then as ENOSPC; either ends the file.
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += n;
        written += n;
        if (left >= 0)
            testSpaceLeft -= n;
    }
    return true;
}

bool WholeFile::fail(int error)
{
    failed = true;
    errorNumber = error;
    setErrorString(qt_error_string(error));
    return false;
}

bool WholeFile::commit()
{
    if (fd < 0 || !isOpen())
        return false;
    bool ok = !failed && (!stop || !*stop || fail(ECANCELED)) && flush();
    // Where the file system keeps no such modes (a stick's FAT), the bytes matter more.
    struct stat st = {};
    if (ok && keptMode >= 0 && ::fstat(fd, &st) == 0 && int(st.st_mode & 07777) != keptMode)
        ::fchmod(fd, static_cast<mode_t>(keptMode));
    // Delayed allocation may first find the disk full here. Some file systems cannot sync.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        ok = fail(errno);
    if (ok && (::fstat(fd, &st) != 0 || st.st_size != written))
        ok = fail(EIO);
    if (::close(fd) != 0 && ok)
        ok = fail(errno);
    fd = -1;
    if (ok && ::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0)
        ok = fail(errno);
    if (ok)
        syncFolder(QFile::encodeName(QFileInfo(target).absolutePath()));
    else
        ::unlink(tempName.constData());
    tempName.clear();
    QIODevice::close();
    return ok;
}

void WholeFile::discard()
{
    pending.clear();
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!tempName.isEmpty()) {
        ::unlink(tempName.constData());
        tempName.clear();
    }
    if (isOpen())
        QIODevice::close();
}

void WholeFile::close()
{
    discard();
}
