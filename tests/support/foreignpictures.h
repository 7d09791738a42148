#pragma once

#include <QImage>

#include "requiredprograms.h"

// A 40x30 picture of one colour that FFmpeg writes in the format of the suffix (a WebP
// losslessly). Empty when it was written, else what went wrong.
inline QString writeForeignPicture(const QString &path, const QColor &colour)
{
    return failsToRun(
        "ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=" + colour.name() + ":s=40x30",
         "-frames:v", "1", "-pix_fmt", "rgb24", "-lossless", "1", path},
        30000);
}

// Whether the picture's middle shows the colour, give or take the encoder's rounding.
inline bool showsColour(const QImage &image, const QColor &colour)
{
    const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
    const int off = qAbs(seen.red() - colour.red()) + qAbs(seen.green() - colour.green()) +
                    qAbs(seen.blue() - colour.blue());
    return off < 12;
}
