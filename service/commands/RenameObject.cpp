// "RenameObject": a contact's surname or a group's name, answered with the changed record.
#include "CommandTable.h"
#include "ObjectAnswers.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_NAME = 64;
}

Answer renameObject(const CommandRequest& request)
{
    const QString name = request.form.value(QStringLiteral("name")).trimmed();
    if (name.size() > MAX_NAME)
        return badRequest();
    return objectsCommand(request, [&](AnswerDocument& answer, const SignedIn& user, const ObjectRef& object) {
        const qint64 me = user.account.id;
        if (object.type == QLatin1String("USER")) {
            if (!request.store.setLinkText(me, object.id, "surname", name))
                return QStringLiteral("USER_NOT_FOUND");
            writeUserRecord(answer, request.store, user, object.id);
            return QString();
        }
        if (object.type != QLatin1String("GROUP") || !request.store.group(me, object.id))
            return QStringLiteral("NOT_FOUND");
        if (name.isEmpty())
            return QStringLiteral("INVALID_NAME");
        // Group names are unique per owner: the store refuses a second one.
        if (!request.store.setGroupText(me, object.id, "name", name))
            return QStringLiteral("GROUP_ALREADY_EXISTS");
        writeGroupRecord(answer, request.store, user, object.id);
        return QString();
    });
}
} // namespace standin::commands
