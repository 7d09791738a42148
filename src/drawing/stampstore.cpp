/*
 * Loads stamp pictures by name. The names "0", "1" and "2" pick fixed resource pictures, and any
 * other name is read from the stamp directory only when it is a plain file name.
 */
#include "drawing/stampstore.h"

#include "base/paths.h"
#include "platform/picturereader.h"

namespace StampStore {

bool isPlainFileName(const QString &name)
{
    // Rejecting ".", "..", both slash kinds and NUL keeps a name from reaching outside the stamp
    // directory.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QPixmap pixmap(const QString &name)
{
    QPixmap picture;
    if (name == QLatin1String("0")) {
        picture.load(QStringLiteral(":/icon/stamp/stamp_correct.png"));
    } else if (name == QLatin1String("1")) {
        picture.load(QStringLiteral(":/icon/stamp/stamp_hcorrect.png"));
    } else if (name == QLatin1String("2")) {
        picture.load(QStringLiteral(":/icon/stamp/stamp_wrong.png"));
    } else if (isPlainFileName(name)) {
        // Stored as PNG data under a ".sps" name, so decode by content.
        picture =
            QPixmap::fromImage(PictureReader(stampDirPath() + QLatin1Char('/') + name).read());
    }
    // A missing file, a failed decode or an empty image all give a null pixmap, so callers need
    // only test isNull().
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return QPixmap();
    return picture;
}

} // namespace StampStore
