#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest the calling thread's events stood still while the watch lives.
struct EventGapWatch
{
    QTimer ticks;
    QElapsedTimer sinceTick;
    qint64 longestMs = 0;
    EventGapWatch()
    {
        QObject::connect(&ticks, &QTimer::timeout,
                         [this] { longestMs = qMax(longestMs, sinceTick.restart()); });
        sinceTick.start();
        ticks.start(20);
    }
};
