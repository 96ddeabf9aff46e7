#include "utils/KeychainCredentialStore.h"

#include <QDebug>
#include <qt6keychain/keychain.h>

namespace utils {
namespace {
void logFailure(const QKeychain::Job* job, const char* what)
{
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        qWarning().noquote() << "credential store:" << what << job->key() << "failed:" << job->errorString();
}
} // namespace

void KeychainCredentialStore::read(const QString& scope, const QString& key, QObject* context,
                                   std::function<void(const QString&)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(scope, this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job* finished) {
        logFailure(finished, "read");
        done(finished->error() == QKeychain::NoError ? static_cast<QKeychain::ReadPasswordJob*>(finished)->textData()
                                                     : QString());
    });
    job->start();
}

void KeychainCredentialStore::write(const QString& scope, const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(scope, this);
    job->setKey(key);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [](QKeychain::Job* finished) { logFailure(finished, "write"); });
    job->start();
}

void KeychainCredentialStore::remove(const QString& scope, const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(scope, this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [](QKeychain::Job* finished) { logFailure(finished, "remove"); });
    job->start();
}
} // namespace utils
