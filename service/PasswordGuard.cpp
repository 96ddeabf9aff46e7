#include "PasswordGuard.h"

#include <algorithm>

namespace standin {
namespace {
// Records kept before the forgotten ones are swept out, so that guessers from many addresses
// cannot make the service hoard memory.
constexpr qsizetype GUARD_SWEEP_SIZE = 4096;
} // namespace

PasswordGuard::PasswordGuard(const Limits& limits)
    : _limits(limits)
{
    _clock.start();
}

bool PasswordGuard::check(qint64 accountId, const QHostAddress& address, const std::function<bool()>& verify)
{
    if (locked(_accounts, accountId, now()) || locked(_addresses, address, now()))
        return false;
    if (verify()) {
        // The address keeps its count: a guesser who owns an account must not clear it.
        _accounts.remove(accountId);
        return true;
    }
    // From the failure's answer on, not from its question: the hash took a while.
    const qint64 now = this->now();
    fail(_accounts, accountId, _limits.accountFailures, now);
    fail(_addresses, address, _limits.addressFailures, now);
    return false;
}

template<typename Key>
bool PasswordGuard::locked(const QHash<Key, Record>& records, const Key& key, qint64 now) const
{
    const auto it = records.constFind(key);
    return it != records.cend() && now < it->lockedUntil;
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
