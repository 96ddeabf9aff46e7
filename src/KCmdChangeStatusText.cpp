/*
 * Sends a new status message or contact note to the server and copies it to the target user once
 * the server reports success. The two static editors each build a command and a dialog and join
 * them in openDialog; validated text goes to startChangeText, which marks the target as updating
 * and starts the request, and done leads to changeDone. The target is held in a QPointer, since it
 * may vanish while the dialog is open or the request runs.
 */
#include "KCmdChangeStatusText.h"

#include <QPixmap>

#include "KUserAccepted.h"
#include "KUserMe.h"
#include "utils/resources.h"
#include "views/WInputDialog.h"

namespace {
constexpr int STATUS_DIALOG_MIN_WIDTH = 275;
}

KCmdChangeStatusText::KCmdChangeStatusText(KUserAccepted* target)
    : KServerCommand(false)
    , _target(target)
{
    connect(this, &KServerCommand::done, this, &KCmdChangeStatusText::changeDone);
}

KCmdChangeStatusText::~KCmdChangeStatusText()
{
    abort(false);
    endTargetUpdating();
}

void KCmdChangeStatusText::endTargetUpdating()
{
    if (_target)
        _target->endUpdating();
}

WInputDialog* KCmdChangeStatusText::openDialog(KCmdChangeStatusText* command, WInputDialog* dialog)
{
    connect(dialog, &WInputDialog::textValidated, command, &KCmdChangeStatusText::startChangeText);
    connect(dialog, &QDialog::rejected, command, &QObject::deleteLater);
    dialog->show();
    return dialog;
}

WInputDialog* KCmdChangeStatusText::editStatusText(QWidget* parent)
{
    utils::initResources();
    KUserMe* me = KUserMe::me();
    // When me is null the dialog starts empty, and accepting it just deletes the command, as
    // startChangeText finds no target.
    auto* command = new KCmdChangeStatusText(me);
    auto* dialog = new WInputDialog(QPixmap(QStringLiteral(":/wdialog/editmyuser")), tr("Status message (WIP)"),
        tr("Enter your status message"), tr("Status message"), MAX_LENGTH, me ? me->statusText() : QString(), parent);
    dialog->setMinimumWidth(STATUS_DIALOG_MIN_WIDTH);
    return openDialog(command, dialog);
}

WInputDialog* KCmdChangeStatusText::editComments(KUserAccepted* contact, QWidget* parent)
{
    utils::initResources();
    auto* command = new KCmdChangeStatusText(contact);
    auto* dialog = new WInputDialog(QPixmap(QStringLiteral(":/wdialog/edituser")), tr("Notes"),
        tr("Enter a comment on the user"), tr("Notes"), MAX_LENGTH, contact ? contact->comments() : QString(), parent);
    return openDialog(command, dialog);
}

void KCmdChangeStatusText::startChangeText(const QString& text)
{
    // Nobody would delete a command whose dialog was accepted for a target that is gone.
    if (!_target) {
        deleteLater();
        return;
    }
    _target->startUpdating(OBJECTUPDATING_PROFILE);
    // Kept as sent, so that changeDone stores the same text: "  Away " is both sent and stored as
    // "Away".
    _text = text.trimmed();
    clear();
    addParameter(QStringLiteral("id"), QString::number(_target->id()));
    addParameter(QStringLiteral("text"), _text);
    start(QStringLiteral("ChangeStatusText"));
}

void KCmdChangeStatusText::changeDone()
{
    if (_target) {
        _target->endUpdating();
        if (error() == SERVERERROR_OK) {
            if (_target->isMe())
                _target->setStatusText(_text);
            else
                _target->setComments(_text);
        }
    }
    // Cleared so that the destructor, which also ends the target's updating state, does not end it
    // a second time.
    _target = nullptr;
    deleteLater();
}
