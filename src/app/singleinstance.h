#pragma once

#include <QStringList>

class WindowTree;

// Appends the files for the running instance to the hand-over file as one record (made absolute
// against this process's working folder; see handoff) and brings the window titled title to the
// front. False, and no window raised, when the file won't take the record.
bool handOverToRunningInstance(const QString &handOverFile, const QStringList &files,
                               WindowTree &tree, const QString &title);
