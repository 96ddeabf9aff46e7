/*
 * Collects a new password typed twice, checks it locally and sends it to the service in one
 * command. Save leads to checkAndUpdatePassword(), which stops at the first problem and shows it
 * at the field concerned, or else calls startCmd(). The command's done signal runs
 * onChangePasswdDone(), which either reports the error and leaves the form open for another try,
 * or shows the success and closes the dialog after a delay. m_command is set just while a change
 * is under way, and m_pending holds the new password for that same time.
 */
#include "views/WChangePasswd.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include "KNetwork.h"
#include "KRememberedUsers.h"
#include "KServerCommand.h"
#include "KUserMe.h"
#include "KValidator.h"
#include "views/KDialogLayout.h"
#include "views/WError.h"

namespace {
constexpr int PASSWORD_LENGTH = 16;
// Shared by all dialogs of this class, so setAcceptDelay() also changes those already open, until
// their success is shown.
int s_acceptDelay = 2000;

QLineEdit* newPasswordField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(PASSWORD_LENGTH);
    return field;
}
} // namespace

WChangePasswd::WChangePasswd(bool askCurrent, QWidget* parent)
    : WDialog(QDialogButtonBox::Save | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
{
    setMinimumWidth(300);
    auto* layout = new KDialogLayout(this);
    if (askCurrent) {
        m_current = newPasswordField(this, "currentPassword");
        layout->addField(tr("Current password"), m_current);
    }
    m_newPassword = newPasswordField(this, "newPassword");
    m_verify = newPasswordField(this, "verifyPassword");
    // This rule covers the characters alone: "ab.1" matches although it is shorter than the 6
    // characters the message asks for. The upper limit comes from setMaxLength(), and
    // validatePassword() gives its verdict on Save.
    const QRegularExpression rule(QStringLiteral("[A-Z0-9\\.\\-\\*\\_]+"), QRegularExpression::CaseInsensitiveOption);
    // Each field has its own validator, because the invalid signal is what tells which of the two
    // fields gets the balloon.
    auto* newValidator = new KValidator(rule, this);
    auto* verifyValidator = new KValidator(rule, this);
    m_newPassword->setValidator(newValidator);
    m_verify->setValidator(verifyValidator);
    connect(newValidator, &KValidator::invalid, this, &WChangePasswd::on_NewPassword_invalid);
    connect(verifyValidator, &KValidator::invalid, this, &WChangePasswd::on_VerifPassword_invalid);
    layout->addField(tr("New password"), m_newPassword);
    layout->addField(tr("Confirm the new password"), m_verify);
    // At least 20 pixels, and room for the longest balloon the fields can show under the last.
    auto* space = new QWidget(this);
    space->setMinimumHeight(20);
    layout->addField(space);
    // These texts repeat the balloons raised elsewhere in this class; a longer one added there
    // belongs in this list too.
    keepRoomForBalloons(space, m_verify,
                        {{tr("Invalid password"), invalidPasswordText()},
                         {tr("Empty field"), tr("You must fill that field to change your password")},
                         {tr("Invalid password"), tr("The password confirmation is different.")}});

    setDecoration(QPixmap(QStringLiteral(":/wdialog/editpassword.png")));
    setTitle(tr("Password"));
    setSubTitle(tr("Modify your password"));
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WChangePasswd::checkAndUpdatePassword);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &WChangePasswd::acceptChangePassword, this, &QDialog::accept);
}

WChangePasswd::~WChangePasswd()
{
    KServerCommand::release(m_command, this);
}

void WChangePasswd::setAcceptDelay(int milliseconds)
{
    s_acceptDelay = milliseconds;
}

QString WChangePasswd::invalidPasswordText()
{
    return tr("The password must have between 6 and 16 characters. It can only has latin characters, figures or "
              "the following characters: .-*_");
}

void WChangePasswd::invalidPassword(QLineEdit* field)
{
    new WError(tr("Invalid password"), invalidPasswordText(), this, field, true);
}

void WChangePasswd::on_NewPassword_invalid()
{
    invalidPassword(m_newPassword);
}

void WChangePasswd::on_VerifPassword_invalid()
{
    invalidPassword(m_verify);
}

QString WChangePasswd::validatePassword(const QString& password)
{
    return KNetwork::validatePassword(password);
}

void WChangePasswd::checkAndUpdatePassword()
{
    // A command still waiting for its answer blocks a second Save, which would otherwise overwrite
    // m_command and m_pending.
    if (m_command)
        return;
    // m_current is null when the dialog does not ask for the current password, hence the test on
    // the pointer. The order of the list decides which empty field is reported first.
    for (QLineEdit* field : {m_current, m_newPassword, m_verify}) {
        if (field && field->text().isEmpty()) {
            new WError(tr("Empty field"), tr("You must fill that field to change your password"), this, field, true);
            return;
        }
    }
    const QString refusal = validatePassword(m_newPassword->text());
    if (!refusal.isEmpty()) {
        new WError(QString(), refusal, this, m_newPassword, true);
        return;
    }
    if (m_verify->text() != m_newPassword->text()) {
        new WError(tr("Invalid password"), tr("The password confirmation is different."), this, m_verify, true);
        return;
    }
    startProgress(tr("Updating password..."), QDialogButtonBox::Cancel);
    startCmd(m_newPassword->text());
}

void WChangePasswd::startCmd(const QString& password)
{
    KUserMe* me = KUserMe::me();
    m_command = new KServerCommand;
    // Kept until the answer, because the remembered sign-in password may be replaced only once the
    // service has accepted the new one.
    m_pending = password;
    connect(m_command, &KServerCommand::done, this, &WChangePasswd::onChangePasswdDone);
    m_command->addParameter(QStringLiteral("id"), QString::number(me ? me->id() : 0));
    const QString current = m_current ? m_current->text() : QString();
    m_command->addParameter(QStringLiteral("currentpassword"),
        QString::fromLatin1(QCryptographicHash::hash(current.toLatin1(), QCryptographicHash::Md5).toHex()));
    m_command->addParameter(QStringLiteral("newpassword"), password);
    m_command->start(QStringLiteral("changepassword"));
}

void WChangePasswd::onChangePasswdDone()
{
    const EServerCommandError status = m_command->error();
    // This slot runs inside the command's own signal, so the command is deleted later, from the
    // event loop. Clearing the pointer lets the next Save through.
    m_command->deleteLater();
    m_command = nullptr;
    // Taken out before the status is looked at, so that m_pending is emptied after a failure as
    // well.
    const QString password = std::exchange(m_pending, QString());
    if (status != SERVERERROR_OK) {
        fadeOutProgress();
        // A wrong current password is shown at its field, an aborted command shows nothing, and
        // other errors get the general message for their status.
        if (status == SERVERERROR_WRONGPASSWORD && m_current)
            new WError(tr("Invalid password"), tr("The password you precised doesn't match."), this, m_current, true);
        else if (status != SERVERERROR_ABORTED)
            new WError(status, QString(), this, nullptr, false);
        return;
    }
    if (KUserMe* me = KUserMe::me())
        KRememberedUsers::replacePassword(me->name(), password);
    finishProgress(tr("Your password has been successfully changed"), QDialogButtonBox::Close);
    // The dialog is the timer's context object: if the user closes and so destroys it during the
    // delay, the signal is not emitted.
    QTimer::singleShot(s_acceptDelay, this, &WChangePasswd::acceptChangePassword);
}
