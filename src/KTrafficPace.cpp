#include "KTrafficPace.h"

void KTrafficPace::restart()
{
    _sincePace.start();
    _sinceCount.start();
    _counted = 0;
}

void KTrafficPace::add(qint64 bytes)
{
    if (!_sinceCount.isValid() || _sinceCount.elapsed() >= stallMs) {
        _sinceCount.start();
        _counted = 0;
    }
    _counted += bytes;
    if (_counted >= PACE_BYTES)
        restart();
}

bool KTrafficPace::isSlow() const
{
    return !_sincePace.isValid() || _sincePace.elapsed() >= stallMs;
}
