#pragma once
// Records the messages logged, from any thread, while it lives, with what their console line is
// made of; the handler before it gets the messages again afterwards.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

class MessageRecorder {
public:
    struct Message {
        QtMsgType type = QtDebugMsg;
        QByteArray category;
        // Whether the line shows the place in the code it came from.
        bool context = false;
        QString text;
    };

    MessageRecorder();
    ~MessageRecorder();

    QList<Message> messages() const;
    // The warnings and worse: what the program's terminal shows.
    QList<Message> warnings() const;

private:
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
};
