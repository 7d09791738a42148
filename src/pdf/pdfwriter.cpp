/*
 * Exports a document board's pages into one PDF file through a modal dialog. prepare or exportPdf
 * bind the dialog to a board, a document name and a start folder; the buttons then change the
 * folder, start the export, or open the result. startExport asks before overwriting, and writePdf
 * refuses any path the program has open. writePdf writes through a WholeFile that is committed
 * only after every page went through. writePages renders the board's pages one at a time and sizes
 * each PDF page from that page's pixels. Closing the dialog clears canvas and running, and the
 * page loop checks for that between pages.
 */
#include "pdf/pdfwriter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "base/filesystem.h"
#include "base/uimetrics.h"
#include "drawing/canvashost.h"
#include "drawing/documentboard.h"
#include "pdf/pdfcanvas.h"
#include "platform/wholefile.h"

namespace {
// Dots per inch for the QPdfWriter; page rectangles are also asked of the layout in pixels at this
// same figure, so each image fills its page exactly.
constexpr int resolution = 300;

// Fixed at three title-bar buttons wide, so the captions of all rows have one width and their
// fields line up.
QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(3 * titleBarButtonSize(), titleBarButtonSize());
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel{color:#666;}"));
    return label;
}
} // namespace

PDFWriter::PDFWriter(QWidget *parent, CanvasHost *canvasHost)
    : QDialog(parent)
    , host(canvasHost)
{
    setWindowTitle(tr("导出PDF"));
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    nameLabel = new QLabel(this);
    folderLabel = new QLabel(this);
    changeFolderButton =
        iconButton(QStringLiteral(":/icon/pdfwriter/changedir.png"), tr("修改输出文件夹"));
    progressBar = new QProgressBar(this);
    statusLabel = new QLabel(this);
    openFileButton = iconButton(QStringLiteral(":/icon/pdfwriter/openfile.png"), tr("打开文件"));
    openFolderButton =
        iconButton(QStringLiteral(":/icon/pdfwriter/opendir.png"), tr("打开文件所在位置"));
    exportButton = new QPushButton(tr("导出"), this);

    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(captionLabel(tr("文件名"), this));
    nameRow->addWidget(nameLabel, 1);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(captionLabel(tr("输出文件夹"), this));
    folderRow->addWidget(folderLabel, 1);
    folderRow->addWidget(changeFolderButton);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(captionLabel(tr("输出状态"), this));
    statusRow->addWidget(progressBar, 1);
    statusRow->addWidget(statusLabel, 1);
    statusRow->addWidget(openFileButton);
    statusRow->addWidget(openFolderButton);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(exportButton);
    layout->addLayout(nameRow);
    layout->addLayout(folderRow);
    layout->addLayout(statusRow);
    layout->addLayout(buttonRow);

    connect(changeFolderButton, &QPushButton::clicked, this, &PDFWriter::changeFolder);
    connect(openFolderButton, &QPushButton::clicked, this, &PDFWriter::openOutputFolder);
    connect(openFileButton, &QPushButton::clicked, this, &PDFWriter::openWrittenPdf);
    connect(exportButton, &QPushButton::clicked, this, &PDFWriter::startExport);
    // Closing the dialog drops the board and ends the run: a write in progress notices this
    // between pages and stops without asking the board for more pages.
    connect(this, &QDialog::rejected, this, [this] {
        canvas = nullptr;
        running = false;
    });
}

// A square the size of a title-bar button, transparent until hovered.
QPushButton *PDFWriter::iconButton(const QString &icon, const QString &tip)
{
    auto *button = new QPushButton(this);
    const int side = titleBarButtonSize();
    button->setFixedSize(side, side);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(side, side));
    button->setToolTip(tip);
    button->setStyleSheet(
        QStringLiteral("QPushButton{background-color:transparent;border:0;border-style:none;"
                       "border-radius:") +
        QString::number(borderRadius()) + QStringLiteral(";}QPushButton:hover{background-color:") +
        hoverBackgroundColor().name() + QStringLiteral(";}"));
    return button;
}

// An empty name or a null board is refused before any state changes, so the dialog keeps its
// previous run's settings.
bool PDFWriter::prepare(const QString &documentName, int tabKind, QWidget *board,
                        const QString &startFolder)
{
    if (documentName.isEmpty() || !board)
        return false;
    running = true;
    name = documentName;
    kind = tabKind;
    canvas = board;
    outputFolder = startFolder;
    if (outputFolder.isEmpty()) {
        // Linux desktops need not have a Desktop folder.
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Falls back to the home folder when the Desktop path does not exist.
        outputFolder = QDir(desktop).exists() ? desktop : QDir::homePath();
    }
    resetView();
    return true;
}

QString PDFWriter::exportPdf(const QString &documentName, int tabKind, QWidget *board,
                             const QString &startFolder)
{
    // On refusal the caller gets its own start folder back unchanged.
    if (!prepare(documentName, tabKind, board, startFolder))
        return startFolder;
    // exec returns nonzero only when accepted, which openWrittenPdf does; a plain close leaves
    // running false.
    running = exec() != 0;
    return outputFolder;
}

QString PDFWriter::outputPath() const
{
    const QString base = outputFolder + QStringLiteral("/") + FileSystem::completeBaseName(name);
    QString path = base + QStringLiteral(".pdf");
    // A PDF tab's own name in its own folder is the open document itself: the first of
    // "name(1).pdf", "name(2).pdf", ... that the program does not have open is proposed instead,
    // numbered as a second tab of one picture is.
    for (int n = 1; host && host->isFileOpen(path); ++n)
        path = base + QStringLiteral("(") + QString::number(n) + QStringLiteral(").pdf");
    return path;
}

int PDFWriter::pageCount() const
{
    // A widget that is not a DocumentBoard has no pages, which makes writePdf report a failure
    // without writing.
    const auto *board = dynamic_cast<const DocumentBoard *>(canvas.data());
    return board ? board->pageCount() : 0;
}

QPixmap PDFWriter::pagePixmap(int index) const
{
    auto *board = dynamic_cast<DocumentBoard *>(canvas.data());
    if (!board || index < 0 || index >= board->pageCount())
        return QPixmap();
    return board->renderPageImage(index);
}

void PDFWriter::showOutputName()
{
    nameLabel->setText(FileSystem::fileName(outputPath()));
}

void PDFWriter::resetView()
{
    showOutputName();
    folderLabel->setText(outputFolder);
    changeFolderButton->setEnabled(true);
    showProgress(0, 0);
    openFileButton->setEnabled(false);
    openFolderButton->setEnabled(false);
    exportButton->setEnabled(true);
}

void PDFWriter::showProgress(int value, int maximum)
{
    statusLabel->clear();
    statusLabel->hide();
    progressBar->show();
    // A maximum of 0 or less empties the bar; resetView uses this for the idle state.
    if (maximum <= 0) {
        progressBar->reset();
        return;
    }
    progressBar->setMaximum(maximum);
    progressBar->setValue(value);
}

// On failure the folder and export buttons come back so the user can retry; on success they stay
// disabled and only the open buttons are offered. A non-empty fieldsNote replaces the plain
// success text.
void PDFWriter::showResult(bool ok, const QString &fieldsNote)
{
    progressBar->hide();
    statusLabel->show();
    if (ok) {
        statusLabel->setText(fieldsNote.isEmpty() ? tr("输出成功") : fieldsNote);
        statusLabel->setStyleSheet(QStringLiteral("QLabel{color:green;}"));
        openFolderButton->setEnabled(true);
        openFileButton->setEnabled(true);
    } else {
        statusLabel->setText(failure.isEmpty() ? tr("输出失败") : tr("输出失败，") + failure);
        statusLabel->setStyleSheet(QStringLiteral("QLabel{color:red;}"));
        changeFolderButton->setEnabled(true);
        exportButton->setEnabled(true);
    }
}

void PDFWriter::startExport()
{
    const QString path = outputPath();
    // Without a host no question can be asked, so an existing file is never replaced.
    if (QFileInfo::exists(path) &&
        !(host && host->askQuestion(path + tr("已存在，是否替换现有文件"))))
        return;
    changeFolderButton->setEnabled(false);
    exportButton->setEnabled(false);
    writePdf(path);
}

// Pixels become whole millimetres, e.g. a page 1000 pixels wide at 4 pixels per millimetre gives
// 250 mm. Zero margins make the full page the drawing area.
bool PDFWriter::applyPageSize(QPdfWriter &writer, const QPixmap &page, double pixelsPerMm)
{
    const QPageSize size(
        QSizeF(qRound(page.width() / pixelsPerMm), qRound(page.height() / pixelsPerMm)),
        QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return writer.setPageSize(size) && writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

QString PDFWriter::waitForFormFields()
{
    // The fields are read aside after the open; pages written before would leave them out.
    constexpr int limitMs = 60000;
    // Polls every 20 ms in a nested event loop for at most 60 s, while the board is still a
    // PdfCanvas still reading annotations and the run is not interrupted.
    QElapsedTimer clock;
    clock.start();
    // Fetched again on each use, because the events processed while waiting may have closed the
    // dialog and dropped the board.
    const auto reader = [this]() -> const PDFReader * {
        auto *pdf = qobject_cast<PdfCanvas *>(canvas.data());
        return pdf ? &pdf->documentReader() : nullptr;
    };
    while (reader() && reader()->readingAnnotations() && !isInterrupted() &&
           clock.elapsed() < limitMs) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // A board that is not a PdfCanvas, or one dropped while waiting, gets no note.
    if (!reader())
        return QString();
    if (reader()->formFieldsLeftOut())
        return tr("输出成功，但未包含表单内容");
    // Not read yet: whether the file has fields is not known.
    return reader()->readingAnnotations() ? tr("输出成功，但可能未包含表单内容") : QString();
}

bool PDFWriter::writePages(QIODevice *device, int count, QString *fieldsNote)
{
    *fieldsNote = waitForFormFields();
    const double s = pixelsPerMillimetre();
    QPdfWriter writer(device);
    writer.setResolution(resolution);
    // The first page is fetched before the painter begins, because the writer's page size must be
    // set before painting starts. Later pages set their size and then call newPage.
    QPixmap page = pagePixmap(0);
    if (page.isNull())
        return pageMissing(0);
    if (!applyPageSize(writer, page, s))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        // Closing the dialog drops the board: no page is asked of it after that.
        if (isInterrupted()) {
            painter.end();
            return false;
        }
        if (i > 0) {
            page = pagePixmap(i);
            if (page.isNull() || !applyPageSize(writer, page, s) || !writer.newPage()) {
                painter.end();
                // A missing page reports the board's reason for it; a failed size or new page
                // returns false with no reason.
                return page.isNull() ? pageMissing(i) : false;
            }
        }
        // Scales the page image to the whole page rectangle in device pixels at the writer's
        // resolution.
        painter.drawPixmap(writer.pageLayout().fullRectPixels(resolution), page);
        // One page image at a time.
        page = QPixmap();
        showProgress(i + 1, count);
        emit pageWritten(i + 1);
        // Lets the progress bar repaint and a close of the dialog be handled between pages.
        QCoreApplication::processEvents();
    }
    // An interruption noticed after the last page still counts as a failure, so the file is not
    // committed.
    return painter.end() && !isInterrupted();
}

bool PDFWriter::pageMissing(int index)
{
    // Always returns false, so callers can return its result directly.
    const auto *board = dynamic_cast<const DocumentBoard *>(canvas.data());
    if (board)
        failure = board->pageFault(index);
    return false;
}

bool PDFWriter::writePdf(const QString &path)
{
    failure.clear();
    // The program may still read pages from an open document: it is never replaced.
    if (host && host->isFileOpen(path)) {
        host->showMessage(fileOpenRefusal(path));
        showResult(false);
        return false;
    }
    const int count = pageCount();
    bool ok = false;
    QString fieldsNote;
    // With no pages, ok stays false and failure stays empty, so the plain failure text is shown.
    if (count >= 1) {
        // A full disk or a stop leaves the older file as it was, and no part of the new one.
        WholeFile file(path);
        // Short-circuit order: pages are written only into an opened file, and commit runs only
        // after all pages succeeded.
        ok = file.open(QIODevice::WriteOnly) && writePages(&file, count, &fieldsNote) &&
             file.commit();
        // A file error is reported only when no more specific reason, such as a page fault, was
        // recorded.
        if (!ok && failure.isEmpty() && file.error())
            failure = FileSystem::writeErrorText(file.error());
    }
    showResult(ok, fieldsNote);
    return ok;
}

void PDFWriter::changeFolder()
{
    // A set folderAsker replaces the folder dialog; an empty or blank answer means the choice was
    // cancelled.
    const QString chosen =
        (folderAsker ? folderAsker()
                     : QFileDialog::getExistingDirectory(
                           this, tr("修改输出文件夹"), QString(),
                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks))
            .trimmed();
    if (chosen.isEmpty())
        return;
    if (FileSystem::isWritableDir(chosen)) {
        outputFolder = chosen;
        folderLabel->setText(chosen);
        // The proposed name depends on the folder, since open documents are checked per full path.
        showOutputName();
    } else if (host) {
        host->showMessage(tr("路径不合法或不具有存储权限，请更换其它文件夹"));
    }
}

void PDFWriter::openOutputFolder()
{
    if (!outputFolder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(outputFolder));
}

void PDFWriter::openWrittenPdf()
{
    const QString path = outputPath();
    if (!QFileInfo::exists(path))
        return;
    // accept closes the dialog and ends exec with a nonzero result.
    accept();
    // Opened once the dialog has closed.
    if (fileOpener)
        QTimer::singleShot(0, qApp, [opener = fileOpener, path] { opener(path); });
}
