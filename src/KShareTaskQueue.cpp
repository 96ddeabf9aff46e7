/*
 * Runs share tasks one after another, driven by their deletion: a finished task deletes itself,
 * and its destroyed signal starts the next. Which slot that signal is tied to therefore tells the
 * running task from a waiting one.
 */
#include "KShareTaskQueue.h"

#include "KShareTask.h"
#include "utils/assert_log.h"

KShareTaskQueue::KShareTaskQueue(QObject* parent)
    : QObject(parent)
{
}

KShareTaskQueue::~KShareTaskQueue()
{
    // The tasks are deleted from a copy, with the queue already emptied and disconnected, so no
    // deletion can start or remove another task.
    QList<KShareTask*> tasks = _waiting;
    if (_current)
        tasks.append(_current);
    _waiting.clear();
    _current = nullptr;
    for (KShareTask* task : std::as_const(tasks)) {
        disconnect(task, nullptr, this, nullptr);
        delete task;
    }
}

void KShareTaskQueue::enqueueTask(KShareTask* task)
{
    connect(task, &QObject::destroyed, this, &KShareTaskQueue::removeTask);
    _waiting.append(task);
    if (!_current && _paused == 0)
        startNextTask();
}

void KShareTaskQueue::startNextTask()
{
    _current = nullptr;
    if (_waiting.isEmpty())
        return;
    _current = _waiting.takeFirst();
    // The end of a waiting task only drops it from the list; the end of the running one must move
    // the queue on.
    disconnect(_current, &QObject::destroyed, this, &KShareTaskQueue::removeTask);
    connect(_current, &QObject::destroyed, this, &KShareTaskQueue::startNextTask);
    _current->start();
}

void KShareTaskQueue::pause()
{
    if (_paused++ != 0 || !_current)
        return;
    KShareTask* task = _current;
    _current = nullptr;
    // While it waits again, its deletion must not start a successor.
    disconnect(task, &QObject::destroyed, this, &KShareTaskQueue::startNextTask);
    task->pause();
    connect(task, &QObject::destroyed, this, &KShareTaskQueue::removeTask);
    _waiting.append(task);
}

void KShareTaskQueue::resume()
{
    --_paused;
    ASSERT_LOG(_paused >= 0);
    if (_paused == 0)
        startNextTask();
}

void KShareTaskQueue::removeTask(QObject* task)
{
    // The task is being destroyed: compare addresses only, never cast it back.
    for (qsizetype i = 0; i < _waiting.size(); ++i) {
        if (static_cast<QObject*>(_waiting.at(i)) == task) {
            _waiting.removeAt(i);
            return;
        }
    }
}
