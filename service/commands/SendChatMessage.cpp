// "SendChatMessage": keeps a chat message for each of its recipients (the sender himself, for his
// other devices, or one of his accepted contacts) until a recipient's device fetches and deletes
// it. Recipients that are neither are passed over. A recipient who has as much kept for him as
// his sign-in answer may carry does not get it: the answer names him in an "objecterror" record
// (error "MAX_HIM") and its status is "AUTOFORMATTED", so that the sender is told the message
// was not delivered rather than taking it as kept.
#include "AnswerDocument.h"
#include "CommandTable.h"
#include "Validation.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_RECIPIENTS = 256;
constexpr qsizetype MAX_TEXT = 65536;

bool mayReceive(Store& store, qint64 senderId, qint64 recipientId)
{
    if (recipientId == senderId)
        return true;
    const std::optional<Contact> contact = store.contact(senderId, recipientId);
    return contact && contact->tag == QLatin1String("accepteduser");
}

Answer notKeptFor(const QList<qint64>& recipients, int format)
{
    AnswerDocument answer(format, QStringLiteral("AUTOFORMATTED"));
    answer.addMessage(QStringLiteral("Message not delivered"),
                      QStringLiteral("Too many messages are waiting for this contact: this one was not kept."));
    QDomElement root = answer.root();
    for (const qint64 id : recipients) {
        QDomElement record = answer.addElement(root, QStringLiteral("objecterror"));
        answer.setField(record, QStringLiteral("type"), QStringLiteral("USER"));
        answer.setField(record, QStringLiteral("id"), QString::number(id));
        answer.setField(record, QStringLiteral("error"), QStringLiteral("MAX_HIM"));
    }
    return Answer {200, answer.toBytes(), QStringLiteral("AUTOFORMATTED")};
}
} // namespace

Answer sendChatMessage(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const QStringList ids = request.form.array(QStringLiteral("ids"));
    ChatMessage message;
    message.senderId = user->account.id;
    message.messageId = request.form.value(QStringLiteral("messageId"));
    message.isPublic = request.form.value(QStringLiteral("isPublic")) == QLatin1String("true");
    message.text = request.form.value(QStringLiteral("text"));
    message.html = request.form.value(QStringLiteral("html"));
    message.created = QDateTime::currentDateTimeUtc();
    if (ids.isEmpty() || ids.size() > MAX_RECIPIENTS || !validation::isUlid(message.messageId)
        || message.text.size() > MAX_TEXT || message.html.size() > MAX_TEXT)
        return badRequest();
    const qint64 characters = message.messageId.size() + message.text.size() + message.html.size();
    QList<qint64> full;
    for (const QString& text : ids) {
        bool ok = false;
        const qint64 recipientId = text.toLongLong(&ok);
        if (!ok || !mayReceive(request.store, message.senderId, recipientId))
            continue;
        const Store::Kept kept = request.store.keptChatMessages(recipientId);
        if (kept.count >= Store::MAX_KEPT_CHAT_MESSAGES
            || kept.characters + characters > Store::MAX_KEPT_CHAT_CHARACTERS) {
            qInfo("chat message of user %lld not kept for user %lld: too much kept already", message.senderId,
                recipientId);
            full << recipientId;
        } else {
            request.store.addChatMessage(recipientId, message);
        }
    }
    if (!full.isEmpty())
        return notKeptFor(full, user->account.format);
    return statusAnswer(QStringLiteral("OK"), user->account.format);
}
} // namespace standin::commands
