#pragma once

#include <QIODevice>
#include <QString>
#include <atomic>

class QFile;

// A descriptor to read path by (links followed) when it is a regular file; -1 otherwise. Never
// waits for a writer, as opening a named pipe would.
int openRegularFile(const QString &path);
// The same into file, opened for reading.
bool openRegularFile(QFile &file, const QString &path);

// A file in the temporary folder that has no name there: it goes with its last descriptor, also
// when the program dies. -1 when none can be made.
int unnamedTemporaryFile();

// A file's bytes as they were when it was opened, for a reader that reads them as it needs them
// (Qt's PDF module reads pages from the file as they are drawn). Another program may write the
// file over in place; until a private copy is taken, reads then fail instead of giving bytes of
// another file. Reads may come from any thread, one at a time; the copy is taken on another.
class FileSnapshot : public QIODevice
{
    Q_OBJECT
public:
    FileSnapshot() = default;
    ~FileSnapshot() override;

    // Opens path for reading; false when it cannot be opened.
    bool openFile(const QString &path);
    // Takes over fd, a private file no other program writes (a copy of our own).
    bool openPrivate(int fd);

    bool isSequential() const override { return false; }
    qint64 size() const override { return length; }
    // Whether the bytes read are still those of the open: a private copy always is.
    bool isIntact() const;
    // Copies the file into a private file and reads from that from then on; false when no copy
    // could be made or the file changed before it was whole (or cancelled turned true).
    bool takePrivateCopy(const std::atomic<bool> *cancelled = nullptr);
    // A name to open the private copy by, for readers of their own; empty without one.
    QString privateCopyPath() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The file's size and last change when opened.
    bool sameAsOpened() const;

    int original = -1;
    std::atomic<int> copy{-1};
    qint64 length = 0;
    qint64 changedNs = 0;
};
