#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QMimeData;

// What the clipboard held when it was read: the formats (MIME types) its owner named, the URLs
// it gave as "text/uri-list" and, when asked for, its picture.
struct ClipboardContent
{
    QStringList formats;
    QList<QUrl> urls;
    QImage image;
    // Qt's name of a picture format offered that this machine has no reader for (when no other
    // picture was read).
    QByteArray unreadableFormat;

    // A picture among the formats, in a format we can read or open.
    bool hasImage() const;
    // Qt's data (the program holds the clipboard itself, or a platform that answers at once).
    // A picture another program gave is read only as PictureReader reads it.
    static ClipboardContent fromMime(const QMimeData *mime, bool withImage);
    // The URLs of a "text/uri-list" text: one a line, "#" lines are comments.
    static QList<QUrl> parseUriList(const QByteArray &text);
};

// The system clipboard read without waiting: read() asks the clipboard's owner and answered()
// brings its answer later, with the serial given. An owner that never answers gives no
// answer: the caller keeps its own time limit and gives up with cancel().
class ClipboardSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The formats and URLs and, with withImage, the picture. A newer read replaces an older one
    // that has not been answered yet.
    virtual void read(int serial, bool withImage) = 0;
    // Gives up the read under way: no answer comes for it.
    virtual void cancel() = 0;

signals:
    void answered(int serial, const ClipboardContent &content);
    // The owner has given what the read asked; the picture is being decoded.
    void received(int serial);
    // Another owner took the clipboard.
    void ownerChanged();
};
