#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/clipboardsource.h"

// The system clipboard as the window reads it, never waiting on the program that holds it:
// answers come later, within a time limit. What the program holds itself, and the clipboard of
// a platform other than X11, answer at once from Qt's own data.
class SystemClipboard : public QObject
{
    Q_OBJECT
public:
    // answered is false when the owner gave no answer within the limit; content is then empty.
    using Done = std::function<void(bool answered, const ClipboardContent &content)>;

    static constexpr int formatsLimitMs = 1000;
    static constexpr int pictureLimitMs = 5000;

    // The application's one clipboard; it lives as long as the application.
    static SystemClipboard &instance();
    // The owner's clipboard to ask (a fake in tests); null: Qt's own clipboard.
    void setSource(std::unique_ptr<ClipboardSource> value);

    // The formats and URLs, for the buttons that follow the clipboard. An owner that did not
    // answer counts as an empty clipboard, and is not asked again until another owner takes
    // the clipboard or forgetSilence() is called.
    void readFormats(QObject *context, Done done);
    // The picture as well, for a paste or an open; always asks.
    void readPicture(QObject *context, Done done);
    // The window was activated: an owner that did not answer is asked again.
    void forgetSilence() { silent = false; }

    // What a paste or an open says when the clipboard did not answer.
    static QString noAnswerText();
    // What they say when the clipboard names a picture that does not decode (damaged, too big
    // for the memory there is, or of a format this machine cannot read): that is not an empty
    // clipboard.
    static QString unreadablePictureText(const QByteArray &format = QByteArray());

signals:
    // The clipboard may hold something else: the program copied, or another owner took it.
    // Told once on the next turn of the event loop for a burst of such changes.
    void changed();

private:
    explicit SystemClipboard(QObject *parent);
    struct Waiter
    {
        QPointer<QObject> context;
        bool withImage = false;
        Done done;
    };
    void request(QObject *context, bool withImage, Done done);
    void startNext();
    void finish(bool answered, const ClipboardContent &content);

    std::unique_ptr<ClipboardSource> source;
    QList<Waiter> waiting; // for the next read
    QList<Waiter> current; // answered by the read under way
    int serial = 0;        // of the read under way, 0 for none
    int lastSerial = 0;
    bool currentImage = false;
    bool silent = false;
    QTimer limit;
    QTimer changeTold;
};
