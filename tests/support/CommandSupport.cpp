#include "CommandSupport.h"

#include <QTest>

#include "KCmdObjects.h"

namespace testsupport {
ObjectsOutcome runObjects(KCmdObjects* command, const QString& name, int timeoutMs)
{
    ObjectsOutcome outcome;
    QObject::connect(command, &KServerCommand::done, command, [command, &outcome] {
        outcome.error = command->error();
        outcome.errors = command->errors();
        outcome.finished = true;
    });
    command->start(name);
    // The outcome tells whether it finished.
    static_cast<void>(QTest::qWaitFor([&outcome] { return outcome.finished; }, timeoutMs));
    return outcome;
}

bool waitDone(KServerCommand* command, int timeoutMs)
{
    return QTest::qWaitFor([command] { return !command->running(); }, timeoutMs);
}
} // namespace testsupport
