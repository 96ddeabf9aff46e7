/*
 * Keeps, for each remembered user, a marker in the settings that tells whether a password is kept,
 * while the password itself goes to the credential store. Store calls answer through callbacks,
 * which correct the marker when a write fails. The marker is therefore what the other functions
 * consult before they touch the store.
 */
#include "KRememberedUsers.h"

#include <QCoreApplication>
#include <QSettings>

#include "KMain.h"
#include "utils/CredentialStore.h"

namespace {
const QString USERS_GROUP = QStringLiteral("WOpenNetwork/users");
// Lies outside the users group, so names() does not list it as a user.
const QString DEFAULT_USER_KEY = QStringLiteral("WOpenNetwork/defaultUser");
const QString YES = QStringLiteral("yes;");
const QString NO = QStringLiteral("no;");

QString entryKey(const QString& name)
{
    return USERS_GROUP + QLatin1Char('/') + name;
}

void writeEntry(const QString& name, const QString& value)
{
    utils::SettingsStore* settings = App->GetSettings();
    settings->setValue(entryKey(name), value);
    // Writes to disk now instead of at some later time, which matters when entry() takes a clear
    // password out of the settings.
    settings->sync();
}
} // namespace

QStringList KRememberedUsers::names()
{
    QSettings* settings = App->GetSettings();
    // The settings object is shared, so the group must be closed again or later keys would be
    // looked up inside it.
    settings->beginGroup(USERS_GROUP);
    const QStringList keys = settings->childKeys();
    settings->endGroup();
    return keys;
}

QString KRememberedUsers::defaultUser()
{
    return App->GetSettings()->value(DEFAULT_USER_KEY).toString();
}

void KRememberedUsers::setDefaultUser(const QString& name)
{
    App->GetSettings()->setValue(DEFAULT_USER_KEY, name);
}

QString KRememberedUsers::storeKey(const QString& name)
{
    return QStringLiteral("signin/") + name;
}

// Not a pure query: an entry such as "yes;abc" returns SavePassword, is cut to "yes;", and "abc"
// is handed to the store and to clearPassword if given. No entry gives None, and one without the
// "yes;" prefix gives NoPassword.
KRememberedUsers::Entry KRememberedUsers::entry(const QString& name, QString* clearPassword)
{
    if (name.isEmpty())
        return None;
    const QVariant value = App->GetSettings()->value(entryKey(name));
    if (!value.isValid())
        return None;
    const QString text = value.toString();
    if (!text.startsWith(YES))
        return NoPassword;
    const QString password = text.mid(YES.size());
    if (!password.isEmpty()) {
        // The clear text leaves the settings at once, whatever the store answers: when the store
        // cannot take it, the password is forgotten rather than left on disk.
        writeEntry(name, YES);
        if (clearPassword)
            *clearPassword = password;
        utils::CredentialStore::write(storeKey(name), password, QCoreApplication::instance(),
            [name](const utils::CredentialStore::Result& result) {
                if (!result.ok())
                    writeEntry(name, NO);
            });
    }
    return SavePassword;
}

void KRememberedUsers::readPassword(const QString& name, QObject* context, std::function<void(const QString&)> done)
{
    // A failed read is passed on as an empty string, so the caller cannot tell it from an empty
    // password.
    utils::CredentialStore::read(storeKey(name), context,
        [done = std::move(done)](const utils::CredentialStore::Result& result) { done(result.ok() ? result.secret : QString()); });
}

void KRememberedUsers::save(const QString& name, bool remember, const QString& password, QObject* context,
                            std::function<void(bool kept, const QString& reason)> done)
{
    if (name.isEmpty())
        return;
    if (!remember) {
        // The store is asked only when the entry says it holds a password of this name.
        const bool kept = entry(name) == SavePassword;
        // Must come after the entry() call above, which would otherwise find "no;" and leave the
        // password in the store.
        writeEntry(name, NO);
        if (kept)
            utils::CredentialStore::remove(storeKey(name), QCoreApplication::instance(), [](const utils::CredentialStore::Result&) {});
        if (done)
            done(true, QString());
        return;
    }
    // Until the store holds the password, the entry does not claim that it is kept.
    if (entry(name) == None)
        writeEntry(name, NO);
    utils::CredentialStore::write(storeKey(name), password, context,
        [name, done = std::move(done)](const utils::CredentialStore::Result& result) {
            // Only the store's answer decides the marker, so "yes;" is written here after the
            // password has been taken.
            writeEntry(name, result.ok() ? YES : NO);
            if (done)
                done(result.ok(), result.error);
        });
}

void KRememberedUsers::replacePassword(const QString& name, const QString& password)
{
    for (const QString& remembered : names()) {
        // Names match without regard to case, so "Anna" and "anna" are both updated. The name is
        // compared first because entry() can itself change settings.
        if (remembered.compare(name, Qt::CaseInsensitive) != 0 || entry(remembered) != SavePassword)
            continue;
        utils::CredentialStore::write(storeKey(remembered), password, QCoreApplication::instance(),
            [remembered](const utils::CredentialStore::Result& result) {
                // The store may still hold the old password, so the entry stops claiming one.
                if (!result.ok())
                    writeEntry(remembered, NO);
            });
    }
}
