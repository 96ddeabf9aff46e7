/*
 * Lists the users a search found, lets some of them be checked and sends them an invitation. The
 * results live in the wizard's foundUsers; each tree row stores an index into that list, so while
 * rows exist the list may only grow at its end. Two server commands do the work and answer through
 * slots: m_search brings a further batch, m_invite sends the checked ids. Validation first starts
 * m_invite and keeps the page open; inviteDone then sets m_invited, after which isComplete and
 * validatePage both let the wizard go.
 */
#include "views/WInviteUserUsers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "KCmdSearchUsers.h"
#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTranslator.h"
#include "KUser.h"
#include "KUserInvited.h"
#include "KUserList.h"
#include "views/WError.h"
#include "views/WGroupComboBox.h"
#include "views/WInviteUser.h"
#include "views/WLinkButton.h"

namespace {
constexpr int MESSAGE_LENGTH = 255;
constexpr int LIST_LINES = 10;
constexpr int COLUMN_MARGIN = 16;

// Gives null when the network has no user list. Callers take null as a user who is not known here,
// so the result has to be tested before use.
KUser* knownUser(int id)
{
    KUserList* users = App->network->users();
    return users ? users->userFromId(id) : nullptr;
}

// Text of the service or of other people, shown as a tool tip's rich text.
QString escapedLines(const QString& text)
{
    // Escaping comes first, otherwise the inserted breaks would be escaped too: "a<b", a newline
    // and "c" become "a&lt;b<br>c".
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}
} // namespace

WInviteUserUsers::WInviteUserUsers(WInviteUser* wizard, const QString& message)
    : m_wizard(wizard)
{
    setObjectName(QStringLiteral("usersPage"));
    setSubTitle(tr("Select users you want to invite"));
    m_search = new KCmdSearchUsers;
    m_search->setParent(this);
    connect(m_search, &KServerCommand::done, this, &WInviteUserUsers::searchDone);
    m_invite = new KServerCommand;
    m_invite->setParent(this);
    connect(m_invite, &KServerCommand::done, this, &WInviteUserUsers::inviteDone);

    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("intro"));
    QFont bold = m_intro->font();
    bold.setWeight(QFont::Bold);
    m_intro->setFont(bold);
    m_selectAll = new WLinkButton(tr("Select all"), this);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    m_searchMore = new WLinkButton(tr("Search more users"), this);
    m_searchMore->setObjectName(QStringLiteral("searchMore"));
    connect(m_selectAll, &WLinkButton::clicked, this, &WInviteUserUsers::toggleAllItems);
    connect(m_searchMore, &WLinkButton::clicked, this, &WInviteUserUsers::searchNextUsers);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(m_intro);
    linkRow->addWidget(m_selectAll);
    linkRow->addStretch();
    linkRow->addWidget(m_searchMore);

    m_users = new QTreeWidget(this);
    m_users->setObjectName(QStringLiteral("users"));
    m_users->setIconSize(QSize(24, 16));
    m_users->setRootIsDecorated(false);
    m_users->setAllColumnsShowFocus(true);
    // Room for ten lines of text whatever the font: a line spacing of 15 pixels gives at least
    // 150.
    m_users->setMinimumHeight(LIST_LINES * m_users->fontMetrics().lineSpacing());
    m_users->setColumnCount(4);
    m_users->setHeaderLabels({tr("Username"), tr("Full name"), tr("Country"), tr("Hashtags")});
    m_users->header()->hide();
    // A change of check mark is also an itemChanged, so the wizard asks isComplete again whenever
    // a row is checked or unchecked.
    connect(m_users, &QTreeWidget::itemChanged, this, &QWizardPage::completeChanged);
    connect(m_users, &QTreeWidget::itemDoubleClicked, this, &WInviteUserUsers::toggleItem);

    m_groups = new WGroupComboBox(this);
    m_groups->setObjectName(QStringLiteral("group"));
    // A group set in the wizard is fixed: box and label are greyed out, and initializePage selects
    // that group.
    m_groups->setEnabled(!wizard->group());
    m_groupLabel = new QLabel(tr("Category:"), this);
    m_groupLabel->setBuddy(m_groups);
    m_groupLabel->setEnabled(!wizard->group());
    m_message = new QLineEdit(message, this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setMaxLength(MESSAGE_LENGTH);
    auto* messageLabel = new QLabel(tr("Message (Optionnal):"), this);
    messageLabel->setBuddy(m_message);

    auto* form = new QFormLayout(this);
    form->addRow(linkRow);
    form->addRow(m_users);
    form->addRow(m_groupLabel, m_groups);
    form->addRow(messageLabel, m_message);
}

WInviteUserUsers::~WInviteUserUsers()
{
    // Done in the destructor's body, while both commands still exist; the base class deletes child
    // objects only afterwards.
    KServerCommand::release(m_search, this);
    KServerCommand::release(m_invite, this);
}

int WInviteUserUsers::nextId() const
{
    // -1 tells QWizard that no page follows, so this one carries the Finish button, which goes
    // through validatePage.
    return -1;
}

void WInviteUserUsers::initializePage()
{
    if (KGroup* group = m_wizard->group())
        m_groups->setCurrentIndex(m_groups->indexOfGroup(group->id()));
    setIntro();
    m_users->clear();
    // From here on m_listed equals the size of foundUsers; searchDone relies on it when it numbers
    // new rows.
    m_listed = int(m_wizard->foundUsers.size());
    for (int index = 0; index < m_listed; ++index)
        addUser(index);
    // Done after the rows are in, since the fit is measured on their contents: a column fitted to
    // 90 pixels ends up 106 wide.
    for (int column : {0, 1}) {
        m_users->resizeColumnToContents(column);
        m_users->setColumnWidth(column, m_users->columnWidth(column) + COLUMN_MARGIN);
    }
    // A lone result that can be invited is checked at once. If that user was invited before, the
    // earlier group is offered again, and the earlier message too unless the invitation was
    // refused.
    if (m_users->topLevelItemCount() == 1 && !m_users->topLevelItem(0)->isDisabled()) {
        m_users->topLevelItem(0)->setCheckState(0, Qt::Checked);
        if (auto* invited = qobject_cast<KUserInvited*>(knownUser(m_wizard->foundUsers.constFirst().id))) {
            if (!invited->groups().isEmpty())
                m_groups->setCurrentIndex(m_groups->indexOfGroup(invited->groups().constFirst()->id()));
            if (!invited->isRefused())
                m_message->setText(invited->message());
        }
    }
    // With nothing selected yet, group 0 is tried first; if the box has no such group, its first
    // entry is taken.
    if (m_groups->currentIndex() < 0)
        m_groups->setCurrentIndex(m_groups->indexOfGroup(0));
    if (m_groups->currentIndex() < 0 && m_groups->count() > 0)
        m_groups->setCurrentIndex(0);
}

void WInviteUserUsers::setIntro()
{
    const int count = int(m_wizard->foundUsers.size());
    m_intro->setText(m_wizard->allListed ? tr("%1 users found").arg(count)
                                         : tr("Result restricted to the first %1th users found.").arg(count));
    m_searchMore->setVisible(!m_wizard->allListed);
}

void WInviteUserUsers::addUser(int index)
{
    const _TUserDetails& details = m_wizard->foundUsers.at(index);
    KUser* known = knownUser(details.id);
    const bool single = m_wizard->foundUsers.size() == 1;
    // A row can be checked if the user is unknown here or banned. Someone already invited can be
    // invited again only when the search found nobody else, which is the case initializePage fills
    // in.
    const bool enabled = !known || known->userType() == USERTYPE_BANNED || (single && known->userType() == USERTYPE_INVITED);
    auto* row = new QTreeWidgetItem;
    // Only the display is normalised: "jOHN" is shown as "John", while the entry in foundUsers
    // keeps its spelling.
    const QString name = details.name.left(1).toUpper() + details.name.mid(1).toLower();
    row->setText(0, name);
    row->setText(1, details.fullName);
    row->setText(2, KTranslator::nameFromCountryCode(details.country));
    row->setText(3, details.getTags());
    row->setData(0, Qt::UserRole, index);
    row->setIcon(0, KUser::iconForUser(known && known->isMe() ? KUser::ICON_ME : KUser::ICON_CONTACT, KUser::PRESENCE_NONE,
                                       EUserGender(details.gender)));
    if (!details.country.isEmpty())
        row->setIcon(2, QIcon(KTranslator::pixmapFromCountryCode(details.country)));
    QString tip;
    if (enabled) {
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tip = QStringLiteral("<p>") + escapedLines(details.description) + QStringLiteral("</p>");
    } else {
        // Leaving out ItemIsEnabled is what makes isDisabled() true, the test by which toggleItem,
        // toggleAllItems and initializePage pass over such rows.
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // known cannot be null here, because an unknown user always takes the enabled branch.
        switch (known->userType()) {
        case USERTYPE_ACCEPTED:
            tip = tr("This user is already in your contacts");
            break;
        case USERTYPE_INVITED:
            tip = tr("You have already invited this user");
            break;
        case USERTYPE_INVITEME:
            tip = tr("This user has already invited you");
            break;
        default:
            break;
        }
    }
    for (int column : {0, 1, 2})
        row->setToolTip(column, tip);
    row->setToolTip(3, details.getTags().toHtmlEscaped());
    m_users->addTopLevelItem(row);
    // The tree draws a check box only for an item that holds a check state, so it is stored even
    // when unchecked.
    row->setCheckState(0, Qt::Unchecked);
}

void WInviteUserUsers::toggleItem(QTreeWidgetItem* item)
{
    if (item->isDisabled())
        return;
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void WInviteUserUsers::toggleAllItems()
{
    // This only ever checks; rows that are already checked stay so, and a second click does not
    // clear them.
    for (int row = 0; row < m_users->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_users->topLevelItem(row);
        if (!item->isDisabled())
            item->setCheckState(0, Qt::Checked);
    }
}

QList<QTreeWidgetItem*> WInviteUserUsers::checkedRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int row = 0; row < m_users->topLevelItemCount(); ++row) {
        if (m_users->topLevelItem(row)->checkState(0) == Qt::Checked)
            rows.append(m_users->topLevelItem(row));
    }
    return rows;
}

bool WInviteUserUsers::isComplete() const
{
    // The order matters: once invitations are out the page is complete whatever is checked, and
    // while a command runs it is not, even with rows checked.
    if (m_invited)
        return true;
    if (m_search->running() || m_invite->running())
        return false;
    return !checkedRows().isEmpty();
}

void WInviteUserUsers::searchNextUsers()
{
    m_wizard->startProgress(tr("Searching more users..."));
    m_search->startCmd(m_wizard->criteria, m_listed, true);
    // Sent after the start, so that isComplete finds the search running and the button is disabled
    // meanwhile.
    emit completeChanged();
}

void WInviteUserUsers::searchDone()
{
    emit completeChanged();
    m_wizard->deleteProgress();
    const EServerCommandError status = m_search->error();
    if (status == SERVERERROR_USERNOTFOUND) {
        // The service has nobody more: the link goes.
        m_wizard->allListed = true;
        setIntro();
        return;
    }
    if (status != SERVERERROR_OK) {
        // An aborted search ends quietly; other errors are shown.
        if (status != SERVERERROR_ABORTED)
            new WError(status, QString(), m_wizard, nullptr, false);
        return;
    }
    const QList<_TUserDetails*> found = m_search->users();
    // One result beyond a page is the sign that more exist. With PAGE_SIZE + 1 results the extra
    // one is left out below and the link stays; with PAGE_SIZE or fewer the list is finished.
    m_wizard->allListed = found.size() <= WInviteUser::PAGE_SIZE;
    for (const _TUserDetails* user : found.mid(0, WInviteUser::PAGE_SIZE)) {
        m_wizard->foundUsers.append(*user);
        // addUser gets the old value of m_listed, which is the index of the entry just appended:
        // with 20 listed, the new entry is number 20 and m_listed becomes 21.
        addUser(m_listed++);
    }
    // The entries were copied into foundUsers above, so the command's own can go now.
    m_search->clearUsers();
    setIntro();
}

bool WInviteUserUsers::validatePage()
{
    if (m_invited)
        return true;
    QStringList ids;
    // The row number is not used: the stored index leads to the entry in foundUsers, and that to
    // the id.
    for (QTreeWidgetItem* row : checkedRows())
        ids.append(QString::number(m_wizard->foundUsers.at(row->data(0, Qt::UserRole).toInt()).id));
    m_invite->clear();
    m_invite->addParameters(QStringLiteral("ids"), ids);
    // A negative id from the box is sent as 0.
    m_invite->addParameter(QStringLiteral("group"), QString::number(qMax(0, m_groups->currentGroupId())));
    m_invite->addParameter(QStringLiteral("message"), m_message->text().simplified());
    m_invite->start(QStringLiteral("InviteUsers"));
    m_wizard->startProgress(ids.size() > 1 ? tr("Sending invitations...") : tr("Sending invitation..."));
    emit completeChanged();
    // The wizard must stay open until the answer arrives; inviteDone makes the next validation
    // succeed.
    return false;
}

void WInviteUserUsers::inviteDone()
{
    emit completeChanged();
    const EServerCommandError status = m_invite->error();
    if (status != SERVERERROR_OK) {
        m_wizard->showFailure(status);
        return;
    }
    // Has to come before knownUser below, so that the message is chosen from the user's state
    // after the answer.
    m_invite->updateObjectsFromXml();
    const QList<QTreeWidgetItem*> rows = checkedRows();
    QString outcome = tr("Invitations sent. Answers will generate notifications.");
    // With several rows the general text stands. For one row the user's type decides the text, and
    // an id not found in the user list counts as not sent.
    if (rows.size() <= 1) {
        const int id = rows.isEmpty() ? 0 : m_wizard->foundUsers.at(rows.constLast()->data(0, Qt::UserRole).toInt()).id;
        KUser* user = knownUser(id);
        if (!user)
            outcome = tr("Invitation have not been sent. Maybe because user has already invited you.");
        else if (user->userType() == USERTYPE_ACCEPTED)
            outcome = tr("%1 has accepted your invitation.").arg(user->displayName());
        else
            outcome = tr("Invitation sent. Answer will generate notification.");
    }
    m_wizard->showSent(outcome);
    // Set before completeChanged, because isComplete reads it when the wizard asks again.
    m_invited = true;
    emit completeChanged();
}
