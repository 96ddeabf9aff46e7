/*
 * Turns dragged bytes into known users paired with their source sets; without a user list the
 * result is empty.
 */
#include "KUserDrag.h"

#include <QDataStream>

#include "KUserList.h"

QList<std::pair<KUser*, qint32>> KUserDrag::read(const QByteArray& pairs, const KUserList* users)
{
    QList<std::pair<KUser*, qint32>> result;
    QDataStream stream(pairs);
    while (users && !stream.atEnd()) {
        qint32 userId = 0;
        qint32 from = 0;
        stream >> userId >> from;
        // A cut-off last pair ends the reading; earlier pairs are kept.
        if (stream.status() != QDataStream::Ok)
            break;
        if (KUser* user = users->userFromId(userId))
            result.append({user, from});
    }
    return result;
}
