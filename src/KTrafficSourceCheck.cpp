#include "KTrafficSourceCheck.h"

#include <QRandomGenerator>
#include <algorithm>

void KTrafficSourceCheck::written(const KTrafficDownloadSource* source, qint64 offset, qint64 length)
{
    if (length <= 0)
        return;
    Further& further = _further[source];
    addRange(further.all, offset, offset + length);
    // A window is one stretch: bytes written elsewhere start another.
    if (further.open >= 0 && further.windows.value(further.open).end != offset)
        close(source, further);
    if (further.open < 0) {
        further.open = _nextWindow++;
        further.windows.insert(further.open, Window{offset, offset});
    }
    Window& window = further.windows[further.open];
    window.end = offset + length;
    if (window.end - window.start >= WINDOW_BYTES)
        close(source, further);
}

void KTrafficSourceCheck::runEnded(const KTrafficDownloadSource* source)
{
    const auto found = _further.find(source);
    if (found != _further.end())
        close(source, *found);
}

void KTrafficSourceCheck::allRunsEnded()
{
    for (auto it = _further.begin(); it != _further.end(); ++it)
        close(it.key(), *it);
}

void KTrafficSourceCheck::close(const KTrafficDownloadSource* source, Further& further)
{
    if (further.open < 0)
        return;
    const int id = std::exchange(further.open, -1);
    const Window window = further.windows.value(id);
    if (window.end <= window.start) {
        further.windows.remove(id);
        return;
    }
    // The sample is the window's part of SAMPLE_BYTES from a byte drawn among the window's bytes
    // and the SAMPLE_BYTES - 1 before it: each byte of the window then lies in it for exactly
    // SAMPLE_BYTES of the draws, its first bytes as often as any other, so the source gains nothing
    // by placing forged bytes where the window starts or ends. Drawn from the system's source once
    // the bytes are sent: whatever its blocks, nothing the source chose or saw tells it which bytes
    // are read again. Windows never share a byte, so neither do their samples' offsets.
    const qint64 draws = window.end - window.start + SAMPLE_BYTES - 1;
    const qint64 drawn = window.start - (SAMPLE_BYTES - 1) + qint64(QRandomGenerator::system()->bounded(quint32(draws)));
    const qint64 offset = qMax(drawn, window.start);
    _waiting.insert(offset, {source, offset, qMin(drawn + SAMPLE_BYTES, window.end) - offset, id});
}

QList<qint64> KTrafficSourceCheck::ask(int count)
{
    QList<qint64> offsets;
    while (!_waiting.isEmpty() && offsets.size() < count) {
        const Sample sample = _waiting.take(_waiting.firstKey());
        _asked.insert(sample.offset, sample);
        offsets.append(sample.offset);
    }
    return offsets;
}

std::optional<KTrafficSourceCheck::Sample> KTrafficSourceCheck::asked(qint64 offset) const
{
    const auto found = _asked.constFind(offset);
    if (found == _asked.cend())
        return std::nullopt;
    return *found;
}

void KTrafficSourceCheck::unanswered()
{
    for (const Sample& sample : std::as_const(_asked))
        _waiting.insert(sample.offset, sample);
    _asked.clear();
}

void KTrafficSourceCheck::matched(qint64 offset, qint64 length)
{
    const Sample sample = _asked.take(offset);
    if (!sample.source)
        return;
    if (length < sample.length) {
        _waiting.insert(offset + length, {sample.source, offset + length, sample.length - length, sample.window});
        return;
    }
    const auto further = _further.find(sample.source);
    if (further != _further.end())
        further->windows.remove(sample.window);
}

QMap<qint64, qint64> KTrafficSourceCheck::drop(const KTrafficDownloadSource* source)
{
    const auto ofSource = [source](const Sample& sample) { return sample.source == source; };
    _waiting.removeIf([&](const auto& entry) { return ofSource(entry.value()); });
    _asked.removeIf([&](const auto& entry) { return ofSource(entry.value()); });
    return _further.take(source).all;
}

QMap<qint64, qint64> KTrafficSourceCheck::unchecked() const
{
    QMap<qint64, qint64> ranges;
    for (const Further& further : _further) {
        for (const Window& window : further.windows)
            addRange(ranges, window.start, window.end);
    }
    return ranges;
}

bool KTrafficSourceCheck::settled() const
{
    return _waiting.isEmpty() && _asked.isEmpty()
        && std::all_of(_further.cbegin(), _further.cend(), [](const Further& further) { return further.windows.isEmpty(); });
}

void KTrafficSourceCheck::addRange(QMap<qint64, qint64>& ranges, qint64 start, qint64 end)
{
    auto it = ranges.upperBound(start);
    if (it != ranges.begin()) {
        const auto before = std::prev(it);
        if (before.value() >= start) {
            start = before.key();
            end = std::max(end, before.value());
            it = ranges.erase(before);
        }
    }
    while (it != ranges.end() && it.key() <= end) {
        end = std::max(end, it.value());
        it = ranges.erase(it);
    }
    ranges.insert(start, end);
}

QMap<qint64, qint64> KTrafficSourceCheck::without(const QMap<qint64, qint64>& ranges, const QMap<qint64, qint64>& removed)
{
    if (removed.isEmpty())
        return ranges;
    QMap<qint64, qint64> kept;
    for (auto range = ranges.cbegin(); range != ranges.cend(); ++range) {
        qint64 from = range.key();
        auto cut = removed.upperBound(from);
        if (cut != removed.cbegin() && std::prev(cut).value() > from)
            --cut;
        for (; cut != removed.cend() && cut.key() < range.value(); ++cut) {
            if (cut.key() > from)
                kept.insert(from, cut.key());
            from = std::max(from, cut.value());
        }
        if (from < range.value())
            kept.insert(from, range.value());
    }
    return kept;
}
