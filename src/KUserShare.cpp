#include "KUserShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KShareTaskQueue.h"
#include "KSharedCustom.h"
#include "KSharedFolderMe.h"
#include "KStyle.h"
#include "KUserMe.h"
#include "utils/assert_log.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/log.h"
#include "utils/xml.h"

QIcon* KUserShare::_icon = nullptr;

namespace {
// A settings file is a flat list of a few values; one this large or this deep is none of mine.
constexpr qint64 MAX_SETTINGS_BYTES = 1 << 20;
constexpr int MAX_SETTINGS_DEPTH = 8;

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A computer's folder list is asked for once at a time (KConnectionShare::mayAskFolders); any
// other node of it, whenever asked.
bool folderListMayBeAsked(const KSharedItem* node, KUserConnection* computer)
{
    return node != computer->connectionShare() || computer->connectionShare()->mayAskFolders();
}
} // namespace

KUserShare::KUserShare(KUserAccepted* user)
    : KSharedItem(SHAREDTYPE_USERSHARE, QString(), user->isMe(), user->userType() == USERTYPE_ACCEPTED ? -1 : 0)
    , _user(user)
{
    if (user->isMe())
        _taskQueue = new KShareTaskQueue;
}

// Only nodes go: no settings file is touched. No task and no scan may walk the folders while they
// go, and none starts again.
KUserShare::~KUserShare()
{
    if (_taskQueue)
        _taskQueue->pause();
    for (KSharedItem* child : children()) {
        if (auto* computer = qobject_cast<KConnectionShareMe*>(child))
            computer->stopUpdates();
    }
    deleteChildren();
    setChildrenVersion(0);
    changeState(~0u, false);
    if (_folderReading) {
        _folderReading->stopRead();
        delete _folderReading;
        _folderReading = nullptr;
    }
    _iterator.reset();
    delete _taskQueue;
}

KShareTaskQueue* KUserShare::myTaskQueue()
{
    const KUserMe* me = KUserMe::me();
    return me && me->userShare() ? me->userShare()->taskQueue() : nullptr;
}

QString KUserShare::settingsPath()
{
    return App->network->dataPath() + QStringLiteral("/sharedfolders");
}

QString KUserShare::scanDataPath()
{
    return settingsPath() + QStringLiteral("/dbs");
}

bool KUserShare::removeScanData(const QString& path)
{
    const QString root = QFileInfo(scanDataPath()).canonicalFilePath();
    const QFileInfo target(path);
    // The folder itself must lie below the root, wherever links inside it point.
    const QString parent = target.dir().canonicalPath();
    const QString name = target.fileName();
    if (root.isEmpty() || parent.isEmpty() || name.isEmpty() || name == QLatin1String(".")
        || name == QLatin1String("..") || (parent != root && !parent.startsWith(withSlash(root)))) {
        qCWarning(utils::log::debug).noquote() << "refused to remove scan data outside its folder:" << path;
        return false;
    }
    const QString folder = parent + u'/' + name;
    if (!QFileInfo::exists(folder))
        return true;
    if (QFileInfo(folder).isSymLink())
        return QFile::remove(folder);
    return QDir(folder).removeRecursively();
}

void KUserShare::readSharedFolders()
{
    QDir().mkpath(settingsPath());
    QDir().mkpath(scanDataPath());
    _iterator = std::make_unique<QDirIterator>(QFileInfo(settingsPath()).absoluteFilePath(),
                                               QStringList{QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden);
    _reading = true;
    readNextSharedFolder();
}

// A file that cannot be read, that is no XML or whose folder name could name another file is
// skipped; the next one is read.
void KUserShare::readNextSharedFolder()
{
    while (_iterator && _iterator->hasNext()) {
        const QString fileName = _iterator->next();
        QDomDocument document;
        if (!utils::readSmallXmlFile(fileName, document, MAX_SETTINGS_BYTES, MAX_SETTINGS_DEPTH)) {
            qCWarning(utils::log::debug).noquote() << "shared folder settings cannot be read:" << fileName;
            continue;
        }
        const QDomElement root = document.documentElement();
        const QString name = root.firstChildElement(QStringLiteral("name")).text();
        if (!KSharedFolderMe::isValidName(name)) {
            qCWarning(utils::log::debug).noquote() << "shared folder settings with an invalid name:" << fileName;
            continue;
        }
        auto* folder = new KSharedFolderMe(root);
        if (!root.firstChildElement(QStringLiteral("password")).isNull())
            folder->movePasswordToStore();
        _folderReading = folder;
        connect(folder, &KSharedFolderMe::readFinished, this, &KUserShare::nextSharedFolderReadFinished);
        return;
    }
    _iterator.reset();
    _reading = false;
    KSharedCustom::readCustomizations();
    emit sharedFoldersRead();
}

void KUserShare::nextSharedFolderReadFinished()
{
    auto* folder = qobject_cast<KSharedFolderMe*>(sender());
    ASSERT_LOG(folder && folder == _folderReading);
    if (!folder)
        return;
    _folderReading = nullptr;
    disconnect(folder, &KSharedFolderMe::readFinished, this, &KUserShare::nextSharedFolderReadFinished);
    KUserMe* me = KUserMe::me();
    KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr;
    ASSERT_LOG(computer);
    if (computer)
        computer->addSharedFolder(folder);
    else
        folder->deleteLater(); // still emitting readFinished, and using itself after it
    readNextSharedFolder();
}

void KUserShare::requestChildren(const KSharePath& path, const QString& password, qint32 tries, bool byUser)
{
    KUserAccepted* user = path.user();
    if (!user || !user->connections()->isConnected())
        return;
    if (!password.isEmpty() && path.folder())
        path.folder()->setPassword(password);
    KSharedItem* target = path.target();
    if (!target) {
        utils::assert_log("item", __FILE__, __LINE__, Q_FUNC_INFO);
        return;
    }
    // Never the password: only what is asked, and how often.
    const auto logRequest = [&](quint32 version) {
        qCDebug(utils::log::send).noquote() << "0x0301" << version << path.toDistantPath() << tries;
    };
    if (KUserConnection* computer = path.connexion()) {
        // A computer that is not there now would leave its node waiting for an answer that
        // never comes; it lists itself when it is back.
        if (!computer->isConnected())
            return;
        target->changeState(SHAREDSTATE_UPDATING, true);
        if (!folderListMayBeAsked(target, computer))
            return;
        logRequest(target->childrenVersion());
        computer->sendMessage(SHARINGMSG_REQUESTOBJECTS, target->childrenVersion(), path, target->passwordForMsg(),
                              tries);
        if (KConnectionShare* node = computer->connectionShare())
            node->askSent(target, byUser);
        return;
    }
    if (!target->isUserShare()) {
        utils::assert_log("item->isUserShare()", __FILE__, __LINE__, Q_FUNC_INFO);
        return;
    }
    // Only the computers asked wait for a list: one that is not there stays as it went.
    QList<KSharedItem*> asked;
    for (KSharedItem* child : target->children()) {
        if (const KUserConnection* computer = child->connection(); computer && computer->isConnected())
            asked.append(child);
    }
    for (KSharedItem* child : std::as_const(asked))
        child->changeState(SHAREDSTATE_UPDATING, true);
    logRequest(target->childrenVersion());
    for (KSharedItem* child : std::as_const(asked)) {
        KUserConnection* computer = child->connection();
        if (folderListMayBeAsked(child, computer)) {
            computer->sendMessage(SHARINGMSG_REQUESTOBJECTS, target->childrenVersion(), path, QString(), tries);
            computer->connectionShare()->askSent(child, byUser);
        }
    }
}

KSharedItem* KUserShare::sharedItemFromLocalPath(const QString& path)
{
    KUserMe* me = KUserMe::me();
    KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr;
    if (!computer)
        return nullptr;
    for (KSharedItem* child : computer->children()) {
        auto* folder = qobject_cast<KSharedFolderMe*>(child);
        if (folder && (path == folder->source() || path.startsWith(withSlash(folder->source()))))
            return folder->searchItemFromLocalPath(path);
    }
    return nullptr;
}

QUrl KUserShare::urlFromLocalPath(const QString& path)
{
    const KSharedItem* node = sharedItemFromLocalPath(path);
    if (!node)
        return QUrl();
    QString link = QStringLiteral("quillmesh:") + node->path().replace(u'\\', u'/');
    if (node->isContainer())
        link += u'/';
    return QUrl(link, QUrl::TolerantMode);
}

// Each item's ancestors are looked up among the others: a selection of a whole large folder is
// not compared with itself pair by pair.
QList<KSharedItem*> KUserShare::simplifiedList(const QList<KSharedItem*>& items)
{
    const QSet<const KSharedItem*> selected(items.cbegin(), items.cend());
    QList<KSharedItem*> kept;
    for (KSharedItem* item : items) {
        bool covered = false;
        for (const KSharedItem* above = item->father(); above && !covered; above = above->father())
            covered = selected.contains(above);
        if (!covered)
            kept.append(item);
    }
    return kept;
}

void KUserShare::unInit()
{
    delete _icon;
    _icon = nullptr;
}

QIcon KUserShare::icon() const
{
    if (!_icon) {
        _icon = new QIcon;
        KStyle::addIcoToIcon(*_icon, QStringLiteral(":/icons/folders.ico"));
        qAddPostRoutine(unInit);
    }
    return *_icon;
}

KUserAccepted* KUserShare::user() const
{
    return _user;
}

KUserConnection* KUserShare::connection() const
{
    return father() ? father()->connection() : nullptr;
}
