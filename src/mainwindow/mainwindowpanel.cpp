// What documents call back (toolbar forwarders, messages, page controls), the personal side
// panel and the application of the settings.
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "base/filesystem.h"
#include "base/messagebox.h"
#include "base/paths.h"
#include "base/uimetrics.h"
#include "camera/camerawidget.h"
#include "canvas/canvas.h"
#include "documents/slideoutlinecombo.h"
#include "documents/tabitem.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/personallogo.h"
#include "mainwindow/texteditdialog.h"
#include "online/advertise.h"
#include "pdf/pdfcanvas.h"
#include "slideshow/remarkshower.h"

namespace {

const char *const placeholderText = "文本内容，可点击下方编辑按钮修改";
const QString messageTitle = QStringLiteral("墨岚白板消息");

} // namespace

// Messages ----------------------------------------------------------------------------------

void MainWindow::showMessage(const QString &text)
{
    showMessageBox(this, messageTitle, text);
}

QWidget *MainWindow::showRecordingNotice(const QString &text)
{
    return openMessageBox(this, messageTitle, text);
}

bool MainWindow::askQuestion(const QString &text)
{
    return askYesNo(this, QStringLiteral("墨岚白板提示"), text);
}

// Geometry and page controls ------------------------------------------------------------------

QRect MainWindow::documentAreaGeometry() const
{
    return ui.documentWidget->geometry();
}

void MainWindow::fillPageComboBox(const QStringList &labels, const QList<int> &pages)
{
    // The list is rebuilt from scratch on each call; each item carries its page number as text in
    // the user-data role, read back by onPageComboActivated and selectPageInComboBox.
    ui.pageCombo->clear();
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < labels.size(); ++i) {
        // Labels beyond the end of pages get page 0.
        const int page = i < pages.size() ? pages.at(i) : 0;
        ui.pageCombo->addItem(QIcon(), labels.at(i), QString::number(page));
        widest = qMax(widest, metrics.horizontalAdvance(labels.at(i)));
    }
    // The drop-down is as wide as the widest label plus ten spacing units, e.g. labels 80 and 120
    // px wide with a unit of 4 give 160 px.
    ui.pageCombo->view()->setFixedWidth(widest + 10 * spacingUnit());
}

void MainWindow::selectPageInComboBox(int page)
{
    // The first item whose page matches is selected; with no match the selection stays as it was.
    for (int i = 0; i < ui.pageCombo->count(); ++i) {
        if (ui.pageCombo->itemData(i).toInt() == page) {
            ui.pageCombo->setCurrentIndex(i);
            return;
        }
    }
}

void MainWindow::onPageComboActivated(int index)
{
    // The stored text converts back to the page number given to fillPageComboBox, and that number
    // goes to scrollToPage unchanged.
    const int page = ui.pageCombo->itemData(index, Qt::UserRole).toInt();
    if (currentTab && currentTab->kind == DocumentKind::Pdf && currentTab->pdfCanvas)
        currentTab->pdfCanvas->scrollToPage(page);
}

void MainWindow::onPageSpinBoxEditingFinished()
{
    // The spin box counts from 1 and scrollToPage is passed one less, so showing 1 scrolls to page
    // 0.
    if (currentTab && currentTab->kind == DocumentKind::Pdf && currentTab->pdfCanvas)
        currentTab->pdfCanvas->scrollToPage(ui.pageSpinBox->value() - 1);
}

void MainWindow::setPdfPageRange(int current, int count)
{
    // Either value below 1 means no page: the spin box is emptied and disabled, and the label is
    // cleared.
    if (current < 1 || count < 1) {
        ui.pageSpinBox->setRange(0, 0);
        ui.pageSpinBox->setValue(0);
        ui.pageSpinBox->setEnabled(false);
        ui.pageLabel->clear();
        return;
    }
    // current is clamped to count, e.g. current 7 of 5 shows 5 in the spin box and "5/5" in the
    // label.
    const int n = qMin(current, count);
    ui.pageSpinBox->setRange(1, count);
    ui.pageSpinBox->setValue(n);
    ui.pageSpinBox->setEnabled(true);
    ui.pageLabel->setText(QString::number(n) + QStringLiteral("/") + QString::number(count));
}

void MainWindow::setPageLabel(int current, int count)
{
    // Either value zero clears the label; otherwise it reads "current/count", e.g. "3/12".
    if (current != 0 && count != 0)
        ui.pageLabel->setText(QString::number(current) + QStringLiteral("/") +
                              QString::number(count));
    else
        ui.pageLabel->clear();
}

void MainWindow::setAuxLabelAText(const QString &text)
{
    ui.auxLabelA->setText(text);
}
void MainWindow::setAuxLabelBText(const QString &text)
{
    ui.auxLabelB->setText(text);
}

void MainWindow::setPdfPageControlsVisible(bool visible)
{
    ui.pageCombo->setVisible(visible);
    ui.pageSpinBox->setVisible(visible);
}

// Side panel ------------------------------------------------------------------------------------

void MainWindow::setServerLinkState(int state)
{
    // 0 is connecting, 1 is linked and 2 is a failed link; any other value leaves the button as it
    // is.
    switch (state) {
        case 0:
            ui.serverLinkButton->setToolTip(QStringLiteral("正在连接服务器"));
            ui.serverLinkButton->setEnabled(false);
            ui.serverLinkButton->setIcon(QIcon(QStringLiteral(":/icon/personal/linking.png")));
            ui.serverLinkButton->setStyleSheet(QStringLiteral(
                "QPushButton{background-color:transparent;border:0;border-style:none;}"));
            break;
        case 1:
            ui.serverLinkButton->setToolTip(QString());
            ui.serverLinkButton->setEnabled(false);
            ui.serverLinkButton->hide();
            // disconnect() drops every connection of the button's signals, so a later state 2
            // starts from none.
            ui.serverLinkButton->disconnect();
            break;
        case 2:
            ui.serverLinkButton->setToolTip(QStringLiteral("无法连接服务器\n点击重新连接"));
            ui.serverLinkButton->setEnabled(true);
            ui.serverLinkButton->setIcon(QIcon(QStringLiteral(":/icon/personal/link_error.png")));
            ui.serverLinkButton->setStyleSheet(
                QStringLiteral("QPushButton{background-color:transparent;border:0;"
                               "border-style:none;}QPushButton:hover{background-color:") +
                hoverBackgroundColor().name() + QStringLiteral(";}"));
            // Dropped before the new connection, so repeated failures do not stack clicks that
            // would query several times at once.
            ui.serverLinkButton->disconnect();
            connect(ui.serverLinkButton, &QPushButton::clicked, this, [this] { queryAdvertise(); });
            break;
        default:
            break;
    }
}

void MainWindow::queryAdvertise()
{
    setServerLinkState(0);
    // advertise is the timer's context object, so if it is destroyed first the pending start is
    // dropped.
    QTimer::singleShot(1000, advertise, [this] { advertise->start(); });
}

void MainWindow::connectAdvertise()
{
    connect(advertise, &Advertise::linked, this, [this] { setServerLinkState(1); });
    connect(advertise, &Advertise::linkErrored, this, [this] {
        setServerLinkState(2);
        // Without a configured server there is nothing to reach; say so instead of failing.
        if (!advertise->hasServer())
            ui.serverLinkButton->setToolTip(QStringLiteral("未设置服务器地址"));
    });
    connect(advertise, &Advertise::hasMessage, this,
            [this](const QString &text) { showMessage(text); });
    connect(advertise, &Advertise::advertiseLoaded, this, [this] {
        advertise->show();
        placeAdvertiseWindow();
    });
    // The three tools are enabled here, before the first query, so they do not wait for the
    // server.
    toolBarPort->setFloatCameraEnabled(true);
    toolBarPort->setCountdownTimerEnabled(true);
    toolBarPort->setRecordStartEnabled(true);
    queryAdvertise();
}

void MainWindow::placeAdvertiseWindow()
{
    if (!advertise || !advertise->isVisible())
        return;
    const QRect frame = geometry();
    const int sp = ui.sidePanel->isVisible() ? ui.sidePanel->width() : 0;
    // The window sits in the bottom-right corner, left of the side panel when it shows and above
    // the bar: frame x 100, width 1000, panel 200, advert width 300 give x = 600; y 50, height
    // 800, bar 40, advert height 100 give y = 710.
    advertise->move(frame.x() + frame.width() - sp - advertise->width(),
                    frame.y() + frame.height() - barHeight() - advertise->height());
}

void MainWindow::setPersonalPanelFolded(bool folded)
{
    if (folded) {
        // Folding stops the camera and resets its buttons, so unfolding shows "open" enabled with
        // no camera running.
        ui.cameraWidget->stopCamera();
        ui.openCameraButton->setEnabled(true);
        ui.closeCameraButton->setEnabled(false);
        ui.sidePanel->hide();
        ui.bottomSidePanel->hide();
        ui.foldPanelButton->setIcon(QIcon(QStringLiteral(":/icon/titlebar/unfoldpersonal.png")));
        ui.foldPanelButton->setToolTip(QStringLiteral("展开"));
    } else {
        ui.sidePanel->show();
        ui.bottomSidePanel->show();
        ui.foldPanelButton->setIcon(QIcon(QStringLiteral(":/icon/titlebar/foldpersonal.png")));
        ui.foldPanelButton->setToolTip(QStringLiteral("隐藏"));
    }
    // The side panel's width just changed, and the advert's place depends on it.
    placeAdvertiseWindow();
}

void MainWindow::setSlideControlsVisible(bool visible)
{
    // The casts give the brace list one element type, so it can be walked as a list of QWidget
    // pointers.
    for (QWidget *widget :
         {static_cast<QWidget *>(ui.slideOutlineCombo), static_cast<QWidget *>(ui.prevPageButton),
          static_cast<QWidget *>(ui.nextPageButton), static_cast<QWidget *>(ui.prevStepButton),
          static_cast<QWidget *>(ui.nextStepButton)})
        widget->setVisible(visible);
}

void MainWindow::connectPersonalPanel()
{
    connect(ui.openCameraButton, &QPushButton::clicked, this, [this] {
        // The buttons flip before startCamera runs.
        ui.openCameraButton->setEnabled(false);
        ui.closeCameraButton->setEnabled(true);
        // A camera that did not start leaves nothing to close.
        if (!ui.cameraWidget->startCamera()) {
            ui.openCameraButton->setEnabled(true);
            ui.closeCameraButton->setEnabled(false);
        }
    });
    // A camera that fails after it started resets the buttons the same way.
    connect(ui.cameraWidget, &CameraWidget::cameraFailed, this, [this] {
        ui.openCameraButton->setEnabled(true);
        ui.closeCameraButton->setEnabled(false);
    });
    connect(ui.closeCameraButton, &QPushButton::clicked, this, [this] {
        ui.openCameraButton->setEnabled(true);
        ui.closeCameraButton->setEnabled(false);
        ui.cameraWidget->stopCamera();
    });
    loadPersonalLogo();
    loadPersonalText();
    ui.personalLogoLabel->installEventFilter(this);
    connect(ui.editPersonalTextButton, &QPushButton::clicked, this, [this] { editPersonalText(); });
}

void MainWindow::loadScaledImage(const QString &path)
{
    // Scaled to the label's size at this moment, so the label must already be laid out.
    ui.personalLogoLabel->setPixmap(
        QPixmap::fromImage(personallogo::readScaled(path, ui.personalLogoLabel->size())));
}

void MainWindow::loadPersonalLogo()
{
    const QString file = personallogo::currentFile(configDirPath());
    // Without a chosen logo in the config folder, the built-in picture is shown.
    loadScaledImage(file.isEmpty() ? QStringLiteral(":/icon/personal/personlogo.png") : file);
}

void MainWindow::choosePersonalLogo()
{
    const QString chosen =
        logoFilePicker ? logoFilePicker()
                       : QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                      QStringLiteral("图片文件(*.png *.jpg)"));
    // An empty choice means the chooser was cancelled; the logo stays.
    if (chosen.isEmpty())
        return;
    const QString config = configDirPath();
    // The config folder is made on demand; if it cannot be made, nothing is replaced.
    if (!FileSystem::dirExists(config) && !FileSystem::makeDir(config)) {
        showMessage(QStringLiteral("系统拒绝访问"));
        return;
    }
    if (personallogo::replace(chosen, config))
        loadPersonalLogo();
    else
        showMessage(QStringLiteral("更换图片失败，仍使用原来的图片"));
}

void MainWindow::loadPersonalText()
{
    const QByteArray bytes = FileSystem::readAll(profileFilePath());
    // The text ends at the first NUL byte, and only the bytes before it are decoded as UTF-8.
    const int zero = bytes.indexOf('\0');
    const QString html = QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
    ui.personalTextEdit->setHtml(html);
    // HTML with no visible text counts as empty and is replaced with the placeholder, so the panel
    // is never blank.
    if (ui.personalTextEdit->toPlainText().trimmed().isEmpty()) {
        ui.personalTextEdit->clear();
        ui.personalTextEdit->setText(QString::fromUtf8(placeholderText));
    }
}

void MainWindow::savePersonalText(const QString &html)
{
    ui.personalTextEdit->setHtml(html);
    // Same empty rule as loadPersonalText, so what is written is the placeholder rather than empty
    // markup.
    if (ui.personalTextEdit->toPlainText().trimmed().isEmpty()) {
        ui.personalTextEdit->clear();
        ui.personalTextEdit->setText(QString::fromUtf8(placeholderText));
    }
    writePersonalText(false);
}

bool MainWindow::writePersonalText(bool lastChance)
{
    int error = 0;
    // The flag remembers a failed write, so the quit can write the text once more; a later good
    // write clears it.
    personalTextUnsaved =
        !FileSystem::writeBytes(profileFilePath(), ui.personalTextEdit->toHtml().toUtf8(), &error);
    if (personalTextUnsaved)
        tellNotSaved(QStringLiteral("文本内容"), error, lastChance);
    return !personalTextUnsaved;
}

void MainWindow::editPersonalText()
{
    TextEditDialog dialog(this);
    // Only a return of 1 from the dialog saves; any other answer keeps the shown text.
    if (dialog.setText(ui.personalTextEdit->width(), ui.personalTextEdit->height(), spacingUnit(),
                       ui.personalTextEdit->toHtml()) == 1)
        savePersonalText(dialog.html());
}

void MainWindow::showRemark(const QString &text)
{
    // The setting decides for every open document, also without notes, so the document area
    // does not jump at every page; with nothing open there is nothing to note.
    ui.remarkShower->setRemark(text);
    ui.remarkShower->setVisible(settings.showremark && currentTab);
}

void MainWindow::applySettings()
{
    ui.remarkShower->setScrollSpeed(settings.remarkrospeed);
    // Re-shows the current slide's notes, so the new speed takes effect without turning the page.
    showSlideNotes(slides->slidePage());
    ui.remarkShower->setFontSize(settings.remarkfontsize);
    applyShowPptStep();
    styleSlideOutlineCombos();
    // Preset brushes 1 to 4 come from settings.brushes[0] to [3].
    for (int n = 1; n <= 4; ++n) {
        const PresetBrush &brush = settings.brushes[n - 1];
        toolBarPort->setPresetBrush(n, brush.size, brush.forecolor, brush.backcolor);
    }
    // k is the slot just below the title bar; a true toolbarpos puts the strip there, otherwise it
    // goes to the end of the layout.
    const int k = ui.mainLayout->indexOf(ui.titleBar) + 1;
    const int j = ui.mainLayout->indexOf(ui.toolStrip);
    bool moved = false;
    // The strip moves only when it is not already in place, e.g. title bar at 0 and strip at 3
    // with toolbarpos set: it is taken out and put back at 1.
    if (settings.toolbarpos && j != k) {
        ui.mainLayout->removeWidget(ui.toolStrip);
        ui.mainLayout->insertWidget(k, ui.toolStrip);
        moved = true;
    } else if (!settings.toolbarpos && j == k) {
        ui.mainLayout->removeWidget(ui.toolStrip);
        ui.mainLayout->addWidget(ui.toolStrip);
        moved = true;
    }
    // The slide-show geometry is redone 500 ms later, after the layout has placed the moved strip.
    if (moved)
        QTimer::singleShot(500, this, [this] { updateSlideShowGeometry(true); });
}
