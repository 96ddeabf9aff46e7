// "CreateGroup" and "ModifyGroup": a group of the signed-in user with its name and invitation
// pass (empty for none). The answer holds the group's record; a new group's id comes first in
// "idcreated". A group that is gone answers with its "not found" record.
#include "CommandTable.h"
#include "ObjectAnswers.h"
#include "Validation.h"

namespace standin::commands {
namespace {
struct GroupTexts {
    QString name;
    QString password;
};

// The name and pass of the request, or the refusal to answer with.
std::optional<GroupTexts> groupTexts(const CommandRequest& request, const SignedIn& user, qint64 groupId, Answer* refusal)
{
    const GroupTexts texts {request.form.value(QStringLiteral("name")).trimmed(),
        request.form.value(QStringLiteral("password"))};
    const int format = user.account.format;
    if (!texts.password.isEmpty() && !validation::isGroupPassword(texts.password))
        *refusal = badRequest();
    else if (!validation::isGroupName(texts.name))
        *refusal = statusAnswer(QStringLiteral("INVALID_NAME"), format);
    else if (const std::optional<Group> other = request.store.groupByName(user.account.id, texts.name);
             other && other->id != groupId)
        *refusal = statusAnswer(QStringLiteral("GROUP_ALREADY_EXISTS"), format);
    else
        return texts;
    return std::nullopt;
}
} // namespace

Answer createGroup(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    if (request.form.value(QStringLiteral("type")) != QLatin1String("CATEGORY"))
        return badRequest();
    const std::optional<GroupTexts> texts = groupTexts(request, *user, -1, &refusal);
    if (!texts)
        return refusal;
    const std::optional<qint64> id = request.store.createGroup(user->account.id, texts->name, texts->password);
    if (!id)
        return statusAnswer(QStringLiteral("SERVER_ERROR"), user->account.format, 500);
    AnswerDocument answer(user->account.format, QStringLiteral("OK"));
    answer.addTextElement(answer.root(), QStringLiteral("idcreated"), QString::number(*id));
    writeGroupRecord(answer, request.store, *user, *id);
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}

Answer modifyGroup(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    bool ok = false;
    const qint64 id = request.form.value(QStringLiteral("id")).toLongLong(&ok);
    if (!ok)
        return badRequest();
    // The default group is the client's own: it has no name and no pass at the service.
    if (id == 0)
        return statusAnswer(QStringLiteral("INVALID_NAME"), user->account.format);
    AnswerDocument answer(user->account.format, QStringLiteral("OK"));
    if (request.store.group(user->account.id, id)) {
        const std::optional<GroupTexts> texts = groupTexts(request, *user, id, &refusal);
        if (!texts)
            return refusal;
        const qint64 me = user->account.id;
        if (!request.store.setGroupText(me, id, "name", texts->name)
            || !request.store.setGroupText(me, id, "password", texts->password))
            return statusAnswer(QStringLiteral("SERVER_ERROR"), user->account.format, 500);
    }
    writeGroupRecord(answer, request.store, *user, id);
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
