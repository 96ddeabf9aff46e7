#pragma once
// Every refresh request the session made while the watcher lived. A request goes from the queue
// into a command and is answered within one wait of a test, so looking at the session between
// waits can miss it; the watcher looks on every pass of the event loop.
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

namespace testsupport {
class RefreshWatcher : public QObject {
public:
    RefreshWatcher();

    bool seen(const QString& type, qint32 id) const { return _seen.contains(qMakePair(type, id)); }
    // Waits until the request was made; false when it was not in time.
    bool waitFor(const QString& type, qint32 id, int timeoutMs);

private:
    void look();

    QTimer _everyPass;
    QList<QPair<QString, qint32>> _seen;
};
} // namespace testsupport
