#include "KMain.h"

#include <QFileIconProvider>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QSettings>

#include "KNetwork.h"
#include "KServerCommandList.h"
#include "KTranslator.h"

KMain* App = nullptr;

KMain::KMain(int& argc, char** argv)
    : QApplication(argc, argv)
{
    networkManager = new QNetworkAccessManager(this);
    App = this;
    setApplicationName(QStringLiteral("Quillmesh"));
    setOrganizationName(QStringLiteral("Brimvale"));
    settingsStore = new QSettings(this);
    translator = new KTranslator(this);
}

KMain::~KMain()
{
    delete network;
    delete commands;
    App = nullptr;
}

void KMain::init()
{
    commands = new KServerCommandList(this);
    network = new KNetwork();
    emit networkCreated(network);
}

_TMainGeneralSettings KMain::settings() const
{
    return {connectAtBoot, darkMode, fontSize, QString()};
}

void KMain::setSettings(const _TMainGeneralSettings& s)
{
    connectAtBoot = s.connectAtBoot;
    darkMode = s.darkMode;
    fontSize = s.fontSize;
}

QSettings* KMain::GetSettings() const
{
    return settingsStore;
}

void KMain::checkSettings(bool) {}

void KMain::resetBranding()
{
    branding = settingsStore->value(QStringLiteral("Branding")).toString();
}

void KMain::shutdownOperatingSystem() {}

void KMain::doDistantLog(QString, int) {}
