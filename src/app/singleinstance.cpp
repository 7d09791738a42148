/*
 * Used by a second start of the program: handOverToRunningInstance puts the files into the
 * hand-over file, raises the running window and waits for them to be taken, and
 * handOverFailureText words any nonzero result of it as the message the start shows.
 */
#include "app/singleinstance.h"

#include <QFileInfo>

#include <cerrno>

#include "base/filesystem.h"
#include "base/windowsearch.h"
#include "mainwindow/handoffwatch.h"

int handOverToRunningInstance(const QString &handOverFile, const QStringList &files,
                              WindowTree &tree, const QString &title, int lockMs, int takeMs)
{
    // The running instance has a working folder of its own: hand over absolute paths.
    QStringList absolute;
    // Empty arguments are dropped, and each other path is made absolute against this process's
    // working folder before it goes into the record.
    for (const QString &path : files) {
        if (!path.isEmpty())
            absolute.append(QFileInfo(path).absoluteFilePath());
    }
    const QByteArray record = handoff::record(absolute, handoff::startedAt());
    if (const int error = handoff::append(handOverFile, record, lockMs))
        return error;
    WindowHandle window = 0;
    // A window without that title is simply not raised; it does not make the call fail.
    if (findTopLevelWindowByTitle(tree, title, window))
        tree.activateWindow(window);
    // An empty record returns 0 without waiting; otherwise a false result of awaitTaken becomes
    // ETIMEDOUT.
    return record.isEmpty() || handoff::awaitTaken(handOverFile, record, takeMs, lockMs)
               ? 0
               : ETIMEDOUT;
}

QString handOverFailureText(const QStringList &files, int error)
{
    QString reason;
    if (error == EWOULDBLOCK)
        reason = QStringLiteral("传递文件被其他程序占用");
    else if (error == ETIMEDOUT)
        reason = QStringLiteral("正在运行的墨岚白板没有响应");
    else
        reason = FileSystem::writeErrorText(error);
    return QStringLiteral("墨岚白板已在运行，以下文件未能交给它打开：\n") +
           files.join(QLatin1Char('\n')) + QStringLiteral("\n原因：") + reason +
           QStringLiteral("。请稍后重新打开，点击“确定”退出");
}
