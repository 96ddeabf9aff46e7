#pragma once
// A credential store held in memory, put in place of the desktop's keychain for the life of the
// object. It can also play a store that cannot be reached.
#include <QHash>

#include "utils/CredentialStore.h"

class MemoryCredentialStore : public utils::CredentialStore::Backend {
public:
    MemoryCredentialStore();
    ~MemoryCredentialStore() override;

    void read(const QString& key, QObject* context, utils::CredentialStore::Callback done) override;
    void write(const QString& key, const QString& secret, QObject* context,
               utils::CredentialStore::Callback done) override;
    void remove(const QString& key, QObject* context, utils::CredentialStore::Callback done) override;

    // The secret kept under a key.
    QString secret(const QString& key) const;
    // Keeps a secret at once, as if written earlier.
    void setSecret(const QString& key, const QString& secret) { m_secrets.insert(key, secret); }
    // While unreachable, every call fails and nothing is kept or removed.
    void setReachable(bool reachable) { m_reachable = reachable; }
    // How many times the store was asked (read, write or remove), answered or not.
    int requests() const { return m_requests; }

private:
    MemoryCredentialStore(const MemoryCredentialStore&) = delete;
    MemoryCredentialStore& operator=(const MemoryCredentialStore&) = delete;

    QHash<QString, QString> m_secrets;
    bool m_reachable = true;
    int m_requests = 0;
};
