#pragma once

#include <QImage>
#include <QPdfDocument>
#include <QSize>
#include <QSizeF>
#include <memory>

#include "platform/filesnapshot.h"

// A document of the library and the bytes it reads its pages from, which live as long as it
// does.
struct QPdfiumDocument
{
    std::unique_ptr<FileSnapshot> bytes;
    QPdfDocument document;
};

// One page of a loaded document. It shares the document, so it stays safe to render after the
// document object that gave it is gone.
class QPdfiumPage
{
public:
    QPdfiumPage() = default;
    QPdfiumPage(std::shared_ptr<QPdfiumDocument> document, int page, const QSizeF &points,
                bool annotations = true);

    bool isValid() const;
    QSizeF pageSize() const { return points; }
    // The page at scale pixels per point, on opaque white; null when the page is not valid or
    // cannot be read (its file was written over since the load).
    QImage image(double scale) const;
    // The page drawn into exactly size pixels, on opaque white; null as above.
    QImage image(const QSize &size) const;

private:
    std::shared_ptr<QPdfiumDocument> document;
    int number = -1;
    QSizeF points;
    bool annotations = true;
};
