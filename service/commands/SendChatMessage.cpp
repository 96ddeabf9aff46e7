// "SendChatMessage": keeps a chat message for each of its recipients (the sender himself, for his
// other devices, or one of his accepted contacts) until a recipient's device fetches and deletes
// it. Recipients that are neither are passed over, and so are those who have as much kept for
// them as their sign-in answer may carry.
#include "CommandTable.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_RECIPIENTS = 256;
constexpr qsizetype MAX_TEXT = 65536;
// What is kept for one recipient, and so what his sign-in answer carries of it.
constexpr int MAX_KEPT = 200;
constexpr qint64 MAX_KEPT_CHARACTERS = 1024 * 1024;

bool mayReceive(Store& store, qint64 senderId, qint64 recipientId)
{
    if (recipientId == senderId)
        return true;
    const std::optional<Contact> contact = store.contact(senderId, recipientId);
    return contact && contact->tag == QLatin1String("accepteduser");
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
    if (ids.isEmpty() || ids.size() > MAX_RECIPIENTS || message.text.size() > MAX_TEXT || message.html.size() > MAX_TEXT)
        return badRequest();
    for (const QString& text : ids) {
        bool ok = false;
        const qint64 recipientId = text.toLongLong(&ok);
        if (!ok || !mayReceive(request.store, message.senderId, recipientId))
            continue;
        const Store::Kept kept = request.store.keptChatMessages(recipientId);
        if (kept.count >= MAX_KEPT || kept.characters + message.text.size() + message.html.size() > MAX_KEPT_CHARACTERS)
            qInfo("chat message of user %lld not kept for user %lld: too much kept already", message.senderId,
                recipientId);
        else
            request.store.addChatMessage(recipientId, message);
    }
    return statusAnswer(QStringLiteral("OK"), user->account.format);
}
} // namespace standin::commands
