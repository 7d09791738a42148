/*
 * Builds and lays out the main window. The constructor creates the widgets, actions, layouts and
 * helper objects. The setup methods later put them into layouts, size them from the ui metrics and
 * give them style sheets. The settings record is the state they share: loadSettings fills it from
 * the tool bar port, built-in defaults and the settings file; setupDocumentArea and
 * styleSlideOutlineCombos read it; saveSettings writes geometry, panel state and brushes back
 * before saving. Calls must keep an order: loadSettings before setupDocumentArea so the saved tool
 * strip position counts, and setupMainLayout before setupMenuAndPanels, because setupAppLogo
 * creates ui.appMenu, which setupTitleBarButtons then styles.
 */
#include "mainwindow/mainwindow.h"
#include "documents/slideoutlinecombo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "base/filesystem.h"
#include "base/globals.h"
#include "base/paths.h"
#include "base/uimetrics.h"
#include "base/windowsearch.h"
#include "camera/camerawidget.h"
#include "camera/floatcameradialog.h"
#include "canvas/canvas.h"
#include "drawing/paintproperty.h"
#include "mainwindow/edgeresizer.h"
#include "mainwindow/handoffwatch.h"
#include "mainwindow/recentfilescontroler.h"
#include "online/advertise.h"
#include "online/upgradewidget.h"
#include "platform/hotkeys.h"
#include "platform/portalhotkeygrabber.h"
#include "platform/screencapture.h"
#include "slideshow/remarkshower.h"
#include "timer/timerwidget.h"

// Makes the port that owns the main tool bar from the shared paint properties. When the port gives
// no widget, the constructor uses an empty QWidget in its place.
std::unique_ptr<ToolBarPort> createToolBarPort(PaintProperty *properties, QWidget *parent);

namespace {

// The application logo in the menu bar is drawn at a size of its own.
class LogoMenuStyle : public QProxyStyle
{
public:
    // iconSize is the pixel edge returned for small icons. The constructor passes two thirds of
    // the title bar height, e.g. a height of 36 gives 24.
    explicit LogoMenuStyle(int iconSize)
        : m_iconSize(iconSize)
    {}
    // Only PM_SmallIconSize is answered here, which is the metric the menu bar sizes its item
    // icons by. Every other metric, option and widget goes on unchanged to the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return m_iconSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_iconSize;
};

// Shorthand for the many whole numbers spliced into the style sheets below. With no unit appended,
// style sheets read them as pixels.
QString num(int value)
{
    return QString::number(value);
}

// A child widget paints no background of its own unless autoFillBackground is set. Without it, the
// Window colour put in the palette here would never show.
void fillWindow(QWidget *widget, const QColor &colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// Creates the data subfolders; one that cannot be made does not stop start-up.
void createDataSubfolders()
{
    // Each path comes from the base paths helpers. The folders are made here, late in
    // setupMenuAndPanels, and not in the constructor.
    const QString folders[] = {clipboardDirPath(),  configDirPath(), pptCacheDirPath(),
                               slideCacheDirPath(), stampDirPath(),  upgradeDirPath()};
    for (const QString &folder : folders) {
        // makeDir is called only for folders that do not exist yet. Its result is not checked.
        if (!FileSystem::dirExists(folder))
            FileSystem::makeDir(folder);
    }
}

} // namespace

// Creates the widgets, actions and helper objects and builds the hot-key grabber, but lays nothing
// out and applies no style. setupDocumentArea, setupMainLayout and setupMenuAndPanels do that
// later. Most widgets get this window as parent, so they are deleted with it even before they sit
// in a layout.
MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(appTitle);
    // No title bar from the window manager: the window draws its own. Window managers give
    // such a window no border either, so it resizes from its own edges.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint);
    // The grip along each edge is spacingUnit() pixels wide, but never less than 4. For example, a
    // unit of 3 gives 4 and a unit of 6 gives 6.
    new EdgeResizer(this, qMax(4, spacingUnit()));
    paintProperty = new PaintProperty(this);
    tabButtonGroup.setExclusive(true);
    processLauncher = UpgradeWidget::startDetached;
    updaterProgram = UpgradeWidget::defaultUpdaterProgram();
    QList<QPair<int, int>> hotKeys;
    // Each configured hot-key text becomes a pair of modifiers and virtual key, in the order
    // hotKeyList() returns them. Both values restart at 0 for each text, so nothing carries over
    // from the previous one.
    for (const QString &text : hotKeyList()) {
        int modifiers = 0;
        int virtualKey = 0;
        parseHotKeyText(text, modifiers, virtualKey);
        hotKeys.append({modifiers, virtualKey});
    }
    const bool wayland = ScreenCapture::isWaylandSession();
    // The grabber learns whether the session is Wayland and gets the parsed list. Each combination
    // it reports is routed to onSystemHotKey with its modifiers and virtual key.
    hotKeyGrabber = PortalHotKeyGrabber::create(
        wayland, [this](int modifiers, int virtualKey) { onSystemHotKey(modifiers, virtualKey); },
        hotKeys);
    // This is true only when all three hold: the session is Wayland, Qt itself runs on the xcb
    // platform plugin, and create() returned something other than a PortalHotKeyGrabber. A Wayland
    // session on the wayland plugin therefore gives false, whatever grabber was made.
    hotKeysFocusOnly = wayland && QGuiApplication::platformName() == QLatin1String("xcb") &&
                       !dynamic_cast<PortalHotKeyGrabber *>(hotKeyGrabber.get());

    // Layouts are made here without a parent. Each is owned by the widget or layout it is later
    // installed into by setLayout or addLayout in the setup methods.
    ui.titleBar = new QWidget(this);
    ui.titleBarLayout = new QHBoxLayout;
    ui.logoPanel = new QWidget(this);
    ui.tabBar = new QWidget(this);
    ui.tabBarLayout = new QHBoxLayout;
    ui.titleButtonPanel = new QWidget(this);
    ui.titleButtonLayout = new QHBoxLayout;
    ui.foldPanelButton = new QPushButton(this);
    ui.upgradeButton = new QPushButton(this);
    ui.minimizeButton = new QPushButton(this);
    ui.maximizeButton = new QPushButton(this);
    ui.closeButton = new QPushButton(this);
    ui.toolStrip = new QWidget(this);
    ui.toolStripLayout = new QHBoxLayout;
    ui.scrollLeftButton = new QPushButton(this);
    ui.toolBarScrollArea = new QScrollArea(this);
    // The port must exist before ui.mainToolBar is chosen. Because of the fallback, ui.mainToolBar
    // is never null for the scroll area and styling code in setupToolBarStrip.
    toolBarPort = createToolBarPort(paintProperty, this);
    ui.mainToolBar = toolBarPort->widget() ? toolBarPort->widget() : new QWidget(this);
    ui.scrollRightButton = new QPushButton(this);
    ui.remarkShower = new RemarkShower(this);
    ui.centralRow = new QWidget(this);
    ui.centralRowLayout = new QHBoxLayout;
    ui.documentWidget = new QWidget(this);
    ui.documentLayout = new QVBoxLayout;
    ui.sidePanel = new QWidget(this);
    ui.personalLayout = new QVBoxLayout;
    ui.bottomBar = new QWidget(this);
    ui.bottomBarLayout = new QHBoxLayout;
    ui.pageNavigationPanel = new QWidget(this);
    ui.pageNavigationLayout = new QHBoxLayout;
    ui.bottomSidePanel = new QWidget(this);
    ui.editTextLayout = new QHBoxLayout;
    ui.editPersonalTextButton = new QPushButton(this);
    ui.editPersonalTextButton->setObjectName(QStringLiteral("editPersonalTextButton"));
    ui.menuBar = new QMenuBar(this);
    // Kept inside the window so the bar can sit in the logo panel, instead of moving into a global
    // menu on platforms that have one.
    ui.menuBar->setNativeMenuBar(false);
    auto *logoStyle = new LogoMenuStyle(titleBarHeight() * 2 / 3);
    // QWidget::setStyle does not take ownership of the style. Parenting it to the menu bar deletes
    // it together with the bar.
    logoStyle->setParent(ui.menuBar);
    ui.menuBar->setStyle(logoStyle);
    ui.recentFilesMenu = new QMenu(QStringLiteral("最近打开的文件"), this);
    // The controller fills the recent files menu. saveSettings reads the list back from it through
    // files().
    recentFilesControler = new RecentFilesControler(ui.recentFilesMenu, this);

    ui.ratio16x9Action = new QAction(QIcon(QStringLiteral(":/icon/titlebar/16_9.png")),
                                     QStringLiteral("优化窗口尺寸(16:9)"), this);
    ui.ratio4x3Action = new QAction(QIcon(QStringLiteral(":/icon/titlebar/4_3.png")),
                                    QStringLiteral("优化窗口尺寸(4:3)"), this);
    ui.screenshotAction = new QAction(QStringLiteral("截屏"), this);
    ui.aboutAction = new QAction(QStringLiteral("关于我们"), this);
    ui.tutorialAction = new QAction(QStringLiteral("使用教程"), this);
    ui.exitAction = new QAction(QStringLiteral("退出"), this);

    ui.slideOutlineCombo = new SlideOutlineCombo(this);
    ui.pageCombo = new QComboBox(this);
    ui.pageSpinBox = new QSpinBox(this);
    ui.pageLabel = new QLabel(this);
    ui.auxLabelA = new QLabel(this);
    ui.prevPageButton = new QPushButton(this);
    ui.prevStepButton = new QPushButton(this);
    ui.nextStepButton = new QPushButton(this);
    ui.nextPageButton = new QPushButton(this);
    ui.auxLabelB = new QLabel(this);
    ui.percentLabel = new QLabel(this);
    ui.serverLinkButton = new QPushButton(this);
    ui.cameraWidget = new CameraWidget(this);
    ui.cameraButtonLayout = new QHBoxLayout;
    ui.openCameraButton = new QPushButton(this);
    ui.closeCameraButton = new QPushButton(this);
    ui.logoLayout = new QHBoxLayout;
    ui.personalLogoLabel = new QLabel(this);
    ui.personalTextLayout = new QHBoxLayout;
    ui.personalTextEdit = new QTextEdit(this);

    advertise = new Advertise(this);
    upgradeWidget = new UpgradeWidget(&appVersion, this);
    timerWidget = new TimerWidget(this);
    handOffWatch = new HandOffWatch(this);
    recordingControl = new RecordingController(*this, this);

    slides = new SlideShowDocument(*this, this);
    floatCamera = new FloatCameraDialog(this);
    // Screen grabs go through the desktopGrabber member. Its default grabs the primary screen.
    desktopGrabber = grabPrimaryScreen;
    // ScreenCapture keeps its screencast token in a file inside the config folder.
    ScreenCapture::setTokenFile(configDirPath() + QStringLiteral("/screencast-token"));
}

// The global is cleared only when it still points at this window, so destroying some other
// MainWindow leaves it alone.
MainWindow::~MainWindow()
{
    if (mainWindow == this)
        mainWindow = nullptr;
    stopClipboardSave();
    // A slide tab's overlay lies on that tab's widgets: it goes last, as our own child.
    slides->takeOverlayBack();
}

// A null port is replaced by a default ToolBarPort, so toolBarPort is never null. loadSettings,
// saveSettings and the setup methods call through it without checks.
void MainWindow::setToolBarPort(std::unique_ptr<ToolBarPort> port)
{
    toolBarPort = port ? std::move(port) : std::make_unique<ToolBarPort>();
}

// Replaces the grabber built in the constructor. The previous one is destroyed when the unique_ptr
// lets go of it.
void MainWindow::setHotKeyGrabber(std::unique_ptr<HotKeyGrabber> grabber)
{
    hotKeyGrabber = std::move(grabber);
}

// Brushes are numbered from 1 at the port, so index n holds brush n + 1. The settings file is
// loaded last, so any value it sets replaces both the port's brushes and the Documents folder
// default.
void MainWindow::loadSettings()
{
    for (int n = 0; n < 4; ++n) {
        PresetBrush &brush = settings.brushes[n];
        if (!toolBarPort->presetBrush(n + 1, brush.size, brush.forecolor, brush.backcolor)) {
            // The fields are given in the order foreground, background, size. For example, when
            // the port has no brush 2 (n = 1), it gets #ff0000 on #ffffff with size 3.
            static const PresetBrush defaults[4] = {
                {QStringLiteral("#000000"), QStringLiteral("#ffffff"), 2},
                {QStringLiteral("#ff0000"), QStringLiteral("#ffffff"), 3},
                {QStringLiteral("#3f48cc"), QStringLiteral("#ffffff"), 2},
                {QStringLiteral("#22b14c"), QStringLiteral("#ffffff"), 3}};
            brush = defaults[n];
        }
    }
    settings.avoutpath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    settingsfile::load(settings, appSettingsFilePath());
}

// Copies the live window state into settings, then writes the file. A failed write is reported as
// the last chance to save. The result is true only when the settings file and any unsaved personal
// text were both written.
bool MainWindow::saveSettings()
{
    const QRect frame = geometry();
    settings.winx = frame.x();
    settings.winy = frame.y();
    // A maximized window stores 0 for width and height but keeps its position. A normal 1280×720
    // window stores 1280 and 720.
    settings.winw = isMaximized() ? 0 : frame.width();
    settings.winh = isMaximized() ? 0 : frame.height();
    settings.showpersonal = !ui.sidePanel->isHidden();
    settings.remarkrospeed = ui.remarkShower->scrollSpeed();
    settings.recentfiles = recentFilesControler->files();
    for (int n = 0; n < 4; ++n) {
        PresetBrush &brush = settings.brushes[n];
        // The return value is ignored here. For a brush the port does not have, the fields keep
        // what loadSettings put in them.
        toolBarPort->presetBrush(n + 1, brush.size, brush.forecolor, brush.backcolor);
    }
    int error = 0;
    const bool saved = settingsfile::save(settings, appSettingsFilePath(), &error);
    if (!saved)
        tellNotSaved(QStringLiteral("设置"), error, true);
    // The left side is evaluated first, so unsaved personal text is written even when saving the
    // settings failed.
    return (!personalTextUnsaved || writePersonalText(true)) && saved;
}

// what names the thing that was not saved, and error is the errno-style code from the failed
// write. FileSystem::notSavedText turns both into the message.
void MainWindow::tellNotSaved(const QString &what, int error, bool lastChance)
{
    const QString text = FileSystem::notSavedText(what, error, lastChance);
    // Nobody is there to read a box while the session ends.
    if (sessionEnding || qApp->isSavingSession())
        qWarning().noquote() << text;
    else
        showMessage(text);
}

// Colours the bars and panels and assembles the window's rows from top to bottom: title bar,
// remark shower, central row and bottom bar, with the tool strip either under the title bar or at
// the very bottom. settings.toolbarpos must already be loaded for that choice to follow the saved
// setting.
void MainWindow::setupDocumentArea()
{
    fillWindow(ui.titleBar, whiteColor());
    fillWindow(ui.titleButtonPanel, whiteColor());
    ui.documentWidget->setObjectName(QStringLiteral("documentWidget"));
    // The object-name selector limits the background colour and the centred, non-repeating image
    // to this widget. Without it, the widgets placed inside would inherit the rule.
    ui.documentWidget->setStyleSheet(
        QStringLiteral("QWidget#documentWidget{background-color:") +
        documentBackgroundColor().name() +
        QStringLiteral(";background-image:url(:/icon/doc_bg.png);background-position:center;"
                       "background-repeat:no-repeat;}"));
    fillWindow(ui.sidePanel, lightPanelColor());
    fillWindow(ui.pageNavigationPanel, panelBackgroundColor());
    fillWindow(ui.bottomSidePanel, panelBackgroundColor());

    ui.logoPanel->setFixedWidth(narrowPanelWidth());
    // The title button panel, side panel and bottom side panel all take sidePanelWidth(). The
    // three right-hand panels therefore stay the same width, while the tab bar, document widget
    // and page navigation panel take what is left.
    ui.titleButtonPanel->setFixedWidth(sidePanelWidth());
    ui.titleBarLayout->setContentsMargins(0, 0, 0, 0);
    ui.titleBarLayout->setSpacing(0);
    ui.titleBarLayout->addWidget(ui.logoPanel);
    ui.titleBarLayout->addWidget(ui.tabBar);
    ui.titleBarLayout->addWidget(ui.titleButtonPanel);
    ui.titleBar->setLayout(ui.titleBarLayout);
    ui.titleBar->setFixedHeight(titleBarHeight());

    ui.documentLayout->setContentsMargins(0, 0, 0, 0);
    ui.documentLayout->setSpacing(0);
    ui.documentWidget->setLayout(ui.documentLayout);
    ui.documentWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui.sidePanel->setFixedWidth(sidePanelWidth());
    ui.centralRowLayout->setContentsMargins(0, 0, 0, 0);
    ui.centralRowLayout->setSpacing(0);
    ui.centralRowLayout->addWidget(ui.documentWidget);
    ui.centralRowLayout->addWidget(ui.sidePanel);
    ui.centralRow->setLayout(ui.centralRowLayout);

    ui.bottomSidePanel->setFixedWidth(sidePanelWidth());
    ui.bottomBarLayout->setContentsMargins(0, 0, 0, 0);
    ui.bottomBarLayout->setSpacing(0);
    ui.bottomBarLayout->addWidget(ui.pageNavigationPanel);
    ui.bottomBarLayout->addWidget(ui.bottomSidePanel);
    ui.bottomBar->setLayout(ui.bottomBarLayout);
    ui.bottomBar->setFixedHeight(barHeight());

    // The tool bar is reparented into the scroll area. Because setupToolBarStrip turns
    // widgetResizable off, the tool bar keeps its own width, and the area shows only the part that
    // fits.
    ui.toolBarScrollArea->setWidget(ui.mainToolBar);
    ui.toolStripLayout->setContentsMargins(0, 0, 0, 0);
    ui.toolStripLayout->setSpacing(0);
    ui.toolStripLayout->addWidget(ui.scrollLeftButton);
    ui.toolStripLayout->addWidget(ui.toolBarScrollArea);
    ui.toolStripLayout->addWidget(ui.scrollRightButton);
    ui.toolStrip->setLayout(ui.toolStripLayout);
    ui.toolStrip->setFixedHeight(toolStripHeight());

    ui.mainLayout = new QVBoxLayout;
    ui.mainLayout->setContentsMargins(0, 0, 0, 0);
    ui.mainLayout->setSpacing(0);
    ui.mainLayout->addWidget(ui.titleBar);
    // When toolbarpos is set, the strip goes right under the title bar. Otherwise it is added
    // after the bottom bar, as the window's last row.
    if (settings.toolbarpos)
        ui.mainLayout->addWidget(ui.toolStrip);
    ui.mainLayout->addWidget(ui.remarkShower);
    ui.mainLayout->addWidget(ui.centralRow);
    ui.mainLayout->addWidget(ui.bottomBar);
    if (!settings.toolbarpos)
        ui.mainLayout->addWidget(ui.toolStrip);
    setLayout(ui.mainLayout);
}

// setupAppLogo runs first and creates ui.appMenu. The port then builds its own layouts, and the
// page navigation row and side panels are filled.
void MainWindow::setupMainLayout()
{
    setupAppLogo();
    toolBarPort->buildLayouts();
    const int u = spacingUnit();

    ui.pageNavigationLayout->setContentsMargins(2 * u, 0, 2 * u, 0);
    ui.pageNavigationLayout->setSpacing(2 * u);
    ui.pageNavigationLayout->setAlignment(Qt::AlignVCenter);
    // The array order is the left-to-right order of the navigation row. setupPageNavigation later
    // hides most of these widgets until they are needed.
    QWidget *row[] = {ui.slideOutlineCombo, ui.pageCombo,      ui.pageSpinBox,
                      ui.pageLabel,         ui.auxLabelA,      ui.prevPageButton,
                      ui.prevStepButton,    ui.nextStepButton, ui.nextPageButton,
                      ui.auxLabelB,         ui.percentLabel,   ui.serverLinkButton};
    for (QWidget *widget : row)
        ui.pageNavigationLayout->addWidget(widget);
    ui.pageNavigationPanel->setLayout(ui.pageNavigationLayout);

    ui.cameraButtonLayout->setContentsMargins(0, 2 * u, 0, 2 * u);
    ui.cameraButtonLayout->setSpacing(0);
    // Three equal stretches share the spare width, so the two camera buttons sit evenly spaced in
    // the row rather than packed at one side.
    ui.cameraButtonLayout->addStretch();
    ui.cameraButtonLayout->addWidget(ui.openCameraButton);
    ui.cameraButtonLayout->addStretch();
    ui.cameraButtonLayout->addWidget(ui.closeCameraButton);
    ui.cameraButtonLayout->addStretch();
    ui.logoLayout->setContentsMargins(0, 3 * u, 0, u);
    ui.logoLayout->setSpacing(0);
    ui.logoLayout->addStretch();
    ui.logoLayout->addWidget(ui.personalLogoLabel);
    ui.logoLayout->addStretch();
    ui.personalTextLayout->setContentsMargins(u, u, u, u);
    ui.personalTextLayout->setSpacing(0);
    ui.personalTextLayout->addWidget(ui.personalTextEdit);
    ui.personalLayout->setContentsMargins(0, 0, 0, 0);
    ui.personalLayout->setSpacing(0);
    ui.personalLayout->addWidget(ui.cameraWidget);
    ui.personalLayout->addLayout(ui.cameraButtonLayout);
    ui.personalLayout->addLayout(ui.logoLayout);
    ui.personalLayout->addLayout(ui.personalTextLayout);
    ui.sidePanel->setLayout(ui.personalLayout);

    ui.editTextLayout->setContentsMargins(0, 0, 0, 0);
    ui.editTextLayout->setSpacing(0);
    ui.editTextLayout->addWidget(ui.editPersonalTextButton);
    ui.bottomSidePanel->setLayout(ui.editTextLayout);
}

// Gives the menu bar its single menu, drawn as the logo icon, and centres the bar in the logo
// panel. It also prepares the tab bar and the row of window buttons.
void MainWindow::setupAppLogo()
{
    ui.appMenu = ui.menuBar->addMenu(QIcon(QStringLiteral(":/icon/titlebar/applogo.png")),
                                     QStringLiteral("文件"));
    ui.appMenu->addMenu(ui.recentFilesMenu);
    ui.appMenu->addAction(ui.ratio16x9Action);
    ui.appMenu->addAction(ui.ratio4x3Action);
    ui.appMenu->addSeparator();
    ui.appMenu->addAction(ui.screenshotAction);
    ui.appMenu->addSeparator();
    ui.appMenu->addAction(ui.aboutAction);
    ui.appMenu->addAction(ui.tutorialAction);
    ui.appMenu->addSeparator();
    ui.appMenu->addAction(ui.exitAction);

    auto *menuLayout = new QHBoxLayout;
    menuLayout->setAlignment(Qt::AlignVCenter);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    menuLayout->addStretch();
    menuLayout->addWidget(ui.menuBar);
    menuLayout->addStretch();
    ui.logoPanel->setLayout(menuLayout);

    ui.tabBarLayout->setContentsMargins(0, 0, 0, 0);
    // The gap between tabs is half a spacing unit rounded up; a unit of 5 gives 3.
    ui.tabBarLayout->setSpacing(static_cast<int>(std::ceil(spacingUnit() * 0.5)));
    // Left alignment keeps the tabs gathered at the left of the bar, whatever the bar's width.
    ui.tabBarLayout->setAlignment(Qt::AlignLeft);
    ui.tabBar->setLayout(ui.tabBarLayout);

    ui.titleButtonLayout->setContentsMargins(0, 0, 0, 0);
    ui.titleButtonLayout->setSpacing(0);
    // The list order is the right-hand order on screen, ending with the close button at the far
    // right.
    for (QPushButton *button : {ui.foldPanelButton, ui.upgradeButton, ui.minimizeButton,
                                ui.maximizeButton, ui.closeButton})
        ui.titleButtonLayout->addWidget(button);
    ui.titleButtonPanel->setLayout(ui.titleButtonLayout);
}

// The order of steps is needed: setupTitleBarButtons styles ui.appMenu, which setupMainLayout must
// already have created, so calling this first would dereference a null menu.
void MainWindow::setupMenuAndPanels()
{
    setupTitleBarButtons();
    setupToolBarStrip();
    setupPageNavigation();
    setupPersonalPanel();
    setupPersonalTextEditButton();
    createDataSubfolders();
}

// Sets shortcuts and styles the menu. Then, through one table, it gives each window button its
// height, icon, tip and style sheet. The logo panel and buttons never grow taller than the title
// bar.
void MainWindow::setupTitleBarButtons()
{
    const int h = titleBarHeight();
    const int u = spacingUnit();
    ui.screenshotAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    ui.exitAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    ui.menuBar->setStyleSheet(
        QStringLiteral("QMenuBar::item{background-color:transparent;}"
                       "QMenuBar::item:selected{background-color:#f6f6f6;}"));
    ui.menuBar->setToolTip(QStringLiteral("墨岚白板 菜单项"));
    ui.logoPanel->setMaximumHeight(h);
    // The bar itself stays out of sight: only the logo shows.
    ui.logoPanel->setStyleSheet(QStringLiteral("QMenuBar{background-color:transparent;border:0;}"));
    // The menu's padding and item height come from the ui metrics. For example, a button size of
    // 40 with a unit of 5 gives items 40 - 4 × 5 = 20 pixels high.
    ui.appMenu->setStyleSheet(QStringLiteral("QMenu{padding:") + num(u) +
                              QStringLiteral(";background-color:") + menuBackgroundColor().name() +
                              QStringLiteral(";border:1 solid ") + borderColor().name() +
                              QStringLiteral(";}QMenu::item{padding:") + num(2 * u) +
                              QStringLiteral(";;height:") + num(titleBarButtonSize() - 4 * u) +
                              QStringLiteral(";}QMenu::item:selected{background-color:") +
                              hoverBackgroundColor().name() + QStringLiteral(";}"));

    const QString small = QStringLiteral(
        "QPushButton{background-color:transparent;font-size:7pt;}"
        "QPushButton:hover{background-color:#eeeeee;border:0;}");
    const QString plain = QStringLiteral(
        "QPushButton{background-color:transparent;}"
        "QPushButton:hover{background-color:#eeeeee;border:0;}");
    // The fold and upgrade buttons use the small font style, and the minimize and maximize buttons
    // use the plain one. Only the close button turns a strong red on hover.
    const struct
    {
        QPushButton *button;
        const char *icon;
        QString tip;
        QString style;
    } buttons[] = {
        {ui.foldPanelButton, ":/icon/titlebar/foldpersonal.png", QStringLiteral("隐藏"), small},
        {ui.upgradeButton, ":/icon/titlebar/upgrade.png", QStringLiteral("检测升级墨岚白板"),
         small},
        {ui.minimizeButton, ":/icon/titlebar/appmini.png", QStringLiteral("最小化"), plain},
        {ui.maximizeButton, ":/icon/titlebar/appnormal.png", QStringLiteral("还原"), plain},
        {ui.closeButton, ":/icon/titlebar/appclose.png", QStringLiteral("关闭窗口"),
         QStringLiteral("QPushButton{background-color:transparent;}"
                        "QPushButton:hover{background-color:#e81123;border:0;}")},
    };
    // Without a border rule the desktop style paints the transparent buttons black.
    ui.titleButtonPanel->setStyleSheet(QStringLiteral("QPushButton{border:0;}"));
    for (const auto &entry : buttons) {
        entry.button->setMaximumHeight(h);
        entry.button->setIcon(QIcon(QLatin1String(entry.icon)));
        // Each icon is half the title bar height square; a bar of 36 gives 18×18.
        entry.button->setIconSize(QSize(h / 2, h / 2));
        entry.button->setToolTip(entry.tip);
        entry.button->setStyleSheet(entry.style);
    }
}

// The scroll area and tool bar get the strip's height. The scroll bars are turned off and the two
// arrow buttons start hidden. completeSetup is called only after all sizing and styling, so the
// port sees the finished strip.
void MainWindow::setupToolBarStrip()
{
    const int H = toolStripHeight();
    const int b = titleBarButtonSize();
    ui.toolBarScrollArea->setFixedHeight(H);
    ui.toolBarScrollArea->setFrameShape(QFrame::NoFrame);
    // With resizing off, the scroll area does not squeeze or stretch the tool bar to its own
    // width. A bar wider than the area keeps its full width.
    ui.toolBarScrollArea->setWidgetResizable(false);
    ui.toolBarScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.toolBarScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.toolBarScrollArea->setStyleSheet(QStringLiteral("QScrollArea{background-color:") +
                                        panelBackgroundColor().name() + QStringLiteral(";}"));
    const QString arrowStyle = QStringLiteral("QPushButton{background-color:") +
                               stripBackgroundColor().name() +
                               QStringLiteral(
                                   ";border:0;border-style:none;}"
                                   "QPushButton:hover{background-color:") +
                               hoverBackgroundColor().name() + QStringLiteral(";}");
    // Each arrow button is half a title-bar button wide and as tall as the strip.
    ui.scrollLeftButton->setFixedSize(b / 2, H);
    ui.scrollLeftButton->setIcon(QIcon(QStringLiteral(":/icon/direction/left.png")));
    ui.scrollLeftButton->setStyleSheet(arrowStyle);
    ui.scrollRightButton->setFixedSize(b / 2, H);
    ui.scrollRightButton->setIcon(QIcon(QStringLiteral(":/icon/direction/right.png")));
    ui.scrollRightButton->setStyleSheet(arrowStyle);
    ui.scrollLeftButton->hide();
    ui.scrollRightButton->hide();
    ui.mainToolBar->setFixedHeight(H);
    ui.mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    // The type selector matches only a widget of class MainToolBar with this object name. The
    // empty QWidget used when the port has no widget keeps its default background.
    ui.mainToolBar->setStyleSheet(QStringLiteral("MainToolBar#mainToolBar{background-color:") +
                                  panelBackgroundColor().name() + QStringLiteral(";}"));
    toolBarPort->completeSetup();
}

// W is a tenth of the screen width left after the side and narrow panels, rounded up. h is three
// quarters of the bar height, rounded up. For example, 1920 - 300 - 60 gives W = 156, and a bar of
// 40 gives h = 30.
void MainWindow::setupPageNavigation()
{
    const int u = spacingUnit();
    const int W = static_cast<int>(
        std::ceil((availableScreenWidth() - sidePanelWidth() - narrowPanelWidth()) / 10.0));
    const int h = static_cast<int>(std::ceil(barHeight() * 0.75));

    ui.slideOutlineCombo->setContentsMargins(0, 0, 0, 0);
    ui.slideOutlineCombo->setToolTip(QStringLiteral("幻灯片大纲 快速跳转"));
    ui.slideOutlineCombo->setFixedSize(W + 6 * u, h);
    ui.slideOutlineCombo->setView(new QListView(ui.slideOutlineCombo));
    // The thumbnails keep the ratio 190:115. A width of 156 gives 156 × 115 / 190 = 94 in integer
    // division.
    ui.slideOutlineCombo->setIconSize(QSize(W, W * 115 / 190));
    ui.slideOutlineCombo->hide();

    // A radius of half of h on an h×h button draws the page and step buttons as circles.
    const QString roundStyle = QStringLiteral("QPushButton{color:#666;background-color:") +
                               stripBackgroundColor().name() + QStringLiteral(";border-radius:") +
                               num(h / 2) +
                               QStringLiteral(";}QPushButton:hover{background-color:") +
                               hoverBackgroundColor().name() + QStringLiteral(";}");
    const struct
    {
        QPushButton *button;
        const char *text;
        QString tip;
    } pageButtons[] = {{ui.prevPageButton, "<<", QStringLiteral("上一页")},
                       {ui.prevStepButton, "<", QStringLiteral("上一步")},
                       {ui.nextStepButton, ">", QStringLiteral("下一步")},
                       {ui.nextPageButton, ">>", QStringLiteral("下一页")}};
    for (const auto &entry : pageButtons) {
        entry.button->setText(QLatin1String(entry.text));
        entry.button->setToolTip(entry.tip);
        entry.button->setFixedSize(h, h);
        entry.button->setStyleSheet(roundStyle);
        entry.button->hide();
    }

    ui.pageCombo->setToolTip(QStringLiteral("目录"));
    ui.pageCombo->setFixedSize(5 * h, h);
    ui.pageCombo->setView(new QListView(ui.pageCombo));
    ui.pageCombo->setMaxVisibleItems(20);
    ui.pageCombo->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item{margin:") +
                                num(u) +
                                QStringLiteral(";}QComboBox QAbstractScrollArea "
                                               "QScrollBar:vertical{width:") +
                                num(3 * u) + QStringLiteral(";}"));
    ui.pageCombo->hide();

    // The spin box is one and a half times h wide, rounded down (30 gives 45). Its up and down
    // buttons are styled to zero width, so only the number field shows.
    ui.pageSpinBox->setFixedSize(static_cast<int>(std::floor(1.5 * h)), h);
    ui.pageSpinBox->setToolTip(QStringLiteral("跳转到(Enter)"));
    ui.pageSpinBox->setAlignment(Qt::AlignCenter);
    ui.pageSpinBox->setStyleSheet(QStringLiteral("QSpinBox{color:#666;background-color:transparent;"
                                                 "border:1 solid ") +
                                  borderColor().name() +
                                  QStringLiteral(";}QSpinBox::up-button{width:0;}"
                                                 "QSpinBox::down-button{width:0;}"));
    ui.pageSpinBox->hide();

    const QString labelStyle = QStringLiteral("color:#666;");
    ui.pageLabel->setStyleSheet(labelStyle);
    ui.pageLabel->setFixedSize(static_cast<int>(std::floor(1.5 * h)), h);
    ui.pageLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.auxLabelA->setStyleSheet(labelStyle);
    ui.auxLabelA->setFixedHeight(h);
    ui.auxLabelA->setAlignment(Qt::AlignCenter);
    ui.auxLabelB->setStyleSheet(labelStyle);
    ui.auxLabelB->setFixedHeight(h);
    ui.auxLabelB->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.percentLabel->setStyleSheet(labelStyle);
    ui.percentLabel->setFixedSize(3 * h, h);
    ui.percentLabel->setAlignment(Qt::AlignCenter);

    ui.serverLinkButton->setFixedSize(h, h);
    // Puts the server link button into state 0 before anything else can change it.
    setServerLinkState(0);
}

// P is the side panel's current width when it is shown and already has one. Otherwise it is
// sidePanelWidth(). The camera view is P/2 high and the logo label is P × P/3, e.g. P = 300 gives
// 150 and 300×100.
void MainWindow::setupPersonalPanel()
{
    const int P = ui.sidePanel->width() > 0 && !ui.sidePanel->isHidden() ? ui.sidePanel->width()
                                                                         : sidePanelWidth();
    const int b = titleBarButtonSize();
    const int u = spacingUnit();
    ui.cameraWidget->setFixedHeight(P / 2);
    ui.cameraWidget->probeDefaultCamera(P);

    const QString cameraStyle = QStringLiteral(
                                    "QPushButton{background-color:transparent;"
                                    "border-width:0px;border-style:none;}"
                                    "QPushButton:hover{background-color:") +
                                hoverBackgroundColor().name() +
                                QStringLiteral(";}QPushButton:checked{background-color:") +
                                checkedBackgroundColor().name() + QStringLiteral(";}");
    ui.openCameraButton->setToolTip(QStringLiteral("打开摄像头"));
    ui.openCameraButton->setFixedSize(b, b);
    ui.openCameraButton->setIcon(QIcon(QStringLiteral(":/icon/personal/opencamera.png")));
    ui.openCameraButton->setStyleSheet(cameraStyle);
    ui.closeCameraButton->setToolTip(QStringLiteral("关闭摄像头"));
    ui.closeCameraButton->setFixedSize(b, b);
    ui.closeCameraButton->setIcon(QIcon(QStringLiteral(":/icon/personal/closecamera.png")));
    ui.closeCameraButton->setStyleSheet(cameraStyle);
    // Only the open button starts enabled.
    ui.closeCameraButton->setEnabled(false);
    ui.openCameraButton->setIconSize(QSize(b * 2 / 3, b * 2 / 3));
    ui.closeCameraButton->setIconSize(QSize(b * 2 / 3, b * 2 / 3));

    ui.personalLogoLabel->setFixedSize(P, P / 3);
    ui.personalLogoLabel->setToolTip(QStringLiteral("点击更改图片"));
    ui.personalLogoLabel->setAlignment(Qt::AlignCenter);

    ui.personalTextEdit->setToolTip(QStringLiteral("自定义文本内容，可点击下方编辑按钮修改"));
    // NoFocus lets the text edit show its content without taking keyboard focus when clicked.
    ui.personalTextEdit->setFocusPolicy(Qt::NoFocus);
    ui.personalTextEdit->setContentsMargins(u, u, u, u);
    ui.personalTextEdit->setStyleSheet(
        QStringLiteral("QTextEdit{font-size:9pt;color:#666;"
                       "background-color:transparent;border:0;}"));
}

// c matches the page navigation size h: three quarters of the bar height, rounded up. The icon
// fills the whole c×c button.
void MainWindow::setupPersonalTextEditButton()
{
    const int c = static_cast<int>(std::ceil(barHeight() * 0.75));
    ui.editPersonalTextButton->setFixedSize(c, c);
    ui.editPersonalTextButton->setToolTip(QStringLiteral("点击编辑文本内容"));
    ui.editPersonalTextButton->setIconSize(QSize(c, c));
    ui.editPersonalTextButton->setIcon(QIcon(QStringLiteral(":/icon/personal/editpersonal.png")));
    ui.editPersonalTextButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color:transparent;"
                       "border-width:0px;border-style:none;}"
                       "QPushButton:hover{background-color:") +
        hoverBackgroundColor().name() + QStringLiteral(";}"));
}

// The focus chain is circular and ends back at this window, which stops the walk. The null check
// stops it too if the chain breaks. The spin box is given ClickFocus only after the loop, which
// would otherwise overwrite it, so page numbers can still be typed. The window itself takes
// StrongFocus.
void MainWindow::disableFocusInChildren()
{
    QWidget *widget = nextInFocusChain();
    while (widget && widget != this) {
        widget->setFocusPolicy(Qt::NoFocus);
        widget = widget->nextInFocusChain();
    }
    toolBarPort->setNoFocusPolicy();
    ui.pageSpinBox->setFocusPolicy(Qt::ClickFocus);
    setFocusPolicy(Qt::StrongFocus);
}

// Lays out the slide outline popup either as a vertical list or as one horizontal row of
// thumbnails, following settings.verticalthumb. Nothing happens unless the combo's view is a
// QListView, as setupPageNavigation installs.
void MainWindow::styleSlideOutlineCombos()
{
    const int u = spacingUnit();
    auto *view = qobject_cast<QListView *>(ui.slideOutlineCombo->view());
    if (!view)
        return;
    // The popup is the view's top-level window, and its size is what the horizontal layout fixes.
    QWidget *popup = view->window();
    const QString itemRules =
        QStringLiteral("QComboBox QAbstractItemView::item{margin:") + num(u) +
        QStringLiteral(
            ";border:1px solid #c6c6c6;}QComboBox QAbstractItemView::item:selected{"
            "border:1px solid orange;}QComboBox QAbstractItemView::item:hover{"
            "border:1px solid orange;}");
    if (settings.verticalthumb) {
        view->setFlow(QListView::TopToBottom);
        // The horizontal branch fixes the popup's size. The limits are reset to the full range
        // here so that switching back to vertical lets the popup size itself again.
        popup->setMinimumSize(0, 0);
        popup->setMaximumSize(16777215, 16777215);
        // At most six thumbnails show at once before the vertical scroll bar is needed.
        ui.slideOutlineCombo->setMaxVisibleItems(6);
        ui.slideOutlineCombo->setStyleSheet(
            itemRules + QStringLiteral("QComboBox QAbstractScrollArea QScrollBar:vertical{width:") +
            num(2 * u) + QStringLiteral(";}"));
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        const QSize icon = ui.slideOutlineCombo->iconSize();
        view->setFlow(QListView::LeftToRight);
        // The width has room for six thumbnails plus margins, and the height for one row. For
        // example, u = 5 and a 156×94 icon give 120 + 936 = 1056 by 94 + 30 = 124.
        popup->setFixedWidth(24 * u + 6 * icon.width());
        popup->setFixedHeight(icon.height() + 6 * u);
        ui.slideOutlineCombo->setStyleSheet(
            itemRules +
            QStringLiteral("QComboBox QAbstractScrollArea QScrollBar:horizontal{height:") +
            num(2 * u) + QStringLiteral(";}"));
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // Per-pixel scrolling applies in both layouts and moves smoothly through large thumbnails
    // instead of jumping one whole item at a time.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}
