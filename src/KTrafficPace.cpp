/*
 * Measures a transfer's progress on a clock that stands still while held: add() moves the pace
 * mark when enough bytes gather within one stretch, and isSlow() compares that mark with the
 * counted time.
 */
#include "KTrafficPace.h"

KTrafficPace::KTrafficPace()
{
    _clock.start();
}

qint64 KTrafficPace::countedMs() const
{
    const qint64 now = _clock.elapsed();
    return now - _heldMs - (_heldSince < 0 ? 0 : now - _heldSince);
}

void KTrafficPace::restart()
{
    release();
    paced();
}

void KTrafficPace::paced()
{
    _pacedAt = countedMs();
    _countFrom = _pacedAt;
    _counted = 0;
}

void KTrafficPace::add(qint64 bytes)
{
    const qint64 now = countedMs();
    // A stretch that ran out loses its bytes: with 30 s, 20 KiB at 0 s and 20 more at 31 s count
    // as 20.
    if (_countFrom < 0 || now - _countFrom >= stallMs) {
        _countFrom = now;
        _counted = 0;
    }
    _counted += bytes;
    if (_counted >= PACE_BYTES)
        paced();
}

bool KTrafficPace::isSlow() const
{
    return _pacedAt < 0 || countedMs() - _pacedAt >= stallMs;
}

void KTrafficPace::hold()
{
    if (_heldSince < 0)
        _heldSince = _clock.elapsed();
}

void KTrafficPace::release()
{
    if (_heldSince < 0)
        return;
    _heldMs += _clock.elapsed() - _heldSince;
    _heldSince = -1;
}
