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
    while (!_running.isEmpty())
        _running.takeFirst()->abort(false);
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
    auto* command = static_cast<KServerCommand*>(sender());
    if (_running.removeAll(command) > 0 && command->isBackground())
        --_runningBackground;
    startNextCommand();
}
