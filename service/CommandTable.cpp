/*
 * Maps command names to their handlers and holds the steps that handlers share: building short
 * answers, checking passwords and finding the signed-in account. The two checks report in opposite
 * ways: an empty result from refusedPassword() means go on, while an empty one from signedIn()
 * means stop and return the refusal it filled in.
 */
#include "CommandTable.h"

#include "AnswerDocument.h"

namespace standin {
const QHash<QString, CommandHandler>& commandTable()
{
    // Built once, on the first call, and then shared. Keys are matched exactly, so the name must
    // be lower-cased before the lookup; value() for an unknown name gives a null handler.
    static const QHash<QString, CommandHandler> table = {
        {QStringLiteral("opennetwork"), &commands::openNetwork},
        {QStringLiteral("closenetwork"), &commands::closeNetwork},
        {QStringLiteral("getobjects"), &commands::getObjects},
        {QStringLiteral("changestatustext"), &commands::changeStatusText},
        {QStringLiteral("deleteobjects"), &commands::deleteObjects},
        {QStringLiteral("renameobject"), &commands::renameObject},
        {QStringLiteral("moveusers"), &commands::moveUsers},
        {QStringLiteral("acceptusers"), &commands::acceptUsers},
        {QStringLiteral("refuseusers"), &commands::refuseUsers},
        {QStringLiteral("modifygrouppassword"), &commands::modifyGroupPassword},
        {QStringLiteral("getavatar"), &commands::getAvatar},
        {QStringLiteral("putavatar"), &commands::putAvatar},
        {QStringLiteral("searchusers"), &commands::searchUsers},
        {QStringLiteral("sendchatmessage"), &commands::sendChatMessage},
        {QStringLiteral("createuser"), &commands::createUser},
        {QStringLiteral("changepassword"), &commands::changePassword},
        {QStringLiteral("changeemail"), &commands::changeEmail},
        {QStringLiteral("verifyemail"), &commands::verifyEmail},
        {QStringLiteral("inviteusers"), &commands::inviteUsers},
        {QStringLiteral("inviteemails"), &commands::inviteEmails},
        {QStringLiteral("creategroup"), &commands::createGroup},
        {QStringLiteral("modifygroup"), &commands::modifyGroup},
        {QStringLiteral("changedetails"), &commands::changeDetails},
        {QStringLiteral("tagcomplete"), &commands::tagComplete},
    };
    return table;
}

Answer statusAnswer(const QString& status, int format, int httpStatus)
{
    return Answer {httpStatus, AnswerDocument(format, status).toBytes(), status};
}

void tellRecordChanged(const CommandRequest& request, qint64 userId, qint64 aboutUserId)
{
    if (request.events)
        request.events->recordChanged(userId, aboutUserId);
}

Answer badRequest()
{
    return statusAnswer(QStringLiteral("BAD_REQUEST"), 1, 400);
}

std::optional<Answer> refusedPassword(const CommandRequest& request, qint64 accountId, int format,
                                      const std::function<bool()>& verify)
{
    qint64 retryMs = 0;
    // The guard decides whether `verify` may count at all; retryMs matters only for Locked, the
    // one case that leaves the switch and goes on below.
    switch (request.passwords.check(accountId, request.peer, verify, &retryMs)) {
    case PasswordGuard::Outcome::Right:
        return std::nullopt;
    case PasswordGuard::Outcome::Wrong:
        return statusAnswer(QStringLiteral("WRONG_PASSWORD"), format);
    case PasswordGuard::Outcome::Locked:
        break;
    }
    // Both steps round up, so the wait is never understated: 1 ms gives 1 second, 119001 ms gives
    // 120 seconds and so 2 minutes, and 121 seconds gives 3 minutes.
    const qint64 seconds = (retryMs + 999) / 1000;
    const QString wait = seconds < 120 ? QStringLiteral("%1 seconds").arg(seconds)
                                       : QStringLiteral("%1 minutes").arg((seconds + 59) / 60);
    AnswerDocument answer(format, QStringLiteral("AUTOFORMATTED"));
    answer.addMessage(QStringLiteral("Too many attempts"),
                      QStringLiteral("Too many wrong passwords were given for this account. Try again in %1.").arg(wait));
    return Answer {200, answer.toBytes(), QStringLiteral("AUTOFORMATTED")};
}

std::optional<SignedIn> signedIn(const CommandRequest& request, Answer* refusal)
{
    const std::optional<Session> session = request.store.session(request.form.value(QStringLiteral("sid")));
    // An unknown session and a session whose account is not found end in the same refusal.
    const std::optional<Account> account = session ? request.store.accountById(session->userId) : std::nullopt;
    if (!account) {
        *refusal = statusAnswer(QStringLiteral("SID_NOT_FOUND"));
        return std::nullopt;
    }
    // The session and account are copies, but the relay pointer leads into request.relays, so the
    // result must not outlive the request.
    return SignedIn {*session, *account, request.relays.isEmpty() ? nullptr : &request.relays.first()};
}
} // namespace standin
