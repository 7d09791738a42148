#include <QtTest>

#include <xcb/xcb.h>
#include <QX11Info>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "base/globals.h"
#include "base/windowsearch.h"
#include "fulldisk.h"
#include "pdffixtures.h"
#include "platform/childprocess.h"
#include "platform/windowtree.h"
#include "processtree.h"
#include "requiredprograms.h"
#include "slidefixtures.h"

namespace {

QProcessEnvironment environmentFor(const QString &dataHome, const QString &configHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("XDG_CONFIG_HOME", configHome);
    env.remove("QT_QPA_PLATFORM"); // the program picks xcb itself
    return env;
}

WindowHandle waitForWindow(const X11WindowTree &tree, const QString &title, int ms)
{
    QElapsedTimer timer;
    timer.start();
    WindowHandle window = 0;
    while (!findTopLevelWindowByTitle(tree, title, window) && timer.elapsed() < ms)
        QTest::qWait(50);
    return window;
}

// A window below ours made by another client (the office showing its slides in our window):
// X window ids carry their client's resource base.
bool hasForeignChild(const X11WindowTree &tree, WindowHandle top)
{
    const uint32_t mask = xcb_get_setup(QX11Info::connection())->resource_id_mask;
    QList<WindowHandle> below = tree.childWindows(top);
    for (int i = 0; i < below.size(); ++i) {
        if ((below.at(i) & ~mask) != (top & ~mask))
            return true;
        below += tree.childWindows(below.at(i));
    }
    return false;
}

// Whether the process holds each of the files open (as a tab holds its PDF).
bool filesOpenIn(qint64 pid, const QStringList &files)
{
    QStringList open;
    for (const QFileInfo &fd : QDir(QString("/proc/%1/fd").arg(pid)).entryInfoList(QDir::Files))
        open << fd.symLinkTarget();
    return std::all_of(files.begin(), files.end(), [&](auto &file) { return open.contains(file); });
}

// Presses Return on box until app ends: on a loaded machine the box may take the key before it
// has the focus.
void answerBox(QProcess &app, WindowHandle box)
{
    for (int i = 0; i < 10 && app.state() != QProcess::NotRunning; ++i) {
        QProcess::execute("xdotool",
                          {"windowfocus", "--sync", QString::number(box), "key", "Return"});
        app.waitForFinished(1000);
    }
}

} // namespace

class TestX11Startup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QB_REQUIRE_PROGRAMS({"soffice", "xdotool"}); }
    void secondStartRaisesTheRunningWindow();
    void secondStartsCloseTogetherEachOpenTheirFile();
    void secondStartThatCannotHandOverSaysSo();
    void unusableDataFolderShowsTheStartupError();
    void startOnAFullOrReadOnlyDiskRunsAndSaysSo_data();
    void startOnAFullOrReadOnlyDiskRunsAndSaysSo();
    void startLoadsNoRecordingOpenGlOrMultimediaLibraries();
    void killedProgramLeavesNoProcessOfOurs();
};

void TestX11Startup::secondStartRaisesTheRunningWindow()
{
    X11WindowTree tree;
    QVERIFY(tree.isConnected());
    QTemporaryDir dir;
    const auto env = environmentFor(dir.path() + "/data", dir.path() + "/config");
    // A pipe where the lock file goes is stale: the start never reads it.
    QVERIFY(QDir().mkpath(dir.path() + "/config/quillboard"));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.path() + "/config/quillboard/lock"), 0600), 0);
    ChildProcess first;
    first.setProcessEnvironment(env);
    first.start(QB_APP_PATH, QStringList());
    const WindowHandle window = waitForWindow(tree, appTitle, 15000);
    QVERIFY(window != 0);

    // Another window covers it; the second start must bring ours back on top.
    QWidget cover;
    cover.setWindowTitle("cover");
    cover.setGeometry(0, 0, 800, 600);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(200);
    // Top-level windows come bottom to top.
    auto above = [&tree](WindowHandle a, WindowHandle b) {
        const QList<WindowHandle> order = tree.topLevelWindows();
        return order.indexOf(a) > order.indexOf(b);
    };
    const WindowHandle coverWindow = cover.winId();
    QVERIFY(above(coverWindow, window));

    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    second.start(QB_APP_PATH, {"/tmp/a.png", "/tmp/b.pdf"});
    QVERIFY(second.waitForFinished(15000)); // it waits until the running window took its files
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    qInfo("second start took %lld ms", timer.elapsed());
    QTRY_VERIFY(above(window, coverWindow));

    first.kill();
    first.waitForFinished();
}

void TestX11Startup::secondStartsCloseTogetherEachOpenTheirFile()
{
    X11WindowTree tree;
    QTemporaryDir dir;
    const QStringList pdfs{dir.filePath("一.pdf"), dir.filePath("二.pdf"),
                           dir.filePath("第1课; 复习.pdf")};
    for (const QString &pdf : pdfs)
        QVERIFY(writeTestPdf(pdf, a4Pages(1)));
    const auto env = environmentFor(dir.path() + "/data", dir.path() + "/config");
    ChildProcess first;
    first.setProcessEnvironment(env);
    first.start(QB_APP_PATH, QStringList());
    QVERIFY(waitForWindow(tree, appTitle, 15000) != 0);
    QProcess seconds[3];
    for (int i = 0; i < 3; ++i) {
        seconds[i].setProcessEnvironment(env);
        seconds[i].start(QB_APP_PATH, {pdfs.at(i)});
        QTest::qWait(60);
    }
    for (QProcess &second : seconds)
        QVERIFY(second.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(filesOpenIn(first.processId(), pdfs), 15000);
    WindowHandle box = 0;
    QVERIFY(!findTopLevelWindowByTitle(tree, "墨岚白板消息", box));
}

void TestX11Startup::secondStartThatCannotHandOverSaysSo()
{
    X11WindowTree tree;
    QTemporaryDir dir;
    const QString data = dir.filePath("data/quillboard");
    FullDisk disk(data, 64);
    if (!disk.real)
        QSKIP("a small disk of its own needs root in the test run's mount namespace");
    const auto env = environmentFor(dir.filePath("data"), dir.filePath("config"));
    ChildProcess first;
    first.setProcessEnvironment(env);
    first.start(QB_APP_PATH, QStringList());
    QVERIFY(waitForWindow(tree, appTitle, 15000) != 0);
    // Filled once the first start made its files.
    disk.fill(true);
    const QString handOver = data + "/opflist.dll", picture = dir.filePath("第一课.png");
    int holder = -1;
    for (const QString reason : {"磁盘空间不足", "传递文件被其他程序占用"}) {
        ChildProcess second;
        second.setProcessEnvironment(env);
        second.start(QB_APP_PATH, {picture});
        answerBox(second, waitForWindow(tree, "墨岚白板启动错误", 20000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(QString::fromUtf8(second.readAllStandardError())
                    .contains("以下文件未能交给它打开：\n" + picture + "\n原因：" + reason));
        // Nothing of it is left to open later.
        QCOMPARE(QFileInfo(handOver).size(), 0);
        // Room again, but another process holds the hand-over file longer than a start waits.
        if (holder < 0) {
            disk.fill(false);
            holder = ::open(QFile::encodeName(handOver).constData(), O_RDONLY | O_CLOEXEC);
            QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
    }
    ::close(holder);
}

void TestX11Startup::unusableDataFolderShowsTheStartupError()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A data home below a plain file can never be created.
    ChildProcess app;
    app.setProcessEnvironment(environmentFor(dir.filePath("file/data"), dir.filePath("config")));
    app.start(QB_APP_PATH, QStringList());
    X11WindowTree tree;
    const WindowHandle box = waitForWindow(tree, "墨岚白板启动错误", 15000);
    QVERIFY(box != 0);
    WindowHandle main = 0;
    QVERIFY(!findTopLevelWindowByTitle(tree, appTitle, main));

    answerBox(app, box);
    QCOMPARE(app.state(), QProcess::NotRunning);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("config/quillboard/lock")));
}

void TestX11Startup::startOnAFullOrReadOnlyDiskRunsAndSaysSo_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("owner"); // whom the lock file names: a crash's, a power cut's
    QTest::addColumn<QStringList>("files");
    const QStringList pdf{QDir::temp().filePath("第一课 复习.pdf")};
    for (const char *disk : {"full", "read-only"})
        for (const char *owner :
             {"", "dead", "sleep", "sleep, earlier boot", "this start", "ours, earlier boot"})
            QTest::addRow("%s, %s", disk, owner)
                << (*disk == 'r') << owner << (*owner ? pdf : QStringList());
}

// The home's disk filled (or went read-only) after a start made the program's folders: the next
// start is the only window, never a hand-over, and leaves the disk as it was.
void TestX11Startup::startOnAFullOrReadOnlyDiskRunsAndSaysSo()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, owner);
    QFETCH(QStringList, files);
    X11WindowTree tree;
    QTemporaryDir dir;
    FullDisk disk(dir.filePath("home"), 512);
    if (!disk.real)
        QSKIP("a small disk of its own needs root in the test run's mount namespace");
    ChildProcess app, other;
    app.setProcessEnvironment(
        environmentFor(dir.filePath("home/data"), dir.filePath("home/config")));
    app.start(QB_APP_PATH, QStringList());
    QVERIFY(waitForWindow(tree, appTitle, 15000) != 0);
    QTRY_VERIFY(QFileInfo::exists(dir.filePath("home/data/quillboard/opflist.dll"))); // all made
    ::kill(pid_t(app.processId()), owner.isEmpty() ? SIGTERM : SIGKILL);
    QVERIFY(app.waitForFinished(15000));
    const QString lock = dir.filePath("home/config/quillboard/lock");
    QCOMPARE(QFileInfo::exists(lock), !owner.isEmpty());
    app.start("sh", QStringList{"-c", "read go; exec \"$@\"", "sh", QB_APP_PATH} + files);
    QVERIFY(QFile::copy("/bin/sleep", dir.filePath("quillboard"))); // named as we are
    other.start(owner.startsWith("ours") ? dir.filePath("quillboard") : "sleep", {"60"});
    QVERIFY(other.waitForStarted());
    const qint64 pid = owner == "this start" ? app.processId() : other.processId();
    const QString edit = QString("5s/./%1/g;1c%2").arg(owner.contains("earlier") ? "0" : "&");
    if (owner.size() > 4) // a power cut's: the id names another live process, or this start
        QCOMPARE(QProcess::execute("sed", {"-i", edit.arg(pid), lock}), 0);
    if (readOnly)
        QCOMPARE(::mount(nullptr, disk.folder, nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    else
        disk.fill(true);
    const QStringList before = filesBelow(dir.filePath("home"), QDir::Hidden);
    QVERIFY(files.isEmpty() || writeTestPdf(files.first(), a4Pages(2)));
    QCOMPARE(app.write("go\n"), 3); // the start waited in a shell, whose id it keeps
    QVERIFY(waitForWindow(tree, appTitle, 15000) != 0);
    QVERIFY(waitForWindow(tree, "墨岚白板消息", 15000) != 0);
    QString said, told = readOnly ? "磁盘只读，无法写入：在文件夹可以写入之前，"
                                  : "磁盘空间不足：在腾出空间之前，";
    told += "设置、文本内容、录屏和导出的文件都无法保存";
    QTRY_VERIFY_WITH_TIMEOUT((said += app.readAllStandardError()).contains(told), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(filesOpenIn(app.processId(), files), 15000); // the PDF's tab
    // A shutdown ends it as usual.
    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(15000));
    QVERIFY(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0);
    QCOMPARE(filesBelow(dir.filePath("home"), QDir::Hidden), before);
}

void TestX11Startup::startLoadsNoRecordingOpenGlOrMultimediaLibraries()
{
    // FFmpeg, Mesa and GStreamer are most of what the loader would do before the first window,
    // and nothing shown at start needs them: recording, cameras and sound load them when used.
    // PipeWire serves only the screen cast of a Wayland session.
    X11WindowTree tree;
    QTemporaryDir dir;
    ChildProcess app;
    app.setProcessEnvironment(environmentFor(dir.path() + "/data", dir.path() + "/config"));
    app.start(QB_APP_PATH, QStringList());
    QVERIFY(waitForWindow(tree, appTitle, 15000) != 0);
    QTest::qWait(500); // the first paint and whatever follows it at once
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    app.kill();
    app.waitForFinished();
    QVERIFY(mapped.contains(QLatin1String("libQt5Widgets"))); // the right process was read
    for (const char *library : {"libavformat", "libavcodec", "libswscale", "quillboard-recording",
                                "libpipewire", "quillboard-pipewire", "swrast_dri", "libLLVM",
                                "libgstreamer", "plugins/mediaservice", "plugins/audio/"})
        QVERIFY2(!mapped.contains(QLatin1String(library)), library);
}

void TestX11Startup::killedProgramLeavesNoProcessOfOurs()
{
    QTemporaryDir dir;
    const QString profile = dir.filePath("make-profile");
    const QString pptx =
        makeWithSoffice(dir.filePath("第四课.fodp"),
                        flatPresentationXml({{"第一页", {"复习"}, "#dbe9f7"}, {"第二页", {}, {}}}),
                        "pptx", profile);
    // Long enough that its conversion is still running when the program dies.
    const QString docx = makeWithSoffice(
        dir.filePath("教案.txt"), QByteArray("第一节：复习上节课的三个要点。\n").repeated(20000),
        "docx:MS Word 2007 XML", profile);
    QB_REQUIRE_PROGRAM("soffice");
    QVERIFY2(!pptx.isEmpty() && !docx.isEmpty(),
             "LibreOffice did not write the deck and the document");

    const auto env = environmentFor(dir.filePath("data"), dir.filePath("config"));
    ChildProcess app;
    app.setProcessEnvironment(env);
    app.start(QB_APP_PATH, {pptx});
    QVERIFY(app.waitForStarted(5000));
    const qint64 pid = app.processId();
    // What runs is read once a check: the office's first start on a new profile ends and is
    // started again, so a process just seen may be gone a moment later.
    QList<ProcessEntry> ours;
    auto running = [pid, &ours](const QString &name, const QString &argument) {
        ours = liveDescendants(pid);
        for (const ProcessEntry &process : qAsConst(ours)) {
            if (process.name == name && process.commandLine.contains(argument))
                return true;
        }
        return false;
    };

    // The show is live once the office draws inside our window.
    X11WindowTree tree;
    const WindowHandle window = waitForWindow(tree, appTitle, 15000);
    QVERIFY(window != 0);
    QTRY_VERIFY_WITH_TIMEOUT(running("soffice.bin", "--accept=pipe"), 90000);
    QTRY_VERIFY_WITH_TIMEOUT(hasForeignChild(tree, window), 90000);

    // A Word document handed over by a second start: its conversion runs beside the show.
    ChildProcess second;
    second.setProcessEnvironment(env);
    second.start(QB_APP_PATH, {docx});
    QVERIFY(second.waitForFinished(10000));
    // The bridge, its office and the converter.
    QTRY_VERIFY_WITH_TIMEOUT(running("soffice.bin", "教案.docx") && ours.size() >= 3, 30000);

    QList<qint64> pids{pid}, groups{pid};
    for (const ProcessEntry &process : ours) {
        pids << process.pid;
        if (!groups.contains(process.group))
            groups << process.group;
    }
    ::kill(pid_t(pid), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(stillLive(pids, groups), QList<qint64>(), 2000);
    QTRY_COMPARE(app.state(), QProcess::NotRunning);
}

QTEST_MAIN(TestX11Startup)
#include "tst_x11_startup.moc"
