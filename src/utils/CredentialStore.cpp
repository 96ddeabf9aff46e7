/*
 * Hands reads, writes and removals to the backend in force and limits how long the caller waits.
 * Every such call wraps the caller's callback with once(), so that the backend's answer and a
 * timer compete and the first one wins. The wrapper is built as an argument, so the clock already
 * runs when the backend starts. The time-out and the backend pointer are statics shared by all
 * callers.
 */
#include "utils/CredentialStore.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <memory>

#include "utils/KeychainCredentialStore.h"
#include "utils/log.h"

namespace utils {
namespace {
int s_timeout = CredentialStore::DEFAULT_TIMEOUT_MS;
CredentialStore::Backend* s_backend = nullptr;

CredentialStore::Backend& backend()
{
    static KeychainCredentialStore keychain;
    return s_backend ? *s_backend : keychain;
}

// Answers once: with the backend's result, or with a failure when the time-out comes first. A
// late answer of the backend is dropped.
CredentialStore::Callback once(QObject* context, CredentialStore::Callback done)
{
    // Shared, because the timer and the backend hold separate copies of the lambda and both must
    // see the same flag.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](const CredentialStore::Result& result) {
        if (*answered)
            return;
        *answered = true;
        if (!result.error.isEmpty()) {
            qCDebug(log::debug).noquote() << "credential store:" << result.error;
            warnOncePerRun(log::debug, "credential store",
                           QStringLiteral("The desktop's credential store cannot be used: passwords are not remembered."));
        }
        done(result);
    };
    // The time-out is read here: a later setTimeout() does not change calls under way.
    QTimer::singleShot(s_timeout, context, [answer] {
        answer({CredentialStore::Status::Failed, QString(),
                QCoreApplication::translate("CredentialStore", "The desktop's credential store did not answer in time.")});
    });
    return answer;
}
} // namespace

void CredentialStore::read(const QString& key, QObject* context, Callback done)
{
    backend().read(key, context, once(context, std::move(done)));
}

void CredentialStore::write(const QString& key, const QString& secret, QObject* context, Callback done)
{
    backend().write(key, secret, context, once(context, std::move(done)));
}

void CredentialStore::remove(const QString& key, QObject* context, Callback done)
{
    // The mapping sits inside once(), so a time-out still reaches the caller as Failed.
    backend().remove(key, context, once(context, [done = std::move(done)](const Result& result) {
        done(result.status == Status::NotFound ? Result{Status::Ok, QString(), QString()} : result);
    }));
}

int CredentialStore::timeout()
{
    return s_timeout;
}

void CredentialStore::setTimeout(int milliseconds)
{
    s_timeout = milliseconds;
}

void CredentialStore::setBackend(Backend* backend)
{
    s_backend = backend;
}
} // namespace utils
