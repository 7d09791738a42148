/*
 * Keeps the user's logo as a single file in the config folder, named mylogo.png or mylogo.jpg.
 * currentFile finds it, replace copies a chosen PNG or JPEG in under that name, and readScaled
 * decodes any picture shrunk to fit a box.
 */
#include "mainwindow/personallogo.h"

#include <QFile>

#include "base/filesystem.h"
#include "platform/picturereader.h"

namespace personallogo {

QString currentFile(const QString &configDir)
{
    // PNG is checked first, so if both names exist the PNG is the one returned.
    for (const char *name : {"/mylogo.png", "/mylogo.jpg"}) {
        const QString path = configDir + QLatin1String(name);
        if (FileSystem::fileExists(path))
            return path;
    }
    return QString();
}

bool replace(const QString &chosen, const QString &configDir)
{
    QString suffix = FileSystem::lowerSuffix(chosen);
    if (suffix == QLatin1String("jpeg"))
        suffix = QStringLiteral("jpg");
    if (suffix != QLatin1String("png") && suffix != QLatin1String("jpg"))
        return false;
    if (!FileSystem::copyFileWithSuffix(chosen, configDir, QStringLiteral("mylogo"), suffix))
        return false;
    // The other name is removed only after the copy succeeded; left in place, a stale mylogo.png
    // would hide a newly stored mylogo.jpg.
    const QString other =
        configDir + (suffix == QLatin1String("png") ? QStringLiteral("/mylogo.jpg")
                                                    : QStringLiteral("/mylogo.png"));
    QFile::remove(other);
    return true;
}

QImage readScaled(const QString &path, const QSize &box)
{
    PictureReader picture(path);
    const QSize full = picture.size();
    // For example, 4000x3000 in a 400x400 box decodes at 400x300.
    if (full.isValid() && !full.isEmpty() && !box.isEmpty())
        picture.reader().setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    return picture.read();
}

} // namespace personallogo
