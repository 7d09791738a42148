#include "platform/clipboardsource.h"

#include <algorithm>

#include <QImageReader>
#include <QMimeData>

#include "platform/picturereader.h"

bool ClipboardContent::hasImage() const
{
    if (!image.isNull())
        return true;
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString &format : formats) {
        if (readable.contains(format.toLatin1()))
            return true;
    }
    // A picture of ours that this machine cannot read is still a picture, told as such.
    const auto &ours = PictureReader::mimeTypes();
    return std::any_of(ours.begin(), ours.end(),
                       [this](const auto &type) { return formats.contains(type.first); });
}

ClipboardContent ClipboardContent::fromMime(const QMimeData *mime, bool withImage)
{
    ClipboardContent content;
    if (!mime)
        return content;
    // What another program gave comes as the platform's mime data; ours holds its picture as is.
    const bool ours = !mime->inherits("QInternalMimeData");
    content.formats = mime->formats();
    content.urls = mime->urls();
    if (mime->hasImage()) {
        // Only the name of one readable format: that there is a picture is all a test needs.
        content.formats.append(QStringLiteral("image/png"));
        if (withImage && ours)
            content.image = qvariant_cast<QImage>(mime->imageData());
    }
    if (!withImage || ours)
        return content;
    // Qt would guess the decoder from the content, a drawing's among them.
    for (const auto &type : PictureReader::mimeTypes()) {
        if (!mime->hasFormat(type.first))
            continue;
        if (!PictureReader::machineReads(type.second)) {
            content.unreadableFormat = type.second;
            continue;
        }
        PictureReader picture(mime->data(type.first), type.second);
        content.image = picture.read();
        if (!content.image.isNull() || picture.status() == PictureReader::TooBig)
            break;
    }
    if (!content.image.isNull())
        content.unreadableFormat.clear();
    return content;
}

QList<QUrl> ClipboardContent::parseUriList(const QByteArray &text)
{
    QList<QUrl> urls;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            urls.append(QUrl::fromEncoded(trimmed));
    }
    return urls;
}
