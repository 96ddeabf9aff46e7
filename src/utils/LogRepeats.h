#pragma once
// Warnings of one kind that come again and again: what a contact's input can make the client write
// as often as she likes (one line per page of a list she sends, per message, per request). The
// first line of a kind is written; the lines of that kind in the next windowMs are only counted,
// and the window's end writes one line in their place, the last of them with their count; while
// they keep coming, so does one such line per window. A kind is where in the code the line is
// written (file and line), which no contact chooses; for a line from nowhere known (the toolkit's
// own), its category and text. A line about one contact (About) is of a kind of its own for her:
// lines of one place that name different contacts never stand for each other, and a contact is
// one the user took, not a name she makes up. Times are milliseconds of a monotonic clock, given
// by the caller. Not locked: the message handler's lock serialises it.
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
    // The contact of a line about none.
    static constexpr int NO_CONTACT = -1;

    // While one lives, the lines its thread writes are about that contact (her user id); they
    // nest, the innermost holding.
    class About {
    public:
        explicit About(int contact);
        ~About();
        About(const About&) = delete;
        About& operator=(const About&) = delete;
        // The contact the lines of this thread are about now, or NO_CONTACT.
        static int contact();

    private:
        int _outer;
    };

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
    // time text, kept for the summary of the window it opens; `contact` the one it is about.
    bool admit(QtMsgType type, const QMessageLogContext& context, const QString& text, qint64 nowMs,
               const QString& time, int contact = NO_CONTACT);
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

    static QByteArray keyOf(const QMessageLogContext& context, const QString& text, int contact);
    void forgetEnded(qint64 nowMs);

    QHash<QByteArray, Kind> _kinds;
};
} // namespace utils
