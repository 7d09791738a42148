/*
 * Builds the tab documents that show a Canvas: a new board sized to the available screen, or a
 * picture file decoded onto one page of its own size. Each factory makes the Canvas, loads its
 * single page, puts it in a scroll area, makes a tab and hands the canvas to that tab. A document
 * reaches its canvas through a QPointer taken from the tab, so it may find the canvas gone. The
 * page row offers zoom and rotation only for a zoomable document, and close lets go of the
 * canvas's pages.
 */
#include "documents/canvasdocument.h"

#include <QHBoxLayout>

#include "base/filesystem.h"
#include "base/uimetrics.h"
#include "canvas/canvas.h"
#include "documents/documenthost.h"
#include "documents/documentpicture.h"
#include "documents/documentview.h"
#include "documents/tabitem.h"

CanvasDocument::CanvasDocument(TabItem *tab, DocumentHost *host)
    : TabDocument(tab, host)
    , canvas(tab->canvas)
{}

DocumentKind CanvasDocument::kind() const
{
    return tab()->kind;
}

void CanvasDocument::close()
{
    if (canvas)
        canvas->clearPages();
}

void CanvasDocument::fillCanvasPageRow(bool zoomable)
{
    PageRow row;
    row.zoom = zoomable;
    row.rotate = zoomable;
    row.grid = true;
    // The percent is read only when the row is zoomable and the canvas still exists; otherwise it
    // stays 0.0.
    row.percent = zoomable && canvas ? canvas->zoom() : 0.0;
    fillPageRow(row);
}

BoardDocument *BoardDocument::create(DocumentHost *host, const QString &title, const QColor &color)
{
    auto *board = new Canvas(Canvas::NewBoard, color, host->tools(), host->documentArea(), host);
    // The title bar, tool strip and bar heights come off the screen height so the board fills the
    // area left below them.
    const QSize size(availableScreenWidth(),
                     availableScreenHeight() - titleBarHeight() - toolStripHeight() - barHeight());
    // A failed load returns null before any scroll area or tab is made.
    if (!keepLoaded(board, board->loadPages({size}, {QPixmap()})))
        return nullptr;
    auto *area = new ScrollArea(host->documentArea());
    area->setFrameShape(QFrame::NoFrame);
    // The area neither resizes the board nor scrolls it, so the board keeps its own fixed size.
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(board);

    TabItem *tab = newTab(DocumentKind::Board, area, title, title);
    tab->setCanvas(board);
    return new BoardDocument(tab, host);
}

bool BoardDocument::asksBeforeClosing() const
{
    return canvas && canvas->hasDrawing();
}

PictureDocument *PictureDocument::open(DocumentHost *host, const QString &path,
                                       const QString &title, const QImage &read, QSize ownSize)
{
    // A caller's image skips the read, and its ownSize is used as given; otherwise
    // readDocumentPicture fills ownSize.
    const QImage image = read.isNull() ? readDocumentPicture(path, &ownSize) : read;
    if (image.isNull()) {
        host->showMessage(FileSystem::unreadablePictureText(path));
        return nullptr;
    }
    auto *picture =
        new Canvas(Canvas::PictureDocument, Qt::white, host->tools(), host->documentArea(), host);
    if (!keepLoaded(picture, picture->loadPages({ownSize}, {QPixmap::fromImage(image)})))
        return nullptr;
    picture->setPointerTracking(true);

    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(picture);
    QPalette palette = container->palette();
    palette.setBrush(QPalette::Window, QBrush(documentBackgroundColor()));
    container->setPalette(palette);
    container->setAutoFillBackground(true);

    ScrollArea *area = makeDocumentView(host->documentArea(), container);
    container->adjustSize();
    wireBoardToArea(picture, area);

    TabItem *tab = newFileTab(DocumentKind::Picture, area, path, title);
    tab->setCanvas(picture);
    tab->info = pictureInfo(image, ownSize);
    auto *document = new PictureDocument(tab, host);
    // After a quarter turn the canvas swaps its width and height, so the container is resized to
    // fit and the scale goes to the host.
    QObject::connect(picture, &Canvas::sizeChanged, container, [host, container](double scale) {
        container->adjustSize();
        host->setProgressPercent(scale);
    });
    return document;
}
