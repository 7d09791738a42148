// Opening documents: by suffix from every source, the PDF, picture and board openers.
#include <QFileDialog>
#include <QImage>
#include <QUrl>

#include "base/filesystem.h"
#include "base/paths.h"
#include "base/systemclipboard.h"
#include "base/uimetrics.h"
#include "base/waitaside.h"
#include "documents/canvasdocument.h"
#include "documents/documentpicture.h"
#include "documents/pdfdocument.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/recentfilescontroler.h"

namespace {

const QStringList pictureSuffixes = {
    QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("bmp"),
    QStringLiteral("gif"), QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp")};

} // namespace

// Command-line files take the same path as every other source, so an unknown suffix or an
// unreadable file is told the same way.
void MainWindow::openFilesFromArguments(const QStringList &files)
{
    openFiles(files);
}

void MainWindow::onRecentFileClicked(const QString &path)
{
    openFiles({path});
}

void MainWindow::openFiles(const QStringList &paths)
{
    // Each path is handled on its own: a bad one is told and skipped, and the rest still open.
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        // An empty result means the file cannot be read; the message names the path as given, not
        // the resolved one.
        const QString resolved = FileSystem::resolveFilePath(path);
        if (resolved.isEmpty()) {
            showMessage(FileSystem::unreadableFileText(path));
            continue;
        }
        // The suffix is lower-cased before comparing, which is why pictureSuffixes holds
        // lower-case entries only; "Photo.JPG" opens as a picture.
        const QString suffix = FileSystem::lowerSuffix(resolved);
        if (suffix == QLatin1String("ppt") || suffix == QLatin1String("pptx"))
            openSlideFile(resolved);
        else if (suffix == QLatin1String("pdf"))
            openPdfTab(resolved, FileSystem::fileName(resolved));
        else if (suffix == QLatin1String("doc") || suffix == QLatin1String("docx"))
            openWordDocument(resolved);
        else if (pictureSuffixes.contains(suffix))
            openImageTab(resolved);
        else
            showMessage(path + QStringLiteral("不支持的文件打开格式"));
    }
}

void MainWindow::showOpenFileDialog()
{
    QString patterns;
    // The filter lists every supported suffix, e.g. pdf and png give "(*.pdf *.png)"; trimmed()
    // drops the space left after the last pattern.
    const QStringList suffixes = supportedFileSuffixes();
    for (const QString &suffix : suffixes)
        patterns += QStringLiteral("*.") + suffix + QStringLiteral(" ");
    const QString filter =
        QStringLiteral("文件") + QStringLiteral("(") + patterns.trimmed() + QStringLiteral(")");
    const QStringList chosen =
        openFilesPicker
            ? openFilesPicker(filter)
            : QFileDialog::getOpenFileNames(this, QStringLiteral("打开文件"), QString(), filter);
    // A cancelled dialog gives an empty list, and nothing is opened.
    if (!chosen.isEmpty())
        openFiles(chosen);
}

void MainWindow::openFromClipboard()
{
    // A second click while the first is read or saved would make a second tab and file.
    if (clipboardOpening)
        return;
    // Cleared again on every path out: no answer, openClipboardFiles, or a save stopped because
    // the window closes.
    clipboardOpening = true;
    SystemClipboard::instance().readPicture(
        this, [this](bool answered, const ClipboardContent &content) {
            if (!answered) {
                clipboardOpening = false;
                showMessage(SystemClipboard::noAnswerText());
                return;
            }
            QStringList paths;
            // Only valid local-file URLs become paths; remote URLs on the clipboard are dropped
            // without a word.
            for (const QUrl &url : content.urls) {
                if (url.isValid() && url.isLocalFile())
                    paths.append(url.toLocalFile());
            }
            SavedPicture none;
            // A picture named but not decoded: told, and no file is written for it.
            none.unreadable = content.hasImage() && content.image.isNull();
            none.unreadableFormat = content.unreadableFormat;
            const QString folder = clipboardDirPath();
            // The folder is made only when there is a picture to save; if it still does not exist,
            // the picture is passed over and only the files open.
            if (content.hasImage() && !none.unreadable && !FileSystem::dirExists(folder))
                FileSystem::makeDir(folder);
            if (!content.hasImage() || none.unreadable || !FileSystem::dirExists(folder)) {
                openClipboardFiles(paths, none);
                return;
            }
            // The counter goes up before the name is built, so the first picture of a session is
            // number 1.
            ++clipboardImageCounter;
            const QString file = folder + QStringLiteral("/截图_") +
                                 QString::number(clipboardImageCounter) + QStringLiteral(".png");
            // Encoding a big picture takes seconds: the window goes on meanwhile. The tab
            // shows the whole file as read back, read there too.
            auto stop = std::make_shared<std::atomic_bool>(false);
            // The worker and the finish callback hold their own copy of this flag, so
            // stopClipboardSave still reaches the running save after a later click has replaced
            // clipboardSaveStop.
            clipboardSaveStop = stop;
            clipboardSave = runAside<SavedPicture>(
                this,
                [image = content.image, file, stop] {
                    SavedPicture saved;
                    // The stop flag goes to the encoder, so a stopped save returns early and its
                    // partial file is removed below.
                    if (FileSystem::savePicture(image, file, "PNG", stop.get(), &saved.error))
                        saved.page = readDocumentPicture(file, &saved.ownSize);
                    // Without a write error, the encoding or the reading back ran out of memory.
                    saved.unreadable = !saved.error && saved.page.isNull();
                    // Any file without a readable page, whether failed, stopped or out of memory,
                    // is deleted, so only files that can open as a tab stay in the clipboard
                    // folder.
                    if (saved.page.isNull())
                        FileSystem::removeFile(file);
                    else
                        saved.path = file;
                    return saved;
                },
                [this, paths, stop](const SavedPicture &saved) {
                    if (*stop) // the window is closing
                        clipboardOpening = false;
                    else
                        openClipboardFiles(paths, saved);
                });
        });
}

void MainWindow::openClipboardFiles(const QStringList &paths, const SavedPicture &picture)
{
    // Cleared first, so a message box shown below cannot keep further clipboard opens blocked.
    clipboardOpening = false;
    // A full disk is not an empty clipboard.
    if (picture.error)
        showMessage(QStringLiteral("打开剪贴板文件失败：") +
                    FileSystem::writeErrorText(picture.error));
    else if (picture.unreadable)
        showMessage(SystemClipboard::unreadablePictureText(picture.unreadableFormat));
    else if (paths.isEmpty() && picture.path.isEmpty())
        showMessage(QStringLiteral("剪贴板内容为空"));
    // Files open even when the picture failed, so a write error does not lose the files copied
    // alongside it.
    openFiles(paths);
    // A picture the tab refuses (too small) leaves no file behind.
    if (!picture.path.isEmpty() && !openImageTab(picture.path, picture.page, picture.ownSize))
        FileSystem::removeFile(picture.path);
}

void MainWindow::stopClipboardSave()
{
    // The QPointer is null once the thread object is gone, so with no save running this returns at
    // once.
    if (!clipboardSave)
        return;
    *clipboardSaveStop = true;
    // Blocks until the worker returns; it returns early because the flag set above reaches the
    // encoder.
    clipboardSave->wait();
}

bool MainWindow::openPdfTab(const QString &pdfPath, const QString &title,
                            const QString &documentPath)
{
    // The tab is keyed by the document path when there is one, so a converted Word file is found
    // by its .doc path and not by the PDF beside it.
    const QString path = documentPath.isEmpty() ? pdfPath : documentPath;
    // An open tab for the same path is brought to the front instead of opening a second copy;
    // false then, as no new tab was made.
    if (activateTabWithPath(path))
        return false;
    PdfDocument *document = PdfDocument::open(this, pdfPath, title, documentPath);
    if (!document)
        return false;
    addTab(document->tab());
    // Called only after addTab, once the tab is in place.
    document->restoreLastPage();
    recentFilesControler->addFile(path);
    return true;
}

bool MainWindow::openImageTab(const QString &path, const QImage &read, QSize ownSize)
{
    // Pictures, unlike PDFs, may open more than once: the count of tabs already showing this path
    // goes into the title.
    const QString title = pictureTabTitle(path, countTabsWithPath(path));
    PictureDocument *document = PictureDocument::open(this, path, title, read, ownSize);
    if (!document)
        return false;
    addTab(document->tab());
    recentFilesControler->addFile(path);
    return true;
}

void MainWindow::newWhiteboardTab(const QString &colorName)
{
    // The number grows even when create fails, so board titles can skip a number.
    ++boardCounter;
    const QString title = QStringLiteral("新建画板") + QString::number(boardCounter);
    QColor color;
    // A name QColor does not know leaves the colour invalid; it is passed on as it is.
    color.setNamedColor(colorName);
    if (BoardDocument *document = BoardDocument::create(this, title, color))
        addTab(document->tab());
}
