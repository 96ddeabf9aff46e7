#pragma once
// The session: signs in and out and owns every per-session object.
#include <QObject>
#include <QString>

#include "EServerCommandError.h"

enum ENetworkState { NETWORK_CLOSED = 0, NETWORK_OPENING = 1, NETWORK_OPENED = 2, NETWORK_CLOSING = 3 };

class KNetwork : public QObject {
    Q_OBJECT
public:
    KNetwork();
    ~KNetwork() override;

    // One state for the whole process, whichever session pointer asks.
    static int state();
    bool isOpened() const;
    QString sid() const;
    void setState(ENetworkState state, EServerCommandError error = SERVERERROR_OK);
    bool hasUserToInviteAtConnect() const;

signals:
    void stateChanged();

public slots:
    void open(QString const& userName, QString const& password);
    // Takes a product link (an invitation, a hashtag or a download), asks the user, and keeps
    // the request until the session is opened.
    void inviteUserAtConnect(QString const& link);

private:
    void emit_stateChanged();

    static int s_state;
    QString m_sid;
    // The request taken from a link: a user name or "#" and a hashtag, an invitation message, and
    // the download link in the scheduler's form (two backslashes, user, path with backslashes).
    QString m_userToInvite;
    QString m_inviteMessage;
    QString m_downloadLink;
};
