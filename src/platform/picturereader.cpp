#include "platform/picturereader.h"

#include "platform/filesnapshot.h"

PictureReader::PictureReader(const QString &path)
{
    bool opened = false;
    if (path.startsWith(QLatin1Char(':'))) { // our own resources, in the program itself
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    } else {
        opened = openRegularFile(file, path);
    }
    if (opened)
        start(&file, QByteArray());
}

PictureReader::PictureReader(const QByteArray &bytes, const QByteArray &format)
{
    buffer.setData(bytes);
    if (buffer.open(QIODevice::ReadOnly))
        start(&buffer, format);
    // Each scan of a progressive JPEG is a pass over the whole picture: a few bytes of one can
    // hold the decoder for minutes. Every scan starts with this marker, which the coded data
    // never holds.
    if (state == Readable && found == "jpeg" && bytes.count("\xff\xda") > maxJpegScans)
        state = Unreadable;
}

void PictureReader::start(QIODevice *device, const QByteArray &format)
{
    found = formatOf(device->peek(16));
    if (found.isEmpty() || (!format.isEmpty() && format != found)) {
        found.clear();
        return;
    }
    if (!machineReads(found)) {
        state = Unsupported;
        return;
    }
    decoder.setDevice(device);
    decoder.setFormat(found);
    // Never another reader chosen by the content when this one refuses.
    decoder.setAutoDetectImageFormat(false);
    declared = decoder.size();
    if (!declared.isValid() || declared.isEmpty())
        return;
    state = qint64(declared.width()) * declared.height() > maxPixels ? TooBig : Readable;
}

QImage PictureReader::read()
{
    return state == Readable ? decoder.read() : QImage();
}

bool PictureReader::machineReads(const QByteArray &format)
{
    // Qt's plugins are looked up once; they do not come or go while the program runs.
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats.contains(format);
}

QString PictureReader::formatName(const QByteArray &format)
{
    return format == "webp" ? QStringLiteral("WebP") : QString::fromLatin1(format.toUpper());
}

const QList<QPair<QString, QByteArray>> &PictureReader::mimeTypes()
{
    static const QList<QPair<QString, QByteArray>> types = {
        {QStringLiteral("image/png"), "png"},   {QStringLiteral("image/jpeg"), "jpeg"},
        {QStringLiteral("image/bmp"), "bmp"},   {QStringLiteral("image/gif"), "gif"},
        {QStringLiteral("image/tiff"), "tiff"}, {QStringLiteral("image/webp"), "webp"}};
    return types;
}

QByteArray PictureReader::formatOf(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    return QByteArray();
}
