#include "platform/pulsepcmsource.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <pulse/pulseaudio.h>
#include <thread>

#include "platform/steadyclock.h"

namespace {
// Never more than this is held between reads, should the reader fall behind.
constexpr qint64 maxHeldSeconds = 10;
// A sound server on a loaded machine was seen holding back what it captured for up to 120 ms
// and then delivering it at once; a gap longer than this is sound that never comes.
constexpr qint64 maxStallNs = 500000000;
// The drift of a device's clock against ours (0.1 ms a second at most) is taken up this often.
constexpr qint64 driftWindowNs = 2000000000;
// A latency report past this is a stream's clock that has not caught up yet (after a suspend):
// the arrival alone bounds the capture then.
constexpr qint64 maxLatencyNs = 1000000000;
// A new stream's first sound was captured at most this long before the server said it was
// ready; from then on a stream delivers no more than the time since, give or take a device
// clock's drift (0.1 ms a second at most, allowed ten times over).
constexpr qint64 readyLeadNs = 100000000;
constexpr qint64 driftShare = 1000;
// How long a start waits for the server's first answers: the connection, the default source
// and its stream. A server that has not answered by then is silence until it does.
constexpr int openWaitMs = 1500;
// One attempt at the connection and its stream may take this long, then it begins again.
constexpr int attemptLimitMs = 4000;
// A connection or stream lost is tried again after this.
constexpr int retryMs = 500;
// How long a stop waits for the connection to close.
constexpr int closeWaitMs = 2000;
// The server hands over what it captured in pieces this long.
constexpr pa_usec_t fragmentUs = 20000;
constexpr qint64 nsPerSecond = 1000000000;
} // namespace

// One connection to the sound server and its record stream, with what it took and the reader
// has not. Its main loop's thread alone calls the server, under the loop's lock.
class PulsePcmSource::Client
{
public:
    enum Answer { Waiting, Ready, Pending, NoInput };

    Client(int sampleRate, int channels)
        : bytesPerSecond(qint64(sampleRate) * channels * 2)
        , frameBytes(channels * 2)
        , name(QCoreApplication::applicationName().toUtf8())
    {
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = uint32_t(sampleRate);
        spec.channels = uint8_t(channels);
    }
    ~Client()
    {
        if (loop)
            pa_threaded_mainloop_free(loop);
    }

    bool begin()
    {
        if (!pa_sample_spec_valid(&spec) || !(loop = pa_threaded_mainloop_new()))
            return false;
        api = pa_threaded_mainloop_get_api(loop);
        pa_threaded_mainloop_lock(loop);
        timer = api->time_new(api, nullptr, timerFired, this);
        attempt();
        pa_threaded_mainloop_unlock(loop);
        return pa_threaded_mainloop_start(loop) == 0;
    }

    // The first answer within the limit; a start whose thread is being ended stops waiting.
    Answer await(int ms)
    {
        QMutexLocker lock(&mutex);
        const QDeadlineTimer limit(ms);
        QThread *thread = QThread::currentThread();
        while (answer == Waiting && !limit.hasExpired() && !thread->isInterruptionRequested())
            changed.wait(&mutex, QDeadlineTimer(qMin<qint64>(limit.remainingTime(), 10)));
        if (answer == Waiting)
            answer = Pending;
        return answer;
    }

    void close()
    {
        if (!loop)
            return;
        pa_threaded_mainloop_lock(loop);
        drop();
        if (timer)
            api->time_free(timer);
        timer = nullptr;
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
    }

    qint64 read(char *data, qint64 maxSize, qint64 *capturedNs)
    {
        QMutexLocker lock(&mutex);
        if (readFailed) {
            readFailed = false;
            return -1;
        }
        const qint64 n = qMin<qint64>(maxSize, held.size()) / frameBytes * frameBytes;
        if (n <= 0)
            return 0;
        memcpy(data, held.constData(), size_t(n));
        held.remove(0, int(n));
        *capturedNs = heldNs;
        heldNs += n * nsPerSecond / bytesPerSecond;
        return n;
    }

private:
    // Sets the first answer; false when there was one already.
    bool tell(Answer given)
    {
        QMutexLocker lock(&mutex);
        if (answer != Waiting)
            return false;
        answer = given;
        changed.wakeAll();
        return true;
    }

    // The one timer: the limit of an attempt under way, or the pause before the next.
    void arm(int ms)
    {
        timeval at;
        pa_timeval_add(pa_gettimeofday(&at), pa_usec_t(ms) * 1000);
        api->time_restart(timer, &at);
    }

    void attempt()
    {
        context = pa_context_new(api, name.isEmpty() ? "Quillboard" : name.constData());
        if (!context) {
            arm(retryMs);
            return;
        }
        pa_context_set_state_callback(context, contextChanged, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            failed(!connectedOnce);
        else
            arm(attemptLimitMs);
    }

    // Gone or refused: what was held goes, and the connection is made again after a pause;
    // unless no server or no source was there when the start asked.
    void failed(bool noInput)
    {
        streaming = false;
        restart();
        if (noInput && tell(NoInput)) {
            api->time_restart(timer, nullptr);
            return;
        }
        tell(Pending);
        arm(retryMs);
    }

    void drop()
    {
        streaming = false;
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
                pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    static void timerFired(pa_mainloop_api *, pa_time_event *, const timeval *, void *self)
    {
        auto *client = static_cast<Client *>(self);
        if (client->streaming)
            return;
        client->drop();
        client->tell(Pending);
        client->attempt();
    }

    static void contextChanged(pa_context *context, void *self)
    {
        auto *client = static_cast<Client *>(self);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                client->connectedOnce = true;
                if (pa_operation *asked = pa_context_get_source_info_by_name(
                        context, "@DEFAULT_SOURCE@", sourceFound, self))
                    pa_operation_unref(asked);
                else
                    client->failed(false);
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                client->failed(!client->connectedOnce);
                break;
            default:
                break;
        }
    }

    static void sourceFound(pa_context *context, const pa_source_info *info, int eol, void *self)
    {
        auto *client = static_cast<Client *>(self);
        if (eol < 0) {
            client->failed(pa_context_errno(context) == PA_ERR_NOENTITY);
            return;
        }
        if (!info || client->stream)
            return;
        client->stream = pa_stream_new(context, "Microphone", &client->spec, nullptr);
        if (!client->stream) {
            client->failed(false);
            return;
        }
        pa_stream_set_state_callback(client->stream, streamChanged, self);
        pa_stream_set_read_callback(client->stream, readable, self);
        pa_buffer_attr attr;
        attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(pa_usec_to_bytes(fragmentUs, &client->spec));
        const auto flags =
            pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(client->stream, info->name, &attr, flags) < 0)
            client->failed(false);
    }

    static void streamChanged(pa_stream *stream, void *self)
    {
        auto *client = static_cast<Client *>(self);
        switch (pa_stream_get_state(stream)) {
            case PA_STREAM_READY:
                client->streaming = true;
                client->readyNs = steadyNowNs();
                client->sinceReadyBytes = 0;
                client->api->time_restart(client->timer, nullptr);
                client->tell(Ready);
                break;
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                client->failed(false);
                break;
            default:
                break;
        }
    }

    // How long ago the next byte to read was captured, by the server's last timing report for
    // the stream: the byte at its write index had just left the device then (a monitor's is
    // ahead of its sink by the sink's latency), the ones before it came a count earlier. Read
    // straight from the report, not smoothed: a smoother is far off for its first second.
    static bool capturedAgo(pa_stream *stream, qint64 bytesPerSecond, qint64 *agoNs)
    {
        const pa_timing_info *timing = pa_stream_get_timing_info(stream);
        if (!timing || timing->read_index_corrupt)
            return false;
        timeval now;
        pa_gettimeofday(&now);
        qint64 sinceUs = qint64(pa_timeval_diff(&now, &timing->timestamp));
        if (pa_timeval_cmp(&now, &timing->timestamp) < 0)
            sinceUs = -sinceUs;
        const qint64 deviceUs = qint64(timing->source_usec) - qint64(timing->sink_usec);
        *agoNs = (sinceUs + deviceUs) * 1000 +
                 (timing->write_index - timing->read_index) * nsPerSecond / bytesPerSecond;
        return true;
    }

    // Each piece is stamped by the server's own timing for the stream, however late this
    // thread got to it.
    static void readable(pa_stream *stream, size_t, void *self)
    {
        auto *client = static_cast<Client *>(self);
        // A server that stalled while the stream was being made hands it, the moment it is
        // ready, what its device captured before: more than the stream can have taken since.
        // That time was never ours and stays silence; it would fill a gap that is missing.
        qint64 foreign = 0;
        const size_t waiting = pa_stream_readable_size(stream);
        if (waiting != size_t(-1)) {
            const qint64 sinceNs = steadyNowNs() - client->readyNs;
            const qint64 possibleUs = (readyLeadNs + sinceNs + sinceNs / driftShare) / 1000;
            const qint64 possible = possibleUs * client->bytesPerSecond / 1000000;
            foreign = client->sinceReadyBytes + qint64(waiting) - possible;
        }
        for (;;) {
            qint64 agoNs = 0;
            const bool timed = capturedAgo(stream, client->bytesPerSecond, &agoNs);
            const qint64 nowNs = steadyNowNs();
            const void *data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0) {
                QMutexLocker lock(&client->mutex);
                client->readFailed = true;
                return;
            }
            if (bytes == 0)
                return;
            // A piece partly from before is left out whole, and the count starts again after it.
            const bool before = foreign >= client->frameBytes;
            if (before) {
                foreign -= qint64(bytes);
                client->restart();
            } else {
                client->sinceReadyBytes += qint64(bytes);
            }
            if (data && !before) { // else a hole (sound the server lost) or not the stream's
                const qint64 lengthNs = qint64(bytes) * nsPerSecond / client->bytesPerSecond;
                const qint64 endNs =
                    timed && agoNs < maxLatencyNs ? qMin(nowNs, nowNs - agoNs + lengthNs) : nowNs;
                client->arrived(static_cast<const char *>(data), bytes, endNs);
            }
            pa_stream_drop(stream);
        }
    }

    // What is held and the count behind it no longer follow on from what comes next.
    void restart()
    {
        QMutexLocker lock(&mutex);
        held.clear();
        flowing = false;
    }

    void arrived(const char *data, size_t bytes, qint64 endNs)
    {
        QMutexLocker lock(&mutex);
        if (held.size() + qint64(bytes) > maxHeldSeconds * bytesPerSecond)
            return;
        held.append(data, int(bytes));
        place(endNs);
    }

    // The last frame held entered the device at endNs at the latest, so its first one the
    // length of all of it before. What arrives comes late when the sound server stalled in
    // delivering it, never early: a flowing stream stands where its earliest bound and the
    // count since put it. A bound later than the count by more than a stall's backlog is sound
    // that went missing (a suspended source, a device gone): the stream starts again there.
    // Later bounds all through a window mean the device's clock runs slower than ours.
    void place(qint64 endNs)
    {
        const qint64 latestNs = endNs - held.size() * nsPerSecond / bytesPerSecond;
        const qint64 late = latestNs - heldNs;
        if (!flowing || late > maxStallNs) {
            flowing = true;
            heldNs = latestNs;
            windowStartNs = endNs;
            windowLate = maxStallNs;
            return;
        }
        if (late < 0)
            heldNs = latestNs;
        windowLate = qMin(windowLate, qMax<qint64>(0, late));
        if (endNs - windowStartNs >= driftWindowNs) {
            heldNs += windowLate;
            windowStartNs = endNs;
            windowLate = maxStallNs;
        }
    }

    const qint64 bytesPerSecond;
    const int frameBytes;
    const QByteArray name;
    pa_sample_spec spec;

    // The main loop's, under its lock.
    pa_threaded_mainloop *loop = nullptr;
    pa_mainloop_api *api = nullptr;
    pa_time_event *timer = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    bool connectedOnce = false;
    bool streaming = false;
    qint64 readyNs = 0;         // when the stream last became ready
    qint64 sinceReadyBytes = 0; // what it delivered since

    // Shared with the reader and the start, under mutex.
    QMutex mutex;
    QWaitCondition changed;
    Answer answer = Waiting;
    QByteArray held;
    qint64 heldNs = 0;
    bool flowing = false; // heldNs follows from what came before
    bool readFailed = false;
    // The least lateness of the bounds seen since windowStartNs.
    qint64 windowStartNs = 0;
    qint64 windowLate = 0;
};

PulsePcmSource::~PulsePcmSource()
{
    stop();
}

bool PulsePcmSource::start(int sampleRate, int channels)
{
    stop();
    missing = false;
    client = std::make_shared<Client>(sampleRate, channels);
    if (!client->begin()) {
        stop();
        return false;
    }
    const Client::Answer answer = client->await(openWaitMs);
    if (answer == Client::NoInput || QThread::currentThread()->isInterruptionRequested()) {
        missing = answer == Client::NoInput;
        stop();
        return false;
    }
    return true;
}

qint64 PulsePcmSource::read(char *data, qint64 maxSize, qint64 *capturedNs)
{
    return client ? client->read(data, maxSize, capturedNs) : 0;
}

void PulsePcmSource::stop()
{
    if (!client)
        return;
    // Closed in a thread of its own, whichever thread stops it, and waited for within a limit.
    auto closed = std::make_shared<QSemaphore>();
    std::thread([closing = std::move(client), closed] {
        closing->close();
        closed->release();
    }).detach();
    closed->tryAcquire(1, closeWaitMs);
}
