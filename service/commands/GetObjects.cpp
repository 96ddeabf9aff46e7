// "GetObjects": the current records of the objects named by the arrays "types" and "ids";
// the pair (UNKNOWN, 0) asks for everything the signed-in user sees.
#include "AnswerDocument.h"
#include "CommandTable.h"
#include "ObjectAnswers.h"
#include "Records.h"

namespace standin::commands {
namespace {
void writeEverything(AnswerDocument& answer, Store& store, const SignedIn& user)
{
    writeUserRecord(answer, store, user, user.account.id);
    for (const Group& group : store.groups(user.account.id))
        records::writeGroup(answer, answer.root(), group);
    for (const Contact& contact : store.contacts(user.account.id))
        records::writeContact(answer, answer.root(), store, user.account.id, contact);
}
} // namespace

Answer getObjects(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const std::optional<QList<ObjectRef>> refs = objectRefs(request.form);
    if (!refs)
        return badRequest();
    AnswerDocument answer(user->account.format, QStringLiteral("OK"));
    for (const auto& [type, id] : *refs) {
        if (type == QLatin1String("UNKNOWN") && id == 0)
            writeEverything(answer, request.store, *user);
        else if (type == QLatin1String("USER") || type == QLatin1String("INVITEME"))
            writeUserRecord(answer, request.store, *user, id);
        else if (type == QLatin1String("GROUP"))
            writeGroupRecord(answer, request.store, *user, id);
        else if (type == QLatin1String("CHATMESSAGE"))
            records::writeNotFound(answer, answer.root(), QStringLiteral("chatmessagenotfound"), id);
    }
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
