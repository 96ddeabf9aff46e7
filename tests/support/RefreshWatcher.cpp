/*
 * Polls refreshRequests() from a zero-interval timer and once at construction, keeping each
 * distinct request in a list, so seen() and waitFor() still find one the session has since
 * dropped.
 */
#include "RefreshWatcher.h"

#include <QTest>

#include "SessionSupport.h"

namespace testsupport {
RefreshWatcher::RefreshWatcher()
{
    connect(&_everyPass, &QTimer::timeout, this, &RefreshWatcher::look);
    _everyPass.start(0);
    look();
}

bool RefreshWatcher::waitFor(const QString& type, qint32 id, int timeoutMs)
{
    return QTest::qWaitFor([&] { return seen(type, id); }, timeoutMs);
}

void RefreshWatcher::look()
{
    for (const auto& request : refreshRequests()) {
        if (!_seen.contains(request))
            _seen.append(request);
    }
}
} // namespace testsupport
