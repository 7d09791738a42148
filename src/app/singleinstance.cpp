#include "app/singleinstance.h"

#include <QFileInfo>

#include "base/windowsearch.h"
#include "mainwindow/handoffwatch.h"

bool handOverToRunningInstance(const QString &handOverFile, const QStringList &files,
                               WindowTree &tree, const QString &title)
{
    // The running instance has a working folder of its own: hand over absolute paths.
    QStringList absolute;
    for (const QString &path : files) {
        if (!path.isEmpty())
            absolute.append(QFileInfo(path).absoluteFilePath());
    }
    if (!handoff::append(handOverFile, absolute))
        return false;
    WindowHandle window = 0;
    if (findTopLevelWindowByTitle(tree, title, window))
        tree.activateWindow(window);
    return true;
}
