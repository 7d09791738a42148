#pragma once

#include <memory>

#include "platform/pcmsource.h"

// The default microphone, read by a sound-server client of our own: libpulse's asynchronous
// API (which PipeWire's pulse server speaks too) on a main loop in a thread of its own. The
// connection is opened, read and closed there, never in the caller's thread, and every wait
// on the server has a limit: a server that does not answer (stopped, busy with a headset) is
// silence until it answers again, a lost one is tried again.
class PulsePcmSource : public PcmSource
{
public:
    using PcmSource::PcmSource;
    ~PulsePcmSource() override;

    bool start(int sampleRate, int channels) override;
    bool inputMissing() const override { return missing; }
    qint64 read(char *data, qint64 maxSize, qint64 *capturedNs) override;
    void stop() override;

private:
    class Client;
    std::shared_ptr<Client> client;
    bool missing = false;
};
