#pragma once
// The application object: the one QApplication of the process, reachable as App.
#include <QApplication>
#include <QPalette>
#include <QPoint>
#include <QString>

#include "IconCache.h"
#include "utils/Colors.h"

class KTranslator;
class KNetwork;
class KActionList;
class KServerCommandList;
class QMovie;
class QFileIconProvider;
class QSettings;
class QNetworkAccessManager;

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
    void setSettings(const _TMainGeneralSettings& s);
    QSettings* GetSettings() const;
    static void checkSettings(bool signedIn);
    void resetBranding();

    bool controlUploads = false;
    IconCache iconCache;
    unsigned int installId = 0;
    QString appDirPath;
    QString dataPath;
    QString branding;
    bool connectAtBoot = true;
    bool darkMode = false;
    int fontSize = 1;
    bool firstRun = false;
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

public slots:
    void init();
    void shutdownOperatingSystem();
    void doDistantLog(QString line, int severity);

private:
    QSettings* settingsStore = nullptr;
    QNetworkAccessManager* networkManager = nullptr;
};

extern KMain* App;
