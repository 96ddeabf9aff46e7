#include "CommandSupport.h"

#include <QPointer>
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
    // Owners often delete a command once it has reported; gone counts as done.
    const QPointer<KServerCommand> alive(command);
    return QTest::qWaitFor([&alive] { return !alive || !alive->running(); }, timeoutMs);
}
} // namespace testsupport
