/*
 * Reads the clipboard through one asynchronous source, one read at a time. Requests queue as
 * waiters, and a read under way carries a nonzero serial. Each read ends either with the source's
 * answer for that serial or with the limit timer. finish then hands the one result to every waiter
 * whose context still exists, and starts the next read. An owner that timed out makes the
 * clipboard silent until the owner changes, and changes reported by Qt or by the source are folded
 * into one changed() by a zero-interval timer.
 */
#include "base/systemclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "base/filesystem.h"
#include "platform/x11clipboardsource.h"

SystemClipboard::SystemClipboard(QObject *parent)
    : QObject(parent)
{
    // On timeout the read under way is cancelled and every current waiter gets false with empty
    // content. silent then makes readFormats answer at once without asking.
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] {
        source->cancel();
        silent = true;
        finish(false, ClipboardContent());
    });
    // Our own copy is told by Qt, another owner by the source (and, on X11, by Qt as well).
    changeTold.setSingleShot(true);
    // Restarting this zero-interval single-shot timer for each change folds a burst of changes
    // into one changed().
    changeTold.setInterval(0);
    connect(&changeTold, &QTimer::timeout, this, &SystemClipboard::changed);
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
            [this](QClipboard::Mode mode) {
                if (mode == QClipboard::Clipboard)
                    changeTold.start();
            });
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        setSource(X11ClipboardSource::open());
}

SystemClipboard &SystemClipboard::instance()
{
    // A QPointer, so that if the object is deleted, the next call makes a new one parented to the
    // application.
    static QPointer<SystemClipboard> self;
    if (!self)
        self = new SystemClipboard(QCoreApplication::instance());
    return *self;
}

void SystemClipboard::setSource(std::unique_ptr<ClipboardSource> value)
{
    limit.stop();
    const QList<Waiter> dropped = current + waiting;
    current.clear();
    waiting.clear();
    // serial 0 means no read is under way. lastSerial is kept, so later reads get rising serials
    // that never repeat an earlier one.
    serial = 0;
    silent = false;
    source = std::move(value);
    if (source) {
        connect(source.get(), &ClipboardSource::answered, this,
                [this](int answeredSerial, const ClipboardContent &content) {
                    // An answer to a read that was given up, whose serial was replaced or reset to
                    // 0, is ignored.
                    if (answeredSerial != serial)
                        return;
                    limit.stop();
                    silent = false;
                    finish(true, content);
                });
        // The limit is the owner's: decoding what it gave is ours, and ends by itself.
        connect(source.get(), &ClipboardSource::received, this, [this](int receivedSerial) {
            if (receivedSerial == serial)
                limit.stop();
        });
        connect(source.get(), &ClipboardSource::ownerChanged, this, [this] {
            silent = false;
            changeTold.start();
        });
    }
    // The old source's waiters are answered false only once the new source is connected, so a
    // callback that asks again reaches the new one.
    for (const Waiter &waiter : dropped) {
        if (waiter.context)
            waiter.done(false, ClipboardContent());
    }
}

void SystemClipboard::readFormats(QObject *context, Done done)
{
    if (silent && source) {
        done(false, ClipboardContent());
        return;
    }
    request(context, false, std::move(done));
}

void SystemClipboard::readPicture(QObject *context, Done done)
{
    request(context, true, std::move(done));
}

QString SystemClipboard::noAnswerText()
{
    return QStringLiteral("剪贴板没有响应，持有剪贴板内容的程序可能正忙，请稍后再试");
}

QString SystemClipboard::unreadablePictureText(const QByteArray &format)
{
    return QStringLiteral("剪贴板中的图片无法读取：") +
           (format.isEmpty() ? QStringLiteral("图片已损坏，或太大而内存不足")
                             : FileSystem::unreadableFormatText(format));
}

void SystemClipboard::request(QObject *context, bool withImage, Done done)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Our own data is in this process: Qt answers without asking anyone.
    if (!source || clipboard->ownsClipboard()) {
        done(true, ClipboardContent::fromMime(clipboard->mimeData(), withImage));
        return;
    }
    waiting.append({context, withImage, std::move(done)});
    startNext();
}

void SystemClipboard::startNext()
{
    if (serial) {
        // Those that the read under way answers join it.
        for (int i = 0; i < waiting.size();) {
            // Example: while a formats-only read is under way, a picture request stays waiting and
            // starts its own read after this one finishes. While a picture read is under way,
            // every request joins it.
            if (currentImage || !waiting.at(i).withImage)
                current.append(waiting.takeAt(i));
            else
                ++i;
        }
        return;
    }
    if (waiting.isEmpty())
        return;
    current = waiting;
    waiting.clear();
    currentImage = false;
    // One read serves the whole batch. It fetches the picture, with the longer limit, if any
    // waiter wants it.
    for (const Waiter &waiter : qAsConst(current))
        currentImage = currentImage || waiter.withImage;
    serial = ++lastSerial;
    limit.start(currentImage ? pictureLimitMs : formatsLimitMs);
    source->read(serial, currentImage);
}

void SystemClipboard::finish(bool answered, const ClipboardContent &content)
{
    const QList<Waiter> done = current;
    current.clear();
    serial = 0;
    // The next read starts first: an answer may open a box that runs its own event loop.
    startNext();
    for (const Waiter &waiter : done) {
        if (waiter.context)
            waiter.done(answered, content);
    }
}
