// Connections, start-up end, window behaviour, keys and the quit sequences of MainWindow.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cmath>

#include "base/filesystem.h"
#include "base/paths.h"
#include "base/systemclipboard.h"
#include "base/uimetrics.h"
#include "base/unavailable.h"
#include "base/windowsearch.h"
#include "camera/camerawidget.h"
#include "camera/floatcameradialog.h"
#include "canvas/canvas.h"
#include "documents/scrollarea.h"
#include "documents/slideoutlinecombo.h"
#include "documents/tabitem.h"
#include "drawing/paintproperty.h"
#include "mainwindow/aboutusdialog.h"
#include "mainwindow/handoffwatch.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/recentfilescontroler.h"
#include "mainwindow/shortcutkeys.h"
#include "online/upgradewidget.h"
#include "pdf/pdfcanvas.h"
#include "pdf/pdfwriter.h"
#include "platform/hotkeys.h"
#include "timer/timerwidget.h"
#include "toolbar/maintoolbar.h"

namespace {

// The available screen area as one size; toggleMaximized compares the window against it to tell a
// filled screen, and unfreezeSize uses it as the largest size allowed.
QSize availableSize()
{
    return QSize(availableScreenWidth(), availableScreenHeight());
}

// The board of the tab that options apply to at once, null when it has none.
BoardEditing *editedBoard(const TabItem *tab)
{
    if (!tab)
        return nullptr;
    // PDF tabs are edited through pdfCanvas; every other kind falls back to canvas, which may
    // itself be null, so callers still test the result.
    if (tab->kind == DocumentKind::Pdf)
        return tab->pdfCanvas;
    return tab->canvas;
}

} // namespace

// Each helper wires only the widgets of one area of the window, so a new connection belongs in the
// helper of the area its sender lives in.
void MainWindow::connectSignals()
{
    connectTitleBarAndMenu();
    connectToolBarSignals();
    connectPageNavigation();
    connectPersonalPanel();
    connectAdvertise();
}

void MainWindow::connectTitleBarAndMenu()
{
    // The numbers are width and height of the wanted ratio; resizeToRatio shapes the document area
    // to it, not the whole window.
    connect(ui.ratio16x9Action, &QAction::triggered, this, [this] { resizeToRatio(16, 9); });
    connect(ui.ratio4x3Action, &QAction::triggered, this, [this] { resizeToRatio(4, 3); });
    connect(ui.screenshotAction, &QAction::triggered, this, [this] { startAreaScreenshot(); });
    connect(ui.aboutAction, &QAction::triggered, this, [this] { showAboutDialog(); });
    connect(ui.tutorialAction, &QAction::triggered, this, [this] { openTutorialPage(); });
    connect(ui.exitAction, &QAction::triggered, this, [this] { close(); });
    // The argument is the panel's current visibility, so a shown panel gets folded and a hidden
    // one unfolded.
    connect(ui.foldPanelButton, &QPushButton::clicked, this,
            [this] { setPersonalPanelFolded(!ui.sidePanel->isHidden()); });
    connect(ui.upgradeButton, &QPushButton::clicked, this, [this] { onUpgradeClicked(); });
    connect(ui.minimizeButton, &QPushButton::clicked, this, [this] { showMinimized(); });
    connect(ui.maximizeButton, &QPushButton::clicked, this, [this] { toggleMaximized(); });
    connect(ui.closeButton, &QPushButton::clicked, this, [this] { close(); });
    // From here on eventFilter sees every title bar event, which lets a press and move drag the
    // window and a double click toggle maximisation.
    ui.titleBar->installEventFilter(this);
}

void MainWindow::connectToolBarSignals()
{
    // The strip's maximum is above zero only while the tool bar is wider than its scroll area,
    // which decides whether the arrow buttons show.
    QScrollBar *strip = ui.toolBarScrollArea->horizontalScrollBar();
    connect(strip, &QScrollBar::rangeChanged, this,
            [this](int min, int max) { onToolBarStripRangeChanged(min, max); });
    // The arrows move the strip by one page step, as a click in the scroll bar's trough would.
    connect(ui.scrollLeftButton, &QPushButton::clicked, this,
            [strip] { strip->triggerAction(QAbstractSlider::SliderPageStepSub); });
    connect(ui.scrollRightButton, &QPushButton::clicked, this,
            [strip] { strip->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    // The tool bar connects its own signals to this window.
    toolBarPort->connectSignals(this);

    // Closing the timer keeps its values in the settings; closing the floating camera brings the
    // docked camera back.
    connect(timerWidget, &TimerWidget::closed, this, [this] { onTimerWidgetClosed(); });
    connect(floatCamera, &FloatCameraDialog::toClose, this, [this] { onFloatCameraClosed(); });
    // A copy of our own or another program's: paste follows without leaving the window.
    connect(&SystemClipboard::instance(), &SystemClipboard::changed, this,
            [this] { refreshClipboardButtons(); });
}

void MainWindow::onToolBarStripRangeChanged(int, int max)
{
    // With a range of (0, 0) the whole tool bar fits and both arrows hide; a range of (0, 120)
    // shows them both.
    ui.scrollLeftButton->setVisible(max > 0);
    ui.scrollRightButton->setVisible(max > 0);
}

void MainWindow::connectPageNavigation()
{
    // The combo index counts from zero while jumpToSlidePage takes a page number from one: entry 0
    // jumps to page 1.
    connect(ui.slideOutlineCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { jumpToSlidePage(index + 1); });
    // All four buttons go through slides->navigate; only the command differs, a whole page or one
    // step back or forward.
    connect(ui.prevPageButton, &QPushButton::clicked, this,
            [this] { slides->navigate(SlideCommand::PreviousPage); });
    connect(ui.nextPageButton, &QPushButton::clicked, this,
            [this] { slides->navigate(SlideCommand::NextPage); });
    connect(ui.prevStepButton, &QPushButton::clicked, this,
            [this] { slides->navigate(SlideCommand::PreviousStep); });
    connect(ui.nextStepButton, &QPushButton::clicked, this,
            [this] { slides->navigate(SlideCommand::NextStep); });
    connect(ui.pageCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { onPageComboActivated(index); });
    // Only Enter jumps: the box also ends its editing when it loses the focus (a click on a
    // tool, a menu, another window), long after the page typed was left.
    if (auto *edit = ui.pageSpinBox->findChild<QLineEdit *>())
        connect(edit, &QLineEdit::returnPressed, this, [this] { onPageSpinBoxEditingFinished(); });
}

void MainWindow::finishInit()
{
    // Recent files are loaded before their click is connected.
    recentFilesControler->load(settings.recentfiles);
    connect(recentFilesControler, &RecentFilesControler::openFileClicked, this,
            [this](const QString &path) { onRecentFileClicked(path); });
    setPersonalPanelFolded(!settings.showpersonal);
    applySettings();
    restoreWindowGeometry();
    // Connected before the watch starts, so files handed over as soon as watching begins still
    // reach onHandOffFiles.
    connect(handOffWatch, &HandOffWatch::filesHandedOver, this,
            [this](const QStringList &files) { onHandOffFiles(files); });
    handOffWatch->start(handOverFilePath());
    // Hot keys come last; registerHotKeys may wait for the desktop's answer while the window
    // carries on.
    registerHotKeys();
}

void MainWindow::restoreWindowGeometry()
{
    // The saved size is used only when it is positive and strictly smaller than the available area
    // both ways; a saved width of 1920 on a 1920-wide area maximises instead.
    const int aw = availableScreenWidth();
    const int ah = availableScreenHeight();
    const int w = settings.winw;
    const int h = settings.winh;
    if (w > 0 && w < aw && h > 0 && h < ah) {
        showNormal();
        // The window is normal now, so the button offers to maximise.
        updateMaximizeButton(true);
        int x = settings.winx;
        // A saved x outside 0 to aw - w centres the window: with aw 1920 and w 1280 the range is 0
        // to 640, so a saved 700 becomes 320.
        if (x < 0 || x > aw - w)
            x = (aw - w) / 2;
        int y = settings.winy;
        if (y < 0 || y > ah - h)
            y = (ah - h) / 2;
        setGeometry(x, y, w, h);
    } else {
        // Without a window manager nothing maximises: cover the screen ourselves.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
        showMaximized();
        updateMaximizeButton(false);
    }
}

void MainWindow::onHandOffFiles(const QStringList &files)
{
    // The window is only brought forward when it is not already active; the files are opened
    // either way.
    if (!isActiveWindow()) {
        activateWindow();
        raise();
    }
    openFilesFromArguments(files);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The title bar drags the window by hand: press records where cursor and window stood, each
    // move shifts the window by the cursor's travel since then.
    if (watched == ui.titleBar) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                titleDragging = true;
                // Both positions are global, so the window moving under the cursor does not change
                // the offset: window at (100, 50), press at (300, 20), cursor at (350, 40) moves
                // the window to (150, 70).
                dragStartCursorPos[0] = QCursor::pos().x();
                dragStartCursorPos[1] = QCursor::pos().y();
                dragStartWindowPos[0] = pos().x();
                dragStartWindowPos[1] = pos().y();
                // The press is consumed so the title bar itself does not handle it.
                return true;
            case QEvent::MouseMove:
                // Moves without a press on the title bar are passed on unchanged.
                if (!titleDragging)
                    break;
                move(dragStartWindowPos[0] + QCursor::pos().x() - dragStartCursorPos[0],
                     dragStartWindowPos[1] + QCursor::pos().y() - dragStartCursorPos[1]);
                return true;
            case QEvent::MouseButtonRelease:
                titleDragging = false;
                // The button is set again from the real state once the drag ends, and
                // syncSlideShowToPage runs after each drag.
                updateMaximizeButton(!isMaximized());
                syncSlideShowToPage();
                return true;
            case QEvent::MouseButtonDblClick:
                toggleMaximized();
                return true;
            default:
                break;
        }
    } else if (watched == ui.personalLogoLabel && event->type() == QEvent::MouseButtonPress) {
        choosePersonalLogo();
        return true;
    }
    // Every event not consumed above goes on to the base class.
    return QWidget::eventFilter(watched, event);
}

void MainWindow::toggleMaximized()
{
    // A window exactly the size of the available area counts as maximised, whatever its state
    // says.
    if (size() == availableSize()) {
        // Away from the origin it is moved to (0, 0) and maximised, and that ends the toggle.
        if (pos() != QPoint(0, 0)) {
            setGeometry(0, 0, width(), height());
            showMaximized();
            updateMaximizeButton(false);
            syncSlideShowToPage();
            return;
        }
        // At the origin the state is set to maximised, so the test below restores the normal size.
        setWindowState(Qt::WindowMaximized);
    }
    if (isMaximized()) {
        showNormal();
        updateMaximizeButton(true);
    } else {
        showMaximized();
        updateMaximizeButton(false);
    }
    placeAdvertiseWindow();
}

void MainWindow::updateMaximizeButton(bool showMaximizeIcon)
{
    // True shows the maximise icon and tooltip, for a normal window; false shows the restore ones,
    // for a maximised one.
    ui.maximizeButton->setIcon(QIcon(showMaximizeIcon
                                         ? QStringLiteral(":/icon/titlebar/appmaxi.png")
                                         : QStringLiteral(":/icon/titlebar/appnormal.png")));
    ui.maximizeButton->setToolTip(showMaximizeIcon ? QStringLiteral("最大化")
                                                   : QStringLiteral("还原"));
}

void MainWindow::resizeToRatio(int a, int b)
{
    // The window is sized so that the document area, not the window, gets the ratio a:b; ex and ey
    // are the fixed space the rest of the window takes.
    const int dw = ui.documentWidget->width();
    const int dh = ui.documentWidget->height();
    // Cross-multiplying in 64 bits tests the ratio without division or overflow; an exact match
    // leaves the window as it is.
    if (qint64(b) * dw == qint64(a) * dh)
        return;
    const int ww = width();
    const int wh = height();
    const int ex = ww - dw;
    const int ey = wh - dh;
    const int aw = availableScreenWidth();
    const int ah = availableScreenHeight();
    const int mw = minimumWindowWidth();
    const int mh = minimumWindowHeight();
    // v is the height the current document width would need. For 16:9 with 1600 by 1000, v is 900,
    // so the height shrinks to 900 + ey; with 1600 by 800, v is 900 > 800, so the width shrinks to
    // floor(16 * 800 / 9) + ex = 1422 + ex.
    const double v = double(b) * dw / a;
    int W = ww;
    int H = wh;
    if (v > dh) {
        W = static_cast<int>(std::floor(double(a) * dh / b)) + ex;
        // A width past the screen or below the minimum is clamped, and the height is worked out
        // again from the clamped width so the ratio holds.
        if (W > aw || W < mw) {
            W = W > aw ? aw : mw;
            H = static_cast<int>(std::floor(double(b) * (W - ex) / a + ey));
        }
    } else {
        H = static_cast<int>(std::floor(v)) + ey;
        // The same clamp for the height, with the width worked out again from it.
        if (H > ah || H < mh) {
            H = H > ah ? ah : mh;
            W = static_cast<int>(std::floor(double(a) * (H - ey) / b + ex));
        }
    }
    // The window is made normal before resizing, since a maximised window would keep its size.
    showNormal();
    updateMaximizeButton(true);
    resize(W, H);
}

void MainWindow::freezeSize()
{
    // Minimum and maximum are both pinned to the current size so the window cannot be resized
    // until unfreezeSize.
    setMinimumSize(size());
    setMaximumSize(size());
}

void MainWindow::unfreezeSize()
{
    // The bounds go back to the minimum window size and the available area.
    setMinimumSize(minimumWindowWidth(), minimumWindowHeight());
    setMaximumSize(availableSize());
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Every key is accepted, so none goes on to the parent, even when no tab is open.
    event->accept();
    if (!currentTab)
        return;
    int direction = 0;
    // Direction codes passed to the board: 1 for Up or PageUp, 2 for Down or PageDown, 3 for Left,
    // 4 for Right.
    switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_Up:
            direction = 1;
            break;
        case Qt::Key_PageDown:
        case Qt::Key_Down:
            direction = 2;
            break;
        case Qt::Key_Left:
            direction = 3;
            break;
        case Qt::Key_Right:
            direction = 4;
            break;
        case Qt::Key_Backspace:
            // Backspace clicks the tool bar's delete, taking the same path as the button.
            toolBarPort->clickDelete();
            return;
        case Qt::Key_Control:
            // Ctrl and Shift set a flag to 1 here; keyReleaseEvent sets it back to 0.
            dispatchCommand(BoardCommand::SetCtrlPressed, 1);
            return;
        case Qt::Key_Shift:
            dispatchCommand(BoardCommand::SetShiftPressed, 1);
            return;
        default:
            return;
    }
    dispatchCommand(BoardCommand::HandleDirectionKey, direction);
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    // Releases are not gated on a current tab, so the flags still go back to 0.
    if (event->key() == Qt::Key_Control)
        dispatchCommand(BoardCommand::SetCtrlPressed, 0);
    else if (event->key() == Qt::Key_Shift)
        dispatchCommand(BoardCommand::SetShiftPressed, 0);
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeAdvertiseWindow();
    if (floatCamera && floatCamera->isVisible()) {
        // A shown floating camera keeps its place relative to the window: at (500, 300), a window
        // move from (100, 100) to (130, 90) takes it to (530, 290).
        const QPoint moved = floatCamera->pos() + event->pos() - event->oldPos();
        floatCamera->move(moved);
        // The stored position is kept in step, so onFloatCameraClicked does not take it for a
        // camera never placed.
        floatCamera->setPosition(moved);
    }
    recordingControl->notifyWindowMoved();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The advertisement window is placed again after every resize and every show.
    placeAdvertiseWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeAdvertiseWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The session's end asks nothing: nobody is there to answer. That is also so while the X
    // session manager closes the windows at a logout. A question open when it comes ends
    // unanswered, and the session's end is looked at again after it.
    const auto sessionEnds = [this] { return sessionEnding || qApp->isSavingSession(); };
    // Evaluation stops early: no question during the session's end or with no tab open, and only a
    // refusal still made outside the session's end keeps the window.
    if (!sessionEnds() && !hasNoOpenTabs() &&
        !askQuestion(QStringLiteral("关闭程序将关闭所有窗口.<br>确定关闭？")) && !sessionEnds()) {
        event->ignore();
        return;
    }
    // Services stop and settings are saved before the close is accepted.
    quitWithoutQuestion();
    event->accept();
}

void MainWindow::quitWithoutQuestion()
{
    quit();
    // Set after quit; endSession and its deferred close both test it.
    closing = true;
    // From now on the slide overlay closes like any widget instead of asking us to close.
    slides->windowClosing();
}

void MainWindow::endSession()
{
    // Runs at most once, and not at all once closing has begun.
    if (closing || sessionEnding)
        return;
    sessionEnding = true;
    // A modal box or dialog would hold the quit inside its own loop; one that will not go
    // (it stays the active modal widget) is left to the quit of the event loops.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        // A modal widget still active after being told to go would loop forever, so the loop stops
        // at it.
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    // The close waits for the event loop, so the modal loops closed above unwind first; closeEvent
    // then sees sessionEnding and asks nothing.
    QTimer::singleShot(0, this, [this] {
        if (!closing)
            close();
    });
}

bool MainWindow::hasNoOpenTabs() const
{
    // Open tabs are counted as the TabItem children of the tab bar.
    return ui.tabBar->findChildren<TabItem *>().isEmpty();
}

void MainWindow::stopServices()
{
    // Unregistering sets hotKeysLetGo first, so a desktop grant that arrives afterwards grabs
    // nothing.
    unregisterHotKeys();
    timerWidget->closeTimer();
    slides->shutDown();
    recordingControl->shutDown();
    closeAllTabs();
    ui.cameraWidget->stopCamera();
    floatCamera->closeCamera();
    // Clipboard saving stops before the clipboard folder is emptied.
    stopClipboardSave();
    if (FileSystem::dirExists(clipboardDirPath()))
        FileSystem::clearDir(clipboardDirPath());
    // The pointer is cleared after deletion, so onUpgradeClicked does nothing afterwards.
    delete upgradeWidget;
    upgradeWidget = nullptr;
}

void MainWindow::startUpdaterIfWaiting()
{
    UpgradeWidget::startUpdaterIfWaiting(updaterProgram, processLauncher);
}

void MainWindow::quit()
{
    // The full quit: stop services, save settings, then start a waiting updater.
    stopServices();
    saveSettings();
    startUpdaterIfWaiting();
}

void MainWindow::emergencyCleanup()
{
    // Like quit, but the settings are not saved.
    stopServices();
    startUpdaterIfWaiting();
}

void MainWindow::cleanUpAfterCrash()
{
    emergencyCleanup();
}

void MainWindow::setProgressPercent(double value)
{
    // The value is a fraction: 0.37 shows "37%"; zero or less clears the label.
    ui.percentLabel->setText(value > 0 ? QString::number(qRound(value * 100)) + QStringLiteral("%")
                                       : QString());
}

void MainWindow::openTutorialPage()
{
    // Without a website address a message shows and no browser opens; otherwise the tutorial page
    // is appended to it.
    const QString site = websiteUrl();
    if (site.isEmpty()) {
        showMessage(QStringLiteral("未设置服务器地址，无法打开使用教程"));
        return;
    }
    QDesktopServices::openUrl(QUrl(site + QStringLiteral("/tutorial.html")));
}

void MainWindow::showAboutDialog()
{
    AboutUsDialog dialog;
    dialog.showVersion(appVersionText);
}

void MainWindow::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Activation also clears the clipboard's silence; the buttons and the recording are updated on
    // every state change.
    if (state == Qt::ApplicationActive)
        SystemClipboard::instance().forgetSilence();
    refreshClipboardButtons();
    recordingControl->notifyApplicationState(static_cast<int>(state));
}

void MainWindow::refreshClipboardButtons()
{
    // The buttons follow when the owner answers; one that does not leaves them off.
    SystemClipboard::instance().readFormats(this, [this](bool, const ClipboardContent &content) {
        // The boolean from readFormats is ignored. Opening from the clipboard needs a file with a
        // supported suffix; paste needs an image.
        toolBarPort->setOpenClipboardFileEnabled(
            FileSystem::clipboardHasOpenableFile(content, supportedFileSuffixes()));
        toolBarPort->setPasteEnabled(FileSystem::clipboardHasImage(content));
    });
}

void MainWindow::onSystemSuspended()
{
    // Only an ongoing recording is stopped, through the tool bar's stop button, with a message
    // shortly after.
    if (!isRecording())
        return;
    toolBarPort->clickRecordStop();
    showLater(QStringLiteral("系统进入睡眠/休眠，录屏自动中断退出"));
}

void MainWindow::showLater(const QString &text, const QString &toldMarker)
{
    // Text and marker are captured by value, and the timer is tied to this window, so it is
    // dropped if the window goes first.
    QTimer::singleShot(500, this, [this, text, toldMarker] {
        // Told is what reached the screen: a quit before this leaves it to the next start.
        if (!toldMarker.isEmpty())
            FileSystem::writeBytes(toldMarker, QByteArray());
        showMessage(text);
    });
}

// Hot keys ------------------------------------------------------------------------------

bool MainWindow::registerHotKey(const QString &keyText)
{
    // The result starts as Unavailable, so a missing grabber or a text that parses to no key
    // reports that.
    int modifiers = 0;
    int virtualKey = 0;
    parseHotKeyText(keyText, modifiers, virtualKey);
    lastGrabResult = HotKeyGrabber::Unavailable;
    if (!hotKeyGrabber || virtualKey == 0)
        return false;
    lastGrabResult = hotKeyGrabber->grab(modifiers, virtualKey);
    if (lastGrabResult != HotKeyGrabber::Grabbed)
        return false;
    // Text and key pair are appended together at the same index, which onSystemHotKey relies on.
    hotKeyTexts.append(keyText);
    hotKeyPairs.append({modifiers, virtualKey});
    return true;
}

QStringList MainWindow::hotKeyList()
{
    return {QStringLiteral("Ctrl+F1"), QStringLiteral("Ctrl+F2"), QStringLiteral("Alt+A")};
}

void MainWindow::registerHotKeys()
{
    // A desktop may ask the user before it gives the keys: the window goes on meanwhile.
    if (!hotKeyGrabber) {
        registerReadyHotKeys();
        return;
    }
    // The answer can arrive after stopServices; hotKeysLetGo then stops any grab.
    hotKeyGrabber->whenReady([this] {
        if (!hotKeysLetGo)
            registerReadyHotKeys();
    });
}

void MainWindow::registerReadyHotKeys()
{
    // failed gathers each key that could not be grabbed, as in "[Ctrl+F1][Alt+A]".
    QString failed;
    bool anyOccupied = false;
    bool anyRefused = false;
    for (const QString &text : hotKeyList()) {
        if (registerHotKey(text))
            continue;
        failed += QLatin1Char('[') + text + QLatin1Char(']');
        anyOccupied = anyOccupied || lastGrabResult == HotKeyGrabber::Occupied;
        anyRefused = anyRefused || lastGrabResult == HotKeyGrabber::Refused;
    }
    const QString focusOnly = QStringLiteral("仅在本窗口激活时可用");
    // The marker of a notice that is true of the desktop, not of this start: said once.
    QString toldMarker;
    hotKeyNoticeText.clear();
    // One notice at most, in this order: a key taken by another program, a desktop with shortcuts
    // inside the window only, a refusal, any other failure.
    if (anyOccupied) {
        hotKeyNoticeText =
            QStringLiteral("墨岚白板热键冲突：热键") + failed + QStringLiteral("被其它程序占用");
    } else if (hotKeysFocusOnly) {
        QString keys;
        // The focus-only notice lists all three keys, not just the failed ones.
        for (const QString &text : hotKeyList())
            keys += QLatin1Char('[') + text + QLatin1Char(']');
        hotKeyNoticeText = QStringLiteral("此桌面环境不支持全局热键，热键") + keys + focusOnly;
        toldMarker = hotKeyNoticeFilePath();
    } else if (anyRefused) {
        // Refused or unanswered: the window's own shortcuts still run them.
        hotKeyNoticeText = QStringLiteral("此桌面环境未授予全局热键，热键") + failed + focusOnly;
        toldMarker = hotKeyRefusalNoticeFilePath();
    } else if (!failed.isEmpty()) {
        // Without an X server nothing can be grabbed: that is no conflict with another program.
        hotKeyNoticeText =
            QStringLiteral("此桌面环境不支持全局热键，热键") + failed + QStringLiteral("不可用");
    }
    // Focus-only and refusal notices carry a marker file; once it exists they stay silent, while
    // the other two are shown at every start.
    if (!toldMarker.isEmpty() && FileSystem::fileExists(toldMarker))
        hotKeyNoticeText.clear();
    if (!hotKeyNoticeText.isEmpty())
        showLater(hotKeyNoticeText, toldMarker);
}

void MainWindow::unregisterHotKeys()
{
    // Set even without a grabber, so a late ready callback is always stopped.
    hotKeysLetGo = true;
    if (!hotKeyGrabber)
        return;
    for (const QPair<int, int> &pair : qAsConst(hotKeyPairs))
        hotKeyGrabber->ungrab(pair.first, pair.second);
}

void MainWindow::onSystemHotKey(int modifiers, int virtualKey)
{
    // The index of the pair in hotKeyPairs gives its text in hotKeyTexts; a pair never registered
    // is ignored.
    const int index = hotKeyPairs.indexOf({modifiers, virtualKey});
    if (index >= 0)
        runHotKeyAction(hotKeyTexts.at(index));
}

void MainWindow::runHotKeyAction(const QString &keyText)
{
    // Alt+A starts a screenshot without raising the window; only Ctrl+F1 and Ctrl+F2 raise it,
    // then start or stop recording.
    if (keyText == QLatin1String("Alt+A")) {
        startAreaScreenshot();
        return;
    }
    if (keyText != QLatin1String("Ctrl+F1") && keyText != QLatin1String("Ctrl+F2"))
        return;
    if (!isActiveWindow()) {
        activateWindow();
        raise();
    }
    if (keyText == QLatin1String("Ctrl+F1"))
        toolBarPort->clickRecordStart();
    else
        toolBarPort->clickRecordStop();
}

void MainWindow::startAreaScreenshot()
{
    recordingControl->startAreaScreenshot();
}

void MainWindow::handleShortcutKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The shortcut goes to the tool bar, with startAreaScreenshot as the screenshot action.
    runShortcutKey(*toolBarPort, key, modifiers, [this] { startAreaScreenshot(); });
}

// Recording, cameras, timer, upgrade --------------------------------------------------------

void MainWindow::onFloatCameraClicked()
{
    // The docked camera is hidden and stopped, with its buttons set to open enabled and close
    // disabled, so onFloatCameraClosed shows it closed.
    toolBarPort->setFloatCameraEnabled(false);
    ui.cameraWidget->hide();
    ui.openCameraButton->hide();
    ui.closeCameraButton->hide();
    ui.openCameraButton->setEnabled(true);
    ui.closeCameraButton->setEnabled(false);
    ui.cameraWidget->stopCamera();
    // Placed under its toolbar button the first time, where the user dragged it after that.
    auto *bar = qobject_cast<MainToolBar *>(toolBarPort->widget());
    // A null position means the camera was never placed; it goes one spacing unit below its
    // button, so a button with left 400 and bottom 60 and a unit of 8 gives (400, 69).
    if (floatCamera->position().isNull() && bar && bar->isVisible()) {
        const QRect button = bar->floatCameraButtonRect();
        floatCamera->setPosition(button.left(), button.bottom() + 1 + spacingUnit());
    }
    floatCamera->openCamera();
}

void MainWindow::onFloatCameraClosed()
{
    toolBarPort->setFloatCameraEnabled(true);
    ui.cameraWidget->show();
    ui.openCameraButton->show();
    ui.closeCameraButton->show();
    floatCamera->closeCamera();
}

void MainWindow::onTimerWidgetClosed()
{
    // Only a list of exactly three values, hours, minutes and seconds, replaces the stored ones.
    const QList<int> values = timerWidget->timeValues();
    if (values.size() == 3) {
        settings.timer_h = values.at(0);
        settings.timer_m = values.at(1);
        settings.timer_s = values.at(2);
    }
}

void MainWindow::onCountdownTimerClicked()
{
    timerWidget->showTimer(settings.timer_h, settings.timer_m, settings.timer_s);
}

void MainWindow::applyTimerSettings()
{
    // Reopens the timer with the stored hours, minutes and seconds.
    onCountdownTimerClicked();
}

void MainWindow::onUpgradeClicked()
{
    // After stopServices the widget is gone and nothing happens.
    if (!upgradeWidget)
        return;
    upgradeWidget->showNormal();
    upgradeWidget->startCheck();
}

void MainWindow::onStampChecked(const QString &name)
{
    // The name is kept in paintProperty whether or not the tab has a board; only a board from
    // editedBoard is asked to apply it.
    paintProperty->stampName = name;
    if (BoardEditing *board = editedBoard(currentTab))
        board->applyStamp();
}

void MainWindow::onStampTeacherPointerSeted(const QString &value)
{
    paintProperty->stampTeacherPointer = value;
    if (BoardEditing *board = editedBoard(currentTab))
        board->applyStampPointer();
}

void MainWindow::onBoardGridTypeChanged(int type)
{
    // The grid type applies only to non-PDF tabs with a canvas; the reset below only to PDF tabs.
    if (currentTab && currentTab->kind != DocumentKind::Pdf && currentTab->canvas)
        currentTab->canvas->setBoardGridType(type);
}

void MainWindow::onPdfResetClicked()
{
    if (currentTab && currentTab->kind == DocumentKind::Pdf && currentTab->pdfCanvas)
        currentTab->pdfCanvas->resetDocument();
}

void MainWindow::onAppSettingsClicked()
{
    openAppSettings();
}

void MainWindow::showPdfWriterDialog()
{
    // No current tab, no export dialog.
    if (!currentTab)
        return;
    PDFWriter writer(this, this);
    // An exported file is opened through openFilesFromArguments.
    writer.setFileOpener([this](const QString &path) { openFilesFromArguments({path}); });
    // The canvas exported follows the tab's kind.
    QWidget *canvas = currentTab->kind == DocumentKind::Pdf
                          ? static_cast<QWidget *>(currentTab->pdfCanvas)
                          : static_cast<QWidget *>(currentTab->canvas);
    // The next export from this tab starts in the folder chosen last.
    currentTab->folder =
        writer.exportPdf(currentTab->title, int(currentTab->kind), canvas, currentTab->folder);
}

// Slide shows -------------------------------------------------------------------------------

bool MainWindow::hasSlideShowTab() const
{
    // Tabs are found as the TabItem children of the tab bar; one slide show among them is enough.
    const QList<TabItem *> tabs = ui.tabBar->findChildren<TabItem *>();
    for (const TabItem *tab : tabs) {
        if (tab->kind == DocumentKind::SlideShow)
            return true;
    }
    return false;
}

void MainWindow::selectPaintTool()
{
    // The board takes the paint tool first, then the slide show is told the tool changed.
    dispatchCommand(BoardCommand::ApplyPaintTool);
    slides->toolChanged();
}
