/*
 * Puts the invitation pages together and gives them shared ways to end a sending. A given group or
 * user name skips the welcome page, and a given name also starts the search by itself.
 */
#include "views/WInviteUser.h"

#include <QTimer>

#include "KGroup.h"
#include "KUserInvited.h"
#include "views/WError.h"
#include "views/WInviteUserEmail.h"
#include "views/WInviteUserName.h"
#include "views/WInviteUserUsers.h"
#include "views/WInviteUserWelcome.h"

WInviteUser::WInviteUser(KGroup* group, const QString& userName, const QString& message, QWidget* parent)
    : WWizard(parent)
    , m_group(group)
{
    // An invitation into a group makes no sense once the group is gone, so the wizard goes with
    // it, at the next return to the event loop.
    if (group)
        connect(group, &QObject::destroyed, this, &QObject::deleteLater);
    setPage(WelcomePage, new WInviteUserWelcome(this));
    setPage(NamePage, new WInviteUserName(this, userName));
    setPage(UsersPage, new WInviteUserUsers(this, message));
    setPage(EmailPage, new WInviteUserEmail(this));
    if (group || !userName.isEmpty())
        setStartId(NamePage);
    setTitle(tr("User invitation"));
    setDecoration(QPixmap(QStringLiteral(":/wdialog/adduser")));
    setButtonText(QWizard::FinishButton, tr("Invite"));
    // Queued: the caller shows the wizard first, then the search for the given name starts.
    if (!userName.isEmpty())
        QMetaObject::invokeMethod(this, &WWizard::next, Qt::QueuedConnection);
}

WInviteUser::~WInviteUser() = default;

KGroup* WInviteUser::group() const
{
    return m_group;
}

// setOptions replaces the whole set of options, so those set earlier are dropped here.
void WInviteUser::showSent(const QString& outcome)
{
    finishProgress(outcome);
    setOptions(QWizard::NoBackButtonOnLastPage | QWizard::NoCancelButton);
    setButtonText(QWizard::FinishButton, tr("Close"));
}

// An aborted command removes the overlay without an error message.
void WInviteUser::showFailure(EServerCommandError status)
{
    deleteProgress();
    if (status != SERVERERROR_ABORTED)
        new WError(status, QString(), this, nullptr, false);
}

// Gives null for a null invitation. Otherwise the wizard opens without a group and searches the
// invited person's name at once.
WInviteUser* WInviteUser::modifyInvitation(KUserInvited* user, QWidget* parent)
{
    if (!user)
        return nullptr;
    auto* wizard = new WInviteUser(nullptr, user->name(), QString(), parent);
    wizard->show();
    return wizard;
}
