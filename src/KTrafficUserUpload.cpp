/*
 * Offers a file on this computer to a contact's folder and keeps an XML record of the offer on
 * disk until it completes or is deleted. tryStart sends the offer. The contact's request then
 * comes to tryStartFromRequest, and the base class sends the blocks. onStateChanged keeps the
 * record in step with pauses, resumptions and completion. The upload's number names the record,
 * whose path is also the key of the password in the credential store, so two uploads must not
 * share a number.
 */
#include "KTrafficUserUpload.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>

#include "KMain.h"
#include "KNetworkTraffic.h"
#include "KThumbnail.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/CredentialStore.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/saveFile.h"

int KTrafficUserUpload::nextId = 1;

namespace {
// onStateChanged cuts this off by PENDING_SUFFIX_LENGTH, so the two must change together.
const QString PENDING_SUFFIX = QStringLiteral(".downloading.state");
const QString UPLOAD_MARK = QStringLiteral("^^Upload");
} // namespace

KTrafficUserUpload::KTrafficUserUpload(int number, const QString& localPath, const KSharePath& destination,
                                       KUserConnection* connection, const QString& password, KNetworkTraffic* traffic)
    : KTrafficUploadAbstract(true, KSharePath(localPath, true), connection, traffic)
    , _destination(destination)
    , _localPath(localPath)
{
    // Number 0 asks for a new number. A given one is kept, and the counter moves past it so that
    // no later upload takes over its record.
    if (number == 0) {
        _number = nextId++;
    } else {
        _number = number;
        reserveNumber(number);
    }
    const QString name = QFileInfo(localPath).fileName();
    // Number 26 with photo.jpg for a contact named pc gives \\pc\^^Upload0000001a\photo.jpg, the
    // form isPathFromUserUpload recognizes.
    setObjectName(QStringLiteral("\\\\%1\\%2%3\\%4")
                      .arg(user() ? user()->name() : QString(), UPLOAD_MARK)
                      .arg(_number, 8, 16, QLatin1Char('0'))
                      .arg(name));
    setFileName(localPath);
    refreshFromFile();
    hasThumbnail = App->iconCache.isImageFromName(name);
    _destinationText = destination.toLocalPath() + u'\\' + name + PENDING_SUFFIX;
    setPassword(password);
    // Last, since the record takes the destination and the password set above. An upload given its
    // number leaves its record as it is.
    if (number == 0)
        writeState();
}

void KTrafficUserUpload::reserveNumber(int number)
{
    // With nextId at 5, number 9 moves it to 10 and number 3 changes nothing. The largest int is
    // passed over because adding 1 would overflow.
    if (number >= nextId && number < std::numeric_limits<int>::max())
        nextId = number + 1;
}

QString KTrafficUserUpload::statePath() const
{
    return traffic()->uploadPath() + u'/' + QString::number(_number) + QStringLiteral(".xml");
}

void KTrafficUserUpload::refreshFromFile()
{
    const QFileInfo file(_localPath);
    // A missing file keeps the size and date last seen, or a size of -1 if it was never there.
    if (!file.exists())
        return;
    setSize(file.size());
    setDate(file.lastModified().toUTC());
}

bool KTrafficUserUpload::isPathFromUserUpload(const QString& path)
{
    // Starts at 2 to step over the leading double backslash: in \\pc\^^Upload0000001a\photo.jpg it
    // finds index 4, and the mark must follow at once.
    const qsizetype slash = path.indexOf(u'\\', 2);
    if (slash < 0) {
        qCWarning(utils::log::debug).noquote() << "cannot find the first '\\'" << path;
        return path.contains(UPLOAD_MARK);
    }
    return QStringView(path).mid(slash + 1).startsWith(UPLOAD_MARK);
}

QVariant KTrafficUserUpload::data(int role) const
{
    if (role == ITEMROLE_LOCATION)
        return KTranslator::locationString(_destinationText);
    return KTrafficUploadAbstract::data(role);
}

QString KTrafficUserUpload::thumbnailPath() const
{
    return u'*' + QDir::toNativeSeparators(_localPath);
}

KThumbnail* KTrafficUserUpload::createThumbnail()
{
    return new KThumbnail(THUMBNAILBORDER_FRAMED, thumbnailPath(), QString());
}

void KTrafficUserUpload::tryQueue()
{
    if (!isStandby())
        ASSERT_LOG(isStandby());
    // Without a connection the upload stays in standby; the base class queues it when the contact
    // connects.
    if (user() && user()->connections()->isConnected())
        queue();
}

bool KTrafficUserUpload::tryStart()
{
    if (state() != TRAFFICSTATE_QUEUED)
        ASSERT_LOG(state() == TRAFFICSTATE_QUEUED);
    // A contact that does not know the upload yet is told of it whatever the limits.
    if (remoteId() && !underLimits())
        return false;
    KUserConnection* computer = connection();
    if (!computer)
        return false;
    // Read again just before the offer, so that it carries the size and date the file has now.
    refreshFromFile();
    KCnxMsgOut* message = computer->newOut();
    *message << TRAFFICMSG_UPLOADOBJECT << qint32(id()) << qint32(1) << QFileInfo(_localPath).fileName() << size()
             << date().toUTC() << _destination << password();
    computer->sendMsg(message, true);
    setState(TRAFFICSTATE_PREPARE, TRAFFICERROR_NONE);
    return true;
}

void KTrafficUserUpload::tryStartFromRequest(const KSharePath& path, int requesterId, const QString&)
{
    standby();
    // Set before the limits are checked: if the upload is queued below, tryStart sees a known
    // remote id and holds the new offer back until there is room.
    setRemoteId(requesterId);
    const QString name = QFileInfo(_localPath).fileName();
    // Either match is enough: the full local path, or the bare file name.
    if (path.toLocalPath() != sharePath().toLocalPath() && path.parsed() != name) {
        qCWarning(utils::log::debug).noquote()
            << "tryStartFromRequest with a wrong local path" << path.toLocalPath() << sharePath().toLocalPath();
        raiseError(TRAFFICERROR_DELETED);
        return;
    }
    if (!underLimits()) {
        queue();
        return;
    }
    acceptRequest();
}

void KTrafficUserUpload::onStateChanged(int previousState)
{
    // The base goes first, closing the file and dropping its connections when sending ends.
    KTrafficUploadAbstract::onStateChanged(previousState);
    if (isCompleted()) {
        removeState();
        // The test keeps a second pass through completion from cutting into the name itself.
        if (_destinationText.endsWith(PENDING_SUFFIX))
            _destinationText.chop(PENDING_SUFFIX_LENGTH);
    } else if ((state() == TRAFFICSTATE_ABORTED && error() == TRAFFICERROR_PAUSED)
               || previousState == TRAFFICSTATE_ABORTED) {
        // Written on a pause, and on leaving the aborted state so that "cancelled" goes back to 0.
        writeState();
    }
}

void KTrafficUserUpload::writeState()
{
    if (isCompleted())
        ASSERT_LOG(!isCompleted());
    // A state change that follows deletion must not bring the record back.
    if (_deleted)
        return;
    QDomDocument document;
    document.appendChild(
        document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("userupload"));
    document.appendChild(root);
    const auto add = [&](const QString& name, const QString& text) {
        QDomElement element = document.createElement(name);
        if (!text.isEmpty())
            element.appendChild(document.createTextNode(text));
        root.appendChild(element);
    };
    add(QStringLiteral("localpath"), QDir::toNativeSeparators(_localPath));
    // The password is in the credential store, under the record's path.
    add(QStringLiteral("password"), QString());
    add(QStringLiteral("destination"), _destination.toLocalPath());
    add(QStringLiteral("cancelled"),
        state() == TRAFFICSTATE_ABORTED && error() == TRAFFICERROR_PAUSED ? QStringLiteral("1") : QStringLiteral("0"));
    // QSaveFile leaves the old record in place until the new one is committed.
    QSaveFile file(statePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Returning here also leaves _storedPassword alone, so the next write tries the password
    // again.
    if (!utils::writeWhole(file, document.toByteArray(2)))
        return;
    // Also a password given since (the one asked for when the contact refused the old one).
    if (!password().isEmpty() && password() != _storedPassword) {
        _storedPassword = password();
        utils::CredentialStore::write(QDir::toNativeSeparators(statePath()), password(), traffic(),
                                      [](const utils::CredentialStore::Result&) {});
    }
}

void KTrafficUserUpload::setStoredPassword(const QString& password)
{
    // With both equal, writeState finds nothing new to put in the credential store.
    setPassword(password);
    _storedPassword = password;
}

void KTrafficUserUpload::removeState()
{
    QFile::remove(statePath());
    if (!_storedPassword.isEmpty())
        utils::CredentialStore::remove(QDir::toNativeSeparators(statePath()), traffic(),
                                       [](const utils::CredentialStore::Result&) {});
    // A second call, or an upload without a password, then asks nothing of the credential store.
    _storedPassword.clear();
}

void KTrafficUserUpload::deleteByUser()
{
    // Set before raiseError, whose state change could otherwise write the record again.
    _deleted = true;
    removeState();
    raiseError(TRAFFICERROR_DELETED);
    traffic()->deleteTrafficItem(this);
}
