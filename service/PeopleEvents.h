#pragma once
// How a command lets the computers of a user that are connected now know that the record of
// another user changed for him (an invitation came, was answered, ...), so that they fetch it
// again at once instead of at their next refresh.
#include <QtGlobal>

namespace standin {
class PeopleEvents {
public:
    virtual ~PeopleEvents() = default;
    virtual void recordChanged(qint64 userId, qint64 aboutUserId) = 0;
};
} // namespace standin
