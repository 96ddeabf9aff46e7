#pragma once
// Signing the application's session in and out from a test.
#include <QList>
#include <QPair>
#include <QString>

#include "PeerSupport.h"

class KUserAccepted;
class KUserConnection;
class KUserMe;

namespace testsupport {
class StandInService;

// Starts the stand-in service, points the client at it and signs in (PeerSupport.h); true when
// signed in.
bool startAndSignIn(StandInService& service, const QString& userName, const QString& password);
// Signed in: the computer of the service's user of that name, a contact, once it is linked to
// this one; null when none is linked in time.
KUserConnection* linkedComputer(const StandInService& service, const QString& contactName, int timeoutMs);
// A computer of the contact, once one is linked to this one; null when none is linked in time.
KUserConnection* linkedComputer(KUserAccepted* contact, int timeoutMs);
// In the session model made by the test: the signed-in user "alice" (id 3) on this computer,
// whose address record has the given connection id and key, with the given child records.
KUserMe* createMe(const QString& connectionId, const QString& key, const QString& children = QString());
// The session's refresh requests (object type text and id): those queued, and those of the
// command under way.
QList<QPair<QString, qint32>> refreshRequests();
} // namespace testsupport
