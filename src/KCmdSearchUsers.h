#pragma once
// "SearchUsers": user profiles from the service, by name (exact or alike, with filters and
// paging) or by id, read into plain detail records on the command's thread. The owner keeps one
// instance, starts it again for each question or page, and reads the records after done().
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "KServerCommand.h"

class QDomElement;

// One user's profile as the service details it.
struct _TUserDetails {
    qint32 id = 0;
    QString name;
    qint32 gender = -1;
    bool exDirectory = false;
    bool showInNews = false;
    qint32 type = 0;
    qint32 avatarVersion = 0;
    QStringList tags;
    QString description;
    QString email;
    QString nextEmail;
    QMap<QString, QString> notifications;
    QString fullName;
    QDate birthDate;
    QString country;
    QDate lastConnection;
    QDate userSince;
    QString version;
    qint32 contactsNb = 0;
    qint32 contactsLimit = 0;

    static _TUserDetails fromXml(const QDomElement& element);
    // "#music #films"
    QString getTags() const;
};

// The filters of a search by name.
struct TUserAdvancedSearch {
    QString name;
    QString community;
    // The language code of the users' software ("en", as every command sends it); empty for any.
    QString language;
    bool access = false;
};

class KCmdSearchUsers : public KServerCommand {
    Q_OBJECT
public:
    KCmdSearchUsers();
    ~KCmdSearchUsers() override;

    void startCmd(const TUserAdvancedSearch& search, int offset, bool like);
    void startCmd(const QString& name, const QString& community, int offset, bool like);
    void startCmd(int id);

    void clearUsers();
    // Owned by the command until its next start.
    QList<_TUserDetails*> users() const { return _users; }

protected:
    void run() override;

private:
    void restart();

    QList<_TUserDetails*> _users;
};
