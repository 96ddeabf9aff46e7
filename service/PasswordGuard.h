#pragma once
// Slows password guessing down on the service's one thread. After a few wrong passwords for one
// account, or from one address, further attempts are refused for a while without the slow hash
// being run (WRONG_PASSWORD, as for any wrong password, so that a guesser cannot tell the refusal
// from a wrong guess, nor learn that a guess made meanwhile was right); every further failure
// doubles the while. Attempts refused that way count no further.
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <functional>

namespace standin {
class PasswordGuard {
public:
    struct Limits {
        // Failures in a row before the first lock-out: an account's own user mistypes a few
        // times; many accounts' users sign in from one address (on loopback, all of them).
        int accountFailures = 5;
        int addressFailures = 20;
        // The first lock-out; each further failure doubles it, at most this many times.
        qint64 lockMs = 30000;
        int maxDoublings = 6;
    };

    explicit PasswordGuard(const Limits& limits);

    // Runs `verify` (the slow hash of the password given for the account) unless the account or
    // the address is locked out; true when it ran and said the password is right.
    bool check(qint64 accountId, const QHostAddress& address, const std::function<bool()>& verify);

private:
    struct Record {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 lockedUntil = 0;
    };
    template<typename Key>
    void fail(QHash<Key, Record>& records, const Key& key, int limit, qint64 now);
    template<typename Key>
    bool locked(const QHash<Key, Record>& records, const Key& key, qint64 now) const;
    // Never zero, so that a record's zero times mean "never".
    qint64 now() const { return _clock.elapsed() + 1; }
    // Failures this long ago are forgotten: twice the longest lock-out, so that a guesser who waits
    // each lock-out out still meets the longest.
    qint64 forgetMs() const { return 2 * (_limits.lockMs << _limits.maxDoublings); }

    Limits _limits;
    QElapsedTimer _clock;
    QHash<qint64, Record> _accounts;
    QHash<QHostAddress, Record> _addresses;
};
} // namespace standin
