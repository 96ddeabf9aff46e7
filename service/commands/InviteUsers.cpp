// "InviteUsers": the signed-in user invites users by id into one of his groups, with a message.
// An invitation whose message holds the invitation pass of one of the invited user's groups is
// accepted at once into that group. The answer holds each invited user's record; a user who
// already invites the sender gets none (his invitation waits for an answer).
#include "CommandTable.h"
#include "ObjectAnswers.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_INVITED = 64;
constexpr qsizetype MAX_MESSAGE = 255;

// The group of the invited user whose pass the message holds, if accepting is possible.
std::optional<Group> passGroup(Store& store, qint64 invitedId, qint64 senderId, const QString& message)
{
    const std::optional<Contact> link = store.contact(invitedId, senderId);
    if ((link && link->tag == QLatin1String("banneduser")) || store.isContactsFull(invitedId) || store.isContactsFull(senderId))
        return std::nullopt;
    for (const Group& group : store.groups(invitedId)) {
        if (!group.password.isEmpty() && message.contains(group.password))
            return group;
    }
    return std::nullopt;
}
} // namespace

Answer inviteUsers(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const Form& form = request.form;
    const QStringList ids = form.array(QStringLiteral("ids"));
    bool groupOk = false;
    const qint64 group = form.value(QStringLiteral("group")).toLongLong(&groupOk);
    const QString message = form.value(QStringLiteral("message")).simplified();
    if (ids.isEmpty() || ids.size() > MAX_INVITED || !groupOk || message.size() > MAX_MESSAGE)
        return badRequest();
    Store& store = request.store;
    const qint64 me = user->account.id;
    if (store.isContactsFull(me))
        return statusAnswer(QStringLiteral("TOO_MUCH_USERS"), user->account.format);
    // A group that is not the sender's files the invited users nowhere.
    const qint64 filing = store.group(me, group) ? group : 0;
    AnswerDocument answer(user->account.format, QStringLiteral("OK"));
    for (const QString& text : ids) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok || id == me || !store.accountById(id))
            continue;
        const std::optional<Contact> link = store.contact(me, id);
        if (link && link->tag == QLatin1String("invitemeuser"))
            continue;
        if (!link || link->tag != QLatin1String("accepteduser")) {
            const std::optional<Group> theirs = passGroup(store, id, me, message);
            store.invite(me, id, message);
            if (theirs) {
                store.acceptInvitation(id, me);
                store.fileInGroup(id, me, theirs->id);
            }
            store.fileInGroup(me, id, filing);
            tellRecordChanged(request, id, me);
        }
        writeUserRecord(answer, store, *user, id);
    }
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
