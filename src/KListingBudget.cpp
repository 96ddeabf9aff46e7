#include "KListingBudget.h"

#include <algorithm>

#include "KSharedItem.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "utils/memory.h"

qint64 KListingBudget::maxBytes = qint64(152) << 20;
qint64 KListingBudget::totalMaxBytes = qint64(304) << 20;
QList<KListingBudget*> KListingBudget::s_all;
qint64 KListingBudget::s_used = 0;
qint64 KListingBudget::s_aside = 0;
quint64 KListingBudget::s_freed = 0;
quint64 KListingBudget::s_lookedAt = ~quint64(0);

KListingBudget::KListingBudget(KUserAccepted* owner)
    : _owner(owner)
{
    s_all.append(this);
}

KListingBudget::~KListingBudget()
{
    s_all.removeOne(this);
    s_used -= _used;
    s_aside -= _aside;
}

void KListingBudget::give(qint64 bytes)
{
    bytes = qMin(bytes, _used);
    _used -= bytes;
    s_used -= bytes;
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
    s_used -= bytes;
    _aside += bytes;
    s_aside += bytes;
}

void KListingBudget::giveSetAside(qint64 bytes)
{
    bytes = qMin(bytes, _aside);
    _aside -= bytes;
    s_aside -= bytes;
    utils::freed(bytes);
}

bool KListingBudget::makeRoom(qint64 bytes, bool besideSetAside, const KSharedItem* keep)
{
    const auto fitsNow = [&] { return fitsHers(bytes, besideSetAside) && fitsAll(bytes, besideSetAside); };
    if (fitsNow())
        return true;
    if (s_lookedAt == s_freed)
        return false;
    QList<KListingBudget*> order = s_all;
    std::sort(order.begin(), order.end(), [this](const KListingBudget* a, const KListingBudget* b) {
        return (a == this) != (b == this) ? a == this : a->_used > b->_used;
    });
    for (KListingBudget* each : std::as_const(order)) {
        // Another contact's listings make room in the total only, never in hers.
        if (each != this && !fitsHers(bytes, besideSetAside))
            break;
        if (KUserShare* share = each->_owner->userShare())
            share->dropUnneededListings(keep);
        if (fitsNow())
            return true;
    }
    s_lookedAt = s_freed;
    return false;
}
