#include "utils/CredentialStore.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

#include "utils/log.h"

namespace utils {
namespace {
int s_timeout = CredentialStore::DEFAULT_TIMEOUT_MS;

QString service()
{
    return QCoreApplication::applicationName();
}

QString tr(const char* text)
{
    return QCoreApplication::translate("CredentialStore", text);
}

CredentialStore::Result interpret(QKeychain::Job* job)
{
    CredentialStore::Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = CredentialStore::Status::Ok;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            result.secret = read->textData();
        break;
    case QKeychain::EntryNotFound:
        result.status = CredentialStore::Status::NotFound;
        break;
    default:
        result.status = CredentialStore::Status::Failed;
        result.error = tr("The desktop's credential store refused the request: %1").arg(job->errorString());
        break;
    }
    return result;
}

// Starts a job and answers once: with the job's result, or with a failure when the time-out
// comes first. A late answer of the job is dropped.
void run(QKeychain::Job* job, const QString& key, QObject* context, CredentialStore::Callback done)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](const CredentialStore::Result& result) {
        if (*answered)
            return;
        *answered = true;
        if (!result.error.isEmpty())
            qCWarning(log::debug).noquote() << "credential store:" << result.error;
        done(result);
    };
    QObject::connect(job, &QKeychain::Job::finished, context, [answer](QKeychain::Job* finished) {
        answer(interpret(finished));
    });
    QTimer::singleShot(s_timeout, context, [answer] {
        answer({CredentialStore::Status::Failed, QString(),
                tr("The desktop's credential store did not answer in time.")});
    });
    job->start();
}
} // namespace

void CredentialStore::read(const QString& key, QObject* context, Callback done)
{
    run(new QKeychain::ReadPasswordJob(service()), key, context, std::move(done));
}

void CredentialStore::write(const QString& key, const QString& secret, QObject* context, Callback done)
{
    auto* job = new QKeychain::WritePasswordJob(service());
    job->setTextData(secret);
    run(job, key, context, std::move(done));
}

void CredentialStore::remove(const QString& key, QObject* context, Callback done)
{
    run(new QKeychain::DeletePasswordJob(service()), key, context, [done = std::move(done)](const Result& result) {
        done(result.status == Status::NotFound ? Result{Status::Ok, QString(), QString()} : result);
    });
}

int CredentialStore::timeout()
{
    return s_timeout;
}

void CredentialStore::setTimeout(int milliseconds)
{
    s_timeout = milliseconds;
}
} // namespace utils
