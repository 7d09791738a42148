/*
 * Turns quit signals into a Qt signal through a socket pair that every instance shares at file
 * scope. The constructor opens the pair, notes the owning process and installs onQuitSignal for
 * each signal not ignored at start. The handler writes one byte per signal, and the notifier on
 * the read end calls readSignals, which emits quitRequested for each byte. The destructor puts
 * back the former actions and closes both ends.
 */
#include "platform/quitsignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

constexpr int quitSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int signalCount = int(sizeof quitSignalNumbers / sizeof *quitSignalNumbers);
// The handler writes to [0], the event loop reads [1].
int signalSocket[2] = {-1, -1};
pid_t ownerPid = 0;
struct sigaction formerActions[signalCount];
bool taken[signalCount] = {};

void onQuitSignal(int sig)
{
    // A child between its fork and its exec still runs this handler: it ends as asked.
    if (::getpid() != ownerPid) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    // write may change errno, and the interrupted code may be reading it.
    const int savedErrno = errno;
    const char number = char(sig);
    // The socket does not block: when it is full, a quit already waits to be read.
    const ssize_t written = ::write(signalSocket[0], &number, 1);
    (void)written;
    errno = savedErrno;
}

bool ignoredAtStart(const struct sigaction &action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    // A second instance made while the pair is open gets no notifier, so its destructor does
    // nothing.
    if (signalSocket[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSocket) != 0)
        return;
    ownerPid = ::getpid();
    notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < signalCount; ++i) {
        // A signal whose action cannot be read, or that is ignored, keeps taken false and is left
        // untouched on destruction.
        if (::sigaction(quitSignalNumbers[i], nullptr, &formerActions[i]) != 0 ||
            ignoredAtStart(formerActions[i]))
            continue;
        taken[i] = ::sigaction(quitSignalNumbers[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals()
{
    if (!notifier)
        return;
    for (int i = 0; i < signalCount; ++i) {
        if (taken[i])
            ::sigaction(quitSignalNumbers[i], &formerActions[i], nullptr);
        taken[i] = false;
    }
    delete notifier;
    for (int &end : signalSocket) {
        ::close(end);
        // Setting -1 lets a later instance open a new pair.
        end = -1;
    }
}

void QuitSignals::readSignals()
{
    char numbers[16];
    ssize_t count = 0;
    // The read end does not block, so the loop ends once the socket is empty.
    while ((count = ::read(signalSocket[1], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit quitRequested(numbers[i]);
    }
}
