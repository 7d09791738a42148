/*
 * Wraps Qt file, folder and clipboard calls in static helpers that report failure through an empty
 * or false result. Reads pass through readAll and readLines, which first check fileExists; writes
 * pass through writeBytes, which skips the write when the file already holds the bytes and
 * otherwise hands the whole buffer to WholeFile. writeErrorText turns an errno value into message
 * words that notSavedText and nothingKeptText build on. The clipboard helpers look first at a held
 * image, then at local file URLs.
 */
#include "base/filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>

#include "platform/clipboardsource.h"
#include "platform/picturereader.h"
#include "platform/wholefile.h"

QString FileSystem::applicationDirPath()
{
    return QCoreApplication::applicationDirPath();
}

bool FileSystem::dirExists(const QString &path)
{
    // An empty path is refused because QDir with an empty path names the current folder, which
    // would always exist.
    return !path.isEmpty() && QDir(path).exists();
}

bool FileSystem::makeDir(const QString &path)
{
    QFileInfo info(path);
    // Creates only the last part of the path: the parent must exist, and a folder that already
    // exists makes QDir::mkdir return false.
    return QDir(info.absolutePath()).mkdir(info.fileName());
}

bool FileSystem::isWritableDir(const QString &path)
{
    QFileInfo info(path);
    // True only for an existing folder this process may write to; a writable file gives false.
    return dirExists(path) && info.isDir() && info.isWritable();
}

bool FileSystem::fileExists(const QString &path)
{
    QFileInfo info(path);
    // A folder by this path gives false.
    return !path.isEmpty() && info.exists() && info.isFile();
}

QString FileSystem::resolveFilePath(const QString &path)
{
    QString p = path;
    // Only Windows separates with "\\"; elsewhere it is a character of the file name.
#ifdef Q_OS_WIN
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    QFileInfo info(p);
    // A missing, unreadable or non-file path gives an empty string; a link gives the absolute path
    // of its target, else the path as given.
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return QString();
    if (info.isSymLink())
        return info.symLinkTarget();
    return p;
}

QString FileSystem::unreadableFileText(const QString &path)
{
    return path + QStringLiteral("读取失败，请检查文件是否存在或被占用");
}

QString FileSystem::unreadablePictureText(const QString &path)
{
    const QString text = QStringLiteral("读取") + path + QStringLiteral("失败");
    PictureReader picture(path);
    // Any status other than Unsupported gets the plain message; only an unknown format adds the
    // reason naming that format.
    if (picture.status() != PictureReader::Unsupported)
        return text;
    return text + QStringLiteral("：") + unreadableFormatText(picture.format());
}

QString FileSystem::unreadableFormatText(const QByteArray &format)
{
    return QStringLiteral("本机无法读取") + PictureReader::formatName(format) +
           QStringLiteral("格式的图片");
}

QString FileSystem::fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString FileSystem::completeBaseName(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

QString FileSystem::absolutePath(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString FileSystem::lowerSuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the part after the last dot of the file name counts, so dots in folder names are
    // ignored: "a.tar.GZ" gives "gz", "notes" gives an empty string.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString FileSystem::toNativeSeparators(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void FileSystem::clearDir(const QString &path)
{
    QDir dir(path);
    // An empty path is refused here too, because it would name the current folder and clear it.
    if (path.isEmpty() || !dir.exists())
        return;
    // Hidden entries of the folder itself are not listed, so they stay; broken links go; a
    // removed sub-folder goes with everything in it.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link; its target is not followed or emptied.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            dir.remove(entry.fileName());
    }
}

bool FileSystem::isSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Both structs are zeroed; when either stat fails, the test falls back to comparing paths.
    struct stat statA = {};
    struct stat statB = {};
    if (::stat(QFile::encodeName(a).constData(), &statA) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &statB) == 0)
        return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    // canonicalFilePath is empty for a path that does not exist, so the emptiness test keeps two
    // missing paths from matching on empty strings.
    const QString canonicalA = infoA.canonicalFilePath();
    return infoA.absoluteFilePath() == infoB.absoluteFilePath() ||
           (!canonicalA.isEmpty() && canonicalA == infoB.canonicalFilePath());
}

static bool isImageFile(const QString &localPath)
{
    // The database is built once and reused for every call.
    static const QMimeDatabase db;
    return db.mimeTypeForFile(localPath).name().startsWith(QLatin1String("image/"));
}

bool FileSystem::clipboardHasOpenableFile(const ClipboardContent &content,
                                          const QStringList &suffixes)
{
    if (content.hasImage())
        return true;
    // Only valid local file URLs count; the suffix decides, case-blind, and the file need not
    // exist.
    for (const QUrl &url : content.urls) {
        if (!url.isValid() || !url.isLocalFile())
            continue;
        if (suffixes.contains(lowerSuffix(url.toLocalFile()), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool FileSystem::clipboardHasImage(const ClipboardContent &content)
{
    if (content.hasImage())
        return true;
    for (const QUrl &url : content.urls) {
        // The MIME type from QMimeDatabase decides, not the suffix list.
        if (url.isValid() && url.isLocalFile() && isImageFile(url.toLocalFile()))
            return true;
    }
    return false;
}

QImage FileSystem::clipboardImage(const ClipboardContent &content, QString *problem)
{
    if (content.hasImage())
        return content.image;
    // Only the first image URL is tried: when it cannot be read the result is a null image and
    // later URLs are not looked at.
    for (const QUrl &url : content.urls) {
        if (!url.isValid() || !url.isLocalFile() || !isImageFile(url.toLocalFile()))
            continue;
        const QString path = url.toLocalFile();
        if (resolveFilePath(path).isEmpty()) {
            if (problem)
                *problem = unreadableFileText(path);
            return QImage();
        }
        PictureReader picture(path);
        // problem is set only for a format with no reader; other read failures leave it as it was.
        if (problem && picture.status() == PictureReader::Unsupported)
            *problem = unreadablePictureText(path);
        return picture.read();
    }
    return QImage();
}

void FileSystem::removeFile(const QString &path)
{
    if (fileExists(path))
        QFile::remove(path);
}

// A copy onto itself leaves the file alone; a failed copy never loses the old target.
static bool copyReplacing(const QString &source, const QString &target)
{
    const QFileInfo src(source);
    const QFileInfo dst(target);
    // The exists test matters because canonicalFilePath is empty for a missing target and for a
    // missing source alike.
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
        return true;
    return WholeFile::copy(source, target);
}

QString FileSystem::copyFileAs(const QString &source, const QString &folder,
                               const QString &baseName)
{
    if (!fileExists(source))
        return QString();
    const QString suffix = lowerSuffix(source);
    // Source /x/Photo.JPG, folder /d and base name p give target /d/p.jpg and the result "jpg".
    const QString target = folder + QLatin1Char('/') + baseName + QLatin1Char('.') + suffix;
    return copyReplacing(source, target) ? suffix : QString();
}

bool FileSystem::copyFileWithSuffix(const QString &source, const QString &folder,
                                    const QString &baseName, const QString &suffix)
{
    if (!fileExists(source))
        return false;
    return copyReplacing(source, folder + QLatin1Char('/') + baseName + QLatin1Char('.') + suffix);
}

QByteArray FileSystem::readAll(const QString &path)
{
    QFile file(path);
    // A missing path, a folder or a file that will not open gives an empty array, the same as an
    // empty file.
    if (!fileExists(path) || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool FileSystem::writeBytes(const QString &path, const QByteArray &bytes, int *error)
{
    // A file that holds these bytes already needs no write, which a full disk could refuse.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == bytes.size() &&
        readAll(path) == bytes)
        return true;
    return WholeFile::write(path, bytes, error);
}

bool FileSystem::writeLines(const QString &path, const QStringList &lines, int *error)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    return writeBytes(path, bytes, error);
}

QString FileSystem::writeErrorText(int error)
{
    // Codes not listed, 0 among them, give the general write error text.
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("磁盘空间不足");
        case EROFS:
            return QStringLiteral("磁盘只读，无法写入");
        case EACCES:
        case EPERM:
            return QStringLiteral("文件夹无法写入");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("文件夹不存在");
        default:
            return QStringLiteral("写入磁盘出错");
    }
}

QString FileSystem::notSavedText(const QString &what, int error, bool lastChance)
{
    return QStringLiteral("保存") + what + QStringLiteral("失败：") + writeErrorText(error) +
           (lastChance ? QStringLiteral("，本次的修改未能保存")
                       : QStringLiteral("；修改仍然有效，将在下次保存或退出程序时再次写入"));
}

QString FileSystem::nothingKeptText(int error)
{
    // Only a full disk or a quota gets the "until space is freed" wording; every other cause gets
    // the wording about the folder becoming writable.
    const bool full = error == ENOSPC || error == EDQUOT;
    return writeErrorText(error) +
           (full ? QStringLiteral("：在腾出空间之前，")
                 : QStringLiteral("：在文件夹可以写入之前，")) +
           QStringLiteral("设置、文本内容、录屏和导出的文件都无法保存");
}

QList<QByteArray> FileSystem::readLines(const QString &path)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (!fileExists(path) || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // An empty read means nothing more came, so no line is added for it.
        if (line.isEmpty())
            continue;
        // Text mode only drops the CR of a CR LF on Windows; do the same everywhere.
        if (line.endsWith("\r\n"))
            line.remove(line.size() - 2, 1);
        lines.append(line);
    }
    return lines;
}

QStringList FileSystem::readTrimmedLines(const QString &path)
{
    QStringList result;
    const QList<QByteArray> lines = readLines(path);
    for (const QByteArray &line : lines) {
        // Text after a NUL byte is cut off, and lines that are blank after trimming are dropped.
        const int nul = line.indexOf('\0');
        const QString text = QString::fromUtf8(nul < 0 ? line : line.left(nul)).trimmed();
        if (!text.isEmpty())
            result.append(text);
    }
    return result;
}

void FileSystem::base64EncodeFile(const QString &path)
{
    if (!fileExists(path))
        return;
    // Replaces the file with the Base64 of its own bytes; calling it twice encodes twice.
    writeBytes(path, readAll(path).toBase64());
}

bool FileSystem::savePicture(const QImage &image, const QString &path, const char *format,
                             const std::atomic_bool *stop, int *error)
{
    // For PNG the quality is the zlib level: 100 would store the pixels uncompressed.
    const bool jpeg = qstrcmp(format, "JPG") == 0;
    WholeFile file(path);
    file.stopWhen(stop);
    // The steps stop at the first failure: a null image never opens the file, and commit runs only
    // after a whole save.
    const bool ok = !image.isNull() && file.open(QIODevice::WriteOnly) &&
                    image.save(&file, format, jpeg ? 100 : -1) && file.commit();
    // error is written only on failure, and only when given.
    if (!ok && error)
        *error = file.error();
    return ok;
}

bool FileSystem::savePictureBySuffix(const QImage &image, const QString &path)
{
    const QString suffix = lowerSuffix(path);
    // Suffixes are lowered first, so "photo.JPEG" is saved as JPG data.
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    return savePicture(image, path, jpeg ? "JPG" : "PNG");
}
