/*
 * Thins out repeated log lines by keeping, for each kind, a time window and the last line counted
 * in it. admit() lets the line that opens a window through and counts the ones that follow;
 * nextDue() tells how long until due() has a summary to give, and takeAll() empties the table.
 * About keeps a contact per thread, which admit() does not look up itself: it takes the contact as
 * an argument.
 */
#include "utils/LogRepeats.h"

#include <QMessageLogContext>
#include <algorithm>

namespace utils {
namespace {
thread_local int logLinesAboutContact = LogRepeats::NO_CONTACT;
} // namespace

LogRepeats::About::About(int contact)
    : _outer(logLinesAboutContact)
{
    // The previous value is kept in the object, so scopes must end in reverse order of their
    // creation, as locals do.
    logLinesAboutContact = contact;
}

LogRepeats::About::~About()
{
    logLinesAboutContact = _outer;
}

int LogRepeats::About::contact()
{
    return logLinesAboutContact;
}

QByteArray LogRepeats::keyOf(const QMessageLogContext& context, const QString& text, int contact)
{
    // The contact first, ended by a character no number holds.
    const QByteArray about = QByteArray::number(contact) + '\x1f';
    if (context.file && *context.file)
        return about + context.file + ':' + QByteArray::number(context.line);
    return about + (context.category ? context.category : "") + '\t' + text.toUtf8();
}

bool LogRepeats::admit(QtMsgType type, const QMessageLogContext& context, const QString& text, qint64 nowMs,
                       const QString& time, int contact)
{
    const QByteArray key = keyOf(context, text, contact);
    auto found = _kinds.find(key);
    // With windowMs 60000, a window opened at 1000 ends at 61000. A line at 61000 opens a new one
    // if none was counted; otherwise it is counted too, until due() hands out the summary.
    if (found == _kinds.end() || (found->windowEnd <= nowMs && found->last.count == 0)) {
        if (found == _kinds.end() && _kinds.size() >= MAX_KINDS) {
            forgetEnded(nowMs);
            if (_kinds.size() >= MAX_KINDS)
                return true;
        }
        Kind& kind = _kinds[key];
        kind.windowEnd = nowMs + windowMs;
        kind.last = Summary{};
        kind.last.since = time;
        return true;
    }
    Summary& last = found->last;
    // The kind's source is the same for each of its lines: copied once a window.
    if (last.count == 0) {
        // The context holds plain pointers; the copies let the summary outlive this call.
        last.file = context.file;
        last.line = context.line;
        last.function = context.function;
        last.category = context.category;
    }
    last.type = type;
    last.text = text;
    ++last.count;
    return false;
}

QList<LogRepeats::Summary> LogRepeats::due(qint64 nowMs, const QString& time)
{
    QList<Summary> summaries;
    for (auto it = _kinds.begin(); it != _kinds.end();) {
        if (it->windowEnd > nowMs) {
            ++it;
            continue;
        }
        if (it->last.count == 0) {
            it = _kinds.erase(it);
            continue;
        }
        summaries.append(it->last);
        // Zero is enough to restart: admit() overwrites the old source and text with the next
        // counted line.
        it->last.count = 0;
        it->last.since = time;
        it->windowEnd = nowMs + windowMs;
        ++it;
    }
    return summaries;
}

qint64 LogRepeats::nextDue(qint64 nowMs) const
{
    qint64 next = -1;
    for (const Kind& kind : _kinds) {
        if (kind.last.count > 0) {
            const qint64 wait = std::max<qint64>(0, kind.windowEnd - nowMs);
            next = next < 0 ? wait : std::min(next, wait);
        }
    }
    return next;
}

QList<LogRepeats::Summary> LogRepeats::takeAll()
{
    QList<Summary> summaries;
    for (const Kind& kind : std::as_const(_kinds)) {
        if (kind.last.count > 0)
            summaries.append(kind.last);
    }
    _kinds.clear();
    return summaries;
}

void LogRepeats::forgetEnded(qint64 nowMs)
{
    _kinds.removeIf([nowMs](const auto& entry) { return entry.value().windowEnd <= nowMs && entry.value().last.count == 0; });
}
} // namespace utils
