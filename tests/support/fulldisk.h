#pragma once

#include <sys/mount.h>
#include <unistd.h>
#include <QtTest>

#include "platform/wholefile.h"

// A folder that holds only so many kilobytes: a tmpfs where the test runs as root in the mount
// namespace of privatetmp.sh (/tmp is its tmpfs "qbtmp"), else WholeFile's limit stands in.
struct FullDisk
{
    FullDisk(const QString &folder, int kilobytes)
        : folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        real =
            ::geteuid() == 0 && mounts.open(QIODevice::ReadOnly) &&
            QString(mounts.readAll()).contains(QRegularExpression(" /tmp [^\n]* - tmpfs qbtmp ")) &&
            ::mount("tmpfs", this->folder.constData(), "tmpfs", 0,
                    ("size=" + QByteArray::number(kilobytes) + 'k').constData()) == 0;
        WholeFile::setTestSpaceLimit(real ? -1 : qint64(kilobytes) * 1024);
    }
    ~FullDisk()
    {
        WholeFile::setTestSpaceLimit(-1);
        if (real)
            ::umount2(folder.constData(), MNT_DETACH);
    }
    // Takes all the room left, as another program's file would, or (!full) gives it back.
    void fill(bool full)
    {
        WholeFile::setTestSpaceLimit(full && !real ? 0 : -1);
        filler.close();
        QFile::remove(filler.fileName());
        while (full && real && (filler.isOpen() || filler.open(QIODevice::WriteOnly)) &&
               filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {
        }
    }
    const QByteArray folder;
    bool real = false; // a tmpfs of its own
    QFile filler{QFile::decodeName(folder) + "/filler"};
};
