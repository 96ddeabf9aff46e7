#pragma once
// A credential store held in memory, put in place of the desktop's for the life of the object.
// It can also play a store that cannot be reached.
#include <QHash>

#include "utils/CredentialStore.h"

class MemoryCredentialStore : public utils::CredentialStore {
    Q_OBJECT
public:
    MemoryCredentialStore();
    ~MemoryCredentialStore() override;

    void read(const QString& scope, const QString& key, QObject* context,
              std::function<void(const QString& secret)> done) override;
    void write(const QString& scope, const QString& key, const QString& secret) override;
    void remove(const QString& scope, const QString& key) override;

    // The secret kept under a key of a scope.
    QString secret(const QString& scope, const QString& key) const;
    // While unreachable, reads answer nothing and writes keep nothing.
    void setReachable(bool reachable) { m_reachable = reachable; }

private:
    QHash<QString, QString> m_secrets;
    bool m_reachable = true;
};
