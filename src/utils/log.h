#pragma once
// Logging categories. Each including unit gets its own copies (internal linkage) with the same
// names; every level is enabled. The command category is "cmd " with a trailing blank so that
// every category name is four characters wide on the console.
#include <QLoggingCategory>
#include <QString>
#include <functional>

namespace utils::log {
static const QLoggingCategory connection("conn", QtDebugMsg);
static const QLoggingCategory send("send", QtDebugMsg);
static const QLoggingCategory recieved("recv", QtDebugMsg);
static const QLoggingCategory notify("noti", QtDebugMsg);
static const QLoggingCategory command("cmd ", QtDebugMsg);
static const QLoggingCategory user("user", QtDebugMsg);
static const QLoggingCategory tunnel("tunn", QtDebugMsg);
static const QLoggingCategory action("actn", QtDebugMsg);
static const QLoggingCategory debug("debg", QtDebugMsg);
} // namespace utils::log

// Version of the chat-history header, read when a chat history is loaded.
static const QString CHAT_HISTORY_VERSION = QStringLiteral("1.0.2");

class QMessageLogContext;

// The one message handler, installed by the application object. It prints every message as one
// coloured console line that carries its source (file, category, function), and hands warnings and
// worse to the remote log, with any secret in it masked.
namespace utils {
void msgHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);
void messageHandlerImplementation(QtMsgType type, const QMessageLogContext& context, const QString& text);
// At the end of the run: the lines of a kind still only counted are said with their count, and
// from then on each line is written as it comes, since no window ends any more.
void writeRepeatedLinesLeft();
void messageHandlerDistantlog(QtMsgType type, const QMessageLogContext& context, const QString& text,
                              const QString& time, const QString& fileTag);
void messageHandlerCout(QtMsgType type, const QMessageLogContext& context, const QString& text,
                        const QString& time, const QString& fileTag);

// The pieces of a log line, kept apart so that the line formats can be checked on their own.
QtMsgType demotedType(QtMsgType type, const QString& text);
QString logFileTag(const char* file);
QByteArray consoleLine(QtMsgType type, const QMessageLogContext& context, const QString& text,
                       const QString& time, const QString& fileTag);
QString distantLogLine(const QMessageLogContext& context, const QString& text, const QString& time);

// User-Agent of the remote-log requests.
QString userAgent();
bool isBuild64Bit();

// Says that a part of the desktop cannot be used (the credential store, the sound output) in one
// short warning line without the source context, which tells the user nothing; only the first time
// in a run for each `what`, so that a machine without it is not told at every use. The detail goes
// to the caller's debug messages.
void warnOncePerRun(const QLoggingCategory& category, const char* what, const QString& text);
// Runs `work` with the warnings that the libraries raise on this thread meanwhile turned into
// debug messages of their category, shown only where that category's debug messages are: for a
// library's own complaints about a missing part of the desktop, which the caller says once. It puts
// a handler of its own in place for the time: one call at a time, none nested.
void asDebugMessages(const std::function<void()>& work);
} // namespace utils
