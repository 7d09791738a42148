/*
 * Exercises the main window's document handling end to end: the tab row and its drag and drop,
 * closing and the neighbour chosen, opening files by suffix, pictures near the size limits, the
 * recent-files menu, handed-over and clipboard files, the settings dialog and the routing of keys.
 * Windows come from build(), which gives each one a RecordingToolBar, so the enable states it
 * sends can be checked as "name:1" or "name:0" strings. FakeBoard replaces a document's board
 * where only the commands it receives matter. init gives every test a fresh folder as appDataDir.
 * cleanup closes and deletes every built window and clears the clipboard before that folder goes,
 * so no test sees another's tabs or files.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include "base/filesystem.h"
#include "base/globals.h"
#include "base/paths.h"
#include "canvas/canvas.h"
#include "documents/document.h"
#include "documents/documentpicture.h"
#include "documents/scrollarea.h"
#include "documents/slidebackgroundlabel.h"
#include "documents/tabitem.h"
#include "drawing/pagedata.h"
#include "drawing/paintdata.h"
#include "drawing/paintproperty.h"
#include "drawing/toolcursors.h"
#include "mainwindow/appsettingsdialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/recentfilescontroler.h"
#include "platform/childprocess.h"

#include "boxanswerer.h"
#include "fakes.h"
#include "foreignpictures.h"
#include "fulldisk.h"
#include "pdffixtures.h"
#include "recordingfakes.h"
#include "windowsetup.h"

namespace {

// Also records the enable states the window sets.
class RecordingToolBar : public FakeToolBar
{
public:
    // The bool passes to arg as an integer, so setZoomEnabled(false) is kept as "zoom:0" and
    // setZoomEnabled(true) as "zoom:1"; tests look for these exact strings or filter calls by the
    // name prefix.
    void note(const char *name, bool on) { calls << QStringLiteral("%1:%2").arg(name).arg(on); }
    void setExportEnabled(bool on) override { note("export", on); }
    void setUndoEnabled(bool on) override { note("undo", on); }
    void setRedoEnabled(bool on) override { note("redo", on); }
    void setCutEnabled(bool on) override { note("cut", on); }
    void setCopyEnabled(bool on) override { note("copy", on); }
    void setPasteEnabled(bool on) override { note("paste", on); }
    void setSelectAllEnabled(bool on) override { note("selectAll", on); }
    void setCancelEnabled(bool on) override { note("cancel", on); }
    void setDeleteEnabled(bool on) override { note("delete", on); }
    void setZoomEnabled(bool on) override { note("zoom", on); }
    void setRotateEnabled(bool on) override { note("rotate", on); }
    void setCanvasCleanEnabled(bool on) override { note("clean", on); }
    void setImpureImageEnabled(bool on) override { note("impure", on); }
    void setBoardGridEnabled(bool on) override { note("grid", on); }
    void setPdfResetEnabled(bool on) override { note("pdfReset", on); }
    // Camera and timer are recorded like the others, so a test can prove the window sent neither
    // of them.
    void setFloatCameraEnabled(bool on) override { note("floatCamera", on); }
    void setCountdownTimerEnabled(bool on) override { note("timer", on); }
};

// A board that notes each command it is given.
class FakeBoard : public DocumentBoard
{
public:
    // Each pair is the command cast to int plus its argument, kept in arrival order; tests compare
    // the whole list with expected pairs, or clear it after setup so only their own steps remain.
    QList<QPair<int, int>> commands;
    void runCommand(BoardCommand command, int argument) override
    {
        commands.append({int(command), argument});
    }
    // Only the command numbers, for checks where the arguments do not matter.
    QList<int> names() const
    {
        QList<int> result;
        for (const auto &c : commands)
            result << c.first;
        return result;
    }
};

// Runs the deleteLater requests queued so far without an event loop, so a test can see QPointers
// cleared or be sure a closed tab is gone before it opens the next one.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A solid red picture of w by h saved in the given format; the result is false when saving fails,
// and every caller wraps it in QVERIFY.
bool writePicture(const QString &path, int w, int h, const char *format = "PNG")
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image.save(path, format);
}

// Keeps the order of the list given: with tabList() that is the opening order, which can differ
// from the row order that rowOrder reports.
QStringList titles(const QList<TabItem *> &tabs)
{
    QStringList result;
    for (const TabItem *tab : tabs)
        result << tab->title;
    return result;
}

// Tab titles in the order they show in the tab row.
QStringList rowOrder(MainWindow *w)
{
    // Sorting by each tab's index in the row's layout turns the opening order into the order on
    // screen; the list must not be empty, since first() is used.
    QList<TabItem *> tabs = w->tabList();
    QLayout *row = tabs.first()->parentWidget()->layout();
    std::sort(tabs.begin(), tabs.end(),
              [row](TabItem *a, TabItem *b) { return row->indexOf(a) < row->indexOf(b); });
    return titles(tabs);
}

} // namespace

// Each slot builds its windows through build(); the windows list owns them until cleanup deletes
// them, and toolBar points into the most recently built one.
class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabIsSelectedOnPressAndComesUpOnRelease();
    void tabDropsOnlyTabs();
    void closingChoosesTheNeighbourInOpeningOrder();
    void lastCloseDisablesTheCommands();
    void emptyBoardClosesSilentlyDrawnBoardAsks();
    void pageRowFollowsTheDocumentKind_data();
    void pageRowFollowsTheDocumentKind();
    void stampChoiceChangesTheBoardCursor();
    void closeButtonFreesTheTabLater();
    void dragDropsBeforeOrAfter();
    void boardNumbersAreNotReused();
    void openingBySuffix();
    void secondCopyOfAPicture();
    void hugePictureIsReadWithinThePageLimit();
    void longThinPictureIsNotRefusedForItsReducedSize();
    void recentFiles();
    void recentFilesFromOpening();
    void handOverFile();
    void clipboardPictures();
    void picturesThisMachineCannotRead();
    void settingsDialogFromTheWindow();
    void keysReachTheBoardThroughTheViewport();
    void slideBackgroundClickGivesTheKeysToTheShow();

private:
    MainWindow *build();
    TabItem *fakeTab(MainWindow *w, const QString &title, int kind, FakeBoard *board = nullptr);

    // Made in init and deleted in cleanup only after the windows, so files a closing window may
    // still touch are there while it closes.
    QTemporaryDir *dir = nullptr;
    // Owned by the latest window, so it is valid only while that window lives; build() empties its
    // calls after start-up.
    RecordingToolBar *toolBar = nullptr;
    QList<MainWindow *> windows;
};

// The fakes are installed before runStartUpSteps, so start-up already talks to them; the calls
// recorded during start-up are then dropped, leaving only what the test itself causes.
MainWindow *TestDocuments::build()
{
    auto *window = new MainWindow;
    windows.append(window);
    auto bar = std::make_unique<RecordingToolBar>();
    toolBar = bar.get();
    window->setToolBarPort(std::move(bar));
    window->setHotKeyGrabber(std::make_unique<FakeGrabber>());
    runStartUpSteps(*window);
    toolBar->calls.clear();
    return window;
}

// Adds a tab without opening any file: the title doubles as its path, board may be null, and kind
// is cast from the int; the page-row rows below show 2 as the PDF kind, 3 as the picture kind and
// 4 as the board.
TabItem *TestDocuments::fakeTab(MainWindow *w, const QString &title, int kind, FakeBoard *board)
{
    auto *tab = new TabItem;
    tab->kind = DocumentKind(kind);
    tab->title = title;
    tab->path = title;
    tab->canvasBoard = board;
    w->addTab(tab);
    return tab;
}

// A fresh folder per test becomes appDataDir, so what the window keeps there starts empty;
// penInProximity is reset as well, since it is shared between tests.
void TestDocuments::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    appDataDir = dir->path();
    penInProximity = false;
}

// Tabs are closed before each window is deleted, then deferred deletes run so freed tabs go before
// dir does; the clipboard is cleared because its pictures or mime data would otherwise reach the
// next test's openFromClipboard.
void TestDocuments::cleanup()
{
    for (MainWindow *w : qAsConst(windows)) {
        w->closeAllTabs();
        delete w;
    }
    windows.clear();
    flushDeletes();
    QApplication::clipboard()->clear();
    delete dir;
    dir = nullptr;
}

void TestDocuments::tabIsSelectedOnPressAndComesUpOnRelease()
{
    TabItem tab;
    QButtonGroup group; // as in the window's tab row
    group.addButton(&tab);
    tab.resize(120, 30);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // The press alone must check the tab, emit one click and arm a drag; the release must then
    // finish the button's own handling.
    QSignalSpy clicked(&tab, &TabItem::tabItemClicked);
    QTest::mousePress(&tab, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QVERIFY(tab.isChecked());
    QCOMPARE(clicked.count(), 1);
    QVERIFY(tab.isDragArmed());
    QTest::mouseRelease(&tab, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    // Regression: the release skipped the button's own handling, leaving it down and armed.
    QVERIFY(!tab.isDown());
    QVERIFY(!tab.isDragArmed());
    QVERIFY(tab.isChecked());
    QCOMPARE(clicked.count(), 1);
    // A later plain move does not start a drag.
    QSignalSpy dragged(&tab, &TabItem::itemDragedBy);
    QTest::mouseMove(&tab, QPoint(100, 10));
    QCOMPARE(dragged.count(), 0);
}

void TestDocuments::tabDropsOnlyTabs()
{
    TabItem tab;
    tab.resize(101, 30);
    QSignalSpy entered(&tab, &TabItem::itemDragEnteredFor);

    QMimeData foreign;
    foreign.setText(QStringLiteral("some text"));
    QDragEnterEvent enterForeign(QPoint(10, 10), Qt::MoveAction, &foreign, Qt::LeftButton,
                                 Qt::NoModifier);
    // Starts unaccepted, so only an explicit accept by the tab could flip it; text data must leave
    // it refused.
    enterForeign.setAccepted(false);
    QApplication::sendEvent(&tab, &enterForeign);
    QVERIFY(!enterForeign.isAccepted());
    QDragMoveEvent moveForeign(QPoint(10, 10), Qt::MoveAction, &foreign, Qt::LeftButton,
                               Qt::NoModifier);
    QApplication::sendEvent(&tab, &moveForeign);
    QVERIFY(!moveForeign.isAccepted());
    QCOMPARE(entered.count(), 0);
    QCOMPARE(tab.dropMarker(), 0);

    QMimeData mine;
    mine.setData(TabItem::dragFormat, "1");
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mine, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tab, &enter);
    QVERIFY(enter.isAccepted());
    // Width 101: x up to 50 is the left half.
    QDragMoveEvent left(QPoint(50, 10), Qt::MoveAction, &mine, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tab, &left);
    // Marker 1 is the front half and 2 the back: at width 101, x = 50 is still front and x = 51
    // already back.
    QCOMPARE(tab.dropMarker(), 1);
    QDragMoveEvent right(QPoint(51, 10), Qt::MoveAction, &mine, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tab, &right);
    QCOMPARE(tab.dropMarker(), 2);
    // Two emissions for the two halves, each carrying the tab and a front flag: true for the left
    // half, false for the right.
    QCOMPARE(entered.count(), 2);
    QCOMPARE(entered.at(0).at(1).toBool(), true);
    QCOMPARE(entered.at(1).at(1).toBool(), false);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&tab, &leave);
    QCOMPARE(tab.dropMarker(), 0);
    // Leaving clears the marker and reports a null tab, so the window forgets the drop target.
    QCOMPARE(entered.last().at(0).value<TabItem *>(), nullptr);
}

void TestDocuments::closingChoosesTheNeighbourInOpeningOrder()
{
    MainWindow *w = build();
    FakeBoard boards[4];
    TabItem *a = fakeTab(w, "A", 3, &boards[0]);
    TabItem *b = fakeTab(w, "B", 3, &boards[1]);
    TabItem *c = fakeTab(w, "C", 3, &boards[2]);
    QCOMPARE(w->currentTabItem(), c);
    // Serials count up in opening order, so A's plus 2 is C's; closing picks the neighbour by this
    // order, not by the place in the row.
    QCOMPARE(a->serial + 2, c->serial);
    // The tab left makes its board finish editing; the new one gets the keys.
    QCOMPARE(boards[1].names(),
             QList<int>({int(BoardCommand::ResetKeyState), int(BoardCommand::FinishEditing)}));

    // Closing the last current tab: the previous one.
    {
        BoxAnswerer answer(QStringLiteral("确定"));
        w->closeTab(c);
        QCOMPARE(answer.texts, QStringList({QStringLiteral("确定关闭？")}));
    }
    QCOMPARE(w->currentTabItem(), b);
    QVERIFY(b->isChecked());
    // The closed C is freed before D opens, so D's serial follows B's and D becomes current.
    flushDeletes();
    TabItem *d = fakeTab(w, "D", 3, &boards[3]);
    QCOMPARE(titles(w->tabList()), QStringList({"A", "B", "D"}));

    // Closing a tab that is not current keeps the current one.
    {
        BoxAnswerer answer(QStringLiteral("确定"));
        w->closeTab(a);
    }
    QCOMPARE(w->currentTabItem(), d);
    flushDeletes();

    // Put D before B on screen: the neighbour still follows the opening order.
    w->onTabDragStarted(d);
    w->onTabDragEntered(b, true);
    w->onTabDragMovedOver(true);
    // Dropping D on B's front moves it ahead on screen, while tabList still lists B before D.
    QCOMPARE(rowOrder(w), QStringList({"D", "B"}));
    b->click();
    QCOMPARE(w->currentTabItem(), b);
    {
        BoxAnswerer answer(QStringLiteral("确定"));
        w->closeTab(b);
    }
    QCOMPARE(w->currentTabItem(), d);

    // "取消" leaves everything as it was.
    {
        BoxAnswerer answer(QStringLiteral("取消"));
        w->closeTab(d);
        // Exactly one box was shown; refusing it keeps D open and current.
        QCOMPARE(answer.boxes, 1);
    }
    QCOMPARE(w->currentTabItem(), d);
    QCOMPARE(w->tabList().size(), 1);
}

void TestDocuments::lastCloseDisablesTheCommands()
{
    MainWindow *w = build();
    FakeBoard board;
    TabItem *tab = fakeTab(w, "A", 3, &board);
    // Opening the tab switched export and zoom on; the calls are cleared so only what the last
    // close sends remains.
    QVERIFY(toolBar->calls.contains("export:1"));
    QVERIFY(toolBar->calls.contains("zoom:1"));
    toolBar->calls.clear();
    {
        BoxAnswerer answer(QStringLiteral("确定"));
        w->closeTab(tab);
    }
    QCOMPARE(w->currentTabItem(), nullptr);
    QVERIFY(w->tabList().isEmpty());
    const QStringList off = {"export:0", "undo:0",      "redo:0",   "cut:0",    "copy:0",
                             "paste:0",  "selectAll:0", "cancel:0", "delete:0", "zoom:0",
                             "rotate:0", "clean:0",     "impure:0", "grid:0",   "pdfReset:0"};
    for (const QString &call : off)
        QVERIFY2(toolBar->calls.contains(call), qPrintable(call));
    // Camera and timer keep their state.
    QVERIFY(toolBar->calls.filter("floatCamera").isEmpty());
    QVERIFY(toolBar->calls.filter("timer").isEmpty());
    // Commands after the last close do nothing.
    w->dispatchCommand(BoardCommand::Undo);
    w->onCanvasCleanClicked();
    QVERIFY(board.commands.size() == 1); // only the reset when it became current
}

// Each row names the file made current last, a file of another kind opened first so every state
// changes on the switch, the tool bar calls expected, and the DocumentKind number of the last
// file; an empty name means a new white board.
void TestDocuments::pageRowFollowsTheDocumentKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("otherFile");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("kind");
    QTest::newRow("board") << QString() << QStringLiteral("photo.png")
                           << QStringList{"zoom:0", "rotate:0", "grid:1", "pdfReset:0"} << 4;
    QTest::newRow("picture") << QStringLiteral("photo.png") << QStringLiteral("book.pdf")
                             << QStringList{"zoom:1", "rotate:1", "grid:1", "pdfReset:0"} << 3;
    QTest::newRow("PDF") << QStringLiteral("book.pdf") << QString()
                         << QStringList{"zoom:1", "impure:0", "grid:0", "pdfReset:1"} << 2;
}

void TestDocuments::pageRowFollowsTheDocumentKind()
{
    QFETCH(QString, file);
    QFETCH(QString, otherFile);
    QFETCH(QStringList, calls);
    QFETCH(int, kind);
    MainWindow *w = build();
    QVERIFY(writePicture(dir->filePath("photo.png"), 40, 30));
    QVERIFY(writeTestPdf(dir->filePath("book.pdf"), a4Pages(2)));
    // Either way the returned tab is the one now current.
    const auto open = [w, this](const QString &name) {
        if (name.isEmpty())
            w->newWhiteboardTab(QStringLiteral("#ffffff"));
        else
            w->openFiles({dir->filePath(name)});
        return w->currentTabItem();
    };
    // A document of another kind was current, so every state is set anew.
    TabItem *other = open(otherFile);
    TabItem *tab = open(file);
    // Both openings must succeed as two distinct tabs, and the last one must hold a document.
    QVERIFY(other && tab && tab != other && tab->document);
    QCOMPARE(tab->document->kind(), DocumentKind(kind));
    // A second name of the open PDF (as a case-blind stick spells it) is the open file too.
    const QString book = dir->filePath("book.pdf"), secondName = dir->filePath("Book.PDF");
    // link makes a hard link, so Book.PDF is the same file under another name; isFileOpen must say
    // yes exactly in the rows that opened book.pdf, the picture row and the PDF row.
    QCOMPARE(::link(qPrintable(book), qPrintable(secondName)), 0);
    QCOMPARE(w->isFileOpen(secondName), (file + otherFile).contains("pdf"));
    // Switching away and back records just what making tab current sends, independent of the
    // opening order.
    other->click();
    toolBar->calls.clear();
    tab->click();
    for (const QString &call : calls)
        QVERIFY2(toolBar->calls.contains(call), qPrintable(toolBar->calls.join(' ')));
    // Every row expects zoom, grid and pdfReset, so three matches mean each of them is sent
    // exactly once per switch.
    QCOMPARE(toolBar->calls.filter(QRegularExpression("^(zoom|grid|pdfReset):")).size(), 3);
}

// An empty white board closes with no box even when the answer would refuse; once its page history
// holds a stroke, the box appears and its answer decides.
void TestDocuments::emptyBoardClosesSilentlyDrawnBoardAsks()
{
    MainWindow *w = build();
    w->newWhiteboardTab(QStringLiteral("#ffffff"));
    TabItem *board = w->currentTabItem();
    QVERIFY(board && board->canvas);
    QCOMPARE(board->kind, DocumentKind::Board);
    // For a board tab, the board is the canvas itself.
    QCOMPARE(board->board(), static_cast<DocumentBoard *>(board->canvas));
    {
        BoxAnswerer answer(QStringLiteral("取消"));
        w->closeTab(board);
        QCOMPARE(answer.boxes, 0);
    }
    QVERIFY(w->tabList().isEmpty());
    flushDeletes();

    w->newWhiteboardTab(QStringLiteral("#ffffff"));
    board = w->currentTabItem();
    // A bare PaintData in the page history is enough for hasDrawing to report true.
    board->canvas->currentPage()->history.append(new PaintData);
    QVERIFY(board->canvas->hasDrawing());
    {
        BoxAnswerer answer(QStringLiteral("取消"));
        w->closeTab(board);
        QCOMPARE(answer.texts, QStringList({QStringLiteral("确定关闭？")}));
    }
    QCOMPARE(w->tabList().size(), 1);
    {
        BoxAnswerer answer(QStringLiteral("确定"));
        w->closeTab(board);
    }
    QVERIFY(w->tabList().isEmpty());
}

void TestDocuments::stampChoiceChangesTheBoardCursor()
{
    MainWindow *w = build();
    w->newWhiteboardTab(QStringLiteral("#ffffff"));
    Canvas *canvas = w->currentTabItem()->canvas;
    w->tools()->paintTool = PaintTool::Stamp;
    w->selectPaintTool();
    // Compared as images, since QPixmap offers no equality of its own; every cursor is built at
    // scale 1.0.
    const auto shows = [canvas](const QPixmap &expected) {
        return canvas->cursor().pixmap().toImage() == expected.toImage();
    };
    QVERIFY(shows(stampCursor(QString(), QString(), 1.0)));
    w->onStampChecked(QStringLiteral("0"));
    QVERIFY(shows(stampCursor(QStringLiteral("0"), QString(), 1.0)));
    w->onStampTeacherPointerSeted(QStringLiteral("1"));
    QVERIFY(shows(stampCursor(QStringLiteral("0"), QStringLiteral("1"), 1.0)));
}

// Clicking close hides the tab and drops it from tabList at once, while its deletion waits for the
// deferred-delete pass; the scroll area goes with it.
void TestDocuments::closeButtonFreesTheTabLater()
{
    MainWindow *w = build();
    w->newWhiteboardTab(QStringLiteral("#ffffff"));
    QPointer<TabItem> tab = w->currentTabItem();
    QPointer<ScrollArea> area = tab->scrollArea;
    QPushButton *closeButton = tab->findChild<QPushButton *>();
    QVERIFY(closeButton);
    QCOMPARE(closeButton->toolTip(), QStringLiteral("关闭"));
    // Regression: the tab was deleted inside its own close button's signal.
    closeButton->click();
    QVERIFY(tab);
    QVERIFY(tab->isHidden());
    QVERIFY(w->tabList().isEmpty());
    // Only after the deferred deletes do both QPointers clear.
    flushDeletes();
    QVERIFY(!tab);
    QVERIFY(!area);
}

void TestDocuments::dragDropsBeforeOrAfter()
{
    MainWindow *w = build();
    TabItem *a = fakeTab(w, "A", 3);
    TabItem *b = fakeTab(w, "B", 3);
    TabItem *c = fakeTab(w, "C", 3);
    // Drives the window's drag handlers directly: start with the dragged tab, enter the target
    // with a front flag, then end with success or failure.
    auto drag = [w](TabItem *from, TabItem *onto, bool front, bool success) {
        w->onTabDragStarted(from);
        w->onTabDragEntered(onto, front);
        w->onTabDragMovedOver(success);
    };
    // A onto C's front: B, A, C.
    drag(a, c, true, true);
    QCOMPARE(rowOrder(w), QStringList({"B", "A", "C"}));
    // B behind C: A, C, B.
    drag(b, c, false, true);
    QCOMPARE(rowOrder(w), QStringList({"A", "C", "B"}));
    // A tab dropped on itself leaves the row as it was.
    drag(c, c, true, true);
    QCOMPARE(rowOrder(w), QStringList({"A", "C", "B"}));
    // Ended outside any tab, or cancelled.
    drag(a, nullptr, false, true);
    drag(a, b, false, false);
    QCOMPARE(rowOrder(w), QStringList({"A", "C", "B"}));
    // The lookups keep the opening order.
    QCOMPARE(titles(w->tabList()), QStringList({"A", "B", "C"}));
}

// Board titles count upward from 1 and a closed board's number is never handed out again: closing
// board 2 and opening another gives 新建画板3.
void TestDocuments::boardNumbersAreNotReused()
{
    MainWindow *w = build();
    w->newWhiteboardTab(QStringLiteral("#ffffff"));
    w->newWhiteboardTab(QStringLiteral("#102030"));
    QCOMPARE(titles(w->tabList()), QStringList({"新建画板1", "新建画板2"}));
    TabItem *second = w->currentTabItem();
    QCOMPARE(second->canvas->boardColor(), QColor("#102030"));
    QCOMPARE(second->toolTip(), QStringLiteral("新建画板2"));
    // A board has no folder, unlike an opened picture, whose folder is the directory it came from.
    QVERIFY(second->folder.isEmpty());
    w->closeTab(second);
    flushDeletes();
    w->newWhiteboardTab(QStringLiteral("#ffffff"));
    QCOMPARE(titles(w->tabList()), QStringList({"新建画板1", "新建画板3"}));
    // Boards are not recent files.
    QVERIFY(w->recentFiles()->files().isEmpty());
}

// Ten paths are opened in one call; each failure gets its own box in the order of the list, and
// only the readable pictures become tabs.
void TestDocuments::openingBySuffix()
{
    MainWindow *w = build();
    const QString good = dir->filePath("good.png");
    const QString broken = dir->filePath("broken.png");
    const QString unknown = dir->filePath("notes.xyz");
    const QString missing = dir->filePath("missing.png");
    const QString pdf = dir->filePath("A.PDF");
    QVERIFY(writePicture(good, 64, 48));
    QVERIFY(FileSystem::writeBytes(broken, "not a picture"));
    QVERIFY(FileSystem::writeBytes(unknown, "x"));
    QVERIFY(FileSystem::writeBytes(pdf, "%PDF-1.4"));
    // Drawings named as pictures are not read, nor what they name: a picture outside the home,
    // a pipe that never ends.
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath("secret.png"), pipe = elsewhere.filePath("pipe");
    const QString drawing = dir->filePath("画.png"), drawingOfPipe = dir->filePath("管道.png");
    // mkfifo with mode 0600 makes a named pipe, and reading it would block until some writer
    // comes; both targets exist, so only the window's refusal keeps them unread.
    QVERIFY(writePicture(secret, 64, 48) && ::mkfifo(QFile::encodeName(pipe), 0600) == 0 &&
            FileSystem::writeBytes(drawing, drawingNaming(secret)) &&
            FileSystem::writeBytes(drawingOfPipe, drawingNaming(pipe)));
    // The other formats listed, as another program writes them.
    const QString tiff = dir->filePath("第一.tiff"), webp = dir->filePath("第二.webp");
    // Each call returns an error text that is empty on success, so one empty concatenation proves
    // both pictures were written.
    const QString failed = writeForeignPicture(tiff, Qt::blue) + writeForeignPicture(webp, Qt::red);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    {
        BoxAnswerer answer(QStringLiteral("OK"));
        w->openFiles(
            {missing, good, QString(), unknown, broken, pdf, drawing, drawingOfPipe, tiff, webp});
        // Six boxes for ten paths: missing, unknown, broken, the PDF and the two drawings;
        // good.png, tiff and webp open, and the empty path is skipped without a word.
        QCOMPARE(answer.texts.size(), 6);
        QCOMPARE(answer.texts.mid(4),
                 QStringList({"读取" + drawing + "失败", "读取" + drawingOfPipe + "失败"}));
        QCOMPARE(answer.texts.at(0),
                 missing + QStringLiteral("读取失败，请检查文件是否存在或被占用"));
        QCOMPARE(answer.texts.at(1), unknown + QStringLiteral("不支持的文件打开格式"));
        QCOMPARE(answer.texts.at(2), QStringLiteral("读取") + broken + QStringLiteral("失败"));
        // The PDF reaches the PDF board, which names what is wrong with it.
        QCOMPARE(answer.texts.at(3),
                 QStringLiteral("打开") + pdf + QStringLiteral("失败，错误原因：文件格式错误"));
    }
    // The blue and red backgrounds show each foreign tab holds its own file, in list order.
    QCOMPARE(titles(w->tabList()), QStringList({"good.png", "第一.tiff", "第二.webp"}));
    QVERIFY(showsColour(w->tabList().at(1)->canvas->currentPage()->background.toImage(), Qt::blue));
    QVERIFY(showsColour(w->tabList().at(2)->canvas->currentPage()->background.toImage(), Qt::red));
    TabItem *tab = w->tabList().first();
    QCOMPARE(tab->kind, DocumentKind::Picture);
    QCOMPARE(tab->path, good);
    QCOMPARE(tab->toolTip(), good);
    QCOMPARE(tab->folder, dir->path());
    // The info gives bit depth, then width×height of the file.
    QCOMPARE(tab->info, QStringLiteral("32位 64×48"));
    QVERIFY(tab->canvas && tab->scrollArea);
    QCOMPARE(tab->canvas->mode(), int(Canvas::PictureDocument));
    QCOMPARE(tab->canvas->currentPage()->width, 64);
    QVERIFY(tab->canvas->pointerTracking());
}

// Opening one picture three times gives three tabs; the copies get (1) and (2) with a lower-case
// suffix, while the first keeps the file's own name.
void TestDocuments::secondCopyOfAPicture()
{
    MainWindow *w = build();
    const QString photo = dir->filePath("Photo.JPG");
    QVERIFY(writePicture(photo, 40, 40, "JPG"));
    w->openFiles({photo, photo, photo});
    QCOMPARE(titles(w->tabList()), QStringList({"Photo.JPG", "Photo(1).jpg", "Photo(2).jpg"}));
    QCOMPARE(w->countTabsWithPath(photo), 3);
    // The number goes before the last dot only: "/x/a.b.PNG" with 1 gives "a.b(1).png".
    QCOMPARE(pictureTabTitle(QStringLiteral("/x/a.b.PNG"), 1), QStringLiteral("a.b(1).png"));
    // The first tab opened with the path is the one activated.
    QVERIFY(w->activateTabWithPath(photo));
    QCOMPARE(w->currentTabItem(), w->tabList().first());
    // A path that merely starts with the opened one matches no tab.
    QVERIFY(!w->activateTabWithPath(photo + "x"));
}

// Pictures over 4096 on a side are scaled down keeping their proportions: 6000×1500 times
// 4096/6000 gives 4096×1024, and 300×5000 ends 4096 high.
void TestDocuments::hugePictureIsReadWithinThePageLimit()
{
    const QString path = dir->filePath("huge.png");
    QVERIFY(writePicture(path, 6000, 1500));
    const QImage image = readDocumentPicture(path);
    QCOMPARE(image.size(), QSize(4096, 1024));
    const QString tall = dir->filePath("tall.bmp");
    QVERIFY(writePicture(tall, 300, 5000, "BMP"));
    QCOMPARE(readDocumentPicture(tall).size().height(), 4096);
    // A missing file gives a null image rather than raising a box here.
    QVERIFY(readDocumentPicture(dir->filePath("none.png")).isNull());

    MainWindow *w = build();
    w->openFiles({path});
    TabItem *tab = w->currentTabItem();
    QVERIFY(tab);
    // The page takes the reduced width.
    QCOMPARE(tab->canvas->currentPage()->width, 4096);
    // The info names the picture's own size, not the reduced one.
    QCOMPARE(tab->info, QStringLiteral("32位 6000×1500"));
}

// The 30×30 minimum is checked on the file's own size: 20000×100 passes, although scaling it to
// width 4096 would leave 20.48 rows, and its page is raised to 30 high; 200×29 is refused.
void TestDocuments::longThinPictureIsNotRefusedForItsReducedSize()
{
    const QString strip = dir->filePath("strip.png");
    QVERIFY(writePicture(strip, 20000, 100));
    const QString thin = dir->filePath("thin.png");
    QVERIFY(writePicture(thin, 200, 29));
    MainWindow *w = build();
    {
        BoxAnswerer answer(QStringLiteral("OK"));
        w->openFiles({strip, thin});
        // Only the picture that is too thin on its own is refused.
        QCOMPARE(answer.texts,
                 QStringList{QStringLiteral("不支持的文件尺寸，最小允许尺寸：30×30")});
    }
    QCOMPARE(w->tabList().size(), 1);
    const PageData *page = w->currentTabItem()->canvas->currentPage();
    // Both the page and its background have the raised size.
    QCOMPARE(QSize(page->width, page->height), QSize(4096, 30));
    QCOMPARE(page->background.size(), QSize(4096, 30));
}

// The list keeps at most ten files, newest first; the menu shows only files that still exist, plus
// "清空列表" when it has any entry.
void TestDocuments::recentFiles()
{
    QMenu menu;
    RecentFilesControler recent(&menu);
    QStringList paths;
    // Eleven files, one more than the list holds.
    for (int i = 0; i < 11; ++i) {
        paths << dir->filePath(QStringLiteral("f%1.png").arg(i));
        QVERIFY(FileSystem::writeBytes(paths.last(), "x"));
    }
    // Nothing listed: no entries, not even "清空列表".
    recent.load({});
    recent.load({dir->filePath("gone.png")});
    QVERIFY(menu.actions().isEmpty());

    for (const QString &path : qAsConst(paths))
        recent.addFile(path);
    // After adding f0 to f10, f10 leads and f0 has fallen off.
    QCOMPARE(recent.files().size(), 10);
    QCOMPARE(recent.files().first(), paths.at(10));
    QVERIFY(!recent.files().contains(paths.at(0)));
    // Reopening a listed file moves it to the front without dropping another.
    recent.addFile(paths.at(5));
    QCOMPARE(recent.files().size(), 10);
    QCOMPARE(recent.files().first(), paths.at(5));
    // Order is now f5, f10, f9, f8, f7, f6, f4, f3, f2, f1.
    QCOMPARE(recent.files().last(), paths.at(1));
    recent.addFile(dir->filePath("missing.png"));
    QCOMPARE(recent.files().size(), 10);
    // Replaced menu actions are freed by deferred deletion, so they are flushed before the menu is
    // counted.
    flushDeletes();
    // Ten entries plus "清空列表" means missing.png never got into the list, otherwise it would hold a
    // file without an entry.
    QCOMPARE(menu.actions().size(), 11);
    // Entries read "» | " followed by the full path.
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("» | ") + paths.at(5));
    QCOMPARE(menu.actions().last()->text(), QStringLiteral("清空列表"));

    // A file deleted since stays listed but gets no entry.
    QFile::remove(paths.at(10));
    recent.addFile(paths.at(9));
    flushDeletes();
    QCOMPARE(recent.files().size(), 10);
    // f10 stays among the ten files, so nine entries plus the clear action remain.
    QCOMPARE(menu.actions().size(), 10);

    // An entry opens its file; the menu may be rebuilt from inside that signal.
    QSignalSpy opened(&recent, &RecentFilesControler::openFileClicked);
    connect(&recent, &RecentFilesControler::openFileClicked, &recent,
            [&recent](const QString &path) { recent.addFile(path); });
    // Order is f9, f5, f10, …, so action 1 is f5's entry; the connected slot rebuilds the menu
    // while the action is still being triggered.
    menu.actions().at(1)->trigger();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), paths.at(5));
    flushDeletes();

    // "&" shows as itself instead of becoming a mnemonic.
    const QString amp = dir->filePath("R&D.png");
    QVERIFY(FileSystem::writeBytes(amp, "x"));
    recent.addFile(amp);
    flushDeletes();
    // The menu text doubles "&" so Qt does not take it as a shortcut marker, while the stored path
    // keeps a single one.
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("» | ") + dir->filePath("R&&D.png"));
    QCOMPARE(recent.files().first(), amp);

    // The last action is "清空列表".
    menu.actions().last()->trigger();
    flushDeletes();
    QVERIFY(recent.files().isEmpty());
    QVERIFY(menu.actions().isEmpty());

    // Loading keeps the existing files in order.
    QMenu other;
    RecentFilesControler loaded(&other);
    loaded.load({paths.at(3), dir->filePath("gone.png"), paths.at(2)});
    QCOMPARE(loaded.files(), QStringList({paths.at(3), paths.at(2)}));
    // Two entries for the existing files plus the clear action; gone.png is left out and the given
    // order is kept.
    QCOMPARE(other.actions().size(), 3);
}

void TestDocuments::recentFilesFromOpening()
{
    const QString picture = dir->filePath("p.png");
    QVERIFY(writePicture(picture, 50, 50));
    MainWindow *w = build();
    w->openFiles({picture});
    QCOMPARE(w->recentFiles()->files(), QStringList({picture}));
    // Saved at quit and listed again at the next start.
    w->saveSettings();
    // The second window uses the same appDataDir, so it reads what the first one saved.
    MainWindow *next = build();
    QCOMPARE(next->recentFiles()->files(), QStringList({picture}));
}

void TestDocuments::handOverFile()
{
    const QString a = dir->filePath("a.pdf");
    const QString b = dir->filePath("b.png"), c = dir->filePath("c.tif"),
                  d = dir->filePath("d.webp");
    QVERIFY(FileSystem::writeBytes(a, "%PDF-1.4"));
    QVERIFY(writePicture(b, 40, 30));
    QVERIFY((writeForeignPicture(c, Qt::green) + writeForeignPicture(d, Qt::yellow)).isEmpty());
    // Paths are joined by ";"; the empty part between ";;" is skipped, and the start-up opens the
    // rest.
    QVERIFY(
        FileSystem::writeBytes(handOverFilePath(), (a + ";;" + b + ";" + c + ";" + d).toUtf8()));
    BoxAnswerer answer(QStringLiteral("OK"));
    MainWindow *w = build();
    // The bad PDF gives no tab, so b.png is first and the yellow WebP third.
    QTRY_COMPARE(w->tabList().size(), 3);
    QCOMPARE(w->tabList().first()->path, b);
    QVERIFY(
        showsColour(w->tabList().at(2)->canvas->currentPage()->background.toImage(), Qt::yellow));
    // a.pdf reached the PDF board (a header only: its format is wrong), nothing was said of the
    // empty part.
    QTRY_COMPARE(answer.texts.size(), 1);
    QCOMPARE(answer.texts.first(),
             QStringLiteral("打开") + a + QStringLiteral("失败，错误原因：文件格式错误"));
    // Once read, the handover file is left empty.
    QVERIFY(FileSystem::readAll(handOverFilePath()).isEmpty());
}

void TestDocuments::clipboardPictures()
{
    MainWindow *w = build();
    {
        BoxAnswerer answer(QStringLiteral("OK"));
        w->openFromClipboard();
        // With nothing on the clipboard, the window only says so.
        QCOMPARE(answer.texts, QStringList({QStringLiteral("剪贴板内容为空")}));
    }
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QApplication::clipboard()->setImage(image);
    // Each round must raise the tab count by exactly one, so the second call of a round adds
    // nothing.
    for (int tabs = 1; tabs <= 2; ++tabs) {
        w->openFromClipboard();
        w->openFromClipboard(); // while the first is saved: nothing more
        QTRY_COMPARE(w->tabList().size(), tabs);
    }
    // Pasted pictures are numbered upward, 截图_1 and 截图_2, and saved in the clipboard folder.
    QCOMPARE(titles(w->tabList()), QStringList({"截图_1.png", "截图_2.png"}));
    QVERIFY(FileSystem::fileExists(clipboardDirPath() + QStringLiteral("/截图_2.png")));
    QCOMPARE(QImage(clipboardDirPath() + QStringLiteral("/截图_1.png")).size(), QSize(80, 60));

    // Files on the clipboard come first.
    const QString file = dir->filePath("c.png");
    QVERIFY(writePicture(file, 30, 30));
    auto *mime = new QMimeData;
    // The web address opens no tab; the local file opens before the picture data, which becomes
    // 截图_3.
    mime->setUrls({QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.invalid/x"))});
    mime->setImageData(image);
    QApplication::clipboard()->setMimeData(mime);
    w->openFromClipboard();
    QTRY_COMPARE(titles(w->tabList()).mid(2), QStringList({"c.png", "截图_3.png"}));

    // A 6000x4000 photo is saved and read back beside the window, which goes on meanwhile.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    // Fills the photo with a varying pattern; qRgb keeps only the low byte of each channel, so x *
    // 7 simply wraps.
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x * 7, y * 3, (x ^ y) & 0xff);
    }
    QApplication::clipboard()->setImage(photo);
    EventGapWatch gaps;
    w->openFromClipboard();
    w->openFromClipboard();
    const QString photoFile = clipboardDirPath() + QStringLiteral("/截图_4.png");
    QTRY_VERIFY_WITH_TIMEOUT(FileSystem::fileExists(photoFile), 60000);
    // A longest pause under 100 ms shows the window kept handling events while the large photo was
    // saved.
    QVERIFY2(gaps.longestMs < 100, qPrintable(QString::number(gaps.longestMs)));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabList().size(), 5, 60000);
    QCOMPARE(w->currentTabItem()->title, QStringLiteral("截图_4.png"));
    QCOMPARE(w->currentTabItem()->info, QStringLiteral("32位 6000×4000"));
    const auto clipboardFiles = [] {
        return QDir(clipboardDirPath()).entryList(QDir::Files | QDir::Hidden).size();
    };
    // Four saved pictures, 截图_1 to 截图_4; c.png was opened where it lies, not copied here.
    QCOMPARE(clipboardFiles(), 4);
    {
        // With the clipboard folder out of space, saving fails, the box names the lack of space
        // and no sixth tab appears.
        FullDisk disk(clipboardDirPath(), 64);
        disk.fill(true);
        BoxAnswerer answer(QStringLiteral("OK"));
        w->openFromClipboard();
        QTRY_COMPARE_WITH_TIMEOUT(answer.texts.size(), 1, 30000);
        QCOMPARE(answer.texts.first(), QStringLiteral("打开剪贴板文件失败：磁盘空间不足"));
        QCOMPARE(w->tabList().size(), 5);
    }
    // Noise takes seconds to encode: a quit that waited for the save would show.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(photo.bits()),
                                          photo.sizeInBytes() / 4);
    QApplication::clipboard()->setImage(photo);
    w->openFromClipboard();
    QElapsedTimer closing;
    closing.start();
    // quit must return within a second, without waiting for the save, and leave the clipboard
    // folder empty.
    w->quit();
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(clipboardFiles(), 0);
}

// Without Qt's plugins for them (the test run again so), a TIFF or WebP picture opened, handed
// over or pasted as a file is told as a format this machine cannot read.
void TestDocuments::picturesThisMachineCannotRead()
{
    // Reruns only this function in a child process with the variable set; the platform plugin path
    // is set so the child can still show windows, and its output is printed if it fails.
    if (!qEnvironmentVariableIsSet("QB_TEST_WITHOUT_QT_PLUGINS")) {
        ChildProcess again;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QB_TEST_WITHOUT_QT_PLUGINS", "1");
        env.insert("QT_QPA_PLATFORM_PLUGIN_PATH",
                   QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/platforms");
        again.setProcessEnvironment(env);
        again.start(QCoreApplication::applicationFilePath(), {QTest::currentTestFunction()});
        QVERIFY(again.waitForFinished(120000));
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0,
                 again.readAllStandardOutput().constData());
        return;
    }
    const QString tiff = dir->filePath("第一.tiff"), webp = dir->filePath("第二.webp");
    QVERIFY((writeForeignPicture(tiff, Qt::blue) + writeForeignPicture(webp, Qt::red)).isEmpty());
    // The handover file holds just the WebP, so the first box is about it.
    QVERIFY(FileSystem::writeBytes(handOverFilePath(), webp.toUtf8()));
    BoxAnswerer answer(QStringLiteral("OK"));
    MainWindow *w = build();
    const QString cannot = QStringLiteral("失败：本机无法读取%1格式的图片");
    QTRY_COMPARE(answer.texts, QStringList({"读取" + webp + cannot.arg("WebP")}));
    w->newWhiteboardTab(QStringLiteral("#ffffff"));
    w->openFiles({tiff});
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(tiff)});
    QApplication::clipboard()->setMimeData(mime);
    // Pasting the TIFF onto the board is refused with the same text as opening it.
    w->currentTabItem()->canvas->paste();
    const QString told = "读取" + tiff + cannot.arg("TIFF"); // opened, then pasted
    QTRY_COMPARE(answer.texts.mid(1), QStringList({told, told}));
    // Only the white board is open.
    QCOMPARE(w->tabList().size(), 1);
}

void TestDocuments::settingsDialogFromTheWindow()
{
    MainWindow *w = build();
    w->settings.avoutpath = dir->path();
    bool recordingEditable = false;
    // The hook gets each dialog before it runs; the zero timer fires from the dialog's own event
    // loop, so the clicks happen while openAppSettings is still inside it.
    w->appSettingsDialogHook = [&](AppSettingsDialog &dialog) {
        // An empty pixmap instead of a real screen grab.
        dialog.screenGrabber = [] { return QPixmap(); };
        QTimer::singleShot(0, &dialog, [&] {
            recordingEditable = dialog.outputFolderEdit->isEnabled();
            // Combo 1 is the second brush, which the tool bar receives as preset 2.
            dialog.brushSizeCombo[1]->setCurrentText(QStringLiteral("9"));
            dialog.okButton->click();
        });
    };
    w->openAppSettings();
    QVERIFY(recordingEditable);
    QCOMPARE(w->settings.brushes[1].size, 9);
    // The accepted settings are applied: the tool bar gets the brushes.
    QVERIFY(toolBar->calls.filter(QStringLiteral("preset:2:9:")).size() == 1);

    toolBar->calls.clear();
    w->appSettingsDialogHook = [&](AppSettingsDialog &dialog) {
        dialog.screenGrabber = [] { return QPixmap(); };
        QTimer::singleShot(0, &dialog, [&] {
            dialog.brushSizeCombo[1]->setCurrentText(QStringLiteral("2"));
            dialog.cancelButton->click();
        });
    };
    w->openAppSettings();
    // Cancelling keeps size 9 and sends no preset at all.
    QCOMPARE(w->settings.brushes[1].size, 9);
    QVERIFY(toolBar->calls.filter(QStringLiteral("preset")).isEmpty());
}

void TestDocuments::keysReachTheBoardThroughTheViewport()
{
    MainWindow *w = build();
    FakeBoard board;
    auto *tab = new TabItem;
    tab->kind = DocumentKind::Picture;
    tab->canvasBoard = &board;
    tab->scrollArea = new ScrollArea(w);
    w->addTab(tab);
    // addTab already sent commands to the board; clearing them leaves only those caused by the
    // keys.
    board.commands.clear();
    // Regression: the viewport swallowed Ctrl and Shift, so the board never saw them.
    QTest::keyPress(tab->scrollArea, Qt::Key_Control);
    QTest::keyRelease(tab->scrollArea, Qt::Key_Control);
    QTest::keyPress(tab->scrollArea, Qt::Key_Shift);
    QTest::keyPress(tab->scrollArea, Qt::Key_PageDown);
    // Ctrl press and release give SetCtrlPressed 1 then 0, Shift gives SetShiftPressed 1, and Page
    // Down gives HandleDirectionKey with 2.
    const QList<QPair<int, int>> expected = {{int(BoardCommand::SetCtrlPressed), 1},
                                             {int(BoardCommand::SetCtrlPressed), 0},
                                             {int(BoardCommand::SetShiftPressed), 1},
                                             {int(BoardCommand::HandleDirectionKey), 2}};
    QCOMPARE(board.commands, expected);
    // Arrow keys on the viewport are its own direction requests.
    QSignalSpy directions(tab->scrollArea, &ScrollArea::directionKeyPressed);
    QTest::keyPress(tab->scrollArea, Qt::Key_Left);
    QCOMPARE(directions.count(), 1);
    // The arrow key adds no board command, still four.
    QCOMPARE(board.commands.size(), 4);
}

void TestDocuments::slideBackgroundClickGivesTheKeysToTheShow()
{
    MainWindow *w = build();
    // The window's own Canvas child is the slide overlay.
    Canvas *overlay = w->findChild<Canvas *>();
    QVERIFY(overlay && overlay->mode() == Canvas::SlideOverlay);
    // One 400×300 page with an empty pixmap is enough for loadPages to succeed.
    QVERIFY(overlay->loadPages({QSize(400, 300)}, {QPixmap()}));
    auto *tab = new TabItem;
    tab->kind = DocumentKind::SlideShow;
    tab->setCanvas(overlay);
    w->addTab(tab);
    auto *label = new SlideBackgroundLabel(w);
    QWidget *step = overlay->previousStepButton();
    // Focus starts on the step button, so moving it back to the overlay is visible.
    step->setFocus();
    QCOMPARE(overlay->focusWidget(), step);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A press on the background label must give the keys back to the overlay.
    QApplication::sendEvent(label, &press);
    // The overlay (a window of its own) has the keys again.
    QCOMPARE(overlay->focusWidget(), static_cast<QWidget *>(overlay));
}

// QTEST_MAIN builds a QApplication here, which the clipboard and the widgets need.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
