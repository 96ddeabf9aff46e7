#pragma once
// Slows password guessing down on the service's one thread. Wrong passwords are counted for each
// account from each address, for each account from everywhere, and from each address for every
// account; past a few, further attempts are refused for a while without the slow hash being run,
// and every further failure doubles the while. Attempts refused that way count no further.
//
// The lock of an account and the lock of an address keep guessers out; they must not keep out a
// user whom a stranger elsewhere guesses against, nor the users of one office or carrier address
// who mistype: an address from which the account was signed in before passes both, and is held
// back only by its own count for that account.
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <functional>

namespace standin {
class PasswordGuard {
public:
    struct Limits {
        // Failures in a row before a lock-out: of one address for one account (its user mistypes a
        // few times); of all addresses for one account (a guesser spread over many addresses); of
        // one address for all its accounts (many users behind one address, or one guesser trying
        // many names).
        int pairFailures = 5;
        int accountFailures = 10;
        int addressFailures = 20;
        // The first lock-out; each further failure doubles it, at most this many times.
        qint64 lockMs = 30000;
        int maxDoublings = 6;
    };
    enum class Outcome { Right, Wrong, Locked };

    explicit PasswordGuard(const Limits& limits);

    // Runs `verify` (the slow hash of the password given for the account) unless the attempt is
    // locked out; Locked gives in `retryMs` how long the lock-out still lasts.
    Outcome check(qint64 accountId, const QHostAddress& address, const std::function<bool()>& verify,
                  qint64* retryMs = nullptr);

private:
    struct Record {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 lockedUntil = 0;
    };
    using Pair = QPair<qint64, QHostAddress>;
    template<typename Key>
    void fail(QHash<Key, Record>& records, const Key& key, int limit, qint64 now);
    // When the record of that key is locked until; 0 when it is not locked now.
    template<typename Key>
    qint64 lockedUntil(const QHash<Key, Record>& records, const Key& key, qint64 now) const;
    bool signedInFrom(qint64 accountId, const QHostAddress& address) const;
    void rememberSignIn(qint64 accountId, const QHostAddress& address);
    // Never zero, so that a record's zero times mean "never".
    qint64 now() const { return _clock.elapsed() + 1; }
    // Failures this long ago are forgotten: twice the longest lock-out, so that a guesser who waits
    // each lock-out out still meets the longest.
    qint64 forgetMs() const { return 2 * (_limits.lockMs << _limits.maxDoublings); }

    Limits _limits;
    QElapsedTimer _clock;
    QHash<Pair, Record> _pairs;
    QHash<qint64, Record> _accounts;
    QHash<QHostAddress, Record> _addresses;
    // The addresses each account signed in from last, newest last.
    QHash<qint64, QList<QHostAddress>> _signIns;
};
} // namespace standin
