/*
 * Turns each store request into a QtKeychain job and its outcome into a Result. The three public
 * methods differ in the job they create; run() configures it, connects its end to the callback and
 * starts it, and interpret() translates the error code when it finishes.
 */
#include "utils/KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QObject>
#include <qt6keychain/keychain.h>

namespace utils {
namespace {
QString service()
{
    // Entries are filed under this name, so changing the application's name makes the earlier ones
    // unreachable.
    return QCoreApplication::applicationName();
}

CredentialStore::Result interpret(QKeychain::Job* job)
{
    CredentialStore::Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = CredentialStore::Status::Ok;
        // Write and delete jobs fail this cast, which leaves their secret empty.
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            result.secret = read->textData();
        break;
    case QKeychain::EntryNotFound:
        result.status = CredentialStore::Status::NotFound;
        break;
    default:
        result.status = CredentialStore::Status::Failed;
        result.error = QCoreApplication::translate("CredentialStore",
                                                   "The desktop's credential store refused the request: %1")
                           .arg(job->errorString());
        break;
    }
    return result;
}

void run(QKeychain::Job* job, const QString& key, QObject* context, CredentialStore::Callback done)
{
    // The job deletes itself after finishing, so nobody here keeps or frees the pointer.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    // Connected before the start, so that the end cannot be missed. Destroying the context drops
    // the callback, not the job.
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* finished) { done(interpret(finished)); });
    job->start();
}
} // namespace

void KeychainCredentialStore::read(const QString& key, QObject* context, CredentialStore::Callback done)
{
    run(new QKeychain::ReadPasswordJob(service()), key, context, std::move(done));
}

void KeychainCredentialStore::write(const QString& key, const QString& secret, QObject* context,
                                    CredentialStore::Callback done)
{
    auto* job = new QKeychain::WritePasswordJob(service());
    job->setTextData(secret);
    run(job, key, context, std::move(done));
}

void KeychainCredentialStore::remove(const QString& key, QObject* context, CredentialStore::Callback done)
{
    run(new QKeychain::DeletePasswordJob(service()), key, context, std::move(done));
}
} // namespace utils
