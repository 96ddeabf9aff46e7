#include "PeerSupport.h"

#include <QDeadlineTimer>
#include <QDomDocument>
#include <QEventLoop>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>

#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"

namespace testsupport {
namespace {
// Runs the event loop until `done` holds or the time is up, looking again at each of the sender's
// signals.
template <class Sender, class Signal, class Done>
bool waitUntil(const Sender* sender, Signal signal, int timeoutMs, Done done)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&loop] { loop.quit(); });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        loop.exec();
    return done();
}
} // namespace

bool signIn(const QString& userName, const QString& password, int timeoutMs)
{
    App->network->open(userName, password);
    waitUntil(App->network, &KNetwork::stateChanged, timeoutMs, [] { return KNetwork::state() != NETWORK_OPENING; });
    return KNetwork::state() == NETWORK_OPENED;
}

void signOut()
{
    App->network->abort(SERVERERROR_OK);
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

void useFreeListeningPort()
{
    App->GetSettings()->setValue(QStringLiteral("Network/Port"), freePort());
}

QString folderSettings(const QString& name, const QString& source, int access, const QString& more)
{
    return QStringLiteral("<sharedfolder><name>%1</name><source>%2</source><access>%3</access>%4</sharedfolder>")
        .arg(name.toHtmlEscaped(), source.toHtmlEscaped())
        .arg(access)
        .arg(more);
}

KSharedFolderMe* shareFolder(const QString& settings)
{
    QDomDocument document;
    document.setContent(settings);
    auto* folder = new KSharedFolderMe(document.documentElement());
    bool read = false;
    const QMetaObject::Connection watch =
        QObject::connect(folder, &KSharedFolderMe::readFinished, folder, [&read] { read = true; });
    const bool finished = waitUntil(folder, &KSharedFolderMe::readFinished, 30000, [&read] { return read; });
    QObject::disconnect(watch);
    if (!finished) {
        delete folder;
        return nullptr;
    }
    KUserMe::me()->connectionShareMe()->addSharedFolder(folder);
    return folder;
}
} // namespace testsupport
