// "CloseNetwork": signs the session out; its session id is no longer accepted afterwards.
#include "CommandTable.h"

namespace standin::commands {
Answer closeNetwork(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    request.store.deleteSession(request.form.value(QStringLiteral("sid")));
    return statusAnswer(QStringLiteral("OK"), user->account.format);
}
} // namespace standin::commands
