#include <QtTest>

#include <sys/stat.h>
#include <xcb/xcb.h>
#include <QScreen>
#include <QTextEdit>

#include "base/globals.h"
#include "base/paths.h"
#include "base/uimetrics.h"
#include "canvas/canvas.h"
#include "documents/tabitem.h"
#include "drawing/pagedata.h"
#include "mainwindow/aboutusdialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/texteditdialog.h"

#include "base/systemclipboard.h"
#include "boxanswerer.h"
#include "fakes.h"
#include "foreignpictures.h"
#include "screenshotdir.h"
#include "windowsetup.h"
#include "x11window.h"

namespace {

// xdotool without holding the window's thread, which goes on taking events meanwhile.
void xdoAside(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    QTRY_VERIFY_WITH_TIMEOUT(xdotool.state() == QProcess::NotRunning, 20000);
}

void clickAside(QWidget *widget)
{
    const QPoint at = screenPixels(widget->mapToGlobal(widget->rect().center()));
    xdoAside({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// How long a click on the button took to open its modal dialog (closed again); -1: it did not.
qint64 clickOpensDialog(QWidget *button)
{
    QElapsedTimer clock;
    qint64 took = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && !qobject_cast<QMessageBox *>(dialog) && took < 0) {
            took = clock.elapsed();
            dialog->reject();
        }
    });
    poll.start(5);
    clock.start();
    clickAside(button);
    (void)QTest::qWaitFor([&] { return took >= 0; }, 10000);
    return took;
}

} // namespace

// The whole window as the program starts it, on a real X server. The picture is written as
// "mainwindow-xvfb.png" into the test's working folder (or QB_SCREENSHOT_DIR).
class X11MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void fullWindowScreenshot();
    void dialogScreenshots();
    void clipboardOwnerThatHangsNeverHoldsTheWindow();
};

void X11MainWindowTest::fullWindowScreenshot()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QTemporaryDir data;
    const auto started = startFirstRun(data.path()); // maximised, as on a first start
    MainWindow &window = *started;
    window.savePersonalText(
        QStringLiteral("<p>三年级二班 数学</p><p>今日课题：分数的初步认识</p>"));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(1500); // the link indicator settles and the layout is done

    const QImage shot = window.grab().toImage();
    const QString path = screenshotDir() + QStringLiteral("/mainwindow-xvfb.png");
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(path));

    // No title bar from a window manager, and the rows where they belong.
    QVERIFY(window.windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(window.windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(window.geometry().size(), window.screen()->availableGeometry().size());
    const int w = shot.width();
    const int h = shot.height();
    QCOMPARE(QColor(shot.pixel(w / 2, 2)), whiteColor());
    QCOMPARE(QColor(shot.pixel(w - sidePanelWidth() / 2, h - barHeight() - 2)), lightPanelColor());
    QCOMPARE(QColor(shot.pixel(5, titleBarHeight() + toolStripHeight() + 5)),
             documentBackgroundColor());
}

// The note editor and the about dialog, as "noteeditor-xvfb.png" and "about-xvfb.png".
void X11MainWindowTest::dialogScreenshots()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    const QString folder = screenshotDir();
    TextEditDialog editor;
    editor.editor()->setFixedSize(sidePanelWidth(), sidePanelWidth());
    editor.editor()->setHtml(
        QStringLiteral("<p>三年级二班 数学</p><p>今日课题：分数的初步认识</p>"));
    editor.applyLineSpacing(QStringLiteral("1.5"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QVERIFY(editor.grab().save(folder + QStringLiteral("/noteeditor-xvfb.png")));

    AboutUsDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(about.grab().save(folder + QStringLiteral("/about-xvfb.png")));
}

// Another program holds the clipboard: one that answers (a large picture, a copied file), then
// one that hangs. The window takes every click the whole time.
void X11MainWindowTest::clipboardOwnerThatHangsNeverHoldsTheWindow()
{
    QB_SKIP_WITHOUT_XDOTOOL();
    QB_REQUIRE_PROGRAMS({"openbox", "xclip"});
    WindowManager openbox;
    QVERIFY2(openbox.failed.isEmpty(), qPrintable(openbox.failed));
    X11Window x;
    MainWindow &w = x.window;
    QVERIFY(x.shown());
    // As the program's start connects it.
    connect(qApp, &QGuiApplication::applicationStateChanged, &w,
            [&w](Qt::ApplicationState state) { w.onApplicationStateChanged(state); });
    w.newWhiteboardTab(QStringLiteral("#ffffff"));
    PageData *page = w.currentTabItem()->canvas->currentPage();
    QAbstractButton *paste = buttonWithTip(&w, QStringLiteral("粘贴"));
    QAbstractButton *open = buttonWithTip(&w, QStringLiteral("打开剪贴板文件"));
    QAbstractButton *newBoard = buttonWithTip(&w, QStringLiteral("新建画板 "));

    // The other program's window; its connection takes the clipboard later and stops reading.
    xcb_connection_t *hung = xcb_connect(nullptr, nullptr);
    const auto closeHung = qScopeGuard([hung] { xcb_disconnect(hung); });
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(hung)).data;
    const xcb_window_t other = xcb_generate_id(hung);
    xcb_create_window(hung, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(hung, other);
    auto *name = xcb_intern_atom_reply(hung, xcb_intern_atom(hung, 0, 9, "CLIPBOARD"), nullptr);
    const xcb_atom_t clipboard = name->atom;
    free(name);
    const auto owner = [&] {
        auto *reply =
            xcb_get_selection_owner_reply(hung, xcb_get_selection_owner(hung, clipboard), nullptr);
        const xcb_window_t window = reply->owner;
        free(reply);
        return window;
    };
    const auto awayAndBack = [&] {
        xdoAside({"windowactivate", "--sync", QString::number(other)});
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
        xdoAside({"windowactivate", "--sync", QString::number(w.winId())});
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    };
    // The buttons follow a new owner (a picture, a picture file) while the window stays active.
    const auto offer = [&](const QString &type, const QString &file) {
        const xcb_window_t before = owner();
        w.toolBar()->setPasteEnabled(false);
        w.toolBar()->setOpenClipboardFileEnabled(false);
        auto *xclip = new ChildProcess(&w);
        xclip->start("xclip", {"-quiet", "-selection", "clipboard", "-t", type, "-i", file});
        QTRY_VERIFY(owner() != before);
        QTRY_VERIFY_WITH_TIMEOUT(paste->isEnabled() && open->isEnabled(), 1000);
    };

    // Our own copy pastes at once: Ctrl+A, Ctrl+C, Ctrl+V on the board.
    xdoAside({"windowactivate", "--sync", QString::number(w.winId())});
    QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    xdoAside({"key", "ctrl+a", "ctrl+c"});
    QTRY_VERIFY_WITH_TIMEOUT(paste->isEnabled(), 1000);
    xdoAside({"key", "ctrl+v"});
    QTRY_COMPARE(page->pastedImages.size(), 1);

    // A picture of 2.4 MB comes in increments; it is pasted as before.
    QImage noise(1000, 800, QImage::Format_RGB32);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.bits()),
                                          noise.sizeInBytes() / 4);
    const QString picture = x.data.filePath("Copied.PNG");
    QVERIFY(noise.save(picture, "PNG"));
    offer("image/png", picture);
    clickAside(paste);
    QTRY_COMPARE(page->pastedImages.size(), 2);
    QCOMPARE(page->pastedImages.last().toImage(), noise);
    // A cut picture and a BMP too big to decode (40000x40000), opened and pasted, and a dot too
    // small for a tab, opened: each is told, and leaves no tab, file or pasted frame.
    const QString cut = picture + "-cut", big = picture + "-big", dot = picture + "-dot";
    const QByteArray bmp = QByteArray::fromHex(
        "424d000000000000000036000000280000"
        "00409c0000409c000001002000");
    QVERIFY(FileSystem::writeBytes(cut, FileSystem::readAll(picture).left(5000)) &&
            FileSystem::writeBytes(big, bmp.leftJustified(118, 0)) &&
            QImage(1, 1, QImage::Format_RGB32).save(dot, "PNG"));
    // Drawings offered as pictures (naming a picture outside the home, or a pipe) and a PNG
    // declaring 23170x23170 are told at once, never read; a file named but gone is told so.
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath("secret.png"), pipe = elsewhere.filePath("pipe");
    const QString drawing = picture + "-svg", piped = picture + "-pipe", huge = picture + "-huge";
    const QString gone = x.data.filePath("gone.png"), goneList = x.data.filePath("gone.txt");
    QImage mono(23170, 23170, QImage::Format_Mono);
    mono.fill(0);
    QVERIFY(noise.save(secret) && ::mkfifo(QFile::encodeName(pipe), 0600) == 0 &&
            FileSystem::writeBytes(drawing, drawingNaming(secret)) &&
            FileSystem::writeBytes(piped, drawingNaming(pipe)) && mono.save(huge, "PNG") &&
            FileSystem::writeBytes(goneList, QUrl::fromLocalFile(gone).toEncoded()));
    BoxAnswerer ok(QStringLiteral("确定"));
    const QList<QPair<QString, QString>> offers = {
        {"image/png", cut},   {"image/png", cut},         {"image/bmp", big},
        {"image/bmp", big},   {"image/svg+xml", drawing}, {"image/png", drawing},
        {"image/png", piped}, {"image/svg+xml", piped},   {"image/png", huge},
        {"image/png", huge},  {"image/png", dot},         {"text/uri-list", goneList}};
    for (int i = 0; i < offers.size(); ++i) {
        offer(offers[i].first, offers[i].second);
        clickAside(i % 2 ? paste : open);
        QTRY_COMPARE(ok.texts.size(), i + 1);
    }
    QCOMPARE(ok.texts.filter(SystemClipboard::unreadablePictureText()).size(), 10);
    QCOMPARE(ok.texts.mid(10), QStringList({QStringLiteral("不支持的文件尺寸，最小允许尺寸：30×30"),
                                            FileSystem::unreadableFileText(gone)}));
    offer("image/png", picture); // a good one pastes again
    clickAside(paste);
    QTRY_COMPARE(page->pastedImages.size(), 3);
    QVERIFY(w.tabList().size() == 1 && QDir(clipboardDirPath()).isEmpty());
    // TIFF and WebP pictures another program wrote: pasted as such or as a file named, opened.
    const QString tiff = x.data.filePath("第一.tiff"), webp = x.data.filePath("第二.webp");
    const QString tiffList = x.data.filePath("tiff.txt");
    QVERIFY((writeForeignPicture(tiff, Qt::blue) + writeForeignPicture(webp, Qt::red)).isEmpty());
    QVERIFY(FileSystem::writeBytes(tiffList, QUrl::fromLocalFile(tiff).toEncoded()));
    int pasted = page->pastedImages.size();
    for (const auto &[type, file] :
         {std::pair("image/webp", webp), {"text/uri-list", tiffList}, {"image/tiff", tiff}}) {
        offer(type, file);
        clickAside(paste);
        ++pasted;
        QTRY_COMPARE(page->pastedImages.size(), pasted);
        QVERIFY(
            showsColour(page->pastedImages.last().toImage(), file == webp ? Qt::red : Qt::blue));
    }
    offer("image/webp", webp);
    clickAside(open);
    QTRY_VERIFY(
        showsColour(w.currentTabItem()->canvas->currentPage()->background.toImage(), Qt::red));
    QCOMPARE(ok.texts.size(), offers.size());
    // A copied picture file opens in a tab of its own.
    const QString uri = x.data.filePath("uri.txt");
    QVERIFY(FileSystem::writeBytes(uri, QUrl::fromLocalFile(picture).toEncoded()));
    offer("text/uri-list", uri);
    clickAside(open);
    QTRY_COMPARE(w.currentTabItem()->title, QStringLiteral("Copied.PNG"));

    // The hanging owner turns the buttons off; a paste or an open asks it again. The longest
    // time the window takes no input is that between two ticks of a 10 ms timer.
    page = w.currentTabItem()->canvas->currentPage();
    xcb_set_selection_owner(hung, other, clipboard, XCB_CURRENT_TIME);
    xcb_flush(hung);
    QTRY_VERIFY(!paste->isEnabled() && !open->isEnabled());
    w.toolBar()->setPasteEnabled(true);
    w.toolBar()->setOpenClipboardFileEnabled(true);
    QElapsedTimer beat;
    qint64 longest = 0;
    QTimer heart;
    connect(&heart, &QTimer::timeout, [&] { longest = qMax(longest, beat.restart()); });
    beat.start();
    heart.start(10);
    ok.texts.clear();
    QList<qint64> took;
    for (QAbstractButton *button : {paste, open}) {
        clickAside(button);
        took << clickOpensDialog(newBoard);
        QTRY_VERIFY_WITH_TIMEOUT(ok.texts.size() == took.size(), 10000);
        QCOMPARE(ok.texts.last(), SystemClipboard::noAnswerText());
    }
    QVERIFY(page->pastedImages.isEmpty());
    for (int i = 0; i < 2; ++i) {
        awayAndBack();
        took << clickOpensDialog(newBoard);
        QTRY_VERIFY(!paste->isEnabled() && !open->isEnabled());
    }
    heart.stop();
    qInfo() << "clicks taken after" << took << "ms; longest time without input" << longest << "ms";
    for (qint64 ms : qAsConst(took))
        QVERIFY(ms >= 0 && ms < 1000);
    QVERIFY(longest < 1000);
}

QTEST_MAIN(X11MainWindowTest)
#include "tst_x11_mainwindow.moc"
