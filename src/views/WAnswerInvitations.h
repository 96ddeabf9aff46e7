#pragma once
// Answers to invitations received: accepted into a group, or refused (the senders possibly
// blocked), with an optional message, sent as one service command.
#include <QList>
#include <QPointer>

#include "views/WDialog.h"

class KGroup;
class KUser;
class KUserInviteMe;
class QCheckBox;
class QLineEdit;
class WGroupComboBox;

class WAnswerInvitations : public WDialog {
    Q_OBJECT
public:
    // command: "AcceptUsers" builds the accepting form, anything else the refusing one. A given
    // group is the one the invitations are accepted into, and cannot be changed.
    WAnswerInvitations(const QString& command, const QList<KUser*>& users, KGroup* group, QWidget* parent);

    static WAnswerInvitations* acceptInvitations(const QList<KUserInviteMe*>& users, KGroup* group, QWidget* parent);
    static WAnswerInvitations* refuseInvitations(const QList<KUserInviteMe*>& users, QWidget* parent);

public slots:
    void sendAnswer();
    void answerDone();

private:
    bool accepting() const;

    QString m_command;
    QPointer<KGroup> m_group;
    QList<QPointer<KUser>> m_users;
    WGroupComboBox* m_groupBox = nullptr;
    QLineEdit* m_messageEdit = nullptr;
    QCheckBox* m_blockBox = nullptr;
};
