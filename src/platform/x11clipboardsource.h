#pragma once

#include <memory>

#include "platform/clipboardsource.h"

// The X server's CLIPBOARD selection, asked on a connection and a thread of our own, so that an
// owner that is slow or hangs never holds the window: the owner's formats (TARGETS), its
// "text/uri-list" and its picture (large ones in increments, INCR) come to the thread, the
// answer to the window's thread as a queued signal. Owner changes come from XFixes. Without an
// X server, or on a failed connection, open() gives nothing.
class X11ClipboardSource : public ClipboardSource
{
    Q_OBJECT
public:
    static std::unique_ptr<X11ClipboardSource> open();
    ~X11ClipboardSource() override;
    X11ClipboardSource(const X11ClipboardSource &) = delete;
    X11ClipboardSource &operator=(const X11ClipboardSource &) = delete;

    void read(int serial, bool withImage) override;
    void cancel() override;

private:
    X11ClipboardSource();
    void ask(int serial, bool withImage);

    struct Reader;
    std::unique_ptr<Reader> reader;
};
