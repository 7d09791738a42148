#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;

// The hand-over file. Each second start appends one record under an flock of the file; the
// running instance takes all records and empties the file under the same lock, so starts close
// together neither lose nor repeat a file. A record is two NULs, the moment its start began and
// each path, each followed by a NUL (the one byte no path holds), then a line end. The leading NULs
// cut off whatever a start killed mid-write left: a half record is never taken and never spoils the
// next one.
namespace handoff {
// A record of a start at startedAt (any steady count: its place among the records taken with it).
QByteArray record(const QStringList &paths, qint64 startedAt);
qint64 startedAt();
// The paths of the complete records, in the order of their starts. Text without NULs is an older
// start's ";" list.
QStringList paths(const QByteArray &bytes);
// Appends record (empty: nothing), waiting up to lockMs for the lock. 0, or why not as an errno
// value (EWOULDBLOCK: the lock stayed held), in which case nothing of the record stays.
int append(const QString &file, const QByteArray &record, int lockMs);
// Waits up to ms for the running instance to take record out of the file. True when it did;
// else the record is taken back out (waiting up to lockMs for the lock), so that the files never
// open later unannounced.
bool awaitTaken(const QString &file, const QByteArray &record, int ms, int lockMs);
// Reads and empties the file. False while a start holds it: try again later.
bool take(const QString &file, QStringList &paths);
} // namespace handoff

// Watches the hand-over file. What it holds at the start and after each change is taken and
// the files announced.
class HandOffWatch : public QObject
{
    Q_OBJECT
public:
    explicit HandOffWatch(QObject *parent = nullptr);

    void start(const QString &path);
    QString path() const { return m_path; }
    QFileSystemWatcher *watcher() const { return m_watcher; }

signals:
    void filesHandedOver(QStringList files);

private:
    void onFileChanged();
    void scheduleRead();
    void readNow();

    QFileSystemWatcher *m_watcher = nullptr;
    QString m_path;
    bool m_readPending = false;
};
