#pragma once
// Running one service command to its end from a test.
#include <QMap>
#include <QString>

#include "EServerCommandError.h"

class KCmdObjects;
class KObject;
class KServerCommand;

namespace testsupport {
struct ObjectsOutcome {
    bool finished = false;
    EServerCommandError error = SERVERERROR_INITIALIZED;
    QMap<KObject*, QString> errors;
};

// Starts the object command under that name and waits for its report (it deletes itself).
ObjectsOutcome runObjects(KCmdObjects* command, const QString& name, int timeoutMs = 15000);
// Waits until a started command has reported (or been deleted by its owner); false on time-out.
bool waitDone(KServerCommand* command, int timeoutMs = 15000);
} // namespace testsupport
