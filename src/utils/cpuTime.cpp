/*
 * Joins the thread clock's seconds and nanoseconds into one 64-bit count.
 */
#include "utils/cpuTime.h"

#include <ctime>

namespace utils {
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace utils
