/*
 * Holds the behaviour that uploads, downloads, folders and sources share: a state with an error
 * beside it, which peer messages, connection signals and user actions all change through
 * setState(). That method lets the subclass react, forgets the peer's item id once the transfer is
 * neither queued nor busy, and then emits the signals. Texts, icons, progress and the offered
 * actions are worked out from kind, state and error when asked for. Errors carry a remote bit that
 * tells the peer's doing from this side's. Speed and remaining time come from a sliding window of
 * byte samples.
 */
#include "KTrafficItem.h"

#include <QColor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <limits>

#include "IconCache.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetworkTraffic.h"
#include "KStyle.h"
#include "KThumbnail.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/messageTypes.h"
#include "utils/assert_log.h"
#include "utils/log.h"

// Starts at 1 because a peer's item id of 0 stands for no peer item, as the checks on _remoteId
// show.
int KTrafficItem::nextId = 1;

namespace {
// Types that run code when opened: a downloaded one is shown in its folder instead.
bool isLauncher(const QString& file)
{
    // inherits() also matches types derived from those listed, not just the exact names.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    for (const char* name : {"application/x-desktop", "application/x-executable", "application/x-shellscript",
                             "application/x-sharedlib", "application/x-pie-executable", "application/x-msdownload"}) {
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    }
    // Catches what the type list misses. A folder can count as executable too, so doAction() tests
    // for folders before it asks here.
    return QFileInfo(file).isExecutable();
}
} // namespace

KTrafficItem::KTrafficItem(int kind, bool controlledByMe, const KSharePath& path, KUserConnection* connection,
                           KNetworkTraffic* traffic)
    : KItem(nextId++, traffic)
    , _traffic(traffic)
    , _path(path)
    , _kind(kind)
    , _controlledByMe(controlledByMe)
{
    setObjectName(path.toLocalPath());
    setConnection(connection);
    clearSpeed();
    hasThumbnail = true;
}

KTrafficItem::KTrafficItem(int kind, bool controlledByMe, const QString& path, KUserConnection* connection,
                           KNetworkTraffic* traffic)
    : KTrafficItem(kind, controlledByMe, KSharePath(path, true), connection, traffic)
{
}

KTrafficItem::~KTrafficItem()
{
    // The derived part is already destroyed at this point: a directly connected receiver can use
    // the pointer as an identity or for this class's own members, but virtual calls no longer
    // reach the subclass.
    emit aboutToBeDeleted(this);
}

KUserConnection* KTrafficItem::connection() const
{
    return _connection;
}

KUserAccepted* KTrafficItem::user() const
{
    return _connection ? _connection->user() : nullptr;
}

void KTrafficItem::setSharePath(const KSharePath& path)
{
    _path = path;
    setObjectName(path.toLocalPath());
}

void KTrafficItem::setConnection(KUserConnection* connection)
{
    // Old links are cut even when the same connection is set again, or each of its signals would
    // arrive twice. With null the item stays without a contact, and userString() falls back on the
    // path.
    for (const QMetaObject::Connection& link : std::as_const(_connectionLinks))
        disconnect(link);
    _connectionLinks.clear();
    const bool changed = _connection != connection;
    _connection = connection;
    if (connection) {
        _connectionLinks << connect(connection, &KUserConnection::connected, this, &KTrafficItem::UserConnected)
                         << connect(connection, &KUserConnection::disconnected, this, &KTrafficItem::UserDisconnected)
                         << connect(connection, &KUserConnection::trafficStalled, this, &KTrafficItem::OnTrafficStalled);
        if (KUserAccepted* contact = connection->user())
            _connectionLinks << connect(contact, &KUser::userAboutToBeDeleted, this, &KTrafficItem::clearConnection);
    }
    if (changed)
        emit_modified();
}

bool KTrafficItem::isConnectedViaVpn() const
{
    return _connection && _connection->isConnected() && _connection->connectionMethod() == 2;
}

QIcon KTrafficItem::icon() const
{
    return App->iconCache.iconFromName(path());
}

QString KTrafficItem::path() const
{
    return _path.toLocalPath();
}

QString KTrafficItem::prettyPath() const
{
    return _path.toPrettyPath();
}

QVariant KTrafficItem::data(int role) const
{
    switch (role) {
    case ITEMROLE_TYPE:
        return App->iconCache.descriptionFromName(path());
    case ITEMROLE_TRAFFICOVERLAY:
        return overlayIcon();
    case ITEMROLE_TRAFFICSTATE:
        return stateString();
    case ITEMROLE_TRAFFICUSER:
        return userString();
    case ITEMROLE_TRAFFICSPEED:
        return speedText();
    case ITEMROLE_TRAFFICREMAINING:
        return remainingTimeText();
    case ITEMROLE_TRAFFICSIZE:
        return sizesText();
    case ITEMROLE_TRAFFICPROGRESS:
        return progress();
    case ITEMROLE_TRAFFICCOLOR:
        return progressColor();
    case ITEMROLE_TRAFFICSHUTDOWN:
        return shutdownAtEnd();
    default:
        return KItem::data(role);
    }
}

// Asked of the peer, with the folder's password, for the file or folder transferred.
KThumbnail* KTrafficItem::createThumbnail()
{
    return new KThumbnail(_kind == TRAFFICTYPE_DIRECTORY ? THUMBNAILBORDER_ROUNDED : THUMBNAILBORDER_FRAMED, _path,
                          _password);
}

double KTrafficItem::progress() const
{
    // A negative size means the total is not known and shows as 0. An empty file counts as done,
    // which also avoids dividing by zero. Otherwise 512 of 2048 bytes gives 0.25.
    const qint64 total = size();
    if (total < 0)
        return 0;
    if (total == 0)
        return 1;
    return double(sizeTransfered()) / double(total);
}

QColor KTrafficItem::progressColor() const
{
    if (isCompleted())
        return Qt::green;
    return _kind == TRAFFICTYPE_UPLOAD ? Qt::red : Qt::blue;
}

QIcon KTrafficItem::overlayIcon() const
{
    // Made once: every row of the transfers page asks for one at each paint.
    static const QIcon upload(QStringLiteral(":/traffics/upload"));
    static const QIcon abortedUpload(QStringLiteral(":/traffics/abortedupload"));
    static const QIcon download(QStringLiteral(":/traffics/download"));
    static const QIcon abortedDownload(QStringLiteral(":/traffics/aborteddownload"));
    static const QIcon completed(QStringLiteral(":/traffics/completed"));
    const bool isUpload = _kind == TRAFFICTYPE_UPLOAD;
    if (isCompleted())
        return completed;
    // A busy row blinks: the arrow shows on odd animation steps and nothing on even ones, so
    // something has to repaint the row at each step.
    if (isBusy())
        return _traffic && _traffic->animationStep() % 2 == 1 ? (isUpload ? upload : download) : QIcon();
    if (_state == TRAFFICSTATE_ABORTED)
        return isUpload ? abortedUpload : abortedDownload;
    return isUpload ? upload : download;
}

QString KTrafficItem::sizesText() const
{
    if (_kind == TRAFFICTYPE_SOURCE)
        return KTranslator::fileSizeString(sizeTransfered());
    return KTranslator::trafficSizeString(sizeTransfered(), size());
}

QString KTrafficItem::speedText() const
{
    return isBusy() ? KTranslator::trafficSpeedString(_speed) : QString();
}

QString KTrafficItem::remainingTimeText() const
{
    return isBusy() && _kind != TRAFFICTYPE_SOURCE ? KTranslator::trafficRemainingTimeString(_remainingTime)
                                                     : QString();
}

QString KTrafficItem::nameString() const
{
    return _path.filename();
}

QString KTrafficItem::userString() const
{
    if (const KUserAccepted* contact = user())
        return contact->displayName();
    const QString text = path();
    // With the contact gone, the name is taken from the path: for "\\bob\docs" the next backslash
    // is at 5, which gives "B" and "ob", so "Bob". A path with no name there, or no backslash
    // after it, falls through to the text below.
    if (text.startsWith(QStringLiteral("\\\\"))) {
        const qsizetype end = text.indexOf(u'\\', 2);
        if (end > 2)
            return text.mid(2, 1).toUpper() + text.mid(3, end - 3);
    }
    return tr("User deleted");
}

QString KTrafficItem::stateString() const
{
    return stateString(user(), _state, _error);
}

QString KTrafficItem::stateString(const KUserAccepted* user, int state, int error)
{
    switch (state) {
    case TRAFFICSTATE_COMPLETED:
        return tr("Completed");
    case TRAFFICSTATE_STANDBY:
        if (!user)
            return tr("User out of your private network");
        return user->connections()->isConnected() ? tr("Queued by %1").arg(user->displayName()) : tr("Offline user");
    case TRAFFICSTATE_ABORTED:
        // A pause is shown without "Aborted (...)" around it, whichever side paused. The limit is
        // needed beside the mask, since 256 + TRAFFICERROR_PAUSED would pass the mask alone while
        // errorString() calls it unknown.
        if ((error & 0x7F) == TRAFFICERROR_PAUSED && error < 256)
            return errorString(user, error);
        return error ? abortedString(errorString(user, error)) : tr("Aborted");
    case TRAFFICSTATE_QUEUED:
        return tr("Queued by me");
    case TRAFFICSTATE_REMOTEQUEUED:
        return tr("Queued by %1").arg(user ? user->displayName() : tr("remote"));
    case TRAFFICSTATE_REQUEST:
        return tr("Requesting...");
    case TRAFFICSTATE_PREPARE:
        return tr("Preparing...");
    case TRAFFICSTATE_UPLOAD:
        return tr("Uploading...");
    case TRAFFICSTATE_DOWNLOAD:
        return tr("Downloading...");
    default:
        return QString();
    }
}

QString KTrafficItem::abortedString(const QString& reason)
{
    return tr("Aborted (%1)").arg(reason);
}

QString KTrafficItem::errorString(const KUserAccepted* user, int error)
{
    if (error == 0)
        return QString();
    // The number can come straight from a peer's message. Without this test the mask below would
    // cut a larger value down to some known code and show a wrong reason.
    if (error >= 256)
        return tr("Unknown error");
    const bool remote = (error & TRAFFICERROR_REMOTE) != 0;
    switch (error & 0x7F) {
    case TRAFFICERROR_FILENOTFOUND:
        return tr("File not found");
    case TRAFFICERROR_FILEMODIFIED:
        return tr("File modified");
    case TRAFFICERROR_FILEEXISTS:
        return tr("File already exists");
    case TRAFFICERROR_READ:
        return tr("Read error");
    case TRAFFICERROR_WRITE:
        return tr("Write error");
    case TRAFFICERROR_PROTECTED:
        return tr("Protected");
    case TRAFFICERROR_DELETED:
        return tr("Deleted");
    case TRAFFICERROR_UNKNOWNUSER:
        return tr("Unknown user");
    case TRAFFICERROR_NODESTINATION:
        return tr("Destination folder not found");
    case TRAFFICERROR_ACCESSDENIED:
        return tr("Access denied");
    case TRAFFICERROR_QUOTAOVERFLOW:
        return tr("Quota overflow");
    case TRAFFICERROR_DISKFULL:
        return tr("Disk full");
    case TRAFFICERROR_QUOTAREACHED:
        return remote ? tr("Quota reached for %1").arg(user ? user->displayName() : tr("remote")) : tr("Quota reached");
    case TRAFFICERROR_TOOMANYFILES:
        return tr("Files left out");
    case TRAFFICERROR_DAMAGEDRECORD:
        return tr("Damaged record");
    case TRAFFICERROR_PAUSED:
        if (!remote)
            return tr("Paused by me");
        return user ? tr("Paused by %1").arg(user->displayName()) : tr("Paused");
    default:
        return tr("Unknown error");
    }
}

int KTrafficItem::accessError(int check)
{
    switch (check) {
    case KSharePath::ACCESS_ALLOWED:
        return TRAFFICERROR_NONE;
    case KSharePath::ACCESS_WRONGPASSWORD:
        return TRAFFICERROR_PROTECTED;
    case KSharePath::ACCESS_TOOLOW:
        return TRAFFICERROR_ACCESSDENIED;
    default:
        return TRAFFICERROR_FILENOTFOUND;
    }
}

bool KTrafficItem::canPlay() const
{
    if (isCompleted() || _kind == TRAFFICTYPE_DIRECTORY || _kind == TRAFFICTYPE_UPLOAD)
        return false;
    const KTrafficItem* download = fileDownload();
    // Nothing received and nothing under way leaves nothing to play; a download that is running
    // counts even before its first byte.
    if (!download || (download->sizeTransfered() <= 0 && download->state() != TRAFFICSTATE_DOWNLOAD))
        return false;
    QString type = download->mimeType();
    // The type the download knows goes first; otherwise the name alone decides, without opening
    // the file. Only the part before the slash matters in the end, so "Film.MKV" becoming
    // "video/mkv" is enough to pass.
    if (type.isEmpty()) {
        const QString name = download->sharePath().filename().toLower();
        const QString extension = name.section(u'.', -1);
        if (extension == QLatin1String("mkv") || extension == QLatin1String("divx"))
            type = QStringLiteral("video/") + extension;
        else
            type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    }
    return type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("audio/"));
}

QList<int> KTrafficItem::actions() const
{
    QList<int> list;
    const bool control = _controlledByMe || App->controlUploads;
    const bool upload = _kind == TRAFFICTYPE_UPLOAD;
    // A transfer stopped by a quota gets neither pause nor resume, as StallTraffic() resumes it
    // when the stop is lifted. When the quota is the peer's, the error has the remote bit and
    // differs from the plain code, so this block is still entered and playing stays on offer.
    if (control && !(_state == TRAFFICSTATE_ABORTED && _error == TRAFFICERROR_QUOTAREACHED)) {
        if (_state == TRAFFICSTATE_ABORTED && (_error & 0x7F) != TRAFFICERROR_QUOTAREACHED) {
            // Only this side's own pause hides the pause action. One paused by the peer can still
            // be paused here too, which makes the pause this side's own.
            if (_error != TRAFFICERROR_PAUSED)
                list << (upload ? TRAFFICITEMACTION_PAUSEUPLOAD : TRAFFICITEMACTION_PAUSEDOWNLOAD);
            list << (upload ? TRAFFICITEMACTION_RESUMEUPLOAD : TRAFFICITEMACTION_RESUMEDOWNLOAD);
        } else if (_state != TRAFFICSTATE_COMPLETED && _state != TRAFFICSTATE_ABORTED) {
            list << (upload ? TRAFFICITEMACTION_PAUSEUPLOAD : TRAFFICITEMACTION_PAUSEDOWNLOAD);
        }
        if (canPlay())
            list << TRAFFICITEMACTION_PLAYDOWNLOAD;
    }
    if (!isCompleted()) {
        // When fileDownload() names an item, the shutdown flag is read there, and doAction()
        // switches it there as well, so both rows agree. These entries come before the control
        // check below and are therefore offered for uploads this side does not control.
        const KTrafficItem* owner = fileDownload() ? fileDownload() : this;
        list << (owner->_shutdownAtEnd ? TRAFFICITEMACTION_CANCELSHUTDOWNATEND : TRAFFICITEMACTION_SHUTDOWNATEND);
        if (upload && _state == TRAFFICSTATE_QUEUED)
            list << TRAFFICITEMACTION_UPLOADNOW;
    }
    if (!control)
        return list;
    if (!isCompleted()) {
        list << (upload ? TRAFFICITEMACTION_DELETEUPLOAD : TRAFFICITEMACTION_DELETEDOWNLOAD);
        if (_kind == TRAFFICTYPE_DIRECTORY)
            list << ITEMACTION_OPEN;
    } else if (!upload) {
        list << ITEMACTION_OPEN;
    }
    return list;
}

bool KTrafficItem::doAction(int id, QWidget*)
{
    // The state may have changed since the menu was shown. Asking actions() again refuses a stale
    // click, and the cases below rely on it instead of testing the state themselves.
    if (!actions().contains(id))
        return false;
    qCInfo(utils::log::action) << "traffic action" << id << "on item" << this->id();
    switch (id) {
    case ITEMACTION_OPEN:
    case TRAFFICITEMACTION_PLAYDOWNLOAD: {
        const QString file = openedFile();
        if (file.isEmpty())
            return false;
        // A program or launcher from a contact is never started by a click: its folder opens.
        const bool folder = QFileInfo(file).isDir();
        const QString opened = !folder && isLauncher(file) ? QFileInfo(file).absolutePath() : file;
        QDesktopServices::openUrl(QUrl::fromLocalFile(opened));
        return true;
    }
    case TRAFFICITEMACTION_PAUSEUPLOAD:
    case TRAFFICITEMACTION_PAUSEDOWNLOAD:
        raiseError(TRAFFICERROR_PAUSED);
        return true;
    case TRAFFICITEMACTION_RESUMEUPLOAD:
    case TRAFFICITEMACTION_RESUMEDOWNLOAD:
        // standby() clears the error, a pause included, before the subclass tries to get a place
        // in the queue.
        standby();
        tryQueue();
        return true;
    case TRAFFICITEMACTION_DELETEUPLOAD:
    case TRAFFICITEMACTION_DELETEDOWNLOAD:
        deleteByUser();
        return true;
    case TRAFFICITEMACTION_UPLOADNOW:
        _traffic->uploadItemNow(this);
        return true;
    case TRAFFICITEMACTION_SHUTDOWNATEND:
        _traffic->addShutdownItem(const_cast<KTrafficItem*>(fileDownload() ? fileDownload() : this));
        return true;
    case TRAFFICITEMACTION_CANCELSHUTDOWNATEND:
        _traffic->removeShutdownItem(const_cast<KTrafficItem*>(fileDownload() ? fileDownload() : this));
        return true;
    default:
        return false;
    }
}

void KTrafficItem::setState(int state, int error)
{
    // Setting the same state again does nothing, except that an aborted item may change its
    // reason. That updates the row and its actions but calls neither onStateChanged() nor
    // stateChanged, since the state itself did not move.
    if (state == _state) {
        if (state != TRAFFICSTATE_ABORTED || error == _error)
            return;
        _error = error;
        emit actionsChanged(this);
        emit_modified();
        return;
    }
    const int previous = _state;
    _state = state;
    _error = error;
    if ((previous & STATE_BUSY_BIT) && !isBusy())
        clearSpeed();
    // Runs before _remoteId is zeroed, so an override can still address the peer's item. State and
    // error are already the new ones here; the old state is only in the argument.
    onStateChanged(previous);
    // From here on raiseError() has nobody to tell, until a message brings a new id.
    if (!(state & (STATE_QUEUED_BIT | STATE_BUSY_BIT)))
        _remoteId = 0;
    emit stateChanged(this, previous);
    emit actionsChanged(this);
    emit_modified();
    if (state == TRAFFICSTATE_COMPLETED)
        emit completed();
}

void KTrafficItem::standby()
{
    // Unlike abort(), this also lifts the user's own pause; only a completed item is left as it
    // is.
    if (!isCompleted())
        setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
}

void KTrafficItem::abort(int error)
{
    // This side's own pause outlasts later errors, such as one the peer sends in answer to it. A
    // pause by the peer has the remote bit set, does not match here and can be replaced. The peer
    // is told nothing, unlike in raiseError().
    if (isCompleted() || (_state == TRAFFICSTATE_ABORTED && _error == TRAFFICERROR_PAUSED))
        return;
    setState(TRAFFICSTATE_ABORTED, error);
}

void KTrafficItem::raiseError(int error)
{
    if (isCompleted())
        return;
    // Must come before setState(), which forgets the peer's item id on aborting. There is no test
    // for a pause here, so an error raised on this side replaces one.
    if (_remoteId)
        _traffic->sendErrorToUser(_connection, _remoteId, error);
    setState(TRAFFICSTATE_ABORTED, error);
}

bool KTrafficItem::tryStart()
{
    return false;
}

void KTrafficItem::tryQueue()
{
}

void KTrafficItem::deleteByUser()
{
    // An item that offers a delete action has to override this: doAction() calls it and the base
    // does no deleting.
    ASSERT_LOG(false);
}

void KTrafficItem::OnTrafficStalled(quint8 code)
{
    StallTraffic(code);
}

void KTrafficItem::StallTraffic(quint8 code)
{
    if (isCompleted())
        return;
    // Any nonzero low seven bits mean stop, and the remote bit tells whose quota it was; the exact
    // number is not kept. Code 0 lifts the stop, while 0x80 does neither. As abort() keeps the
    // user's own pause, an item paused before the stop is not resumed after it.
    if (code & 0x7F) {
        abort((code & TRAFFICERROR_REMOTE) ? (TRAFFICERROR_QUOTAREACHED | TRAFFICERROR_REMOTE) : TRAFFICERROR_QUOTAREACHED);
        return;
    }
    // Only what the stop had stopped resumes: a pause or a write error stays.
    if (code == 0 && _state == TRAFFICSTATE_ABORTED && (_error & 0x7F) == TRAFFICERROR_QUOTAREACHED) {
        standby();
        tryQueue();
    }
}

void KTrafficItem::onStateChanged(int)
{
}

void KTrafficItem::queue()
{
    ASSERT_LOG(!isDownload() && !isDirectory());
    // Items that are aborted, completed or already queued here stay as they are, and the peer is
    // not told again.
    if (!isBusy() && _state != TRAFFICSTATE_REMOTEQUEUED && _state != TRAFFICSTATE_STANDBY)
        return;
    // Carries the peer's item id first, then this item's own, which the receiver keeps as its
    // _remoteId, as onMsgObjectQueued() does.
    if (_remoteId)
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_OBJECTQUEUED, {_remoteId, id()});
    setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
}

void KTrafficItem::msgEvent(short type, KCnxMsgIn* message)
{
    // The type arrives as a signed short; without the cast a constant above 0x7FFF would never
    // match. Types not listed are ignored here, so a subclass handles its own and passes the rest
    // on.
    switch (quint16(type)) {
    case TRAFFICMSG_OBJECTQUEUED:
        onMsgObjectQueued(message);
        break;
    case TRAFFICMSG_ERROR:
        onMsgError(message);
        break;
    default:
        break;
    }
}

void KTrafficItem::onMsgObjectQueued(KCnxMsgIn* message)
{
    ASSERT_LOG(isDownload() == false && isDirectory() == false);
    qint32 senderId = 0;
    *message >> senderId;
    if (!isBusy() && _state != TRAFFICSTATE_REMOTEQUEUED) {
        // Both sides queued the transfer at once (their users lowered their limits), each telling
        // the other: told back, each would answer the other without end. It stays queued here, and
        // the side that has a slot first goes on, as the peer's own queue would have it. Taking the
        // peer's queue instead would leave two such items each waiting for the other.
        if (_state == TRAFFICSTATE_QUEUED && _remoteId && senderId == _remoteId)
            return;
        // The peer's view is out of date: an aborted, completed or queued item answers with its
        // real state instead of moving. In standby replyState() sends nothing.
        replyState(senderId);
        return;
    }
    _remoteId = senderId;
    setState(TRAFFICSTATE_REMOTEQUEUED, TRAFFICERROR_NONE);
}

void KTrafficItem::onMsgError(KCnxMsgIn* message)
{
    qint32 error = 0;
    *message >> error;
    // The remote bit is added on arrival, so that the peer's TRAFFICERROR_PAUSED reads "Paused by"
    // the contact instead of "Paused by me".
    if (!isCompleted())
        abort(error | TRAFFICERROR_REMOTE);
}

void KTrafficItem::replyState(int peerItemId)
{
    // The id is passed in because _remoteId is already 0 once the item is aborted or completed.
    // States without a case here get no answer.
    switch (_state) {
    case TRAFFICSTATE_ABORTED:
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_ERROR, {peerItemId, _error});
        break;
    case TRAFFICSTATE_QUEUED:
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_OBJECTQUEUED, {peerItemId, id()});
        break;
    case TRAFFICSTATE_COMPLETED:
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_COMPLETED, {peerItemId});
        break;
    default:
        break;
    }
}

void KTrafficItem::addSpeedSample(qint64 bytes)
{
    // The last sample is the one still being filled. _speedSum must stay equal to the sum of the
    // list, so the two change together.
    _speedSamples.last() += bytes;
    _speedSum += bytes;
}

void KTrafficItem::nextSpeedSample()
{
    // Called at a steady interval: it drops the oldest sample once the window is full, measures,
    // then opens a new empty one.
    if (_speedSamples.size() >= SPEED_WINDOW)
        _speedSum -= _speedSamples.takeFirst();
    const qsizetype samples = _speedSamples.size();
    // Below three samples the average would jump too much to show. Samples of 30720, 40960 and
    // 51200 bytes sum to 122880, which gives 40 KB per interval.
    if (samples >= 3) {
        const double speed = double(_speedSum) / double(samples) / 1024.0;
        // Changes under a twentieth are not shown, to keep the figures steady: at 40, a new 41
        // differs by less than 2, so the speed stays and the time just counts down by one. A
        // negative speed means none was measured yet, and the first one is taken as it is.
        if (_speed < 0 || qAbs(speed - _speed) >= _speed / 20) {
            _speed = speed;
            // Nothing moving gives no estimate rather than a division by zero. Sizes a contact
            // announced can make the time longer than any clock shows.
            _remainingTime = -1;
            if (speed > 0) {
                // 1228800 bytes left at 40 KB give 30 intervals. The bounds apply before the
                // conversion, because a double beyond the range of int has no defined result.
                const double left = (double(size()) - double(sizeTransfered())) / (1024.0 * speed);
                _remainingTime = int(qBound(-1.0, left, double(std::numeric_limits<int>::max())));
            }
        } else {
            _remainingTime = qMax(0, _remainingTime - 1);
        }
    }
    _speedSamples.append(0);
}

void KTrafficItem::clearSpeed()
{
    // One open sample has to remain, as addSpeedSample() adds to the last entry and would fail on
    // an empty list.
    _speedSamples = {0};
    _speedSum = 0;
    _remainingTime = 0;
    _speed = -1.0;
}

void KTrafficItem::emit_modified()
{
    emit modified(this);
}
