#pragma once
// The desktop's credential store: the one place where passwords that the user asks the program
// to remember are kept (never in settings or data files). Entries are kept per scope (an
// account) and key. Reading may take a moment, so it answers through a callback on the calling
// thread. Tests put a store of their own in place with setInstance.
#include <QObject>
#include <QString>
#include <functional>

namespace utils {
class CredentialStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `done` receives the secret, or an empty text when there is none or the store cannot be read;
    // it is not called once `context` is gone.
    virtual void read(const QString& scope, const QString& key, QObject* context,
                      std::function<void(const QString& secret)> done) = 0;
    virtual void write(const QString& scope, const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& scope, const QString& key) = 0;

    // The store in use: the desktop's unless another one was set.
    static CredentialStore* instance();
    // Puts a store in place (not owned); null goes back to the desktop's.
    static void setInstance(CredentialStore* store);
};
} // namespace utils
