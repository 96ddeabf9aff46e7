#include "MemoryCredentialStore.h"

#include <QTimer>

namespace {
QString entry(const QString& scope, const QString& key)
{
    return scope + QLatin1Char('\n') + key;
}
} // namespace

MemoryCredentialStore::MemoryCredentialStore()
{
    setInstance(this);
}

MemoryCredentialStore::~MemoryCredentialStore()
{
    setInstance(nullptr);
}

void MemoryCredentialStore::read(const QString& scope, const QString& key, QObject* context,
                                 std::function<void(const QString&)> done)
{
    // Answers later, as the desktop's store does.
    const QString found = m_reachable ? m_secrets.value(entry(scope, key)) : QString();
    QTimer::singleShot(0, context, [done = std::move(done), found] { done(found); });
}

void MemoryCredentialStore::write(const QString& scope, const QString& key, const QString& secret)
{
    if (m_reachable)
        m_secrets.insert(entry(scope, key), secret);
}

void MemoryCredentialStore::remove(const QString& scope, const QString& key)
{
    if (m_reachable)
        m_secrets.remove(entry(scope, key));
}

QString MemoryCredentialStore::secret(const QString& scope, const QString& key) const
{
    return m_secrets.value(entry(scope, key));
}
