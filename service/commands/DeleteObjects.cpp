// "DeleteObjects": takes users off the signed-in user's circle (blocking them with "banish"),
// deletes his groups and the chat messages kept for him; the answer shows each outcome as the
// object's new record (a chat message, kept or not, as not found).
#include "CommandTable.h"
#include "ObjectAnswers.h"
#include "Records.h"

namespace standin::commands {
Answer deleteObjects(const CommandRequest& request)
{
    const bool banish = request.form.value(QStringLiteral("banish")) == QLatin1String("YES");
    return objectsCommand(request, [&](AnswerDocument& answer, const SignedIn& user, const ObjectRef& object) {
        const qint64 me = user.account.id;
        if (object.type == QLatin1String("USER") && object.id != me) {
            const bool done = banish ? request.store.banUser(me, object.id) : request.store.deleteLink(me, object.id);
            if (!done)
                return QStringLiteral("USER_NOT_FOUND");
            writeUserRecord(answer, request.store, user, object.id);
            return QString();
        }
        if (object.type == QLatin1String("CHATMESSAGE")) {
            request.store.deleteChatMessage(me, object.id);
            records::writeNotFound(answer, answer.root(), QStringLiteral("chatmessagenotfound"), object.id);
            return QString();
        }
        if (object.type == QLatin1String("GROUP") && request.store.deleteGroup(me, object.id)) {
            writeGroupRecord(answer, request.store, user, object.id);
            return QString();
        }
        return QStringLiteral("NOT_FOUND");
    });
}
} // namespace standin::commands
