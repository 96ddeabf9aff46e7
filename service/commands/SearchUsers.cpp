// "SearchUsers": profiles of users, one by "id", or by "name" (a user name, or "#" and a
// hashtag; exact, or alike with "like" YES) with filters, a page at a time from "offset". A page
// holds one record more than the client lists, which tells it that more can be asked for. Fields
// are child elements of "userdetails"; what is private (addresses, notifications, the directory
// choices) is told to the user himself only.
#include "AnswerDocument.h"
#include "CommandTable.h"

namespace standin::commands {
namespace {
constexpr int PAGE_SIZE = 51;
constexpr qsizetype MAX_TEXT = 64;

// How the account stands to the one who searches, as a record tag.
QString relation(Store& store, qint64 me, const Account& account)
{
    if (account.id == me)
        return QStringLiteral("me");
    const std::optional<Contact> contact = store.contact(me, account.id);
    return contact ? contact->tag : QString();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

void writeDetails(AnswerDocument& answer, Store& store, qint64 me, const Account& account)
{
    const Profile profile = store.profile(account.id);
    const bool own = account.id == me;
    QDomElement details = answer.addElement(answer.root(), QStringLiteral("userdetails"));
    auto field = [&](const char* name, const QString& value) {
        answer.addTextElement(details, QLatin1String(name), value);
    };
    field("id", QString::number(account.id));
    field("name", account.name);
    field("gender", account.gender);
    field("type", relation(store, me, account));
    field("avatar", QString::number(account.avatar));
    for (const QString& tag : profile.tags)
        field("tag", tag);
    field("description", profile.description);
    field("fullname", profile.fullName);
    field("birthdate", profile.birthDate.toString(Qt::ISODate));
    field("country", profile.country);
    field("lastconnection", account.lastConnection);
    field("usersince", account.creationDate.toString(Qt::ISODate));
    field("version", profile.version);
    field("contactsnb", QString::number(store.acceptedCount(account.id)));
    field("contactslimit", QString::number(profile.contactsLimit));
    if (!own)
        return;
    field("exdirectory", yesNo(profile.exDirectory));
    field("showinnews", yesNo(profile.showInNews));
    field("email", account.email);
    field("nextemail", profile.nextEmail);
    for (auto it = profile.notifications.cbegin(); it != profile.notifications.cend(); ++it) {
        QDomElement notification = answer.addElement(details, QStringLiteral("notification"));
        answer.addTextElement(notification, QStringLiteral("type"), it.key());
        answer.addTextElement(notification, QStringLiteral("ways"), it.value());
    }
}

// A profile by id is told to its owner, to the users he has to do with, and to anyone when it
// is listed in the directory.
std::optional<Account> visibleAccount(Store& store, qint64 me, qint64 id)
{
    const std::optional<Account> account = store.accountById(id);
    if (!account || account->id == me || store.contact(me, id) || store.contact(id, me)
        || !store.profile(id).exDirectory)
        return account;
    return std::nullopt;
}
} // namespace

Answer searchUsers(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const Form& form = request.form;
    const int format = user->account.format;
    const qint64 me = user->account.id;
    QList<Account> found;
    AccountSearch search;
    if (form.contains(QStringLiteral("id"))) {
        if (const std::optional<Account> account = visibleAccount(request.store, me, form.value(QStringLiteral("id")).toLongLong()))
            found << *account;
        else
            return statusAnswer(QStringLiteral("USER_NOT_FOUND"), format);
    } else {
        search.text = form.value(QStringLiteral("name")).trimmed();
        search.like = form.value(QStringLiteral("like")) == QLatin1String("YES");
        search.community = form.value(QStringLiteral("searchcommunity"));
        search.language = form.value(QStringLiteral("searchlg"));
        search.recentOnly = form.value(QStringLiteral("searchaccess")) == QLatin1String("YES");
        search.offset = form.value(QStringLiteral("offset")).toInt();
        search.limit = PAGE_SIZE;
        if (search.text.size() > MAX_TEXT || search.community.size() > MAX_TEXT || search.language.size() > MAX_TEXT)
            return badRequest();
        found = request.store.searchAccounts(search);
    }
    // Past the first page, nothing more is told as "no further user".
    if (found.isEmpty())
        return statusAnswer(search.offset > 0 ? QStringLiteral("USER_NOT_FOUND") : QStringLiteral("SEARCH_EMPTY"), format);
    AnswerDocument answer(format, QStringLiteral("OK"));
    for (const Account& account : found)
        writeDetails(answer, request.store, me, account);
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
