#include "utils/memory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <malloc.h>

namespace utils {
namespace {
// Below this, what is freed is soon taken again: not worth the walk through the free blocks.
constexpr qint64 WORTH_RETURNING = qint64(16) << 20;
qint64 freedSince = 0;
bool returnPlanned = false;
} // namespace

void freed(qint64 bytes)
{
    freedSince += qMax<qint64>(0, bytes);
    if (freedSince < WORTH_RETURNING || returnPlanned || !QCoreApplication::instance())
        return;
    returnPlanned = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            returnPlanned = false;
            freedSince = 0;
            malloc_trim(0);
        },
        Qt::QueuedConnection);
}
} // namespace utils
