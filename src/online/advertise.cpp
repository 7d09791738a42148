/*
 * The advertisement panel: a frameless tool window that asks the web server for one advertisement
 * and shows either a message or a picture with a countdown. start drops the previous round's
 * replies and countdown, reads the last download time from its Base64 cache file and sends the
 * query. The answer's JSON decides whether a message is emitted, whether a cached picture is fresh
 * and of the announced size, or whether the picture is downloaded, checked and cached. Each
 * picture shown starts a one-second countdown that enables the close button at zero. The clock,
 * link opener and timeout are public members read at each use, so tests can replace them.
 */
#include "online/advertise.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include "base/filesystem.h"
#include "base/paths.h"
#include "platform/picturereader.h"

namespace {

// Milliseconds in one day (24 × 60 × 60 × 1000); "savedays" is multiplied by it to find when the
// cached picture expires.
constexpr qint64 dayMs = 86400000;

// Only a raster picture, its size read before it is decoded: a drawing could show or wait on
// any file of the machine, and a huge picture would take the memory.
QImage decodePicture(const QByteArray &bytes)
{
    PictureReader picture(bytes);
    const QSize size = picture.size();
    // Either side over the limit refuses the picture: 4097 × 10 is refused as well as 10 × 4097.
    if (picture.status() != PictureReader::Readable || size.width() > Advertise::maxPictureSide ||
        size.height() > Advertise::maxPictureSide)
        return QImage();
    return picture.read();
}

// What a box breaks a line at ("\r\n" being one break).
bool isLineBreak(QChar c)
{
    // messageText skips the "\n" of a "\r\n", so such a pair counts as one break.
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// A box cuts off what it cannot break, a long word or link and the cut's mark with it: no run
// without a place to break a line is left longer than this many characters.
QString withLineBreaks(const QString &text)
{
    constexpr int longestRun = 30;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString broken;
    int run = 0;
    // run counts characters since the last place a line may break. Once it reaches 30, a zero
    // width space goes in before the next character, unless that character is a low surrogate; the
    // space then waits one character so a pair stays whole. A 70-letter word gets spaces before
    // its 31st and 61st letters.
    for (int i = 0; i < text.size(); ++i) {
        breaks.setPosition(i);
        if (breaks.isAtBoundary() || isLineBreak(text.at(i))) {
            run = 0;
        } else if (run >= longestRun && !text.at(i).isLowSurrogate()) {
            broken += QChar(0x200b); // zero width space
            run = 0;
        }
        broken += text.at(i);
        ++run;
    }
    return broken;
}

// Numbers may come as JSON numbers or as text.
int intValue(const QJsonValue &value)
{
    // " 12 " gives 12; text that is no number gives 0.
    return value.isString() ? value.toString().trimmed().toInt() : value.toInt();
}

bool saveBase64(const QString &path, const QByteArray &bytes)
{
    // Both cache files hold Base64, and their readers decode it with fromBase64.
    return FileSystem::writeBytes(path, bytes.toBase64());
}

QVector<Advertise::Interface> systemInterfaces()
{
    QVector<Advertise::Interface> list;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : all) {
        const QNetworkInterface::InterfaceFlags flags = i.flags();
        // An interface counts as up only when it is up, running and not loop-back.
        list.append({i.hardwareAddress(), flags.testFlag(QNetworkInterface::IsUp) &&
                                              flags.testFlag(QNetworkInterface::IsRunning) &&
                                              !flags.testFlag(QNetworkInterface::IsLoopBack)});
    }
    return list;
}

} // namespace

Advertise::Advertise(QWidget *parent)
    : QLabel(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    // The panel stays hidden until its owner shows it.
    hide();
    rowLayout = new QHBoxLayout;
    countdownLabel = new QLabel(this);
    closeButton = new QPushButton(this);
    columnLayout = new QVBoxLayout;
    buildUi();
    disableFocus();
    const QString server = WebRequest::serverAddress();
    // Without a server address queryUrl stays empty, hasServer is false, and start only emits
    // linkErrored.
    if (!server.isEmpty())
        queryUrl = server + QStringLiteral("/qbjson_7.php");
    jsonCachePath = adJsonFilePath();
    imageCachePath = adImageFilePath();
    network = new QNetworkAccessManager(this);
    countdownTimer = new QTimer(this);
    // The machine id is worked out once and sent with every query.
    machine = machineId(systemInterfaces());
    userAgent = QStringLiteral(
        "Mozilla/5.0 (Windows NT 10.0; Win32; x86) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/109.0.0.0 Safari/537.36 Edg/109.0.1518.70");
    // Default seams: the system's URL opener and the wall clock in milliseconds since the epoch.
    openLink = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    now = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

Advertise::~Advertise()
{
    // Stops the timer and drops both replies before the widget's members go.
    stopCountdown();
    dropReplies();
}

QString Advertise::machineId(const QVector<Interface> &interfaces)
{
    // The first address is the fall-back; the last working interface wins.
    QString candidate;
    for (const Interface &i : interfaces) {
        // With A down, B up and C up, C is hashed. With none up, the first non-empty address is
        // hashed. With no address at all, "failure" is returned unhashed.
        if (candidate.isEmpty())
            candidate = i.hardwareAddress;
        if (i.up && !i.hardwareAddress.isEmpty())
            candidate = i.hardwareAddress;
    }
    if (candidate.isEmpty())
        return QStringLiteral("failure");
    return QString::fromLatin1(
        QCryptographicHash::hash(candidate.toUtf8(), QCryptographicHash::Md5).toHex());
}

void Advertise::buildUi()
{
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    countdownLabel->setStyleSheet(QStringLiteral("padding:0 0 0 5;font-family:黑体;color:#fff;"));
    countdownLabel->setFixedHeight(25);
    closeButton->setFixedSize(25, 25);
    closeButton->setIcon(QIcon(QStringLiteral(":/icon/personal/adclose.png")));
    closeButton->setToolTip(tr("关闭"));
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton{border-width:0px;border-style:none;background-color:#4e505d;}"
                       "QPushButton:hover{background-color:#4e505d;}"));
    connect(closeButton, &QPushButton::clicked, this, &Advertise::hideBanner);
    // Disabled until countdownTick reaches zero.
    closeButton->setEnabled(false);
    rowLayout->addWidget(countdownLabel);
    rowLayout->addWidget(closeButton);
    columnLayout->addLayout(rowLayout);
    // The stretch keeps the countdown row at the top of the picture.
    columnLayout->addStretch();
    setLayout(columnLayout);
}

void Advertise::disableFocus()
{
    countdownLabel->setFocusPolicy(Qt::NoFocus);
    closeButton->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
}

void Advertise::hideBanner()
{
    hide();
}

void Advertise::start()
{
    stopCountdown();
    // A query or picture still on its way belongs to the previous round.
    dropReplies();
    // This check comes after the drops, so an earlier round's reply cannot still emit after
    // linkErrored.
    if (!hasServer()) {
        emit linkErrored();
        return;
    }
    // The download time must be known before the answer arrives, since validCachedImage compares
    // against it.
    readDowntimeCache();
    requestAdvertisement();
}

void Advertise::dropReplies()
{
    WebRequest::drop(queryReply, this);
    WebRequest::drop(imageReply, this);
}

QNetworkRequest Advertise::makeRequest(const QUrl &url) const
{
    // timeoutMs is read here at each request, so changing it after construction takes effect.
    QNetworkRequest request = WebRequest::make(url, timeoutMs);
    request.setRawHeader("User-Agent", userAgent.toUtf8());
    return request;
}

void Advertise::requestAdvertisement()
{
    // The query carries the hashed machine id and the current clock value.
    const QString url =
        queryUrl + QStringLiteral("?m=") + machine + QStringLiteral("&t=") + QString::number(now());
    QNetworkRequest request = makeRequest(QUrl(url));
    request.setRawHeader("Content-Type", "application/json");
    queryReply = WebRequest::get(network, request, WebRequest::maxAnswerBytes);
    connect(queryReply, &QNetworkReply::finished, this, &Advertise::onQueryFinished);
}

void Advertise::onQueryFinished()
{
    QByteArray body;
    const bool complete = WebRequest::takeBody(queryReply, this, &body);
    if (!complete) {
        emit linkErrored();
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // An answer that is no JSON still reached the server: linked is emitted with nothing shown.
    if (!document.isNull())
        parseAdvertisement(document.object());
    emit linked();
}

void Advertise::parseAdvertisement(const QJsonObject &object)
{
    // All eight keys must be present, or the answer is ignored.
    for (const char *key :
         {"imglink", "imgsrc", "w", "h", "showtime", "savedays", "sinfo", "close"})
        if (!object.contains(QLatin1String(key)))
            return;
    link = object.value(QStringLiteral("imglink")).toString().trimmed();
    // A panel that could never be closed would cover the board for the whole lesson.
    showTime = qBound(0, intValue(object.value(QStringLiteral("showtime"))), maxShowSeconds);
    const QString source = object.value(QStringLiteral("imgsrc")).toString().trimmed();
    const int w = intValue(object.value(QStringLiteral("w")));
    const int h = intValue(object.value(QStringLiteral("h")));
    const int saveDays = intValue(object.value(QStringLiteral("savedays")));
    const QString message = object.value(QStringLiteral("sinfo")).toString().trimmed();
    const int close = intValue(object.value(QStringLiteral("close")));
    if (!message.isEmpty()) {
        // A message with a non-zero "close" ends the round: no picture is loaded.
        emit hasMessage(messageText(message), close != 0);
        if (close != 0)
            return;
    }
    if (source.isEmpty())
        return;
    const QImage cached = validCachedImage(saveDays, w, h);
    if (!cached.isNull()) {
        showImage(cached);
        startCountdown();
    } else {
        requestImage(source);
    }
}

QString Advertise::messageText(const QString &text)
{
    int end = 0;
    for (int lines = 1; end < text.size() && end < maxMessageChars; ++end) {
        // The "\n" after a "\r" belongs to the same break and does not count a line.
        const bool crlf = end > 0 && text.midRef(end - 1, 2) == QLatin1String("\r\n");
        if (!crlf && isLineBreak(text.at(end)) && ++lines > maxMessageLines)
            break;
    }
    if (end == text.size())
        return withLineBreaks(text);
    // Both halves of a surrogate pair are dropped when the cut falls inside it.
    if (text.at(end).isLowSurrogate()) // never half a character
        --end;
    return withLineBreaks(text.left(end)) + QStringLiteral("……");
}

QImage Advertise::validCachedImage(int savedays, int w, int h) const
{
    // A cache larger than any picture we take now (Base64 adds a third) is left from before
    // pictures were capped, and is not read into memory at every start.
    const qint64 size = QFileInfo(imageCachePath).size();
    // The bound is the Base64 length of maxPictureBytes, rounded up to whole groups of four: 1000
    // bytes allow (1002 / 3) × 4 = 1336.
    if (!QFile::exists(imageCachePath) || size > (WebRequest::maxPictureBytes + 2) / 3 * 4)
        return QImage();
    const qint64 time = now();
    // Fresh only between the download time and savedays days after it. A clock set back before the
    // download also counts as stale. With downloadTime still 0 at a first start, the cache is
    // stale.
    if (time < downloadTime || time > downloadTime + qint64(savedays) * dayMs)
        return QImage();
    const QImage image = decodePicture(QByteArray::fromBase64(FileSystem::readAll(imageCachePath)));
    // A size other than the answer's w and h means a different picture, so it is downloaded again.
    return image.width() == w && image.height() == h ? image : QImage();
}

void Advertise::requestImage(const QString &url)
{
    const QUrl address(url, QUrl::TolerantMode);
    // A source that is not a web address is not fetched, and nothing is shown.
    if (!WebRequest::isWebUrl(address))
        return;
    imageReply = WebRequest::get(network, makeRequest(address), WebRequest::maxPictureBytes);
    connect(imageReply, &QNetworkReply::finished, this, &Advertise::onImageFinished);
}

void Advertise::onImageFinished()
{
    QByteArray body;
    const bool complete = WebRequest::takeBody(imageReply, this, &body);
    // Only a whole picture that decodes goes into the cache.
    const QImage picture = complete ? decodePicture(body) : QImage();
    if (picture.isNull())
        return;
    // If either cache write fails, the picture is not shown either.
    if (!saveBase64(imageCachePath, body) || !writeDowntimeCache())
        return;
    showImage(picture);
    startCountdown();
}

bool Advertise::writeDowntimeCache()
{
    const qint64 time = now();
    QJsonObject object;
    // JSON stores numbers as doubles; millisecond times stay below 2^53 and are kept exactly.
    object.insert(QStringLiteral("downtime"), double(time));
    if (!saveBase64(jsonCachePath, QJsonDocument(object).toJson(QJsonDocument::Indented)))
        return false;
    // Set only after the file is written, so memory and file agree.
    downloadTime = time;
    return true;
}

void Advertise::readDowntimeCache()
{
    const QByteArray bytes = QByteArray::fromBase64(FileSystem::readAll(jsonCachePath));
    // A missing or unreadable file leaves downloadTime as it was.
    if (bytes.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject object = document.object();
    if (!document.isNull() && object.contains(QStringLiteral("downtime")))
        downloadTime = qint64(object.value(QStringLiteral("downtime")).toDouble());
}

void Advertise::showImage(const QImage &image)
{
    // The window takes exactly the picture's size.
    setFixedSize(image.size());
    setPixmap(QPixmap::fromImage(image));
    // The hand cursor appears only for a link that mousePressEvent would open.
    if (WebRequest::isWebUrl(QUrl(link, QUrl::TolerantMode)))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    emit advertiseLoaded();
}

void Advertise::startCountdown()
{
    remaining = showTime;
    // stopCountdown, run at each start, removes this connection, so connections do not pile up
    // over rounds.
    connect(countdownTimer, &QTimer::timeout, this, &Advertise::countdownTick);
    countdownTimer->start(1000);
}

void Advertise::countdownTick()
{
    // The first tick comes one second in. With showTime 3 the ticks show "3 s", "2 s" and "1 s";
    // the last clears at once and enables the close button. With showTime 0, "0 s" shows and the
    // button is enabled at the first tick.
    countdownLabel->setText(QString::number(remaining) + QStringLiteral(" s"));
    --remaining;
    if (remaining <= 0) {
        stopCountdown();
        countdownLabel->setText(QString());
        closeButton->setEnabled(true);
    }
}

void Advertise::stopCountdown()
{
    // Removes every connection of the timer's signals, including the tick.
    countdownTimer->disconnect();
    countdownTimer->stop();
}

void Advertise::mousePressEvent(QMouseEvent *event)
{
    // Only the left button opens the link, and a panel without a link ignores clicks.
    if (event->button() != Qt::LeftButton || link.isEmpty())
        return;
    // Only web pages are opened; a server could name any program or file otherwise.
    const QUrl url(link, QUrl::TolerantMode);
    if (WebRequest::isWebUrl(url) && openLink)
        openLink(url);
}
