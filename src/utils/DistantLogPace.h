#pragma once
// How often the client calls the remote log: at most one request a second on average, and up to
// BURST at once after a quiet while, whoever makes the client warn and however often. A line past
// that is counted, not sent, and the count goes to the remote log as one line of its own once a
// request is free again. Times are milliseconds of a monotonic clock, given by the caller.
#include <QtGlobal>

namespace utils {
class DistantLogPace {
public:
    static constexpr int BURST = 10;
    static constexpr qint64 REQUEST_MS = 1000;
    // Tests shorten it; 0 sets no pace.
    static inline qint64 requestMs = REQUEST_MS;

    // Whether a request may go at `nowMs`; when it may, it is taken.
    bool take(qint64 nowMs);
    // Milliseconds until a request may go (0: now).
    qint64 untilFree(qint64 nowMs) const;

    // A line that was not sent, and its severity.
    void notSent(int severity);
    // The lines not sent since the last count went, and the gravest of their severities.
    qint64 unsent() const { return _unsent; }
    int unsentSeverity() const { return _unsentSeverity; }
    // Their count went.
    void countSent();

private:
    // Requests that may go, in milliseconds of the average pace: one request costs requestMs, and
    // BURST of them are the most it holds (all of it before the first request).
    qint64 creditAt(qint64 nowMs) const;

    qint64 _credit = 0;
    qint64 _at = -1;
    qint64 _unsent = 0;
    int _unsentSeverity = 0;
};
} // namespace utils
