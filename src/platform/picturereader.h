#pragma once

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QStringList>

// A picture that came from outside (a file, the clipboard), read only as one of the raster
// formats the program opens: jpeg, png, bmp, gif, tiff, webp. The format is taken from the first
// bytes, whatever the name or the clipboard's type says, and nothing else is ever decoded: a
// drawing format may name other files to read, a pipe among them that never ends. Nothing is
// decoded either when the header declares more than maxPixels.
class PictureReader
{
public:
    // Unsupported: one of our formats, but this machine's Qt has no reader for it (TIFF and WebP
    // come with a plugin package of their own).
    enum Status { Readable, Unreadable, TooBig, Unsupported };
    static constexpr qint64 maxPixels = qint64(16384) * 16384;
    // A JPEG in memory with more scans is not decoded (a camera's has one, a progressive one
    // about ten).
    static constexpr int maxJpegScans = 100;

    // Only a regular file (or a resource, ":/...") is opened; a pipe or a device is never
    // waited on.
    explicit PictureReader(const QString &path);
    // format, when given (Qt's name, "png"), is the one the content must be in.
    explicit PictureReader(const QByteArray &bytes, const QByteArray &format = QByteArray());
    PictureReader(const PictureReader &) = delete;
    PictureReader &operator=(const PictureReader &) = delete;

    Status status() const { return state; }
    // The size the header declares; invalid unless Readable or TooBig.
    QSize size() const { return declared; }
    // Set up for the format found; options (a scaled size) may be set before read().
    QImageReader &reader() { return decoder; }
    // Null unless Readable and the decoding worked.
    QImage read();
    // Qt's name of the format the content is in; empty when it is none of ours.
    QByteArray format() const { return found; }

    // The clipboard types of the formats, PNG first, each with Qt's name of it.
    static const QList<QPair<QString, QByteArray>> &mimeTypes();
    // Qt's name of the format the bytes begin with; empty when it is none of ours.
    static QByteArray formatOf(const QByteArray &head);
    // Whether this machine's Qt can decode the format (Qt's name).
    static bool machineReads(const QByteArray &format);
    // The format as a person knows it: "TIFF", "WebP".
    static QString formatName(const QByteArray &format);

private:
    void start(QIODevice *device, const QByteArray &format);

    QFile file;
    QBuffer buffer;
    QImageReader decoder;
    Status state = Unreadable;
    QSize declared;
    QByteArray found;
};
