#pragma once
// Writes the state files of downloads on a thread of its own, so that the GUI thread never waits
// for the disk. Each file is written whole under a temporary name beside it and then renamed over
// the old one: a process killed at any moment leaves the former state or the new one, never a
// mix. A newer state of a file replaces one still waiting, and a removal, done at once, drops it:
// a download that ends before its state reached the disk costs no write. Files are written in the
// order their first waiting state was asked for. Each write is announced, as done or failed, on
// the thread the writer belongs to.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

class QThread;

class KTrafficStateWriter : public QObject {
    Q_OBJECT
public:
    static inline const QString TEMPORARY_SUFFIX = QStringLiteral(".writing");

    explicit KTrafficStateWriter(QObject* parent = nullptr);
    // Finishes every job asked for before it goes.
    ~KTrafficStateWriter() override;

    void write(const QString& path, const QByteArray& content);
    // Removes the file now, after a write of it already under way, with a temporary a write cut
    // short left beside it; false when the file stays.
    bool remove(const QString& path);
    // Waits until every job asked for so far is done.
    void flush();
    // Files written since the writer was made.
    int writtenCount() const;

signals:
    void written(const QString& path);
    void writeFailed(const QString& path);

private:
    void run();
    static bool writeFile(const QString& path, const QByteArray& content);

    mutable QMutex _mutex;
    QWaitCondition _jobsWaiting;
    QWaitCondition _allDone;
    // The files to write in the order they were asked for; a file whose state was dropped since
    // is skipped, and one asked for again after that comes once more.
    QStringList _order;
    QHash<QString, QByteArray> _states;
    QString _writing;
    bool _stopping = false;
    int _written = 0;
    QThread* _thread;
};
