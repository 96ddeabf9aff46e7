#include "KAdminServer.h"

#include <QTcpSocket>

namespace {
const QByteArray TEST_CONNECTION = QByteArrayLiteral("TEST_CONNECTION");
const QByteArray END = QByteArrayLiteral("END");
} // namespace

KAdminServer::KAdminServer(QTcpSocket* socket, const QString& token)
    : _token(token)
    , _socket(socket)
{
    socket->setParent(this);
    connect(socket, &QIODevice::readyRead, this, &KAdminServer::OnReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    // The two zero bytes only chose this protocol.
    socket->read(2);
    if (socket->bytesAvailable() > 0)
        OnReadyRead();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

KAdminServer::~KAdminServer()
{
    delete _socket;
}

void KAdminServer::OnReadyRead()
{
    while (_socket->canReadLine()) {
        const QByteArray line = _socket->readLine().trimmed();
        if (line == END) {
            _socket->disconnectFromHost();
            return;
        }
        _socket->write(executeLine(line) ? QByteArrayLiteral("OK") : QByteArrayLiteral("ERROR"));
    }
}

bool KAdminServer::executeLine(const QByteArray& line) const
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray command = space < 0 ? line : line.left(space);
    const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
    return command == TEST_CONNECTION && QString::fromUtf8(argument) == _token;
}
