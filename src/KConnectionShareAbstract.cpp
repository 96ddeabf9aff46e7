/*
 * The id reaches KSharedItem in marshalled form and is also kept as given, so connectionId()
 * parses nothing.
 */
#include "KConnectionShareAbstract.h"

KConnectionShareAbstract::KConnectionShareAbstract(ulid::ULID connectionId, bool local)
    : KSharedItem(SHAREDTYPE_CONNECTIONSHARE, proto::marshallULID(connectionId), local, CONNECTIONSHARE_ID)
    , _connectionId(connectionId)
{
}

ulid::ULID KConnectionShareAbstract::connectionId() const
{
    return _connectionId;
}
