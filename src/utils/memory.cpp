#include "utils/memory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <malloc.h>
#include <utility>

namespace utils {
namespace {
// Below this, what is freed is soon taken again: not worth the walk through the free blocks.
constexpr qint64 WORTH_RETURNING = qint64(16) << 20;
// Freed and not taken again since the pages last went back.
qint64 freedSince = 0;
// Something was freed or taken since the last look.
bool changedSinceLook = false;
bool returnPlanned = false;

// The walk through the free blocks takes hundreds of milliseconds on a heap that held a few hundred
// megabytes of listings: it is made off the GUI thread, which meanwhile waits only when it needs
// the part of the allocator being walked. It is made once the listings are quiet: not while they
// are freed in turns, nor while their room is taken again (contacts' listings coming in, which
// would only take the pages back).
void planReturn()
{
    if (returnPlanned || !QCoreApplication::instance())
        return;
    returnPlanned = true;
    QTimer::singleShot(RETURN_DELAY_MS, QCoreApplication::instance(), [] {
        returnPlanned = false;
        if (std::exchange(changedSinceLook, false)) {
            planReturn();
            return;
        }
        if (std::exchange(freedSince, 0) >= WORTH_RETURNING)
            QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
}
} // namespace

// glibc raises the size from which a block gets its own mapping to that of the largest mapped
// block freed, up to 32 MB: the links' read and write buffers, of hundreds of KiB, then come from
// the heap between the small blocks of the listings, and the holes they leave as contacts' lists
// come and go are not all given back. Beside eight contacts who re-send their lists, resident
// memory rose 77 MB in 5 minutes with the listings' own bytes held within their budget, and 4 MB
// with the size kept at its default.
void keepLargeBlocksMapped()
{
    constexpr int MAPPED_FROM = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, MAPPED_FROM);
}

void freed(qint64 bytes)
{
    if (bytes <= 0)
        return;
    freedSince += bytes;
    changedSinceLook = true;
    if (freedSince >= WORTH_RETURNING)
        planReturn();
}

void taken(qint64 bytes)
{
    if (bytes <= 0)
        return;
    freedSince = qMax<qint64>(0, freedSince - bytes);
    changedSinceLook = true;
}
} // namespace utils
