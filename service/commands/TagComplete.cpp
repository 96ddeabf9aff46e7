// "tagcomplete": hashtags of any user that begin with what the signed-in user is typing.
#include "AnswerDocument.h"
#include "CommandTable.h"
#include "Validation.h"

namespace standin::commands {
namespace {
constexpr int MAX_PROPOSALS = 20;
}

Answer tagComplete(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const QString typed = request.form.value(QStringLiteral("tag"));
    const QString text = typed.startsWith(u'#') ? typed.mid(1) : typed;
    AnswerDocument answer(user->account.format, QStringLiteral("OK"));
    // What cannot begin a tag finds none.
    if (validation::isTag(text)) {
        for (const QString& tag : request.store.tagsStartingWith(text, MAX_PROPOSALS))
            answer.addTextElement(answer.root(), QStringLiteral("tag"), tag);
    }
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
