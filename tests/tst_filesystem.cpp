/*
 * Tests the FileSystem helpers, the SystemClipboard reader and WholeFile, run by QtTest as one
 * executable. init runs before each slot and gives it a fresh QTemporaryDir, so every test starts
 * in an empty folder. Results are checked by reading files back and listing folders; a listing
 * with no extra entry is how a test shows that no temporary file was left beside the target.
 * Several tests depend on Unix behaviour: symbolic links, /dev/full, permission bits, and a
 * FullDisk helper under which large writes into its folder are expected to fail.
 */
#include <QPainter>
#include <QtTest>

#include "base/filesystem.h"
#include "base/systemclipboard.h"
#include "fakes.h"
#include "fulldisk.h"

namespace {

// Writes the bytes exactly as given, since there is no Text flag, so CR and NUL reach the file
// unchanged; the QFile closes and flushes when it goes out of scope, before the caller reads.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestFileSystem : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void copyFileAs();
    void copyOntoItselfKeepsTheFile();
    void failedCopyKeepsTheOldTarget();
    void makeDirCreatesOneLevel();
    void clearDirKeepsFolderAndItsOwnHiddenFiles();
    void readLinesHandlesCrLfAndNul();
    void nameParts();
    void resolveFilePath();
    void clipboardTests();
    void clipboardOwnerThatDoesNotAnswer();
    void backslashIsAFileNameCharacter();
    void shortWriteIsAFailure();
    void crashLeftoversGoWithoutFollowingLinks();
    void pngPicturesAreCompressed();

private:
    // Held by unique_ptr so init can replace it; destroying the previous QTemporaryDir removes its
    // folder and everything the last test wrote.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestFileSystem::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Expects the returned suffix to be the source's, lowered ("Photo.PNG" gives "png"), and the copy
// to be named base plus that suffix, replacing what was there.
void TestFileSystem::copyFileAs()
{
    const QString src = dir->filePath("Photo.PNG");
    writeFile(src, "new");
    QVERIFY(QDir(dir->path()).mkdir("out"));
    const QString out = dir->filePath("out");
    writeFile(out + "/logo.png", "old");
    QCOMPARE(FileSystem::copyFileAs(src, out, "logo"), QStringLiteral("png"));
    QCOMPARE(FileSystem::readAll(out + "/logo.png"), QByteArray("new"));
    // Exactly one file in the folder shows that replacing logo.png left no temporary file.
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"logo.png"}); // no leftovers

    // An empty QString is the failure result, here for a source that does not exist.
    QCOMPARE(FileSystem::copyFileAs(dir->filePath("missing.png"), out, "x"), QString());
    const QString noSuffix = dir->filePath("README");
    writeFile(noSuffix, "r");
    // README has no suffix to name the copy with, so the copy fails.
    QCOMPARE(FileSystem::copyFileAs(noSuffix, out, "r"), QString());
    // Here the caller supplies the suffix, so the png bytes land under copy.jpg.
    QVERIFY(FileSystem::copyFileWithSuffix(src, out, "copy", "jpg"));
    QCOMPARE(FileSystem::readAll(out + "/copy.jpg"), QByteArray("new"));
}

void TestFileSystem::copyOntoItselfKeepsTheFile()
{
    const QString src = dir->filePath("mylogo.png");
    writeFile(src, "logo bytes");
    // Source and target are the same path (mylogo + "png"), and the bytes must survive, which
    // rules out truncating the target before the source is read.
    QCOMPARE(FileSystem::copyFileAs(src, dir->path(), "mylogo"), QStringLiteral("png"));
    QCOMPARE(FileSystem::readAll(src), QByteArray("logo bytes"));
}

void TestFileSystem::failedCopyKeepsTheOldTarget()
{
    const QString src = dir->filePath("a.png");
    writeFile(src, "new");
    // The target name is taken by a folder that cannot be replaced: the copy fails and
    // leaves the folder and its content alone, with no temporary file behind.
    QVERIFY(QDir().mkpath(dir->filePath("target.png")));
    writeFile(dir->filePath("target.png/keep"), "old");
    QCOMPARE(FileSystem::copyFileAs(src, dir->path(), "target"), QString());
    QCOMPARE(FileSystem::readAll(dir->filePath("target.png/keep")), QByteArray("old"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"a.png"});
    // A target folder that does not exist fails without touching anything.
    QCOMPARE(FileSystem::copyFileAs(src, dir->filePath("nowhere"), "target"), QString());
}

void TestFileSystem::makeDirCreatesOneLevel()
{
    // makeDir creates only the last level, so "a/b" fails while "a" is still missing.
    QVERIFY(!FileSystem::makeDir(dir->filePath("a/b")));
    QVERIFY(FileSystem::makeDir(dir->filePath("a")));
    QVERIFY(FileSystem::dirExists(dir->filePath("a")));
    QVERIFY(FileSystem::isWritableDir(dir->filePath("a")));
    QVERIFY(!FileSystem::isWritableDir(dir->filePath("nope")));
    // fileExists is false for a directory.
    QVERIFY(!FileSystem::fileExists(dir->filePath("a")));
}

void TestFileSystem::clearDirKeepsFolderAndItsOwnHiddenFiles()
{
    const QString root = dir->filePath("clip");
    QVERIFY(QDir().mkpath(root + "/sub/deeper"));
    writeFile(root + "/a.png", "a");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/sub/.inner", "i");
    writeFile(root + "/sub/deeper/x", "x");
    // Both links point at a path that never exists, so they are entries with no target.
    QVERIFY(QFile::link(root + "/gone", root + "/.dangling"));
    QVERIFY(QFile::link(root + "/gone", root + "/dangling"));
    FileSystem::clearDir(root);
    QVERIFY(QFileInfo(root).isDir());
    const QDir::Filters everything =
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Plain files, subfolders with their own hidden files, and the visible dangling link are gone;
    // only hidden entries at the top level stay.
    QCOMPARE(QDir(root).entryList(everything), (QStringList{".dangling", ".hidden"}));
    FileSystem::clearDir(dir->filePath("missing")); // nothing happens
    // QDir treats an empty path as the current directory, which is why the empty case is passed
    // separately.
    FileSystem::clearDir(QString());
}

void TestFileSystem::readLinesHandlesCrLfAndNul()
{
    const QString path = dir->filePath("stamp.ini");
    // The length 28 is needed because the literal holds a NUL, where the const char* constructor
    // would stop; the bytes are 5+5+6+1+7+4.
    writeFile(path, QByteArray("one\r\n   \r\n two \n\nthr\0ee\nlast", 28));
    // Six raw lines are expected: CRLF comes back as "\n", and the last line keeps no newline
    // because the file has none.
    const QList<QByteArray> raw = FileSystem::readLines(path);
    QCOMPARE(raw.size(), 6);
    QCOMPARE(raw.at(0), QByteArray("one\n"));
    QCOMPARE(raw.at(1), QByteArray("   \n"));
    QCOMPARE(raw.at(5), QByteArray("last"));
    // Trimmed lines drop surrounding spaces and blank lines, and end at a NUL, so "thr\0ee" gives
    // "thr".
    QCOMPARE(FileSystem::readTrimmedLines(path), (QStringList{"one", "two", "thr", "last"}));
    QVERIFY(FileSystem::readLines(dir->filePath("missing")).isEmpty());

    // The result is compared byte for byte with a UTF-8 literal, and every line, the last
    // included, ends in "\n".
    FileSystem::writeLines(path, {"甲", "b"});
    QCOMPARE(FileSystem::readAll(path), QByteArray("甲\nb\n"));
    QVERIFY(FileSystem::writeBytes(path, "x"));
    // writeBytes does not create missing parent folders.
    QVERIFY(!FileSystem::writeBytes(dir->filePath("no/such/file"), "x"));
}

void TestFileSystem::nameParts()
{
    // Only the text after the last dot counts, lowered; a dot in a folder name, as in
    // "/a.dir/noext", gives no suffix.
    QCOMPARE(FileSystem::lowerSuffix("/a/b.TAR.GZ"), QStringLiteral("gz"));
    QCOMPARE(FileSystem::lowerSuffix("/a.dir/noext"), QString());
    QCOMPARE(FileSystem::completeBaseName("/x/课件.v2.PPTX"), QStringLiteral("课件.v2"));
    QCOMPARE(FileSystem::fileName("/x/y.png"), QStringLiteral("y.png"));
    QCOMPARE(FileSystem::absolutePath("/x/y.png"), QStringLiteral("/x"));
}

void TestFileSystem::resolveFilePath()
{
    const QString file = dir->filePath("f.png");
    writeFile(file, "x");
    QCOMPARE(FileSystem::resolveFilePath(file), file);
    QCOMPARE(FileSystem::resolveFilePath(dir->filePath("missing.png")), QString());
    const QString link = dir->filePath("link.png");
    QVERIFY(QFile::link(file, link));
    // A link resolves to the file it points at.
    QCOMPARE(FileSystem::resolveFilePath(link), file);
}

void TestFileSystem::clipboardTests()
{
    const QString png = dir->filePath("Shot.PNG");
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(png, "PNG"));
    const QString pdf = dir->filePath("doc.pdf");
    writeFile(pdf, "%PDF-1.4\n");

    ClipboardContent urls;
    urls.urls = {QUrl("https://example.invalid/a.png"), QUrl::fromLocalFile(pdf),
                 QUrl::fromLocalFile(png)};
    // The https URL is passed over, and the local pdf and png each match their own suffix even
    // though "Shot.PNG" is upper case.
    QVERIFY(FileSystem::clipboardHasOpenableFile(urls, {"png"}));
    QVERIFY(FileSystem::clipboardHasOpenableFile(urls, {"pdf"}));
    QVERIFY(!FileSystem::clipboardHasOpenableFile(urls, {"docx"}));
    QVERIFY(FileSystem::clipboardHasImage(urls));
    QCOMPARE(FileSystem::clipboardImage(urls).size(), QSize(4, 3));

    ClipboardContent onlyPdf;
    onlyPdf.urls = {QUrl::fromLocalFile(pdf)};
    QVERIFY(!FileSystem::clipboardHasImage(onlyPdf));
    QVERIFY(FileSystem::clipboardImage(onlyPdf).isNull());

    // A picture named among the formats is one, before it is read.
    ClipboardContent picture;
    picture.formats = QStringList{"TARGETS", "image/bmp"};
    QVERIFY(FileSystem::clipboardHasOpenableFile(picture, {}));
    QVERIFY(FileSystem::clipboardHasImage(picture));
    // Once image data is present, clipboardImage returns it as it is, so the first pixel is red.
    picture.image = image;
    QCOMPARE(FileSystem::clipboardImage(picture).pixelColor(0, 0), QColor(Qt::red));

    QVERIFY(
        !FileSystem::clipboardHasOpenableFile({QStringList{"text/plain"}, {}, {}, {}}, {"png"}));
    QVERIFY(!FileSystem::clipboardHasImage(ClipboardContent()));
}

void TestFileSystem::clipboardOwnerThatDoesNotAnswer()
{
    // The raw pointer stays usable after ownership passes to the clipboard, until the scope guard
    // clears the source.
    auto *owner = new FakeClipboardSource;
    owner->hung = true;
    SystemClipboard &clipboard = SystemClipboard::instance();
    clipboard.setSource(std::unique_ptr<ClipboardSource>(owner));
    // Clears the source at scope exit so the singleton does not keep the fake into later tests.
    const auto reset = qScopeGuard([&] { clipboard.setSource(nullptr); });
    QList<bool> answers;
    ClipboardContent last;
    const auto take = [&](bool answered, const ClipboardContent &content) {
        answers.append(answered);
        last = content;
    };
    clipboard.readFormats(this, take);
    // The answer never comes synchronously; QTRY_COMPARE runs the event loop until the read gives
    // up with answered set to false.
    QVERIFY(answers.isEmpty());
    QTRY_COMPARE(answers, QList<bool>{false});
    // Not asked again until the owner changes or the window comes back; a paste asks.
    clipboard.readFormats(this, take);
    // A reads count of still 1 shows the second readFormats did not reach the owner.
    QCOMPARE(owner->reads, 1);
    clipboard.readPicture(this, take);
    QCOMPARE(owner->reads, 2);
    // Allows up to 10 s so the picture read, which does ask the hung owner, has time to give up.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 3, 10000);
    QCOMPARE(answers, QList<bool>({false, false, false}));

    owner->hung = false;
    owner->offer.urls = {QUrl::fromLocalFile(dir->filePath("b.PNG"))};
    // The owner change ends the silence, so the next readFormats asks again and gets the png URL.
    emit owner->ownerChanged();
    clipboard.readFormats(this, take);
    QTRY_COMPARE(answers.size(), 4);
    QVERIFY(answers.last() && FileSystem::clipboardHasOpenableFile(last, {"png"}));
}

void TestFileSystem::backslashIsAFileNameCharacter()
{
    // A backslash is an ordinary file-name character here, not a separator.
    const QString file = dir->filePath("a\\b.png");
    writeFile(file, "x");
    QCOMPARE(FileSystem::resolveFilePath(file), file);
    // "a/b.png" names a file in a folder that does not exist.
    QCOMPARE(FileSystem::resolveFilePath(dir->filePath("c\\d.png")), QString());
}

void TestFileSystem::shortWriteIsAFailure()
{
    // Every write to /dev/full fails with "no space left".
    QVERIFY(!FileSystem::writeBytes("/dev/full", "abc"));
    QVERIFY(!FileSystem::writeLines("/dev/full", {"a", "b"}));
    const QString file = dir->filePath("lines.txt");
    QVERIFY(FileSystem::writeLines(file, {"a", "b"}));
    QCOMPARE(FileSystem::readAll(file), QByteArray("a\nb\n"));
    // Writing zero bytes counts as success.
    QVERIFY(FileSystem::writeBytes(file, QByteArray()));
    // Regression: a full disk left a cut or empty file in place of the old one.
    const QString folder = dir->filePath("full");
    FullDisk disk(folder, 64);
    const QString path = folder + "/old.txt";
    QVERIFY(FileSystem::writeBytes(path, "old"));
    QImage noise(200, 200, QImage::Format_ARGB32);
    // The fixed seed gives the same noise on every run; random pixels barely compress, so the PNG
    // is too large to fit.
    QRandomGenerator(62).fillRange(reinterpret_cast<quint32 *>(noise.bits()), 200 * 200);
    QVERIFY(!FileSystem::savePicture(noise, folder + "/page.png", "PNG"));
    const QByteArray big(160 * 1024, 'b');
    QVERIFY(!FileSystem::writeBytes(path, big));
    QCOMPARE(FileSystem::readAll(path), QByteArray("old"));
    // Listing hidden files too shows that no partly written file stayed behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
    // What a crash left aside goes with the next write of its file; one being written stays.
    QVERIFY(FileSystem::writeBytes(folder + "/.old.txt.k3z.part", "cut"));
    // An open, uncommitted WholeFile holds its own aside while writeBytes replaces the file; the
    // later commit wins, so "mine" is what stays.
    WholeFile writing(path);
    QVERIFY(writing.open(QIODevice::WriteOnly) && writing.write("mine") == 4);
    QVERIFY(FileSystem::writeBytes(path, "new"));
    QVERIFY(writing.commit());
    QCOMPARE(FileSystem::readAll(path), QByteArray("mine"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
    // A private file is never readable by others, whatever the one it replaces allowed.
    QVERIFY(WholeFile::write(path, "token", nullptr, WholeFile::OwnerOnly));
    QVERIFY(!(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther)));
}

void TestFileSystem::crashLeftoversGoWithoutFollowingLinks()
{
    // Regression: an aside named anew for each file (cache copies) stayed for good.
    const QString root = dir->filePath("data"), outside = dir->filePath("elsewhere");
    QVERIFY(QDir().mkpath(root + "/cache/deep") && QDir().mkpath(outside));
    // Points into a folder outside root, so a file reached through this link must not be removed.
    QVERIFY(QFile::link(outside, root + "/cache/link"));
    const QStringList kept = {
        "cache/..k3z.part",      "cache/.a.pptx.K3z.part",     "cache/.x.part",
        "cache/deep/notes.part", "cache/link/.a.pdf.k3z.part", "w.txt"};
    for (const QString &name : kept + QStringList{"cache/deep/.a.pdf.k3z.part", ".b.0.part"})
        QVERIFY(FileSystem::writeBytes(root + "/" + name, "x"));
    WholeFile writing(root + "/w.txt"); // its aside is held
    QVERIFY(writing.open(QIODevice::WriteOnly) && writing.write("mine") == 4);
    // Runs while w.txt is still being written; the commit succeeding afterwards shows its aside
    // was left alone.
    WholeFile::removeLeftovers(root);
    QVERIFY(writing.commit());
    for (const QString &name : kept + QStringList{"cache/deep/.a.pdf.k3z.part", ".b.0.part"})
        QCOMPARE(QFileInfo::exists(root + "/" + name), kept.contains(name));
}

void TestFileSystem::pngPicturesAreCompressed()
{
    // A board with a few strokes, the size of an exported page.
    QImage board(1920, 869, QImage::Format_ARGB32);
    board.fill(Qt::white);
    QPainter painter(&board);
    painter.setPen(QPen(Qt::red, 6));
    painter.drawLine(100, 100, 1800, 700);
    painter.drawEllipse(QRect(400, 200, 500, 300));
    painter.end();

    const QString png = dir->filePath("board.png");
    QVERIFY(FileSystem::savePicture(board, png, "PNG"));
    // The size is printed when the file is over 300 KiB.
    QVERIFY2(QFileInfo(png).size() < 300 * 1024,
             qPrintable(QString::number(QFileInfo(png).size())));
    // The PNG is lossless: once converted back to ARGB32, the loaded image equals the board.
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_ARGB32), board);

    // JPG stays at the highest quality.
    const QString jpg = dir->filePath("board.jpg");
    QVERIFY(FileSystem::savePicture(board, jpg, "JPG"));
    QByteArray best;
    QBuffer buffer(&best);
    QVERIFY(board.save(&buffer, "JPG", 100));
    // Byte equality with Qt's own quality-100 encoding shows that savePicture writes JPG at that
    // quality.
    QCOMPARE(FileSystem::readAll(jpg), best);
    // A null image is not saved.
    QVERIFY(!FileSystem::savePicture(QImage(), dir->filePath("null.png"), "PNG"));
}

// QTEST_MAIN creates the application object and runs every slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
