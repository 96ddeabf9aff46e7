#include "KUserAddress.h"

#include <QHostAddress>
#include <QNetworkInterface>

QString KUserAddress::myPrivateIp()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = address.toString();
        if (text == QLatin1String("127.0.0.1"))
            continue;
        if (text.startsWith(QLatin1String("192.168.")) || text.startsWith(QLatin1String("10.")))
            return text;
        const int second = text.section(QLatin1Char('.'), 1, 1).toInt();
        if (text.startsWith(QLatin1String("172.")) && second >= 16 && second <= 31)
            return text;
    }
    return QString();
}
