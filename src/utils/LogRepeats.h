#pragma once
// Warnings of one kind that come again and again: what a contact's input can make the client write
// as often as she likes (one line per page of a list she sends, per message, per request). The
// first line of a kind is written; the lines of that kind in the next windowMs are only counted,
// and the window's end writes one line in their place, the last of them with their count; while
// they keep coming, so does one such line per window. A kind is where in the code the line is
// written (file and line), which no contact chooses; for a line from nowhere known (the toolkit's
// own), its category and text. Times are milliseconds of a monotonic clock, given by the caller.
// Not locked: the message handler's lock serialises it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

namespace utils {
class LogRepeats {
public:
    static constexpr qint64 WINDOW_MS = 60 * 1000;
    // Tests shorten it.
    static inline qint64 windowMs = WINDOW_MS;
    // Kinds remembered at most: past them a new kind is written, not counted, so that lines of
    // ever new texts cost no memory without end.
    static constexpr int MAX_KINDS = 1024;

    // The line that stands for a window's counted lines: the last of them, with its source.
    struct Summary {
        QtMsgType type = QtWarningMsg;
        QByteArray file;
        int line = 0;
        QByteArray function;
        QByteArray category;
        QString text;
        qint64 count = 0;
        // When the line that opened the window was written, as the caller gave it.
        QString since;
    };

    // Whether the line is to be written now; otherwise it is counted. `time` is the line's own
    // time text, kept for the summary of the window it opens.
    bool admit(QtMsgType type, const QMessageLogContext& context, const QString& text, qint64 nowMs,
               const QString& time);
    // The summaries of the windows ended by now; each opens a window of its own, `time` its time.
    // The kinds whose window ended with nothing counted are forgotten.
    QList<Summary> due(qint64 nowMs, const QString& time);
    // Milliseconds until the next window with lines counted ends (0: ended), or -1 when none has.
    qint64 nextDue(qint64 nowMs) const;

    // Every summary pending, whatever its window: at the end of the run.
    QList<Summary> takeAll();

private:
    struct Kind {
        qint64 windowEnd = 0;
        Summary last;
    };

    static QByteArray keyOf(const QMessageLogContext& context, const QString& text);
    void forgetEnded(qint64 nowMs);

    QHash<QByteArray, Kind> _kinds;
};
} // namespace utils
