#pragma once

#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

#include "platform/wholefile.h"

// A folder that holds only so many kilobytes: a real tmpfs where the test runs as root in the
// mount namespace of privatetmp.sh (whose /tmp is the tmpfs "qbtmp"), else WholeFile's test
// limit stands in for the disk: nothing may be mounted there.
class FullDisk
{
public:
    FullDisk(const QString &folder, int kilobytes)
        : folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        mounted =
            ::geteuid() == 0 && mounts.open(QIODevice::ReadOnly) &&
            QString(mounts.readAll()).contains(QRegularExpression(" /tmp [^\n]* - tmpfs qbtmp ")) &&
            ::mount("tmpfs", this->folder.constData(), "tmpfs", 0,
                    ("size=" + QByteArray::number(kilobytes) + 'k').constData()) == 0;
        WholeFile::setTestSpaceLimit(mounted ? -1 : qint64(kilobytes) * 1024);
    }
    ~FullDisk()
    {
        WholeFile::setTestSpaceLimit(-1);
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
    }
    bool isReal() const { return mounted; }

private:
    const QByteArray folder;
    bool mounted = false;
};
