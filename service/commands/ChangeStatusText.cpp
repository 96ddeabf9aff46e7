// "ChangeStatusText": the signed-in user's status message ("id" his own), or his notes on one
// of his contacts. The answer is the status alone.
#include "CommandTable.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_TEXT = 256;
}

Answer changeStatusText(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    bool ok = false;
    const qint64 id = request.form.value(QStringLiteral("id")).toLongLong(&ok);
    const QString text = request.form.value(QStringLiteral("text")).trimmed();
    if (!ok || text.size() > MAX_TEXT)
        return badRequest();
    const int format = user->account.format;
    const bool changed = id == user->account.id
        ? request.store.setStatusText(id, text)
        : request.store.setLinkText(user->account.id, id, "comments", text);
    return statusAnswer(changed ? QStringLiteral("OK") : QStringLiteral("USER_NOT_FOUND"), format);
}
} // namespace standin::commands
