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

    // The transfer keeps the pace from now on, for stallMs.
    void restart();
    void add(qint64 bytes);
    // Less than PACE_BYTES moved in the last stallMs, or since the pace was restarted; so is a
    // pace never restarted.
    bool isSlow() const;

private:
    // Since the pace was restarted or PACE_BYTES last moved within stallMs.
    QElapsedTimer _sincePace;
    // The bytes moved since the count began, at most stallMs ago.
    QElapsedTimer _sinceCount;
    qint64 _counted = 0;
};
