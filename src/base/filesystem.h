#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>

struct ClipboardContent;

// Small static file, folder and clipboard helpers. Failures show as false, an empty string,
// an empty list or a null image; nothing throws.
class FileSystem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static QString applicationDirPath();
    static bool dirExists(const QString &path);
    static bool makeDir(const QString &path);
    static bool isWritableDir(const QString &path);
    static bool fileExists(const QString &path);
    static QString resolveFilePath(const QString &path);
    // What an open or a paste says of a file it cannot find or read.
    static QString unreadableFileText(const QString &path);
    // What an open says of a picture file that does not decode: damaged, or of a format this
    // machine has no reader for.
    static QString unreadablePictureText(const QString &path);
    // Why a picture of that format (Qt's name) cannot be read here.
    static QString unreadableFormatText(const QByteArray &format);
    static QString fileName(const QString &path);
    static QString completeBaseName(const QString &path);
    static QString absolutePath(const QString &path);
    static QString lowerSuffix(const QString &path);
    static QString toNativeSeparators(const QString &path);
    // Removes the folder's entries with all their content; its own hidden entries and the
    // folder itself stay.
    static void clearDir(const QString &path);
    // Whether both paths name one file: device and inode when both exist (so a second name on
    // a case-blind stick or a hard link counts), else the absolute or canonical paths.
    static bool isSameFile(const QString &a, const QString &b);

    // The tests on what the clipboard held when it was read (SystemClipboard reads it without
    // waiting on its owner).
    static bool clipboardHasOpenableFile(const ClipboardContent &content,
                                         const QStringList &suffixes);
    // The picture, or that of the first picture file named; problem, when given, receives what
    // to tell of that file when it is not there to read or is of a format this machine cannot
    // read.
    static QImage clipboardImage(const ClipboardContent &content, QString *problem = nullptr);
    static bool clipboardHasImage(const ClipboardContent &content);

    static void removeFile(const QString &path);
    static QString copyFileAs(const QString &source, const QString &folder,
                              const QString &baseName);
    static bool copyFileWithSuffix(const QString &source, const QString &folder,
                                   const QString &baseName, const QString &suffix);
    static QByteArray readAll(const QString &path);
    // Whole files (WholeFile): the old file is replaced only once every byte is on the disk, and
    // stays as it was when they are not. Both tell whether the file holds the bytes, and give why
    // not (an errno value) to error. A file that holds them already is not written again.
    static bool writeBytes(const QString &path, const QByteArray &bytes, int *error = nullptr);
    static bool writeLines(const QString &path, const QStringList &lines, int *error = nullptr);
    // Why a write failed, in the words of our messages ("磁盘空间不足").
    static QString writeErrorText(int error);
    // The message for what the teacher changed (what: "设置") that the disk did not take; the
    // change stays in the program and is written again later unless this was the last chance.
    static QString notSavedText(const QString &what, int error, bool lastChance);
    // What a start on a disk that takes nothing tells: why, and what cannot be kept until then.
    static QString nothingKeptText(int error);
    static QList<QByteArray> readLines(const QString &path);
    static QStringList readTrimmedLines(const QString &path);
    static void base64EncodeFile(const QString &path);
    // Saves a picture as "PNG" (lossless, with the default compression) or "JPG" (quality 100),
    // as a whole file. A stop set meanwhile ends the save (false, nothing written). error, when
    // given, receives why a save failed (an errno value, 0 when the disk was not the cause).
    static bool savePicture(const QImage &image, const QString &path, const char *format,
                            const std::atomic_bool *stop = nullptr, int *error = nullptr);
    // JPG data for the suffixes jpg and jpeg, else PNG.
    static bool savePictureBySuffix(const QImage &image, const QString &path);
};
