#pragma once

#include <QStringList>

class WindowTree;

// Hands the files to the running instance: appends them to the hand-over file as one record
// (made absolute against this process's working folder; see handoff), brings the window titled
// title to the front and waits until the running instance took them. 0 then, else why not as
// an errno value: the write's, EWOULDBLOCK when the file stayed locked past lockMs, ETIMEDOUT
// when the files were not taken within takeMs (they are taken back out: they never open later).
// A running window takes them 300 ms after the write; the lock is held only while a start writes
// or the window reads.
int handOverToRunningInstance(const QString &handOverFile, const QStringList &files,
                              WindowTree &tree, const QString &title, int lockMs = 5000,
                              int takeMs = 10000);
// What the second start tells of files that did not reach the running instance.
QString handOverFailureText(const QStringList &files, int error);
