#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>

// A file written whole or not at all. The bytes go to a hidden file beside the target, small
// writes gathered into pieces of a megabyte, and every write(2) is checked as it happens (a
// failure shows at the write that reaches the disk, at the latest at the commit). commit()
// syncs that file and renames it over the target only when the disk took every byte. Without
// a commit, or after any failure, the hidden file is removed: the older file stays as it was
// and nothing partial carries the name. (QSaveFile is not enough: it calls a write onto a full
// disk a success.)
//
//     WholeFile file(path);
//     if (file.open(QIODevice::WriteOnly)) {
//         file.write(bytes); // or hand &file to QPdfWriter, QImage::save, ...
//         ok = file.commit();
//     }
//
// or in one call: WholeFile::write(path, bytes). A symbolic link is written through to its file;
// a name held by anything but a regular file is never replaced. What a write cut off by a crash
// left aside is removed by the next write of the same file, or by removeLeftovers().
class WholeFile : public QIODevice
{
public:
    // OwnerOnly: the file is made readable by its owner alone from its first byte on, whatever
    // the file it replaces allowed.
    enum Access { Shared, OwnerOnly };
    explicit WholeFile(const QString &path, Access access = Shared);
    ~WholeFile() override;

    // error, when given, receives error() on failure.
    static bool write(const QString &path, const QByteArray &bytes, int *error = nullptr,
                      Access access = Shared);
    // Copies source whole, in slices between which a set stop ends it (a failure). On failure
    // error receives why, and targetFailed whether it was the target that took no more (not the
    // source's read, nor a stop).
    static bool copy(const QString &source, const QString &target,
                     const std::atomic_bool *stop = nullptr, int *error = nullptr,
                     bool *targetFailed = nullptr);
    // Removes, anywhere below folder, what writes cut off by a crash left aside: only files that
    // carry exactly the names of such writes and that no write holds. Symbolic links are never
    // followed, so nothing outside folder goes.
    static void removeLeftovers(const QString &folder);
    using QIODevice::write;

    // WriteOnly (Text changes nothing here). Fails when the folder takes no new file or the
    // name is held by a folder, a device or the like.
    bool open(OpenMode mode) override;
    bool commit();
    // Drops what was written so far; so does close() before a commit.
    void discard();
    // Once *value is set, the next write and the commit fail (ECANCELED): a save nobody waits
    // for ends at its next piece. Set before open; value outlives the file.
    void stopWhen(const std::atomic_bool *value) { stop = value; }
    void close() override;
    // Why the last open, write or commit failed, as an errno value (ENOSPC: the disk is full);
    // 0 when nothing failed.
    int error() const { return errorNumber; }

    bool isSequential() const override { return true; }
    // The bytes the file has taken so far.
    qint64 size() const override { return written + pending.size(); }

    // For tests that cannot have a small disk: whole files written after this take at most bytes
    // in all, and a write past them fails with "no space left" as on a full disk. Negative lifts
    // the limit.
    static void setTestSpaceLimit(qint64 bytes);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool fail(int error);
    bool flush();
    bool put(const char *data, qint64 size);
    void removeEarlierAsides(const QByteArray &folder, const QByteArray &base) const;

    QString target;
    Access access = Shared;
    int errorNumber = 0;
    QByteArray tempName;
    int fd = -1;
    bool failed = false;
    qint64 written = 0; // reached the disk
    QByteArray pending; // not yet
    const std::atomic_bool *stop = nullptr;
    int keptMode = -1; // of the file replaced; a new one has 0666 less the umask
};
