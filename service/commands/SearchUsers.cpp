// "SearchUsers": profiles of users, one by "id", or by "name" (exact, or alike with
// "like" YES) a page at a time from "offset". Fields are child elements of "userdetails".
#include "AnswerDocument.h"
#include "CommandTable.h"

namespace standin::commands {
namespace {
constexpr int PAGE_SIZE = 20;

// How the account stands to the one who searches, as a record tag.
QString relation(Store& store, qint64 me, const Account& account)
{
    if (account.id == me)
        return QStringLiteral("me");
    const std::optional<Contact> contact = store.contact(me, account.id);
    return contact ? contact->tag : QString();
}

void writeDetails(AnswerDocument& answer, Store& store, qint64 me, const Account& account)
{
    QDomElement details = answer.addElement(answer.root(), QStringLiteral("userdetails"));
    auto field = [&](const char* name, const QString& value) {
        answer.addTextElement(details, QLatin1String(name), value);
    };
    field("id", QString::number(account.id));
    field("name", account.name);
    field("gender", account.gender);
    field("exdirectory", QStringLiteral("NO"));
    field("showinnews", QStringLiteral("NO"));
    field("type", relation(store, me, account));
    field("avatar", QString::number(account.avatar));
    field("lastconnection", account.lastConnection);
    field("usersince", account.creationDate.toString(Qt::ISODate));
    field("contactsnb", QString::number(store.contacts(account.id).size()));
    // A user's e-mail address is told to that user only.
    if (account.id == me)
        field("email", account.email);
}
} // namespace

Answer searchUsers(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const Form& form = request.form;
    QList<Account> found;
    if (form.contains(QStringLiteral("id"))) {
        if (const std::optional<Account> account = request.store.accountById(form.value(QStringLiteral("id")).toLongLong()))
            found << *account;
    } else {
        const bool like = form.value(QStringLiteral("like")) == QLatin1String("YES");
        found = request.store.searchAccounts(form.value(QStringLiteral("name")).trimmed(), like,
            form.value(QStringLiteral("offset")).toInt(), PAGE_SIZE);
    }
    const int format = user->account.format;
    if (found.isEmpty())
        return statusAnswer(QStringLiteral("SEARCH_EMPTY"), format);
    AnswerDocument answer(format, QStringLiteral("OK"));
    for (const Account& account : found)
        writeDetails(answer, request.store, user->account.id, account);
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
