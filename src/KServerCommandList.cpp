#include "KServerCommandList.h"

#include "KServerCommand.h"

#include <utility>

KServerCommandList::KServerCommandList(QObject* parent)
    : QObject(parent)
{
}

KServerCommandList::~KServerCommandList()
{
    // Taken out first: a waiting command reports from its destructor and asks to be removed.
    qDeleteAll(std::exchange(_normal, {}));
    qDeleteAll(std::exchange(_background, {}));
    // No thread may be destroyed while it runs: end every exchange still going and let it
    // report, before the program tears down what its listeners use.
    abortAll();
}

void KServerCommandList::abortAll()
{
    // The waiting ones first: each running one that ends would start the next in its turn.
    while (!_normal.isEmpty() || !_background.isEmpty() || !_running.isEmpty()) {
        KServerCommand* command = !_normal.isEmpty() ? _normal.first()
            : !_background.isEmpty()                 ? _background.first()
                                                     : _running.first();
        command->abort(false);
        // A command reports once: whatever list still holds it now is done with it.
        removeCommand(command);
        forget(command);
    }
}

void KServerCommandList::addCommand(KServerCommand* command)
{
    if (_normal.contains(command) || _background.contains(command))
        return;
    (command->isBackground() ? _background : _normal).append(command);
    startNextCommand();
}

void KServerCommandList::removeCommand(KServerCommand* command)
{
    (command->isBackground() ? _background : _normal).removeOne(command);
}

void KServerCommandList::startNextCommand()
{
    while (!_normal.isEmpty())
        startCommand(_normal.takeFirst());
    while (!_background.isEmpty() && _runningBackground < MAX_BACKGROUND)
        startCommand(_background.takeFirst());
}

void KServerCommandList::startCommand(KServerCommand* command)
{
    connect(command, &KServerCommand::done, this, &KServerCommandList::commandDone, Qt::UniqueConnection);
    _running.append(command);
    if (command->isBackground())
        ++_runningBackground;
    command->QThread::start(QThread::LowestPriority);
}

void KServerCommandList::commandDone()
{
    forget(static_cast<KServerCommand*>(sender()));
    startNextCommand();
}

void KServerCommandList::forget(KServerCommand* command)
{
    if (_running.removeAll(command) > 0 && command->isBackground())
        --_runningBackground;
}
