#include "utils/log.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QTime>
#include <atomic>
#include <cstdio>

#include "KMain.h"
#include "config.h"
#include "utils/LogRepeats.h"
#include "utils/logmask.h"

namespace utils {
namespace {
// Framework messages that are noise rather than faults: printed as debug lines, never sent.
const char* const DEMOTED_TEXTS[] = {"QNetwork", "JPEG", "Unsupported marker type", "libpng warning", "OpenType",
                                     "PAC script", "Called attribute on invalid object", "QCollator"};
constexpr int FILE_TAG_WIDTH = 16;

struct Level {
    const char* letters;
    int colour;
};

Level levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return {" D ", 39};
    case QtWarningMsg: return {" W ", 31};
    case QtCriticalMsg: return {" C ", 31};
    case QtFatalMsg: return {" F ", 41};
    case QtInfoMsg: return {" I ", 39};
    }
    return {"", 39};
}

QByteArray colour(int code)
{
    return "\x1b[" + QByteArray::number(code) + 'm';
}

// One line whatever the text holds, on a terminal or in a file or pipe that a terminal may show
// later (`run.sh | tee`): a line break or an escape sequence (a name a contact chose may carry
// one) would break the line or drive the terminal. Each control character becomes a blank, so
// the rest of the text keeps its place.
QByteArray oneLine(const QString& text)
{
    QString plain = text;
    for (QChar& c : plain) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return plain.toUtf8();
}

bool goesToDistantLog(QtMsgType type)
{
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

// Recursive, so that a message raised by the handler itself on the same thread is dropped by the
// flag below instead of dead-locking on the lock.
QRecursiveMutex& handlerMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}
bool handlerRunning = false;

// Warnings and criticals that come again and again are written once a window (LogRepeats), under
// the handler's lock. Fatal messages end the run: each is written.
LogRepeats& logRepeats()
{
    static LogRepeats repeats;
    return repeats;
}
// The summaries' timer runs, or is asked for, on the main thread.
bool logRepeatsTimed = false;
// The run's end took the summaries left: lines are no more counted.
bool logRepeatsOver = false;

bool mayRepeat(QtMsgType type)
{
    return type == QtWarningMsg || type == QtCriticalMsg;
}

qint64 logClockMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

QString logTime()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// The line that stands for the lines of a kind that were only counted, written as they would have
// been, with its own time.
void writeSummary(const LogRepeats::Summary& summary, const QString& time)
{
    const QMessageLogContext context(summary.file.isEmpty() ? nullptr : summary.file.constData(), summary.line,
                                     summary.function.isEmpty() ? nullptr : summary.function.constData(),
                                     summary.category.constData());
    const QString text = QStringLiteral("%1 (the last of %2 such lines since %3)")
                             .arg(summary.text, QString::number(summary.count), summary.since);
    const QString tag = logFileTag(context.file);
    messageHandlerDistantlog(summary.type, context, text, time, tag);
    messageHandlerCout(summary.type, context, text, time, tag);
}

void timeLogRepeats();

// On the main thread, at a window's end: its summary, then the timer for the next.
void writeDueSummaries()
{
    {
        QMutexLocker lock(&handlerMutex());
        handlerRunning = true;
        const QString time = logTime();
        for (const LogRepeats::Summary& summary : logRepeats().due(logClockMs(), time))
            writeSummary(summary, time);
        handlerRunning = false;
    }
    timeLogRepeats();
}

void timeLogRepeats()
{
    qint64 wait = -1;
    {
        QMutexLocker lock(&handlerMutex());
        wait = App ? logRepeats().nextDue(logClockMs()) : -1;
        logRepeatsTimed = wait >= 0;
    }
    if (wait >= 0)
        QTimer::singleShot(int(wait), App, &writeDueSummaries);
}
} // namespace

void msgHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker lock(&handlerMutex());
    if (handlerRunning)
        return;
    handlerRunning = true;
    messageHandlerImplementation(type, context, text);
    handlerRunning = false;
}

void writeRepeatedLinesLeft()
{
    QMutexLocker lock(&handlerMutex());
    handlerRunning = true;
    const QString time = logTime();
    logRepeatsOver = true;
    for (const LogRepeats::Summary& summary : logRepeats().takeAll())
        writeSummary(summary, time);
    handlerRunning = false;
}

void messageHandlerImplementation(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Whoever wrote the message (the toolkit too: a link it could not open, with the session id
    // in it), no secret leaves through the console or the remote log.
    const QString safe = maskSecretsInText(text);
    const QtMsgType effective = demotedType(type, safe);
    const QString time = logTime();
    // Once the run is ending, no window ends: each line is written.
    if (App && !logRepeatsOver && mayRepeat(effective)
        && !logRepeats().admit(effective, context, safe, logClockMs(), time, LogRepeats::About::contact())) {
        // Counted: the window's end writes it, on the main thread, which any thread may ask for.
        if (!logRepeatsTimed) {
            logRepeatsTimed = true;
            QMetaObject::invokeMethod(App, &timeLogRepeats, Qt::QueuedConnection);
        }
        return;
    }
    const QString tag = logFileTag(context.file);
    messageHandlerDistantlog(effective, context, safe, time, tag);
    messageHandlerCout(effective, context, safe, time, tag);
}

void messageHandlerDistantlog(QtMsgType type, const QMessageLogContext& context, const QString& text,
                              const QString& time, const QString&)
{
    // Messages after the application object is gone have nowhere to be sent from.
    if (goesToDistantLog(type) && App)
        emit App->distantLog(distantLogLine(context, text, time), int(type));
}

void messageHandlerCout(QtMsgType type, const QMessageLogContext& context, const QString& text,
                        const QString& time, const QString& fileTag)
{
    const QByteArray line = consoleLine(type, context, text, time, fileTag);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QtMsgType demotedType(QtMsgType type, const QString& text)
{
    for (const char* demoted : DEMOTED_TEXTS) {
        if (text.contains(QLatin1String(demoted)))
            return QtDebugMsg;
    }
    return type;
}

QString logFileTag(const char* file)
{
    const QString path = QString::fromUtf8(file);
    const qsizetype src = path.lastIndexOf(QLatin1String("src/"));
    if (src < 1)
        return path;
    const QString name = path.mid(src + 4);
    return name.left(name.size() - 4).left(FILE_TAG_WIDTH).leftJustified(FILE_TAG_WIDTH, u' ');
}

QByteArray consoleLine(QtMsgType type, const QMessageLogContext& context, const QString& text,
                       const QString& time, const QString& fileTag)
{
    const Level level = levelOf(type);
    QByteArray line = colour(level.colour) + time.toUtf8() + level.letters;
    if (context.function) {
        line += fileTag.toUtf8() + colour(32) + ' ' + context.category + colour(level.colour) + '\t' + colour(34)
              + oneLine(text) + colour(90) + "\t[context: " + context.file + ':' + QByteArray::number(context.line)
              + ' ' + context.function + ']';
    } else {
        line += "[QT]" + QByteArray(FILE_TAG_WIDTH - 4, ' ') + colour(32) + ' ' + context.category
              + colour(level.colour) + '\t' + oneLine(text);
    }
    return line + colour(49) + colour(39) + '\n';
}

QString distantLogLine(const QMessageLogContext& context, const QString& text, const QString& time)
{
    const QChar tab = u'\t';
    QString line = QStringLiteral("QUILLMESH") + tab + time + tab + QString::fromUtf8(context.category) + tab + text;
    if (context.function) {
        line += tab + QString::fromUtf8(context.file) + u':' + QString::number(context.line) + tab
              + QString::fromUtf8(context.function);
    }
    return line;
}

bool isBuild64Bit()
{
    static const bool is64 = QSysInfo::buildCpuArchitecture().contains(QLatin1String("64"));
    return is64;
}

QString userAgent()
{
    return QStringLiteral("quillmesh-") + config::VERSION + (isBuild64Bit() ? QStringLiteral("-x64/") : QStringLiteral("-x86/"))
         + QSysInfo::prettyProductName();
}

void warnOncePerRun(const QLoggingCategory& category, const char* what, const QString& text)
{
    static QMutex mutex;
    static QSet<QByteArray> said;
    {
        const QMutexLocker lock(&mutex);
        if (said.contains(what))
            return;
        said.insert(what);
    }
    QMessageLogger().warning(category).noquote() << text;
}

namespace {
QtMessageHandler outerHandler = nullptr;
std::atomic<Qt::HANDLE> quietThread = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg && QThread::currentThreadId() == quietThread.load()) {
        const QLoggingCategory category(context.category ? context.category : "default");
        if (!category.isDebugEnabled())
            return;
        type = QtDebugMsg;
    }
    outerHandler(type, context, text);
}
} // namespace

void asDebugMessages(const std::function<void()>& work)
{
    quietThread = QThread::currentThreadId();
    outerHandler = qInstallMessageHandler(quietHandler);
    work();
    qInstallMessageHandler(outerHandler);
    quietThread = nullptr;
}
} // namespace utils
