/*
 * Runs a method call on the desktop portal and waits for its answer, which arrives as a Response
 * signal on a request object whose path is built from the bus's unique name and a token. start()
 * listens on that path, sends the call asynchronously and arms a timer. The first to arrive of a
 * Response, a call error or the timeout reaches finish(), which hands the answer to the callback
 * once and schedules deletion of the request. call() blocks on the same path through a local event
 * loop, and property() reads one portal property synchronously.
 */
#include "platform/portalrequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

const QString PortalRequest::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalRequest::path = QStringLiteral("/org/freedesktop/portal/desktop");

namespace {
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
}

QString PortalRequest::newToken()
{
    // A random 32-bit number after a fixed prefix makes it unlikely that two requests share a
    // path.
    return QStringLiteral("quillboard%1").arg(QRandomGenerator::global()->generate());
}

QVariant PortalRequest::property(const QString &interface, const QString &name, int limitMs,
                                 bool *noAnswer)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, limitMs);
    // Only a missing reply or a timeout counts as no answer; an error the portal sent, such as an
    // unknown property, leaves it false.
    if (noAnswer)
        *noAnswer = reply.type() == QDBusMessage::ErrorMessage &&
                    (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                     reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    // Get answers with the value wrapped in a variant, which is unwrapped here.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

PortalRequest::PortalRequest(QObject *context)
    : QObject(context)
{
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(TimedOut); });
}

PortalRequest::~PortalRequest()
{
    // The request was destroyed with its context before any answer came, so it is still being
    // listened to and is withdrawn.
    if (open)
        stopListening(true);
}

void PortalRequest::stopListening(bool withdraw)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(service, requestPath, requestInterface, QStringLiteral("Response"), this,
                   SLOT(onResponse(uint, QVariantMap)));
    // Unanswered: withdrawn, so that the desktop's question goes with it.
    if (withdraw) {
        QDBusMessage close = QDBusMessage::createMethodCall(service, requestPath, requestInterface,
                                                            QStringLiteral("Close"));
        // Nothing waits for the answer to Close.
        bus.call(close, QDBus::NoBlock);
    }
}

void PortalRequest::onResponse(uint response, const QVariantMap &results)
{
    // 0 becomes Answered and 1 becomes Cancelled; any other code becomes Failed.
    finish(response == 0 ? Answered : response == 1 ? Cancelled : Failed, results);
}

void PortalRequest::finish(Answer answer, const QVariantMap &results)
{
    // A Response, a call error and the timer can each arrive; only the first is passed on.
    if (!open)
        return;
    open = false;
    limit.stop();
    // A call the bus refused left no request behind to withdraw.
    stopListening(answer == TimedOut);
    // Deferred, so the object stays valid through the callback and through the signal dispatch
    // that called finish.
    deleteLater();
    // Moved out so that the stored callback runs at most once and the object no longer keeps it.
    const Done answered = std::move(done);
    answered(answer, results);
}

void PortalRequest::start(const QString &interface, const QString &method,
                          const QList<QVariant> &arguments, const QString &token, int timeout,
                          QObject *context, Done done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The request path uses the caller's unique name without its colon and with dots turned into
    // underscores: ":1.42" gives "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    auto *request = new PortalRequest(context);
    request->requestPath = path + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    request->done = std::move(done);
    // Listening before the call: the answer may come before the call returns.
    bus.connect(service, request->requestPath, requestInterface, QStringLiteral("Response"),
                request, SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // A successful reply carries nothing needed, because the answer comes by Response; only an
    // error ends the request here. The watcher is a child of the request and is deleted with it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeout), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        if (watcher->isError())
            request->finish(Failed);
    });
    // The same timeout bounds both the call and the whole wait for the Response.
    request->limit.start(timeout);
}

void PortalRequest::await(const std::function<void(const std::function<void()> &over)> &begin)
{
    QEventLoop wait;
    bool ended = false;
    begin([&ended, &wait] {
        ended = true;
        wait.quit();
    });
    // begin can end the wait before it returns, and a quit before exec has no effect, so calling
    // exec then would wait forever; while waiting, user input stays queued.
    if (!ended)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
}

PortalRequest::Answer PortalRequest::call(const QString &interface, const QString &method,
                                          const QList<QVariant> &arguments, const QString &token,
                                          int timeout, QVariantMap *results)
{
    Answer answer = Failed;
    await([&](const std::function<void()> &over) {
        // With no context, the request lives until finish deletes it; results is written without a
        // check, so it must not be null.
        start(interface, method, arguments, token, timeout, nullptr,
              [&answer, results, over](Answer given, const QVariantMap &answered) {
                  answer = given;
                  *results = answered;
                  over();
              });
    });
    return answer;
}
