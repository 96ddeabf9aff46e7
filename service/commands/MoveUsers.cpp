// "MoveUsers": puts contacts into a group ("dest"), copied or moved from where each was taken
// ("sources"), or takes them out of their group ("dest" -1); answered with the users' records.
#include "CommandTable.h"
#include "ObjectAnswers.h"

namespace standin::commands {
Answer moveUsers(const CommandRequest& request)
{
    const QStringList sources = request.form.array(QStringLiteral("sources"));
    bool ok = false;
    const qint64 dest = request.form.value(QStringLiteral("dest")).toLongLong(&ok);
    if (!ok || sources.size() != request.form.array(QStringLiteral("ids")).size())
        return badRequest();
    const bool copy = request.form.value(QStringLiteral("copy")) == QLatin1String("YES");
    qsizetype index = 0;
    return objectsCommand(request, [&](AnswerDocument& answer, const SignedIn& user, const ObjectRef& object) {
        const qint64 me = user.account.id;
        // A source that is no group of the owner (a fixed user set) has nobody to take out.
        const qint64 source = sources.at(index++).toLongLong();
        const std::optional<Contact> contact = request.store.contact(me, object.id);
        if (object.type != QLatin1String("USER") || !contact || contact->tag != QLatin1String("accepteduser"))
            return QStringLiteral("USER_NOT_FOUND");
        if (dest != -1 && !request.store.group(me, dest))
            return QStringLiteral("GROUP_NOT_FOUND");
        if (dest != -1)
            request.store.addMemberById(me, dest, object.id);
        if (dest == -1 || (!copy && source != dest))
            request.store.removeMember(me, source, object.id);
        writeUserRecord(answer, request.store, user, object.id);
        return QString();
    });
}
} // namespace standin::commands
