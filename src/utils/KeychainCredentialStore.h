#pragma once
// The desktop's credential store reached through QtKeychain (the Secret Service on Linux), under
// the application's name as service. It never falls back to a file in the clear.
#include "utils/CredentialStore.h"

namespace utils {
class KeychainCredentialStore : public CredentialStore::Backend {
public:
    void read(const QString& key, QObject* context, CredentialStore::Callback done) override;
    void write(const QString& key, const QString& secret, QObject* context, CredentialStore::Callback done) override;
    void remove(const QString& key, QObject* context, CredentialStore::Callback done) override;
};
} // namespace utils
