#include "KListingBudget.h"

#include "utils/memory.h"

qint64 KListingBudget::maxBytes = qint64(152) << 20;

void KListingBudget::give(qint64 bytes)
{
    _used = qMax<qint64>(0, _used - bytes);
    if (_used <= maxBytes / 2)
        _refused = false;
    if (_used == 0)
        _refusedName = false;
    utils::freed(bytes);
}

void KListingBudget::setAside(qint64 bytes)
{
    bytes = qMin(bytes, _used);
    _used -= bytes;
    _aside += bytes;
}

void KListingBudget::giveSetAside(qint64 bytes)
{
    _aside = qMax<qint64>(0, _aside - bytes);
    utils::freed(bytes);
}
