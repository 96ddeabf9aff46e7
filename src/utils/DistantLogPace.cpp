/*
 * Keeps a credit in milliseconds that grows with the clock and pays for requests, beside a tally
 * of the lines not sent.
 */
#include "utils/DistantLogPace.h"

#include <algorithm>

namespace utils {
qint64 DistantLogPace::creditAt(qint64 nowMs) const
{
    const qint64 most = BURST * requestMs;
    if (_at < 0)
        return most;
    // A clock that steps back adds nothing. With requestMs 1000, a credit of 400 grows to 1000
    // after 600 ms.
    return std::min(most, _credit + std::max<qint64>(0, nowMs - _at));
}

bool DistantLogPace::take(qint64 nowMs)
{
    _credit = creditAt(nowMs);
    _at = nowMs;
    if (_credit < requestMs)
        return false;
    _credit -= requestMs;
    return true;
}

qint64 DistantLogPace::untilFree(qint64 nowMs) const
{
    return std::max<qint64>(0, requestMs - creditAt(nowMs));
}

void DistantLogPace::notSent(int severity)
{
    ++_unsent;
    _unsentSeverity = std::max(_unsentSeverity, severity);
}

void DistantLogPace::countSent()
{
    _unsent = 0;
    _unsentSeverity = 0;
}
} // namespace utils
