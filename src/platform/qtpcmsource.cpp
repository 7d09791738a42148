#include "platform/qtpcmsource.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include "platform/steadyclock.h"

namespace {
// Never more than this is held between reads, should the reader fall behind.
constexpr qint64 maxHeldSeconds = 10;
// A sound server on a loaded machine was seen holding back what it captured for up to 120 ms
// and then delivering it at once; a gap longer than this is sound that never comes.
constexpr qint64 maxStallNs = 500000000;
// The drift of a device's clock against ours (0.1 ms a second at most) is taken up this often.
constexpr qint64 driftWindowNs = 2000000000;
// How long a start waits for the application's thread to open the input.
constexpr int openWaitMs = 5000;
// How often the input is emptied, besides when it says that something arrived.
constexpr int pullMs = 5;

QThread *applicationThread()
{
    return QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
}

// Runs work in the application's thread: at once when called there, else queued.
template <typename Work>
void inApplicationThread(Work work)
{
    if (QThread::currentThread() == applicationThread())
        work();
    else if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}
} // namespace

// What the input took and the reader has not, with the capture time of its first frame.
class QtPcmSource::Arrivals
{
public:
    Arrivals(qint64 bytesPerSecond, int frameBytes)
        : bytesPerSecond(bytesPerSecond)
        , frameBytes(frameBytes)
    {}

    QMutex mutex;
    const qint64 bytesPerSecond;
    const int frameBytes;
    QByteArray held;
    qint64 heldNs = 0;
    bool flowing = false; // heldNs follows from what came before
    bool readFailed = false;
    // The least lateness of the bounds seen since windowStartNs.
    qint64 windowStartNs = 0;
    qint64 windowLate = 0;

    bool full() const { return held.size() >= maxHeldSeconds * bytesPerSecond; }

    // Taking all that has arrived at nowNs, its last frame entered the device at the latest
    // then, so its first one the length of all of it before. What arrives comes late when the
    // sound server stalled in delivering it, never early: a flowing stream stands where its
    // earliest bound and the count since put it. A bound later than the count by more than a
    // stall's backlog is sound that went missing (a suspended source, a device gone): the
    // stream starts again there. Later bounds all through a window mean the device's clock
    // runs slower than ours.
    void place(qint64 nowNs)
    {
        const qint64 latestNs = nowNs - held.size() * 1000000000LL / bytesPerSecond;
        const qint64 late = latestNs - heldNs;
        if (!flowing || late > maxStallNs) {
            flowing = true;
            heldNs = latestNs;
            windowStartNs = nowNs;
            windowLate = maxStallNs;
            return;
        }
        if (late < 0)
            heldNs = latestNs;
        windowLate = qMin(windowLate, qMax<qint64>(0, late));
        if (nowNs - windowStartNs >= driftWindowNs) {
            heldNs += windowLate;
            windowStartNs = nowNs;
            windowLate = maxStallNs;
        }
    }

    // A sound server that went away takes the device: nothing arrives any more, which the
    // reader fills with silence.
    void lost()
    {
        held.clear();
        flowing = false;
    }
};

// The Qt input, in the application's thread.
class QtPcmSource::Input : public QObject
{
public:
    explicit Input(std::shared_ptr<Arrivals> shared)
        : arrivals(std::move(shared))
    {}
    ~Input() override
    {
        if (device && device->isOpen())
            device->close();
        if (audio)
            audio->stop();
    }

    bool open(int sampleRate, int channels)
    {
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleSize(16);
        format.setSampleType(QAudioFormat::SignedInt);
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setCodec(QStringLiteral("audio/pcm"));

        QAudioDeviceInfo chosen = QAudioDeviceInfo::defaultInputDevice();
        if (chosen.isNull())
            return false;
        if (!chosen.isFormatSupported(format)) {
            chosen = QAudioDeviceInfo();
            const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
            for (const QAudioDeviceInfo &info : devices) {
                if (!info.isNull() && info.isFormatSupported(format)) {
                    chosen = info;
                    break;
                }
            }
            if (chosen.isNull())
                return false;
        }
        audio = new QAudioInput(chosen, format, this);
        device = audio->start();
        if (!device || audio->error() == QAudio::OpenError ||
            audio->state() == QAudio::StoppedState)
            return false;
        connect(device, &QIODevice::readyRead, this, &Input::pull);
        auto *timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &Input::pull);
        timer->start(pullMs);
        return true;
    }

private:
    void pull()
    {
        QMutexLocker lock(&arrivals->mutex);
        if (!device || audio->state() == QAudio::StoppedState) {
            device = nullptr;
            arrivals->lost();
            return;
        }
        char chunk[16384];
        qint64 got = 0;
        bool more = false;
        while (!arrivals->full() && (got = device->read(chunk, sizeof chunk)) > 0) {
            arrivals->held.append(chunk, int(got));
            more = true;
        }
        if (got < 0 && arrivals->held.isEmpty())
            arrivals->readFailed = true;
        if (more)
            arrivals->place(steadyNowNs());
    }

    std::shared_ptr<Arrivals> arrivals;
    QAudioInput *audio = nullptr;
    // Qt's input deletes the device it handed out when the sound server goes away.
    QPointer<QIODevice> device;
};

QtPcmSource::~QtPcmSource()
{
    stop();
}

bool QtPcmSource::hasDefaultInput()
{
    return !QAudioDeviceInfo::defaultInputDevice().isNull();
}

bool QtPcmSource::start(int sampleRate, int channels)
{
    stop();
    QThread *home = applicationThread();
    if (!home)
        return false;
    arrivals = std::make_shared<Arrivals>(qint64(sampleRate) * channels * 2, channels * 2);
    auto *opening = new Input(arrivals);
    opening->moveToThread(home);
    input = opening;
    struct Opened
    {
        QSemaphore done;
        bool ok = false;
    };
    auto opened = std::make_shared<Opened>();
    inApplicationThread([opening = input, opened, sampleRate, channels] {
        opened->ok = opening && opening->open(sampleRate, channels);
        opened->done.release();
    });
    // The application's thread may be waiting for this one to end: a start it cannot serve
    // in time fails.
    const QDeadlineTimer limit(openWaitMs);
    while (!opened->done.tryAcquire(1, 10)) {
        if (limit.hasExpired() || QThread::currentThread()->isInterruptionRequested()) {
            stop();
            return false;
        }
    }
    return opened->ok;
}

qint64 QtPcmSource::read(char *data, qint64 maxSize, qint64 *capturedNs)
{
    if (!arrivals)
        return 0;
    QMutexLocker lock(&arrivals->mutex);
    if (arrivals->readFailed) {
        arrivals->readFailed = false;
        return -1;
    }
    const int frameBytes = arrivals->frameBytes;
    const qint64 n = qMin<qint64>(maxSize, arrivals->held.size()) / frameBytes * frameBytes;
    if (n <= 0)
        return 0;
    memcpy(data, arrivals->held.constData(), size_t(n));
    arrivals->held.remove(0, int(n));
    *capturedNs = arrivals->heldNs;
    arrivals->heldNs += n * 1000000000LL / arrivals->bytesPerSecond;
    return n;
}

void QtPcmSource::stop()
{
    if (input) {
        // Queued behind the opening, should that still be on its way.
        inApplicationThread([closing = input] { delete closing.data(); });
    }
    input = nullptr;
    arrivals.reset();
}
