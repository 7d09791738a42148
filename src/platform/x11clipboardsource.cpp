#include "platform/x11clipboardsource.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QHash>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/picturereader.h"

namespace {

// A picture larger than this is not taken (it is left as if it could not be read).
constexpr int maxBytes = 256 << 20;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// Everything the thread touches. The window's thread only sets the wanted read (under the
// lock) and wakes the thread through the pipe.
struct X11ClipboardSource::Reader
{
    X11ClipboardSource *source = nullptr;
    xcb_connection_t *c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t incr = 0;
    xcb_atom_t property = 0;
    uint8_t fixesEvent = 0; // XFixes' first event; 0 without XFixes
    int wake[2] = {-1, -1};
    std::thread thread;
    QHash<xcb_atom_t, QString> names;

    std::mutex mutex;
    int wanted = 0; // the serial the window waits for, 0 for none
    bool wantImage = false;
    bool stopping = false;

    bool open();
    void close();
    void run();
    bool abandoned(int serial);
    xcb_generic_event_t *waitFor(int serial,
                                 const std::function<bool(xcb_generic_event_t *)> &match);
    bool serve(int serial, bool withImage, ClipboardContent *content);
    bool convert(int serial, xcb_atom_t target, QByteArray *data);
    bool takeProperty(QByteArray *data, xcb_atom_t *type);
    bool readIncrements(int serial, QByteArray *data);
    QStringList atomNames(const QByteArray &atoms);
    xcb_atom_t atom(const QString &name);
};

bool X11ClipboardSource::Reader::open()
{
    // No DISPLAY: no X server, and xcb_connect must not be tried.
    if (!std::getenv("DISPLAY"))
        return false;
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    clipboard = internAtom(c, "CLIPBOARD");
    targets = internAtom(c, "TARGETS");
    incr = internAtom(c, "INCR");
    property = internAtom(c, "QB_CLIPBOARD");
    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        fixesEvent = fixes->first_event;
        xcb_xfixes_select_selection_input(
            c, window, clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(c);
    return clipboard && targets && incr && property && !xcb_connection_has_error(c);
}

void X11ClipboardSource::Reader::close()
{
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        (void)::write(wake[1], "x", 1);
        thread.join();
    }
    if (c)
        xcb_disconnect(c);
    for (int fd : wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool X11ClipboardSource::Reader::abandoned(int serial)
{
    std::lock_guard<std::mutex> lock(mutex);
    return stopping || wanted != serial;
}

void X11ClipboardSource::Reader::run()
{
    int served = 0;
    for (;;) {
        int serial = 0;
        bool withImage = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                return;
            serial = wanted;
            withImage = wantImage;
        }
        if (serial && serial != served) {
            served = serial;
            ClipboardContent content;
            if (serve(serial, withImage, &content)) {
                X11ClipboardSource *to = source;
                QMetaObject::invokeMethod(
                    to, [to, serial, content] { emit to->answered(serial, content); },
                    Qt::QueuedConnection);
            }
        } else if (!waitFor(serial, nullptr) && xcb_connection_has_error(c)) {
            return;
        }
    }
}

// The first event that match takes, the owner changes told on the way. Null once the read is
// given up, or (with no match) once the thread has been woken.
xcb_generic_event_t *X11ClipboardSource::Reader::waitFor(
    int serial, const std::function<bool(xcb_generic_event_t *)> &match)
{
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if (match && match(event))
                return event;
            if (fixesEvent && event->response_type == fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                X11ClipboardSource *to = source;
                QMetaObject::invokeMethod(
                    to, [to] { emit to->ownerChanged(); }, Qt::QueuedConnection);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c) || (match && abandoned(serial)))
            return nullptr;
        xcb_flush(c);
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return nullptr;
        if (fds[1].revents) {
            char drained[64];
            while (::read(wake[0], drained, sizeof(drained)) > 0) {
            }
            if (!match)
                return nullptr;
        }
    }
}

bool X11ClipboardSource::Reader::serve(int serial, bool withImage, ClipboardContent *content)
{
    QByteArray data;
    if (!convert(serial, targets, &data))
        return false;
    content->formats = atomNames(data);
    const QString uriList = QStringLiteral("text/uri-list");
    if (content->formats.contains(uriList)) {
        if (!convert(serial, atom(uriList), &data))
            return false;
        content->urls = ClipboardContent::parseUriList(data);
    }
    if (!withImage)
        return true;
    // Only the formats we open, PNG first (every owner that has a picture offers it, and
    // nothing is lost), each decoded as the format it is offered as.
    for (const auto &type : PictureReader::mimeTypes()) {
        if (!content->formats.contains(type.first))
            continue;
        // Nothing is asked of the owner for a picture that could not be read here.
        if (!PictureReader::machineReads(type.second)) {
            content->unreadableFormat = type.second;
            continue;
        }
        if (!convert(serial, atom(type.first), &data))
            return false;
        PictureReader picture(data, type.second);
        if (picture.status() == PictureReader::TooBig)
            break;
        if (picture.status() != PictureReader::Readable)
            continue;
        // The owner has answered; the time our own decoding takes is not its. Nothing more is
        // asked of it then, with no limit left on its answer: a damaged picture is told as such.
        X11ClipboardSource *to = source;
        QMetaObject::invokeMethod(
            to, [to, serial] { emit to->received(serial); }, Qt::QueuedConnection);
        content->image = picture.read();
        content->unreadableFormat.clear();
        break;
    }
    return true;
}

// The owner's answer for target into data (empty when it refuses); false when the read was given
// up first.
bool X11ClipboardSource::Reader::convert(int serial, xcb_atom_t target, QByteArray *data)
{
    data->clear();
    if (!target)
        return true;
    xcb_delete_property(c, window, property);
    xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_generic_event_t *event = waitFor(serial, [this, target](xcb_generic_event_t *e) {
        if ((e->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
            return false;
        const auto *n = reinterpret_cast<xcb_selection_notify_event_t *>(e);
        return n->requestor == window && n->selection == clipboard && n->target == target;
    });
    if (!event)
        return false;
    const xcb_atom_t answer = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property;
    std::free(event);
    xcb_atom_t type = XCB_ATOM_NONE;
    if (answer == XCB_ATOM_NONE || !takeProperty(data, &type))
        return true;
    if (type != incr)
        return true;
    // Deleting the INCR property (done by takeProperty) asks for the first piece.
    data->clear();
    return readIncrements(serial, data);
}

// Reads and deletes our property; false when it could not be read.
bool X11ClipboardSource::Reader::takeProperty(QByteArray *data, xcb_atom_t *type)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxBytes / 4),
        nullptr);
    if (!reply)
        return false;
    *type = reply->type;
    data->append(static_cast<const char *>(xcb_get_property_value(reply)),
                 xcb_get_property_value_length(reply));
    std::free(reply);
    return true;
}

bool X11ClipboardSource::Reader::readIncrements(int serial, QByteArray *data)
{
    for (;;) {
        xcb_generic_event_t *event = waitFor(serial, [this](xcb_generic_event_t *e) {
            if ((e->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *n = reinterpret_cast<xcb_property_notify_event_t *>(e);
            return n->window == window && n->atom == property && n->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event)
            return false;
        std::free(event);
        QByteArray piece;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (!takeProperty(&piece, &type))
            return false;
        if (piece.isEmpty())
            return true;
        if (data->size() + piece.size() > maxBytes) {
            // Too large to take: the owner is left to give up on its own.
            data->clear();
            return true;
        }
        data->append(piece);
    }
}

QStringList X11ClipboardSource::Reader::atomNames(const QByteArray &atoms)
{
    QVector<xcb_atom_t> list(atoms.size() / int(sizeof(xcb_atom_t)));
    memcpy(list.data(), atoms.constData(), size_t(list.size()) * sizeof(xcb_atom_t));
    QVector<xcb_get_atom_name_cookie_t> cookies;
    for (xcb_atom_t a : qAsConst(list))
        cookies.append(xcb_get_atom_name(c, a));
    QStringList result;
    for (int i = 0; i < list.size(); ++i) {
        xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, cookies.at(i), nullptr);
        if (!reply)
            continue;
        const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply),
                                                 xcb_get_atom_name_name_length(reply));
        std::free(reply);
        names.insert(list.at(i), name);
        result.append(name);
    }
    return result;
}

xcb_atom_t X11ClipboardSource::Reader::atom(const QString &name)
{
    return names.key(name, XCB_ATOM_NONE);
}

X11ClipboardSource::X11ClipboardSource()
    : reader(std::make_unique<Reader>())
{
    reader->source = this;
}

std::unique_ptr<X11ClipboardSource> X11ClipboardSource::open()
{
    std::unique_ptr<X11ClipboardSource> source(new X11ClipboardSource);
    if (!source->reader->open())
        return nullptr;
    Reader *r = source->reader.get();
    r->thread = std::thread([r] { r->run(); });
    return source;
}

X11ClipboardSource::~X11ClipboardSource()
{
    reader->close();
}

void X11ClipboardSource::read(int serial, bool withImage)
{
    ask(serial, withImage);
}

void X11ClipboardSource::cancel()
{
    ask(0, false);
}

void X11ClipboardSource::ask(int serial, bool withImage)
{
    {
        std::lock_guard<std::mutex> lock(reader->mutex);
        reader->wanted = serial;
        reader->wantImage = withImage;
    }
    (void)::write(reader->wake[1], "x", 1);
}
