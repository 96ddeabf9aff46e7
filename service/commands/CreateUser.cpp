// "CreateUser": a new account from the account dialog, before any sign-in. Its address waits
// for validation: the account signs in once the link of the validation e-mail has been followed.
#include "CommandTable.h"
#include "Validation.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_COMMUNITY = 64;
}

Answer createUser(const CommandRequest& request)
{
    const Form& form = request.form;
    const QString name = form.value(QStringLiteral("u"));
    const QString password = form.value(QStringLiteral("p"));
    const QString email = form.value(QStringLiteral("email")).trimmed().toLower();
    const QString community = form.value(QStringLiteral("community"));
    if (!validation::isNewAccountPassword(password) || community.size() > MAX_COMMUNITY)
        return badRequest();
    if (!validation::isUserName(name))
        return statusAnswer(QStringLiteral("INVALID_NAME"));
    if (request.store.accountByName(name))
        return statusAnswer(QStringLiteral("USER_ALREADY_EXISTS"));
    if (!validation::isEmailAddress(email))
        return statusAnswer(QStringLiteral("TOO_MUCH_EMAILS"));
    Account account;
    account.name = name;
    Profile profile;
    profile.nextEmail = email;
    profile.community = community;
    if (form.value(QStringLiteral("mailing")) == QLatin1String("YES"))
        profile.notifications.insert(QStringLiteral("QUILLMESH_NEWS"), QStringLiteral("EMAIL"));
    const std::optional<qint64> id = request.store.addAccount(account, password, profile);
    if (!id || !request.store.recordMail(*id, email, QStringLiteral("validation"), QString()))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), 1, 500);
    return statusAnswer(QStringLiteral("OK"), account.format);
}
} // namespace standin::commands
