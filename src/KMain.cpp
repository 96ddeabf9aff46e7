#include "KMain.h"

#include <QAudioDevice>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHoverEvent>
#include <QMediaDevices>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointingDevice>
#include <QSaveFile>
#include <QSettings>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTime>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <utility>

#include "KActionList.h"
#include "KNetwork.h"
#include "KServerCommandList.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "config.h"
#include "net/ServiceEndpoint.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/memory.h"
#include "utils/resources.h"
#include "utils/saveFile.h"

KMain* App = nullptr;

namespace {
constexpr int IDLE_CHECK_MS = 1000;
constexpr int IDLE_TICKS = 180;

struct PaletteEntry {
    QPalette::ColorRole role;
    QColor dark;
    QColor darkDisabled; // invalid: same as the other groups
    QColor light;
    QColor lightDisabled;
};

const QColor NONE;
const QColor ACCENT(0xEB, 0x78, 0x46);

const PaletteEntry PALETTE[] = {
    {QPalette::Window, QColor(0x35, 0x35, 0x35), NONE, QColor(0xEF, 0xEF, 0xEF), NONE},
    {QPalette::WindowText, Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::black, QColor(0xBE, 0xBE, 0xBE)},
    {QPalette::Base, QColor(0x2A, 0x2A, 0x2A), NONE, Qt::white, NONE},
    {QPalette::AlternateBase, QColor(0x42, 0x42, 0x42), NONE, QColor(0xF7, 0xF7, 0xF7), NONE},
    {QPalette::ToolTipBase, Qt::white, NONE, QColor(0xFF, 0xFF, 0xDC), NONE},
    {QPalette::ToolTipText, QColor(0x35, 0x35, 0x35), NONE, Qt::black, NONE},
    {QPalette::Text, Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::black, QColor(0xBE, 0xBE, 0xBE)},
    {QPalette::Dark, QColor(0x23, 0x23, 0x23), NONE, QColor(0x9F, 0x9F, 0x9F), NONE},
    {QPalette::Shadow, QColor(0x14, 0x14, 0x14), NONE, QColor(0x76, 0x76, 0x76), NONE},
    {QPalette::Button, QColor(0x35, 0x35, 0x35), NONE, QColor(0xEF, 0xEF, 0xEF), NONE},
    {QPalette::ButtonText, Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::black, QColor(0xBE, 0xBE, 0xBE)},
    {QPalette::BrightText, Qt::red, NONE, Qt::white, NONE},
    {QPalette::Link, QColor(0x2A, 0x82, 0xDA), NONE, Qt::blue, NONE},
    {QPalette::HighlightedText, Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::white, Qt::white},
    {QPalette::Highlight, ACCENT, NONE, ACCENT, NONE},
};

QString styleSheetFor(bool dark)
{
    const QString border = dark ? QStringLiteral("#7F7F7F") : QStringLiteral("#ababab");
    return QStringLiteral("QCheckBox::indicator:!checked, QTreeView::indicator:!checked { border: 1px solid %1; }\n"
                          " QLineEdit {border: 1px solid %1; padding: 2px 2px; }")
        .arg(border);
}

int fontStep(int fontSize)
{
    switch (fontSize) {
    case 0: return -1;
    case 2: return 3;
    case 3: return 6;
    default: return 1;
    }
}

// Quotes one argument of a desktop entry's Exec key: inside double quotes, '"', '`', '$' and '\'
// take a backslash; '%' is doubled (field codes); then the string escapes of every value apply.
QString quotedExecArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    QString escaped;
    for (const QChar c : u'"' + quoted + u'"') {
        switch (c.unicode()) {
        case '\\': escaped += QLatin1String("\\\\"); break;
        case '\n': escaped += QLatin1String("\\n"); break;
        case '\t': escaped += QLatin1String("\\t"); break;
        case '\r': escaped += QLatin1String("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}
} // namespace

KMain::KMain(int& argc, char** argv)
    : QApplication(argc, argv)
{
    utils::initResources();
    utils::keepLargeBlocksMapped();
    networkManager = new QNetworkAccessManager(this);
    _distantLogClock.start();
    App = this;
    connect(this, &KMain::distantLog, this, &KMain::doDistantLog, Qt::QueuedConnection);
    qInstallMessageHandler(utils::msgHandler);

    controlUploads = QSettings(QDir::currentPath() + QStringLiteral("/Option.ini"), QSettings::IniFormat)
                         .value(QStringLiteral("controlUploads"), false)
                         .toBool();
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    idleTimerId = startTimer(IDLE_CHECK_MS, Qt::CoarseTimer);
    setQuitOnLastWindowClosed(false);

    setApplicationName(QStringLiteral("Quillmesh"));
    setOrganizationName(QStringLiteral("Brimvale"));
    setOrganizationDomain(config::WEB_DOMAIN);
    setApplicationVersion(config::VERSION);
    settingsStore = new utils::SettingsStore(this);

    installId = settingsStore->value(QStringLiteral("InstallId")).toUInt();
    if (installId == 0) {
        installId = quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFF);
        settingsStore->setValue(QStringLiteral("InstallId"), installId);
    }
    firstRun = settingsStore->value(QStringLiteral("FirstRun"), true).toBool();
    settingsStore->setValue(QStringLiteral("FirstRun"), false);
    connectAtBoot = settingsStore->value(QStringLiteral("ConnectAtBoot"), true).toBool();
    appDirPath = applicationDirPath();
    darkMode = settingsStore->value(QStringLiteral("DarkMode"), false).toBool();
    fontSize = settingsStore->value(QStringLiteral("FontSize"), 1).toInt();
    resetBranding();

    dataPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brimvale/Quillmesh");
    QDir().mkpath(dataPath);
    for (const QString& folder : {QStringLiteral("images"), QStringLiteral("sounds"), QStringLiteral("languages")})
        QDir::setSearchPaths(folder, {appDirPath + u'/' + folder});

    translator = new KTranslator(this);
    LaunchAtStartup();
    iconProvider = new QFileIconProvider;
    // What the start stored is written now, through the store's check: the session's store, made
    // next, would write it unchecked as it reads the file.
    settingsStore->sync();
}

KMain::~KMain()
{
    killTimer(idleTimerId);
    // First, while every object of the run is as it was: waiting for the last remote-log lines
    // runs the event loop a little longer.
    sendLastDistantLogs();
    delete network;
    delete actions;
    delete commands;
    delete translator;
    delete iconProvider;
    delete updatingMovie;
    // Remote log lines still under way are dropped here, while the application exists: left to
    // the QObject teardown, the manager went after it, and what its network thread handed back
    // (the request and its TLS state) was never freed.
    for (QNetworkReply* reply : networkManager->findChildren<QNetworkReply*>())
        reply->abort();
    delete std::exchange(networkManager, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // From here on the message handler only prints: there is nothing left to send the remote log.
    App = nullptr;
}

void KMain::sendLastDistantLogs()
{
    _distantLogsEnding = true;
    // Each summary is handed to the remote log, and so is every line still on its way to it.
    utils::writeRepeatedLinesLeft();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    sendUnsentCount();
    if (!distantLogsPending())
        return;
    QEventLoop waiting;
    _lastDistantLogs = &waiting;
    QTimer::singleShot(DISTANT_LOG_QUIT_MS, &waiting, &QEventLoop::quit);
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    _lastDistantLogs = nullptr;
}

void KMain::init()
{
    applyPalette();
    applyFont();
    updatingMovie = new QMovie(QStringLiteral(":/icons/updating_16x16.gif"));
    updatingMovie->start();
    commands = new KServerCommandList(this);
    network = new KNetwork();
    emit networkCreated(network);
    actions = new KActionList(this);
}

void KMain::applyPalette()
{
    QPalette p = palette();
    for (const PaletteEntry& e : PALETTE) {
        p.setColor(QPalette::All, e.role, darkMode ? e.dark : e.light);
        const QColor disabled = darkMode ? e.darkDisabled : e.lightDisabled;
        if (disabled.isValid())
            p.setColor(QPalette::Disabled, e.role, disabled);
    }
    setStyleSheet(styleSheetFor(darkMode));
    setPalette(p);
    colors = utils::Colors();
    colors.palette = palette();
    colors.dark = darkMode;
    if (darkMode)
        colors.blue = QColor(0x55, 0x55, 0xDC);
}

void KMain::applyFont()
{
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() + fontStep(fontSize));
    setFont(f);
}

_TMainGeneralSettings KMain::settings() const
{
    return {connectAtBoot, darkMode, fontSize, translator->languageInSettings()};
}

void KMain::setSettings(const _TMainGeneralSettings& s)
{
    connectAtBoot = s.connectAtBoot;
    darkMode = s.darkMode;
    fontSize = s.fontSize;
    translator->setLanguageInSettings(s.language);
    QSettings* store = GetSettings();
    store->setValue(QStringLiteral("ConnectAtBoot"), connectAtBoot);
    store->setValue(QStringLiteral("DarkMode"), darkMode);
    store->setValue(QStringLiteral("FontSize"), fontSize);
}

utils::SettingsStore* KMain::GetSettings() const
{
    if (!settingsStore->group().isEmpty())
        qWarning().noquote() << settingsStore->group();
    return settingsStore;
}

void KMain::resetBranding()
{
    branding = settingsStore->value(QStringLiteral("Branding")).toString();
}

void KMain::postHoverMove(QWidget* widget)
{
    // One move waits per widget, taken where the pointer is when it comes: a view whose rows come
    // or go by the thousand in a turn would otherwise get a move for each, and lay itself out
    // again for many of them.
    // A hidden widget has no pointer over it, and a view lays all its rows out again to place one:
    // a page not shown (the transfers of a computer uploading a large folder, their rows by the
    // hundred thousand) would lay them out at every row it gains. Shown again, it takes the pointer's
    // moves as they come.
    static const char* const pending = "hoverMovePending";
    if (!widget->isVisible() || widget->property(pending).toBool())
        return;
    widget->setProperty(pending, true);
    QMetaObject::invokeMethod(
        widget,
        [widget] {
            widget->setProperty(pending, false);
            if (!widget->isVisible())
                return;
            const QPointF pos = widget->mapFromGlobal(QCursor::pos());
            QHoverEvent move(QEvent::HoverMove, pos, QCursor::pos(), pos, Qt::NoModifier,
                             QPointingDevice::primaryPointingDevice());
            sendEvent(widget, &move);
        },
        Qt::QueuedConnection);
}

void KMain::checkSettings(bool check)
{
    const QSettings* store = App && App->network ? App->network->GetSettings() : nullptr;
    if (!store)
        return;
    const KUserMe* me = KUserMe::me();
    const bool condition = check ? me && store->group() == QString::number(me->id()) : store->group().isEmpty();
    ASSERT_LOG(condition);
}

QString KMain::soundFile(const QString& name)
{
    const QString file = name.contains(u'.') ? name : name + QStringLiteral(".wav");
    return QDir::searchPaths(QStringLiteral("sounds")).value(0) + u'/' + file;
}

void KMain::playSound(const QString& name)
{
    playSoundFile(soundFile(name));
}

// The first question makes the multimedia library connect to the sound server; where there is none
// it complains in warnings of its own, which stay detail here: the one short line below tells it.
bool KMain::hasSoundOutput()
{
    bool found = false;
    utils::asDebugMessages([&found] { found = !QMediaDevices::audioOutputs().isEmpty(); });
    if (!found)
        utils::warnOncePerRun(utils::log::notify, "sound", QStringLiteral("There is no sound output: sounds are not played."));
    return found;
}

void KMain::playSoundFile(const QString& path)
{
    QElapsedTimer& started = _soundStarts[path];
    if (started.isValid() && started.elapsed() < SOUND_BURST_MS)
        return;
    started.start();
    emit soundPlayed(path);
    // A player without an output says so itself, once for each sound.
    if (!hasSoundOutput())
        return;
    soundPlayer(path)->play();
}

QSoundEffect* KMain::soundPlayer(const QString& path)
{
    const QFileInfo file(path);
    SoundPlayer& player = _soundPlayers[path];
    if (player.effect && (file.lastModified() != player.modified || file.size() != player.size)) {
        delete player.effect;
        player.effect = nullptr;
        ++player.reads;
    }
    if (!player.effect) {
        player.modified = file.lastModified();
        player.size = file.size();
        // The multimedia library keeps what it read of a file under its address, and one that
        // failed to read stays failed there: a file read again goes under an address of its own.
        QUrl source = QUrl::fromLocalFile(path);
        if (player.reads > 0)
            source.setFragment(QString::number(player.reads));
        player.effect = new QSoundEffect(this);
        player.effect->setSource(source);
        player.effect->setLoopCount(1);
        player.effect->setVolume(1.0f);
    }
    return player.effect;
}

QString KMain::autostartExec(const QString& appImage)
{
    return quotedExecArgument(appImage) + QStringLiteral(" -system:startup");
}

void KMain::LaunchAtStartup()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    QDir home = QDir::home();
    if (appImage.isEmpty() || !home.exists(QStringLiteral(".config")))
        return;
    home.mkpath(QStringLiteral(".config/autostart"));
    QSaveFile entry(home.filePath(QStringLiteral(".config/autostart/quillmesh.desktop")));
    if (!entry.open(QIODevice::WriteOnly))
        return;
    const QString lines[] = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Quillmesh"),
        QStringLiteral("Comment=Quillmesh Private, Secure, Unlimited File Sharing "),
        QStringLiteral("Exec=") + autostartExec(appImage),
        QStringLiteral("Icon=/usr/share/icons/hicolor/scalable/apps/quillmesh.svg"),
        QStringLiteral("Categories=Network;"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Hidden=false"),
    };
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    utils::writeWhole(entry, text);
}

void KMain::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == idleTimerId)
        checkIdle(QCursor::pos());
}

void KMain::checkIdle(const QPoint& cursor)
{
    if (userPresent) {
        if (cursor == lastCursorPos) {
            if (++unchangedTicks >= IDLE_TICKS) {
                userPresent = false;
                emit myStatusChanged(false);
            }
        } else {
            unchangedTicks = 0;
        }
    } else if (cursor != lastCursorPos) {
        userPresent = true;
        unchangedTicks = 0;
        emit myStatusChanged(true);
    }
    lastCursorPos = cursor;
}

void KMain::shutdownOperatingSystem() {}

void KMain::doDistantLog(QString line, int severity)
{
    // What was held back is told first, in its turn.
    sendUnsentCount();
    if (!networkManager || _distantLogsInFlight >= DISTANT_LOG_IN_FLIGHT
        || !_distantLogPace.take(_distantLogClock.elapsed())) {
        _distantLogPace.notSent(severity);
        sendUnsentCount();
        return;
    }
    sendDistantLog(line, severity);
}

void KMain::sendUnsentCount()
{
    // Waiting on a reply, the count goes when one is over.
    if (_distantLogPace.unsent() == 0 || (_unsentCountWaits && !_distantLogsEnding) || !networkManager
        || _distantLogsInFlight >= DISTANT_LOG_IN_FLIGHT)
        return;
    const qint64 now = _distantLogClock.elapsed();
    // At the end of the run it is the last request: it goes, whatever the pace.
    if (!_distantLogPace.take(now) && !_distantLogsEnding) {
        _unsentCountWaits = true;
        QTimer::singleShot(int(_distantLogPace.untilFree(now)), this, [this] {
            _unsentCountWaits = false;
            sendUnsentCount();
        });
        return;
    }
    const QMessageLogContext context(nullptr, 0, nullptr, utils::log::debug().categoryName());
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    sendDistantLog(utils::distantLogLine(context, QStringLiteral("%1 log lines not sent").arg(_distantLogPace.unsent()), time),
                   _distantLogPace.unsentSeverity());
    _distantLogPace.countSent();
}

void KMain::sendDistantLog(const QString& line, int severity)
{
    QByteArray query = "line=" + QUrl::toPercentEncoding(line) + "&severity=" + QByteArray::number(severity);
    // While signed in, the service can tell whose client wrote the line.
    const KUserMe* me = KNetwork::state() == NETWORK_OPENED ? KUserMe::me() : nullptr;
    if (me)
        query += "&uid=" + QByteArray::number(me->id());
    QNetworkRequest request(QUrl::fromEncoded("https://" + net::distantLogHost().toUtf8() + "/rest/distantlogs?" + query,
                                              QUrl::StrictMode));
    request.setSslConfiguration(net::serviceSslConfiguration());
    request.setRawHeader("User-Agent", utils::userAgent().toUtf8());
    QNetworkReply* reply = networkManager->get(request);
    ++_distantLogsInFlight;
    // The answer is of no use; the reply is released once it is over.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        --_distantLogsInFlight;
        reply->deleteLater();
        sendUnsentCount();
        if (_lastDistantLogs && !distantLogsPending())
            _lastDistantLogs->quit();
    });
}
