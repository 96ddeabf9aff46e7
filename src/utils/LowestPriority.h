#pragma once
// Background walks of my shares run at the lowest thread priority. Pool threads are reused by
// other tasks, which must not inherit it, so the priority is given back when the walk returns.
#include <QThread>

namespace utils {
class LowestPriority {
public:
    LowestPriority()
        : _before(QThread::currentThread()->priority())
    {
        QThread::currentThread()->setPriority(QThread::LowestPriority);
    }
    ~LowestPriority()
    {
        // A pool thread reports no priority of its own until one is set: give it the normal one.
        QThread::currentThread()->setPriority(_before == QThread::InheritPriority ? QThread::NormalPriority : _before);
    }
    LowestPriority(const LowestPriority&) = delete;
    LowestPriority& operator=(const LowestPriority&) = delete;

private:
    QThread::Priority _before;
};
} // namespace utils
