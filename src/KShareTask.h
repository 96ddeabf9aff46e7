#pragma once
// One request to look through my own shared folders on somebody's behalf (a contact, one of my
// other computers, or my own local search). Tasks wait in the share task queue of my share root
// and run one at a time: each folder is walked on the global thread pool while the queue keeps my
// tree from changing; everything else happens on the main thread. A paused task starts again from
// its first folder with its results reset.
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <atomic>

#include "net/connectionId.h"

class KSharedFolderMe;
class KSharedItem;
class KUserAccepted;
class KUserConnection;

class KShareTask : public QObject {
    Q_OBJECT
public:
    // The connection is that of the requesting computer; null for my own local search.
    KShareTask(KUserAccepted* requester, KUserConnection* connection, int requestId, int minimumAccess);
    ~KShareTask() override;

    // The requester while it can still be answered: me, or a contact with a connected computer.
    KUserAccepted* fromUser() const;
    // The requesting computer while it is known to the requester; null for the local search.
    KUserConnection* fromConnection() const;
    bool isPaused() const { return _paused.load() != 0; }
    int requestId() const { return _requestId; }
    int minimumAccess() const { return _minimumAccess; }
    // My own search without a computer to answer to: the only request that walks every folder.
    bool isLocal() const;

public slots:
    // Begins a run over all qualifying folders from the first.
    void start();
    // Stops the run; returns once no walk of this task is running any more.
    void pause();

protected:
    // Resets the results at the start of a run.
    virtual void started() = 0;
    // Answers after the last folder.
    virtual void finished() = 0;
    // Walks the nodes below a folder; runs on a pool thread and must stop soon after isPaused().
    virtual void runFolder(KSharedItem* folder) = 0;
    // After each folder, on the main thread: true goes on with the next folder, false ends the task.
    virtual bool folderFinished() = 0;

private slots:
    void startNextFolder();
    void folderFinishedPrivate();

private:
    void runFolderPrivate(KSharedItem* folder);
    // The task is done: it answers (or not) and deletes itself; it never starts again.
    void end(bool answer);
    bool qualifies(const KSharedFolderMe* folder, const KUserAccepted* requester) const;

    QFutureWatcher<void> _watcher;
    std::atomic<int> _paused {0};
    bool _done = false;
    // A walk of this run is under way; its end is awaited.
    bool _walking = false;
    // Counts the runs, so that a step queued for an earlier run is dropped.
    quint64 _run = 0;
    quint32 _requesterId = 0;
    ulid::ULID _connectionId {};
    int _requestId = 0;
    int _minimumAccess = 0;
    QList<QPointer<KSharedFolderMe>> _folders;
    QPointer<KSharedFolderMe> _currentFolder;
};
