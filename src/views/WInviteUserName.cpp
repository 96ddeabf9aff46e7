/*
 * Searches users by name or hashtag and passes those found to the wizard. A successful search goes
 * through validatePage twice: the first pass stores the criteria, starts the command and returns
 * false, then searchDone calls next(), and the second pass finds the users, copies them into the
 * wizard and returns true. When no users come back, the page stays and can search again.
 */
#include "views/WInviteUserName.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "KCmdSearchUsers.h"
#include "KMain.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "views/WError.h"
#include "views/WInviteUser.h"

namespace {
constexpr int INVITED_NAME_LENGTH = 64;

// Empty when there is no current user; the community filter is then hidden.
QString myCommunity()
{
    KUserMe* me = KUserMe::me();
    return me ? me->communityName() : QString();
}
} // namespace

WInviteUserName::WInviteUserName(WInviteUser* wizard, const QString& userName)
    : m_wizard(wizard)
    , m_givenName(!userName.isEmpty())
{
    setObjectName(QStringLiteral("namePage"));
    setSubTitle(tr("Enter the name of your friend"));
    m_command = new KCmdSearchUsers;
    m_command->setParent(this);
    connect(m_command, &KServerCommand::done, this, &WInviteUserName::searchDone);
    m_name = new QLineEdit(userName, this);
    m_name->setObjectName(QStringLiteral("searchName"));
    m_name->setMaxLength(INVITED_NAME_LENGTH);
    connect(m_name, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    m_recent = new QCheckBox(tr("Only search users connected during the last 7 days"), this);
    m_community = new QCheckBox(tr("Only search users using your theme: %1").arg(myCommunity()), this);
    m_community->setVisible(!myCommunity().isEmpty());
    m_language = new QCheckBox(
        tr("Only search users with the same software language: %1").arg(App->translator->languageString()), this);
    m_language->setObjectName(QStringLiteral("sameLanguage"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(tr("A user name or a #hashtag:"), this);
    caption->setBuddy(m_name);
    row->addWidget(caption);
    row->addWidget(m_name);
    layout->addLayout(row);
    layout->addSpacing(fontMetrics().lineSpacing());
    layout->addWidget(m_recent);
    layout->addWidget(m_community);
    layout->addWidget(m_language);
    layout->addStretch();
    setFocusProxy(m_name);
}

WInviteUserName::~WInviteUserName()
{
    KServerCommand::release(m_command, this);
}

void WInviteUserName::initializePage()
{
    // Fills in the "#" only when the field is empty, so a given name or an earlier entry is kept.
    if (m_wizard->hashtagSearch && m_name->text().isEmpty())
        m_name->setText(QStringLiteral("#"));
}

bool WInviteUserName::isComplete() const
{
    // Blocks a second search while one is running.
    return !m_command->running() && !m_name->text().isEmpty();
}

int WInviteUserName::nextId() const
{
    return WInviteUser::UsersPage;
}

bool WInviteUserName::validatePage()
{
    const QList<_TUserDetails*> found = m_command->users();
    if (!found.isEmpty()) {
        m_wizard->foundUsers.clear();
        // With a page size of 50, an answer of 50 users counts as the full list; 51 means there
        // are more, and the first 50 are kept.
        m_wizard->allListed = found.size() <= WInviteUser::PAGE_SIZE;
        for (const _TUserDetails* user : found.mid(0, WInviteUser::PAGE_SIZE))
            m_wizard->foundUsers.append(*user);
        // The users were copied above, so the command's own list can go. If it stayed, coming back
        // to this page and pressing the button would hand over the old result instead of searching
        // for the new name.
        m_command->clearUsers();
        return true;
    }
    TUserAdvancedSearch criteria;
    criteria.name = m_name->text().trimmed();
    criteria.community = m_community->isChecked() ? myCommunity() : QString();
    // The code every command sends as the interface's language ("en"), as the service keeps it.
    criteria.language = m_language->isChecked() ? App->translator->languageCode : QString();
    criteria.access = m_recent->isChecked();
    // Kept in the wizard so that the other pages can read what was searched for.
    m_wizard->criteria = criteria;
    m_wizard->startProgress(m_givenName ? tr("Searching %1...").arg(criteria.name) : tr("Searching users..."));
    m_command->startCmd(criteria, 0, !m_givenName);
    // Emitted once the command has started, so that the button is disabled for the length of the
    // search.
    emit completeChanged();
    return false;
}

void WInviteUserName::searchDone()
{
    m_wizard->deleteProgress();
    emit completeChanged();
    // next() calls validatePage again, which takes the users from the command; they must not be
    // cleared before that.
    if (!m_command->users().isEmpty()) {
        m_wizard->next();
        return;
    }
    const EServerCommandError status = m_command->error();
    // An aborted search ends without an error message.
    if (status != SERVERERROR_OK && status != SERVERERROR_ABORTED)
        new WError(status, QString(), m_wizard, m_name, true);
}
