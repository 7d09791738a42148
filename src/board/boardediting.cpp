// Commits, cancels and commands shared by the boards. A shown item is always acted on first
// (committed, edited or discarded), and only then the page history.

#include "board/boardediting.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

#include "base/filesystem.h"
#include "base/systemclipboard.h"
#include "base/uimetrics.h"
#include "drawing/arrowdirection.h"
#include "drawing/canvashost.h"
#include "drawing/geometry.h"
#include "drawing/pagedata.h"
#include "drawing/pagehistory.h"
#include "drawing/paintdata.h"
#include "drawing/paintproperty.h"
#include "drawing/pixmaputils.h"
#include "drawing/stylerecords.h"
#include "items/canvasfccurve.h"
#include "items/canvasfcline.h"
#include "items/canvasline.h"
#include "items/canvasmarquee.h"
#include "items/canvastextbox.h"
#include "items/pageorientation.h"

namespace {
// A moved region whose source has been taken off the page while it is being edited.
bool isLiftedRegion(const PaintData *action)
{
    // Example: a moved region whose source liftOpenSelection has fixed counts. A pasted image does
    // not, though pastePicture sets its sourceFixed too, because its value2 is PastedImage.
    return action->type == PaintTool::Selection && action->value2 == SelectionKind::MovedRegion &&
           action->sourceFixed;
}
} // namespace

// Makes the five items hidden, as children of owner, and routes their signals back to this object
// with owner as the context. The connections end when owner is destroyed, and disconnectItems can
// remove them by owner.
void BoardEditing::createItems(QWidget *owner)
{
    items.marquee = new CanvasMarquee(owner);
    items.marquee->hide();
    QObject::connect(items.marquee, &CanvasMarquee::marqueeBlankClicked, owner,
                     [this] { clickedBesideItems(); });
    QObject::connect(items.marquee, &CanvasMarquee::marqueeBeforeMove, owner,
                     [this](int dragtype, QRect geometry) { liftSelection(dragtype, geometry); });
    QObject::connect(items.marquee, &CanvasMarquee::marqueeChanged, owner,
                     [this] { recordMarqueeFrame(); });
    QObject::connect(items.marquee, &CanvasMarquee::showHideChanged, owner,
                     [this] { updateActionStates(); });
    items.line = new CanvasLine(owner);
    items.line->hide();
    QObject::connect(items.line, &CanvasLine::lineBlankClicked, owner,
                     [this] { clickedBesideItems(); });
    QObject::connect(items.line, &CanvasLine::showHideChanged, owner,
                     [this] { updateActionStates(); });
    items.textBox = new CanvasTextBox(owner);
    items.textBox->hide();
    // The text box's font toggles go through the host's buttons, and are dropped when there is no
    // host.
    QObject::connect(items.textBox, &CanvasTextBox::queryChangeFontBold, owner, [this] {
        if (CanvasHost *host = editHost())
            host->clickFontBold();
    });
    QObject::connect(items.textBox, &CanvasTextBox::queryChangeFontItalic, owner, [this] {
        if (CanvasHost *host = editHost())
            host->clickFontItalic();
    });
    QObject::connect(items.textBox, &CanvasTextBox::queryChangeFontUnderline, owner, [this] {
        if (CanvasHost *host = editHost())
            host->clickFontUnderline();
    });
    QObject::connect(items.textBox, &CanvasTextBox::showHideChanged, owner,
                     [this] { updateActionStates(); });
    items.connectedLine = new CanvasFCLine(owner);
    items.connectedLine->hide();
    QObject::connect(items.connectedLine, &CanvasFCLine::showHideChanged, owner,
                     [this] { updateActionStates(); });
    items.freeCurve = new CanvasFCCurve(owner);
    items.freeCurve->hide();
    QObject::connect(items.freeCurve, &CanvasFCCurve::showHideChanged, owner,
                     [this] { updateActionStates(); });
}

void BoardEditing::disconnectItems(QWidget *owner)
{
    // Removes every connection from each item to owner. Items not yet made are skipped.
    for (QWidget *item :
         {static_cast<QWidget *>(items.marquee), static_cast<QWidget *>(items.line),
          static_cast<QWidget *>(items.textBox), static_cast<QWidget *>(items.connectedLine),
          static_cast<QWidget *>(items.freeCurve)}) {
        if (item)
            QObject::disconnect(item, nullptr, owner, nullptr);
    }
}

QString BoardEditing::shapeParameter(const ShapeStyle &style)
{
    // Example: a regular polygon with 6 sides gives "6", and axes give "1" or "0" for
    // hasLineDegree. A sector starting at 30 and spanning 90 gives "30|90". Other shapes give an
    // empty string.
    switch (style.shapeType) {
        case ShapeType::RegularPolygon:
            return QString::number(style.polygonSideCount);
        case ShapeType::PlaneAxes:
        case ShapeType::SpaceAxes:
            return style.hasLineDegree ? QStringLiteral("1") : QStringLiteral("0");
        case ShapeType::Sector:
        case ShapeType::Arc:
            return QString::number(style.startAngle) + QLatin1Char('|') +
                   QString::number(style.angleSize);
        default:
            return QString();
    }
}

bool BoardEditing::anyItemShown() const
{
    // Each item is dereferenced, so createItems must have run first.
    return !items.marquee->isHidden() || !items.line->isHidden() || !items.textBox->isHidden() ||
           !items.connectedLine->isHidden() || !items.freeCurve->isHidden();
}

// Marquee frame -----------------------------------------------------------------------------------

void BoardEditing::writeMarqueeFrame(PaintData *action)
{
    const CanvasMarquee *marquee = items.marquee;
    // Points 0 and 1 are the selection's source corners, written elsewhere; growing to 8 keeps
    // them. Points 2 to 4 are the shown top-left, top-right and bottom-right, 5 and 6 the two
    // corners, and 7 the center, all in page coordinates.
    if (action->points.size() < 8)
        action->points.resize(8);
    QVector<QPointF> &p = action->points;
    p[2] = itemToPage(marquee->topLeft());
    p[3] = itemToPage(marquee->topRight());
    p[4] = itemToPage(marquee->bottomRight());
    const QPointF c = marquee->center();
    QPointF first = marquee->firstCorner();
    QPointF second = marquee->secondCorner();
    if (action->type == PaintTool::Selection && action->value2 == SelectionKind::MovedRegion) {
        // A moved region is replayed from the page itself, upright as the page is, while the
        // marquee shows it as the view does. The frame is recorded from the corners where the
        // region's own top-left and top-right are shown, so that the replay neither turns nor
        // mirrors it against what was on screen.
        const PageOrientation &orientation = frameOrientation();
        // Take first and second as the ends of one edge. alongFirstEdge is half that edge, and
        // alongOtherEdge runs from its midpoint to the center. So sign (-1,-1) returns first,
        // (1,-1) returns second, and a y of +1 picks the corners on the opposite edge.
        const QPointF alongFirstEdge = (second - first) / 2;
        const QPointF alongOtherEdge = c - (first + second) / 2;
        const auto frameCorner = [&](const QPointF &sign) {
            return c + sign.x() * alongFirstEdge + sign.y() * alongOtherEdge;
        };
        first = frameCorner(orientation.firstCorner());
        second = frameCorner(orientation.secondCorner());
    }
    p[5] = itemToPage(first);
    p[6] = itemToPage(second);
    p[7] = itemToPage(c);
}

void BoardEditing::recordMarqueeFrame()
{
    PageData *page = editedPage();
    // Runs on each marqueeChanged, but only while the shown marquee edits an open last action that
    // is a selection or a shape.
    if (!page || items.marquee->isHidden())
        return;
    PaintData *action = PageHistory::openLastAction(page->history);
    if (!action || (action->type != PaintTool::Selection && action->type != PaintTool::Shape))
        return;
    // Until the source is lifted, points 0 and 1 follow the marquee as the area to take from the
    // page: the first corner and its reflection through the center. Example: first (10,10) and
    // center (50,30) give (90,50).
    if (action->type == PaintTool::Selection && !action->sourceFixed) {
        const QPointF first = itemToPage(items.marquee->firstCorner());
        if (action->points.size() < 8)
            action->points.resize(8);
        action->points[0] = first;
        action->points[1] = 2 * itemToPage(items.marquee->center()) - first;
    }
    writeMarqueeFrame(action);
}

// Commits ----------------------------------------------------------------------------------------

bool BoardEditing::commitMarquee()
{
    CanvasMarquee *marquee = items.marquee;
    PageData *page = editedPage();
    // Any other open action, or none, leaves the marquee nothing to commit, so it is only reset.
    PaintData *action = page ? PageHistory::openLastAction(page->history) : nullptr;
    if (!action || (action->type != PaintTool::Selection && action->type != PaintTool::Shape)) {
        marquee->reset();
        return false;
    }
    // A shape is judged by the marquee alone; a selection is judged also by what PageHistory knows
    // of the action.
    const bool valid = action->type == PaintTool::Shape
                           ? marquee->isValid()
                           : PageHistory::isSelectionActionValid(action, marquee->isValid());
    if (!valid) {
        // Read before the action leaves the history, because the action is not looked at
        // afterwards. Removing a lifted region must repaint the page so its source shows again.
        const bool lifted = isLiftedRegion(action);
        PageHistory::removeAction(page->history, action);
        marquee->reset();
        if (lifted)
            refreshEditedPage();
        updateUndoRedoState();
        return false;
    }
    if (action->type == PaintTool::Shape) {
        // The marquee's style and frame go into the action before the marquee is reset below,
        // since the reset would lose them.
        const ShapeStyle style = marquee->shapeStyle();
        action->value1 = style.shapeType;
        action->width = style.lineWidth;
        action->style = style.lineStyle;
        action->color = style.color;
        action->color2 = style.fillColor;
        action->text = shapeParameter(style);
        // A cuboid's depth is kept as the first entry of values, appended when values is empty.
        if (style.shapeType == ShapeType::Cuboid) {
            if (action->values.isEmpty())
                action->values << style.cuboidDepth;
            else
                action->values[0] = style.cuboidDepth;
        }
        writeMarqueeFrame(action);
    }
    marquee->reset();
    // A lifted region skips finishCommit. The redo steps after it are dropped while this last
    // action is kept, and the action is closed here.
    if (isLiftedRegion(action)) {
        // The source is off the shown page already: the replay moves it from the history.
        dropRedoTail(true);
        action->closed = true;
        refreshEditedPage();
        updateUndoRedoState();
        return true;
    }
    finishCommit(action);
    return true;
}

// Common start of the item commits. Returns the open last action of type for the caller to fill.
// It returns null, after resetting the item, when there is no such action or the item is not
// valid; the invalid case also drops the action and refreshes undo and redo.
PaintData *BoardEditing::actionToCommit(int type, const std::function<bool()> &itemIsValid,
                                        const std::function<void()> &resetItem)
{
    PageData *page = editedPage();
    PaintData *action = page ? PageHistory::openLastActionOfType(page->history, type) : nullptr;
    if (!action) {
        resetItem();
        return nullptr;
    }
    if (!itemIsValid()) {
        PageHistory::removeAction(page->history, action);
        resetItem();
        updateUndoRedoState();
        return nullptr;
    }
    return action;
}

bool BoardEditing::commitLine()
{
    CanvasLine *line = items.line;
    PaintData *action = actionToCommit(
        6, [line] { return line->isValid(); }, [line] { line->reset(); });
    if (!action)
        return false;
    const LineStyle style = line->lineStyle();
    action->value1 = style.arrowStyle;
    action->value2 = style.hasLineDegree ? 1 : 0;
    action->width = style.lineWidth;
    action->style = style.lineStyle;
    action->color = style.color;
    // Four points: the bounding box corners, then the line's start and end.
    action->points = {itemToPage(line->topLeft()), itemToPage(line->bottomRight()),
                      itemToPage(line->startPoint()), itemToPage(line->endPoint())};
    line->reset();
    finishCommit(action);
    return true;
}

bool BoardEditing::commitTextBox()
{
    CanvasTextBox *textBox = items.textBox;
    PaintData *action = actionToCommit(
        10, [textBox] { return textBox->isValid(); }, [textBox] { textBox->reset(); });
    if (!action)
        return false;
    const QPointF topLeft = textBox->topLeft();
    const QPointF bottomRight = textBox->bottomRight();
    action->color = textBox->borderColor();
    action->color2 = textBox->backgroundColor();
    // Three corners in page coordinates: top-left, top-right (built from the bottom-right's x and
    // the top-left's y), and bottom-right. The content is kept as HTML.
    action->points = {itemToPage(topLeft), itemToPage(QPointF(bottomRight.x(), topLeft.y())),
                      itemToPage(bottomRight)};
    action->text = textBox->toHtml();
    textBox->reset();
    finishCommit(action);
    return true;
}

bool BoardEditing::commitPointFigure(CanvasPointFigure *figure, int type,
                                     const std::function<void(PaintData *)> &writeStyle)
{
    PaintData *action = actionToCommit(
        type,
        [figure] {
            // An unfinished figure is finished first, so validity is judged on the figure as it
            // will be kept.
            if (!figure->isComplete())
                figure->finish(false);
            return figure->isValid();
        },
        [figure] { figure->reset(); });
    if (!action)
        return false;
    writeStyle(action);
    const QPointF topLeft = itemToPage(figure->topLeft());
    const QPointF bottomRight = itemToPage(figure->bottomRight());
    // values hold the page-space bounding box as x1, y1, x2, y2. The points are appended after
    // whatever the action already holds.
    action->values = {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
    for (const QPointF &point : figure->points())
        action->points << itemToPage(point);
    figure->reset();
    finishCommit(action);
    return true;
}

bool BoardEditing::commitConnectedLine()
{
    const PolylineStyle style = items.connectedLine->polylineStyle();
    // style is captured by reference, which holds because commitPointFigure calls writeStyle
    // before it returns.
    return commitPointFigure(items.connectedLine, 8, [&style](PaintData *action) {
        action->value2 = style.hasIncludedAngle ? 1 : 0;
        action->width = style.lineWidth;
        action->style = style.lineStyle;
        action->color = style.color;
        action->color2 = style.fillColor;
    });
}

bool BoardEditing::commitFreeCurve()
{
    const PenStyle style = items.freeCurve->penStyle();
    return commitPointFigure(items.freeCurve, 9, [&style](PaintData *action) {
        action->width = style.lineWidth;
        action->style = style.lineStyle;
        action->color = style.color;
        action->color2 = style.fillColor;
    });
}

void BoardEditing::commitItems()
{
    // Each shown item is committed in turn, the marquee first.
    if (!items.marquee->isHidden())
        commitMarquee();
    if (!items.line->isHidden())
        commitLine();
    if (!items.textBox->isHidden())
        commitTextBox();
    if (!items.connectedLine->isHidden())
        commitConnectedLine();
    if (!items.freeCurve->isHidden())
        commitFreeCurve();
}

void BoardEditing::commitAllShownItems()
{
    // A click beside the page (another pointer's, while this one still writes) ends the press
    // as a tool change does: the stroke gets its last piece painted and is closed.
    finishEditing();
    updateUndoRedoState();
}

// Cancels ----------------------------------------------------------------------------------------

void BoardEditing::dropOpenAction(int type)
{
    // Takes the open last action of that type out of the edited page's history, when there is a
    // page.
    if (PageData *page = editedPage())
        PageHistory::removeAction(page->history,
                                  PageHistory::openLastActionOfType(page->history, type));
}

void BoardEditing::cancelMarquee()
{
    PageData *page = editedPage();
    PaintData *action = page ? PageHistory::openLastAction(page->history) : nullptr;
    // Only a selection or shape action belongs to the marquee. The marquee is reset whatever the
    // action was.
    if (action && (action->type == PaintTool::Selection || action->type == PaintTool::Shape)) {
        const bool lifted = isLiftedRegion(action);
        PageHistory::removeAction(page->history, action);
        // The lifted region goes back onto the page.
        if (lifted)
            refreshEditedPage();
    }
    items.marquee->reset();
}

void BoardEditing::cancelLine()
{
    dropOpenAction(6);
    items.line->reset();
}

void BoardEditing::cancelTextBox()
{
    dropOpenAction(10);
    items.textBox->reset();
}

void BoardEditing::cancelConnectedLine()
{
    dropOpenAction(8);
    items.connectedLine->reset();
}

void BoardEditing::cancelFreeCurve()
{
    dropOpenAction(9);
    items.freeCurve->reset();
}

void BoardEditing::cancel()
{
    if (!items.marquee->isHidden())
        cancelMarquee();
    if (!items.line->isHidden())
        cancelLine();
    if (!items.textBox->isHidden())
        cancelTextBox();
    // A connected line or free curve still being drawn is not dropped but handed to finish(true).
    // Only a complete one is cancelled along with its action.
    if (!items.connectedLine->isHidden()) {
        if (items.connectedLine->isComplete())
            cancelConnectedLine();
        else
            items.connectedLine->finish(true);
    }
    if (!items.freeCurve->isHidden()) {
        if (items.freeCurve->isComplete())
            cancelFreeCurve();
        else
            items.freeCurve->finish(true);
    }
    updateUndoRedoState();
}

// Commands ---------------------------------------------------------------------------------------

void BoardEditing::updateUndoRedoState()
{
    CanvasHost *host = editHost();
    if (!host)
        return;
    // With no page, both flags come from this empty list.
    static const QList<PaintData *> none;
    const PageData *page = editedPage();
    const PageHistory::UndoRedoState state =
        PageHistory::undoRedoState(page ? page->history : none);
    host->setUndoEnabled(state.canUndo);
    host->setRedoEnabled(state.canRedo);
}

void BoardEditing::dropRedoTail(bool keepLast)
{
    if (PageData *page = editedPage())
        PageHistory::dropRedoTail(page->history, keepLast);
}

void BoardEditing::updateActionStates()
{
    CanvasHost *host = editHost();
    if (!host)
        return;
    const bool marqueeShown = !items.marquee->isHidden();
    const bool textBoxShown = !items.textBox->isHidden();
    const bool drawingItemShown =
        !items.line->isHidden() || !items.connectedLine->isHidden() || !items.freeCurve->isHidden();
    const bool anyShown = marqueeShown || textBoxShown || drawingItemShown;
    host->setCutEnabled(marqueeShown || textBoxShown);
    // Only the line and the two point figures turn Copy off. With nothing shown, Copy takes the
    // page image; with the marquee or text box, it takes their content.
    host->setCopyEnabled(!drawingItemShown);
    host->setCancelEnabled(anyShown);
    host->setDeleteEnabled(anyShown);
    // Rotate is enabled when the view can rotate or the marquee is shown.
    host->setRotateEnabled(canRotateView() || marqueeShown);
}

void BoardEditing::undo()
{
    CanvasFCLine *connectedLine = items.connectedLine;
    CanvasFCCurve *freeCurve = items.freeCurve;
    // Undo acts on the first shown item in this order, and touches the page history only when no
    // item is shown.
    if (!items.marquee->isHidden()) {
        cancelMarquee();
    } else if (!items.line->isHidden()) {
        cancelLine();
    } else if (!items.textBox->isHidden()) {
        // The text box keeps its own undo, and the page's undo and redo state is left as it is.
        items.textBox->undo();
        return;
    } else if (!connectedLine->isHidden()) {
        // An unfinished figure with two or more points loses its last point. One with a single
        // point, or a complete one, is dropped with its action.
        if (!connectedLine->isComplete() && connectedLine->points().size() > 1)
            connectedLine->removeLastPoint();
        else
            cancelConnectedLine();
    } else if (!freeCurve->isHidden()) {
        if (!freeCurve->isComplete() && freeCurve->points().size() > 1)
            freeCurve->removeLastPoint();
        else
            cancelFreeCurve();
    } else {
        PageData *page = editedPage();
        if (!page || page->history.isEmpty())
            return;
        // The stroke under way is stopped before the history steps back.
        stopStroke();
        if (PageHistory::undo(page->history))
            refreshEditedPage();
    }
    updateUndoRedoState();
}

void BoardEditing::redo()
{
    PageData *page = editedPage();
    // Redo runs only on a closed last action with no item shown.
    if (!page || page->history.isEmpty() || anyItemShown() || !page->history.last()->closed)
        return;
    if (PageHistory::redo(page->history))
        refreshEditedPage();
    updateUndoRedoState();
}

void BoardEditing::deleteSelection()
{
    PageData *page = editedPage();
    if (!page || page->history.isEmpty()) {
        items.reset();
        return;
    }
    // A marquee over a moved region turns it into a deleted region and commits it. A pasted
    // image's action is simply removed. A marquee action of neither kind is left untouched.
    if (!items.marquee->isHidden()) {
        PaintData *action = PageHistory::openLastAction(page->history);
        if (!action || (action->type != PaintTool::Selection && action->type != PaintTool::Shape)) {
            items.marquee->reset();
            return;
        }
        if (action->value2 == SelectionKind::MovedRegion) {
            // The region is erased from the page: one undoable action, lifted or not.
            action->value2 = SelectionKind::DeletedRegion;
            commitMarquee();
        } else if (action->value2 == SelectionKind::PastedImage) {
            PageHistory::removeAction(page->history, action);
            items.marquee->reset();
        }
    }
    if (!items.line->isHidden())
        cancelLine();
    // In the text box only the selected text is deleted; the other drawing items are cancelled
    // outright.
    if (!items.textBox->isHidden())
        items.textBox->deleteSelection();
    if (!items.connectedLine->isHidden())
        cancelConnectedLine();
    if (!items.freeCurve->isHidden())
        cancelFreeCurve();
    updateUndoRedoState();
}

void BoardEditing::cut()
{
    // Only the marquee and the text box can be cut. The copy is taken before the deletion removes
    // what it copies.
    if (items.marquee->isHidden() && items.textBox->isHidden())
        return;
    copy();
    deleteSelection();
}

void BoardEditing::copy()
{
    if (!items.textBox->isHidden()) {
        // Without a text selection, nothing is copied.
        if (items.textBox->hasSelection())
            items.textBox->copy();
        return;
    }
    if (!items.marquee->isHidden()) {
        const QPixmap image = selectionImage();
        if (!image.isNull())
            QApplication::clipboard()->setImage(image.toImage());
        return;
    }
    // With no item shown, the whole page image is copied. A shown line or point figure blocks
    // copying.
    if (items.line->isHidden() && items.connectedLine->isHidden() && items.freeCurve->isHidden() &&
        editedPage()) {
        const QPixmap image = copiedPageImage();
        if (!image.isNull())
            QApplication::clipboard()->setImage(image.toImage());
    }
}

bool BoardEditing::canCleanImpureImage() const
{
    const PageData *page = editedPage();
    return page && PageHistory::canCleanImpureImage(page->history, !items.marquee->isHidden());
}

// Paste, select all, clearing, clean-up, export ------------------------------------------------

void BoardEditing::paste()
{
    // Inside a shown text box, paste is the text box's own.
    if (!items.textBox->isHidden()) {
        items.textBox->paste();
        return;
    }
    if (!editedPage())
        return;
    // The owner of the clipboard answers later; the board may be gone by then (its widget is
    // the context), or on another page.
    SystemClipboard::instance().readPicture(
        editWidget(), [this](bool answered, const ClipboardContent &content) {
            if (!answered) {
                if (editHost())
                    editHost()->showMessage(SystemClipboard::noAnswerText());
                return;
            }
            // Messages follow what is known: the decoder's problem first, otherwise a picture the
            // clipboard names that did not decode. A clipboard with no picture is passed over
            // without a message.
            QString problem;
            const QImage image = FileSystem::clipboardImage(content, &problem);
            // A decoded picture may still be too big for a pixmap.
            const QPixmap pixmap = QPixmap::fromImage(image);
            if (!pixmap.isNull())
                pastePicture(pixmap);
            else if (!problem.isEmpty() && editHost())
                editHost()->showMessage(problem);
            else if (FileSystem::clipboardHasImage(content) && editHost())
                editHost()->showMessage(
                    SystemClipboard::unreadablePictureText(content.unreadableFormat));
        });
}

void BoardEditing::pastePicture(const QPixmap &pixmap)
{
    PageData *page = editedPage();
    if (!page || pixmap.isNull())
        return;
    QRectF fit;
    QPointF at;
    QRectF bounds;
    // pasteArea gives the area to fit into, the point for the top-left and the bounds to stay
    // within. Without them nothing is pasted.
    if (!pasteArea(&fit, &at, &bounds))
        return;
    // Shown items are committed and the tool is switched to Selection before the marquee is taken
    // for the picture.
    finishEditing();
    PaintProperty *property = editProperty();
    if (property && property->paintTool != PaintTool::Selection && editHost())
        editHost()->clickPaintTool(PaintTool::Selection);
    // The pixmap is kept on the page and named by its index, which is written into the action's
    // text below.
    page->pastedImages.append(pixmap);

    QSizeF size = pixmap.size();
    // The picture is shrunk, never enlarged, keeping its aspect ratio: 2000 by 1000 in an 800 by
    // 600 fit becomes 800 by 400. It is then clamped into bounds and rounded to whole pixels.
    if (size.width() > fit.width() || size.height() > fit.height())
        size.scale(fit.size(), Qt::KeepAspectRatio);
    const QRectF placed = clampRectInto(QRectF(at, size), bounds);
    const QRectF frame(QPointF(qRound(placed.x()), qRound(placed.y())),
                       QSizeF(qRound(placed.width()), qRound(placed.height())));

    CanvasMarquee *marquee = items.marquee;
    marquee->setZoom(editZoom());
    marquee->setRotateHandleVisible(true);
    marquee->setContentPixmap(pixmap);
    marquee->setFrameFromDrag(frame.topLeft(), frame.bottomRight());
    // After the frame is made: Shift would square it.
    shareHeldKeys();

    auto *action = new PaintData(page);
    action->type = PaintTool::Selection;
    action->value2 = SelectionKind::PastedImage;
    // value1 records whether the frame orientation is mirrored.
    action->value1 = frameOrientation().isMirrored() ? 1 : 0;
    action->active = true;
    action->sourceFixed = true;
    action->text = QString::number(page->pastedImages.size() - 1);
    // Points 0 and 1 are the frame's corners; resizing to 8 makes room for what writeMarqueeFrame
    // fills in.
    action->points << itemToPage(frame.topLeft()) << itemToPage(frame.bottomRight());
    action->points.resize(8);
    writeMarqueeFrame(action);
    PageHistory::beginAction(page->history, action, false);
    updateUndoRedoState();
    // Focus goes to the board so the keys that follow reach it.
    editWidget()->setFocus(Qt::OtherFocusReason);
}

void BoardEditing::selectAll()
{
    // Inside a shown text box, select all acts on its text only.
    if (!items.textBox->isHidden()) {
        items.textBox->selectAll();
        return;
    }
    finishEditing();
    PaintProperty *property = editProperty();
    if (property && property->paintTool != PaintTool::Selection && editHost())
        editHost()->clickPaintTool(PaintTool::Selection);
    PageData *page = editedPage();
    if (!page)
        return;
    const QRectF frame = selectAllFrame();
    auto *action = new PaintData(page);
    action->type = PaintTool::Selection;
    action->value2 = SelectionKind::MovedRegion;
    action->value1 = frameOrientation().isMirrored() ? 1 : 0;
    action->active = true;
    // Two corners plus six invalidPointF placeholders make the eight points a selection's frame
    // needs.
    action->points << itemToPage(frame.topLeft()) << itemToPage(frame.bottomRight())
                   << QVector<QPointF>(6, invalidPointF);
    // The action is begun before the marquee gets its frame, so the marquee's changes find it as
    // the open last action.
    PageHistory::beginAction(page->history, action, false);
    items.marquee->setZoom(editZoom());
    items.marquee->setFrameFromDrag(frame.topLeft(), frame.bottomRight());
    shareHeldKeys();
    updateUndoRedoState();
}

void BoardEditing::confirmClearScreen()
{
    CanvasHost *host = editHost();
    // With nothing to clear, or no host to ask, no question is put.
    if (!hasDrawingToClear() || !host)
        return;
    if (host->askQuestion(QStringLiteral("清屏后无法恢复，确定继续？")))
        clearScreen();
}

bool BoardEditing::cleanPastedImage(QRgb boardColor)
{
    PageData *page = editedPage();
    // canCleanImpureImage is true only with an edited page, so page is not null below.
    if (!canCleanImpureImage())
        return false;
    bool ok = false;
    // The last action's text holds the pasted image's index as pastePicture wrote it. True is
    // returned whenever cleaning was possible, even when the index or picture turns out unusable.
    const int index = page->history.last()->text.toInt(&ok);
    // A stale or damaged index names no picture.
    if (!ok || index < 0 || index >= page->pastedImages.size())
        return true;
    const QPixmap source = page->pastedImages.at(index);
    if (source.isNull())
        return true;
    const QPixmap cleaned = cleanPhotoBackground(source, boardColor);
    page->pastedImages[index] = cleaned;
    // The cleaned picture replaces the stored one and is shown in the marquee.
    items.marquee->setContentPixmap(cleaned);
    return true;
}

void BoardEditing::setSavePathAsker(SavePathAsker asker)
{
    // When set, the asker is used for the save path instead of QFileDialog.
    savePathAsker = std::move(asker);
}

void BoardEditing::exportImage()
{
    PageData *page = editedPage();
    if (!page)
        return;
    // The text box, line and point figures are committed so the export holds them. A shown marquee
    // is left as it is.
    if (!items.textBox->isHidden())
        commitTextBox();
    if (!items.line->isHidden())
        commitLine();
    if (!items.connectedLine->isHidden())
        commitConnectedLine();
    if (!items.freeCurve->isHidden())
        commitFreeCurve();
    CanvasHost *host = editHost();
    QString fault;
    const QPixmap image = exportedImage(&fault);
    if (image.isNull()) {
        // Always answered: a command that does nothing leaves the teacher guessing.
        if (host)
            host->showMessage(QStringLiteral("输出失败") +
                              (fault.isEmpty() ? QString() : QStringLiteral("，") + fault));
        return;
    }
    const QString title = QStringLiteral("导出为图片");
    const QString filter = QStringLiteral("PNG(*.png);;JPG(*.jpg)");
    QString startName;
    QString selectedFilter;
    // The last path used on this page is offered again, with the JPG filter preselected for a jpg
    // or jpeg suffix.
    if (!page->note.isEmpty()) {
        startName = page->note;
        const QString suffix = FileSystem::lowerSuffix(page->note);
        selectedFilter = (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
                             ? QStringLiteral("JPG(*.jpg)")
                             : QStringLiteral("PNG(*.png)");
    }
    const QString answer =
        savePathAsker
            ? savePathAsker(title, startName, filter, &selectedFilter)
            : QFileDialog::getSaveFileName(editWidget(), title, startName, filter, &selectedFilter);
    // An empty answer means the dialog was cancelled.
    if (answer.isEmpty())
        return;
    // A name typed without a suffix gets that of the chosen filter, "PNG(*.png)" unless it is
    // the JPG one.
    QString path = answer;
    if (FileSystem::lowerSuffix(answer).isEmpty()) {
        const bool jpg = selectedFilter == QLatin1String("JPG(*.jpg)");
        // Example: "board" becomes "board.png", and "board." becomes "board.png" rather than
        // "board..png".
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += jpg ? QStringLiteral("jpg") : QStringLiteral("png");
    }
    // A file the program holds open is refused.
    if (host && host->isFileOpen(path)) {
        host->showMessage(fileOpenRefusal(path));
        return;
    }
    // The dialog asked about the name as typed, not about the one with its suffix.
    if (path != answer && QFileInfo::exists(path) &&
        !(host && host->askQuestion(path + QStringLiteral("已存在，是否替换现有文件"))))
        return;
    // The path is remembered before saving, so it is offered next time even when the save fails.
    page->note = path;
    if (!FileSystem::savePictureBySuffix(image.toImage(), path) && host)
        host->showMessage(QStringLiteral("保存") + path + QStringLiteral("失败"));
}

// Keys -------------------------------------------------------------------------------------------

void BoardEditing::setCtrlPressed(bool b)
{
    ctrlHeld = b;
    // Only the marquee takes Ctrl; Shift goes to the line as well.
    items.marquee->setCtrlPressed(b);
}

void BoardEditing::setShiftPressed(bool b)
{
    shiftHeld = b;
    items.marquee->setShiftPressed(b);
    items.line->setShiftPressed(b);
}

void BoardEditing::shareHeldKeys()
{
    // Sends the remembered keys to newly set-up items, since a key already held down gives no new
    // press.
    items.marquee->setCtrlPressed(ctrlHeld);
    setShiftPressed(shiftHeld);
}

void BoardEditing::handleDirectionKey(int direction)
{
    // A shown item moves with the key. When no item takes it, directionUnused gets it.
    if (!items.nudge(direction))
        directionUnused(direction);
}

bool BoardEditing::handleKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
        // Page Up and Page Down act as the up and down arrows.
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            handleDirectionKey(int(ArrowDirection::Up));
            break;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            handleDirectionKey(int(ArrowDirection::Down));
            break;
        case Qt::Key_Left:
            handleDirectionKey(int(ArrowDirection::Left));
            break;
        case Qt::Key_Right:
            handleDirectionKey(int(ArrowDirection::Right));
            break;
        case Qt::Key_Backspace:
            deleteSelection();
            break;
        case Qt::Key_Shift:
            setShiftPressed(true);
            break;
        case Qt::Key_Control:
            setCtrlPressed(true);
            break;
        default:
            // Other keys are left unaccepted for the caller to handle.
            return false;
    }
    event->accept();
    return true;
}

bool BoardEditing::handleKeyRelease(QKeyEvent *event)
{
    // Only Ctrl and Shift releases are taken; any other key returns false unaccepted.
    if (event->key() == Qt::Key_Control)
        setCtrlPressed(false);
    else if (event->key() == Qt::Key_Shift)
        setShiftPressed(false);
    else
        return false;
    event->accept();
    return true;
}

PaintData *BoardEditing::liftOpenSelection()
{
    PageData *page = editedPage();
    // Only an open selection action of type 1 is lifted, and only when its source is not yet fixed
    // and it has its eight points.
    PaintData *action = page ? PageHistory::openLastActionOfType(page->history, 1) : nullptr;
    if (!action || action->sourceFixed || action->points.size() < 8)
        return nullptr;
    // The source is fixed at the marquee's current area, the first corner and its reflection
    // through the center, as recordMarqueeFrame kept it.
    const QPointF first = itemToPage(items.marquee->firstCorner());
    action->points[0] = first;
    action->points[1] = 2 * itemToPage(items.marquee->center()) - first;
    action->sourceFixed = true;
    return action;
}

QPointF BoardEditing::globalPointOf(const QPointF &pos)
{
    // A global position given by the pointer is used once and then cleared. Otherwise pos is
    // offset from the board widget's top-left on screen.
    const QPointF at = pointerGlobal.isNull()
                           ? QPointF(editWidget()->mapToGlobal(QPoint(0, 0))) + pos
                           : pointerGlobal;
    pointerGlobal = QPointF();
    return at;
}

void BoardEditing::zoomStep(int kind)
{
    if (kind != ZoomDirection::Larger && kind != ZoomDirection::Smaller)
        return;
    // Whole twentieths, divided at the end: 36 steps are exactly the 1.8 limit.
    const int base = qRound(editZoom() / 0.05);
    setZoom((kind == ZoomDirection::Larger ? base + 1 : base - 1) / 20.0);
}

void BoardEditing::zoomBy(int kind, double step)
{
    // Any kind other than Larger or Smaller is ignored.
    if (kind == ZoomDirection::Larger)
        setZoom(editZoom() + step);
    else if (kind == ZoomDirection::Smaller)
        setZoom(editZoom() - step);
}
