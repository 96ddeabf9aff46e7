// "changepassword": the signed-in user's new password, proven by the digest of the current one.
#include <QRegularExpression>

#include "CommandTable.h"
#include "Validation.h"

namespace standin::commands {
Answer changePassword(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    static const QRegularExpression digestForm(QStringLiteral("^[0-9a-f]{32}\\z"));
    const Form& form = request.form;
    const QString digest = form.value(QStringLiteral("currentpassword"));
    const QString password = form.value(QStringLiteral("newpassword"));
    if (!digestForm.match(digest).hasMatch() || !validation::isChangedPassword(password))
        return badRequest();
    const int format = user->account.format;
    if (form.value(QStringLiteral("id")) != QString::number(user->account.id))
        return statusAnswer(QStringLiteral("USER_NOT_FOUND"), format);
    // A session taken over must not become a way round the guard on sign-ins.
    if (std::optional<Answer> refusal = refusedPassword(request, user->account.id, format,
            [&] { return request.store.checkPasswordDigest(user->account.id, digest); }))
        return *refusal;
    if (!request.store.setPassword(user->account.id, password))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), format, 500);
    return statusAnswer(QStringLiteral("OK"), format);
}
} // namespace standin::commands
