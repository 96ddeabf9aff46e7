#pragma once
// The node of one computer in a user's share tree, named by the computer's connection id and
// holding the shared folders of that computer.
#include "KSharedItem.h"
#include "net/connectionId.h"

class KConnectionShareAbstract : public KSharedItem {
    Q_OBJECT
public:
    KConnectionShareAbstract(ulid::ULID connectionId, bool local);

    virtual ulid::ULID connectionId() const;

private:
    ulid::ULID _connectionId;
};
