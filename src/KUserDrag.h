#pragma once
// The "kobject/user" drag format: pairs of 32-bit integers, a user id and the id of the set the
// user was dragged from, repeated to the end of the data.
#include <QList>
#include <utility>

class KUser;
class KUserList;
class QByteArray;

class KUserDrag {
public:
    // The known users the data names, in their order, each with its set; unknown ids are skipped.
    static QList<std::pair<KUser*, qint32>> read(const QByteArray& pairs, const KUserList* users);
};
