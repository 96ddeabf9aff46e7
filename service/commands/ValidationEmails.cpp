// "ChangeEmail" and "verifyemail": the validation e-mail of an account's new address. The first
// comes from the sign-in dialog of an account that cannot sign in before its address is
// validated, with the password; the second asks again, signed in, for the address waiting.
#include "CommandTable.h"
#include "Validation.h"

namespace standin::commands {
Answer changeEmail(const CommandRequest& request)
{
    const Form& form = request.form;
    const std::optional<Account> account = request.store.accountByName(form.value(QStringLiteral("u")));
    if (!account)
        return statusAnswer(QStringLiteral("USER_NOT_FOUND"));
    // The password is checked before anything about the account is told.
    if (std::optional<Answer> refusal = refusedPassword(request, account->id, account->format,
            [&] { return request.store.checkPassword(account->id, form.value(QStringLiteral("p"))); }))
        return *refusal;
    if (account->suspended)
        return statusAnswer(QStringLiteral("USER_SUSPENDED"), account->format);
    const QString email = form.value(QStringLiteral("email")).trimmed();
    if (!validation::isEmailAddress(email))
        return statusAnswer(QStringLiteral("TOO_MUCH_EMAILS"), account->format);
    Profile profile = request.store.profile(account->id);
    profile.nextEmail = email;
    if (!request.store.saveProfile(account->id, profile)
        || !request.store.recordMail(account->id, email, QStringLiteral("validation"), QString()))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), account->format, 500);
    return statusAnswer(QStringLiteral("OK"), account->format);
}

Answer verifyEmail(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const int format = user->account.format;
    const QString waiting = request.store.profile(user->account.id).nextEmail;
    if (waiting.isEmpty())
        return statusAnswer(QStringLiteral("USER_HAS_NOT_EMAIL"), format);
    if (!request.store.recordMail(user->account.id, waiting, QStringLiteral("validation"), QString()))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), format, 500);
    return statusAnswer(QStringLiteral("OK"), format);
}
} // namespace standin::commands
