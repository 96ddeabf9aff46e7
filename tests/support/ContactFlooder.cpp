/*
 * Makes a linked computer send large amounts of one kind of message, so that tests can see how the
 * receiving side copes. A flood takes the direct link's socket away from the session, then a short
 * timer and the socket's own progress both drive pump(), which builds messages with next() until
 * the rate, the queue or the pass limit stops it. Stopping aborts the link, since the session can
 * no longer use it. Beside the flood there are helpers that make the shared files, bring a direct
 * link up, send a long folder list and open a connection that identifies itself as a chosen
 * computer.
 */
#include "ContactFlooder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <limits>

#include "KSharedFolder.h"
#include "KUserAccepted.h"
#include "KUserAddress.h"
#include "KUserMe.h"
#include "config.h"
#include "SessionSupport.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"
#include "net/messageTypes.h"

namespace testsupport {
namespace {
// What may wait unsent on the flooder's side: enough to keep the link busy, little enough that the
// link's own limit is never reached.
constexpr qint64 FLOOD_WINDOW_BYTES = 128 * 1024;
// Bounds one pass, so that an unlimited flood still returns to the event loop.
constexpr int FLOOD_MESSAGES_PER_PASS = 256;
constexpr int LISTING_RECORDS = 16;
constexpr int PICTURE_CHUNK_BYTES = 60000;
// Close to the largest value the 32-bit size field can carry, which is 2147483647.
constexpr qint32 ANNOUNCED_PICTURE_BYTES = 2000000000;

// Sixteen alternatives of wildcards and sets, the most a search may hold.
QString manyPatterns()
{
    // The first pattern is "*[a-c]*?*0*" and the last "*[a-r]*?*5*", all joined by semicolons.
    QStringList patterns;
    for (int i = 0; i < 16; ++i)
        patterns << QStringLiteral("*[a-%1]*?*%2*").arg(QChar(u'c' + i)).arg(i % 10);
    return patterns.join(u';');
}

QString contactPath(const QString& user, ulid::ULID computer, const QStringList& names)
{
    QString path = QStringLiteral("\\\\%1\\%2").arg(user, proto::marshallULID(computer));
    for (const QString& name : names)
        path += u'\\' + name;
    return path;
}

// A page of an object list of my own computer's folders, numbered from `first` on.
void writeFolderPage(KCnxMsgOut& message, int first, int count)
{
    // The count goes out ahead of the records, so the loop must write exactly that many. The
    // number in the name is also the folder's id, which keeps pages with different starts apart.
    const KUserMe* me = KUserMe::me();
    message << SHARINGMSG_OBJECTLIST << quint32(1) << contactPath(me->name(), me->connectionId(), {})
            << qint32(count);
    for (int record = 0; record < count; ++record) {
        const int id = first + record;
        const KSharedFolder folder(QStringLiteral("flood folder %1").arg(id), false, id);
        folder.addToMsg(message);
    }
}
} // namespace

ContactFlooder::ContactFlooder(KUserConnection* computer, Kind kind, Targets targets)
    : _computer(computer)
    , _kind(kind)
    , _targets(std::move(targets))
{
    connect(&_pump, &QTimer::timeout, this, [this] { pump(); });
}

ContactFlooder::~ContactFlooder()
{
    stop();
}

// Creates 20 directories of 100 empty files each, a big file of the given size and an inbox, and
// returns the arguments that share them. An empty list means that something could not be created;
// what was made until then stays on disk.
QStringList ContactFlooder::makeShare(const QString& root, qint64 fileSize)
{
    const QString films = QDir(root).filePath(QStringLiteral("films"));
    for (int d = 0; d < 20; ++d) {
        const QString directory = films + QStringLiteral("/many/directory %1").arg(d);
        if (!QDir().mkpath(directory))
            return {};
        for (int f = 0; f < 100; ++f) {
            QFile file(directory + QStringLiteral("/a file of the tree %1.txt").arg(f));
            if (!file.open(QIODevice::WriteOnly))
                return {};
        }
    }
    QFile big(films + QStringLiteral("/big.bin"));
    if (!big.open(QIODevice::WriteOnly))
        return {};
    // Left uninitialized because fillRange() overwrites all of it before each write. The fixed
    // seed gives the same contents on each run.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(42);
    // The last chunk is cut to fit: a size of 1.5 MiB is written as 1 MiB and then 0.5 MiB.
    for (qint64 written = 0; written < fileSize; written += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (big.write(chunk.left(qMin(qint64(chunk.size()), fileSize - written))) <= 0)
            return {};
    }
    const QString inbox = QDir(root).filePath(QStringLiteral("Inbox"));
    if (!QDir().mkpath(inbox))
        return {};
    return {QStringLiteral("--share"), films, QStringLiteral("--share-writable"), inbox + QStringLiteral(":1048576")};
}

// These names must match what makeShare() creates; the first name of each path is the last part of
// a shared directory.
ContactFlooder::Targets ContactFlooder::shareTargets()
{
    return {{QStringLiteral("films"), QStringLiteral("many")},
            {QStringLiteral("films"), QStringLiteral("big.bin")},
            {QStringLiteral("Inbox")}};
}

// The time-out applies to each of the two steps, so the whole call can take twice as long. If no
// computer is found, the other overload gets null and returns null.
KUserConnection* ContactFlooder::directLink(const StandInService& service, const QString& contactName, int timeoutMs)
{
    return directLink(linkedComputer(service, contactName, timeoutMs), timeoutMs);
}

KUserConnection* ContactFlooder::directLink(KUserConnection* computer, int timeoutMs)
{
    if (!computer)
        return nullptr;
    // The condition is checked again and again while events run, and each failed check asks for a
    // connection once more.
    const bool direct = QTest::qWaitFor(
        [computer] {
            if (computer->connectionMethod() == 1 && computer->direct()->socket())
                return true;
            computer->tryConnect();
            return false;
        },
        timeoutMs);
    return direct ? computer : nullptr;
}

// Takes the link over, announces a change in the folders, waits until the other side asks for the
// list and then sends it in pages. Forty folders go as pages of 16, 16 and 8, starting at 1, 17
// and 33. The session's own reader is not connected again afterwards, so the link is of no more
// use to it.
bool ContactFlooder::listFolders(KUserConnection* computer, int folders, int timeoutMs)
{
    const QPointer<KCnxVpn> socket = computer ? computer->direct()->socket() : nullptr;
    if (!socket)
        return false;
    // What arrives no longer reaches the session, which would answer the request itself.
    QObject::disconnect(socket, &KCnxVpn::MsgReadyRead, computer->direct(), nullptr);
    bool asked = false;
    // The slot writes to a local variable, so it has to be disconnected before the function
    // returns. The socket is looked at again for each message because it may be deleted in
    // between.
    const QMetaObject::Connection reader = connect(socket, &KCnxVpn::MsgReadyRead, socket, [socket, &asked] {
        while (KCnxMsgIn* message = socket ? socket->nextPendingMsg() : nullptr) {
            qint16 type = 0;
            *message >> type;
            asked = asked || quint16(type) == SHARINGMSG_REQUESTOBJECTS;
            delete message;
        }
    });
    KCnxMsgOut* notice = computer->newOut();
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(0);
    socket->sendMsg(notice, false);
    bool sent = QTest::qWaitFor([&asked] { return asked; }, timeoutMs);
    for (int first = 1; sent && first <= folders; first += LISTING_RECORDS) {
        // The pages go out as the link drains.
        sent = QTest::qWaitFor([&socket] { return !socket || socket->queuedBytes() < FLOOD_WINDOW_BYTES; }, timeoutMs)
            && socket;
        if (!sent)
            break;
        KCnxMsgOut* page = computer->newOut();
        writeFolderPage(*page, first, qMin(LISTING_RECORDS, folders - first + 1));
        socket->sendMsg(page, false);
    }
    // Both the link's queue and the socket's buffer must be empty: the pages have then left this
    // process, though the other side may not have read them yet. A socket that vanishes ends the
    // wait at once and counts as a failure.
    sent = sent && QTest::qWaitFor([&socket] { return !socket || (socket->queuedBytes() == 0 && socket->bytesToWrite() == 0); },
                                   timeoutMs)
        && socket;
    QObject::disconnect(reader);
    return sent;
}

// Connects to the callee's direct address with the callee's key and sends an identification that
// names the claimed computer, which need not be the one that calls. Returns null if there is no
// direct address or the connection does not come up or hold; otherwise the socket, without waiting
// for the callee's verdict.
KCnxVpn* ContactFlooder::claim(const KUserConnection* callee, const KUserConnection* claimed, int delayMs,
                               const QHostAddress& from)
{
    KUserAddress address = callee->address();
    QString host;
    quint16 port = 0;
    if (!address.GetDirectIpIfPossible(host, port))
        return nullptr;
    // The socket releases itself once closed, which may happen while it waits.
    const QPointer<KCnxVpn> socket = new KCnxVpn(address._key);
    // Binding first fixes the local address from which the callee sees the call come.
    if (!from.isNull())
        socket->bind(from);
    socket->connectToHost(host, port);
    const auto up = [&socket] { return socket && socket->state() == QAbstractSocket::ConnectedState; };
    // The delay leaves the connection open but silent before the identification. The socket may
    // close and delete itself meanwhile, so the state is checked again below.
    if (QTest::qWaitFor([&] { return !socket || up(); }, 10000) && up() && delayMs > 0)
        QTest::qWait(delayMs);
    if (!up()) {
        delete socket.data();
        return nullptr;
    }
    const qint32 calleeUser = callee->user()->id();
    auto* identification = new KCnxMsgOut(quint32(calleeUser), callee->connectionId(), callee->version(), false);
    *identification << NETWORKMSG_IDENTIFICATION << qint32(claimed->user()->id()) << NETWORK_NEWPROTOCOL
                    << proto::unmarshallVersion(config::VERSION) << claimed->connectionId() << claimed->deviceName()
                    << config::RELEASE_CHANNEL << config::PLATEFORM << qint32(0) << qint32(0) << qint32(0)
                    << QString() << *KUserMe::me()->address() << calleeUser << callee->connectionId();
    socket->sendMsg(identification, true);
    return socket;
}

// Lets a test run through the kinds. A new kind also needs a case in name() and in next().
QList<ContactFlooder::Kind> ContactFlooder::kinds()
{
    return {SEARCHES_TOO_LONG, SEARCHES_MANY_PATTERNS, FOLDER_LISTINGS, FILE_REQUESTS, CRC_REQUESTS,
            HUGE_PUSHES,       UNSOLICITED_LISTINGS,   PICTURE_CHUNKS,  CHAT_MESSAGES, SHARE_NOTICES};
}

QString ContactFlooder::name(Kind kind)
{
    switch (kind) {
    case SEARCHES_TOO_LONG:
        return QStringLiteral("searches-too-long");
    case SEARCHES_MANY_PATTERNS:
        return QStringLiteral("searches-many-patterns");
    case FOLDER_LISTINGS:
        return QStringLiteral("folder-listings");
    case FILE_REQUESTS:
        return QStringLiteral("file-requests");
    case CRC_REQUESTS:
        return QStringLiteral("crc-requests");
    case HUGE_PUSHES:
        return QStringLiteral("huge-pushes");
    case UNSOLICITED_LISTINGS:
        return QStringLiteral("unsolicited-listings");
    case PICTURE_CHUNKS:
        return QStringLiteral("picture-chunks");
    case CHAT_MESSAGES:
        return QStringLiteral("chat-messages");
    case SHARE_NOTICES:
        return QStringLiteral("share-notices");
    }
    return QString();
}

// Sends at most perSecond messages a second on average, or without a rate limit when that is 0 or
// less. A flood that still runs is stopped first, which aborts its link; if there is no direct
// socket after that, nothing starts.
void ContactFlooder::start(Reading reading, int perSecond)
{
    stop();
    if (!_computer || !_computer->direct()->socket())
        return;
    _socket = _computer->direct()->socket();
    _perSecond = perSecond;
    // What arrives no longer reaches the session: nothing is answered.
    QObject::disconnect(_socket, &KCnxVpn::MsgReadyRead, _computer->direct(), nullptr);
    // Reading and dropping keeps the other side's answers flowing. In the other mode they are left
    // unread.
    if (reading == DISCARDS) {
        _reader = connect(_socket, &KCnxVpn::MsgReadyRead, this, [this] {
            while (KCnxMsgIn* message = _socket ? _socket->nextPendingMsg() : nullptr)
                delete message;
        });
    } else {
        // Little waits in the systems on the way: what the computer sends stays on its side.
        QObject::disconnect(_socket, &QTcpSocket::readyRead, _socket, &KCnxVpn::OnReadBytes);
        // With the slot that empties the socket gone, a one-byte buffer fills at once and Qt stops
        // reading. The small system buffer then fills too, and TCP holds the sender back.
        _socket->setReadBufferSize(1);
        _socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
    // Refills the queue as soon as bytes leave; the timer covers the times when nothing is being
    // written. Using the timer as the context lets stop() cut exactly this connection.
    connect(_socket, &QIODevice::bytesWritten, &_pump, [this] { pump(); });
    _clock.start();
    _pump.start(2);
}

// The timer doubles as the sign that a flood runs, so a second call does nothing. It is stopped
// first because pump() checks it: signals raised while the link goes down send no more. The link
// is aborted only if it still uses the flood's socket, so one the session has since replaced is
// left alone.
void ContactFlooder::stop()
{
    if (!_pump.isActive())
        return;
    _pump.stop();
    QObject::disconnect(_reader);
    if (_socket)
        QObject::disconnect(_socket.data(), nullptr, &_pump, nullptr);
    // The link was made useless to the session: it goes, and the session links again.
    if (_computer && _socket && _computer->direct()->socket() == _socket)
        _computer->direct()->abort();
    _socket = nullptr;
}

void ContactFlooder::pump()
{
    if (!_pump.isActive() || !_socket || !_computer || _socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The total that may have been sent by now, not a share for this pass: at 50 a second, 300 ms
    // allow 15 messages. A late timer is thus made up for by a longer pass.
    const qint64 due = _perSecond > 0 ? _clock.elapsed() * _perSecond / 1000 : std::numeric_limits<qint64>::max();
    for (int pass = 0; pass < FLOOD_MESSAGES_PER_PASS && _sent < due && _socket->queuedBytes() < FLOOD_WINDOW_BYTES;
         ++pass) {
        KCnxMsgOut* message = next();
        ++_sent;
        // The length is read before the message is handed to the socket, as it is not touched
        // after that.
        _sentBytes += message->length();
        _socket->sendMsg(message, false);
    }
}

QString ContactFlooder::pathOf(const QStringList& names) const
{
    return contactPath(_computer->user()->name(), _computer->connectionId(), names);
}

// Builds one message of the flood's kind, which the caller has to send. The number in it comes
// from the sent counter, which pump() raises after each call, so successive messages carry 1, 2, 3
// and so on.
KCnxMsgOut* ContactFlooder::next()
{
    KCnxMsgOut* message = _computer->newOut();
    const auto n = qint32(_sent + 1);
    switch (_kind) {
    // 30000 characters in 15000 alternatives, far beyond the sixteen that the other search kind
    // keeps to.
    case SEARCHES_TOO_LONG:
        *message << SEARCHMSG_SEARCHOBJECTS << n << QStringLiteral("x;").repeated(15000);
        break;
    case SEARCHES_MANY_PATTERNS:
        *message << SEARCHMSG_SEARCHOBJECTS << n << manyPatterns();
        break;
    case FOLDER_LISTINGS:
        *message << TRAFFICMSG_REQUESTDIRECTORY << n << pathOf(_targets.folder) << QString();
        break;
    case FILE_REQUESTS:
        *message << TRAFFICMSG_REQUESTOBJECT << qint32(0) << n << pathOf(_targets.file) << QString();
        break;
    case CRC_REQUESTS:
        *message << TRAFFICMSG_REQUESTFILECRC << n << pathOf(_targets.file);
        break;
    // Announces a file of the largest size a signed 64-bit number can hold, under a new name each
    // time; none of its contents follow.
    case HUGE_PUSHES:
        *message << TRAFFICMSG_UPLOADOBJECT << n << qint32(1) << QStringLiteral("flood-%1.bin").arg(n)
                 << std::numeric_limits<qint64>::max() << QDateTime::currentDateTimeUtc() << pathOf(_targets.writable)
                 << QString();
        break;
    // Message 1 carries folders 16 to 31 and message 2 folders 32 to 47, so no id comes twice.
    case UNSOLICITED_LISTINGS:
        // Folders of my own computer's share, all new each time.
        writeFolderPage(*message, n * LISTING_RECORDS, LISTING_RECORDS);
        break;
    // The name changes with each message, so each one begins another picture and sends 60000 bytes
    // of the announced size.
    case PICTURE_CHUNKS:
        *message << CACHEMSG_RESSOURCEDATA
                 << QStringLiteral("/ressources/stil_1_%1_%2.png").arg(KUserMe::me()->id()).arg(n)
                 << ANNOUNCED_PICTURE_BYTES << qint32(0) << QByteArray(PICTURE_CHUNK_BYTES, 'p');
        break;
    // The repeated phrase has 17 characters, so each message carries about 3400 characters of
    // text.
    case CHAT_MESSAGES:
        *message << CHATMSG_PRIVATEMESSAGE
                 << QStringLiteral("<p>%1 %2</p>").arg(n).arg(QStringLiteral("a flood of words ").repeated(200));
        break;
    case SHARE_NOTICES:
        *message << SHARINGMSG_OBJECTSMODIFIED << n;
        break;
    }
    return message;
}
} // namespace testsupport
