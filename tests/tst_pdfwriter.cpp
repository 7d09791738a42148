/*
 * Tests export of a board's pages to PDF through PDFWriter. Each test builds a board, either a
 * CanvasBoard of pixmap pages or a PdfBoard over a generated PDF, and calls prepare with a name, a
 * number, the canvas and a folder. It then runs either startExport, which asks the
 * RecordingCanvasHost before replacing a file and emits pageWritten as pages go out, or writePdf
 * directly. The checks look at the output file's bytes or pages, the writer's QLabel texts and the
 * host's recorded calls.
 */
#include <QDir>
#include <QLabel>
#include <QPdfDocument>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "base/filesystem.h"
#include "pdf/pdfwriter.h"

#include "boarddriver.h"
#include "fulldisk.h"
#include "pdffixtures.h"

class PdfWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void interruptedExportKeepsOldFile_data();
    void interruptedExportKeepsOldFile();
    void withoutDesktopHomeIsTheFolder();
    void mixedPageSizesKeepTheirShape();
    void exportWithoutTheFormFieldsSaysSo();
    void fileWrittenOverExportsItsPagesOrFails_data();
    void fileWrittenOverExportsItsPagesOrFails();

private:
    // Lives as long as the test object, so every test function shares one temporary root and keeps
    // to its own names inside it.
    QTemporaryDir dir;
};

void PdfWriterTest::interruptedExportKeepsOldFile_data()
{
    // Where the export stops: "decline" answers no to the replace question, "reject" closes the
    // dialog at the second page, "close" deletes the board at the second page, and "full" exports
    // into a folder held by FullDisk.
    QTest::addColumn<QString>("stop");
    QTest::newRow("replace declined") << QStringLiteral("decline");
    QTest::newRow("dialog rejected") << QStringLiteral("reject");
    // Regression: the page loop went on with the closed board's null pointer.
    QTest::newRow("board closed") << QStringLiteral("close");
    // Regression: an export the disk could not hold was told a success.
    QTest::newRow("disk full") << QStringLiteral("full");
}

void PdfWriterTest::interruptedExportKeepsOldFile()
{
    // Regression: the file was written in place, so a failure or a cancel after the replace
    // question destroyed the old file.
    QFETCH(QString, stop);
    const QString folder = dir.filePath(stop);
    QVERIFY(QDir().mkpath(folder));
    // Emplaced only for the "full" row, so the other rows write to the ordinary disk.
    std::optional<FullDisk> disk;
    if (stop == QLatin1String("full"))
        disk.emplace(folder, 200);
    QImage noise(400, 300, QImage::Format_RGB32);
    // The seed makes the pixels the same on every run; fillRange writes 400 * 300 words, one per
    // RGB32 pixel.
    QRandomGenerator(62).fillRange(reinterpret_cast<quint32 *>(noise.bits()), 400 * 300);
    // Held by raw pointer because the "close" row deletes it mid-export and sets it to null, which
    // makes the final delete a no-op.
    auto *board = new CanvasBoard(QSize(400, 300));
    QVERIFY(board->canvas.loadPages(QVector<QSize>(5, QSize(400, 300)).toList(),
                                    QVector<QPixmap>(5, QPixmap::fromImage(noise)).toList()));
    RecordingCanvasHost host;
    // The host's reply to the replace question: false only for "decline", so the other rows go on
    // to write pages.
    host.answer = stop != QLatin1String("decline");
    PDFWriter writer(nullptr, &host);
    QVERIFY(writer.prepare(QStringLiteral("notes"), 4, &board->canvas, folder));
    const QString old = writer.outputPath();
    // Written after prepare, since outputPath is known only then, so startExport finds a file to
    // ask about.
    QVERIFY(FileSystem::writeBytes(old, "old export"));
    QSignalSpy written(&writer, &PDFWriter::pageWritten);
    // Acts when pageWritten reports a count of 2, while the export loop is still running.
    connect(&writer, &PDFWriter::pageWritten, this, [&](int count) {
        if (count == 2 && stop == QLatin1String("close")) {
            delete board;
            board = nullptr;
        } else if (count == 2 && stop == QLatin1String("reject")) {
            writer.reject();
        }
    });
    writer.startExport();
    // Exactly one replace question in every row, declined or not.
    QCOMPARE(host.callsStartingWith(QStringLiteral("question")).size(), 1);
    const QList<QLabel *> labels = writer.findChildren<QLabel *>();
    if (stop == QLatin1String("full"))
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->text() == "输出失败，磁盘空间不足";
        }));
    else if (host.answer)
        QVERIFY(writer.isInterrupted());
    else
        QCOMPARE(written.count(), 0);
    // After any of the four stops the progress bar is hidden.
    QCOMPARE(writer.findChild<QProgressBar *>()->isVisible(), false);
    QCOMPARE(FileSystem::readAll(old), QByteArray("old export"));
    // Hidden files are listed too, so any leftover beside notes.pdf would fail the comparison.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("notes.pdf")});
    delete board;
}

void PdfWriterTest::withoutDesktopHomeIsTheFolder()
{
    // Regression: a missing Desktop folder was taken as the export folder.
    CanvasBoard board;
    PDFWriter writer;
    QTemporaryDir home;
    // Saved here and restored at the end, so the other tests see the real environment again.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    // An empty folder argument lets prepare choose: home while it has no Desktop, then
    // home/Desktop once that exists.
    QVERIFY(writer.prepare(QStringLiteral("a"), 4, &board.canvas, QString()));
    QCOMPARE(writer.folder(), home.path());
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
    QVERIFY(writer.prepare(QStringLiteral("a"), 4, &board.canvas, QString()));
    QCOMPARE(writer.folder(), home.filePath(QStringLiteral("Desktop")));
    // Regression: a picture tab's dialog named "photo.png" while it wrote "photo.pdf".
    QVERIFY(writer.prepare(QStringLiteral("photo.png"), 4, &board.canvas, QString()));
    // The first label shows the output name, with ".png" replaced by ".pdf".
    QCOMPARE(writer.findChild<QLabel *>()->text(), QStringLiteral("photo.pdf"));
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

void PdfWriterTest::mixedPageSizesKeepTheirShape()
{
    // Regression: every page of a PDF board was exported as wide as the widest, so a portrait
    // page among landscape ones came out (nearly) square.
    const QString mixed = dir.filePath(QStringLiteral("mixed.pdf"));
    // Three pages of mixed sizes; only their width-to-height ratios are compared, within 0.02, so
    // any scaling of the whole page passes.
    QVERIFY(writeTestPdf(mixed, mixedLegalPages()));
    PdfBoard board(mixed, dir.path());
    QVERIFY(board.open());
    PDFWriter writer;
    const QString folder = dir.filePath(QStringLiteral("mixed"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writer.prepare(QStringLiteral("mixed.pdf"), 2, board.canvas, folder));
    // writePdf writes straight to the path, with no replace question.
    QVERIFY(writer.writePdf(writer.outputPath()));
    QPdfDocument written;
    QCOMPARE(written.load(writer.outputPath()), QPdfDocument::NoError);
    QCOMPARE(written.pageCount(), 3);
    const QVector<QSizeF> pages = mixedLegalPages();
    for (int i = 0; i < 3; ++i) {
        const QSizeF size = written.pageSize(i);
        QVERIFY2(
            qAbs(size.width() / size.height() - pages.at(i).width() / pages.at(i).height()) < 0.02,
            qPrintable(QStringLiteral("page %1: %2 x %3 pt")
                           .arg(i + 1)
                           .arg(size.width())
                           .arg(size.height())));
    }
}

void PdfWriterTest::exportWithoutTheFormFieldsSaysSo()
{
    const QString form = dir.filePath(QStringLiteral("form.pdf"));
    QVERIFY(writeScannedPdf(form, 1, true));
    PdfBoard board(form, dir.path());
    const NoTemporaryFolder noCopy(dir.filePath(QStringLiteral("missing")));
    QVERIFY(board.open(false));
    // Waits until the annotations have been read, so the form fields are known before the export.
    QTRY_VERIFY(!board.canvas->documentReader().readingAnnotations());
    PDFWriter writer;
    QVERIFY(writer.prepare(QStringLiteral("export.pdf"), 2, board.canvas, dir.path()));
    QVERIFY(writer.writePdf(writer.outputPath()));
    const QList<QLabel *> labels = writer.findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->text() == QStringLiteral("输出成功，但未包含表单内容");
    }));
}

void PdfWriterTest::fileWrittenOverExportsItsPagesOrFails_data()
{
    QTest::addColumn<int>("pages"); // blank ones written over the document; 0: cut to nothing
    QTest::addColumn<bool>("copied");
    // Four rows: 2 or 0 pages, each with and without the board's copy.
    for (int pages : {2, 0})
        for (bool copied : {true, false})
            QTest::addRow("%d pages, copy %d", pages, copied) << pages << copied;
}

void PdfWriterTest::fileWrittenOverExportsItsPagesOrFails()
{
    // Regression: "输出成功" for an export whose pages were white but for the one on screen.
    QFETCH(int, pages);
    QFETCH(bool, copied);
    QTemporaryDir here;
    const QString lesson = here.filePath("lesson.pdf"), other = here.filePath("other.pdf");
    // The lesson has 10 A4 pages, each with a black bar along its top.
    QVERIFY(writeTestPdf(lesson, a4Pages(10)) && QDir(here.path()).mkdir("out"));
    // The other file has the given number of blank A4 pages.
    QVERIFY(writeRawPdf(other, QVector<QString>(pages, "/MediaBox [0 0 595 842]").toList()));
    const NoTemporaryFolder noCopy(here.filePath("missing"), !copied);
    PdfBoard board(lesson, here.path());
    QVERIFY(board.open());
    QTRY_VERIFY(!board.canvas->documentReader().readingAnnotations());
    // The lesson's bytes are replaced after the board opened it; with 0 pages the file is cut to
    // nothing.
    QVERIFY(writeOverInPlace(lesson, pages ? FileSystem::readAll(other) : QByteArray()));
    PDFWriter writer;
    QVERIFY(writer.prepare("lesson.pdf", 2, board.canvas, here.filePath("out")));
    QVERIFY(FileSystem::writeBytes(writer.outputPath(), "old export"));
    // writePdf succeeds only when the board had its own copy to read from.
    QCOMPARE(writer.writePdf(writer.outputPath()), copied);
    // Page 2 may have been rendered ahead before the file changed.
    QVERIFY(writer.findChildren<QLabel *>().at(2)->text().contains(QRegularExpression(
        copied ? "^输出成功$" : "^输出失败，第 [23] 页无法读取，文件已被其他程序修改$")));
    if (!copied) {
        // A failed export leaves the earlier file untouched.
        QCOMPARE(FileSystem::readAll(writer.outputPath()), QByteArray("old export"));
        const QString box = lesson + "已被其他程序修改，无法再读取其页面，已画的笔迹仍保留";
        QTRY_COMPARE(board.host.callsStartingWith("message"), QStringList("message " + box));
        return;
    }
    QPdfDocument written;
    QCOMPARE(written.load(writer.outputPath()), QPdfDocument::NoError);
    // All 10 of the original pages come out, not the 2 or 0 now on disk.
    QCOMPARE(written.pageCount(), 10);
    // The black bar along the top of each of the document's own pages.
    for (int i = 0; i < 10; ++i)
        QVERIFY(qGray(written.render(i, QSize(119, 168)).pixel(60, 1)) < 60);
}

// Creates the application and runs the private slots in declared order; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(PdfWriterTest)
#include "tst_pdfwriter.moc"
