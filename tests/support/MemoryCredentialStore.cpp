/*
 * Serves credential requests from a hash in memory. Each request is counted first and takes effect
 * on the hash at once, while its outcome reaches the caller later through the event loop. The
 * constructor makes this object the backend and the destructor sets none rather than the one
 * before, so two instances must not overlap.
 */
#include "MemoryCredentialStore.h"

#include <QTimer>

using utils::CredentialStore;

namespace {
// Answers later, as the desktop's store does.
void answer(QObject* context, CredentialStore::Callback done, const CredentialStore::Result& result)
{
    // The zero timer fires only when the event loop runs again, so the callback does not run
    // inside the request. Qt drops the call if context is destroyed first.
    QTimer::singleShot(0, context, [done = std::move(done), result] { done(result); });
}

CredentialStore::Result unreachable()
{
    return {CredentialStore::Status::Failed, QString(), QStringLiteral("The credential store cannot be reached.")};
}
} // namespace

MemoryCredentialStore::MemoryCredentialStore()
{
    CredentialStore::setBackend(this);
}

MemoryCredentialStore::~MemoryCredentialStore()
{
    CredentialStore::setBackend(nullptr);
}

void MemoryCredentialStore::read(const QString& key, QObject* context, CredentialStore::Callback done)
{
    ++m_requests;
    if (!m_reachable)
        answer(context, std::move(done), unreachable());
    else if (!m_secrets.contains(key))
        answer(context, std::move(done), {CredentialStore::Status::NotFound, QString(), QString()});
    else
        answer(context, std::move(done), {CredentialStore::Status::Ok, m_secrets.value(key), QString()});
}

void MemoryCredentialStore::write(const QString& key, const QString& secret, QObject* context,
                                  CredentialStore::Callback done)
{
    ++m_requests;
    if (!m_reachable)
        return answer(context, std::move(done), unreachable());
    // An existing secret is replaced, and secret() shows the new one before the callback has run.
    m_secrets.insert(key, secret);
    answer(context, std::move(done), {CredentialStore::Status::Ok, QString(), QString()});
}

void MemoryCredentialStore::remove(const QString& key, QObject* context, CredentialStore::Callback done)
{
    ++m_requests;
    if (!m_reachable)
        return answer(context, std::move(done), unreachable());
    // Removing the same key twice gives Ok, then NotFound.
    const bool found = m_secrets.remove(key);
    answer(context, std::move(done), {found ? CredentialStore::Status::Ok : CredentialStore::Status::NotFound,
                                      QString(), QString()});
}

QString MemoryCredentialStore::secret(const QString& key) const
{
    return m_secrets.value(key);
}
