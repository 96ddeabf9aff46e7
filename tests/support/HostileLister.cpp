/*
 * Plays a contact whose folder list is as long and as heavy as the given shape says. The
 * constructor builds the pages once and takes the direct socket over from the session; read() then
 * sees each message first and passes on what it does not answer. pump() moves queued pages to the
 * socket while little waits unsent. An unasked flood repeats the pages, each followed by a change
 * notice, until calm(); otherwise pages go out on request and a timer sends the notices.
 */
#include "HostileLister.h"

#include <memory>

#include "KSharedItem.h"
#include "KUserMe.h"
#include "ShareSupport.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"
#include "net/messageTypes.h"

namespace testsupport {
namespace {
// What may wait unsent on her side of the link: the answer goes on as the link drains.
constexpr qint64 LISTER_WINDOW_BYTES = 256 * 1024;
constexpr qint32 LISTER_FIRST_ID = 500000;
constexpr quint32 LISTER_VERSION = 7;
} // namespace

HostileLister::HostileLister(KUserConnection* computer, const Shape& shape)
    : _computer(computer)
{
    const KUserMe* me = KUserMe::me();
    _path = QStringLiteral("\\\\%1\\%2").arg(me->name(), proto::marshallULID(me->connectionId()));
    const QString text = shape.textLength > 0 ? QString(shape.textLength, u't') : QString();
    // The pages her client would send for such folders: by count and by bytes, head included.
    const qsizetype head = objectList(_path, LISTER_VERSION, {}).length();
    QList<ItemRecord> page;
    qsizetype bytes = head;
    const auto flush = [&] {
        if (page.isEmpty())
            return;
        _answer.append(objectList(_path, LISTER_VERSION, page));
        page.clear();
        bytes = head;
    };
    for (int f = 0; f < shape.folders; ++f) {
        const ItemRecord record{LISTER_FIRST_ID + f, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("fat folder %1").arg(f), 3,
                                text, QString(), text};
        KCnxMsgOut measured;
        measured << record;
        // The page is closed before the record that would break either limit. A record too large
        // by itself still gets a page of its own, since flush() does nothing on an empty page.
        if (page.size() == KSharedItem::LIST_RECORDS || bytes + measured.length() > KSharedItem::LIST_BYTES)
            flush();
        page.append(record);
        bytes += measured.length();
    }
    flush();
    // A list without records ends the answer. It also keeps _answer from being empty when there
    // are no folders, on which the modulo in pump() relies.
    _answer.append(objectList(_path, LISTER_VERSION, {}));
    _socket = computer && computer->direct() ? computer->direct()->socket() : nullptr;
    if (!_socket)
        return;
    // The session no longer reads the link: she does, and hands it what is not hers to answer.
    QObject::disconnect(_socket, &KCnxVpn::MsgReadyRead, computer->direct(), nullptr);
    _reader = connect(_socket, &KCnxVpn::MsgReadyRead, this, &HostileLister::read);
    _writer = connect(_socket, &QIODevice::bytesWritten, this, &HostileLister::pump);
    _clock.start();
    _floods = shape.unasked;
    _answersAsks = !shape.unasked;
    if (_answersAsks) {
        connect(&_notices, &QTimer::timeout, this, &HostileLister::announce);
        _notices.start(shape.noticeEveryMs);
    }
    // Messages that arrived before the signal was connected are taken now instead of waiting for
    // the next one.
    read();
    pump();
}

// Pages already queued still go out. Later requests are noted but not answered here, as
// _answersAsks stays false.
void HostileLister::calm()
{
    _floods = false;
    announce();
}

HostileLister::~HostileLister()
{
    QObject::disconnect(_reader);
    QObject::disconnect(_writer);
    if (_computer && _socket && _computer->direct()->socket() == _socket)
        _computer->direct()->abort();
}

bool HostileLister::linked() const
{
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

void HostileLister::read()
{
    while (KCnxMsgIn* message = _socket ? _socket->nextPendingMsg() : nullptr) {
        // The type is taken off the message first and travels beside it, to the session as well.
        qint16 type = 0;
        *message >> type;
        onMessage(type, message);
        delete message;
    }
}

void HostileLister::onMessage(qint16 type, KCnxMsgIn* message)
{
    if (quint16(type) == SHARINGMSG_REQUESTOBJECTS) {
        // Read from a copy: an ask of anything else goes to the session whole.
        KCnxMsgIn ask(*message);
        qint16 again = 0;
        quint32 version = 0;
        QString path;
        // For a path \\anna\X, sections 0 to 2 are two empty ones and the name, which gives
        // \\anna.
        ask >> again >> version >> path;
        // Her computer's folders, asked for by her computer's path or by her name alone.
        if (path == _path || path == _path.section(u'\\', 0, 2)) {
            _asks.append({_clock.elapsed(), version});
            if (_answersAsks) {
                // Each request queues a full copy of the answer behind whatever has not left yet.
                _queue.insert(_queue.end(), _answer.cbegin(), _answer.cend());
                pump();
                return;
            }
        }
    }
    if (_computer)
        _computer->onMessage(type, message, *_computer->direct());
}

void HostileLister::pump()
{
    // The limit is tested before each page, so the last one may pass it: with 262143 bytes
    // waiting, one more page still goes. bytesWritten calls this again as the link drains.
    while (_socket && _computer && _socket->state() == QAbstractSocket::ConnectedState
           && _socket->queuedBytes() + _socket->bytesToWrite() < LISTER_WINDOW_BYTES) {
        if (_queue.empty() && _floods) {
            // With three pages the round goes 0, 1, 2, 0 and so on.
            _queue.push_back(_answer.at(_nextPage++ % _answer.size()));
            _queue.push_back(notice());
        }
        if (_queue.empty())
            break;
        auto* page = new KCnxMsgOut(std::move(_queue.front()));
        _queue.pop_front();
        // The length is read before the page is handed to the socket, as it is not touched here
        // afterwards.
        _sentBytes += page->length();
        _socket->sendMsg(page, false);
    }
}

KCnxMsgOut HostileLister::notice()
{
    // The notices go round the first sixteen folder ids, 500000 to 500015, and then start over.
    const std::unique_ptr<KCnxMsgOut> notice(_computer->newOut());
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(LISTER_FIRST_ID + (_noticed++ % 16));
    return *notice;
}

void HostileLister::announce()
{
    if (!_socket || !_computer || _socket->state() != QAbstractSocket::ConnectedState)
        return;
    // This goes straight to the socket, past the queue and its byte limit, and is not counted in
    // _sentBytes.
    _socket->sendMsg(new KCnxMsgOut(notice()), true);
}
} // namespace testsupport
