#pragma once
// The desktop's credential store: the one place where secrets that must never reach a settings or
// data file are kept (folder passwords, remembered passwords). Every call answers exactly once, on
// the calling thread, through a callback bound to a context object; a store that does not answer
// within the time-out (a locked keyring waiting for a prompt nobody sees) is given up with an
// error. Nothing is ever written in the clear instead.
#include <QString>
#include <functional>

class QObject;

namespace utils {
class CredentialStore {
public:
    enum class Status { Ok, NotFound, Failed };
    struct Result {
        Status status = Status::Failed;
        // The secret read; empty for writes and removals.
        QString secret;
        // What went wrong, in words fit for the user; empty on success.
        QString error;
        bool ok() const { return status == Status::Ok; }
    };
    // Not called when the context object is destroyed before the answer.
    using Callback = std::function<void(const Result&)>;

    // Where the entries really are: the desktop's keychain, unless a test puts another in place.
    // A backend answers each call at most once, through `done`, bound to `context`; the time-out,
    // the single answer and the logging of errors are the store's.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual void read(const QString& key, QObject* context, Callback done) = 0;
        virtual void write(const QString& key, const QString& secret, QObject* context, Callback done) = 0;
        virtual void remove(const QString& key, QObject* context, Callback done) = 0;
    };

    static constexpr int DEFAULT_TIMEOUT_MS = 10000;

    // NotFound when the store holds nothing under the key.
    static void read(const QString& key, QObject* context, Callback done);
    static void write(const QString& key, const QString& secret, QObject* context, Callback done);
    // Removing an entry that does not exist succeeds.
    static void remove(const QString& key, QObject* context, Callback done);

    static int timeout();
    static void setTimeout(int milliseconds);

    // Puts a backend in place (not owned); null goes back to the desktop's keychain.
    static void setBackend(Backend* backend);
};
} // namespace utils
