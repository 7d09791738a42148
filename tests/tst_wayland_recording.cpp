#include <QtTest>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>

#include <csignal>

#include "drawing/paintproperty.h"
#include "recording/desktopareaselecter.h"
#include "recording/recordingbackend.h"
#include "recording/recordingengine.h"
#include "toolbar/colordialog.h"
#include "toolbar/colorstrawer.h"

#include "boxanswerer.h"
#include "mediaprobe.h"
#include "requiredprograms.h"
#include "screenshotdir.h"
#include "userinput.h"
#include "waylandtest.h"

// The program in a Wayland desktop: a headless sway whose output is red, PipeWire and the
// wlroots screen-cast portal, all of tests/support/waylandsession.sh, which runs this test inside
// it. The program runs under XWayland as it does there; the screen comes through the portal. The
// last recorded frame is saved as "recording-frame-wayland.png" (or into QB_SCREENSHOT_DIR).

namespace {
const QColor desktopRed(255, 0, 0);
const QColor inkBlue(0x10, 0x30, 0xE0);

// Where in a picture of the whole screen a widget's point lies.
QPoint onScreen(QWidget *widget, const QPoint &point)
{
    return screenPixels(widget->mapToGlobal(point));
}

// What the stand-in portal counts: "SessionsMade", "SessionsOpen"; -1 when it does not answer.
int standInCount(const char *what)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/quillboard/PortalStandIn"),
        QStringLiteral("org.quillboard.PortalStandIn"), QLatin1String(what));
    const QDBusReply<int> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.isValid() ? reply.value() : -1;
}

// The session's screen, without a microphone.
class NoMicrophone : public SystemRecordingBackend
{
public:
    bool hasDefaultAudioInput() override { return false; }
};

} // namespace

class WaylandRecordingTest : public QObject
{
    Q_OBJECT

public slots:
    void openedUrl(const QUrl &) {}

private slots:
    void initTestCase()
    {
        QB_REQUIRE_WAYLAND_SESSION("tests/support/waylandsession.sh");
        // The stand-in portal reads the screen with it.
        QB_REQUIRE_PROGRAM("grim");
        const QString grim = failsToRun("grim", {"-t", "ppm", "-"}, 5000);
        QVERIFY2(grim.isEmpty(), qPrintable(grim));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
        QVERIFY(startPortal(QString()));
    }
    void cleanupTestCase() { stopPortal(); }

    void init()
    {
        x.reset(new X11Window);
        // Our window floats over part of the red desktop.
        QVERIFY(showOverDesktop(*x));
        QVERIFY(!x->window.frameGeometry().contains(QRect(0, 0, 100, 100)));
    }
    void cleanup() { x.reset(); }

    // Default settings, the whole screen: the red desktop outside our window, the stroke on
    // our board inside it, a frame for every tick of the recording's rate.
    void recordsDesktopAndBoard()
    {
        MainWindow &window = x->window;
        const QString out = window.settings.avoutpath;
        QCOMPARE(window.settings.videoareatype, 0);
        window.settings.audiorecordtype = 3; // no sound: the session has no microphone
        auto *start = window.findChild<QToolButton *>("recordStartButton");
        auto *stop = window.findChild<QToolButton *>("recordStopButton");
        QVERIFY(start && stop);
        // A failing portal is told in a box: answered, so that it fails the test with its text
        // instead of holding it.
        BoxAnswerer boxes(QStringLiteral("OK"));
        const int sessions = standInCount("SessionsMade");
        start->click();
        const QString started = boxes.awaited([&] { return window.isRecording(); }, 15000);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(window.recorder());
        // One choice of the desktop per recording: its size and snapshot come from that cast.
        QCOMPARE(standInCount("SessionsMade") - sessions, 1);
        const QImage snapshot = window.recorder()->options().startSnapshot.toImage();
        QVERIFY2(nearColor(snapshot.pixelColor(30, 30), desktopRed, 24),
                 qPrintable(snapshot.pixelColor(30, 30).name()));
        QSignalSpy tips(window.recorder(), &RecordingEngine::recorderTipError);
        QSignalSpy errors(window.recorder(), &RecordingEngine::recorderStopError);

        window.tools()->paintTool = int(PaintTool::Pen);
        window.tools()->lineBoldSize = 12;
        window.tools()->foreColor = inkBlue.name();
        Canvas *board = waylandBoard(window);
        QVERIFY(board && board->isVisible());
        const QPoint from = board->visibleRegion().boundingRect().center() - QPoint(200, 0);
        QVector<QPoint> points;
        for (int i = 0; i <= 20; ++i)
            points << from + QPoint(i * 20, 0);
        stroke(board, nullptr, points, [] { QTest::qWait(15); });
        QTest::qWait(4000);
        stop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.recorder()->isRecording(), 15000);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked()));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(tips.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(standInCount("SessionsOpen"), 0, 5000);
        // The desktop's answer is kept, so that it asks once.
        QFile token(x->dataDir + "/config/screencast-token");
        QVERIFY(token.open(QIODevice::ReadOnly));
        QVERIFY(token.readAll().startsWith("standin-token-"));

        const QStringList files = QDir(out).entryList({"*.mp4"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const MediaProbe probe = probeMedia(out + "/" + files.first());
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(QSize(probe.width, probe.height),
                 QSize(screen.width() / 4 * 4, screen.height() / 4 * 4));
        const QImage frame = probe.lastFrame;
        frame.save(screenshotDir() + "/recording-frame-wayland.png");
        QVERIFY(nearColor(frame.pixelColor(30, 30), desktopRed, 24));
        QVERIFY(
            nearColor(frame.pixelColor(frame.width() - 30, frame.height() - 30), desktopRed, 24));
        const QPoint ink = onScreen(board, points.at(10));
        QVERIFY2(nearColor(frame.pixelColor(ink), inkBlue, 40),
                 qPrintable(frame.pixelColor(ink).name()));
        // 20 frames a second, each on its tick; the capture never failed (no lost-frame tip
        // above). Ticks the writer skipped on a busy machine are told, not failed: measuring
        // that is the benchmark's.
        QString skipped;
        for (int i = 0; i < probe.videoTimes.size(); ++i) {
            const double ticks = probe.videoTimes.at(i) * 20;
            QVERIFY2(qAbs(ticks - std::round(ticks)) < 0.05, qPrintable(QString::number(ticks)));
            if (i > 0 && std::lround(ticks - probe.videoTimes.at(i - 1) * 20) != 1)
                skipped += QStringLiteral(" %1 s").arg(probe.videoTimes.at(i));
        }
        qInfo("%d frames in %.2f s; ticks skipped before:%s", int(probe.videoTimes.size()),
              probe.videoDuration,
              qPrintable(skipped.isEmpty() ? QStringLiteral(" none") : skipped));
        QVERIFY(probe.videoDuration >= 3.9);
        QVERIFY2(probe.videoTimes.size() >= probe.videoDuration * 20 * 0.5,
                 qPrintable(QString::number(probe.videoTimes.size())));
    }

    // Alt+A: the selector shows the desktop, and an area over its corner and our window saves
    // both.
    void areaScreenshotShowsDesktop()
    {
        MainWindow &window = x->window;
        const QString path = x->dataDir + "/shot.png";
        // From the red corner into our window.
        const QPoint corner = window.frameGeometry().topLeft();
        const QString failed =
            saveDesktopArea(window, corner - QPoint(100, 80), corner + QPoint(300, 200), path);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
        picture.save(screenshotDir() + "/area-screenshot-wayland.png");
        QVERIFY(picture.width() >= 390 && picture.height() >= 270);
        QVERIFY(nearColor(picture.pixelColor(20, 20), desktopRed, 24));
        // Inside our window nothing is red.
        const QColor inside = picture.pixelColor(picture.width() - 20, picture.height() - 20);
        QVERIFY2(!nearColor(inside, desktopRed, 60), qPrintable(inside.name()));
    }

    // An area partly off the monitor: what it covers of the desktop, black beyond.
    void areaBeyondMonitorIsBlack()
    {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        auto source = ScreenCapture::createFrameSource(screen, QPoint());
        const QRect area(screen.width() - 100, screen.height() - 80, 320, 240);
        QVERIFY(source->open(area));
        const QImage picture = source->grab();
        QCOMPARE(picture.size(), area.size());
        QVERIFY(nearColor(picture.pixelColor(50, 40), desktopRed, 24));
        QCOMPARE(picture.pixelColor(200, 40), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(50, 200), QColor(Qt::black));
    }

    // A start refused after the desktop gave the screen ends that session again, so that the
    // desktop stops showing the screen as shared.
    void refusedStartClosesSession_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("no microphone") << "录屏操作被拒绝：未找到音频输入设备";
        QTest::newRow("invalid area") << "录制区域不合法，请重新设置录制区域";
    }
    void refusedStartClosesSession()
    {
        QFETCH(QString, message);
        QVERIFY(startPortal(QString()));
        MainWindow &window = x->window;
        if (QByteArray(QTest::currentDataTag()) == "no microphone") {
            window.settings.audiorecordtype = 0;
            window.setRecordingBackend(std::make_shared<NoMicrophone>());
        } else {
            window.settings.audiorecordtype = 3;
            window.settings.videoareatype = 1;
            window.settings.avareax = window.settings.avareay = 0;
            window.settings.avareaw = window.settings.avareah = 100;
        }
        BoxAnswerer boxes(QStringLiteral("OK"));
        window.findChild<QToolButton *>("recordStartButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{message}, 15000);
        QVERIFY(!window.isRecording());
        QCOMPARE(standInCount("SessionsMade"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(standInCount("SessionsOpen"), 0, 5000);
    }

    // "吸管工具" freezes the desktop as the portal shows it: a spot beside our window is red.
    void eyedropperPicksDesktop()
    {
        ColorDialog dialog(&x->window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QPushButton *>("strawButton")->click();
        auto *strawer = dialog.findChild<ColorStrawer *>("strawer");
        QTRY_VERIFY_WITH_TIMEOUT(strawer->isVisible(), 10000);
        QVERIFY(!x->window.frameGeometry().contains(QPoint(30, 30)));
        QTest::mouseClick(strawer, Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY2(nearColor(QColor(dialog.currentColorName()), desktopRed, 24),
                 qPrintable(dialog.currentColorName()));
    }

    // The desktop's pixel layout: each one we take records the desktop's own colours; one we
    // do not take is told as a capture failure, never recorded as a black film.
    void castLayouts_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message");
        QTest::newRow("RGBx") << "RGBx" << QString();
        QTest::newRow("xBGR") << "xBGR" << QString();
        QTest::newRow("24-bit RGB") << "RGB"
                                    << "录屏错误：图像采集设备初始化失败[ERROR_SOURCE:VW]";
    }
    void castLayouts()
    {
        QFETCH(QString, format);
        QFETCH(QString, message);
        const auto usual = qScopeGuard([this] { startPortal(QString()); });
        QVERIFY(startPortal(QString(), format));
        if (message.isEmpty()) {
            const QSize screen = QGuiApplication::primaryScreen()->size();
            auto source = ScreenCapture::createFrameSource(screen, QPoint());
            QVERIFY(source->open(QRect(0, 0, 320, 240)));
            const QColor corner = source->grab().pixelColor(30, 30);
            QVERIFY2(nearColor(corner, desktopRed, 24), qPrintable(corner.name()));
            return;
        }
        MainWindow &window = x->window;
        window.settings.audiorecordtype = 3;
        BoxAnswerer boxes(QStringLiteral("OK"));
        window.findChild<QToolButton *>("recordStartButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{message}, 30000);
        QVERIFY(!window.isRecording());
    }

    // The desktop ends the cast while recording: a capture error, the file kept and playable.
    void castEndedByDesktop()
    {
        QVERIFY(startPortal(QStringLiteral("stop")));
        MainWindow &window = x->window;
        const QString out = window.settings.avoutpath;
        window.settings.audiorecordtype = 3;
        BoxAnswerer boxes(QStringLiteral("OK"));
        window.findChild<QToolButton *>("recordStartButton")->click();
        const QString started = boxes.awaited([&] { return window.isRecording(); }, 15000);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QSignalSpy errors(window.recorder(), &RecordingEngine::recorderStopError);
        QTRY_VERIFY_WITH_TIMEOUT(!window.recorder()->isRecording(), 30000);
        QCOMPARE(errors.count(), 1);
        const QStringList files = QDir(out).entryList({"*.mp4"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(probeMedia(out + "/" + files.first()).decodedFrames >= 20);
        QVERIFY(startPortal(QString()));
    }

    // A refusal or failure of the desktop is told and nothing records; a restore token the
    // desktop no longer takes is dropped and the desktop asked again.
    void desktopRefusals_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("user cancels") << "cancel"
                                      << "已取消选择要录制的屏幕，录屏没有开始";
        QTest::newRow("token refused") << "badtoken"
                                       << "";
        // A portal that does not answer is not told as missing.
        QTest::newRow("portal stopped") << "stopped"
                                        << "桌面的屏幕录制服务没有应答，录屏没有开始，请重试";
        // The session's own wlroots portal, last: once started it keeps the portal's name. It
        // cannot cast without DMA-BUF.
        QTest::newRow("portal fails") << "real"
                                      << "桌面的屏幕录制服务出错，录屏没有开始，请重试";
    }
    void desktopRefusals()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        if (mode == "real")
            stopPortal();
        else
            QVERIFY(startPortal(mode == "stopped" ? QString() : mode));
        if (mode == "stopped")
            ::kill(pid_t(portal.processId()), SIGSTOP);
        const auto resume = qScopeGuard([&] {
            if (mode == "stopped")
                ::kill(pid_t(portal.processId()), SIGCONT);
        });
        MainWindow &window = x->window;
        const QString out = window.settings.avoutpath;
        window.settings.audiorecordtype = 3;
        const QString tokenPath = x->dataDir + "/config/screencast-token";
        QVERIFY(QDir().mkpath(x->dataDir + "/config"));
        QFile token(tokenPath);
        QVERIFY(token.open(QIODevice::WriteOnly) && token.write("an-old-token") > 0);
        token.close();
        BoxAnswerer boxes(QStringLiteral("OK"));
        window.findChild<QToolButton *>("recordStartButton")->click();
        if (!message.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{message}, 40000);
            QVERIFY(!window.isRecording());
            QVERIFY(QDir(out).entryList({"*.mp4"}, QDir::Files).isEmpty());
            return;
        }
        const QString started = boxes.awaited([&] { return window.isRecording(); }, 15000);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QTest::qWait(500);
        window.findChild<QToolButton *>("recordStopButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.recorder()->isRecording(), 15000);
        QCOMPARE(boxes.texts, QStringList());
        QVERIFY(token.open(QIODevice::ReadOnly));
        QVERIFY(token.readAll().startsWith("standin-token-"));
        QCOMPARE(QDir(out).entryList({"*.mp4"}, QDir::Files).size(), 1);
    }

private:
    // The portal of the session: our stand-in in the given mode (tests/support/portalstandin.cpp).
    bool startPortal(const QString &mode, const QString &format = QString())
    {
        stopPortal();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QB_STANDIN_MODE"), mode);
        environment.insert(QStringLiteral("QB_STANDIN_FORMAT"), format);
        portal.setProcessEnvironment(environment);
        portal.setProcessChannelMode(QProcess::ForwardedChannels);
        portal.start(QStringLiteral(QB_PORTAL_STANDIN), QStringList());
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return portal.waitForStarted() && QTest::qWaitFor(
                                              [bus] {
                                                  return bus->isServiceRegistered(QStringLiteral(
                                                      "org.freedesktop.portal.Desktop"));
                                              },
                                              5000);
    }
    void stopPortal()
    {
        if (portal.state() == QProcess::NotRunning)
            return;
        portal.terminate();
        if (!portal.waitForFinished(3000))
            portal.kill();
        portal.waitForFinished(3000);
    }

    QProcess portal;
    std::unique_ptr<X11Window> x;
};

QTEST_MAIN(WaylandRecordingTest)
#include "tst_wayland_recording.moc"
