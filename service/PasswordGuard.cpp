#include "PasswordGuard.h"

#include <algorithm>

namespace standin {
namespace {
// Records kept before the forgotten ones are swept out, so that guessers from many addresses
// cannot make the service hoard memory.
constexpr qsizetype GUARD_SWEEP_SIZE = 4096;
// Addresses remembered for each account: a user's home, work, phone and a few more.
constexpr qsizetype SIGN_IN_ADDRESSES = 16;
} // namespace

PasswordGuard::PasswordGuard(const Limits& limits)
    : _limits(limits)
{
    _clock.start();
}

PasswordGuard::Outcome PasswordGuard::check(qint64 accountId, const QHostAddress& address,
                                            const std::function<bool()>& verify, qint64* retryMs)
{
    const Pair pair(accountId, address);
    const qint64 before = now();
    qint64 until = lockedUntil(_pairs, pair, before);
    if (!signedInFrom(accountId, address))
        until = std::max({until, lockedUntil(_accounts, accountId, before), lockedUntil(_addresses, address, before)});
    if (until != 0) {
        if (retryMs)
            *retryMs = until - before;
        return Outcome::Locked;
    }
    if (verify()) {
        // The account's and the address's counts stay: a guesser elsewhere, or one who owns an
        // account, must not see them cleared.
        _pairs.remove(pair);
        rememberSignIn(accountId, address);
        return Outcome::Right;
    }
    // From the failure's answer on, not from its question: the hash took a while.
    const qint64 after = now();
    fail(_pairs, pair, _limits.pairFailures, after);
    fail(_accounts, accountId, _limits.accountFailures, after);
    fail(_addresses, address, _limits.addressFailures, after);
    return Outcome::Wrong;
}

template<typename Key>
qint64 PasswordGuard::lockedUntil(const QHash<Key, Record>& records, const Key& key, qint64 now) const
{
    const auto it = records.constFind(key);
    return it != records.cend() && now < it->lockedUntil ? it->lockedUntil : 0;
}

bool PasswordGuard::signedInFrom(qint64 accountId, const QHostAddress& address) const
{
    const auto it = _signIns.constFind(accountId);
    return it != _signIns.cend() && it->contains(address);
}

void PasswordGuard::rememberSignIn(qint64 accountId, const QHostAddress& address)
{
    QList<QHostAddress>& addresses = _signIns[accountId];
    addresses.removeOne(address);
    if (addresses.size() >= SIGN_IN_ADDRESSES)
        addresses.removeFirst();
    addresses.append(address);
}

template<typename Key>
void PasswordGuard::fail(QHash<Key, Record>& records, const Key& key, int limit, qint64 now)
{
    if (records.size() >= GUARD_SWEEP_SIZE && !records.contains(key))
        records.removeIf([&](const auto& entry) {
            return now >= entry.value().lockedUntil && now - entry.value().lastFailure > forgetMs();
        });
    Record& record = records[key];
    if (now - record.lastFailure > forgetMs())
        record.failures = 0;
    ++record.failures;
    record.lastFailure = now;
    if (record.failures >= limit)
        record.lockedUntil = now + (_limits.lockMs << std::min(record.failures - limit, _limits.maxDoublings));
}
} // namespace standin
