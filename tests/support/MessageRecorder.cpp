/*
 * Appends what Qt logs to the live recorder's list, found through a static pointer because a
 * message handler is a plain function. One mutex guards that pointer and another the list;
 * record() takes them in that order.
 */
#include "MessageRecorder.h"

#include <QMutexLocker>

namespace {
MessageRecorder* s_recorder = nullptr;
QMutex* s_recorderMutex()
{
    static QMutex mutex;
    return &mutex;
}
} // namespace

MessageRecorder::MessageRecorder()
{
    const QMutexLocker lock(s_recorderMutex());
    s_recorder = this;
    m_previous = qInstallMessageHandler(&MessageRecorder::record);
}

MessageRecorder::~MessageRecorder()
{
    // A record() call on another thread waits here, then finds a null pointer instead of a
    // destroyed recorder.
    const QMutexLocker lock(s_recorderMutex());
    qInstallMessageHandler(m_previous);
    s_recorder = nullptr;
}

void MessageRecorder::record(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QMutexLocker lock(s_recorderMutex());
    if (!s_recorder)
        return;
    const QMutexLocker own(&s_recorder->m_mutex);
    s_recorder->m_messages.append({type, QByteArray(context.category), context.function != nullptr, text});
}

QList<MessageRecorder::Message> MessageRecorder::messages() const
{
    const QMutexLocker lock(&m_mutex);
    return m_messages;
}

QList<MessageRecorder::Message> MessageRecorder::warnings() const
{
    QList<Message> shown;
    for (const Message& message : messages()) {
        // Compared by name, since QtInfoMsg has the highest number in Qt's enum.
        if (message.type != QtDebugMsg && message.type != QtInfoMsg)
            shown.append(message);
    }
    return shown;
}
