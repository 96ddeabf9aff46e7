/*
 * Keeps this computer's node in step with its folders and its device name. Folders enter through
 * addSharedFolder(), and their scans end through stopUpdates(), which the destructor also runs. A
 * new name comes back from the dialog to renameDevice(), which stores it before announcing the
 * change.
 */
#include "KConnectionShareMe.h"

#include "KActionList.h"
#include "KCmdOpenNetwork.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "views/WRenameDevice.h"

KConnectionShareMe::KConnectionShareMe(const QString& deviceName, ulid::ULID connectionId)
    : KConnectionShareAbstract(connectionId, true)
    , _deviceName(deviceName)
{
}

// The folders' files stay; only the nodes go.
KConnectionShareMe::~KConnectionShareMe()
{
    // Must come before deleteChildren(): a scan still walking would use nodes already freed.
    stopUpdates();
    deleteChildren();
    setChildrenVersion(0);
    changeState(~0u, false);
    if (KSharedItem* owner = father())
        owner->removeChild(this);
}

void KConnectionShareMe::addSharedFolder(KSharedFolderMe* folder)
{
    addChild(folder);
    folder->raiseVersions();
}

void KConnectionShareMe::stopUpdates()
{
    for (KSharedItem* child : children()) {
        // A child of another type gives null from the cast and is passed over.
        if (auto* folder = qobject_cast<KSharedFolderMe*>(child))
            folder->stopUpdate();
    }
}

QIcon KConnectionShareMe::icon() const
{
    return QIcon(QStringLiteral(":/icons/folders.ico"));
}

bool KConnectionShareMe::canBrowse() const
{
    return true;
}

QString KConnectionShareMe::displayName() const
{
    return _deviceName;
}

// My share root knows me also while the session is being torn down.
KUserAccepted* KConnectionShareMe::user() const
{
    return father() ? father()->user() : KUserMe::me();
}

KUserConnection* KConnectionShareMe::connection() const
{
    return nullptr;
}

bool KConnectionShareMe::doAction(int id, QWidget* parent)
{
    if (id != SHAREDITEMACTION_RENAME_DEVICE)
        return KConnectionShareAbstract::doAction(id, parent);
    Q_UNUSED(parent)
    auto* dialog = new WRenameDevice(_deviceName, nullptr);
    // show() returns at once, so the name arrives later; with this node as receiver, Qt drops the
    // connection if the node is destroyed first.
    connect(dialog, &WRenameDevice::namechanged, this, &KConnectionShareMe::renameDevice);
    dialog->show();
    return true;
}

void KConnectionShareMe::renameDevice(const QString& name)
{
    if (name == _deviceName)
        return;
    KCmdOpenNetwork::setDeviceName(connectionId(), name);
    _deviceName = name;
    emit_modified();
}
