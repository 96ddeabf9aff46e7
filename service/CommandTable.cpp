#include "CommandTable.h"

#include "AnswerDocument.h"

namespace standin {
const QHash<QString, CommandHandler>& commandTable()
{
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

std::optional<SignedIn> signedIn(const CommandRequest& request, Answer* refusal)
{
    const std::optional<Session> session = request.store.session(request.form.value(QStringLiteral("sid")));
    const std::optional<Account> account = session ? request.store.accountById(session->userId) : std::nullopt;
    if (!account) {
        *refusal = statusAnswer(QStringLiteral("SID_NOT_FOUND"));
        return std::nullopt;
    }
    return SignedIn {*session, *account, request.relays.isEmpty() ? nullptr : &request.relays.first()};
}
} // namespace standin
