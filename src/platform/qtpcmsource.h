#pragma once

#include <QPointer>
#include <memory>

#include "platform/pcmsource.h"

// The default microphone (or the first input taking the format) through Qt Multimedia.
//
// Qt's sound-server input may only be used in the thread of Qt's connection to the server, the
// application's: when the server goes away, that connection is freed there at once, under any
// input another thread is still reading or about to close. So the input lives and is read in
// the application's thread, and what arrives is handed to the reader, in whatever thread.
class QtPcmSource : public PcmSource
{
public:
    using PcmSource::PcmSource;
    ~QtPcmSource() override;

    static bool hasDefaultInput();

    bool start(int sampleRate, int channels) override;
    qint64 read(char *data, qint64 maxSize, qint64 *capturedNs) override;
    void stop() override;

private:
    class Arrivals;
    class Input;
    std::shared_ptr<Arrivals> arrivals;
    QPointer<Input> input;
};
