// "AcceptUsers" and "RefuseUsers": the signed-in user's answers to invitations he received,
// with a message, the group accepted users go to, and a block of refused ones ("banish").
#include "CommandTable.h"
#include "ObjectAnswers.h"

namespace standin::commands {
namespace {
Answer answerInvitations(const CommandRequest& request, bool accept)
{
    const QString message = request.form.value(QStringLiteral("message"));
    const qint64 group = request.form.value(QStringLiteral("group")).toLongLong();
    const bool banish = request.form.value(QStringLiteral("banish")) == QLatin1String("YES");
    return objectsCommand(request, [&](AnswerDocument& answer, const SignedIn& user, const ObjectRef& object) {
        const qint64 me = user.account.id;
        const std::optional<Contact> inviter = request.store.contact(me, object.id);
        if (object.type != QLatin1String("USER") || !inviter || inviter->tag != QLatin1String("invitemeuser"))
            return QStringLiteral("INVITATION_NOT_FOUND");
        if (accept) {
            request.store.acceptInvitation(me, object.id, message);
            if (group > 0)
                request.store.addMemberById(me, group, object.id);
        } else if (banish) {
            request.store.banUser(me, object.id);
        } else {
            request.store.refuseInvitation(me, object.id);
        }
        writeUserRecord(answer, request.store, user, object.id);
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
