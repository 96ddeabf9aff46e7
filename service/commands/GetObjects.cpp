// "GetObjects": the current records of the objects named by the arrays "types" and "ids";
// the pair (UNKNOWN, 0) asks for everything the signed-in user sees.
#include "AnswerDocument.h"
#include "CommandTable.h"
#include "ObjectAnswers.h"
#include "Records.h"

namespace standin::commands {
namespace {
// Appends to one answer the user's own record, then his groups, then his contacts: with 2 groups
// and 3 contacts, 6 records.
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
    return objectsCommand(request, [&request](AnswerDocument& answer, const SignedIn& user, const ObjectRef& ref) {
        // Both halves must hold: UNKNOWN with another id matches no branch below and adds nothing.
        if (ref.type == QLatin1String("UNKNOWN") && ref.id == 0)
            writeEverything(answer, request.store, user);
        else if (ref.type == QLatin1String("USER") || ref.type == QLatin1String("INVITEME"))
            writeUserRecord(answer, request.store, user, ref.id);
        else if (ref.type == QLatin1String("GROUP"))
            writeGroupRecord(answer, request.store, user, ref.id);
        else if (ref.type == QLatin1String("CHATMESSAGE"))
            records::writeNotFound(answer, answer.root(), QStringLiteral("chatmessagenotfound"), ref.id);
        // Each branch ends here, so a type not listed above adds no record and gets no status text
        // of its own, whereas deleteObjects answers such a type with "NOT_FOUND". Chat messages
        // are reported as not found without asking the store.
        return QString();
    });
}
} // namespace standin::commands
