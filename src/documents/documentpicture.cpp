/*
 * Helpers for picture documents: decoding a file no larger than a page, naming its tabs and
 * describing it.
 */
#include "documents/documentpicture.h"

#include "base/filesystem.h"
#include "drawing/pagelimits.h"
#include "platform/picturereader.h"

QImage readDocumentPicture(const QString &path, QSize *ownSize)
{
    PictureReader picture(path);
    if (picture.status() != PictureReader::Readable)
        return QImage();
    picture.reader().setAutoTransform(false);
    const QSize size = picture.size();
    // The scaled size is set before read() so the reader decodes straight to it; ownSize still
    // gets the file's own size, and only on success.
    const QSize limited = limitedPageSize(size);
    if (limited != size)
        picture.reader().setScaledSize(limited);
    const QImage image = picture.read();
    if (!image.isNull() && ownSize)
        *ownSize = size;
    return image;
}

QString pictureTabTitle(const QString &path, int n)
{
    // For example, "Photo.JPG" with n = 1 gives "Photo(1).jpg", because the suffix is lowered.
    if (n > 0)
        return FileSystem::completeBaseName(path) + QStringLiteral("(") + QString::number(n) +
               QStringLiteral(").") + FileSystem::lowerSuffix(path);
    return FileSystem::fileName(path);
}

QString pictureInfo(const QImage &image, const QSize &ownSize)
{
    return QString::number(image.depth()) + QStringLiteral("位 ") +
           QString::number(ownSize.width()) + QStringLiteral("×") +
           QString::number(ownSize.height());
}
