/*
 * Keeps accounts, contacts, groups, devices, sessions, avatars, chat messages and logs in one
 * SQLite database, over one connection per Store. open() has to succeed first, as it creates the
 * connection and the tables the other methods use. Statements mostly go through run(), which
 * prepares, binds and executes, and rows are read by column position, so a column list and its
 * reader have to change together. Methods that take names turn them into ids with accountId().
 * Failure comes back as false, an empty optional or an empty list, and in part of the methods also
 * as a text in _lastError.
 */
#include "Store.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace standin {
namespace {
const char* const SCHEMA[] = {
    "PRAGMA foreign_keys = ON",
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,"
    " password_salt BLOB NOT NULL, password_hash BLOB NOT NULL, password_iterations INTEGER NOT NULL,"
    " format INTEGER NOT NULL DEFAULT 2, suspended INTEGER NOT NULL DEFAULT 0, admin INTEGER NOT NULL DEFAULT 0,"
    " gender TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', branding TEXT NOT NULL DEFAULT '',"
    " status_text TEXT NOT NULL DEFAULT '', avatar INTEGER NOT NULL DEFAULT 0,"
    " creation_date TEXT NOT NULL, last_connection TEXT NOT NULL DEFAULT '')",
    // One row per direction: an accepted contact has two, an invitation or a block one.
    "CREATE TABLE IF NOT EXISTS links ("
    " owner_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " other_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " kind TEXT NOT NULL CHECK (kind IN ('accepted', 'invited', 'banned')),"
    " surname TEXT NOT NULL DEFAULT '', comments TEXT NOT NULL DEFAULT '',"
    " message TEXT NOT NULL DEFAULT '', refused INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (owner_id, other_id), CHECK (owner_id <> other_id))",
    "CREATE TABLE IF NOT EXISTS user_groups ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " owner_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL, password TEXT NOT NULL DEFAULT '', creation_date TEXT NOT NULL,"
    " UNIQUE (owner_id, name))",
    "CREATE TABLE IF NOT EXISTS group_members ("
    " group_id INTEGER NOT NULL REFERENCES user_groups(id) ON DELETE CASCADE,"
    " user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " PRIMARY KEY (group_id, user_id))",
    "CREATE TABLE IF NOT EXISTS devices ("
    " user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, connection_id TEXT NOT NULL,"
    " device_name TEXT NOT NULL DEFAULT '', platform TEXT NOT NULL DEFAULT '', channel TEXT NOT NULL DEFAULT '',"
    " version TEXT NOT NULL DEFAULT '', key TEXT NOT NULL, port INTEGER NOT NULL DEFAULT 0,"
    " private_ip TEXT NOT NULL DEFAULT '', public_ip TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (user_id, connection_id))",
    "CREATE TABLE IF NOT EXISTS sessions ("
    " sid_digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " connection_id TEXT NOT NULL, created TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS avatars ("
    " type TEXT NOT NULL, object_id INTEGER NOT NULL, version INTEGER NOT NULL, format TEXT NOT NULL,"
    " data BLOB NOT NULL, thumbnail BLOB NOT NULL, PRIMARY KEY (type, object_id))",
    "CREATE TABLE IF NOT EXISTS chat_messages ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, recipient_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " sender_id INTEGER NOT NULL, message_id TEXT NOT NULL, public INTEGER NOT NULL, text TEXT NOT NULL,"
    " html TEXT NOT NULL, created TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS distant_logs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL, severity INTEGER NOT NULL,"
    " uid TEXT NOT NULL, line TEXT NOT NULL)",
    // Beside each account: its profile, its hashtags (the key is the tag in lower case) and the
    // ways it is told of each event.
    "CREATE TABLE IF NOT EXISTS profiles ("
    " account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " full_name TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '', birth_date TEXT NOT NULL DEFAULT '',"
    " description TEXT NOT NULL DEFAULT '', ex_directory INTEGER NOT NULL DEFAULT 0,"
    " show_in_news INTEGER NOT NULL DEFAULT 0, next_email TEXT NOT NULL DEFAULT '',"
    " community TEXT NOT NULL DEFAULT '', language TEXT NOT NULL DEFAULT '', version TEXT NOT NULL DEFAULT '',"
    " contacts_limit INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tags ("
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, position INTEGER NOT NULL,"
    " tag TEXT NOT NULL, tag_key TEXT NOT NULL, PRIMARY KEY (account_id, position))",
    "CREATE INDEX IF NOT EXISTS tags_by_key ON tags (tag_key)",
    "CREATE TABLE IF NOT EXISTS notifications ("
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, type TEXT NOT NULL,"
    " ways TEXT NOT NULL, PRIMARY KEY (account_id, type))",
    // The password in the form the password dialog proves it (its MD5 digest), under a salted
    // slow hash of its own.
    "CREATE TABLE IF NOT EXISTS password_digests ("
    " account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL)",
    // The e-mails the service would send.
    "CREATE TABLE IF NOT EXISTS sent_mails ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, sent TEXT NOT NULL, account_id INTEGER NOT NULL,"
    " address TEXT NOT NULL, kind TEXT NOT NULL, message TEXT NOT NULL)",
    // What a client reports when it signs out, as it sent it.
    "CREATE TABLE IF NOT EXISTS sign_outs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL, user_id INTEGER NOT NULL,"
    " connection_id TEXT NOT NULL, direct TEXT NOT NULL, download_size TEXT NOT NULL,"
    " upload_size TEXT NOT NULL, upload_speed TEXT NOT NULL, download_speed TEXT NOT NULL)",
};

// Both sizes count random bytes before hex encoding: a session id becomes 64 characters, a device
// key 32.
constexpr int SESSION_ID_BYTES = 32;
constexpr int DEVICE_KEY_BYTES = 16;

// The order is a contract with readAccount(), which reads by position. The separator has to stay a
// comma and one space, because joinedAccountColumns() looks for exactly that.
const char* const ACCOUNT_COLUMNS =
    "id, name, format, suspended, admin, gender, email, branding, status_text, avatar, creation_date, last_connection";

// Reads the twelve ACCOUNT_COLUMNS starting at column first, so that the account can follow other
// columns in a join; readContact() passes 5. A creation date that does not parse becomes an
// invalid QDate.
Account readAccount(const QSqlQuery& query, int first = 0)
{
    Account account;
    account.id = query.value(first).toLongLong();
    account.name = query.value(first + 1).toString();
    account.format = query.value(first + 2).toInt();
    account.suspended = query.value(first + 3).toBool();
    account.admin = query.value(first + 4).toBool();
    account.gender = query.value(first + 5).toString();
    account.email = query.value(first + 6).toString();
    account.branding = query.value(first + 7).toString();
    account.statusText = query.value(first + 8).toString();
    account.avatar = query.value(first + 9).toInt();
    account.creationDate = QDate::fromString(query.value(first + 10).toString(), Qt::ISODate);
    account.lastConnection = query.value(first + 11).toString();
    return account;
}

// Expects the columns in the order of DEVICE_COLUMNS, starting at 0.
Device readDevice(const QSqlQuery& query)
{
    Device device;
    device.connectionId = query.value(0).toString();
    device.deviceName = query.value(1).toString();
    device.platform = query.value(2).toString();
    device.channel = query.value(3).toString();
    device.version = query.value(4).toString();
    device.key = query.value(5).toString();
    device.port = query.value(6).toInt();
    device.privateIp = query.value(7).toString();
    device.publicIp = query.value(8).toString();
    return device;
}

// This is the date in the local time zone, whereas the timestamps written elsewhere in this file
// are in UTC.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// The last return needs no test of its own, since the CHECK on links.kind admits just three
// values. The computed kind 'inviteme' does not come here; readContact() handles it first.
QString linkTag(const QString& kind)
{
    if (kind == QLatin1String("accepted"))
        return QStringLiteral("accepteduser");
    if (kind == QLatin1String("invited"))
        return QStringLiteral("inviteduser");
    return QStringLiteral("banneduser");
}

// The account columns read from the table named "a" in a join.
QString joinedAccountColumns()
{
    // Turns "id, name" into "a.id, a.name". The first column has no separator before it, so its
    // prefix is put on by hand.
    return QStringLiteral("a.") + QString::fromLatin1(ACCOUNT_COLUMNS).replace(QLatin1String(", "), QLatin1String(", a."));
}

// The account's own links, then the invitations it received from people it has no link to.
const char* const CONTACTS_SQL =
    "SELECT l.kind, l.surname, l.comments, l.message, l.refused, %1 FROM links l"
    " JOIN accounts a ON a.id = l.other_id WHERE l.owner_id = :me %2"
    " UNION ALL"
    " SELECT 'inviteme', '', '', l.message, 0, %1 FROM links l JOIN accounts a ON a.id = l.owner_id"
    " WHERE l.other_id = :me AND l.kind = 'invited' AND l.refused = 0"
    " AND l.owner_id NOT IN (SELECT other_id FROM links WHERE owner_id = :me) %3"
    " ORDER BY 6";
} // namespace

// Qt keeps connections in a registry shared by the whole process, and adding one under a name in
// use replaces the old one. A random name lets several stores exist side by side.
Store::Store()
    : _connectionName(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Store::~Store()
{
    _db.close();
    // removeDatabase() expects that no handle to the connection is left, so the member is replaced
    // by an empty one first.
    _db = QSqlDatabase();
    QSqlDatabase::removeDatabase(_connectionName);
}

// Returns false so that a bool method can record the reason and leave in one statement. Methods
// that return an optional call it and then return nullopt themselves.
bool Store::fail(const QString& message)
{
    _lastError = message;
    return false;
}

bool Store::open(const QString& path)
{
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    _db.setDatabaseName(path);
    // When another connection holds the lock, a statement waits up to 5000 milliseconds before it
    // fails as busy.
    _db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!_db.open())
        return fail(_db.lastError().text());
    return createSchema();
}

bool Store::createSchema()
{
    // Stops at the first statement that fails. What was created before it stays, and the next open
    // carries on from there because existing tables are skipped.
    for (const char* statement : SCHEMA) {
        QSqlQuery query(_db);
        if (!query.exec(QString::fromLatin1(statement)))
            return fail(query.lastError().text());
    }
    return true;
}

namespace {
// Runs one prepared statement with its values bound in order.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    // Preparing drops the previous statement's result and bindings, which lets callers reuse one
    // query for several steps. A value still wanted from the earlier step, such as lastInsertId(),
    // has to be read before this point. Values are matched to the question marks by position
    // alone.
    if (!query.prepare(sql))
        return false;
    // Text columns are NOT NULL: an unset text is stored as the empty text.
    for (const QVariant& value : values) {
        // QString() is null and would be bound as NULL, while a QString made from "" is empty but
        // not null. addLink(), for example, passes QString() as the message of an accepted contact
        // and relies on this.
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.addBindValue(nullText ? QVariant(QString(QLatin1String(""))) : value);
    }
    return query.exec();
}
} // namespace

// Writes the account, its password digest and its profile in one transaction, so an account cannot
// exist without the other two. Both hashes are made beforehand: a failure there leaves nothing to
// undo, and the write lock is not held during the hashing.
std::optional<qint64> Store::addAccount(const Account& account, const QString& password, Profile profile)
{
    const crypto::PasswordHash hash = crypto::hashPassword(password);
    const crypto::PasswordHash digestHash = crypto::hashPassword(crypto::passwordDigest(password));
    if (hash.hash.isEmpty() || digestHash.hash.isEmpty()) {
        fail(QStringLiteral("cannot hash the password"));
        return std::nullopt;
    }
    // A limit of zero or less means that none was given. The profile is this method's own copy, so
    // the caller's object does not change.
    if (profile.contactsLimit <= 0)
        profile.contactsLimit = DEFAULT_CONTACTS_LIMIT;
    if (!_db.transaction()) {
        fail(_db.lastError().text());
        return std::nullopt;
    }
    QSqlQuery query(_db);
    // name_key holds the lower-case name and is UNIQUE, so "Ann" and "ANN" cannot both be added.
    // The creation date is today's, whatever the given account says, and the status text, avatar
    // version and last connection start from their column defaults.
    const bool added = run(query,
        QStringLiteral("INSERT INTO accounts (name, name_key, password_salt, password_hash, password_iterations,"
                       " format, suspended, admin, gender, email, branding, creation_date)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {account.name, account.name.toLower(), hash.salt, hash.hash, hash.iterations, account.format,
            account.suspended, account.admin, account.gender, account.email, account.branding, today()});
    // Read before the query is reused, because the rows of the other two tables need the new id.
    // After a failed insert it goes unused: the test below stops at !added.
    const qint64 id = query.lastInsertId().toLongLong();
    if (!added
        || !run(query,
            QStringLiteral("INSERT INTO password_digests (account_id, salt, hash, iterations) VALUES (?, ?, ?, ?)"),
            {id, digestHash.salt, digestHash.hash, digestHash.iterations})
        || !saveProfileRows(id, profile) || !_db.commit()) {
        fail(query.lastError().text());
        _db.rollback();
        return std::nullopt;
    }
    return id;
}

// Compares lower-case forms, so the name may be typed in any case, and the account returned
// carries the spelling it was created with. Nothing is returned both for an unknown name and for a
// failed query.
std::optional<Account> Store::accountByName(const QString& name)
{
    QSqlQuery query(_db);
    if (!run(query, QStringLiteral("SELECT %1 FROM accounts WHERE name_key = ?").arg(QLatin1String(ACCOUNT_COLUMNS)),
            {name.toLower()})
        || !query.next())
        return std::nullopt;
    return readAccount(query);
}

std::optional<Account> Store::accountById(qint64 id)
{
    QSqlQuery query(_db);
    if (!run(query, QStringLiteral("SELECT %1 FROM accounts WHERE id = ?").arg(QLatin1String(ACCOUNT_COLUMNS)), {id})
        || !query.next())
        return std::nullopt;
    return readAccount(query);
}

// Unlike accountByName(), this leaves a message in _lastError when the name is unknown, so the
// methods that take names can just return on an empty result.
std::optional<qint64> Store::accountId(const QString& name)
{
    const std::optional<Account> account = accountByName(name);
    if (!account) {
        fail(QStringLiteral("no account named %1").arg(name));
        return std::nullopt;
    }
    return account->id;
}

// The statement has to select the salt, the hash and the iteration count in that order, and take
// the account id as its single parameter. The count comes from the row, so hashes made with
// different counts can be stored side by side. A missing row fails the check just as a wrong
// secret does.
bool Store::verifyStored(const QString& sql, qint64 accountId, const QString& secret)
{
    QSqlQuery query(_db);
    if (!run(query, sql, {accountId}) || !query.next())
        return false;
    crypto::PasswordHash stored;
    stored.salt = query.value(0).toByteArray();
    stored.hash = query.value(1).toByteArray();
    stored.iterations = query.value(2).toInt();
    return crypto::verifyPassword(secret, stored);
}

bool Store::checkPassword(qint64 accountId, const QString& password)
{
    return verifyStored(
        QStringLiteral("SELECT password_salt, password_hash, password_iterations FROM accounts WHERE id = ?"), accountId,
        password);
}

// The digest has to be in the form crypto::passwordDigest() gives, since addAccount() and
// setPassword() hash that form for this table. The plain password does not match here.
bool Store::checkPasswordDigest(qint64 accountId, const QString& digest)
{
    return verifyStored(
        QStringLiteral("SELECT salt, hash, iterations FROM password_digests WHERE account_id = ?"), accountId, digest);
}

// Both stored forms change in one transaction; otherwise checkPassword() and checkPasswordDigest()
// could accept different passwords. An unknown id changes no row in the UPDATE, which counts as a
// failure and is rolled back before a digest is written.
bool Store::setPassword(qint64 accountId, const QString& password)
{
    const crypto::PasswordHash hash = crypto::hashPassword(password);
    const crypto::PasswordHash digestHash = crypto::hashPassword(crypto::passwordDigest(password));
    if (hash.hash.isEmpty() || digestHash.hash.isEmpty() || !_db.transaction())
        return false;
    QSqlQuery query(_db);
    if (run(query,
            QStringLiteral("UPDATE accounts SET password_salt = ?, password_hash = ?, password_iterations = ? WHERE id = ?"),
            {hash.salt, hash.hash, hash.iterations, accountId})
        && query.numRowsAffected() > 0
        && run(query,
            QStringLiteral("INSERT OR REPLACE INTO password_digests (account_id, salt, hash, iterations) VALUES (?, ?, ?, ?)"),
            {accountId, digestHash.salt, digestHash.hash, digestHash.iterations})
        && _db.commit())
        return true;
    _db.rollback();
    return false;
}

bool Store::setAccountText(qint64 accountId, const char* column, const QString& text)
{
    // The column is one of the code's own names, never taken from a request.
    const QString name = QString::fromLatin1(column);
    // A placeholder cannot stand for a column name, so the name is put into the statement text
    // itself. This test limits what can get there; another editable column has to be added here as
    // well.
    if (name != QLatin1String("gender") && name != QLatin1String("email"))
        return false;
    QSqlQuery query(_db);
    return run(query, QStringLiteral("UPDATE accounts SET %1 = ? WHERE id = ?").arg(name), {text, accountId})
        && query.numRowsAffected() > 0;
}

// Starts from defaults and fills in what it finds. An account without a profile row therefore
// still gets the default contacts limit, and a caller cannot tell a missing row or a failed query
// from an untouched profile.
Profile Store::profile(qint64 accountId)
{
    Profile profile;
    profile.contactsLimit = DEFAULT_CONTACTS_LIMIT;
    QSqlQuery query(_db);
    if (run(query,
            QStringLiteral("SELECT full_name, country, birth_date, description, ex_directory, show_in_news, next_email,"
                           " community, language, version, contacts_limit FROM profiles WHERE account_id = ?"),
            {accountId})
        && query.next()) {
        profile.fullName = query.value(0).toString();
        profile.country = query.value(1).toString();
        profile.birthDate = QDate::fromString(query.value(2).toString(), Qt::ISODate);
        profile.description = query.value(3).toString();
        profile.exDirectory = query.value(4).toBool();
        profile.showInNews = query.value(5).toBool();
        profile.nextEmail = query.value(6).toString();
        profile.community = query.value(7).toString();
        profile.language = query.value(8).toString();
        profile.version = query.value(9).toString();
        profile.contactsLimit = query.value(10).toInt();
    }
    // The same query object serves the three reads one after the other, each result being read to
    // its end before the next statement replaces it. Sorting by position gives the tags back in
    // the order in which they were saved.
    if (run(query, QStringLiteral("SELECT tag FROM tags WHERE account_id = ? ORDER BY position"), {accountId})) {
        while (query.next())
            profile.tags << query.value(0).toString();
    }
    if (run(query, QStringLiteral("SELECT type, ways FROM notifications WHERE account_id = ?"), {accountId})) {
        while (query.next())
            profile.notifications.insert(query.value(0).toString(), query.value(1).toString());
    }
    return profile;
}

// Opens its own transaction, and SQLite does not nest them, so it must not be called while one is
// open. That is why addAccount() calls saveProfileRows() directly.
bool Store::saveProfile(qint64 accountId, const Profile& profile)
{
    if (!_db.transaction())
        return fail(_db.lastError().text());
    if (saveProfileRows(accountId, profile) && _db.commit())
        return true;
    _db.rollback();
    return false;
}

// Inside the caller's transaction.
bool Store::saveProfileRows(qint64 accountId, const Profile& profile)
{
    QSqlQuery query(_db);
    // Replaces the whole profile: the row is rewritten and the old tags and notifications go
    // before the new ones are added. A caller that wants to change one field has to load
    // profile(), alter it and save it, as validateEmail() does. An invalid birth date gives a null
    // text, is stored as empty and reads back as invalid.
    if (!run(query,
            QStringLiteral("INSERT OR REPLACE INTO profiles (account_id, full_name, country, birth_date, description,"
                           " ex_directory, show_in_news, next_email, community, language, version, contacts_limit)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {accountId, profile.fullName, profile.country, profile.birthDate.toString(Qt::ISODate), profile.description,
                profile.exDirectory, profile.showInNews, profile.nextEmail, profile.community, profile.language,
                profile.version, profile.contactsLimit})
        || !run(query, QStringLiteral("DELETE FROM tags WHERE account_id = ?"), {accountId})
        || !run(query, QStringLiteral("DELETE FROM notifications WHERE account_id = ?"), {accountId}))
        return fail(query.lastError().text());
    // The list index becomes the position and, with the account, the primary key. For the tags
    // "Qt" and "Linux", the rows are 0, Qt, qt and 1, Linux, linux.
    for (qsizetype i = 0; i < profile.tags.size(); ++i) {
        const QString& tag = profile.tags.at(i);
        if (!run(query, QStringLiteral("INSERT INTO tags (account_id, position, tag, tag_key) VALUES (?, ?, ?, ?)"),
                {accountId, qint64(i), tag, tag.toLower()}))
            return fail(query.lastError().text());
    }
    for (auto it = profile.notifications.cbegin(); it != profile.notifications.cend(); ++it) {
        if (!run(query, QStringLiteral("INSERT INTO notifications (account_id, type, ways) VALUES (?, ?, ?)"),
                {accountId, it.key(), it.value()}))
            return fail(query.lastError().text());
    }
    return true;
}

// Moves the waiting address into the account's e-mail. The address is copied out first because the
// profile is saved with that field cleared. If writing the e-mail fails, the profile is not saved
// and the address goes on waiting.
bool Store::validateEmail(const QString& name)
{
    const std::optional<qint64> id = accountId(name);
    if (!id)
        return false;
    Profile current = profile(*id);
    if (current.nextEmail.isEmpty())
        return fail(QStringLiteral("%1 has no address waiting for validation").arg(name));
    const QString address = current.nextEmail;
    current.nextEmail.clear();
    return setAccountText(*id, "email", address) && saveProfile(*id, current);
}

bool Store::recordMail(qint64 accountId, const QString& address, const QString& kind, const QString& message)
{
    QSqlQuery query(_db);
    // Inserts, then trims the table to its newest rows. The arguments of the second run() are
    // evaluated before it prepares its statement, so lastInsertId() still belongs to the INSERT.
    // AUTOINCREMENT ids keep growing: with a limit of 100 and a new id of 250, ids up to 150 are
    // deleted and 151 to 250 stay. While ids are below the limit, the bound is negative and
    // nothing matches.
    return run(query,
               QStringLiteral("INSERT INTO sent_mails (sent, account_id, address, kind, message) VALUES (?, ?, ?, ?, ?)"),
               {QDateTime::currentDateTimeUtc().toString(Qt::ISODate), accountId, address, kind, message})
        && run(query, QStringLiteral("DELETE FROM sent_mails WHERE id <= ?"),
            {query.lastInsertId().toLongLong() - MAX_SENT_MAILS});
}

// Counts the owner's own rows without looking at the other direction, which mutualContacts() does.
// A failed query counts as 0.
int Store::acceptedCount(qint64 accountId)
{
    QSqlQuery query(_db);
    if (!run(query, QStringLiteral("SELECT count(*) FROM links WHERE owner_id = ? AND kind = 'accepted'"), {accountId})
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

// searchAccounts() compares this text with another one as plain strings, so both have to keep the
// same UTC ISO format. An id that matches no account still gives true, as the statement itself
// ran.
bool Store::touchLastConnection(qint64 accountId)
{
    QSqlQuery query(_db);
    return run(query, QStringLiteral("UPDATE accounts SET last_connection = ? WHERE id = ?"),
        {QDateTime::currentDateTimeUtc().toString(Qt::ISODate), accountId});
}

bool Store::addLink(const QString& owner, const QString& other, LinkKind kind, const QString& message)
{
    const std::optional<qint64> ownerId = accountId(owner);
    const std::optional<qint64> otherId = accountId(other);
    if (!ownerId || !otherId)
        return false;
    // REPLACE deletes a row that is already there, so the surname, comments and refused flag fall
    // back to their defaults. invite() and acceptInvitation() update in place instead and keep the
    // surname and comments.
    const QString sql = QStringLiteral(
        "INSERT OR REPLACE INTO links (owner_id, other_id, kind, message) VALUES (?, ?, ?, ?)");
    QSqlQuery query(_db);
    bool ok = false;
    switch (kind) {
    case LinkKind::Accepted:
        ok = run(query, sql, {*ownerId, *otherId, QStringLiteral("accepted"), QString()})
            && run(query, sql, {*otherId, *ownerId, QStringLiteral("accepted"), QString()});
        break;
    case LinkKind::Invited:
        ok = run(query, sql, {*ownerId, *otherId, QStringLiteral("invited"), message});
        break;
    // The same row as an invitation from the other side: the ids are swapped, so the other account
    // owns it and the owner sees it as received.
    case LinkKind::Inviting:
        ok = run(query, sql, {*otherId, *ownerId, QStringLiteral("invited"), message});
        break;
    case LinkKind::Banned:
        ok = run(query, sql, {*ownerId, *otherId, QStringLiteral("banned"), QString()});
        break;
    }
    return ok || fail(query.lastError().text());
}

std::optional<qint64> Store::addGroup(const QString& owner, const QString& name, const QString& password)
{
    const std::optional<qint64> ownerId = accountId(owner);
    return ownerId ? createGroup(*ownerId, name, password) : std::nullopt;
}

// UNIQUE (owner_id, name) makes a second group of the same name fail, while two owners may use the
// same one. The constraint compares exactly, so "Work" and "work" count as two names here,
// although groupByName() treats them as equal.
std::optional<qint64> Store::createGroup(qint64 ownerId, const QString& name, const QString& password)
{
    QSqlQuery query(_db);
    if (!run(query,
            QStringLiteral("INSERT INTO user_groups (owner_id, name, password, creation_date) VALUES (?, ?, ?, ?)"),
            {ownerId, name, password, today()})) {
        fail(query.lastError().text());
        return std::nullopt;
    }
    return query.lastInsertId().toLongLong();
}

std::optional<Group> Store::groupByName(qint64 ownerId, const QString& name)
{
    // Compares in Qt rather than in SQL because SQLite's own case folding covers ASCII letters
    // alone. groups() sorts by id, so the oldest match is returned.
    for (const Group& group : groups(ownerId)) {
        if (group.name.compare(name, Qt::CaseInsensitive) == 0)
            return group;
    }
    return std::nullopt;
}

bool Store::addMember(const QString& owner, const QString& group, const QString& member)
{
    const std::optional<qint64> ownerId = accountId(owner);
    const std::optional<qint64> memberId = accountId(member);
    if (!ownerId || !memberId)
        return false;
    // The SELECT finds the group's id and checks its owner in the same step: when the owner has no
    // group of exactly this name, it yields no row and nothing is inserted.
    QSqlQuery query(_db);
    if (!run(query,
            QStringLiteral("INSERT OR IGNORE INTO group_members (group_id, user_id)"
                           " SELECT id, ? FROM user_groups WHERE owner_id = ? AND name = ?"),
            {*memberId, *ownerId, group}))
        return fail(query.lastError().text());
    return query.numRowsAffected() > 0 || fail(QStringLiteral("no group named %1").arg(group));
}

std::optional<Device> Store::saveDevice(qint64 userId, Device device)
{
    // A device that signs in again keeps its key, whatever key the caller passed in; a new one
    // gets a random key. The device returned carries the key that was stored, so callers should go
    // on with that copy.
    const std::optional<Device> known = this->device(userId, device.connectionId);
    device.key = known ? known->key : QString::fromLatin1(crypto::randomBytes(DEVICE_KEY_BYTES).toHex());
    // For a new device, room is made first by keeping one less than the maximum, so the insert
    // brings the count back to MAX_DEVICES at most. A known device replaces its own row, and
    // nothing is dropped.
    QSqlQuery query(_db);
    // Replacing a row gives it the highest row id: row ids follow the order of the last sign-ins.
    if (device.key.isEmpty()
        || (!known && !dropLeastRecentDevices(userId, MAX_DEVICES - 1))
        || !run(query,
            QStringLiteral("INSERT OR REPLACE INTO devices (user_id, connection_id, device_name, platform, channel,"
                           " version, key, port, private_ip, public_ip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {userId, device.connectionId, device.deviceName, device.platform, device.channel, device.version,
                device.key, device.port, device.privateIp, device.publicIp})) {
        fail(query.lastError().text());
        return std::nullopt;
    }
    return device;
}

bool Store::dropLeastRecentDevices(qint64 userId, int keep)
{
    QSqlQuery query(_db);
    // Newest first, skip the number to keep and take the rest. SQLite accepts OFFSET only after
    // LIMIT, and LIMIT -1 means no limit. With six devices and keep at 4, the two with the lowest
    // row ids are selected.
    const QString stale = QStringLiteral(
        "SELECT connection_id FROM devices WHERE user_id = ? ORDER BY rowid DESC LIMIT -1 OFFSET ?");
    // Sessions have to go before the devices: both statements find the stale ids by reading the
    // devices table, and once the rows are gone the subquery would select others or none. The user
    // id is bound twice, for the outer statement and for the subquery.
    return run(query,
               QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND connection_id IN (%1)").arg(stale),
               {userId, userId, keep})
        && run(query, QStringLiteral("DELETE FROM devices WHERE user_id = ? AND connection_id IN (%1)").arg(stale),
            {userId, userId, keep});
}

namespace {
// Shared by device() and devices(); readDevice() depends on this order.
const char* const DEVICE_COLUMNS =
    "connection_id, device_name, platform, channel, version, key, port, private_ip, public_ip";
}

std::optional<Device> Store::device(qint64 userId, const QString& connectionId)
{
    QSqlQuery query(_db);
    if (!run(query,
            QStringLiteral("SELECT %1 FROM devices WHERE user_id = ? AND connection_id = ?").arg(QLatin1String(DEVICE_COLUMNS)),
            {userId, connectionId})
        || !query.next())
        return std::nullopt;
    return readDevice(query);
}

// Sorted by connection id, so the order does not shift when a sign-in gives a device a new row id.
// The list is empty both for no devices and for a failed query.
QList<Device> Store::devices(qint64 userId)
{
    QList<Device> result;
    QSqlQuery query(_db);
    if (run(query,
            QStringLiteral("SELECT %1 FROM devices WHERE user_id = ? ORDER BY connection_id").arg(QLatin1String(DEVICE_COLUMNS)),
            {userId})) {
        while (query.next())
            result << readDevice(query);
    }
    return result;
}

// The returned text is the one place where the session id appears in full: the table gets its
// SHA-256 digest, from which the id cannot be read back. A caller that loses it has to create
// another session.
std::optional<QString> Store::createSession(qint64 userId, const QString& connectionId)
{
    const QByteArray random = crypto::randomBytes(SESSION_ID_BYTES);
    if (random.isEmpty())
        return std::nullopt;
    const QString sid = QString::fromLatin1(random.toHex());
    QSqlQuery query(_db);
    // The digest is taken over the hex text, not the random bytes, because session() and
    // deleteSession() hash the text they are given. The DELETE then keeps the user's newest
    // MAX_SESSIONS rows by row id, counted over the user's devices together, so one more sign-in
    // can end the oldest session.
    if (!run(query, QStringLiteral("INSERT INTO sessions (sid_digest, user_id, connection_id, created) VALUES (?, ?, ?, ?)"),
            {crypto::sha256Hex(sid), userId, connectionId, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)})
        || !run(query,
            QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND rowid NOT IN"
                           " (SELECT rowid FROM sessions WHERE user_id = ? ORDER BY rowid DESC LIMIT ?)"),
            {userId, userId, MAX_SESSIONS})) {
        fail(query.lastError().text());
        return std::nullopt;
    }
    return sid;
}

// Hashes the given id and looks the digest up. There is no test of age here: a session lasts until
// its row is deleted by deleteSession(), by the trimming in createSession(), with its device, or
// with its account.
std::optional<Session> Store::session(const QString& sid)
{
    if (sid.isEmpty())
        return std::nullopt;
    QSqlQuery query(_db);
    if (!run(query, QStringLiteral("SELECT user_id, connection_id FROM sessions WHERE sid_digest = ?"),
            {crypto::sha256Hex(sid)})
        || !query.next())
        return std::nullopt;
    return Session {query.value(0).toLongLong(), query.value(1).toString()};
}

// True just when a session was there to delete, so a second call with the same id gives false.
bool Store::deleteSession(const QString& sid)
{
    QSqlQuery query(_db);
    return run(query, QStringLiteral("DELETE FROM sessions WHERE sid_digest = ?"), {crypto::sha256Hex(sid)})
        && query.numRowsAffected() > 0;
}

namespace {
QString contactsSql(bool oneOther)
{
    // The multi-argument arg() fills the markers in a single pass, and %1 occurs twice, once for
    // each half of the UNION. The filters differ because the other person is other_id in the
    // user's own links but owner_id in invitations received. For the full list they are empty
    // texts.
    return QString::fromLatin1(CONTACTS_SQL)
        .arg(joinedAccountColumns(), oneOther ? QStringLiteral("AND l.other_id = :other") : QString(),
            oneOther ? QStringLiteral("AND l.owner_id = :other") : QString());
}

Contact readContact(const QSqlQuery& query)
{
    Contact contact;
    const QString kind = query.value(0).toString();
    // 'inviteme' is not a stored kind: the second half of the query makes it up for invitations
    // received. That half leaves out refused ones, so the refused flag can be set just on the
    // user's own invitations, where it tells that the other side declined.
    contact.tag = kind == QLatin1String("inviteme") ? QStringLiteral("invitemeuser") : linkTag(kind);
    contact.surname = query.value(1).toString();
    contact.comments = query.value(2).toString();
    contact.message = query.value(3).toString();
    contact.refused = query.value(4).toInt();
    // The five link columns come first, so the account starts at column 5.
    contact.account = readAccount(query, 5);
    return contact;
}
} // namespace

QList<Contact> Store::contacts(qint64 userId)
{
    QList<Contact> result;
    QSqlQuery query(_db);
    // Named placeholders are used because :me stands in several places of the statement and one
    // bindValue() fills them all; run() binds by position and would not fit. ORDER BY 6 is the
    // first column after the five of the link, the account id.
    query.prepare(contactsSql(false));
    query.bindValue(QStringLiteral(":me"), userId);
    if (query.exec()) {
        while (query.next())
            result << readContact(query);
    }
    return result;
}

std::optional<Contact> Store::contact(qint64 userId, qint64 otherId)
{
    QSqlQuery query(_db);
    query.prepare(contactsSql(true));
    query.bindValue(QStringLiteral(":me"), userId);
    query.bindValue(QStringLiteral(":other"), otherId);
    // One row is the most there can be. The pair is the primary key of links, and an invitation
    // received is listed only if the user has no link of their own to that person.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return readContact(query);
}

QList<Group> Store::groups(qint64 ownerId)
{
    QList<Group> result;
    QSqlQuery query(_db);
    if (run(query, QStringLiteral("SELECT id, name, password, creation_date FROM user_groups WHERE owner_id = ? ORDER BY id"),
            {ownerId})) {
        while (query.next())
            result << Group {query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                QDate::fromString(query.value(3).toString(), Qt::ISODate)};
    }
    return result;
}

// Searches among the owner's groups, so an id that belongs to someone else's group gives nothing,
// just like an unknown one.
std::optional<Group> Store::group(qint64 ownerId, qint64 groupId)
{
    for (const Group& group : groups(ownerId)) {
        if (group.id == groupId)
            return group;
    }
    return std::nullopt;
}

QSet<qint64> Store::mutualContacts(qint64 userId)
{
    QSet<qint64> result;
    QSqlQuery query(_db);
    // Joins each link with its reverse and needs both to be accepted. If 1 has accepted 2 but the
    // row from 2 to 1 says banned, 2 is not in the result for 1, though acceptedCount() still
    // counts it.
    if (run(query,
            QStringLiteral("SELECT mine.other_id FROM links mine JOIN links theirs"
                           " ON theirs.owner_id = mine.other_id AND theirs.other_id = mine.owner_id"
                           " WHERE mine.owner_id = ? AND mine.kind = 'accepted' AND theirs.kind = 'accepted'"),
            {userId})) {
        while (query.next())
            result.insert(query.value(0).toLongLong());
    }
    return result;
}

QList<qint64> Store::groupIdsOf(qint64 ownerId, qint64 memberId)
{
    QList<qint64> result;
    QSqlQuery query(_db);
    // Starts from the owner's groups, so groups in which other people have placed the member do
    // not appear.
    if (run(query,
            QStringLiteral("SELECT g.id FROM user_groups g JOIN group_members m ON m.group_id = g.id"
                           " WHERE g.owner_id = ? AND m.user_id = ? ORDER BY g.id"),
            {ownerId, memberId})) {
        while (query.next())
            result << query.value(0).toLongLong();
    }
    return result;
}

bool Store::recordDistantLog(int severity, const QString& uid, const QString& line)
{
    QSqlQuery query(_db);
    // Trims by id as recordMail() does. Both texts are cut before they are stored, so together
    // with the row limit the table has a bounded size.
    return run(query, QStringLiteral("INSERT INTO distant_logs (received, severity, uid, line) VALUES (?, ?, ?, ?)"),
               {QDateTime::currentDateTimeUtc().toString(Qt::ISODate), severity, uid.left(MAX_DISTANT_LOG_LINE),
                   line.left(MAX_DISTANT_LOG_LINE)})
        && run(query, QStringLiteral("DELETE FROM distant_logs WHERE id <= ?"),
            {query.lastInsertId().toLongLong() - MAX_DISTANT_LOGS});
}

bool Store::recordSignOut(const Session& session, const SignOutReport& report)
{
    QSqlQuery query(_db);
    // The reported values stay texts, cut to a maximum length, and are not parsed. Unlike
    // sessions, this table has no foreign key to accounts, so its rows remain when an account is
    // deleted. Old rows are trimmed by id as in recordMail().
    return run(query,
               QStringLiteral("INSERT INTO sign_outs (received, user_id, connection_id, direct, download_size,"
                              " upload_size, upload_speed, download_speed) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {QDateTime::currentDateTimeUtc().toString(Qt::ISODate), session.userId, session.connectionId,
                   report.direct.left(MAX_SIGN_OUT_VALUE), report.downloadSize.left(MAX_SIGN_OUT_VALUE),
                   report.uploadSize.left(MAX_SIGN_OUT_VALUE), report.uploadSpeed.left(MAX_SIGN_OUT_VALUE),
                   report.downloadSpeed.left(MAX_SIGN_OUT_VALUE)})
        && run(query, QStringLiteral("DELETE FROM sign_outs WHERE id <= ?"),
            {query.lastInsertId().toLongLong() - MAX_SIGN_OUTS});
}

// The id inside the message is ignored; the database assigns one and it is returned, for use with
// deleteChatMessage(). No limit is applied here: keptChatMessages() reports how much a recipient
// has waiting. The ISO format stores the time without its milliseconds.
std::optional<qint64> Store::addChatMessage(qint64 recipientId, const ChatMessage& message)
{
    QSqlQuery query(_db);
    if (!run(query,
            QStringLiteral("INSERT INTO chat_messages (recipient_id, sender_id, message_id, public, text, html, created)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {recipientId, message.senderId, message.messageId, message.isPublic ? 1 : 0, message.text, message.html,
             message.created.toString(Qt::ISODate)})) {
        fail(query.lastError().text());
        return std::nullopt;
    }
    return query.lastInsertId().toLongLong();
}

QList<ChatMessage> Store::chatMessages(qint64 recipientId)
{
    QList<ChatMessage> result;
    QSqlQuery query(_db);
    // The sizes first, without the texts: only what fits is read.
    if (!run(query,
            QStringLiteral("SELECT id, length(message_id) + length(text) + length(html) FROM chat_messages"
                           " WHERE recipient_id = ? ORDER BY id"),
            {recipientId}))
        return result;
    qint64 last = 0;
    int count = 0;
    qint64 characters = 0;
    // Takes messages from the oldest on until one of the limits is reached. The first is taken
    // whatever its size, or a single long message would block those behind it for good. With a
    // limit of 1000 characters and sizes 600, 300 and 200, the third would make 1100, so two are
    // returned; the rest can come once these are deleted.
    while (query.next() && count < MAX_KEPT_CHAT_MESSAGES) {
        characters += query.value(1).toLongLong();
        if (count > 0 && characters > MAX_KEPT_CHAT_CHARACTERS)
            break;
        last = query.value(0).toLongLong();
        ++count;
    }
    // Ends the first statement, which may have been left before its last row, before the query is
    // used again.
    query.finish();
    if (count == 0)
        return result;
    // Ids grow with time, so the last id that fitted marks the end of the batch, and this
    // statement returns the same rows that were measured above.
    if (run(query,
            QStringLiteral("SELECT id, sender_id, message_id, public, text, html, created FROM chat_messages"
                           " WHERE recipient_id = ? AND id <= ? ORDER BY id"),
            {recipientId, last})) {
        while (query.next())
            result << ChatMessage {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                query.value(3).toInt() != 0, query.value(4).toString(), query.value(5).toString(),
                QDateTime::fromString(query.value(6).toString(), Qt::ISODate)};
    }
    return result;
}

Store::Kept Store::keptChatMessages(qint64 recipientId)
{
    QSqlQuery query(_db);
    // Measures a message as chatMessages() does, so the two sums have to change together, but
    // covers everything waiting and not just one batch. sum() over no rows is NULL, which
    // coalesce() turns into 0.
    if (!run(query,
            QStringLiteral("SELECT count(*), coalesce(sum(length(message_id) + length(text) + length(html)), 0)"
                           " FROM chat_messages"
                           " WHERE recipient_id = ?"),
            {recipientId})
        || !query.next())
        return Kept {};
    return Kept {query.value(0).toInt(), query.value(1).toLongLong()};
}

bool Store::deleteChatMessage(qint64 recipientId, qint64 id)
{
    QSqlQuery query(_db);
    // The recipient is part of the condition, so the id of someone else's message deletes nothing
    // and gives false.
    return run(query, QStringLiteral("DELETE FROM chat_messages WHERE recipient_id = ? AND id = ?"), {recipientId, id})
        && query.numRowsAffected() > 0;
}

bool Store::setStatusText(qint64 userId, const QString& text)
{
    QSqlQuery query(_db);
    return run(query, QStringLiteral("UPDATE accounts SET status_text = ? WHERE id = ?"), {text, userId})
        && query.numRowsAffected() > 0;
}

bool Store::setLinkText(qint64 ownerId, qint64 otherId, const char* column, const QString& text)
{
    // The column is one of the code's own names, never taken from a request.
    const QString name = QString::fromLatin1(column);
    // Limits the column as in setAccountText(). The update touches the owner's row alone, so the
    // other person's surname and comments for the owner stay as they were.
    if (name != QLatin1String("surname") && name != QLatin1String("comments"))
        return false;
    QSqlQuery query(_db);
    return run(query, QStringLiteral("UPDATE links SET %1 = ? WHERE owner_id = ? AND other_id = ?").arg(name),
               {text, ownerId, otherId})
        && query.numRowsAffected() > 0;
}

bool Store::deleteLink(qint64 ownerId, qint64 otherId)
{
    QSqlQuery query(_db);
    // An accepted contact goes both ways; an invitation or a block only from the owner.
    const bool accepted = run(query,
        QStringLiteral("DELETE FROM links WHERE owner_id = ? AND other_id = ? AND kind = 'accepted'"), {otherId, ownerId});
    // The affected rows are those of this second DELETE, so the result tells whether the owner had
    // a link to remove.
    return accepted && run(query, QStringLiteral("DELETE FROM links WHERE owner_id = ? AND other_id = ?"), {ownerId, otherId})
        && query.numRowsAffected() > 0;
}

bool Store::banUser(qint64 ownerId, qint64 otherId)
{
    QSqlQuery query(_db);
    // Takes the owner out of the other person's accepted contacts, the other person out of the
    // owner's groups, and then turns the owner's row into a block, losing its surname and
    // comments. An invitation the other person had sent stays stored, but contacts() no longer
    // lists it, because the owner now has a link of their own to that person.
    return run(query, QStringLiteral("DELETE FROM links WHERE owner_id = ? AND other_id = ? AND kind = 'accepted'"),
               {otherId, ownerId})
        && run(query, QStringLiteral("DELETE FROM group_members WHERE user_id = ?"
                                     " AND group_id IN (SELECT id FROM user_groups WHERE owner_id = ?)"),
            {otherId, ownerId})
        && run(query, QStringLiteral("INSERT OR REPLACE INTO links (owner_id, other_id, kind) VALUES (?, ?, 'banned')"),
            {ownerId, otherId});
}

bool Store::isContactsFull(qint64 accountId)
{
    // Invitations and blocks do not count. With a limit of 100, the list is full from the
    // hundredth accepted contact on. An account without a profile row is measured against the
    // default limit.
    return acceptedCount(accountId) >= profile(accountId).contactsLimit;
}

bool Store::invite(qint64 ownerId, qint64 otherId, const QString& message)
{
    QSqlQuery query(_db);
    // Inviting again updates the row in place: the surname and comments survive, the new message
    // replaces the old one, and clearing the refused flag makes a declined invitation visible to
    // the other side again. The kind the row had before is not looked at here, so an existing
    // block or accepted link also becomes an invitation.
    return run(query,
        QStringLiteral("INSERT INTO links (owner_id, other_id, kind, message) VALUES (?, ?, 'invited', ?)"
                       " ON CONFLICT (owner_id, other_id) DO UPDATE SET kind = 'invited', message = excluded.message,"
                       " refused = 0"),
        {ownerId, otherId, message});
}

bool Store::acceptInvitation(qint64 ownerId, qint64 otherId)
{
    QSqlQuery query(_db);
    const QString sql = QStringLiteral("INSERT INTO links (owner_id, other_id, kind) VALUES (?, ?, 'accepted')"
                                       " ON CONFLICT (owner_id, other_id) DO UPDATE SET kind = 'accepted', message = '',"
                                       " refused = 0");
    // The owner is the one who accepts, so the invitation is looked for in the opposite direction,
    // from the other person. Without it nothing is written. Then both directions are set to
    // accepted, the owner's row being created if needed. The refused flag is not tested, so an
    // invitation declined earlier can still be accepted.
    return run(query, QStringLiteral("SELECT 1 FROM links WHERE owner_id = ? AND other_id = ? AND kind = 'invited'"),
               {otherId, ownerId})
        && query.next() && run(query, sql, {ownerId, otherId}) && run(query, sql, {otherId, ownerId});
}

bool Store::refuseInvitation(qint64 ownerId, qint64 otherId, const QString& message)
{
    QSqlQuery query(_db);
    // The row belongs to the inviter and is kept: the message now carries the answer, and the flag
    // shows the inviter that it was declined. For the one who refused it disappears from
    // contacts(), which skips refused invitations.
    return run(query,
               QStringLiteral("UPDATE links SET refused = 1, message = ? WHERE owner_id = ? AND other_id = ?"
                              " AND kind = 'invited'"),
               {message, otherId, ownerId})
        && query.numRowsAffected() > 0;
}

bool Store::deleteGroup(qint64 ownerId, qint64 groupId)
{
    QSqlQuery query(_db);
    // The memberships go with the group through the foreign key cascade, so they need no statement
    // of their own.
    return run(query, QStringLiteral("DELETE FROM user_groups WHERE owner_id = ? AND id = ?"), {ownerId, groupId})
        && query.numRowsAffected() > 0;
}

bool Store::setGroupText(qint64 ownerId, qint64 groupId, const char* column, const QString& text)
{
    const QString name = QString::fromLatin1(column);
    // Limits the column as in setAccountText(). Renaming a group to a name the owner already uses
    // breaks the UNIQUE constraint and gives false.
    if (name != QLatin1String("name") && name != QLatin1String("password"))
        return false;
    QSqlQuery query(_db);
    return run(query, QStringLiteral("UPDATE user_groups SET %1 = ? WHERE owner_id = ? AND id = ?").arg(name),
               {text, ownerId, groupId})
        && query.numRowsAffected() > 0;
}

bool Store::addMemberById(qint64 ownerId, qint64 groupId, qint64 memberId)
{
    QSqlQuery query(_db);
    // As in addMember(), the SELECT yields a row only for the owner's own group. The result tells
    // that the statement ran: a person who is already a member, or a group that is not the
    // owner's, also gives true.
    return run(query,
        QStringLiteral("INSERT OR IGNORE INTO group_members (group_id, user_id)"
                       " SELECT id, ? FROM user_groups WHERE owner_id = ? AND id = ?"),
        {memberId, ownerId, groupId});
}

bool Store::removeMember(qint64 ownerId, qint64 groupId, qint64 memberId)
{
    QSqlQuery query(_db);
    // The subquery limits the removal to a group of this owner. Removing someone who is not in it
    // still gives true.
    return run(query,
        QStringLiteral("DELETE FROM group_members WHERE user_id = ?"
                       " AND group_id IN (SELECT id FROM user_groups WHERE owner_id = ? AND id = ?)"),
        {memberId, ownerId, groupId});
}

bool Store::fileInGroup(qint64 ownerId, qint64 memberId, qint64 groupId)
{
    QSqlQuery query(_db);
    // Puts the member in at most one of the owner's groups. Someone in 3 and 5 who is filed in 5
    // leaves 3, and adding them to 5 again is ignored. An id of 0 or less means no group: ids
    // start at 1, so the condition matches each group of the owner, and nothing is added
    // afterwards.
    return run(query,
               QStringLiteral("DELETE FROM group_members WHERE user_id = ?"
                              " AND group_id IN (SELECT id FROM user_groups WHERE owner_id = ? AND id <> ?)"),
               {memberId, ownerId, groupId})
        && (groupId <= 0 || addMemberById(ownerId, groupId, memberId));
}

std::optional<Store::Avatar> Store::avatar(const QString& type, qint64 id)
{
    QSqlQuery query(_db);
    if (!run(query, QStringLiteral("SELECT version, format, data FROM avatars WHERE type = ? AND object_id = ?"), {type, id})
        || !query.next())
        return std::nullopt;
    return Avatar {query.value(0).toInt(), query.value(1).toString(), query.value(2).toByteArray()};
}

std::optional<int> Store::putAvatar(const QString& type, qint64 id, const QString& format, const QByteArray& data,
    const QByteArray& thumbnail)
{
    // The version goes up by one with each picture, so 4 becomes 5, and a changed number tells
    // that the picture is a new one. The old row has to be read before it is replaced.
    const int version = avatar(type, id).value_or(Avatar {}).version + 1;
    QSqlQuery query(_db);
    if (!run(query,
            QStringLiteral("INSERT OR REPLACE INTO avatars (type, object_id, version, format, data, thumbnail)"
                           " VALUES (?, ?, ?, ?, ?, ?)"),
            {type, id, version, format, data, thumbnail}))
        return std::nullopt;
    // For this type the object id is an account id, and the account keeps a copy of the version.
    // readAccount() can then report it without reading the avatars table.
    if (type == QLatin1String("USER")
        && !run(query, QStringLiteral("UPDATE accounts SET avatar = ? WHERE id = ?"), {version, id}))
        return std::nullopt;
    return version;
}

namespace {
// A text searched with LIKE, its wildcard characters taken literally.
QString likePattern(const QString& text, bool anywhere)
{
    QString pattern = text.toLower();
    // The backslash has to be doubled first, or the ones added for the other two characters would
    // be doubled as well. Searching anywhere for 50%_a gives the pattern %50\%\_a%. The statement
    // that uses it must name the backslash with ESCAPE.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return (anywhere ? QStringLiteral("%") : QString()) + pattern + QLatin1Char('%');
}
} // namespace

QList<Account> Store::searchAccounts(const AccountSearch& search)
{
    // Only fixed fragments make the statement; everything the searcher typed is a bound value.
    const bool hashtag = search.text.startsWith(u'#');
    // A leading # searches the hashtags instead of the names; tags are compared without that sign.
    const QString text = hashtag ? search.text.mid(1) : search.text;
    // The LEFT JOIN keeps accounts that have no profile row; their profile columns are then NULL.
    // Suspended accounts are left out of each search.
    QString sql = QStringLiteral("SELECT %1 FROM accounts a LEFT JOIN profiles p ON p.account_id = a.id"
                                 " WHERE a.suspended = 0")
                      .arg(joinedAccountColumns());
    QVariantList values;
    const QString match = search.like ? QStringLiteral("LIKE ? ESCAPE '\\'") : QStringLiteral("= ?");
    if (hashtag)
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM tags t WHERE t.account_id = a.id AND t.tag_key %1)").arg(match);
    else
        sql += QStringLiteral(" AND a.name_key %1").arg(match);
    // Values are bound by position, so each has to be added in the order in which its question
    // mark enters the statement. Lower case is needed on both sides: name_key and tag_key are
    // stored that way, and SQLite's LIKE ignores case for ASCII letters alone.
    values << (search.like ? likePattern(text, true) : text.toLower());
    // Accounts that asked not to be listed are hidden from hashtag and pattern searches, but can
    // still be found by their exact name. A missing profile counts as listed, which is what
    // coalesce() is for.
    if (hashtag || search.like)
        sql += QStringLiteral(" AND coalesce(p.ex_directory, 0) = 0");
    if (!search.community.isEmpty()) {
        // NULL equals nothing, so this filter and the language one below also drop accounts
        // without a profile row.
        sql += QStringLiteral(" AND p.community = ?");
        values << search.community;
    }
    if (!search.language.isEmpty()) {
        sql += QStringLiteral(" AND p.language = ?");
        values << search.language;
    }
    if (search.recentOnly) {
        // ISO timestamps in UTC sort as text in order of time. An account that has not connected
        // yet holds an empty text, which sorts before a date and is left out.
        sql += QStringLiteral(" AND a.last_connection >= ?");
        values << QDateTime::currentDateTimeUtc().addDays(-7).toString(Qt::ISODate);
    }
    // Sorting by the unique name key gives a fixed order, so that successive offsets page through
    // the results without repeating a row as long as the accounts do not change.
    sql += QStringLiteral(" ORDER BY a.name_key LIMIT ? OFFSET ?");
    values << search.limit << qMax(0, search.offset);
    QList<Account> result;
    QSqlQuery query(_db);
    if (run(query, sql, values)) {
        while (query.next())
            result << readAccount(query);
    }
    return result;
}

QStringList Store::tagsStartingWith(const QString& text, int limit)
{
    QStringList result;
    QSqlQuery query(_db);
    // Grouping by the lower-case key gives each tag once however people spelled it, and min()
    // picks one spelling: of "Qt" and "qt" it returns "Qt", as capitals sort first. The pattern
    // has no leading wildcard, so the match is at the start of the tag.
    if (run(query,
            QStringLiteral("SELECT min(tag) FROM tags WHERE tag_key LIKE ? ESCAPE '\\' GROUP BY tag_key"
                           " ORDER BY tag_key LIMIT ?"),
            {likePattern(text, false), limit})) {
        while (query.next())
            result << query.value(0).toString();
    }
    return result;
}
} // namespace standin
