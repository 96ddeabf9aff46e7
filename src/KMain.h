#pragma once
// The application object: the one QApplication of the process, reachable as App. It owns the
// general settings, the folders, the palette and colour table, and the long-lived objects of the
// run (translator, command list, session object, action table).
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPoint>
#include <QString>

#include "IconCache.h"
#include "utils/Colors.h"
#include "utils/DistantLogPace.h"
#include "utils/SettingsStore.h"

class KTranslator;
class KNetwork;
class KActionList;
class KServerCommandList;
class QMovie;
class QFileIconProvider;
class QSoundEffect;
class QEventLoop;
class QNetworkAccessManager;
class QTimerEvent;
class QWidget;

struct _TMainGeneralSettings {
    bool connectAtBoot = true;
    bool darkMode = false;
    int fontSize = 1;
    QString language;
};

class KMain : public QApplication {
    Q_OBJECT
public:
    KMain(int& argc, char** argv);
    ~KMain() override;

    _TMainGeneralSettings settings() const;
    void setSettings(const _TMainGeneralSettings& settings);
    utils::SettingsStore* GetSettings() const;
    // Whether the session's settings store stands where it should: with true in the group of the
    // signed-in user, with false in no group. Only logs an assertion otherwise; nothing is checked
    // while there is no session store.
    static void checkSettings(bool check);
    void resetBranding();
    void postHoverMove(QWidget* widget);
    void playSound(const QString& name);
    // Plays a sound file once; within SOUND_BURST_MS of its last start it is not started again, so
    // that a burst of alerts is heard as one sound of one player.
    void playSoundFile(const QString& path);
    // The player of a sound file, made on first use and kept; made again when the file changed
    // on disk since it was read (the options replace the chat alerts while the program runs).
    QSoundEffect* soundPlayer(const QString& path);
    // Whether the desktop has somewhere to play sounds; when it has none, says so once in a run.
    static bool hasSoundOutput();
    static constexpr qint64 SOUND_BURST_MS = 250;
    void LaunchAtStartup();
    // One idle check with the given cursor position; the 1000 ms timer calls it.
    void checkIdle(const QPoint& cursor);
    // The palette, style sheet and colour table of darkMode, and the font of fontSize (init()).
    void applyPalette();
    void applyFont();

    // The sound file that playSound plays for a name.
    static QString soundFile(const QString& name);
    // The autostart entry's command line for the package at `appImage`, quoted for a desktop entry.
    static QString autostartExec(const QString& appImage);
    // Log lines on their way to the remote log at most, as many as the pace lets go at once
    // (utils::DistantLogPace); further lines are counted, not sent, until one is through, so that a
    // service that does not answer costs no memory without end.
    static constexpr int DISTANT_LOG_IN_FLIGHT = utils::DistantLogPace::BURST;
    int distantLogsInFlight() const { return _distantLogsInFlight; }
    // Lines the remote log did not get, whose count waits for a request to be free.
    qint64 distantLogsUnsent() const { return _distantLogPace.unsent(); }
    // How long the end of the run waits at most for its last remote-log lines to go.
    static constexpr int DISTANT_LOG_QUIT_MS = 3000;

    bool controlUploads = false;
    IconCache iconCache;
    quint32 installId = 0;
    QString appDirPath;
    QString dataPath;
    QString branding;
    bool connectAtBoot = true;
    bool darkMode = false;
    int fontSize = 1;
    bool firstRun = true;
    KTranslator* translator = nullptr;
    KNetwork* network = nullptr;
    KActionList* actions = nullptr;
    KServerCommandList* commands = nullptr;
    bool userPresent = true;
    QMovie* updatingMovie = nullptr;
    QFileIconProvider* iconProvider = nullptr;
    utils::Colors colors;

signals:
    void myStatusChanged(bool present);
    void networkCreated(KNetwork* network);
    void distantLog(QString line, int severity);
    void soundPlayed(const QString& path);

public slots:
    void init();
    void shutdownOperatingSystem();
    void doDistantLog(QString line, int severity);

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    // One request to the remote log.
    void sendDistantLog(const QString& line, int severity);
    // The count of the lines not sent goes as soon as a request may.
    void sendUnsentCount();
    // At the end of the run: the lines of a kind only counted so far, what waits to be sent and
    // the count of what was held back go to the remote log, and the run waits for them a while.
    void sendLastDistantLogs();
    bool distantLogsPending() const { return _distantLogsInFlight > 0 || _distantLogPace.unsent() > 0; }

    QPoint lastCursorPos;
    int unchangedTicks = 0;
    int idleTimerId = 0;
    utils::SettingsStore* settingsStore = nullptr;
    QNetworkAccessManager* networkManager = nullptr;
    int _distantLogsInFlight = 0;
    // The remote log's pace, on its own clock, and whether the count of the lines it held back
    // waits for a request to be free.
    utils::DistantLogPace _distantLogPace;
    QElapsedTimer _distantLogClock;
    bool _unsentCountWaits = false;
    // Set once the run ends: the count of the lines held back goes whatever the pace, as the last
    // request. While the end waits for the last requests, the loop it waits in.
    bool _distantLogsEnding = false;
    QEventLoop* _lastDistantLogs = nullptr;
    // One player per sound file, kept while the file stays as it was read.
    struct SoundPlayer {
        QSoundEffect* effect = nullptr;
        QDateTime modified;
        qint64 size = -1;
        // How often the file was read again.
        int reads = 0;
    };
    QHash<QString, SoundPlayer> _soundPlayers;
    QHash<QString, QElapsedTimer> _soundStarts;
};

extern KMain* App;
