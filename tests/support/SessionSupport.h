#pragma once
// Signing the application's session in and out from a test.
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {
// Calls KNetwork::open and waits until the session is opened or closed again; true when opened.
bool signIn(const QString& userName, const QString& password, int timeoutMs = 15000);
// Ends whatever session there is at once.
void signOut();
// The session's refresh requests (object type text and id): those queued, and those of the
// command under way.
QList<QPair<QString, qint32>> refreshRequests();
} // namespace testsupport
