/*
 * Drives the desktop portal's screen-cast hand-shake for one monitor and hands back the PipeWire
 * remote, the stream's node and its size. start() runs the requests in a fixed order
 * (CreateSession, SelectSources, Start), each through PortalRequest with a fresh handle token,
 * then calls OpenPipeWireRemote directly on the bus. Any failure goes through fail(), which
 * records a message for the user and closes the half-built session. A restore token kept in a file
 * lets a later start skip the desktop's dialog; a token the desktop rejects is erased, and the
 * selection is asked again without it.
 */
#include "platform/portalscreencast.h"

#include "platform/portalrequest.h"
#include "platform/wholefile.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString portalService = PortalRequest::service;
const QString portalPath = PortalRequest::path;
const QString castInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
// The portal is started on demand, with its back ends: on a busy machine that takes far longer
// than a running portal takes to answer, so the first question waits as the bus does for a
// start.
constexpr int portalStartMs = 25000;

QVariant castProperty(const QString &name)
{
    return PortalRequest::property(castInterface, name);
}

PortalRequest::Answer request(const QString &method, const QList<QVariant> &arguments,
                              const QString &token, int timeout, QVariantMap *results)
{
    return PortalRequest::call(castInterface, method, arguments, token, timeout, results);
}
} // namespace

PortalScreenCast::PortalScreenCast(const QString &tokenFile)
    : tokenFilePath(tokenFile)
{}

PortalScreenCast::~PortalScreenCast()
{
    close();
}

bool PortalScreenCast::portalAvailable(bool *noAnswer)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The portal is started on demand: a known property answers only where it exists.
    const QVariant types = PortalRequest::property(
        castInterface, QStringLiteral("AvailableSourceTypes"), portalStartMs, noAnswer);
    // Bit 1 of AvailableSourceTypes decides, so 3 gives true and 2 gives false; an invalid
    // property converts to 0, which is false.
    return types.toUInt() & 1u;
}

// Returning false lets each step end start() in one statement, while close() drops whatever
// session the earlier steps opened.
bool PortalScreenCast::fail(const QString &text)
{
    errorText = text;
    close();
    return false;
}

QString PortalScreenCast::readToken() const
{
    QFile file(tokenFilePath);
    // No path and an unreadable file both give an empty token, which start() treats as none to
    // restore; at most 4096 bytes are read.
    if (tokenFilePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096)).trimmed();
}

void PortalScreenCast::writeToken(const QString &token) const
{
    if (tokenFilePath.isEmpty())
        return;
    // An empty token removes the file, so the next start asks without one.
    if (token.isEmpty()) {
        QFile::remove(tokenFilePath);
        return;
    }
    // The directory may not exist yet; the file is written readable by its owner only.
    QDir().mkpath(QFileInfo(tokenFilePath).absolutePath());
    WholeFile::write(tokenFilePath, token.toUtf8(), nullptr, WholeFile::OwnerOnly);
}

bool PortalScreenCast::start()
{
    // A start on a live session closes it first, so one object holds at most one session.
    close();
    errorText.clear();
    const QString failed = QStringLiteral("桌面的屏幕录制服务出错，录屏没有开始，请重试");
    const QString timedOut = QStringLiteral("桌面的屏幕录制服务没有应答，录屏没有开始，请重试");
    bool noAnswer = false;
    // noAnswer separates a portal that never answered from one without screen casting, and each
    // gets its own message.
    if (!portalAvailable(&noAnswer))
        return fail(noAnswer ? timedOut
                             : QStringLiteral("此桌面没有提供屏幕录制服务（xdg-desktop-portal 的 "
                                              "ScreenCast），无法录屏"));
    // Cancelled and TimedOut get their own messages; Failed and any other answer share the generic
    // one.
    const auto failText = [&](PortalRequest::Answer answer) {
        return answer == PortalRequest::Cancelled
                   ? QStringLiteral("已取消选择要录制的屏幕，录屏没有开始")
               : answer == PortalRequest::TimedOut ? timedOut
                                                   : failed;
    };

    QVariantMap results;
    QString token = PortalRequest::newToken();
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    // The handle_token in the options is the same token given to call, so the two refer to the
    // same request.
    PortalRequest::Answer answer =
        request(QStringLiteral("CreateSession"), {options}, token, requestTimeout, &results);
    if (answer != PortalRequest::Answered)
        return fail(failText(answer));
    sessionHandle = results.value(QStringLiteral("session_handle")).toString();
    // Later steps name the session by this handle, so an answer without one still counts as a
    // failure.
    if (sessionHandle.isEmpty())
        return fail(failed);
    const QDBusObjectPath session(sessionHandle);

    const uint cursorModes = castProperty(QStringLiteral("AvailableCursorModes")).toUInt();
    const uint version = castProperty(QStringLiteral("version")).toUInt();
    // A missing AvailableCursorModes property reads as 0, which leaves embedded false and sends no
    // cursor_mode.
    embedded = cursorModes & 2u;
    const QString restoreToken = readToken();
    // At most two rounds: only the first may carry the stored restore token.
    for (int attempt = 0; attempt < 2; ++attempt) {
        token = PortalRequest::newToken();
        QVariantMap select{{QStringLiteral("handle_token"), token},
                           {QStringLiteral("types"), 1u},
                           {QStringLiteral("multiple"), false}};
        if (cursorModes & 2u)
            select.insert(QStringLiteral("cursor_mode"), 2u);
        else if (cursorModes & 1u)
            select.insert(QStringLiteral("cursor_mode"), 1u);
        // Persistence and restore tokens are asked for only from interface version 4 on; older
        // portals get neither.
        if (version >= 4) {
            select.insert(QStringLiteral("persist_mode"), 2u);
            if (attempt == 0 && !restoreToken.isEmpty())
                select.insert(QStringLiteral("restore_token"), restoreToken);
        }
        answer = request(QStringLiteral("SelectSources"), {QVariant::fromValue(session), select},
                         token, requestTimeout, &results);
        // A token the desktop no longer takes: ask once more without it.
        if (answer == PortalRequest::Failed && attempt == 0 && !restoreToken.isEmpty()) {
            writeToken(QString());
            continue;
        }
        break;
    }
    if (answer != PortalRequest::Answered)
        return fail(failText(answer));

    token = PortalRequest::newToken();
    // Start waits for choiceTimeout because the wait includes the user's answer in the dialog; the
    // empty string is the parent window argument.
    answer = request(QStringLiteral("Start"),
                     {QVariant::fromValue(session), QString(),
                      QVariantMap{{QStringLiteral("handle_token"), token}}},
                     token, choiceTimeout, &results);
    if (answer != PortalRequest::Answered)
        return fail(failText(answer));
    // A returned token replaces the stored one; an empty one removes the file through writeToken.
    if (results.contains(QStringLiteral("restore_token")))
        writeToken(results.value(QStringLiteral("restore_token")).toString());

    // streams: a(ua{sv}), the node and its properties (the size in pixels among them).
    bool found = false;
    const QDBusArgument streams = results.value(QStringLiteral("streams")).value<QDBusArgument>();
    if (streams.currentType() == QDBusArgument::ArrayType) {
        streams.beginArray();
        // Only the first stream is taken, since the selection asked for a single source.
        while (!streams.atEnd() && !found) {
            uint id = 0;
            QVariantMap properties;
            streams.beginStructure();
            streams >> id >> properties;
            streams.endStructure();
            node = id;
            found = true;
            const QDBusArgument pair =
                properties.value(QStringLiteral("size")).value<QDBusArgument>();
            // A stream that reports no size leaves size as it was.
            if (pair.currentType() == QDBusArgument::StructureType) {
                int width = 0, height = 0;
                pair.beginStructure();
                pair >> width >> height;
                pair.endStructure();
                size = QSize(width, height);
            }
        }
        streams.endArray();
    }
    // A streams value that is missing or is not an array leaves found false and fails the start.
    if (!found)
        return fail(failed);

    QDBusMessage open = QDBusMessage::createMethodCall(portalService, portalPath, castInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open << QVariant::fromValue(session) << QVariantMap();
    // This blocks for at most requestTimeout; both the reply and the descriptor it carries must be
    // valid.
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::sessionBus().call(open, QDBus::Block, requestTimeout);
    if (!reply.isValid() || !reply.value().isValid())
        return fail(failed);
    remote = reply.value();
    return true;
}

void PortalScreenCast::close()
{
    // Close is sent without waiting for a reply, so closing never stalls the caller; the fields
    // are cleared either way.
    if (!sessionHandle.isEmpty()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            portalService, sessionHandle, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close"));
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    }
    sessionHandle.clear();
    remote = QDBusUnixFileDescriptor();
    node = 0;
}
