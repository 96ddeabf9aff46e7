#pragma once
// Logging categories. Each including unit gets its own copies (internal linkage) with the same
// names; every level is enabled. The command category is "cmd " with a trailing blank so that
// every category name is four characters wide on the console.
#include <QLoggingCategory>
#include <QString>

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
