// "ModifyGroupPassword": the invitation pass of one of the signed-in user's groups.
#include "CommandTable.h"
#include "ObjectAnswers.h"
#include "Validation.h"

namespace standin::commands {
Answer modifyGroupPassword(const CommandRequest& request)
{
    // Read once, outside the lambda: the same pass goes to whichever groups the request names.
    const QString password = request.form.value(QStringLiteral("password"));
    return objectsCommand(request, [&](AnswerDocument& answer, const SignedIn& user, const ObjectRef& object) {
        if (object.type != QLatin1String("GROUP") || !request.store.group(user.account.id, object.id))
            return QStringLiteral("GROUP_NOT_FOUND");
        // The rule needs at least one character, so an empty pass is refused here; modifyGroup is
        // the command that accepts one, to leave a group without a pass.
        if (!validation::isGroupPassword(password))
            return QStringLiteral("INVALID_PASSWORD");
        request.store.setGroupText(user.account.id, object.id, "password", password);
        writeGroupRecord(answer, request.store, user, object.id);
        return QString();
    });
}
} // namespace standin::commands
