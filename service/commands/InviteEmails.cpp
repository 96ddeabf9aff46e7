// "InviteEmails": the signed-in user invites people who have no account, by e-mail: each address
// gets an e-mail with the message.
#include "CommandTable.h"
#include "Validation.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_ADDRESSES = 20;
constexpr qsizetype MAX_MESSAGE = 1024;
} // namespace

Answer inviteEmails(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const QStringList addresses = request.form.array(QStringLiteral("emails"));
    const QString message = request.form.value(QStringLiteral("message")).trimmed();
    if (message.size() > MAX_MESSAGE)
        return badRequest();
    const int format = user->account.format;
    // No address, too many, or one that is none: the list is refused whole.
    bool valid = !addresses.isEmpty() && addresses.size() <= MAX_ADDRESSES;
    for (const QString& address : addresses)
        valid = valid && validation::isEmailAddress(address);
    if (!valid)
        return statusAnswer(QStringLiteral("TOO_MUCH_EMAILS"), format);
    for (const QString& address : addresses) {
        if (!request.store.recordMail(user->account.id, address, QStringLiteral("invitation"), message))
            return statusAnswer(QStringLiteral("SERVER_ERROR"), format, 500);
    }
    return statusAnswer(QStringLiteral("OK"), format);
}
} // namespace standin::commands
