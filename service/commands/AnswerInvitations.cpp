// "AcceptUsers" and "RefuseUsers": the signed-in user's answers to invitations he received,
// with a message, the group accepted users go to, and a block of refused ones ("banish"). The
// sender of a refused invitation sees it refused, with the refusal's message. An acceptance
// that would take either side past its number of contacts is refused for that user alone:
// "MAX_ME" when the signed-in user is full, "MAX_HIM" when the sender is.
#include "CommandTable.h"
#include "ObjectAnswers.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_MESSAGE = 256;

Answer answerInvitations(const CommandRequest& request, bool accept)
{
    const QString message = request.form.value(QStringLiteral("message"));
    const qint64 group = request.form.value(QStringLiteral("group")).toLongLong();
    const bool banish = request.form.value(QStringLiteral("banish")) == QLatin1String("YES");
    if (message.size() > MAX_MESSAGE)
        return badRequest();
    Store& store = request.store;
    return objectsCommand(request, [&](AnswerDocument& answer, const SignedIn& user, const ObjectRef& object) {
        const qint64 me = user.account.id;
        const std::optional<Contact> inviter = store.contact(me, object.id);
        // Received invitations are users; their own type text is taken too.
        const bool isUser = object.type == QLatin1String("USER") || object.type == QLatin1String("INVITEME");
        if (!isUser || !inviter || inviter->tag != QLatin1String("invitemeuser"))
            return QStringLiteral("INVITATION_NOT_FOUND");
        if (accept) {
            if (store.isContactsFull(me))
                return QStringLiteral("MAX_ME");
            if (store.isContactsFull(object.id))
                return QStringLiteral("MAX_HIM");
            store.acceptInvitation(me, object.id);
            if (store.group(me, group))
                store.fileInGroup(me, object.id, group);
        } else {
            store.refuseInvitation(me, object.id, message);
            if (banish)
                store.banUser(me, object.id);
        }
        tellRecordChanged(request, object.id, me);
        writeUserRecord(answer, store, user, object.id);
        return QString();
    });
}
} // namespace

Answer acceptUsers(const CommandRequest& request)
{
    return answerInvitations(request, true);
}

Answer refuseUsers(const CommandRequest& request)
{
    return answerInvitations(request, false);
}
} // namespace standin::commands
