/*
 * Reads one direct link in the session's place and plays the uploading side of a file transfer on
 * it. read() takes each message to onMessage(), which answers the search, the request and the asks
 * for data, and hands the rest to the session. An ask sets _offset and starts pump(), which sends
 * blocks until the window is full and resumes on bytesWritten. sendBlock() forges byte by byte and
 * moves _offset on, which is what brings pump() to its end.
 */
#include "HostileSource.h"

#include "KUserMe.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"
#include "net/messageTypes.h"

namespace testsupport {
namespace {
// What may wait unsent on her side of the link: the stream goes on as the link drains.
constexpr qint64 HOSTILE_WINDOW_BYTES = 256 * 1024;
constexpr qint32 HOSTILE_UPLOAD_ID = 7;
constexpr qint64 HONEST_BLOCK = 8192;
constexpr qint64 LARGE_FORGED_BLOCK = 65000;
constexpr int TINY_BLOCKS_PER_LARGE = 64;
constexpr qint64 FORGED_WINDOW = 256 * 1024;
// The downloading computer's stretches of a further source's bytes.
constexpr qint64 STRETCH_BYTES = 256 * 1024;
// Where in each window of the file the forged block lies.
constexpr qint64 FORGED_AT = 128 * 1024;
// The bytes forged at each stretch's start by the kind that forges more than its first.
constexpr qint64 FORGED_STRETCH_START = 64;
} // namespace

HostileSource::HostileSource(KUserConnection* computer, const QByteArray& file, const QStringList& path, Kind kind)
    : _computer(computer)
    , _file(file)
    , _kind(kind)
    , _date(QDateTime::currentDateTimeUtc())
{
    // For {"films", "a.bin"} this gives \\name\id\films\a.bin, which the search answer later takes
    // apart at its backslashes.
    const KUserMe* me = KUserMe::me();
    _path = QStringLiteral("\\\\%1\\%2").arg(me->name(), proto::marshallULID(me->connectionId()));
    for (const QString& name : path)
        _path += u'\\' + name;
    _socket = computer && computer->direct() ? computer->direct()->socket() : nullptr;
    if (!_socket)
        return;
    // The session no longer reads the link: she does, and hands it what is not hers to answer.
    QObject::disconnect(_socket, &KCnxVpn::MsgReadyRead, computer->direct(), nullptr);
    _reader = connect(_socket, &KCnxVpn::MsgReadyRead, this, &HostileSource::read);
    _writer = connect(_socket, &QIODevice::bytesWritten, this, &HostileSource::pump);
    // Messages that came before the connect may have no further signal to announce them, so the
    // queue is drained once by hand.
    read();
}

// Both connections go first, so that aborting the link cannot call read() or pump() on an object
// being destroyed. If the session has another socket by now, that link is left alone.
HostileSource::~HostileSource()
{
    QObject::disconnect(_reader);
    QObject::disconnect(_writer);
    if (_computer && _socket && _computer->direct()->socket() == _socket)
        _computer->direct()->abort();
}

void HostileSource::read()
{
    // _socket is looked at anew for each message, since handling one may end the link and clear
    // the pointer.
    while (KCnxMsgIn* message = _socket ? _socket->nextPendingMsg() : nullptr) {
        qint16 type = 0;
        *message >> type;
        onMessage(type, message);
        delete message;
    }
}

void HostileSource::onMessage(qint16 type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case TRAFFICMSG_SEARCHOBJECT: {
        qint32 requesterId = 0;
        QString name;
        qint64 size = 0;
        *message >> requesterId >> name >> size;
        // Whatever the CRC: she claims to have the file.
        if (size == _file.size()) {
            QString named = _path;
            // The first answer carries the plain path; later ones put a count before the file
            // name, so the second ends in \films\1\a.bin.
            if (_searches > 0)
                named = _path.section(u'\\', 0, -2) + QStringLiteral("\\%1\\").arg(_searches) + _path.section(u'\\', -1);
            ++_searches;
            KCnxMsgOut* answer = _computer->newOut();
            *answer << TRAFFICMSG_SEARCHOBJECTOK << requesterId << named;
            _socket->sendMsg(answer, true);
        }
        return;
    }
    case TRAFFICMSG_REQUESTOBJECT: {
        qint32 uploadId = 0;
        *message >> uploadId >> _remoteId;
        KCnxMsgOut* answer = _computer->newOut();
        *answer << TRAFFICMSG_REQUESTOBJECTOK << _remoteId << HOSTILE_UPLOAD_ID << qint64(_file.size()) << _date;
        _socket->sendMsg(answer, true);
        _stopped = false;
        return;
    }
    case TRAFFICMSG_NEEDDATABLOCK: {
        qint32 uploadId = 0;
        *message >> uploadId >> _offset;
        ++_asks;
        _tinyInPattern = 0;
        // An ask that starts where the last block ended goes on with its stretch; any other opens
        // a new one. _sentEnd begins at -1, so a first ask at 0 opens one.
        if (_offset != _sentEnd)
            _stretchStart = _offset;
        if (_kind == ONE_BYTE_RUNS) {
            _streaming = false;
            // sendBlock() moves _offset past this byte, so an ask at 100 brings bytes 100 and 103,
            // with a gap between them.
            if (_offset < _file.size())
                sendBlock(_offset, 1, false);
            if (_offset + 2 < _file.size())
                sendBlock(_offset + 2, 1, false);
            return;
        }
        _streaming = true;
        pump();
        return;
    }
    case TRAFFICMSG_COMPLETED:
    case TRAFFICMSG_ERROR:
        if (quint16(type) == TRAFFICMSG_ERROR) {
            qint32 uploadId = 0;
            *message >> uploadId >> _errorTold;
        }
        _streaming = false;
        _stopped = true;
        return;
    default:
        if (_computer)
            _computer->onMessage(type, message, *_computer->direct());
        return;
    }
}

void HostileSource::pump()
{
    while (_streaming && _socket && _socket->state() == QAbstractSocket::ConnectedState
           && _socket->queuedBytes() + _socket->bytesToWrite() < HOSTILE_WINDOW_BYTES && _offset < _file.size()) {
        const qint64 left = _file.size() - _offset;
        switch (_kind) {
        case TINY_HONEST_LARGE_FORGED:
            // From an ask at 0, bytes 0 to 63 go out singly and honest, 64 to 65,063 forged in one
            // block, and the pattern begins again at 65,064.
            if (_tinyInPattern < TINY_BLOCKS_PER_LARGE) {
                ++_tinyInPattern;
                sendBlock(_offset, 1, false);
            } else {
                _tinyInPattern = 0;
                sendBlock(_offset, qMin(LARGE_FORGED_BLOCK, left), true);
            }
            break;
        case ONE_FORGED_BLOCK_PER_WINDOW:
        case FIRST_BYTE_OF_EACH_STRETCH_FORGED:
        case FIRST_BYTES_OF_EACH_STRETCH_FORGED:
        case FIRST_STRETCH_FORGED:
            sendBlock(_offset, qMin(HONEST_BLOCK, left), false);
            break;
        case ONE_BYTE_RUNS:
            return;
        }
    }
}

void HostileSource::sendBlock(qint64 offset, qint64 length, bool forged)
{
    QByteArray block = _file.mid(offset, length);
    for (qint64 i = 0; i < block.size(); ++i) {
        const qint64 at = offset + i;
        // The window kind goes by position in the file, bytes 131,072 to 139,263 of each 262,144,
        // so a block across an edge is forged in part. The last kind counts bytes sent instead, so
        // a new ask does not start its forging over.
        if (forged || (_kind == ONE_FORGED_BLOCK_PER_WINDOW && at % FORGED_WINDOW >= FORGED_AT
                       && at % FORGED_WINDOW < FORGED_AT + HONEST_BLOCK)
            || (_kind == FIRST_BYTE_OF_EACH_STRETCH_FORGED && at == _stretchStart)
            || (_kind == FIRST_BYTES_OF_EACH_STRETCH_FORGED && at >= _stretchStart
                && at < _stretchStart + FORGED_STRETCH_START)
            || (_kind == FIRST_STRETCH_FORGED && _sentBytes + i < STRETCH_BYTES)) {
            // The complement differs from the byte whatever its value, so _forgedBytes counts true
            // differences.
            block[i] = char(~block.at(i));
            ++_forgedBytes;
        }
    }
    _sentBytes += block.size();
    _sentEnd = offset + length;
    // Moved after the loop has used it: 32 blocks of 8 KiB fill a stretch, and the next block
    // opens another.
    if (_sentEnd - _stretchStart >= STRETCH_BYTES)
        _stretchStart = _sentEnd;
    KCnxMsgOut* message = _computer->newOut();
    *message << TRAFFICMSG_DATABLOCK << _remoteId << offset << block;
    _socket->sendMsg(message, true);
    if (offset == _offset)
        _offset += length;
}
} // namespace testsupport
