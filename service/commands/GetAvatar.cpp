// "GetAvatar": the picture of a user (by id or by user name) or of a group, with its version;
// asked before sign-in too, by the sign-in dialog. A group is one user's own category: its
// picture is served to that user's sessions only, and looks like no picture to anyone else.
// Fields are always child elements.
#include "AnswerDocument.h"
#include "CommandTable.h"

namespace standin::commands {
namespace {
bool ownGroup(const CommandRequest& request, qint64 groupId)
{
    const std::optional<Session> session = request.store.session(request.form.value(QStringLiteral("sid")));
    return session && request.store.group(session->userId, groupId).has_value();
}
} // namespace

Answer getAvatar(const CommandRequest& request)
{
    const Form& form = request.form;
    const QString type = form.value(QStringLiteral("type"));
    bool ok = false;
    const qint64 id = form.value(QStringLiteral("id")).toLongLong(&ok);
    std::optional<Account> account;
    if (type == QLatin1String("USER"))
        account = form.contains(QStringLiteral("u")) ? request.store.accountByName(form.value(QStringLiteral("u")))
                                                    : request.store.accountById(id);
    else if (type != QLatin1String("GROUP") || !ok)
        return badRequest();
    if (type == QLatin1String("USER") && !account)
        return statusAnswer(QStringLiteral("USER_NOT_FOUND"));
    const qint64 objectId = account ? account->id : id;
    std::optional<Store::Avatar> avatar;
    if (account || ownGroup(request, id))
        avatar = request.store.avatar(type, objectId);
    AnswerDocument answer(1, QStringLiteral("OK"));
    QDomElement root = answer.root();
    answer.addTextElement(root, QStringLiteral("name"), account ? account->name : QString());
    answer.addTextElement(root, QStringLiteral("gender"), account ? account->gender : QString());
    answer.addTextElement(root, QStringLiteral("id"), QString::number(objectId));
    answer.addTextElement(root, QStringLiteral("version"), QString::number(avatar ? avatar->version : 0));
    if (avatar) {
        answer.addTextElement(root, QStringLiteral("format"), avatar->format);
        answer.addTextElement(root, QStringLiteral("data"), QString::fromLatin1(avatar->data.toBase64()));
    }
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
