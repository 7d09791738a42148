/*
 * Converts grabbed BGRA pictures to the encoder's size and pixel format on a worker thread,
 * encodes them, and cycles a fixed pool of pictures between an idle list and a queue. The grabbing
 * thread calls take(), fills the picture and push()es it. run() pops it, encodes it and returns it
 * to idle. Both lists share one mutex and one condition variable, notified on every change.
 * finish() lets run() empty the queue before joining.
 */
#include "recording/encodequeue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

EncodeQueue::EncodeQueue(StreamEncoder &encoder)
    : encoder(encoder)
{}

EncodeQueue::~EncodeQueue()
{
    // Joining first keeps run() from using the frame or scaler after they are freed.
    finish();
    av_frame_free(&converted);
    sws_freeContext(scaler);
}

bool EncodeQueue::start(const QSize &area, const QSize &output, int pixelFormat, int depth)
{
    if (area.isEmpty() || output.isEmpty())
        return false;
    scaler = sws_getContext(area.width(), area.height(), AV_PIX_FMT_BGRA, output.width(),
                            output.height(), static_cast<AVPixelFormat>(pixelFormat), SWS_BICUBIC,
                            nullptr, nullptr, nullptr);
    converted = av_frame_alloc();
    // On a false return, whatever was allocated stays until the destructor frees it.
    if (!scaler || !converted)
        return false;
    converted->format = pixelFormat;
    converted->width = output.width();
    converted->height = output.height();
    if (av_frame_get_buffer(converted, 32) < 0)
        return false;
    for (int i = 0; i < depth; ++i) {
        auto picture = std::make_unique<Picture>();
        picture->image = QImage(area, QImage::Format_RGB32);
        if (picture->image.isNull())
            return false;
        idle.push_back(picture.get());
        pool.push_back(std::move(picture));
    }
    // The thread starts only after every step succeeded, so after a failed start finish() returns
    // at once.
    thread = std::thread([this] { run(); });
    return true;
}

EncodeQueue::Picture *EncodeQueue::take()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !idle.empty(); });
    Picture *picture = idle.front();
    idle.pop_front();
    return picture;
}

void EncodeQueue::push(Picture *picture)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        queued.push_back(picture);
    }
    // Both take() and run() wait on this variable, so notify_one could wake the wrong one.
    changed.notify_all();
}

void EncodeQueue::giveBack(Picture *picture)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(picture);
    }
    changed.notify_all();
}

void EncodeQueue::finish()
{
    if (!thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    changed.notify_all();
    // run() returns only once the queue is empty, so pictures pushed before finish() are still
    // encoded.
    thread.join();
}

StreamEncoder::Result EncodeQueue::encode(const Picture &picture)
{
    // An encoder that kept a reference to the last picture's buffer gets it to itself.
    if (av_frame_make_writable(converted) < 0)
        return StreamEncoder::FrameLost;
    const QImage &image = picture.image;
    const uint8_t *planes[1] = {image.constBits()};
    const int strides[1] = {static_cast<int>(image.bytesPerLine())};
    if (sws_scale(scaler, planes, strides, 0, image.height(), converted->data,
                  converted->linesize) <= 0)
        return StreamEncoder::FrameLost;
    converted->pts = picture.index;
    // The first picture of each stretch of gop_size frame times is a key frame, which starts a
    // fragment of the file: fragments end on the same marks of the time line however many
    // frames were left out and whatever else cuts one, so a killed program loses at most the
    // stretch being filled.
    const qint64 stretch = picture.index / qMax(1, encoder.codecContext()->gop_size);
    converted->pict_type = stretch != lastStretch ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    lastStretch = stretch;
    return encoder.encode(converted);
}

void EncodeQueue::run()
{
    for (;;) {
        Picture *picture;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return ending || !queued.empty(); });
            if (queued.empty())
                return;
            picture = queued.front();
            queued.pop_front();
        }
        // After an output failure, pictures still go back to idle, so take() keeps getting them.
        if (!failed.load()) {
            const StreamEncoder::Result result = encode(*picture);
            if (result == StreamEncoder::OutputFailed)
                failed = true;
            else if (result == StreamEncoder::FrameLost)
                ++losses;
        }
        giveBack(picture);
    }
}
