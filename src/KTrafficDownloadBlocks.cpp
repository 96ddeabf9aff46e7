/*
 * Records the received ranges of a download in a map from start to exclusive end, and works out
 * from it the offset a busy source reads next. _blocksSize is the sum of the range lengths, so
 * each change to the map must adjust it by the same number of bytes. The choice of offset stores
 * nothing: it is worked out anew from the map and the other busy sources' offsets, so stripes
 * shift when the number of busy sources changes.
 */
#include "KTrafficDownloadBlocks.h"

#include <QList>

#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "utils/assert_log.h"

KTrafficDownloadBlocks::KTrafficDownloadBlocks(KTrafficDownloadFile* download)
    : _download(download)
{
}

KTrafficDownloadBlocks::~KTrafficDownloadBlocks() = default;

void KTrafficDownloadBlocks::setBlocks(const QMap<qint64, qint64>& blocks)
{
    _blocks.clear();
    _blocksSize = 0;
    qint64 previousEnd = 0;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it) {
        // Keys come in ascending order, so comparing with the last kept end is enough; starting at
        // 0 also drops negative starts. From 0-100, 50-200 and 200-300 the middle one goes,
        // leaving 200 bytes.
        if (it.key() < previousEnd || it.value() <= it.key())
            continue;
        _blocks.insert(it.key(), it.value());
        _blocksSize += it.value() - it.key();
        previousEnd = it.value();
    }
}

bool KTrafficDownloadBlocks::isComplete(qint64 size) const
{
    if (size < 0)
        return false;
    qint64 covered = 0;
    // Stops at the first gap: 0-100 and 120-250 cover only 100 bytes from the start. A size of 0
    // is complete even without ranges.
    for (auto it = _blocks.cbegin(); it != _blocks.cend() && it.key() <= covered; ++it)
        covered = qMax(covered, it.value());
    return covered >= size;
}

// Walks the ranges in order to the first that decides about start. With 0-100 and 300-400
// recorded, 100-350 gives 300, 50-150 gives 0 as byte 50 is present, and 150-200 gives 200 as a
// range of its own. Recording a block that does not fit whole is logged, so callers probe with
// test true and trim first.
qint64 KTrafficDownloadBlocks::addBlock(qint64 start, qint64 end, bool test)
{
    ASSERT_LOG(end > start && start >= 0 && end <= download()->size());
    for (auto it = _blocks.begin(); it != _blocks.end(); ++it) {
        const qint64 a = it.key();
        const qint64 c = it.value();
        // Earlier ranges all end before start, so the new bytes run up to this range or to the end
        // of the block.
        if (a > start) {
            const qint64 limit = qMin(a, end);
            if (test)
                return limit;
            if (limit < end)
                ASSERT_LOG(test);
            _blocks.insert(start, limit);
            _blocksSize += limit - start;
            return limit;
        }
        if (c >= end || (start < c && c < end)) {
            if (!test)
                ASSERT_LOG(test);
            return 0;
        }
        if (c == start) {
            auto next = std::next(it);
            if (next != _blocks.end() && next.key() == start) {
                if (!test)
                    ASSERT_LOG(test);
                return 0;
            }
            const qint64 limit = (next != _blocks.end() && next.key() < end) ? next.key() : end;
            if (test)
                return limit;
            if (limit < end)
                ASSERT_LOG(test);
            // The range ending at start grows in place; it may now touch the next one, which stays
            // separate.
            it.value() = limit;
            _blocksSize += limit - c;
            return limit;
        }
    }
    if (test)
        return end;
    _blocks.insert(start, end);
    _blocksSize += end - start;
    return end;
}

qint64 KTrafficDownloadBlocks::removeRange(qint64 start, qint64 end)
{
    qint64 removed = 0;
    auto it = _blocks.upperBound(start);
    // The range before may begin at or before start and still reach past it, so it is cut as well.
    if (it != _blocks.begin() && std::prev(it).value() > start)
        --it;
    while (it != _blocks.end() && it.key() < end) {
        const qint64 a = it.key();
        const qint64 b = it.value();
        it = _blocks.erase(it);
        // What sticks out on either side is put back: removing 20-50 from 0-100 leaves 0-20 and
        // 50-100, and counts 30.
        if (a < start)
            _blocks.insert(a, start);
        if (b > end)
            _blocks.insert(end, b);
        removed += qMin(b, end) - qMax(a, start);
    }
    _blocksSize -= removed;
    return removed;
}

qint64 KTrafficDownloadBlocks::blockToDownloadForSource(const KTrafficDownloadSource* source) const
{
    ASSERT_LOG(source->isBusy());
    QList<qint64> taken;
    qsizetype me = -1;
    for (const KTrafficDownloadSource* other : _download->sources()) {
        // The rank of this source is the number of busy sources listed before it.
        if (other == source)
            me = taken.size();
        else if (other->isBusy())
            taken.append(other->offset());
    }
    ASSERT_LOG(me >= 0);
    if (me < 0)
        me = taken.size();
    const qint64 size = _download->size();
    const qint64 n = taken.size() + 1;
    // A file smaller than the number of sources is read from its start by all of them, and its
    // stripes are one byte long.
    if (_blocks.isEmpty())
        return size / n == 0 ? 0 : me * qMin(size / n, MAX_STRIPE);
    const qint64 stripe = qMax<qint64>(1, qMin(size / n, MAX_STRIPE));
    // Stripes go round the busy sources in turn: with three sources and stripes of 100, rank 0
    // owns 0-100, 300-400 and so on.
    auto owner = [&](qint64 offset) { return (offset / stripe) % n; };
    qint64 firstStart = -1;
    qint64 firstLength = 0;
    bool firstTaken = true;
    // Returns an offset this source owns in the hole of length l at p, or -1. It also remembers a
    // fallback: the first hole whose start nobody reads or, until one is found, the first hole of
    // all.
    auto visitHole = [&](qint64 p, qint64 l) -> qint64 {
        if (!taken.contains(p)) {
            if (owner(p) == me)
                return p;
            if (firstTaken) {
                firstStart = p;
                firstLength = l;
                firstTaken = false;
            }
        } else if (firstLength == 0 && firstTaken) {
            firstStart = p;
            firstLength = l;
        }
        // Checks each stripe border inside the hole: with stripes of 100, three sources and the
        // hole 250-600, rank 0 gets 300.
        for (qint64 b = (p / stripe + 1) * stripe; b < p + l; b += stripe) {
            if (owner(b) == me && !taken.contains(b))
                return b;
        }
        return -1;
    };
    qint64 position = 0;
    for (auto it = _blocks.cbegin(); it != _blocks.cend(); ++it) {
        if (it.key() > position) {
            const qint64 found = visitHole(position, qMin(it.key(), size) - position);
            if (found >= 0)
                return found;
        }
        position = qMax(position, it.value());
    }
    if (position < size) {
        const qint64 found = visitHole(position, size - position);
        if (found >= 0)
            return found;
    }
    // Without a hole every byte is here: no source should be asking.
    ASSERT_LOG_AS(firstStart >= 0 && firstStart < download()->size(), "firststart >= 0 && firststart < download()->size()");
    // No stripe of its own is left, so it takes over the first hole nobody has started.
    if (!firstTaken)
        return firstStart;
    // Other sources are at the start of every hole, so the first is split: 600-900 among three
    // gives rank 2 offset 800. Without a hole this yields -1.
    return firstStart + (firstLength / n) * me;
}
