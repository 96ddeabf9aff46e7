#pragma once
// The desktop's credential store reached through QtKeychain (the Secret Service on Linux).
// Failures are logged without the secret and read as "nothing stored".
#include "utils/CredentialStore.h"

namespace utils {
class KeychainCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    using CredentialStore::CredentialStore;

    void read(const QString& scope, const QString& key, QObject* context,
              std::function<void(const QString& secret)> done) override;
    void write(const QString& scope, const QString& key, const QString& secret) override;
    void remove(const QString& scope, const QString& key) override;
};
} // namespace utils
