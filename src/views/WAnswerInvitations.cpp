/*
 * Sends one common answer, acceptance or refusal, to a set of invitations. The command name chosen
 * by the two static methods decides the mode: accepting shows a group box, refusing a block check
 * box, and the code tests both pointers because only one of them is created. sendAnswer() packs
 * users and fields into a KCmdObjects and starts it; its done signal leads to answerDone(), which
 * keeps the dialog open after a failure, shows a limit that was reached, or accepts the dialog.
 */
#include "views/WAnswerInvitations.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "KCmdObjects.h"
#include "KGroup.h"
#include "KUser.h"
#include "KUserInviteMe.h"
#include "utils/assert_log.h"
#include "views/WError.h"
#include "views/WGroupComboBox.h"

namespace {
constexpr int MESSAGE_LENGTH = 256;
const QString ACCEPT = QStringLiteral("AcceptUsers");
const QString REFUSE = QStringLiteral("RefuseUsers");

QList<KUser*> asUsers(const QList<KUserInviteMe*>& users)
{
    // The two list types do not convert into each other; the range constructor converts the
    // pointers one by one.
    return QList<KUser*>(users.cbegin(), users.cend());
}
} // namespace

WAnswerInvitations::WAnswerInvitations(const QString& command, const QList<KUser*>& users, KGroup* group,
                                       QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
    , m_command(command)
    , m_group(group)
{
    for (KUser* user : users)
        m_users.append(user);
    const bool several = users.size() > 1;
    auto* layout = new QVBoxLayout(this);
    m_messageEdit = new QLineEdit(this);
    m_messageEdit->setObjectName(QStringLiteral("message"));
    m_messageEdit->setMaxLength(MESSAGE_LENGTH);
    auto* caption = new QLabel(tr("Message (Optionnal)"), this);
    caption->setBuddy(m_messageEdit);
    layout->addWidget(caption);
    layout->addWidget(m_messageEdit);
    if (accepting()) {
        m_groupBox = new WGroupComboBox(this);
        m_groupBox->setObjectName(QStringLiteral("group"));
        m_groupBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        auto* groupCaption = new QLabel(tr("Destination group"), this);
        groupCaption->setBuddy(m_groupBox);
        layout->addWidget(groupCaption);
        layout->addWidget(m_groupBox);
        if (group) {
            const int index = m_groupBox->indexOfGroup(group->id());
            if (index >= 0) {
                // A group given by the caller and found in the box is fixed; if it is not found,
                // the box stays open to choice.
                m_groupBox->setCurrentIndex(index);
                m_groupBox->setEnabled(false);
            }
        }
        // Falls back to the first entry when nothing is selected; an empty box is left as it is.
        if (m_groupBox->currentIndex() < 0 && m_groupBox->count() > 0)
            m_groupBox->setCurrentIndex(0);
        setTitle(several ? tr("Accept invitations") : tr("Accept invitation"));
    } else {
        m_blockBox = new QCheckBox(several ? tr("Block users") : tr("Block user"), this);
        m_blockBox->setObjectName(QStringLiteral("block"));
        layout->addWidget(m_blockBox);
        setTitle(several ? tr("Refuse invitations") : tr("Refuse invitation"));
    }
    layout->addStretch();
    setDecoration(QPixmap(QStringLiteral(":/wdialog/answerinvitations")));
    setSubTitle(tr("Join a message to your answer"));
    setMinimumHeight(250);
    // OK leads to sendAnswer() instead of accept(), so the dialog stays open until the answer has
    // come back.
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WAnswerInvitations::sendAnswer);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
}

WAnswerInvitations* WAnswerInvitations::acceptInvitations(const QList<KUserInviteMe*>& users, KGroup* group, QWidget* parent)
{
    auto* dialog = new WAnswerInvitations(ACCEPT, asUsers(users), group, parent);
    // show() does not block: the caller gets the dialog while it is still open.
    dialog->show();
    return dialog;
}

WAnswerInvitations* WAnswerInvitations::refuseInvitations(const QList<KUserInviteMe*>& users, QWidget* parent)
{
    // No group is needed, as the refusing mode creates no group box.
    auto* dialog = new WAnswerInvitations(REFUSE, asUsers(users), nullptr, parent);
    dialog->show();
    return dialog;
}

bool WAnswerInvitations::accepting() const
{
    return m_command == ACCEPT;
}

void WAnswerInvitations::sendAnswer()
{
    // While a progress display exists, another OK must not send the answer a second time.
    if (progress())
        return;
    auto* command = new KCmdObjects(OBJECTUPDATING_GENERIC);
    // Connected before start(), so that the end of the command cannot be missed.
    connect(command, &KServerCommand::done, this, &WAnswerInvitations::answerDone);
    // A negative id is sent as 0, and so is the group of a refusal, which has no box: -1 becomes
    // 0.
    const int groupId = m_groupBox ? qMax(0, m_groupBox->currentGroupId()) : 0;
    int count = 0;
    for (const QPointer<KUser>& user : std::as_const(m_users)) {
        // The list holds guarded pointers: a user deleted while the dialog was open reads as null
        // and is left out of both the command and the count.
        if (user) {
            command->addObject(user);
            ++count;
        }
    }
    command->addParameter(QStringLiteral("message"), m_messageEdit->text());
    command->addParameter(QStringLiteral("group"), QString::number(groupId));
    // An acceptance has no check box and so sends "NO".
    command->addParameter(QStringLiteral("banish"),
                          m_blockBox && m_blockBox->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"));
    // The wording follows the number of users actually added, which can be lower than the number
    // the dialog was opened with.
    startProgress(count > 1 ? tr("Sending answers") : tr("Sending answer"), QDialogButtonBox::Cancel);
    command->start(m_command);
}

void WAnswerInvitations::answerDone()
{
    // sender() is set only while a signal is being delivered, so this slot cannot be called
    // directly to any effect.
    auto* command = qobject_cast<KCmdObjects*>(sender());
    if (!command) {
        qCritical("WAnswerInvitations::answerDone() sender cannot be casted to KCmdObjects");
        ASSERT_LOG(command);
        return;
    }
    // A command that failed as a whole has no per-object errors: it is reported as the failure it
    // is, and the dialog stays for another try.
    const EServerCommandError status = command->error();
    if (status != SERVERERROR_OK) {
        deleteProgress();
        // An aborted command only loses its progress display; any other failure also opens an
        // error window.
        if (status != SERVERERROR_ABORTED)
            new WError(status, QString(), this, nullptr, false);
        return;
    }
    const QMap<KObject*, QString> errors = command->errors();
    // The flags gather the errors of all users first, because a single message is shown at the
    // end. With one MAX_HIM and one MAX_ME, the message is about the own limit, but the inviter
    // with MAX_HIM has still been marked as full.
    bool maxMe = false;
    bool maxHim = false;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it) {
        if (it.value() == QLatin1String("MAX_ME")) {
            maxMe = true;
        } else if (it.value() == QLatin1String("MAX_HIM")) {
            maxHim = true;
            if (auto* inviter = qobject_cast<KUserInviteMe*>(it.key()))
                inviter->setContactsFull();
        }
    }
    if (maxMe) {
        finishProgress(tr("You have reached your user limit. You cannot have any more user."), QDialogButtonBox::Close);
    } else if (maxHim) {
        // The plural depends on how many users the dialog was opened for, not on how many are
        // full.
        finishProgress(m_users.size() > 1
                           ? tr("At least one user has reached his/her user limit. He/She cannot have any more user.")
                           : tr("This user has reached his/her user limit. He/She cannot have any more user."),
                       QDialogButtonBox::Close);
    } else {
        ASSERT_LOG(errors.isEmpty());
        fadeOutProgress();
        accept();
    }
}
