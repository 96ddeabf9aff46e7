#include "utils/CredentialStore.h"

#include <QCoreApplication>
#include <QPointer>

#include "utils/KeychainCredentialStore.h"

namespace utils {
namespace {
QPointer<CredentialStore> chosen;
} // namespace

CredentialStore* CredentialStore::instance()
{
    if (!chosen)
        chosen = new KeychainCredentialStore(QCoreApplication::instance());
    return chosen;
}

void CredentialStore::setInstance(CredentialStore* store)
{
    chosen = store;
}
} // namespace utils
