#include "KServerCommandList.h"

#include "KServerCommand.h"

KServerCommandList::KServerCommandList(QObject* parent)
    : QObject(parent)
{
}

KServerCommandList::~KServerCommandList()
{
    qDeleteAll(_normal);
    qDeleteAll(_background);
    // No thread may be destroyed while it runs: end every exchange still going and let it
    // report, before the program tears down what its listeners use.
    while (!_running.isEmpty())
        _running.takeFirst()->abort(false);
}

void KServerCommandList::addCommand(KServerCommand* command)
{
    if (_normal.contains(command) || _background.contains(command))
        return;
    const bool wasIdle = _normal.isEmpty() && _background.isEmpty();
    (command->isBackground() ? _background : _normal).append(command);
    if (wasIdle)
        startNextCommand();
}

void KServerCommandList::removeCommand(KServerCommand* command)
{
    (command->isBackground() ? _background : _normal).removeOne(command);
}

void KServerCommandList::startNextCommand()
{
    QList<KServerCommand*>& list = _normal.isEmpty() ? _background : _normal;
    if (list.isEmpty())
        return;
    KServerCommand* command = list.takeFirst();
    connect(command, &KServerCommand::done, this, &KServerCommandList::startNextCommand, Qt::UniqueConnection);
    connect(command, &KServerCommand::done, this, &KServerCommandList::commandDone, Qt::UniqueConnection);
    _running.append(command);
    command->QThread::start(QThread::LowestPriority);
}

void KServerCommandList::commandDone()
{
    _running.removeAll(static_cast<KServerCommand*>(sender()));
}
