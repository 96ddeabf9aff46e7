#pragma once
// The node of one computer of a contact (or of another device of mine) in my mirror of that
// user's share tree. It holds what that computer lists while the computer is connected and
// forgets it when the computer goes. Every sharing message of the computer comes here.
#include <QPointer>

#include "KConnectionShareAbstract.h"

class KCnxMsgIn;

class KConnectionShare : public KConnectionShareAbstract {
    Q_OBJECT
public:
    explicit KConnectionShare(KUserConnection* connection);
    ~KConnectionShare() override;

    // Takes every message of the sharing family from the computer; true for any type.
    bool msgEvent(qint16 type, KCnxMsgIn* message);

    QIcon icon() const override;
    bool canBrowse() const override;
    QString displayName() const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;

public slots:
    // Empties the node, so that the next listing of the computer is complete.
    void OnReset();

private:
    QPointer<KUserConnection> _connection;
};
