#include "KTrafficStateWriter.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <cstdio>

#include "utils/log.h"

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
    const QMutexLocker lock(&_mutex);
    if (!_states.contains(path))
        _order.append(path);
    _states.insert(path, content);
    _jobsWaiting.wakeOne();
}

bool KTrafficStateWriter::remove(const QString& path)
{
    {
        QMutexLocker lock(&_mutex);
        _states.remove(path);
        while (_writing == path)
            _allDone.wait(&_mutex);
    }
    // A write cut short by the end of the program may have left the temporary beside the file.
    QFile::remove(path + TEMPORARY_SUFFIX);
    return !QFile::exists(path) || QFile::remove(path);
}

void KTrafficStateWriter::flush()
{
    QMutexLocker lock(&_mutex);
    while (!_order.isEmpty() || !_writing.isEmpty())
        _allDone.wait(&_mutex);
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
        while (_order.isEmpty() && !_stopping)
            _jobsWaiting.wait(&_mutex);
        if (_order.isEmpty())
            return;
        const QString path = _order.takeFirst();
        const auto state = _states.constFind(path);
        if (state == _states.cend()) {
            if (_order.isEmpty())
                _allDone.wakeAll();
            continue;
        }
        const QByteArray content = *state;
        _states.erase(state);
        _writing = path;
        lock.unlock();
        const bool ok = writeFile(path, content);
        if (ok)
            emit written(path);
        else
            emit writeFailed(path);
        lock.relock();
        _writing.clear();
        if (ok)
            ++_written;
        _allDone.wakeAll();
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
