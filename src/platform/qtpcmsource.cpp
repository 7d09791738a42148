#include "platform/qtpcmsource.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>

#include "platform/steadyclock.h"

namespace {
// Never more than this is held between reads, should the reader fall behind.
constexpr qint64 maxHeldSeconds = 10;
// A sound server on a loaded machine was seen holding back what it captured for up to 120 ms
// and then delivering it at once; a gap longer than this is sound that never comes.
constexpr qint64 maxStallNs = 500000000;
// The drift of a device's clock against ours (0.1 ms a second at most) is taken up this often.
constexpr qint64 driftWindowNs = 2000000000;
} // namespace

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
    bytesPerSecond = qint64(sampleRate) * channels * 2;
    frameBytes = channels * 2;
    arrived.clear();
    flowing = false;
    input = new QAudioInput(chosen, format, this);
    device = input->start();
    return device && input->error() != QAudio::OpenError && input->state() != QAudio::StoppedState;
}

qint64 QtPcmSource::read(char *data, qint64 maxSize, qint64 *capturedNs)
{
    // A sound server that went away takes the device and stops the input: nothing arrives any
    // more, which the reader fills with silence.
    if (!device || input->state() == QAudio::StoppedState) {
        device = nullptr;
        arrived.clear();
        flowing = false;
        return 0;
    }
    // Qt tells no capture time, only what has arrived. Taking all of it, its last frame entered
    // the device at the latest now, so its first one the length of all of it before.
    char chunk[16384];
    qint64 got = 0;
    bool more = false;
    while (arrived.size() < maxHeldSeconds * bytesPerSecond &&
           (got = device->read(chunk, sizeof chunk)) > 0) {
        arrived.append(chunk, int(got));
        more = true;
    }
    if (got < 0 && arrived.isEmpty())
        return -1;
    if (more)
        placeArrived(steadyNowNs());
    const qint64 n = qMin<qint64>(maxSize, arrived.size()) / frameBytes * frameBytes;
    if (n <= 0)
        return 0;
    memcpy(data, arrived.constData(), size_t(n));
    arrived.remove(0, int(n));
    *capturedNs = arrivedNs;
    arrivedNs += n * 1000000000LL / bytesPerSecond;
    return n;
}

void QtPcmSource::placeArrived(qint64 nowNs)
{
    // What arrives comes late when the sound server stalled in delivering it, never early: a
    // flowing stream stands where its earliest bound and the count since put it. A bound later
    // than the count by more than a stall's backlog is sound that went missing (a suspended
    // source, a device gone): the stream starts again there. Later bounds all through a window
    // mean the device's clock runs slower than ours.
    const qint64 latestNs = nowNs - arrived.size() * 1000000000LL / bytesPerSecond;
    const qint64 late = latestNs - arrivedNs;
    if (!flowing || late > maxStallNs) {
        flowing = true;
        arrivedNs = latestNs;
        windowStartNs = nowNs;
        windowLate = maxStallNs;
        return;
    }
    if (late < 0)
        arrivedNs = latestNs;
    windowLate = qMin(windowLate, qMax<qint64>(0, late));
    if (nowNs - windowStartNs >= driftWindowNs) {
        arrivedNs += windowLate;
        windowStartNs = nowNs;
        windowLate = maxStallNs;
    }
}

void QtPcmSource::stop()
{
    if (device && device->isOpen())
        device->close();
    device = nullptr;
    arrived.clear();
    flowing = false;
    if (input)
        input->stop();
}
