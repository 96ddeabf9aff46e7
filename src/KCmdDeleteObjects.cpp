/*
 * Words a confirmation question from the users and groups in the command, shows it in a modal
 * dialog and starts the request if the answer is yes. question() does the counting and wording
 * without opening a window; confirm() turns its result into the dialog and adds the banish
 * parameter if the box is ticked. confirmAndStart() runs confirm() before startCmd(), so the
 * parameter is in place when the request starts.
 */
#include "KCmdDeleteObjects.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "KObject.h"
#include "KUser.h"
#include "utils/resources.h"
#include "views/WDialog.h"

namespace {
QString bold(const QString& text)
{
    return QStringLiteral("<b>") + text + QStringLiteral("</b>");
}

// Names are chosen by people: they are shown as typed, never read as markup.
QString boldName(const KObject* object)
{
    return bold(object->displayName().toHtmlEscaped());
}
} // namespace

KCmdDeleteObjects::KCmdDeleteObjects()
    : KCmdObjects(OBJECTUPDATING_DELETE)
{
}

void KCmdDeleteObjects::startCmd()
{
    start(QStringLiteral("DeleteObjects"));
}

bool KCmdDeleteObjects::question(Question& q) const
{
    int users = 0;
    int groups = 0;
    // Stays true until a user who is not banned turns up. It says nothing when there are no users,
    // so the tests below also look at the user count.
    bool allBlocked = true;
    KObject* lastUser = nullptr;
    KObject* lastGroup = nullptr;
    for (KObject* object : objects()) {
        if (object->type() == OBJECTTYPE_USER) {
            ++users;
            lastUser = object;
            if (static_cast<KUser*>(object)->userType() != USERTYPE_BANNED)
                allBlocked = false;
        } else if (object->type() == OBJECTTYPE_GROUP) {
            ++groups;
            lastGroup = object;
        }
    }
    if (users == 0 && groups == 0)
        return false;

    q.message = tr("You will delete ");
    // With two users, one of them banned, allBlocked is false: the text says "2 users" and the
    // check box is offered. With both banned, the blocked-list text is used and checkBoxText stays
    // empty.
    if (users == 1 && allBlocked) {
        q.message += tr("%1 from your blocked list. If you want this user to be a part of your network again, you 'll "
                        "have to invite him again")
                         .arg(boldName(lastUser));
    } else if (users == 1) {
        q.message += tr("the user %1").arg(boldName(lastUser));
        q.checkBoxText = tr("Bann user");
    } else if (users > 1 && allBlocked) {
        q.message += tr("%1 users from your blocked list. If you want theses users to be a part of your network again, "
                        "you'll have to invite them again")
                         .arg(users);
    } else if (users > 1) {
        q.message += bold(tr("%1 users").arg(users));
        q.checkBoxText = tr("Bann users");
    }
    if (users > 0 && groups > 0)
        q.message += tr(" and ");
    if (groups == 1)
        q.message += tr("the group %1").arg(boldName(lastGroup));
    else if (groups > 1)
        q.message += bold(tr("%1 groups").arg(groups));
    q.message += QStringLiteral(".<br><br>") + tr("Are you sure ?");

    // Users decide the subtitle when both kinds are present: one user who is not banned and two
    // groups give "Deletion of a user", while the message names both.
    if (users == 0)
        q.subtitle = groups == 1 ? tr("Deletion of a group") : tr("Deletion of several groups");
    else if (users == 1)
        q.subtitle = allBlocked ? tr("Deletion of a blocked user") : tr("Deletion of a user");
    else
        q.subtitle = allBlocked ? tr("Deletion of several blocked users") : tr("Deletion of several users");
    q.decoration = users > 0 && groups == 0 ? QStringLiteral(":/wdialog/deleteuser") : QStringLiteral(":/wdialog/error");
    return true;
}

bool KCmdDeleteObjects::confirm(QWidget* parent, bool banish)
{
    Question q;
    if (!question(q))
        return true;

    utils::initResources();
    // The question's loop may outlive its parent: closing the session deletes the main window at
    // once, and the dialog with it. A question gone that way is a refusal.
    QPointer<WDialog> dialog = new WDialog(QDialogButtonBox::Yes | QDialogButtonBox::No, parent, WDialog::Modal);
    dialog->buttonBox()->button(QDialogButtonBox::No)->setDefault(true);
    connect(dialog->buttonBox(), &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(dialog->buttonBox(), &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->setTitle(tr("Deletion"));
    dialog->setSubTitle(q.subtitle);
    dialog->setDecoration(QPixmap(q.decoration));

    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(q.message);
    label->setWordWrap(true);
    label->setMinimumWidth(256);
    layout->addWidget(label);
    QCheckBox* banBox = nullptr;
    if (!q.checkBoxText.isEmpty()) {
        layout->addSpacing(16);
        banBox = new QCheckBox(q.checkBoxText);
        banBox->setChecked(banish);
        layout->addWidget(banBox);
    }
    // The order matters: exec() runs first, then the pointer is tested, because it turns null if
    // the dialog was deleted during the loop. The box goes with the dialog, so its state is read
    // before the delete below.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const bool banned = accepted && banBox && banBox->isChecked();
    delete dialog;
    if (!accepted) {
        deleteLater();
        return false;
    }
    // The banish argument merely presets the box. Where no box is shown, as for groups alone or
    // blocked users, the parameter is not added even if banish is true.
    if (banned)
        addParameter(QStringLiteral("banish"), QStringLiteral("YES"));
    return true;
}

bool KCmdDeleteObjects::confirmAndStart(QWidget* parent, bool banish)
{
    // With no user or group to ask about, confirm() returns true and the command starts without a
    // dialog. After a refusal deleteLater is called in both methods, which still deletes the
    // object once.
    const bool accepted = confirm(parent, banish);
    if (accepted)
        startCmd();
    else
        deleteLater();
    return accepted;
}
