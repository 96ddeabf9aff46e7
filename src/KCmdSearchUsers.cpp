/*
 * Asks the service for users and turns the answer into records. Each startCmd first goes through
 * restart(), which deletes the earlier records, then sets its own parameters. run() appends the
 * new records to _users from the worker thread without a lock, so the list may be read or emptied
 * only while no search runs.
 */
#include "KCmdSearchUsers.h"

#include <QDomElement>

#include "KUser.h"
#include "utils/assert_log.h"

namespace {
QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString childText(const QDomElement& element, const char* name)
{
    // A missing child gives an empty text, so numbers read from it become 0 and flags false.
    return element.firstChildElement(QLatin1String(name)).text();
}

QDate childDate(const QDomElement& element, const char* name)
{
    // Keeps the date of a longer stamp: "2024-03-05 14:30:00" is read as 2024-03-05. A missing or
    // malformed date is invalid.
    return QDate::fromString(childText(element, name).left(10), Qt::ISODate);
}

qint32 genderOf(const QString& text)
{
    const QString upper = text.toUpper();
    // Either case is accepted, and any other text is unknown.
    return upper == QLatin1String("M") ? USERGENDER_MALE : upper == QLatin1String("F") ? USERGENDER_FEMALE : USERGENDER_UNKNOWN;
}
} // namespace

_TUserDetails _TUserDetails::fromXml(const QDomElement& element)
{
    _TUserDetails user;
    user.id = childText(element, "id").toInt();
    user.name = childText(element, "name");
    user.gender = genderOf(childText(element, "gender"));
    user.exDirectory = childText(element, "exdirectory") == QLatin1String("YES");
    user.showInNews = childText(element, "showinnews") == QLatin1String("YES");
    user.type = KUser::typeFromString(childText(element, "type"));
    user.avatarVersion = childText(element, "avatar").toInt();
    // Unlike childText, this finds tags at any depth below the element, so they may sit inside a
    // wrapper. An empty tag still adds an empty string.
    const QDomNodeList tags = element.elementsByTagName(QStringLiteral("tag"));
    for (int i = 0; i < tags.size(); ++i)
        user.tags.append(tags.item(i).firstChild().nodeValue());
    user.description = childText(element, "description");
    user.email = childText(element, "email");
    user.nextEmail = childText(element, "nextemail");
    // The type is looked up inside the notification, apart from the user's own "type". If a type
    // repeats, the last one wins.
    for (QDomElement n = element.firstChildElement(QStringLiteral("notification")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("notification")))
        user.notifications.insert(childText(n, "type"), childText(n, "ways"));
    user.fullName = childText(element, "fullname");
    user.birthDate = childDate(element, "birthdate");
    user.country = childText(element, "country").toLower();
    user.lastConnection = childDate(element, "lastconnection");
    user.userSince = childDate(element, "usersince");
    user.version = childText(element, "version");
    user.contactsNb = childText(element, "contactsnb").toInt();
    user.contactsLimit = childText(element, "contactslimit").toInt();
    return user;
}

QString _TUserDetails::getTags() const
{
    QStringList marked;
    for (const QString& tag : tags)
        marked.append(QLatin1Char('#') + tag);
    return marked.join(QLatin1Char(' '));
}

KCmdSearchUsers::KCmdSearchUsers()
    : KServerCommand(false)
{
}

KCmdSearchUsers::~KCmdSearchUsers()
{
    // The worker may still be appending to _users, so it is aborted before the records are
    // deleted.
    abort(false);
    qDeleteAll(std::exchange(_users, {}));
}

void KCmdSearchUsers::clearUsers()
{
    // Emptying the list under a running worker would race with its appends.
    ASSERT_LOG(!isRunning());
    qDeleteAll(std::exchange(_users, {}));
}

void KCmdSearchUsers::restart()
{
    // Pointers obtained from users() are invalid from here on, so callers must drop them before
    // any new start.
    clearUsers();
    clear();
}

void KCmdSearchUsers::startCmd(const TUserAdvancedSearch& search, int offset, bool like)
{
    restart();
    addParameter(QStringLiteral("like"), yesNo(like));
    addParameter(QStringLiteral("name"), search.name);
    addParameter(QStringLiteral("searchcommunity"), search.community);
    addParameter(QStringLiteral("searchlg"), search.language);
    addParameter(QStringLiteral("searchaccess"), yesNo(search.access));
    addParameter(QStringLiteral("offset"), QString::number(offset));
    start(QStringLiteral("SearchUsers"));
}

// Sends neither "searchlg" nor "searchaccess", unlike the search with filters.
void KCmdSearchUsers::startCmd(const QString& name, const QString& community, int offset, bool like)
{
    restart();
    addParameter(QStringLiteral("name"), name);
    addParameter(QStringLiteral("like"), yesNo(like));
    addParameter(QStringLiteral("offset"), QString::number(offset));
    addParameter(QStringLiteral("searchcommunity"), community);
    start(QStringLiteral("SearchUsers"));
}

void KCmdSearchUsers::startCmd(int id)
{
    restart();
    addParameter(QStringLiteral("id"), QString::number(id));
    start(QStringLiteral("SearchUsers"));
}

void KCmdSearchUsers::run()
{
    // After a failed call the list stays empty, as restart() left it.
    if (!callServer())
        return;
    const QDomDocument document = takeDocument();
    const QDomElement root = document.documentElement();
    // Takes direct children of the root in document order, so users() keeps the order of the
    // answer.
    for (QDomElement e = root.firstChildElement(QStringLiteral("userdetails")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("userdetails")))
        _users.append(new _TUserDetails(_TUserDetails::fromXml(e)));
}
