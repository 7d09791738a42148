/*
 * Builds a scrolling settings page from grouped widgets, fills it from an AppSettings record, runs
 * it modally and copies the widgets back into the record only when the user confirms. run adds a
 * write of the record to the settings file after a confirmed edit. Messages, colour choice, folder
 * and file choice and the desktop picture go through replaceable function members that the
 * constructor points at MainWindow, QFileDialog and QScreen. edit fills brushColors, recordArea,
 * recordAreaType, watermarkPixmap, loadedOutputFolder and desktopSnapshot before exec; the slots
 * change them while the dialog is open, and edit reads them back after exec.
 */
#include "mainwindow/appsettingsdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

#include "base/appsettings.h"
#include "base/filesystem.h"
#include "base/paths.h"
#include "base/recordarea.h"
#include "base/uimetrics.h"
#include "mainwindow/mainwindow.h"
#include "platform/picturereader.h"
#include "platform/screencapture.h"
#include "recording/desktopareaselecter.h"

namespace {

// A Qt resource path. It is shown on the picture button when no picture is chosen, while
// watermarkPixmap stays null, so tryAccept still asks for a picture.
const char *const defaultWatermark = ":/icon/appsettings/defaultwatermark.png";

// Rounds up so that sizes taken from fractional multiples of u never shrink; for example u = 25
// gives 2.5 * u = 62.5, which becomes 63.
int ceilInt(double x)
{
    return qCeil(x);
}

// Selects index value when it lies in 0..count-1, else 0.
void selectInRange(QComboBox *combo, int value)
{
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : 0);
}

int indexInRange(const QComboBox *combo)
{
    // currentIndex is -1 on an empty combo or one with nothing selected, so the getters return 0
    // instead of -1.
    const int i = combo->currentIndex();
    return i >= 0 && i < combo->count() ? i : 0;
}

// A button with no text; its colour comes later from colorButtonStyle.
QPushButton *colorTitleButton(QWidget *parent)
{
    return new QPushButton(parent);
}

} // namespace

// The leading :: picks the free watermarkFilePath() from the included headers rather than the
// member of the same name, which would only return the still-empty watermarkPath.
AppSettingsDialog::AppSettingsDialog(QWidget *parent)
    : QDialog(parent)
    , ownerWindow(parent)
    , watermarkPath(::watermarkFilePath())
{
    // Every widget starts as a child of the dialog, so Qt owns and deletes it; the layouts in
    // buildLayout then move each one under its group box.
    toolbarGroup = new QGroupBox(this);
    toolbarTopRadio = new QRadioButton(this);
    toolbarBottomRadio = new QRadioButton(this);
    notesGroup = new QGroupBox(this);
    showNotesCheck = new QCheckBox(this);
    notesFontLabel = new QLabel(this);
    notesFontCombo = new QComboBox(this);
    slidesGroup = new QGroupBox(this);
    pptStepCheck = new QCheckBox(this);
    horizontalThumbRadio = new QRadioButton(this);
    verticalThumbRadio = new QRadioButton(this);
    brushGroup = new QGroupBox(this);
    for (int n = 0; n < 4; ++n) {
        brushLabel[n] = new QLabel(this);
        brushForeButton[n] = colorTitleButton(this);
        brushBackButton[n] = colorTitleButton(this);
        brushSizeCombo[n] = new QComboBox(this);
    }
    cleanGroup = new QGroupBox(this);
    cleanNoticeCheck = new QCheckBox(this);
    recordGroup = new QGroupBox(this);
    outputFolderLabel = new QLabel(this);
    outputFolderEdit = new QLineEdit(this);
    outputFolderButton = new QPushButton(this);
    audioLabel = new QLabel(this);
    audioCombo = new QComboBox(this);
    areaLabel = new QLabel(this);
    areaCombo = new QComboBox(this);
    videoLabel = new QLabel(this);
    videoCombo = new QComboBox(this);
    watermarkTypeLabel = new QLabel(this);
    watermarkTypeCombo = new QComboBox(this);
    watermarkImageLabel = new QLabel(this);
    watermarkImageButton = new QPushButton(this);
    pageWidget = new QWidget(this);
    settingsScrollArea = new QScrollArea(this);
    okButton = new QPushButton(this);
    cancelButton = new QPushButton(this);
    thumbGroup = new QButtonGroup(this);
    // One selector serves every area choice; its selectedOver signal is connected in
    // connectWidgets.
    recordAreaSelecter = new DesktopAreaSelecter(this);

    // When the owner is not a MainWindow, for example a null parent, the message is dropped.
    messageShower = [this](const QString &text) {
        if (auto *w = dynamic_cast<MainWindow *>(ownerWindow))
            w->showMessage(text);
    };
    // An empty string means no colour was chosen; pickBrushColor then leaves the brush as it was.
    colorPicker = [this](const QString &title, const QString &color) {
        if (auto *w = dynamic_cast<MainWindow *>(ownerWindow))
            return w->pickColor(title, color, QString());
        return QString();
    };
    // DontResolveSymlinks keeps a linked folder under the path the user picked. Cancelling returns
    // an empty string.
    folderPicker = [this] {
        return QFileDialog::getExistingDirectory(
            this, tr("修改输出文件夹"), QString(),
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    };
    watermarkPicker = [this] {
        // Only PNG files are offered; cancelling returns an empty string.
        return QFileDialog::getOpenFileName(this, tr("选择水印图片"), QString(), tr("PNG (*.png)"));
    };
    screenGrabber = [] {
        // On Wayland the desktop's portal gives the picture, and may ask the user for it: not
        // at every opening of the settings, only when the area selector needs it (a null
        // picture makes the selector take one).
        if (ScreenCapture::isWaylandSession())
            return QPixmap();
        QScreen *screen = QGuiApplication::primaryScreen();
        // primaryScreen can be null when no screen is attached. grabWindow(0) grabs the whole
        // screen.
        return screen ? screen->grabWindow(0) : QPixmap();
    };

    // buildLayout, setupTexts and connectWidgets run in that order, and each uses widgets created
    // above. edit depends on the combo items that setupTexts adds, because it selects stored
    // values by index or text.
    buildLayout();
    setupTexts();
    connectWidgets();
}

QList<QComboBox *> AppSettingsDialog::combos() const
{
    // The nine combos get their list view and style in setupTexts and the wheel filter in
    // connectWidgets, and eventFilter looks them up here. A combo added to this list gets all
    // three.
    return {notesFontCombo,    brushSizeCombo[0], brushSizeCombo[1],
            brushSizeCombo[2], brushSizeCombo[3], audioCombo,
            areaCombo,         videoCombo,        watermarkTypeCombo};
}

void AppSettingsDialog::setupTexts()
{
    // All sizes derive from the title-bar button size u. For example, u = 30 gives labels 75 wide
    // and the notes check box 150 wide.
    const int u = titleBarButtonSize();
    const int s = spacingUnit();
    const int labelWidth = ceilInt(2.5 * u);
    setWindowTitle(tr("设置"));

    toolbarGroup->setTitle(tr("工具栏位置设置"));
    toolbarTopRadio->setText(tr("工具栏位于窗口上方（默认）"));
    toolbarBottomRadio->setText(tr("工具栏位于窗口下方"));
    notesGroup->setTitle(tr("备注栏设置"));
    showNotesCheck->setText(tr("显示备注栏"));
    showNotesCheck->setFixedWidth(2 * labelWidth);
    notesFontLabel->setText(tr("字体大小"));
    notesFontLabel->setFixedSize(labelWidth, u);
    notesFontLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The items are the font sizes as text. edit selects by text, so a stored size outside 8..14
    // matches no item and leaves the previous selection, which is then saved on confirm.
    for (int size = 8; size <= 14; ++size)
        notesFontCombo->addItem(QString::number(size));
    notesFontCombo->setFixedSize(2 * u, u);
    notesFontCombo->setToolTip(tr("备注栏字体大小"));
    slidesGroup->setTitle(tr("幻灯片设置"));
    pptStepCheck->setText(tr("显示 上一步/下一步 快捷按钮"));
    horizontalThumbRadio->setText(tr("水平显示缩略图列表"));
    verticalThumbRadio->setText(tr("竖直显示缩略图列表（默认）"));
    verticalThumbRadio->setChecked(true);
    brushGroup->setTitle(tr("预设画刷设置"));
    for (int n = 0; n < 4; ++n) {
        // The label shows brushes numbered from 1, while the arrays count from 0.
        const QString number = QString::number(n + 1);
        brushLabel[n]->setText(tr("预设画刷#") + number);
        brushLabel[n]->setFixedSize(labelWidth, u);
        brushForeButton[n]->setFixedSize(ceilInt(1.5 * u), u);
        brushForeButton[n]->setToolTip(tr("预设画刷") + number + tr(" 前景色"));
        brushBackButton[n]->setFixedSize(ceilInt(1.5 * u), u);
        brushBackButton[n]->setToolTip(tr("预设画刷") + number + tr(" 背景色"));
        // As with the font sizes, edit matches a stored width against these texts, and a width
        // that is not listed leaves the previous selection.
        for (const char *size : {"2", "3", "5", "7", "9"})
            brushSizeCombo[n]->addItem(QString::fromLatin1(size));
        brushSizeCombo[n]->setFixedSize(2 * u, u);
        brushSizeCombo[n]->setToolTip(tr("预设画刷") + number + tr(" 线条宽度"));
    }
    cleanGroup->setTitle(tr("清屏方式设置"));
    cleanNoticeCheck->setText(tr("清屏时显示提醒信息"));
    cleanNoticeCheck->setChecked(true);
    recordGroup->setTitle(tr("录屏设置"));
    outputFolderLabel->setText(tr("输出文件夹"));
    outputFolderLabel->setFixedSize(labelWidth, u);
    outputFolderEdit->setFixedSize(7 * u, u);
    outputFolderEdit->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid ") +
                                    borderColor().name() + QStringLiteral(";}"));
    outputFolderButton->setText(QStringLiteral("..."));
    outputFolderButton->setFixedSize(u, u);
    outputFolderButton->setToolTip(tr("修改输出文件夹"));
    outputFolderButton->setStyleSheet(
        QStringLiteral("QPushButton{border:1 solid %1;border-radius:%2;background-color:"
                       "transparent;}QPushButton:hover{background-color:%3;}")
            .arg(borderColor().name())
            .arg(borderRadius())
            .arg(hoverBackgroundColor().name()));
    audioLabel->setText(tr("音频采集"));
    audioLabel->setFixedSize(labelWidth, u);
    // The item's index is the value stored as audiorecordtype, 0..3; setAudioRecordType maps any
    // other value to 0.
    audioCombo->addItems({tr("录制麦克风（默认）"), tr("录制系统声音"), tr("录制麦克风和系统声音"),
                          tr("不录制声音")});
    audioCombo->setFixedSize(5 * u, u);
    areaLabel->setText(tr("录屏区域"));
    areaLabel->setFixedSize(labelWidth, u);
    // The index is the stored videoareatype. Index 1 starts the area selector in connectWidgets.
    areaCombo->addItems({tr("全屏录制"), tr("区域录制")});
    areaCombo->setFixedSize(5 * u, u);
    videoLabel->setText(tr("视频采集"));
    videoLabel->setFixedSize(labelWidth, u);
    videoCombo->addItems({tr("原画"), tr("超清"), tr("高清"), tr("普清")});
    videoCombo->setFixedSize(5 * u, u);
    watermarkTypeLabel->setText(tr("水印类型"));
    watermarkTypeLabel->setFixedSize(labelWidth, u);
    // Index 0 disables the picture button in connectWidgets. tryAccept asks for a picture for
    // indexes 1 to 4.
    watermarkTypeCombo->addItems(
        {tr("无水印"), tr("左上角水印"), tr("右上角水印"), tr("右下角水印"), tr("左下角水印")});
    watermarkTypeCombo->setFixedSize(5 * u, u);
    watermarkImageLabel->setText(tr("添加水印图片"));
    watermarkImageLabel->setFixedSize(labelWidth, u);
    watermarkImageButton->setStyleSheet(QStringLiteral("QPushButton{border-style:none;border:0;}"));
    // Starts with the default picture and a null watermarkPixmap.
    setWatermarkPreview(QString());

    settingsScrollArea->setFrameShape(QFrame::Panel);
    settingsScrollArea->setWidgetResizable(true);
    settingsScrollArea->setBackgroundRole(QPalette::Light);
    settingsScrollArea->setMinimumSize(15 * u, 12 * u);
    okButton->setText(tr("确认"));
    okButton->setFixedSize(2 * ceilInt(1.5 * u), u);
    cancelButton->setText(tr("取消"));
    cancelButton->setFixedSize(2 * ceilInt(1.5 * u), u);

    // Each combo gets a QListView as its popup so that the item-margin rule in this style sheet
    // applies; the margin is 2 * s.
    const QString itemStyle = QStringLiteral("QComboBox QAbstractItemView::item{margin:") +
                              QString::number(2 * s) + QStringLiteral(";}");
    const QList<QComboBox *> all = combos();
    for (QComboBox *combo : all) {
        combo->setView(new QListView(combo));
        combo->setStyleSheet(itemStyle);
    }
    // The audio row stays: a Linux desktop may have no sound input at all, and then only
    // "不录制声音" lets a recording start.
    for (QWidget *hidden : {static_cast<QWidget *>(videoLabel), static_cast<QWidget *>(videoCombo)})
        hidden->setVisible(false);
    // The group keeps the two thumbnail radios mutually exclusive.
    thumbGroup->addButton(verticalThumbRadio);
    thumbGroup->addButton(horizontalThumbRadio);
    thumbGroup->setExclusive(true);
}

void AppSettingsDialog::buildLayout()
{
    auto *toolbarLayout = new QVBoxLayout(toolbarGroup);
    toolbarLayout->addWidget(toolbarTopRadio);
    toolbarLayout->addWidget(toolbarBottomRadio);

    auto *notesLayout = new QHBoxLayout(notesGroup);
    notesLayout->setAlignment(Qt::AlignLeft);
    notesLayout->addWidget(showNotesCheck);
    notesLayout->addWidget(notesFontLabel);
    notesLayout->addWidget(notesFontCombo);

    auto *slidesLayout = new QVBoxLayout(slidesGroup);
    slidesLayout->addWidget(pptStepCheck);
    slidesLayout->addWidget(verticalThumbRadio);
    slidesLayout->addWidget(horizontalThumbRadio);

    auto *brushLayout = new QVBoxLayout(brushGroup);
    for (int n = 0; n < 4; ++n) {
        auto *row = new QHBoxLayout;
        row->addWidget(brushLabel[n]);
        row->addWidget(brushForeButton[n]);
        row->addWidget(brushBackButton[n]);
        row->addWidget(brushSizeCombo[n]);
        brushLayout->addLayout(row);
    }

    auto *cleanLayout = new QHBoxLayout(cleanGroup);
    cleanLayout->addWidget(cleanNoticeCheck);

    auto *recordLayout = new QVBoxLayout(recordGroup);
    // The rows are listed in the order they are displayed, so the area row comes before the audio
    // row.
    const QList<QList<QWidget *>> rows = {{outputFolderLabel, outputFolderEdit, outputFolderButton},
                                          {areaLabel, areaCombo},
                                          {audioLabel, audioCombo},
                                          {videoLabel, videoCombo},
                                          {watermarkTypeLabel, watermarkTypeCombo},
                                          {watermarkImageLabel, watermarkImageButton}};
    for (const QList<QWidget *> &widgets : rows) {
        auto *row = new QHBoxLayout;
        row->setAlignment(Qt::AlignLeft);
        for (QWidget *widget : widgets)
            row->addWidget(widget);
        recordLayout->addLayout(row);
    }

    auto *pageLayout = new QVBoxLayout(pageWidget);
    for (QGroupBox *group :
         {toolbarGroup, notesGroup, slidesGroup, brushGroup, cleanGroup, recordGroup})
        pageLayout->addWidget(group);
    // The page becomes the scroll area's widget; setWidgetResizable in setupTexts lets it follow
    // the area's width.
    settingsScrollArea->setWidget(pageWidget);

    auto *dialogLayout = new QVBoxLayout(this);
    dialogLayout->addWidget(settingsScrollArea);
    auto *buttons = new QHBoxLayout;
    // Stretches before, between and after the buttons centre the two buttons and keep a gap
    // between them.
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    dialogLayout->addLayout(buttons);
}

void AppSettingsDialog::connectWidgets()
{
    for (int n = 0; n < 4; ++n) {
        // The brush colour index is 2n for the foreground and 2n + 1 for the background; brush 3
        // (n = 2) uses 4 and 5.
        connect(brushForeButton[n], &QPushButton::clicked, this,
                [this, n] { pickBrushColor(2 * n); });
        connect(brushBackButton[n], &QPushButton::clicked, this,
                [this, n] { pickBrushColor(2 * n + 1); });
    }
    connect(outputFolderButton, &QPushButton::clicked, this, [this] { chooseOutputFolder(); });
    // activated fires only on a user choice, so the index set by edit never opens the selector. It
    // also fires when the user picks the same item again, so picking the area item again reopens
    // the selector. Choosing index 0 resets the kind at once; for index 1 the kind is updated in
    // onRecordAreaSelected.
    connect(areaCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index == 1)
            chooseRecordArea();
        else
            recordAreaType = 0;
    });
    connect(recordAreaSelecter, &DesktopAreaSelecter::selectedOver, this,
            [this](const QRect &area, bool confirmed) { onRecordAreaSelected(area, confirmed); });
    // Switching to no watermark drops the chosen picture. Any other type enables the button and
    // keeps the current picture.
    connect(watermarkTypeCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index != 0) {
            watermarkImageButton->setEnabled(true);
        } else {
            setWatermarkPreview(QString());
            watermarkImageButton->setEnabled(false);
        }
    });
    connect(watermarkImageButton, &QPushButton::clicked, this, [this] { chooseWatermark(); });
    // OK goes through tryAccept's checks; Cancel rejects at once.
    connect(okButton, &QPushButton::clicked, this, [this] { tryAccept(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    const QList<QComboBox *> all = combos();
    for (QComboBox *combo : all)
        combo->installEventFilter(this);
}

void AppSettingsDialog::showMessage(const QString &text)
{
    // A caller may clear the function; the message is then dropped.
    if (messageShower)
        messageShower(text);
}

void AppSettingsDialog::colorButtonStyle(QWidget *button, const QString &colorName)
{
    // colorName goes in as the CSS background colour, for example "#ff0000", and the border
    // matches the other framed buttons.
    button->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:%2;"
                                         "background-color:%3;}")
                              .arg(borderColor().name())
                              .arg(borderRadius())
                              .arg(colorName));
}

void AppSettingsDialog::pickBrushColor(int index)
{
    // index / 2 + 1 is the 1-based brush number and the parity picks the side; index 5 is brush
    // 3's background colour.
    const int n = index / 2 + 1;
    const QString title =
        tr("编辑 预设画刷") + QString::number(n) + (index % 2 == 0 ? tr(" 前景色") : tr(" 背景色"));
    // The picker starts from the brush's current colour.
    const QString chosen = colorPicker ? colorPicker(title, brushColors[index]) : QString();
    if (chosen.isEmpty())
        return;
    brushColors[index] = chosen;
    QPushButton *button = index % 2 == 0 ? brushForeButton[index / 2] : brushBackButton[index / 2];
    colorButtonStyle(button, chosen);
}

void AppSettingsDialog::chooseOutputFolder()
{
    // Surrounding spaces are trimmed. Cancelling leaves the line edit unchanged. A folder that is
    // not writable leaves the old text and shows a message.
    const QString folder = folderPicker ? folderPicker().trimmed() : QString();
    if (folder.isEmpty())
        return;
    if (FileSystem::isWritableDir(folder))
        outputFolderEdit->setText(folder);
    else
        showMessage(tr("路径不合法或不具有存储权限，请更换其它文件夹"));
}

void AppSettingsDialog::chooseWatermark()
{
    const QString path = watermarkPicker ? watermarkPicker() : QString();
    if (!path.isEmpty())
        setWatermarkPreview(path);
}

void AppSettingsDialog::setWatermarkPreview(const QString &path)
{
    // An empty path clears the chosen picture. The button then shows the default resource picture
    // at its own size.
    if (path.isEmpty()) {
        watermarkPixmap = QPixmap();
        const QPixmap standard(QString::fromLatin1(defaultWatermark));
        watermarkImageButton->setIcon(QIcon(standard));
        watermarkImageButton->setIconSize(standard.size());
        watermarkImageButton->setFixedSize(standard.size());
        return;
    }
    watermarkPixmap = QPixmap::fromImage(PictureReader(path).read());
    // A picture larger than 300 in either direction is scaled to fit 300x300 with its aspect ratio
    // kept, so 600x200 becomes 300x100. Smaller pictures keep their size. This possibly scaled
    // copy is what edit saves.
    if (watermarkPixmap.width() > 300 || watermarkPixmap.height() > 300)
        watermarkPixmap =
            watermarkPixmap.scaled(300, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The button takes exactly the picture's size.
    watermarkImageButton->setFixedSize(watermarkPixmap.size());
    watermarkImageButton->setIconSize(watermarkPixmap.size());
    watermarkImageButton->setIcon(QIcon(watermarkPixmap));
}

void AppSettingsDialog::setRecordingEditable(bool editable)
{
    // videoCombo is included although hidden. A disabled outputFolderEdit also skips tryAccept's
    // folder check.
    for (QWidget *widget :
         {static_cast<QWidget *>(outputFolderEdit), static_cast<QWidget *>(outputFolderButton),
          static_cast<QWidget *>(areaCombo), static_cast<QWidget *>(audioCombo),
          static_cast<QWidget *>(videoCombo), static_cast<QWidget *>(watermarkTypeCombo),
          static_cast<QWidget *>(watermarkImageButton)})
        widget->setEnabled(editable);
}

void AppSettingsDialog::chooseRecordArea()
{
    // desktopSnapshot comes from edit's screenGrabber call before exec, so the grab happens before
    // exec shows the dialog; a null picture leaves the capture to the selector.
    recordAreaSelecter->setDesktopPixmap(desktopSnapshot);
    // The adjuster passes the width, height and position through adjustRecordArea from
    // recordarea.h before the selection is reported.
    recordAreaSelecter->setAreaAdjuster(
        [](int &x, int &y, int &w, int &h) { adjustRecordArea(x, y, w, h); });
    recordAreaSelecter->setSaveButtonVisible(false);
    // The selection starts from the stored rectangle. Its only result is the call to
    // onRecordAreaSelected through selectedOver.
    recordAreaSelecter->startSelection(recordAreaRect());
}

QRect AppSettingsDialog::recordAreaRect() const
{
    // recordArea holds x, y, width and height, in that order.
    return QRect(recordArea[0], recordArea[1], recordArea[2], recordArea[3]);
}

void AppSettingsDialog::onRecordAreaSelected(const QRect &area, bool confirmed)
{
    if (confirmed) {
        const int x = area.left();
        const int y = area.top();
        // QRect's right() is left() + width() - 1, hence the + 1; left 10 and right 109 give a
        // width of 100.
        const int w = area.right() - area.left() + 1;
        const int h = area.bottom() - area.top() + 1;
        if (!isRecordAreaValid(x, y, w, h)) {
            areaCombo->setCurrentIndex(0);
            showMessage(tr("选择区域不合法，请重新选择"));
            return;
        }
        recordArea[0] = x;
        recordArea[1] = y;
        recordArea[2] = w;
        recordArea[3] = h;
    } else {
        // On cancel the combo shows the kind that held before the selector opened.
        areaCombo->setCurrentIndex(recordAreaType == 1 ? 1 : 0);
    }
    // Keeps the stored kind in step with the combo; edit reads the combo, not this field, when the
    // dialog is confirmed.
    recordAreaType = areaCombo->currentIndex() == 1 ? 1 : 0;
}

void AppSettingsDialog::tryAccept()
{
    const int type = watermarkTypeCombo->currentIndex();
    // Types 1 to 4 need a picture that was actually loaded; the default preview does not count.
    if (type >= 1 && type <= 4 && watermarkPixmap.isNull()) {
        showMessage(tr("请添加水印图片"));
        return;
    }
    // A folder typed into the box gets the chooser's check.
    const QString folder = outputFolderEdit->text().trimmed();
    // A folder equal to the one loaded by edit is not checked again, so a stored folder that has
    // since become unwritable does not block OK.
    if (outputFolderEdit->isEnabled() && folder != loadedOutputFolder &&
        !FileSystem::isWritableDir(folder)) {
        showMessage(tr("路径不合法或不具有存储权限，请更换其它文件夹"));
        return;
    }
    accept();
}

void AppSettingsDialog::setAudioRecordType(int value)
{
    selectInRange(audioCombo, value);
}
int AppSettingsDialog::audioRecordType() const
{
    return indexInRange(audioCombo);
}
void AppSettingsDialog::setVideoAreaType(int value)
{
    // Any value other than 1 selects full screen.
    areaCombo->setCurrentIndex(value == 1 ? 1 : 0);
}
int AppSettingsDialog::videoAreaType() const
{
    return areaCombo->currentIndex() == 1 ? 1 : 0;
}
void AppSettingsDialog::setVideoQualityType(int value)
{
    selectInRange(videoCombo, value);
}
int AppSettingsDialog::videoQualityType() const
{
    return indexInRange(videoCombo);
}
void AppSettingsDialog::setWatermarkType(int value)
{
    selectInRange(watermarkTypeCombo, value);
}
int AppSettingsDialog::watermarkType() const
{
    return indexInRange(watermarkTypeCombo);
}

int AppSettingsDialog::run(AppSettings &settings)
{
    // edit changes the record only when confirmed, apart from the resets it makes before exec.
    const int result = edit(settings);
    // Written at once, not only at quit: a crash or a power cut later keeps what was confirmed.
    // What the disk did not take is kept in the record, which the quit writes again.
    int error = 0;
    // error receives the failure code from save, and notSavedText turns it into the message. The
    // dialog's result is returned even when the save fails.
    if (result == QDialog::Accepted && !settingsfile::save(settings, appSettingsFilePath(), &error))
        showMessage(FileSystem::notSavedText(QStringLiteral("设置"), error, false));
    return result;
}

int AppSettingsDialog::edit(AppSettings &settings)
{
    // Taken before exec shows the dialog.
    desktopSnapshot = screenGrabber ? screenGrabber() : QPixmap();

    // toolbarpos true means the top position.
    toolbarTopRadio->setChecked(settings.toolbarpos);
    toolbarBottomRadio->setChecked(!settings.toolbarpos);
    showNotesCheck->setChecked(settings.showremark);
    notesFontCombo->setCurrentText(QString::number(settings.remarkfontsize));
    pptStepCheck->setChecked(settings.showpptstep);
    verticalThumbRadio->setChecked(settings.verticalthumb);
    horizontalThumbRadio->setChecked(!settings.verticalthumb);
    for (int n = 0; n < 4; ++n) {
        brushColors[2 * n] = settings.brushes[n].forecolor;
        brushColors[2 * n + 1] = settings.brushes[n].backcolor;
        colorButtonStyle(brushForeButton[n], brushColors[2 * n]);
        colorButtonStyle(brushBackButton[n], brushColors[2 * n + 1]);
        brushSizeCombo[n]->setCurrentText(QString::number(settings.brushes[n].size));
    }
    cleanNoticeCheck->setChecked(settings.hascleannotice);
    outputFolderEdit->setText(settings.avoutpath);
    // Kept trimmed because tryAccept compares it with the trimmed text of the line edit.
    loadedOutputFolder = settings.avoutpath.trimmed();

    // An invalid stored area is zeroed in the record itself, before exec, so the reset also holds
    // after a cancel.
    if (isRecordAreaValid(settings.avareax, settings.avareay, settings.avareaw, settings.avareah)) {
        recordArea[0] = settings.avareax;
        recordArea[1] = settings.avareay;
        recordArea[2] = settings.avareaw;
        recordArea[3] = settings.avareah;
        // recordAreaType takes the stored value as is, while setVideoAreaType maps anything other
        // than 1 to 0 on the combo.
        recordAreaType = settings.videoareatype;
        setVideoAreaType(settings.videoareatype);
    } else {
        settings.videoareatype = 0;
        settings.avareax = settings.avareay = settings.avareaw = settings.avareah = 0;
        recordArea[0] = recordArea[1] = recordArea[2] = recordArea[3] = 0;
        recordAreaType = 0;
        areaCombo->setCurrentIndex(0);
    }
    setAudioRecordType(settings.audiorecordtype);
    setVideoQualityType(settings.videoqualitytype);

    // A watermark type is kept only when it is non-zero and the stored picture can be read.
    // Otherwise the record's type becomes 0, even if the dialog is later cancelled.
    if (settings.watermarktype != 0 &&
        PictureReader(watermarkPath).status() == PictureReader::Readable) {
        setWatermarkPreview(watermarkPath);
    } else {
        settings.watermarktype = 0;
        watermarkImageButton->setEnabled(false);
        setWatermarkPreview(QString());
    }
    // Set after the preview, so a stored type outside 0..4 selects no watermark while the preview
    // keeps the stored picture.
    setWatermarkType(settings.watermarktype);

    // Blocks until OK passes tryAccept or the dialog is rejected; the record is written back only
    // when it returns Accepted.
    const int result = exec();
    if (result != QDialog::Accepted)
        return result;

    settings.toolbarpos = toolbarTopRadio->isChecked();
    settings.showremark = showNotesCheck->isChecked();
    // The combo texts are the plain numbers added in setupTexts, so toInt reads the size directly.
    settings.remarkfontsize = notesFontCombo->currentText().toInt();
    settings.showpptstep = pptStepCheck->isChecked();
    settings.verticalthumb = verticalThumbRadio->isChecked();
    for (int n = 0; n < 4; ++n) {
        settings.brushes[n].forecolor = brushColors[2 * n];
        settings.brushes[n].backcolor = brushColors[2 * n + 1];
        settings.brushes[n].size = brushSizeCombo[n]->currentText().toInt();
    }
    settings.hascleannotice = cleanNoticeCheck->isChecked();
    settings.avoutpath = outputFolderEdit->text();
    settings.videoareatype = areaCombo->currentIndex() == 1 ? 1 : 0;
    // The area is checked again here, and an invalid area switches the record to full screen with
    // a zero rectangle.
    if (isRecordAreaValid(recordArea[0], recordArea[1], recordArea[2], recordArea[3])) {
        settings.avareax = recordArea[0];
        settings.avareay = recordArea[1];
        settings.avareaw = recordArea[2];
        settings.avareah = recordArea[3];
    } else {
        recordArea[0] = recordArea[1] = recordArea[2] = recordArea[3] = 0;
        settings.videoareatype = 0;
        settings.avareax = settings.avareay = settings.avareaw = settings.avareah = 0;
    }
    settings.audiorecordtype = audioRecordType();
    settings.videoqualitytype = videoQualityType();

    const int type = watermarkTypeCombo->currentIndex();
    if (type >= 1 && type <= 4 && !watermarkPixmap.isNull()) {
        // The kept picture, with at most 300 on each side, is written as PNG. When the save
        // succeeds, the type is stored and the file stays.
        if (FileSystem::savePicture(watermarkPixmap.toImage(), watermarkPath, "PNG")) {
            settings.watermarktype = type;
            return result;
        }
        // No watermark type without its file.
        showMessage(tr("水印图片保存失败，录屏将不添加水印"));
    }
    // Reached for no watermark, a missing picture or a failed save; the stored file is removed as
    // well, so a file on disk goes with a non-zero type.
    settings.watermarktype = 0;
    FileSystem::removeFile(watermarkPath);
    return result;
}

bool AppSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only wheel events on the listed combos are stopped, so the user cannot change a value by
    // scrolling past it. Every other event goes to QDialog.
    if (event->type() == QEvent::Wheel) {
        const QList<QComboBox *> all = combos();
        for (QComboBox *combo : all) {
            if (watched == combo) {
                // Not for the combo: the page around it scrolls instead.
                event->ignore();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
