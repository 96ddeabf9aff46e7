#include "KListingBudget.h"

#include <algorithm>
#include <limits>

#include "KConnectionShare.h"
#include "KSharedItem.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/memory.h"

qint64 KListingBudget::maxBytes = qint64(152) << 20;
qint64 KListingBudget::totalMaxBytes = qint64(304) << 20;
int KListingBudget::timeSharePerMille = 10;
int KListingBudget::burstMs = 500;
QList<KListingBudget*> KListingBudget::s_all;
qint64 KListingBudget::s_used = 0;
qint64 KListingBudget::s_aside = 0;
qint64 KListingBudget::s_dropping = 0;
quint64 KListingBudget::s_freed = 0;

KListingBudget::KListingBudget(KUserAccepted* owner)
    : _owner(owner)
{
    s_all.append(this);
}

KListingBudget::~KListingBudget()
{
    s_all.removeOne(this);
    changeUsed(-_used);
    s_aside -= _aside;
}

void KListingBudget::take(qint64 bytes)
{
    changeUsed(bytes);
    utils::taken(bytes);
}

void KListingBudget::give(qint64 bytes)
{
    utils::freed(release(bytes));
}

qint64 KListingBudget::release(qint64 bytes)
{
    bytes = qMin(bytes, _used);
    changeUsed(-bytes);
    if (_used <= maxBytes / 2)
        _refused = false;
    if (_used == 0)
        _refusedName = false;
    return bytes;
}

void KListingBudget::setAside(qint64 bytes)
{
    bytes = qMin(bytes, _used);
    changeUsed(-bytes);
    _aside += bytes;
    s_aside += bytes;
}

// A contact who begins or ends holding listings changes the share the others may keep.
void KListingBudget::changeUsed(qint64 bytes)
{
    const bool held = _used > 0;
    _used += bytes;
    s_used += bytes;
    if (held != (_used > 0))
        listingsFreed();
}

void KListingBudget::giveSetAside(qint64 bytes)
{
    bytes = qMin(bytes, _aside);
    _aside -= bytes;
    s_aside -= bytes;
    utils::freed(bytes);
}

void KListingBudget::drop(qint64 held, qint64 setAside)
{
    setAside = qMin(setAside, _aside);
    _aside -= setAside;
    s_aside -= setAside;
    s_dropping += release(held) + setAside;
}

void KListingBudget::droppedFreed(qint64 bytes)
{
    bytes = qMin(bytes, s_dropping);
    s_dropping -= bytes;
    utils::freed(bytes);
}

bool KListingBudget::makeRoom(qint64 bytes, bool besideSetAside, const KSharedItem* keep, bool othersLists)
{
    const auto fitsNow = [&] {
        if (!fitsHers(bytes, besideSetAside))
            return false;
        // Nodes dropped and not freed yet are freed now, as far as they stand in the way.
        if (!besideSetAside && !fitsAll(bytes, besideSetAside))
            KSharedItem::freeDropped(bytes - roomInAll(besideSetAside));
        return fitsAll(bytes, besideSetAside);
    };
    if (fitsNow())
        return true;
    quint64& lookedAt = _lookedAt[othersLists ? 1 : 0];
    if (lookedAt == s_freed)
        return false;
    QList<KListingBudget*> order = s_all;
    const auto sortOrder = [&] {
        std::sort(order.begin(), order.end(), [this](const KListingBudget* a, const KListingBudget* b) {
            return (a == this) != (b == this) ? a == this : a->_used > b->_used;
        });
    };
    sortOrder();
    for (KListingBudget* each : std::as_const(order)) {
        // Another contact's listings make room in the total only, never in hers.
        if (each != this && !fitsHers(bytes, besideSetAside))
            break;
        if (KUserShare* share = each->_owner->userShare()) {
            if (each == this || othersLists) {
                share->dropUnneededListings(keep);
            } else {
                // Their computers' folder lists stay: only what nothing needs below their folders goes.
                for (KSharedItem* computer : share->children())
                    computer->dropUnneededListings(keep);
            }
        }
        if (fitsNow())
            return true;
    }
    // Without othersLists, a contact who stays within her share once it fits may still take room
    // from those past theirs: they could not take it back on their own, so nothing changes places,
    // and a list that others' fat lists pushed out comes back.
    if ((othersLists || _used + bytes <= othersShare()) && fitsHers(bytes, besideSetAside)) {
        const qint64 share = othersShare();
        sortOrder();
        for (KListingBudget* each : std::as_const(order)) {
            if (each == this)
                continue;
            // Sorted: the others hold no more.
            if (each->_used <= share)
                break;
            for (KUserConnection* computer : each->_owner->connections()->connections()) {
                if (KConnectionShare* node = computer->connectionShare())
                    node->dropFolderList(keep);
                if (fitsNow())
                    return true;
                if (each->_used <= share)
                    break;
            }
        }
    }
    lookedAt = s_freed;
    return false;
}

namespace {
// What of a debt is left once so long paid back at the share.
qint64 stillOwed(qint64 owedNs, const QElapsedTimer& since)
{
    if (owedNs <= 0 || !since.isValid())
        return 0;
    const qint64 paid = since.nsecsElapsed() / 1000 * KListingBudget::timeSharePerMille;
    return qMax<qint64>(0, owedNs - paid);
}
} // namespace

void KListingBudget::Debt::add(qint64 ns)
{
    owedNs = stillOwed(owedNs, since) + qMax<qint64>(0, ns);
    since.start();
}

qint64 KListingBudget::Debt::holdMs() const
{
    const qint64 over = stillOwed(owedNs, since) - qint64(burstMs) * 1000000;
    if (over <= 0 || timeSharePerMille <= 0)
        return over <= 0 ? 0 : std::numeric_limits<int>::max();
    // Rounded up: a wait that ends early finds a little still owed and waits again.
    return (over / timeSharePerMille + 999) / 1000 + 1;
}

void KListingBudget::spent(qint64 ns, bool unasked)
{
    _spentNs += qMax<qint64>(0, ns);
    _owed.add(ns);
    if (unasked)
        _unasked.add(ns);
}

qint64 KListingBudget::paidBackInMs() const
{
    return _owed.holdMs();
}

qint64 KListingBudget::readHoldMs() const
{
    return _unasked.holdMs();
}

qint64 KListingBudget::othersShare() const
{
    const auto others = std::count_if(s_all.cbegin(), s_all.cend(),
                                      [this](const KListingBudget* each) { return each != this && each->_used > 0; });
    return others > 0 ? qMax<qint64>(0, totalMaxBytes - maxBytes) / others : 0;
}
