#include "KServerCommandList.h"

#include "KServerCommand.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
auto delayedCommandIs(const KServerCommand* command)
{
    return [command](const auto& delayed) { return delayed.command == command; };
}
} // namespace

KServerCommandList::KServerCommandList(QObject* parent)
    : QObject(parent)
{
    _delayTimer.setSingleShot(true);
    _delayTimer.setTimerType(Qt::PreciseTimer);
    connect(&_delayTimer, &QTimer::timeout, this, &KServerCommandList::queueDelayed);
}

KServerCommandList::~KServerCommandList()
{
    // Taken out first: a waiting command reports from its destructor and asks to be removed.
    qDeleteAll(std::exchange(_normal, {}));
    qDeleteAll(std::exchange(_background, {}));
    // No thread may be destroyed while it runs: end every exchange still going and let it
    // report, before the program tears down what its listeners use. A command still waiting out
    // its delay is as far on as one that waits inside its run: it is aborted, like those, and
    // stays its owner's.
    abortAll();
}

void KServerCommandList::abortAll()
{
    // The waiting ones first: each running one that ends would start the next in its turn.
    while (!_normal.isEmpty() || !_background.isEmpty() || !_delayed.isEmpty() || !_running.isEmpty()) {
        KServerCommand* command = !_normal.isEmpty() ? _normal.first()
            : !_background.isEmpty()                 ? _background.first()
            : !_delayed.isEmpty()                    ? _delayed.first().command
                                                     : _running.first();
        command->abort(false);
        removeCommand(command);
        // Its report took its run off the list, unless something kept the report from this list:
        // a command that no longer runs is done with it either way. One that its owner started
        // again from the report runs on, and is aborted in its turn.
        if (!command->running()) {
            while (_running.contains(command))
                forget(command);
        }
    }
}

void KServerCommandList::addCommand(KServerCommand* command)
{
    if (_normal.contains(command) || _background.contains(command)
        || std::any_of(_delayed.cbegin(), _delayed.cend(), delayedCommandIs(command)))
        return;
    const qint64 delayMs = command->startDelayMs();
    if (delayMs <= 0) {
        enqueue(command);
        return;
    }
    const QDeadlineTimer until(delayMs, Qt::PreciseTimer);
    const auto later = std::upper_bound(_delayed.begin(), _delayed.end(), until,
        [](const QDeadlineTimer& deadline, const Delayed& delayed) { return deadline < delayed.until; });
    _delayed.insert(later, Delayed {until, command});
    armDelayTimer();
}

void KServerCommandList::removeCommand(KServerCommand* command)
{
    queueOf(command).removeOne(command);
    if (_delayed.removeIf(delayedCommandIs(command)) > 0)
        armDelayTimer();
}

QList<KServerCommand*>& KServerCommandList::queueOf(const KServerCommand* command)
{
    return command->isBackground() ? _background : _normal;
}

void KServerCommandList::enqueue(KServerCommand* command)
{
    queueOf(command).append(command);
    startNextCommand();
}

void KServerCommandList::queueDelayed()
{
    while (!_delayed.isEmpty() && _delayed.first().until.hasExpired()) {
        KServerCommand* command = _delayed.takeFirst().command;
        queueOf(command).append(command);
    }
    armDelayTimer();
    startNextCommand();
}

void KServerCommandList::armDelayTimer()
{
    if (_delayed.isEmpty()) {
        _delayTimer.stop();
        return;
    }
    // Rounded up, so that the timer never fires just short of the deadline; a wait longer than
    // a timer takes is made in several.
    constexpr qint64 NSECS_PER_MSEC = 1000000;
    const qint64 remainingMs = (_delayed.first().until.remainingTimeNSecs() + NSECS_PER_MSEC - 1) / NSECS_PER_MSEC;
    _delayTimer.start(int(qMin<qint64>(remainingMs, std::numeric_limits<int>::max())));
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
    // One report ends one run. An owner hears the report before this list does (it connected
    // first), and may already have started the command again: that run holds an entry and a
    // place of its own, which its own report gives back.
    if (_running.removeOne(command) && command->isBackground())
        --_runningBackground;
}
