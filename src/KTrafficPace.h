#pragma once
// The floor of progress a transfer must keep to hold what it took (a push its room in a folder's
// quota, an upload its slot): PACE_BYTES within stallMs. Below it, the contact's client hangs,
// reads nothing, or trickles a few bytes now and then to keep the transfer alive.
#include <QElapsedTimer>
#include <QtGlobal>

class KTrafficPace {
public:
    // Tests shorten it.
    static constexpr int STALL_MS = 30 * 1000;
    static inline int stallMs = STALL_MS;
    // About 1 KiB/s: far below any link people move files over, or a sender's upload limit, far
    // above a trickle.
    static constexpr qint64 PACE_BYTES = 32 * 1024;

    KTrafficPace();

    // The transfer keeps the pace from now on, for stallMs; a hold ends.
    void restart();
    void add(qint64 bytes);
    // Less than PACE_BYTES moved in the last stallMs, or since the pace was restarted; so is a
    // pace never restarted. Time held does not count.
    bool isSlow() const;
    // While held, time does not count against the transfer: it waits for this client (its own
    // speed limit), not for its contact.
    void hold();
    void release();

private:
    // The milliseconds that counted since the clock started: those held left out.
    qint64 countedMs() const;
    // The pace is kept as of now.
    void paced();

    QElapsedTimer _clock;
    // Held before the hold under way, and when that one began on the clock (-1: not held).
    qint64 _heldMs = 0;
    qint64 _heldSince = -1;
    // In counted time: when the pace was restarted or PACE_BYTES last moved within stallMs (-1:
    // never), and when the count of the bytes moved began (-1: not yet).
    qint64 _pacedAt = -1;
    qint64 _countFrom = -1;
    qint64 _counted = 0;
};
