#include "KShareTask.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "net/KUserConnection.h"
#include "utils/LowestPriority.h"
#include "utils/assert_log.h"

KShareTask::KShareTask(KUserAccepted* requester, KUserConnection* connection, int requestId, int minimumAccess)
    : _requesterId(requester ? quint32(requester->id()) : 0)
    , _connectionId(connection ? connection->connectionId() : ulid::ULID(0))
    , _requestId(requestId)
    , _minimumAccess(minimumAccess)
{
    if (requester)
        connect(requester, &KUserAccepted::disconnected, this, &QObject::deleteLater);
    connect(&_watcher, &QFutureWatcher<void>::finished, this, &KShareTask::folderFinishedPrivate);
}

// The subclasses pause first, so that no walk still calls into them.
KShareTask::~KShareTask()
{
    ASSERT_LOG(isPaused());
    _paused.store(1);
    _watcher.waitForFinished();
}

KUserAccepted* KShareTask::fromUser() const
{
    KNetwork* network = App ? App->network : nullptr;
    KUserAccepted* user = network ? network->userAcceptedById(_requesterId) : nullptr;
    if (user && (user->isMe() || user->connections()->isConnected()))
        return user;
    return nullptr;
}

KUserConnection* KShareTask::fromConnection() const
{
    if (_connectionId == 0)
        return nullptr;
    KUserAccepted* user = fromUser();
    return user ? user->connections()->connectionById(_connectionId) : nullptr;
}

bool KShareTask::isLocal() const
{
    const KUserAccepted* user = fromUser();
    return _connectionId == 0 && user && user->isMe();
}

void KShareTask::start()
{
    if (_done)
        return;
    started();
    _folders.clear();
    const KUserMe* me = KUserMe::me();
    if (const KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr) {
        for (KSharedItem* child : computer->children()) {
            if (child->isSharedFolder() && child->isLocal())
                if (auto* folder = qobject_cast<KSharedFolderMe*>(child))
                    _folders.append(folder);
        }
    }
    _currentFolder = nullptr;
    _paused.store(0);
    // A start queued before a pause belongs to a run that is over.
    QMetaObject::invokeMethod(
        this,
        [this, run = ++_run] {
            if (run == _run)
                startNextFolder();
        },
        Qt::QueuedConnection);
}

void KShareTask::pause()
{
    if (_paused.exchange(1) != 0)
        return;
    _watcher.waitForFinished();
    // The end of that walk, or the first step of the run, may still be on its way as an event: it
    // is no news to a restarted run.
    _walking = false;
    ++_run;
}

// Requests that arrive on a connection, my other computers' included, see only the folders their
// user may see and never a folder with a password; only my local search walks everything.
bool KShareTask::qualifies(const KSharedFolderMe* folder, const KUserAccepted* requester) const
{
    if (_connectionId == 0 && requester->isMe())
        return true;
    return folder->accessForUser(requester, nullptr) >= _minimumAccess && !folder->isProtected();
}

void KShareTask::startNextFolder()
{
    // A pause between the queued start and this call leaves the task for its next start.
    if (isPaused())
        return;
    _currentFolder = nullptr;
    const KUserAccepted* requester = fromUser();
    if (!requester) {
        end(true);
        return;
    }
    while (!_folders.isEmpty()) {
        KSharedFolderMe* folder = _folders.takeFirst();
        if (!folder || !qualifies(folder, requester))
            continue;
        _currentFolder = folder;
        _walking = true;
        _watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                             [this, folder] { runFolderPrivate(folder); }));
        return;
    }
    end(true);
}

void KShareTask::end(bool answer)
{
    _done = true;
    if (answer)
        finished();
    deleteLater();
}

void KShareTask::runFolderPrivate(KSharedItem* folder)
{
    const utils::LowestPriority lowest;
    runFolder(folder);
}

void KShareTask::folderFinishedPrivate()
{
    if (!_walking || isPaused())
        return;
    _walking = false;
    if (folderFinished())
        startNextFolder();
    else
        end(false);
}
