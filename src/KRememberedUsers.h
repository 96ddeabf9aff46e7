#pragma once
// The user names signed in with from the sign-in dialog, each remembered with whether its password
// is kept. The entries live in the general settings under the dialog's class name; a kept password
// lives only in the desktop's credential store, never in the settings.
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

class KRememberedUsers {
public:
    enum Entry { None, SavePassword, NoPassword };

    static QStringList names();
    static QString defaultUser();
    static void setDefaultUser(const QString& name);

    // The entry of a name (compared exactly). An entry that still holds its password in the clear,
    // from an older version, is moved into the credential store here and rewritten without it; the
    // password is handed back through `clearPassword`, so the caller need not wait for the store.
    static Entry entry(const QString& name, QString* clearPassword = nullptr);

    // The kept password of a name; empty when none is kept or the store cannot be read.
    static void readPassword(const QString& name, QObject* context, std::function<void(const QString&)> done);
    // Writes the entry: with `remember`, the password goes to the credential store and the entry
    // becomes "yes;" once it is there (`done(true)`); when the store refuses it, the entry is written
    // "no;" and `done(false)` gets the store's reason in words for the user (it may be empty).
    // Without, the entry becomes "no;" and a password it kept is removed.
    static void save(const QString& name, bool remember, const QString& password, QObject* context,
                     std::function<void(bool kept, const QString& reason)> done);
    // A changed password replaces the kept one of every entry of that name, in any letter case,
    // that keeps its password.
    static void replacePassword(const QString& name, const QString& password);

    static QString storeKey(const QString& name);
};
