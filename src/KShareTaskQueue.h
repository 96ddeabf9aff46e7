#pragma once
// The one queue of share tasks of my share root: tasks run one at a time, first in first out.
// Whenever my tree is about to change the queue is paused: a running task is stopped and put back
// at the end, to start again from its first folder once the last pause is over.
#include <QList>
#include <QObject>

class KShareTask;

class KShareTaskQueue : public QObject {
    Q_OBJECT
public:
    explicit KShareTaskQueue(QObject* parent = nullptr);
    // Deletes the waiting tasks and the running one.
    ~KShareTaskQueue() override;

    // The queue owns the task until it has run; it starts at once when nothing runs and the
    // queue is not paused.
    void enqueueTask(KShareTask* task);
    // Counted: tasks start again after as many resume() calls. Returns once no walk runs.
    void pause();
    void resume();
    bool isPaused() const { return _paused != 0; }
    qsizetype waitingCount() const { return _waiting.size(); }
    bool isWaiting(KShareTask* task) const { return _waiting.contains(task); }
    KShareTask* currentTask() const { return _current; }

public slots:
    void removeTask(QObject* task);
    void startNextTask();

private:
    KShareTask* _current = nullptr;
    QList<KShareTask*> _waiting;
    int _paused = 0;
};
