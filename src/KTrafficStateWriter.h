#pragma once
// Writes and removes the state files of downloads on a thread of its own, so that the GUI thread
// never waits for the disk. Each file is written whole under a temporary name beside it and then
// renamed over the old one: a process killed at any moment leaves the former state or the new one,
// never a mix. Jobs are done in the order they were asked for, so that the disk only ever holds
// what some point of that order left (a folder's record goes after its files' states, a state
// file before the partial file it describes); a job of a file replaces one of that file still
// waiting where the order allows it: a newer state replaces a waiting state in its place, a
// download that ends before its state reached the disk costs no write, and a removal drops the
// state still waiting and takes its own place at the end. Each write is announced, as done or
// failed, on the thread the writer belongs to; so is a removal that failed. The writer remembers a
// failure until the file is asked for again: an announcement arrives late, and the asker may have
// asked for a newer state meanwhile, which decides.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWaitCondition>
#include <deque>
#include <functional>

class QThread;

class KTrafficStateWriter : public QObject {
    Q_OBJECT
public:
    static inline const QString TEMPORARY_SUFFIX = QStringLiteral(".writing");

    explicit KTrafficStateWriter(QObject* parent = nullptr);
    // Finishes every job asked for before it goes.
    ~KTrafficStateWriter() override;

    void write(const QString& path, const QByteArray& content);
    // The same, with content that takes a while to make: made on the writer's thread in its turn
    // (from data the function holds its own copy of), and not at all when a newer job replaces it.
    void write(const QString& path, std::function<QByteArray()> content);
    // Removes the file, with a temporary a write cut short left beside it, after every job asked
    // for so far; a state of it still waiting is never written.
    void remove(const QString& path);
    // Whether the file is there once every job asked for so far is done.
    bool willExist(const QString& path) const;
    // Whether the last state asked for the file, if any, is on disk: nothing of the file waits or
    // runs, and its last write did not fail.
    bool isWritten(const QString& path) const;
    // Whether the last write of the file failed, with nothing of it asked for since: the failure
    // of an older state says nothing of a newer one.
    bool hasFailed(const QString& path) const;
    // Waits until no job of that file waits or runs: for whoever makes or reads the file itself.
    void settle(const QString& path);
    // Waits until every job asked for so far is done.
    void flush();
    // Files written since the writer was made.
    int writtenCount() const;

signals:
    void written(const QString& path);
    void writeFailed(const QString& path);
    void removeFailed(const QString& path);

private:
    // The jobs of one file still to do: a removal, then a write, each in its place of the order.
    struct Waiting {
        quint64 removal = 0;
        quint64 write = 0;
        QByteArray content;
        std::function<QByteArray()> make;
    };
    struct Job {
        QString path;
        quint64 number;
    };

    void write(const QString& path, const QByteArray& content, std::function<QByteArray()> make);
    void run();
    bool isBusyWith(const QString& path) const;
    static bool writeFile(const QString& path, const QByteArray& content);
    static bool removeFile(const QString& path);

    mutable QMutex _mutex;
    QWaitCondition _jobsWaiting;
    QWaitCondition _jobDone;
    // Every job asked for, in order; a job replaced since is skipped when its turn comes.
    std::deque<Job> _order;
    QHash<QString, Waiting> _waiting;
    // Files whose last write failed, nothing of them asked for since.
    QSet<QString> _failed;
    quint64 _lastNumber = 0;
    // The job under way: its file and whether it removes it.
    QString _current;
    bool _currentRemoves = false;
    bool _stopping = false;
    int _written = 0;
    QThread* _thread;
};
