#include "KTrafficStateWriter.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <cstdio>

KTrafficStateWriter::KTrafficStateWriter(QObject* parent)
    : QObject(parent)
    , _thread(QThread::create([this] { run(); }))
{
    _thread->setObjectName(QStringLiteral("state files"));
    _thread->start();
}

KTrafficStateWriter::~KTrafficStateWriter()
{
    {
        const QMutexLocker lock(&_mutex);
        _stopping = true;
        _jobsWaiting.wakeAll();
    }
    _thread->wait();
    delete _thread;
}

void KTrafficStateWriter::write(const QString& path, const QByteArray& content)
{
    write(path, content, {});
}

void KTrafficStateWriter::write(const QString& path, std::function<QByteArray()> content)
{
    write(path, QByteArray(), std::move(content));
}

void KTrafficStateWriter::write(const QString& path, const QByteArray& content, std::function<QByteArray()> make)
{
    const QMutexLocker lock(&_mutex);
    _failed.remove(path);
    Waiting& waiting = _waiting[path];
    waiting.content = content;
    waiting.make = std::move(make);
    // A newer state takes the place of the one waiting: a file rewritten more often than the disk
    // keeps up with is still written in its turn. After a removal it comes after it.
    if (waiting.write)
        return;
    waiting.write = ++_lastNumber;
    _order.push_back({path, waiting.write});
    _jobsWaiting.wakeOne();
}

void KTrafficStateWriter::remove(const QString& path)
{
    const QMutexLocker lock(&_mutex);
    _failed.remove(path);
    Waiting& waiting = _waiting[path];
    // The state waiting is dropped: what was asked for after it then finds the file as it will be
    // once the removal is done, which is how its asker left it.
    waiting.write = 0;
    waiting.content.clear();
    waiting.make = {};
    // The removal comes after everything asked for so far (a folder's record goes after its files'
    // states); one waiting already leaves the file gone from its place on.
    if (waiting.removal)
        return;
    waiting.removal = ++_lastNumber;
    _order.push_back({path, waiting.removal});
    _jobsWaiting.wakeOne();
}

bool KTrafficStateWriter::willExist(const QString& path) const
{
    {
        const QMutexLocker lock(&_mutex);
        const auto waiting = _waiting.constFind(path);
        // A write waiting always comes after a removal waiting.
        if (waiting != _waiting.cend())
            return waiting->write != 0;
        if (_current == path)
            return !_currentRemoves;
    }
    return QFile::exists(path);
}

bool KTrafficStateWriter::isWritten(const QString& path) const
{
    const QMutexLocker lock(&_mutex);
    return !isBusyWith(path) && !_failed.contains(path);
}

bool KTrafficStateWriter::hasFailed(const QString& path) const
{
    const QMutexLocker lock(&_mutex);
    return _failed.contains(path);
}

bool KTrafficStateWriter::isBusyWith(const QString& path) const
{
    return _waiting.contains(path) || _current == path;
}

void KTrafficStateWriter::settle(const QString& path)
{
    QMutexLocker lock(&_mutex);
    while (isBusyWith(path))
        _jobDone.wait(&_mutex);
}

void KTrafficStateWriter::flush()
{
    QMutexLocker lock(&_mutex);
    while (!_order.empty() || !_current.isEmpty())
        _jobDone.wait(&_mutex);
}

int KTrafficStateWriter::writtenCount() const
{
    const QMutexLocker lock(&_mutex);
    return _written;
}

void KTrafficStateWriter::run()
{
    QMutexLocker lock(&_mutex);
    for (;;) {
        while (_order.empty() && !_stopping)
            _jobsWaiting.wait(&_mutex);
        if (_order.empty())
            return;
        const Job job = _order.front();
        _order.pop_front();
        const auto waiting = _waiting.find(job.path);
        const bool removes = waiting != _waiting.end() && waiting->removal == job.number;
        const bool writes = waiting != _waiting.end() && waiting->write == job.number;
        if (!removes && !writes) {
            // Replaced since it was asked for.
            if (_order.empty())
                _jobDone.wakeAll();
            continue;
        }
        QByteArray content;
        std::function<QByteArray()> make;
        if (removes) {
            waiting->removal = 0;
        } else {
            content = std::exchange(waiting->content, QByteArray());
            make = std::exchange(waiting->make, {});
            waiting->write = 0;
        }
        if (!waiting->removal && !waiting->write)
            _waiting.erase(waiting);
        _current = job.path;
        _currentRemoves = removes;
        lock.unlock();
        if (make)
            content = make();
        const bool ok = removes ? removeFile(job.path) : writeFile(job.path, content);
        if (removes) {
            if (!ok)
                emit removeFailed(job.path);
        } else if (ok) {
            emit written(job.path);
        } else {
            // Noted before it is announced, which may be heard at once; a job of the file asked
            // for meanwhile replaces it.
            lock.relock();
            if (!_waiting.contains(job.path))
                _failed.insert(job.path);
            lock.unlock();
            emit writeFailed(job.path);
        }
        lock.relock();
        _current.clear();
        if (ok && !removes)
            ++_written;
        _jobDone.wakeAll();
    }
}

// Not synced: the state only has to outlive the process, which the rename gives, and the data it
// describes is not synced either, so a sync of the state alone never guarded against a power cut.
bool KTrafficStateWriter::writeFile(const QString& path, const QByteArray& content)
{
    QFile temporary(path + TEMPORARY_SUFFIX);
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::Truncate) || temporary.write(content) != content.size()
        || !temporary.flush()) {
        temporary.remove();
        return false;
    }
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        temporary.remove();
        return false;
    }
    return true;
}

bool KTrafficStateWriter::removeFile(const QString& path)
{
    // A write cut short by the end of the program may have left the temporary beside the file.
    QFile::remove(path + TEMPORARY_SUFFIX);
    return !QFile::exists(path) || QFile::remove(path);
}
