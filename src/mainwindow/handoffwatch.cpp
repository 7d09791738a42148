#include "mainwindow/handoffwatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/filesystem.h"

namespace {

int openFile(const QString &path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
}

// Within a time limit: a start stopped while it writes must hang neither the others nor us.
bool lockWithin(int fd, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || timer.elapsed() >= ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// 0, or why not as an errno value.
int writeAll(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

// The whole file, or false on a read error.
bool readAll(int fd, QByteArray &bytes)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            bytes.append(buffer, int(n));
    }
}

} // namespace

QByteArray handoff::record(const QStringList &paths, qint64 startedAt)
{
    QByteArray bytes;
    for (const QString &path : paths) {
        // An empty name would read as the start of a record.
        if (!path.isEmpty())
            bytes += path.toUtf8() + '\0';
    }
    return bytes.isEmpty()
               ? bytes
               : QByteArray(2, '\0') + QByteArray::number(startedAt) + '\0' + bytes + '\n';
}

// When this process began, in the kernel's ticks since boot: the order in which the user opened
// the files, which start-up can change by more than the time between two double-clicks.
qint64 handoff::startedAt()
{
    const QByteArray stat = FileSystem::readAll(QStringLiteral("/proc/self/stat"));
    // The fields after the command's name, which may hold spaces and parentheses itself.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(19).toLongLong();
}

QStringList handoff::paths(const QByteArray &bytes)
{
    QStringList files;
    if (!bytes.contains('\0')) {
        for (const QString &part : QString::fromUtf8(bytes).split(QLatin1Char(';'))) {
            if (!part.trimmed().isEmpty())
                files.append(part.trimmed());
        }
        return files;
    }
    // Each record: its start's moment, then its paths, which are absolute.
    QVector<QPair<qint64, QStringList>> records;
    QStringList record;
    qint64 startedAt = 0;
    for (const QByteArray &part : bytes.split('\0')) {
        if (part.isEmpty()) {
            record.clear(); // a record starts; one still open was cut off
            startedAt = -1;
        } else if (part == "\n") {
            records.append({startedAt, record});
            record.clear();
        } else if (startedAt < 0) {
            startedAt = part.toLongLong();
        } else {
            record.append(QString::fromUtf8(part));
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &taken : qAsConst(records))
        files += taken.second;
    return files;
}

int handoff::append(const QString &file, const QByteArray &record, int lockMs)
{
    if (record.isEmpty())
        return 0;
    const int fd = openFile(file, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return errno;
    int error = EWOULDBLOCK;
    if (lockWithin(fd, lockMs)) {
        const off_t before = ::lseek(fd, 0, SEEK_END);
        error = before < 0 ? errno : writeAll(fd, record);
        // A full disk took part of it: take that part back.
        if (error && before >= 0 && ::ftruncate(fd, before) != 0)
            qWarning("hand-over file %s keeps a half record", qPrintable(file));
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return error;
}

bool handoff::awaitTaken(const QString &file, const QByteArray &record, int ms, int lockMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const bool last = timer.elapsed() >= ms;
        const int fd = openFile(file, O_RDWR);
        if (fd < 0)
            return true; // gone, and the record with it
        QByteArray bytes;
        // At the end the lock is waited for as long as another start may hold it.
        const bool read = lockWithin(fd, last ? lockMs : 0) && readAll(fd, bytes);
        const int at = read ? bytes.indexOf(record) : -1;
        bool withdrawn = false;
        if (last && at >= 0) {
            const QByteArray after = bytes.mid(at + record.size());
            withdrawn = ::ftruncate(fd, at) == 0 &&
                        ::pwrite(fd, after.constData(), size_t(after.size()), at) == after.size();
        }
        if (last && !withdrawn && (!read || at >= 0))
            qWarning("hand-over file %s may keep a record not taken", qPrintable(file));
        ::close(fd); // and with it the lock
        if (read && at < 0)
            return true;
        if (last)
            return false;
        QThread::msleep(20);
    }
}

bool handoff::take(const QString &file, QStringList &paths)
{
    paths.clear();
    const int fd = openFile(file, O_RDWR);
    // A file we cannot open holds nothing we could ever take.
    if (fd < 0)
        return true;
    QByteArray bytes;
    bool taken = false;
    // Starts hold the lock only while they write: never wait for it in the window's thread.
    if (lockWithin(fd, 0)) {
        // Emptying an empty file would only wake the watch again.
        taken = readAll(fd, bytes) && (bytes.isEmpty() || ::ftruncate(fd, 0) == 0);
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    if (taken)
        paths = handoff::paths(bytes);
    return taken;
}

HandOffWatch::HandOffWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { onFileChanged(); });
}

void HandOffWatch::start(const QString &path)
{
    m_path = path;
    // Never truncated here: a second start may be appending already.
    const int fd = openFile(m_path, O_WRONLY | O_CREAT);
    if (fd >= 0)
        ::close(fd);
    m_watcher->addPath(m_path);
    // What a second start wrote before the watch began is taken now.
    QStringList early;
    if (!handoff::take(m_path, early))
        scheduleRead();
    else if (!early.isEmpty())
        QTimer::singleShot(0, this, [this, early] { emit filesHandedOver(early); });
}

void HandOffWatch::onFileChanged()
{
    // A replaced file drops out of the watch: add it again each time.
    if (!m_watcher->files().contains(m_path))
        m_watcher->addPath(m_path);
    // An empty file holds nothing to open: our own emptying.
    if (QFileInfo(m_path).size() > 0)
        scheduleRead();
}

void HandOffWatch::scheduleRead()
{
    if (m_readPending)
        return;
    m_readPending = true;
    QTimer::singleShot(300, this, [this] { readNow(); });
}

void HandOffWatch::readNow()
{
    m_readPending = false;
    if (!m_watcher->files().contains(m_path))
        m_watcher->addPath(m_path);
    QStringList files;
    if (!handoff::take(m_path, files))
        scheduleRead();
    else if (!files.isEmpty())
        emit filesHandedOver(files);
}
