// "GetObjects": the current records of the objects named by the arrays "types" and "ids";
// the pair (UNKNOWN, 0) asks for everything the signed-in user sees.
#include "AnswerDocument.h"
#include "CommandTable.h"
#include "Records.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_OBJECTS = 64;

void writeUser(AnswerDocument& answer, Store& store, const SignedIn& user, qint64 id)
{
    if (id == user.account.id) {
        const std::optional<Device> device = store.device(id, user.session.connectionId);
        records::writeMe(answer, answer.root(), store, user.account, device.value_or(Device {}));
        return;
    }
    const std::optional<Contact> contact = store.contact(user.account.id, id);
    if (contact)
        records::writeContact(answer, answer.root(), store, user.account.id, *contact);
    else
        records::writeNotFound(answer, answer.root(), QStringLiteral("usernotfound"), id);
}

void writeGroup(AnswerDocument& answer, Store& store, const SignedIn& user, qint64 id)
{
    const std::optional<Group> group = store.group(user.account.id, id);
    if (group)
        records::writeGroup(answer, answer.root(), *group);
    else
        records::writeNotFound(answer, answer.root(), QStringLiteral("groupnotfound"), id);
}

void writeEverything(AnswerDocument& answer, Store& store, const SignedIn& user)
{
    writeUser(answer, store, user, user.account.id);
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
    const QStringList types = request.form.array(QStringLiteral("types"));
    const QStringList ids = request.form.array(QStringLiteral("ids"));
    if (types.size() != ids.size() || types.size() > MAX_OBJECTS)
        return badRequest();
    AnswerDocument answer(user->account.format, QStringLiteral("OK"));
    for (qsizetype i = 0; i < types.size(); ++i) {
        bool ok = false;
        const qint64 id = ids.at(i).toLongLong(&ok);
        if (!ok)
            return badRequest();
        const QString& type = types.at(i);
        if (type == QLatin1String("UNKNOWN") && id == 0)
            writeEverything(answer, request.store, *user);
        else if (type == QLatin1String("USER") || type == QLatin1String("INVITEME"))
            writeUser(answer, request.store, *user, id);
        else if (type == QLatin1String("GROUP"))
            writeGroup(answer, request.store, *user, id);
        else if (type == QLatin1String("CHATMESSAGE"))
            records::writeNotFound(answer, answer.root(), QStringLiteral("chatmessagenotfound"), id);
    }
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
