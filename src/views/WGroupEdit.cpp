/*
 * Creates or edits a category through one server command, from a dialog of two tabs. OK leads to
 * acceptGroup, which checks the entries, fills the command and starts it; the answer arrives in
 * cmdGroupDone, which closes the dialog on success and otherwise leaves it open. m_groupId tells
 * the two uses apart: -1 creates, a real id modifies. Only the id is kept, so the group is looked
 * up again after the wait and not through an old pointer.
 */
#include "views/WGroupEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KUser.h"
#include "views/WError.h"

namespace {
constexpr int GROUP_NAME_LENGTH = 32;
constexpr int PASSWORD_LENGTH = 16;

KGroup* groupOf(int id)
{
    KGroupList* groups = App->network->groups();
    // Null when there is no group list or the id is negative, as it is for a category not yet
    // created.
    return groups && id >= 0 ? groups->groupFromId(id) : nullptr;
}
} // namespace

// Returns at once, without waiting for the user; the new group is reported later by groupCreated.
WGroupEdit* WGroupEdit::createGroup(QWidget* parent)
{
    auto* dialog = new WGroupEdit(nullptr, parent);
    dialog->show();
    return dialog;
}

WGroupEdit* WGroupEdit::editGroup(KGroup* group, QWidget* parent)
{
    auto* dialog = new WGroupEdit(group, parent);
    dialog->show();
    return dialog;
}

WGroupEdit::WGroupEdit(KGroup* group, QWidget* parent)
    : WTabDialog(parent)
    , m_groupId(group ? group->id() : -1)
{
    const QString word = tr("category");
    m_command = new KServerCommand;
    m_command->setParent(this);
    connect(m_command, &KServerCommand::done, this, &WGroupEdit::cmdGroupDone);

    auto* main = new QWidget(this);
    m_name = new QLineEdit(main);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMaxLength(GROUP_NAME_LENGTH);
    auto* nameLabel = new QLabel(tr("Category name:"), main);
    nameLabel->setBuddy(m_name);
    if (group) {
        m_name->setText(group->name());
        m_name->setEnabled(group->canRename());
        nameLabel->setEnabled(group->canRename());
    }
    auto* mainLayout = new QVBoxLayout(main);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name);
    mainLayout->addLayout(nameRow);
    mainLayout->addStretch();
    // A disabled field cannot take the focus, so a group that cannot be renamed gets no proxy
    // here.
    if (m_name->isEnabled())
        main->setFocusProxy(m_name);

    auto* invitations = new QWidget(this);
    m_password = new QLineEdit(invitations);
    m_password->setObjectName(QStringLiteral("pass"));
    m_password->setMaxLength(PASSWORD_LENGTH);
    m_password->setEchoMode(QLineEdit::Password);
    if (group)
        m_password->setText(group->password());
    auto* passLabel = new QLabel(tr("Invitation pass:"), invitations);
    passLabel->setBuddy(m_password);
    auto* help = new QLabel(
        tr("If you add an invitation pass, you will automatically accept invitations which include this text.<br><br>For "
           "example: If you choose <b>welcome</b> as the invitation pass, when you'll receive an invitation with the text "
           "<b>welcome</b>, ${PRODUCTNAME} will automatically accept this invitation and put it in your %1.")
            .arg(word),
        invitations);
    help->setWordWrap(true);
    help->setEnabled(false);
    auto* invitationsLayout = new QVBoxLayout(invitations);
    auto* passRow = new QHBoxLayout;
    passRow->addWidget(passLabel);
    passRow->addWidget(m_password);
    invitationsLayout->addLayout(passRow);
    invitationsLayout->addWidget(help);
    invitationsLayout->addStretch();
    invitations->setFocusProxy(m_password);

    // The order of the tabs counts: the error paths open them by position, 0 for the name and 1
    // for the pass.
    addTab(main, QIcon(QStringLiteral(":/icons/group")), tr("Main"));
    addTab(invitations, KUser::iconForUser(KUser::ICON_INVITEME, KUser::PRESENCE_UNCONNECTED, EUserGender(0)),
           tr("Invitations"));
    setTitle(group ? tr("Category: %1").arg(group->name()) : tr("New %1").arg(word));
    setSubTitle(tr("Describe your %1").arg(word));
    setMinimumSize(450, 400);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WGroupEdit::acceptGroup);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
}

WGroupEdit::~WGroupEdit()
{
    KServerCommand::release(m_command, this);
}

void WGroupEdit::acceptGroup()
{
    // OK pressed again while the command runs is ignored, so one dialog does not send the same
    // request twice.
    if (m_command->running())
        return;
    QString name = m_name->text();
    // A name that cannot be changed is sent as it stands, neither trimmed nor checked; the pass
    // can still be edited.
    if (m_name->isEnabled()) {
        name = name.trimmed();
        const QString refusal = KGroup::validateName(name, groupOf(m_groupId));
        if (!refusal.isEmpty()) {
            // The tab is opened first because the balloon hangs from a field on it.
            setCurrentTab(0);
            new WError(tr("Invalid name"), refusal, this, m_name, true);
            return;
        }
    }
    const QString password = m_password->text();
    // An empty pass skips the check, as the pass is optional.
    if (!password.isEmpty()) {
        const QString refusal = KGroup::validatePassword(password);
        if (!refusal.isEmpty()) {
            setCurrentTab(1);
            new WError(tr("Invalid password"), refusal, this, m_password, true);
            return;
        }
    }
    // The same command object serves each attempt, so it is cleared of the previous one's
    // parameters.
    m_command->clear();
    m_command->addParameter(QStringLiteral("name"), name);
    m_command->addParameter(QStringLiteral("password"), password);
    if (m_groupId < 0) {
        startProgress(tr("Creating category..."), QDialogButtonBox::Cancel);
        m_command->addParameter(QStringLiteral("type"), QStringLiteral("CATEGORY"));
        m_command->start(QStringLiteral("CreateGroup"));
    } else {
        startProgress(tr("Updating category..."), QDialogButtonBox::Cancel);
        m_command->addParameter(QStringLiteral("id"), QString::number(m_groupId));
        m_command->start(QStringLiteral("ModifyGroup"));
    }
}

void WGroupEdit::cmdGroupDone()
{
    const EServerCommandError status = m_command->error();
    if (status != SERVERERROR_OK) {
        deleteProgress();
        // An aborted command gets no message; the dialog stays open with its entries.
        if (status == SERVERERROR_ABORTED)
            return;
        setCurrentTab(0);
        new WError(status, QString(), this, m_name, true);
        return;
    }
    // This is 0 when the answer holds no such number, and the edited group's id is used below. For
    // a new category that id is -1, so groupOf gives null and no signal goes out, yet the dialog
    // still closes.
    const int created = m_command->searchElementInXml(QStringLiteral("idcreated")).text().toInt();
    // Done before the lookup, so that a group the answer brings can be found by its id.
    m_command->updateObjectsFromXml();
    KGroup* group = groupOf(created != 0 ? created : m_groupId);
    if (group && created > 0)
        emit groupCreated(group);
    accept();
}
