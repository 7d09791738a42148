#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a shutdown, a logout, Ctrl+C, a closed terminal) reach the event
// loop as quitRequested instead of ending the process at once. The handler only writes the
// signal's number to a socket pair, whose other end the event loop reads. A signal that was
// ignored when the program started (nohup) stays ignored. One instance at a time; its end gives
// the signals back their former handling.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signal);

private:
    void readSignals();

    QSocketNotifier *notifier = nullptr;
};
