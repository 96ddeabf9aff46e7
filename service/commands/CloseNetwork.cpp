// "CloseNetwork": signs the session out, keeping the transfer totals the client reports; its
// session id is no longer accepted afterwards.
#include "CommandTable.h"

namespace standin::commands {
Answer closeNetwork(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const Form& form = request.form;
    const SignOutReport report {form.value(QStringLiteral("direct")), form.value(QStringLiteral("dwnlSize")),
        form.value(QStringLiteral("uplSize")), form.value(QStringLiteral("uplSpeed")),
        form.value(QStringLiteral("dwnlSpeed"))};
    if (!request.store.recordSignOut(user->session, report))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), user->account.format, 500);
    request.store.deleteSession(form.value(QStringLiteral("sid")));
    return statusAnswer(QStringLiteral("OK"), user->account.format);
}
} // namespace standin::commands
