#include "platform/pdfannotationscan.h"

// Owning pointers throughout, as the library recommends.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Annotations a reader keeps off the screen.
constexpr int offScreen = an_no_view | an_hidden | an_invisible;

bool isWidget(QPDFAnnotationObjectHelper &annotation)
{
    return annotation.getSubtype() == "/Widget";
}

// The renderer skips widgets and NoView or hidden annotations, and draws a link only through
// its appearance.
bool drawnByRenderer(QPDFAnnotationObjectHelper &annotation)
{
    if (isWidget(annotation) || (annotation.getFlags() & (an_no_view | an_hidden)))
        return false;
    if (annotation.getSubtype() == "/Link")
        return annotation.getObjectHandle().getKey("/AP").isDictionary();
    return true;
}

bool anyAnnotation(std::vector<QPDFPageObjectHelper> &pages,
                   bool (*is)(QPDFAnnotationObjectHelper &annotation))
{
    for (QPDFPageObjectHelper &page : pages) {
        for (QPDFAnnotationObjectHelper &annotation : page.getAnnotations()) {
            if (is(annotation))
                return true;
        }
    }
    return false;
}

// The file's own document shows what a reader shows unless it has widgets, which the renderer
// does not draw, or invisible annotations, which it does.
bool needsScreenCopy(std::vector<QPDFPageObjectHelper> &pages)
{
    return anyAnnotation(pages, [](QPDFAnnotationObjectHelper &annotation) {
        return isWidget(annotation) ||
               (drawnByRenderer(annotation) && (annotation.getFlags() & an_invisible));
    });
}

// Only the form widgets become page content: the other annotations stay annotations, which the
// renderer draws as it draws those of any file, and those kept off the screen go.
void flattenFormWidgets(QPDF &pdf, std::vector<QPDFPageObjectHelper> &pages)
{
    // Fields marked as needing appearances get them made first (text and choice fields: their
    // value in the field's font; no background or border of their own).
    QPDFAcroFormDocumentHelper(pdf).generateAppearancesIfNeeded();
    std::vector<std::vector<QPDFObjectHandle>> setAside(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages[i].getObjectHandle();
        if (!page.getKey("/Annots").isArray())
            continue;
        std::vector<QPDFObjectHandle> widgets;
        for (QPDFAnnotationObjectHelper &annotation : pages[i].getAnnotations()) {
            if (isWidget(annotation))
                widgets.push_back(annotation.getObjectHandle());
            else if (!(annotation.getFlags() & offScreen))
                setAside[i].push_back(annotation.getObjectHandle());
        }
        page.replaceKey("/Annots", QPDFObjectHandle::newArray(widgets));
    }
    QPDFPageDocumentHelper(pdf).flattenAnnotations(0, offScreen);
    for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages[i].getObjectHandle();
        QPDFObjectHandle left = page.getKey("/Annots");
        std::vector<QPDFObjectHandle> annotations;
        if (left.isArray())
            annotations = left.getArrayAsVector();
        annotations.insert(annotations.end(), setAside[i].begin(), setAside[i].end());
        if (annotations.empty())
            page.removeKey("/Annots");
        else
            page.replaceKey("/Annots", QPDFObjectHandle::newArray(annotations));
    }
}

// The document written whole into a file without a name. Compressed streams (the pictures of a
// scanned book) are copied as they are; the encryption is kept.
std::unique_ptr<FileSnapshot> writeCopy(QPDF &pdf, const std::atomic<bool> *cancelled)
{
    const int fd = unnamedTemporaryFile();
    if (fd < 0)
        return nullptr;
    // Never to be inherited by a child started meanwhile: it would keep the file alive.
    const int writing = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE *out = writing >= 0 ? fdopen(writing, "wb") : nullptr;
    if (!out) {
        if (writing >= 0)
            ::close(writing);
        ::close(fd);
        return nullptr;
    }
    QPDFWriter writer(pdf);
    writer.setOutputFile("copy", out, true);
    writer.registerProgressReporter(
        std::make_shared<QPDFWriter::FunctionProgressReporter>([cancelled](int) {
            if (cancelled && *cancelled)
                throw std::runtime_error("cancelled");
        }));
    try {
        writer.write();
    } catch (...) {
        ::close(fd);
        throw;
    }
    auto copy = std::make_unique<FileSnapshot>();
    return copy->openPrivate(fd) && copy->size() > 0 ? std::move(copy) : nullptr;
}

} // namespace

PdfAnnotationScan scanPdfAnnotations(const QString &file, const QString &password,
                                     const std::atomic<bool> *cancelled)
{
    PdfAnnotationScan scan;
    // What a scan that fails still tells.
    const auto unread = [&scan] {
        PdfAnnotationScan none;
        none.formWidgets = scan.formWidgets;
        return none;
    };
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // Opened here, not by the library, so that no child started meanwhile inherits it.
        FILE *in = std::fopen(QFile::encodeName(file).constData(), "rbe");
        if (!in)
            return PdfAnnotationScan();
        pdf.processFile("file", in, true, password.toUtf8().constData());
        QPDFPageDocumentHelper pageHelper(pdf);
        std::vector<QPDFPageObjectHelper> pages = pageHelper.getAllPages();
        if (needsScreenCopy(pages)) {
            scan.formWidgets = anyAnnotation(pages, isWidget);
            flattenFormWidgets(pdf, pages);
            scan.onScreen = writeCopy(pdf, cancelled);
            if (!scan.onScreen)
                return unread();
            pages = pageHelper.getAllPages();
        }
        scan.drawsAnnotations.reserve(int(pages.size()));
        for (QPDFPageObjectHelper &page : pages) {
            bool draws = false;
            for (QPDFAnnotationObjectHelper &annotation : page.getAnnotations())
                draws = draws || drawnByRenderer(annotation);
            scan.drawsAnnotations.append(draws);
        }
        scan.read = !(cancelled && *cancelled);
    } catch (const std::exception &) {
        return unread();
    }
    return scan.read ? std::move(scan) : unread();
}
