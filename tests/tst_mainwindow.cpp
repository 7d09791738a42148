/*
 * Drives the main window through Qt Test, checking its layout, settings persistence, quit and
 * crash clean-up, hot keys, page controls, message boxes, the personal panel and mouse moving and
 * resizing. init points the application data folder at a fresh temporary directory for each test,
 * and cleanup deletes every window build made and then that directory. build gives each window its
 * own fake tool bar and hot-key grabber and runs the start-up steps. It keeps the tool bar calls
 * made during start-up in m_setupCalls and clears the fake's log, so later checks see only calls
 * the test itself causes. m_toolBar and m_grabber always point at the fakes of the most recently
 * built window.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/appsettings.h"
#include "base/filesystem.h"
#include "base/globals.h"
#include "base/paths.h"
#include "base/uimetrics.h"
#include "camera/camerawidget.h"
#include "camera/floatcameradialog.h"
#include "canvas/canvas.h"
#include "documents/tabitem.h"
#include "mainwindow/aboutusdialog.h"
#include "mainwindow/appsettingsdialog.h"
#include "mainwindow/mainwindow.h"
#include "pdf/pdfcanvas.h"
#include "recording/desktopareaselecter.h"

#include "boxanswerer.h"
#include "camerafakes.h"
#include "fakes.h"
#include "fulldisk.h"
#include "pdffixtures.h"
#include "windowsetup.h"

// Lets QMargins be a QTest column type; the "grown" column of the edge-resize table needs it.
Q_DECLARE_METATYPE(QMargins)

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layoutFrame();
    void toolStripBelowWhenAsked();
    void quitWithoutTabAsksNothing();
    void closeQuestionWithTab();
    void placementFromStoredGeometry_data();
    void placementFromStoredGeometry();
    void resizeToRatio();
    void quitSequence();
    void crashCleanUpSavesNothing();
    void hotKeyRegistration();
    void hotKeysWithoutXServer();
    void hotKeyNoticeWhereKeysNeedTheFocus_data();
    void hotKeyNoticeWhereKeysNeedTheFocus();
    void hotKeyActions();
    void secondScreenshotIgnored();
    void pageControls();
    void questionsAndPercent();
    void boxesAreWideEnoughForTheirTitle();
    void personalText();
    void fullDiskKeepsTheChangesAndTellsThem();
    void logoClickKeepsOldLogoOnFailedCopy();
    void refusedRecordingKeepsFlagOff();
    void titleBarDrag();
    void foldingThePanel();
    void keysWithoutTab();
    void aboutDialogShowsVersion();
    void floatingCameraButtonComesBack();
    void settingsReachTheToolBar();
    void stripArrowsOnlyWhenItScrolls();
    void overlayCanvasAndBoardCommands();
    void restoredWindowResizesFromItsEdges_data();
    void restoredWindowResizesFromItsEdges();

private:
    // Creates a window, installs fresh fakes, runs the start-up steps with beforeFinish and keeps
    // the window in m_windows; callers never delete what it returns.
    MainWindow *build(const std::function<void(MainWindow &)> &beforeFinish = nullptr);
    MainWindow *buildWithUpdater(QStringList *launched);
    MainWindow *buildAt(const QRect &stored);
    // Static wrapper, so a test reads the recording state through one place.
    static bool recordingFlag(MainWindow &w) { return w.isRecording(); }

    // Made anew in init; its path becomes appDataDir, so everything start-up and quit write lands
    // here and is removed in cleanup.
    QTemporaryDir *m_dir = nullptr;
    // Not owning: the window owns the fake once build moves it in; replaced by each build, so
    // after a second build it no longer refers to the first window's tool bar.
    FakeToolBar *m_toolBar = nullptr;
    // Not owning, and replaced by each build like m_toolBar; grab answers set through it before
    // start-up finishes decide which hot keys get registered.
    FakeGrabber *m_grabber = nullptr;
    // Owns every window build created; cleanup deletes them all, and a test that deletes one early
    // must take it out first.
    QList<MainWindow *> m_windows;
    // Tool bar calls made during start-up alone, kept because build clears the fake's log
    // afterwards.
    QStringList m_setupCalls;
};

// A window whose stored geometry is stored.
MainWindow *MainWindowTest::buildAt(const QRect &stored)
{
    // The stored rectangle goes into the settings inside the start-up hook; placement, resize and
    // drag tests expect the window to be placed from these four fields.
    return build([stored](MainWindow &window) {
        window.settings.winx = stored.x();
        window.settings.winy = stored.y();
        window.settings.winw = stored.width();
        window.settings.winh = stored.height();
    });
}

// A window whose process starts land in launched, its updater a script in the test folder.
MainWindow *MainWindowTest::buildWithUpdater(QStringList *launched)
{
    MainWindow *w = build();
    // Stands in for real process starts: appends the program and then its arguments to launched
    // and reports success, so a quit's updater start shows as one flat list.
    w->processLauncher = [launched](const QString &program, const QStringList &arguments) {
        *launched << program << arguments;
        return true;
    };
    // A path inside the temporary folder; writing it below makes the file exist, which
    // quitSequence's third window shows is needed before anything is started.
    w->updaterProgram = m_dir->filePath(QStringLiteral("updater"));
    FileSystem::writeBytes(w->updaterProgram, "#!/bin/sh\n");
    return w;
}

MainWindow *MainWindowTest::build(const std::function<void(MainWindow &)> &beforeFinish)
{
    // Owned through m_windows from here on; cleanup deletes it.
    auto *window = new MainWindow;
    m_windows.append(window);
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
    auto toolBar = std::make_unique<FakeToolBar>();
    m_toolBar = toolBar.get();
    window->setToolBarPort(std::move(toolBar));
    auto grabber = std::make_unique<FakeGrabber>();
    m_grabber = grabber.get();
    window->setHotKeyGrabber(std::move(grabber));
    // m_toolBar and m_grabber already point at this window's fakes here, so a hook can set grabber
    // answers that the registration during start-up then meets.
    runStartUpSteps(*window, beforeFinish);
    // Copied before the clear so tests such as settingsReachTheToolBar and layoutFrame can still
    // check what start-up sent.
    m_setupCalls = m_toolBar->calls;
    m_toolBar->calls.clear(); // set-up's own button states
    return window;
}

void MainWindowTest::init()
{
    m_dir = new QTemporaryDir;
    // A folder that could not be made would send every later file check elsewhere, so the test
    // stops here.
    QVERIFY(m_dir->isValid());
    // Every test starts from an empty data folder: no settings file, profile or logo from an
    // earlier run.
    appDataDir = m_dir->path();
    // Set to an empty value so the outer environment cannot choose the updater; quitSequence sets
    // updaterProgram on the window itself.
    qputenv("QB_UPDATER_PROGRAM", QByteArray());
    qputenv("QB_SERVER_URL", QByteArray()); // no test reaches out unless it says so
}

void MainWindowTest::cleanup()
{
    // Windows go before the temporary folder they worked in.
    qDeleteAll(m_windows);
    m_windows.clear();
    delete m_dir;
    m_dir = nullptr;
}

void MainWindowTest::layoutFrame()
{
    // Written before build so start-up meets it; the check below proves set-up removed it.
    const QString leftover = appDataDir + "/.opflist.dll.k3z.part"; // of a crash
    QVERIFY(FileSystem::writeBytes(leftover, "cut"));
    MainWindow *w = build();
    QVERIFY(!QFileInfo::exists(leftover));
    QCOMPARE(w->windowTitle(), appTitle);
    // The side column lines up from the title bar to the bottom row.
    QCOMPARE(w->ui.sidePanel->width(), sidePanelWidth());
    QCOMPARE(w->ui.titleButtonPanel->width(), sidePanelWidth());
    QCOMPARE(w->ui.bottomSidePanel->width(), sidePanelWidth());
    // Index 1 is directly under the title bar at index 0, the default place of the strip.
    QCOMPARE(w->ui.mainLayout->indexOf(w->ui.toolStrip), 1);
    // Data subfolders exist after set-up.
    for (const QString &dir : {clipboardDirPath(), configDirPath(), upgradeDirPath()})
        QVERIFY(FileSystem::dirExists(dir));
    // Only the page spin box takes focus besides the window.
    const QList<QWidget *> children = w->findChildren<QWidget *>();
    // Widgets hidden from the window are skipped; the class name in the failure tells which widget
    // took focus.
    for (QWidget *child : children) {
        if (child != w->ui.pageSpinBox && child->isVisibleTo(w))
            QVERIFY2(child->focusPolicy() == Qt::NoFocus, child->metaObject()->className());
    }
    // Click focus lets the spin box be typed into after a click without tabbing reaching it.
    QCOMPARE(w->ui.pageSpinBox->focusPolicy(), Qt::ClickFocus);
    // The service buttons are usable once the window is set up, server or not.
    QVERIFY(m_setupCalls.contains(QStringLiteral("floatCameraEnabled:1")));
    // The placeholder stands in for a missing note.
    QCOMPARE(w->ui.personalTextEdit->toPlainText(),
             QStringLiteral("文本内容，可点击下方编辑按钮修改"));
    // A logo shows even though the fresh data folder holds no logo file.
    QVERIFY(!w->ui.personalLogoLabel->pixmap(Qt::ReturnByValue).isNull());
}

void MainWindowTest::toolStripBelowWhenAsked()
{
    // With toolbarpos false at start-up the strip sits last, below the bottom bar.
    MainWindow *w = build([](MainWindow &window) { window.settings.toolbarpos = false; });
    QCOMPARE(w->ui.mainLayout->indexOf(w->ui.toolStrip), w->ui.mainLayout->count() - 1);
    QVERIFY(w->ui.mainLayout->indexOf(w->ui.bottomBar) <
            w->ui.mainLayout->indexOf(w->ui.toolStrip));
    // Asked back to the top, it moves once; asking again moves nothing.
    w->settings.toolbarpos = true;
    // Applying the setting again at run time moves the strip right under the title bar.
    w->applySettings();
    QCOMPARE(w->ui.mainLayout->indexOf(w->ui.toolStrip),
             w->ui.mainLayout->indexOf(w->ui.titleBar) + 1);
    // A second apply with the same setting must leave the strip where it is, still index 1.
    w->applySettings();
    QCOMPARE(w->ui.mainLayout->indexOf(w->ui.toolStrip), 1);
}

void MainWindowTest::quitWithoutTabAsksNothing()
{
    MainWindow *w = build();
    // Ready to cancel, yet with no open tab no box may appear at all.
    BoxAnswerer answerer(QStringLiteral("取消"));
    QVERIFY(w->close());
    QCOMPARE(answerer.boxes, 0);
    QVERIFY(w->isClosing());
    // Even a quit that asks nothing writes the settings file.
    QVERIFY(FileSystem::fileExists(appSettingsFilePath()));
}

void MainWindowTest::closeQuestionWithTab()
{
    MainWindow *w = build();
    // Removed first so its reappearance later proves the confirmed close saved.
    QFile::remove(appSettingsFilePath());
    // A clipboard file that a cancelled close must leave in place, while a quit empties the folder
    // as quitSequence shows.
    FileSystem::writeBytes(clipboardDirPath() + QStringLiteral("/pasted.png"), "x");
    auto *tab = new TabItem;
    tab->kind = DocumentKind::Board;
    tab->title = QStringLiteral("白板1");
    w->addTab(tab);
    QVERIFY(!w->hasNoOpenTabs());
    {
        BoxAnswerer answerer(QStringLiteral("取消"));
        // close returns false when the question is cancelled; the box texts are checked after it
        // returns.
        QVERIFY(!w->close());
        QCOMPARE(answerer.boxes, 1);
        QCOMPARE(answerer.title, QStringLiteral("墨岚白板提示"));
        QCOMPARE(answerer.text, QStringLiteral("关闭程序将关闭所有窗口.<br>确定关闭？"));
    }
    // Cancelled: nothing closed, nothing saved, nothing cleared.
    QVERIFY(!w->isClosing());
    QVERIFY(w->isVisible());
    QCOMPARE(w->currentTabItem(), tab);
    QVERIFY(!w->hasNoOpenTabs());
    QVERIFY(!FileSystem::fileExists(appSettingsFilePath()));
    QVERIFY(FileSystem::fileExists(clipboardDirPath() + QStringLiteral("/pasted.png")));
    {
        BoxAnswerer answerer(QStringLiteral("确定"));
        // Confirming closes the tabs and saves; the checks below read the state after the answerer
        // is gone.
        QVERIFY(w->close());
    }
    QVERIFY(w->isClosing());
    QVERIFY(w->hasNoOpenTabs());
    QVERIFY(FileSystem::fileExists(appSettingsFilePath()));
}

void MainWindowTest::placementFromStoredGeometry_data()
{
    const int aw = availableScreenWidth();
    const int ah = availableScreenHeight();
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QPoint>("placed");
    // Three quarters of the available area, a size that always fits the screen.
    const int w = aw * 3 / 4;
    const int h = ah * 3 / 4;
    // A stored rectangle that fits is used as it is, position and size.
    QTest::newRow("fits") << QRect(10, 20, w, h) << false << QPoint(10, 20);
    // A zero width counts as no stored size and the window starts maximised; placed is not read
    // for maximised rows.
    QTest::newRow("size 0") << QRect(10, 20, 0, h) << true << QPoint();
    // A width equal to the available width already counts as not fitting, so the window maximises.
    QTest::newRow("as wide as the screen") << QRect(0, 0, aw, h) << true << QPoint();
    QTest::newRow("too tall") << QRect(0, 0, w, ah + 5) << true << QPoint();
    // Only the axis that runs off the screen is centred: with aw 1000 and w 750 the window goes to
    // x 125 and keeps y 20.
    QTest::newRow("off left") << QRect(-50, 20, w, h) << false << QPoint((aw - w) / 2, 20);
    // Starting at y equal to the available height is off the bottom, so y is centred and x kept.
    QTest::newRow("off bottom") << QRect(10, ah, w, h) << false << QPoint(10, (ah - h) / 2);
}

void MainWindowTest::placementFromStoredGeometry()
{
    QFETCH(QRect, stored);
    QFETCH(bool, maximised);
    QFETCH(QPoint, placed);
    MainWindow *w = buildAt(stored);
    QCOMPARE(w->isMaximized(), maximised);
    QCOMPARE(w->ui.maximizeButton->toolTip(),
             maximised ? QStringLiteral("还原") : QStringLiteral("最大化"));
    // Position and size are checked only for a normal window; a maximised one takes the screen's
    // size.
    if (!maximised) {
        QCOMPARE(w->geometry().topLeft(), placed);
        QCOMPARE(w->geometry().size(), stored.size());
    }
}

void MainWindowTest::resizeToRatio()
{
    const int aw = availableScreenWidth();
    const int ah = availableScreenHeight();
    MainWindow *w = buildAt(QRect(0, 0, aw * 9 / 10, ah * 9 / 10));
    // Layouts are run now so the document widget has real sizes before and after the resize.
    w->layout()->activate();
    // Sizes the window so the document area, not the whole window, takes a 4:3 ratio.
    w->resizeToRatio(4, 3);
    w->layout()->activate();
    const QSize doc = w->ui.documentWidget->size();
    // Floors leave at most a pixel off the exact ratio.
    QVERIFY2(qAbs(doc.width() * 3 - doc.height() * 4) <= 4,
             qPrintable(QStringLiteral("%1x%2").arg(doc.width()).arg(doc.height())));
    QVERIFY(!w->isMaximized());
    // Already in ratio: nothing changes, not even the maximise button.
    w->updateMaximizeButton(false);
    const QSize before = w->size();
    // The document's own current size as the ratio, so no resize is needed.
    w->resizeToRatio(doc.width(), doc.height());
    QCOMPARE(w->size(), before);
    QCOMPARE(w->ui.maximizeButton->toolTip(), QStringLiteral("还原"));
}

void MainWindowTest::quitSequence()
{
    QStringList launched;
    MainWindow *w = buildWithUpdater(&launched);
    const QString updater = w->updaterProgram;
    FileSystem::writeBytes(clipboardDirPath() + QStringLiteral("/a.png"), "x");
    // A subfolder too, so the check below proves quit empties the clipboard folder fully.
    QDir().mkpath(clipboardDirPath() + QStringLiteral("/sub"));
    // Changed in memory only; the saved file must show it after quit.
    w->settings.hascleannotice = false;

    // No "upgrade.ini": no updater.
    w->quit();
    QVERIFY(launched.isEmpty());
    QVERIFY(FileSystem::dirExists(clipboardDirPath()));
    // The folder itself stays; only what is inside is removed.
    QVERIFY(QDir(clipboardDirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    AppSettings saved;
    settingsfile::load(saved, appSettingsFilePath());
    QCOMPARE(saved.hascleannotice, false);
    // Three ungrabs, one for each hot key the fake let start-up grab.
    QCOMPARE(m_grabber->log.filter(QStringLiteral("ungrab")).size(), 3);

    QStringList launchedAgain;
    MainWindow *second = buildWithUpdater(&launchedAgain);
    // With this marker present in the upgrade folder, quit starts the updater with that folder as
    // its only argument.
    FileSystem::writeBytes(upgradeDirPath() + QStringLiteral("/upgrade.ini"), "[files]\n");
    second->quit();
    // updater comes from the first window; both windows put their updater at the same path in the
    // temporary folder, so they compare equal.
    QCOMPARE(launchedAgain, (QStringList{updater, upgradeDirPath()}));

    // An updater that is not there is not started.
    MainWindow *third = build();
    bool started = false;
    // A launcher that records being called at all; the assignment inside the return both sets the
    // flag and reports success.
    third->processLauncher = [&started](const QString &, const QStringList &) {
        return started = true;
    };
    // This file is never written, so quit must not start it.
    third->updaterProgram = m_dir->filePath(QStringLiteral("missing"));
    third->quit();
    QVERIFY(!started);
}

void MainWindowTest::crashCleanUpSavesNothing()
{
    QStringList launched;
    MainWindow *w = buildWithUpdater(&launched);
    const QString updater = w->updaterProgram;
    FileSystem::writeBytes(upgradeDirPath() + QStringLiteral("/upgrade.ini"), "[files]\n");
    FileSystem::writeBytes(clipboardDirPath() + QStringLiteral("/a.png"), "x");
    // Removed first, so the check below proves crash clean-up writes no settings.
    QFile::remove(appSettingsFilePath());
    // Clears the clipboard and starts the updater like a quit, but without saving.
    w->cleanUpAfterCrash();
    QVERIFY(!FileSystem::fileExists(appSettingsFilePath()));
    QVERIFY(!FileSystem::fileExists(clipboardDirPath() + QStringLiteral("/a.png")));
    QVERIFY(FileSystem::dirExists(clipboardDirPath()));
    QCOMPARE(launched, (QStringList{updater, upgradeDirPath()}));
}

void MainWindowTest::hotKeyRegistration()
{
    MainWindow *w = build([this](MainWindow &) {
        // Per the expected notice, the answers under 2 ^ 112 and 1 ^ 65 are those for Ctrl+F1 and
        // Alt+A; only Ctrl+F2 is left free.
        m_grabber->answers[2 ^ 112] = HotKeyGrabber::Occupied;
        m_grabber->answers[1 ^ 65] = HotKeyGrabber::Occupied;
    });
    QCOMPARE(w->registeredHotKeys(), QStringList{QStringLiteral("Ctrl+F2")});
    QCOMPARE(w->hotKeyNotice(),
             QStringLiteral("墨岚白板热键冲突：热键[Ctrl+F1][Alt+A]被其它程序占用"));
    // Every key is tried, in this order, even after one is refused.
    QCOMPARE(m_grabber->log, (QStringList{"grab 2 112", "grab 2 113", "grab 1 65"}));
    // Only keys that were registered are released, so the last log entry is the one for Ctrl+F2.
    w->unregisterHotKeys();
    QCOMPARE(m_grabber->log.last(), QStringLiteral("ungrab 2 113"));

    // All three refused: the notice names every key in registration order.
    MainWindow *all = build([this](MainWindow &) {
        for (int id : {2 ^ 112, 2 ^ 113, 1 ^ 65})
            m_grabber->answers[id] = HotKeyGrabber::Occupied;
    });
    QCOMPARE(all->hotKeyNotice(),
             QStringLiteral("墨岚白板热键冲突：热键[Ctrl+F1][Ctrl+F2][Alt+A]被其它程序占用"));
    // Nothing refused: no notice, and all three keys registered.
    MainWindow *none = build();
    QVERIFY(none->hotKeyNotice().isEmpty());
    QCOMPARE(none->registeredHotKeys(), (QStringList{"Ctrl+F1", "Ctrl+F2", "Alt+A"}));
}

void MainWindowTest::hotKeysWithoutXServer()
{
    MainWindow *w = build([this](MainWindow &) {
        // Grabbing is impossible rather than taken, so the notice differs from a conflict.
        for (int id : {2 ^ 112, 2 ^ 113, 1 ^ 65})
            m_grabber->answers[id] = HotKeyGrabber::Unavailable;
    });
    QVERIFY(w->registeredHotKeys().isEmpty());
    // No program holds the keys: the notice must not name a conflict.
    QVERIFY(!w->hotKeyNotice().contains(QStringLiteral("冲突")));
    QVERIFY(!w->hotKeyNotice().contains(QStringLiteral("被其它程序占用")));
    // The notice still names all three keys.
    QVERIFY(w->hotKeyNotice().contains(QStringLiteral("[Ctrl+F1][Ctrl+F2][Alt+A]")));
}

void MainWindowTest::hotKeyNoticeWhereKeysNeedTheFocus_data()
{
    // The answer every key gets, the notice at the first two starts and the notice at the third.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const QString focusOnly = QStringLiteral(
        "此桌面环境不支持全局热键，热键[Ctrl+F1][Ctrl+F2][Alt+A]仅在本窗口激活时可用");
    // Nothing can be grabbed: the focus-only notice, shown once and then dropped.
    QTest::newRow("nothing grabbed") << int(HotKeyGrabber::Unavailable) << focusOnly << QString();
    // Keys are grabbed, yet with hotKeysFocusOnly set the same focus-only notice is given.
    QTest::newRow("XWayland grabs") << int(HotKeyGrabber::Grabbed) << focusOnly << QString();
    const QString conflict =
        QStringLiteral("墨岚白板热键冲突：热键[Ctrl+F1][Ctrl+F2][Alt+A]被其它程序占用");
    // A conflict is repeated at every start, so both columns hold it.
    QTest::newRow("held by another program")
        << int(HotKeyGrabber::Occupied) << conflict << conflict;
    // A desktop that refuses the keys has its own notice; this row is the only one where the test
    // hook leaves hotKeysFocusOnly false.
    QTest::newRow("not granted by the desktop")
        << int(HotKeyGrabber::Refused)
        << QStringLiteral(
               "此桌面环境未授予全局热键，热键[Ctrl+F1][Ctrl+F2][Alt+A]仅在本窗口激活时可用")
        << QString();
}

// A Wayland desktop without global keys, or whose portal did not grant them: the keys work
// while our window has the focus, which is said until a start has shown it; a real conflict is
// told at every start.
void MainWindowTest::hotKeyNoticeWhereKeysNeedTheFocus()
{
    QFETCH(int, answer);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // The first start quits before its notice shows, the second shows it.
    for (int start = 0; start < 3; ++start) {
        BoxAnswerer boxes{QString()};
        MainWindow *w = build([this, answer](MainWindow &m) {
            // True for every row but the refused one.
            m.hotKeysFocusOnly = answer != HotKeyGrabber::Refused;
            for (int id : {2 ^ 112, 2 ^ 113, 1 ^ 65})
                m_grabber->answers[id] = HotKeyGrabber::Result(answer);
        });
        // Starts 0 and 1 expect the first notice, start 2 the second, which is empty unless keys
        // are held by another program.
        QCOMPARE(w->hotKeyNotice(), start < 2 ? first : second);
        // Deleted before its notice could show, so the next start must still give it.
        if (start == 0)
            delete m_windows.takeLast();
        else if (start == 1)
            QTRY_COMPARE(boxes.texts, QStringList{first});
    }
}

void MainWindowTest::hotKeyActions()
{
    // Ctrl+F2 is held elsewhere and so never registered.
    MainWindow *w =
        build([this](MainWindow &) { m_grabber->answers[2 ^ 113] = HotKeyGrabber::Occupied; });
    w->desktopGrabber = [] { return QPixmap(64, 48); }; // the offscreen screen gives none
    // A registered key reaches the tool bar as a recording start.
    w->onSystemHotKey(2, 112);
    QCOMPARE(m_toolBar->calls, QStringList{"recordStart"});
    // Not registered, or unknown: ignored.
    w->onSystemHotKey(2, 113);
    w->onSystemHotKey(4, 112);
    QCOMPARE(m_toolBar->calls, QStringList{"recordStart"});
    // Alt+A opens one desktop area selector as a child of the window.
    w->onSystemHotKey(1, 65);
    QCOMPARE(w->findChildren<DesktopAreaSelecter *>().size(), 1);
    // Inside the window Ctrl+F1 goes straight to the toolbar.
    w->handleShortcutKey(Qt::Key_F1, Qt::ControlModifier);
    QCOMPARE(m_toolBar->calls.last(), QStringLiteral("recordStart"));
}

void MainWindowTest::secondScreenshotIgnored()
{
    MainWindow *w = build();
    w->desktopGrabber = [] { return QPixmap(); }; // no picture: told, and nothing stays open
    BoxAnswerer answerer(QStringLiteral("OK"));
    // The grabber yields a null picture, so a box tells the failure and no selector is left open.
    w->startAreaScreenshot();
    // The box shows later through the event loop, so the check waits for it.
    QTRY_COMPARE(answerer.texts, QStringList{"获取屏幕位置信息失败，请重试"});
    w->desktopGrabber = [] { return QPixmap(64, 48); };
    // Two requests and the Alt+A shortcut while a selector is open still leave only one.
    w->startAreaScreenshot();
    w->startAreaScreenshot();
    w->handleShortcutKey(Qt::Key_A, Qt::AltModifier);
    QList<DesktopAreaSelecter *> selecters = w->findChildren<DesktopAreaSelecter *>();
    QCOMPARE(selecters.size(), 1);
    // Once it ends, the next request opens a new one.
    QPointer<DesktopAreaSelecter> first = selecters.first();
    // Ends the selection as the selector itself would.
    emit first->selectedOver(QRect(), false);
    // Runs the pending deleteLater so the QPointer below can show the selector is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    w->startAreaScreenshot();
    QCOMPARE(w->findChildren<DesktopAreaSelecter *>().size(), 1);
}

void MainWindowTest::pageControls()
{
    MainWindow *w = build();
    // A current page beyond the total is clamped: 5 of 3 shows 3/3.
    w->setPdfPageRange(5, 3);
    QCOMPARE(w->ui.pageSpinBox->value(), 3);
    QCOMPARE(w->ui.pageSpinBox->maximum(), 3);
    QVERIFY(w->ui.pageSpinBox->isEnabled());
    QCOMPARE(w->ui.pageLabel->text(), QStringLiteral("3/3"));
    // Page 0 disables the spin box and clears the label whatever the total.
    w->setPdfPageRange(0, 10);
    QVERIFY(!w->ui.pageSpinBox->isEnabled());
    QCOMPARE(w->ui.pageSpinBox->value(), 0);
    QCOMPARE(w->ui.pageLabel->text(), QString());
    // A total of 0 leaves the label empty too.
    w->setPdfPageRange(2, 0);
    QCOMPARE(w->ui.pageLabel->text(), QString());
    w->setPageLabel(4, 9);
    QCOMPARE(w->ui.pageLabel->text(), QStringLiteral("4/9"));
    // setPageLabel follows the same rule: page 0 or total 0 shows nothing.
    w->setPageLabel(0, 7);
    QCOMPARE(w->ui.pageLabel->text(), QString());
    w->setPageLabel(2, 0);
    QCOMPARE(w->ui.pageLabel->text(), QString());

    // Labels and page indices side by side; item data is the page index as text, so item 2 holds
    // "2" under label "1".
    w->fillPageComboBox({"i", "ii", "1", "2"}, {0, 1, 2, 3});
    QCOMPARE(w->ui.pageCombo->count(), 4);
    QCOMPARE(w->ui.pageCombo->itemData(2).toString(), QStringLiteral("2"));
    w->selectPageInComboBox(3);
    QCOMPARE(w->ui.pageCombo->currentIndex(), 3);
    // A page no item holds leaves the selection as it was.
    w->selectPageInComboBox(42);
    QCOMPARE(w->ui.pageCombo->currentIndex(), 3);

    // The page controls reach only a PDF tab, and the spin box counts from 1.
    auto *tab = new TabItem;
    tab->kind = DocumentKind::Pdf;
    const QString file = m_dir->filePath(QStringLiteral("five.pdf"));
    QVERIFY(writeTestPdf(file, a4Pages(5)));
    // Parented to the window; the tab holds it as its PDF canvas.
    auto *pdf = new PdfCanvas(file, m_dir->path(), w->tools(), w);
    QVERIFY(pdf->openDocument());
    tab->pdfCanvas = pdf;
    w->addTab(tab);
    w->fillPageComboBox({"i", "ii", "1", "2"}, {0, 1, 2, 3});
    // Each jump shows as one emission carrying the scroll value to go to.
    QSignalSpy asked(pdf, &PdfCanvas::vScrollBarNewValue);
    w->setPdfPageRange(1, 5);
    w->ui.pageSpinBox->setValue(3);
    // Return confirms the value: spin box 3 is page index 2, whose top is the scroll value sent.
    QTest::keyClick(w->ui.pageSpinBox, Qt::Key_Return);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.last().first().toInt(), pdf->pageTops().at(2));
    // Leaving the box (for a tool, after a little scrolling) is no jump.
    w->ui.pageSpinBox->setValue(4);
    // Focus leaving the box changes the value without jumping.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w->ui.pageSpinBox, &out);
    QCOMPARE(asked.count(), 1);
    // Choosing item 1 in the combo jumps to page index 1.
    w->ui.pageCombo->activated(1);
    QCOMPARE(asked.count(), 2);
    QCOMPARE(asked.last().first().toInt(), pdf->pageTops().at(1));
    // The same tab turned into a board takes no page jumps.
    tab->kind = DocumentKind::Board;
    w->ui.pageSpinBox->setValue(4);
    QTest::keyClick(w->ui.pageSpinBox, Qt::Key_Return);
    QCOMPARE(asked.count(), 2);
}

void MainWindowTest::questionsAndPercent()
{
    MainWindow *w = build();
    {
        BoxAnswerer answerer(QStringLiteral("确定"));
        // The confirm button makes askQuestion return true, the cancel button false.
        QVERIFY(w->askQuestion(QStringLiteral("继续？")));
        QCOMPARE(answerer.title, QStringLiteral("墨岚白板提示"));
    }
    {
        BoxAnswerer answerer(QStringLiteral("取消"));
        QVERIFY(!w->askQuestion(QStringLiteral("继续？")));
    }
    // Shown as a whole percent: 1.254 gives 125%.
    w->setProgressPercent(1.254);
    QCOMPARE(w->ui.percentLabel->text(), QStringLiteral("125%"));
    // Zero clears the label rather than showing 0%.
    w->setProgressPercent(0);
    QCOMPARE(w->ui.percentLabel->text(), QString());
}

void MainWindowTest::boxesAreWideEnoughForTheirTitle()
{
    // Regression: a box with a short text was only as wide as Qt allows the title in its own
    // font, and a title bar cut "墨岚白板消息" to "墨岚…息".
    MainWindow *w = build();
    for (bool question : {false, true}) {
        int width = 0;
        int needed = 0;
        // The boxes are modal and block, so a timer inside their event loop reads and closes them.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The title in a bold title-bar font, with the window's icon and three buttons.
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            // Text width of the title plus four squares of the font's height and 8 pixels.
            needed = metrics.horizontalAdvance(box->windowTitle()) + 4 * (metrics.height() + 8);
            width = box->width();
            // Rejecting ends the modal loop so the call below returns.
            box->reject();
        });
        poll.start(10);
        // Both a question and a plain message are checked.
        question ? void(w->askQuestion(QStringLiteral("好")))
                 : w->showMessage(QStringLiteral("好"));
        QVERIFY(needed > 0);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }
}

void MainWindowTest::personalText()
{
    MainWindow *w = build();
    w->savePersonalText(QStringLiteral("<p>第一课</p>"));
    QVERIFY(QString::fromUtf8(FileSystem::readAll(profileFilePath())).contains("第一课"));
    // An emptied note is stored as the placeholder.
    w->savePersonalText(QStringLiteral("<p>  </p>"));
    QVERIFY(QString::fromUtf8(FileSystem::readAll(profileFilePath()))
                .contains(QStringLiteral("文本内容，可点击下方编辑按钮修改")));
    // Read back up to the first zero byte.
    FileSystem::writeBytes(profileFilePath(), QByteArray("<b>hello</b>\0junk", 17));
    w->loadPersonalText();
    // Only the text before the zero byte is read.
    QCOMPARE(w->ui.personalTextEdit->toPlainText(), QStringLiteral("hello"));
}

void MainWindowTest::fullDiskKeepsTheChangesAndTellsThem()
{
    // The settings' folder a small disk of its own, filled after a first start.
    FullDisk disk(configDirPath(), 64);
    MainWindow *w = build();
    w->savePersonalText("<p>旧课</p>");
    // One good save first, so the file has content that must survive the full disk.
    QVERIFY(w->saveSettings());
    const QByteArray before = FileSystem::readAll(appSettingsFilePath());
    // From here writes to the settings folder fail for lack of space.
    disk.fill(true);
    w->appSettingsDialogHook = [](AppSettingsDialog &dialog) {
        // Runs on the dialog's first event-loop turn, once it is open, and confirms it with the
        // notice unchecked.
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.cleanNoticeCheck->setChecked(false);
            dialog.okButton->click();
        });
    };
    BoxAnswerer answerer("OK");
    w->openAppSettings();
    w->savePersonalText("<p>新课</p>");
    const QString later = "；修改仍然有效，将在下次保存或退出程序时再次写入";
    // One box per failed write, each saying the change is still held and will be written later.
    QCOMPARE(answerer.texts, QStringList({"保存设置失败：磁盘空间不足" + later,
                                          "保存文本内容失败：磁盘空间不足" + later}));
    // The changes stay in memory although neither file could be written.
    QVERIFY(!w->settings.hascleannotice && w->ui.personalTextEdit->toPlainText().contains("新课"));
    QCOMPARE(FileSystem::readAll(appSettingsFilePath()), before);
    QVERIFY(FileSystem::readAll(profileFilePath()).contains("旧课"));
    // With room again, the quit writes both; a quit the disk refuses says so, or logs it when the
    // session ends.
    disk.fill(false);
    // With room again the close writes both files and shows no further box.
    QVERIFY(w->close() && answerer.texts.size() == 2);
    QVERIFY(FileSystem::readAll(profileFilePath()).contains("新课"));
    disk.fill(true);
    const QString lost = "保存设置失败：磁盘空间不足，本次的修改未能保存";
    // A failed write at session end is logged as a warning instead of a box.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(lost));
    // Both windows are built before the loop, so the last one ends its session while the first
    // closes.
    for (MainWindow *next : {build(), build()}) {
        next->settings.hascleannotice = true;
        next == m_windows.last() ? next->endSession() : void(next->close());
        QTRY_VERIFY(next->isClosing());
    }
    // Only the close shows a box; the session end added none.
    QCOMPARE(answerer.texts.mid(2), QStringList(lost));
    AppSettings saved;
    settingsfile::load(saved, appSettingsFilePath());
    // Both failed quits left the file from the close with room, where the notice flag was off.
    QVERIFY(!saved.hascleannotice);
}

void MainWindowTest::logoClickKeepsOldLogoOnFailedCopy()
{
    MainWindow *w = build();
    QImage red(30, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    // An upper-case extension; the copy still goes to mylogo.png.
    const QString chosen = m_dir->filePath(QStringLiteral("red.PNG"));
    QVERIFY(red.save(chosen, "PNG"));
    w->logoFilePicker = [chosen] { return chosen; };
    QTest::mouseClick(w->ui.personalLogoLabel, Qt::LeftButton);
    QVERIFY(FileSystem::fileExists(configDirPath() + QStringLiteral("/mylogo.png")));
    const QByteArray stored = FileSystem::readAll(configDirPath() + QStringLiteral("/mylogo.png"));
    // A chosen file that cannot be read leaves the logo as it was.
    w->logoFilePicker = [this] { return m_dir->filePath(QStringLiteral("gone.png")); };
    {
        BoxAnswerer answerer(QStringLiteral("OK"));
        QTest::mouseClick(w->ui.personalLogoLabel, Qt::LeftButton);
        QCOMPARE(answerer.boxes, 1);
        QCOMPARE(answerer.text, QStringLiteral("更换图片失败，仍使用原来的图片"));
    }
    QCOMPARE(FileSystem::readAll(configDirPath() + QStringLiteral("/mylogo.png")), stored);
    // Choosing the logo file itself keeps it too.
    w->logoFilePicker = [] { return configDirPath() + QStringLiteral("/mylogo.png"); };
    QTest::mouseClick(w->ui.personalLogoLabel, Qt::LeftButton);
    QCOMPARE(FileSystem::readAll(configDirPath() + QStringLiteral("/mylogo.png")), stored);
}

void MainWindowTest::refusedRecordingKeepsFlagOff()
{
    MainWindow *w = build();
    // An empty output path makes the recording start refused.
    w->settings.avoutpath.clear();
    BoxAnswerer answerer(QStringLiteral("OK"));
    w->onRecordStartClicked(1);
    QVERIFY(!recordingFlag(*w));
    // The tool bar is told to reset its record button.
    QVERIFY(m_toolBar->calls.contains(QStringLiteral("resetRecord")));
    QCOMPARE(answerer.title, QStringLiteral("墨岚白板消息"));
    QCOMPARE(answerer.text, QStringLiteral("不支持的录屏存储路径，请重新设置"));
    // Suspend with no recording does nothing.
    m_toolBar->calls.clear();
    // With no recording running, suspend sends nothing to the tool bar.
    w->onSystemSuspended();
    QVERIFY(m_toolBar->calls.isEmpty());
}

void MainWindowTest::titleBarDrag()
{
    const int aw = availableScreenWidth();
    const int ah = availableScreenHeight();
    MainWindow *w = buildAt(QRect(10, 10, aw * 3 / 4, ah * 3 / 4));
    const QPoint start = w->pos();
    // Moves the real cursor too and sends the event to the title bar; only the global position
    // matters, the local one is fixed.
    const auto send = [w](QEvent::Type type, const QPoint &global) {
        QCursor::setPos(global);
        QMouseEvent event(type, QPointF(5, 5), QPointF(global), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w->ui.titleBar, &event);
    };
    // A move without a press first leaves the window where it is.
    send(QEvent::MouseMove, QPoint(300, 300));
    QCOMPARE(w->pos(), start);
    send(QEvent::MouseButtonPress, QPoint(100, 20));
    send(QEvent::MouseMove, QPoint(130, 45));
    // The window moves by the cursor's delta: (130, 45) minus (100, 20).
    QCOMPARE(w->pos(), start + QPoint(30, 25));
    send(QEvent::MouseButtonRelease, QPoint(130, 45));
    // A drag leaves the window normal, so the button still offers to maximise.
    QCOMPARE(w->ui.maximizeButton->toolTip(), QStringLiteral("最大化"));
    // After the release, moves no longer drag.
    send(QEvent::MouseMove, QPoint(400, 400));
    QCOMPARE(w->pos(), start + QPoint(30, 25));
}

void MainWindowTest::foldingThePanel()
{
    MainWindow *w = build();
    // Opposite states, so the fold is seen to reset the camera buttons.
    w->ui.openCameraButton->setEnabled(false);
    w->ui.closeCameraButton->setEnabled(true);
    w->ui.foldPanelButton->click();
    QVERIFY(w->ui.sidePanel->isHidden());
    QVERIFY(w->ui.bottomSidePanel->isHidden());
    QVERIFY(w->ui.openCameraButton->isEnabled());
    QVERIFY(!w->ui.closeCameraButton->isEnabled());
    QCOMPARE(w->ui.foldPanelButton->toolTip(), QStringLiteral("展开"));
    // The folded state is saved as showpersonal off.
    w->saveSettings();
    AppSettings saved;
    settingsfile::load(saved, appSettingsFilePath());
    QVERIFY(!saved.showpersonal);
    w->ui.foldPanelButton->click();
    QVERIFY(!w->ui.sidePanel->isHidden());
    QCOMPARE(w->ui.foldPanelButton->toolTip(), QStringLiteral("隐藏"));
    // Folded at the next start as it was left.
    MainWindow *next = build([](MainWindow &window) { window.settings.showpersonal = false; });
    QVERIFY(next->ui.sidePanel->isHidden());
}

void MainWindowTest::keysWithoutTab()
{
    MainWindow *w = build();
    for (int key : {int(Qt::Key_Up), int(Qt::Key_Left), int(Qt::Key_Backspace)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        // Each key is taken even with no document, and nothing reaches the tool bar.
        QVERIFY(press.isAccepted());
    }
    QVERIFY(m_toolBar->calls.isEmpty());
    // With a document, Backspace deletes like the delete button.
    auto *tab = new TabItem;
    tab->kind = DocumentKind::Board;
    w->addTab(tab);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w, &backspace);
    QCOMPARE(m_toolBar->calls, QStringList{"delete"});
}

void MainWindowTest::aboutDialogShowsVersion()
{
    MainWindow *w = build();
    QString version;
    QString title;
    // Runs inside the dialog's modal loop; without a dialog the strings stay empty and the
    // comparisons fail.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<AboutUsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        version = dialog->versionText();
        title = dialog->windowTitle();
        dialog->reject();
    });
    w->showAboutDialog();
    QCOMPARE(version, QStringLiteral("7.22"));
    QCOMPARE(title, QStringLiteral("关于我们"));
}

void MainWindowTest::floatingCameraButtonComesBack()
{
    MainWindow *w = build();
    // The fake backend stands in for a camera device.
    w->floatCamera->setBackend(std::make_shared<FakeCameraBackend>());
    m_toolBar->calls.clear();
    BoxAnswerer answerer(QStringLiteral("OK"));
    w->onFloatCameraClicked();
    // The float camera button is disabled while the floating window is open.
    QCOMPARE(m_toolBar->calls, QStringList{"floatCameraEnabled:0"});
    QVERIFY(w->ui.cameraWidget->isHidden());
    // No camera: the floating window says so itself, without a message box.
    QVERIFY(w->floatCamera->isVisible());
    QCOMPARE(w->floatCamera->messageText(), QStringLiteral("没有发现摄像头设备"));
    // Closing the floating window enables the button again and shows the docked camera.
    emit w->floatCamera->toClose();
    QCOMPARE(m_toolBar->calls.last(), QStringLiteral("floatCameraEnabled:1"));
    QCOMPARE(answerer.boxes, 0);
    QVERIFY(w->floatCamera->isHidden());
    QVERIFY(!w->ui.cameraWidget->isHidden());
    QVERIFY(!w->ui.openCameraButton->isHidden());
}

void MainWindowTest::settingsReachTheToolBar()
{
    build([](MainWindow &window) {
        // Slot 1 of brushes is sent as preset 2, so preset numbers in the calls start at 1.
        window.settings.brushes[1] = {QStringLiteral("#123456"), QStringLiteral("#FFFFFF"), 5};
    });
    QVERIFY(m_setupCalls.contains(QStringLiteral("preset:2:5:#123456:#FFFFFF")));
    // Preset 1 keeps the values it has when the start-up hook leaves it alone.
    QVERIFY(m_setupCalls.contains(QStringLiteral("preset:1:2:#000000:#ffffff")));
}

void MainWindowTest::stripArrowsOnlyWhenItScrolls()
{
    MainWindow *w = build();
    // 500 pixels wider than the visible part, so the strip must scroll.
    w->ui.mainToolBar->setFixedWidth(w->ui.toolBarScrollArea->viewport()->width() + 500);
    // The arrows appear later through the event loop, so the check waits.
    QTRY_VERIFY(!w->ui.scrollLeftButton->isHidden());
    QVERIFY(!w->ui.scrollRightButton->isHidden());
    w->ui.scrollRightButton->click();
    QVERIFY(w->ui.toolBarScrollArea->horizontalScrollBar()->value() > 0);
    w->ui.scrollLeftButton->click();
    QCOMPARE(w->ui.toolBarScrollArea->horizontalScrollBar()->value(), 0);
    // Narrower than the view: no scrolling, so both arrows hide again.
    w->ui.mainToolBar->setFixedWidth(10);
    QTRY_VERIFY(w->ui.scrollLeftButton->isHidden());
    QVERIFY(w->ui.scrollRightButton->isHidden());
}

void MainWindowTest::overlayCanvasAndBoardCommands()
{
    MainWindow *w = build();
    // The slide show has an overlay canvas from set-up, hidden and hosted by the window.
    QVERIFY(w->slideShow()->overlay());
    QCOMPARE(w->slideShow()->overlay()->mode(), int(Canvas::SlideOverlay));
    QVERIFY(w->slideShow()->overlay()->isHidden());
    QCOMPARE(w->slideShow()->overlay()->host(), static_cast<CanvasHost *>(w));

    // Grid commands reach a board, never a PDF document.
    auto *board = new Canvas(Canvas::NewBoard, Qt::white, w->tools(), w);
    auto *tab = new TabItem;
    tab->kind = DocumentKind::Board;
    tab->canvas = board;
    w->addTab(tab);
    // Grid type 1 reaches the board.
    w->onBoardGridTypeChanged(1);
    QCOMPARE(board->gridType(), 1);
    tab->kind = DocumentKind::Pdf;
    // With the tab marked as a PDF the grid change is ignored and the board keeps 1.
    w->onBoardGridTypeChanged(2);
    QCOMPARE(board->gridType(), 1);

    // Step buttons of a slide show follow the setting.
    tab->kind = DocumentKind::SlideShow;
    // The overlay stands as the tab's canvas, so the step buttons follow the setting.
    tab->canvas = w->slideShow()->overlay();
    QVERIFY(w->slideShow()->overlay()->previousStepButton());
    w->settings.showpptstep = false;
    w->applyShowPptStep();
    QVERIFY(w->slideShow()->overlay()->previousStepButton()->isHidden());
    w->settings.showpptstep = true;
    w->applyShowPptStep();
    QVERIFY(!w->slideShow()->overlay()->previousStepButton()->isHidden());

    // Closing the overlay while the program runs closes the window through its question.
    {
        BoxAnswerer answerer(QStringLiteral("取消"));
        // Closing the overlay asks the window's own close question; cancelling keeps both open.
        QVERIFY(!w->slideShow()->overlay()->close());
        QCOMPARE(answerer.boxes, 1);
        QVERIFY(!w->isClosing());
    }
    {
        BoxAnswerer answerer(QStringLiteral("确定"));
        QVERIFY(w->close());
    }
    QVERIFY(w->isClosing());
    // Once the window is closing, the overlay closes without a question.
    QVERIFY(w->slideShow()->overlay()->close());
}

void MainWindowTest::restoredWindowResizesFromItsEdges_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QPointF>("press"); // as a fraction of the window's size
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QMargins>("grown"); // left, top, right, bottom
    // Dragging the right edge 60 pixels right grows only the right side by 60.
    QTest::newRow("right edge") << false << QPointF(1, 0.5) << QPoint(60, 0)
                                << QMargins(0, 0, 60, 0);
    // Dragging the left edge 40 pixels left grows the window 40 to the left.
    QTest::newRow("left edge") << false << QPointF(0, 0.5) << QPoint(-40, 0)
                               << QMargins(40, 0, 0, 0);
    QTest::newRow("top edge") << false << QPointF(0.5, 0) << QPoint(0, -15)
                              << QMargins(0, 15, 0, 0);
    QTest::newRow("bottom right corner")
        << false << QPointF(1, 1) << QPoint(30, 25) << QMargins(0, 0, 30, 25);
    // A press inside the window resizes nothing and sets no cursor.
    QTest::newRow("inside") << false << QPointF(0.5, 0.5) << QPoint(30, 25) << QMargins();
    // A maximised window is not resized from its edge.
    QTest::newRow("maximised") << true << QPointF(1, 0.5) << QPoint(-60, 0) << QMargins();
}

void MainWindowTest::restoredWindowResizesFromItsEdges()
{
    QFETCH(bool, maximised);
    QFETCH(QPointF, press);
    QFETCH(QPoint, drag);
    QFETCH(QMargins, grown);
    // A width of 0 makes the window start maximised, as in the placement rows.
    MainWindow *w = buildAt(QRect(100, 40, maximised ? 0 : availableScreenWidth() * 3 / 4,
                                  availableScreenHeight() * 3 / 4));
    // A title bar of our own, but the window stays a resizable one.
    QVERIFY(w->windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(w->windowFlags() & Qt::FramelessWindowHint));
    QWindow *window = w->windowHandle();
    QVERIFY(window);
    QTest::qWait(0); // the platform settles the maximised size
    const QRect before = w->geometry();
    // Clamped to the last pixel so a fraction of 1 stays inside: width 960 gives x 959.
    const QPoint at(qMin(int(press.x() * before.width()), before.width() - 1),
                    qMin(int(press.y() * before.height()), before.height() - 1));
    QTest::mouseMove(window, at);
    // The cursor shows the edge before the press.
    QCOMPARE(QApplication::overrideCursor() != nullptr, !grown.isNull());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    const QPoint target = window->mapToGlobal(at) + drag;
    // Moves halfway and then to the target, so the resize follows more than one move.
    QTest::mouseMove(window, window->mapFromGlobal(target - drag / 2));
    QTest::mouseMove(window, window->mapFromGlobal(target));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(target));
    // Only the dragged sides change, by the row's margins.
    QCOMPARE(w->geometry(), before.marginsAdded(grown));
    QTest::mouseMove(window, QPoint(before.width() / 2, before.height() / 2));
    // Back in the middle, the cursor override is removed.
    QVERIFY(!QApplication::overrideCursor());
}

// Creates the application object the widgets need and runs every slot above.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
