#pragma once
// The "User invitation" wizard: a person found by user name or by hashtag and invited into a
// group, or people invited by e-mail. The wizard holds what its pages share.
#include <QList>
#include <QPointer>

#include "KCmdSearchUsers.h"
#include "views/WWizard.h"

class KGroup;
class KUserInvited;

class WInviteUser : public WWizard {
    Q_OBJECT
public:
    enum PageId { WelcomePage = 0, NamePage = 1, UsersPage = 2, EmailPage = 4 };
    // Pages of one answer of the service.
    static constexpr int PAGE_SIZE = 50;

    // group: the group the invited users are put in, fixed; userName: searched at once (a user
    // name, or "#" and a tag); message: the invitation's message.
    WInviteUser(KGroup* group, const QString& userName, const QString& message, QWidget* parent);
    ~WInviteUser() override;

    // The wizard again on an invitation I sent, to send it again or change it.
    static WInviteUser* modifyInvitation(KUserInvited* user, QWidget* parent);

    KGroup* group() const;
    // The answer to an invitation: the outcome on the overlay, and only "Close" left.
    void showSent(const QString& outcome);
    // A refused invitation: the overlay goes, the error shows, the page can send again.
    void showFailure(EServerCommandError status);
    TUserAdvancedSearch criteria;
    bool allListed = false;
    bool hashtagSearch = false;
    QList<_TUserDetails> foundUsers;

private:
    QPointer<KGroup> m_group;
};
