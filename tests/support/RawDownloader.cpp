#include "RawDownloader.h"

#include <algorithm>
#include <memory>

#include "KUserAccepted.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"
#include "net/messageTypes.h"

namespace testsupport {
namespace {
// The pace is kept by reading a part of a second's bytes at each of these.
constexpr int PACE_PARTS = 10;
// The downloads' item ids, away from those of the session's own items.
constexpr qint32 FIRST_DOWNLOAD_ID = 900000;
} // namespace

RawDownloader::RawDownloader(KUserConnection* computer, Reading reading, qint64 bytesPerSecond)
    : _computer(computer)
    , _socket(computer ? computer->direct()->socket() : nullptr)
    , _reading(reading)
{
    if (!_socket)
        return;
    // What arrives no longer reaches the session, which would answer it itself.
    QObject::disconnect(_socket, &KCnxVpn::MsgReadyRead, computer->direct(), nullptr);
    connect(_socket, &KCnxVpn::MsgReadyRead, this, &RawDownloader::read);
    connect(&_again, &QTimer::timeout, this, [this] {
        for (const Download& download : std::as_const(_downloads))
            send(download, _namingUpload);
    });
    if (reading == PACED) {
        // The socket takes no more from the system than the part of a second it is given, and
        // only when its turn comes.
        QObject::disconnect(_socket, &QTcpSocket::readyRead, _socket, &KCnxVpn::OnReadBytes);
        _socket->setReadBufferSize(qMax<qint64>(1, bytesPerSecond / PACE_PARTS));
        connect(&_pace, &QTimer::timeout, _socket, &KCnxVpn::OnReadBytes);
        _pace.start(1000 / PACE_PARTS);
    }
}

RawDownloader::~RawDownloader()
{
    _again.stop();
    _pace.stop();
    if (_computer && _socket && _computer->direct()->socket() == _socket)
        _computer->direct()->abort();
}

void RawDownloader::ask(const QStringList& file)
{
    if (!_computer)
        return;
    QString path =
        QStringLiteral("\\\\%1\\%2").arg(_computer->user()->name(), proto::marshallULID(_computer->connectionId()));
    for (const QString& name : file)
        path += u'\\' + name;
    _downloads.append({path, FIRST_DOWNLOAD_ID + qint32(_downloads.size()), 0});
    send(_downloads.last(), false);
}

void RawDownloader::askAgain(int everyMs, bool namingUpload)
{
    _namingUpload = namingUpload;
    _again.start(everyMs);
}

void RawDownloader::send(const Download& download, bool namingUpload)
{
    if (!_socket || !_computer)
        return;
    KCnxMsgOut* request = _computer->newOut();
    *request << TRAFFICMSG_REQUESTOBJECT << qint32(namingUpload ? download.uploadId : 0) << download.id
             << download.path << QString();
    _socket->sendMsg(request, true);
    ++_asked;
}

void RawDownloader::read()
{
    while (KCnxMsgIn* message = _socket ? _socket->nextPendingMsg() : nullptr) {
        const std::unique_ptr<KCnxMsgIn> owned(message);
        quint16 type = 0;
        qint32 receiver = 0;
        *message >> type >> receiver;
        ++_received[type];
        const auto download = std::find_if(_downloads.begin(), _downloads.end(),
                                           [receiver](const Download& each) { return each.id == receiver; });
        if (type == TRAFFICMSG_REQUESTOBJECTOK && download != _downloads.end()) {
            *message >> download->uploadId;
            if (_reading != NO_BLOCK && _computer) {
                KCnxMsgOut* need = _computer->newOut();
                *need << TRAFFICMSG_NEEDDATABLOCK << download->uploadId << qint64(0) << qint64(0);
                _socket->sendMsg(need, true);
            }
        } else if (type == TRAFFICMSG_DATABLOCK) {
            qint64 offset = 0;
            QByteArray data;
            *message >> offset >> data;
            _receivedData += data.size();
            if (_reading == FIRST_BLOCK) {
                stopReading();
                return;
            }
        }
    }
}

// Little waits in the systems on the way: what the computer sends stays on its side.
void RawDownloader::stopReading()
{
    QObject::disconnect(_socket, &KCnxVpn::MsgReadyRead, this, &RawDownloader::read);
    QObject::disconnect(_socket, &QTcpSocket::readyRead, _socket, &KCnxVpn::OnReadBytes);
    _socket->setReadBufferSize(1);
    _socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}
} // namespace testsupport
