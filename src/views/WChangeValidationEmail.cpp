/*
 * Asks for a password and a new e-mail address and sends both, with the user name given at
 * construction, in a "ChangeEmail" command. The single command is created with the dialog and used
 * again for each attempt. Ok runs acceptNewEmail(), which covers the form with a progress display,
 * and the command's done signal runs commandDone(), which ends that display with a success text or
 * removes it and shows the error. A link beside the form opens the contact page instead.
 */
#include "views/WChangeValidationEmail.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include "KServerCommand.h"
#include "KTranslator.h"
#include "utils/resources.h"
#include "views/KDialogLayout.h"
#include "views/WError.h"
#include "views/WLinkButton.h"

namespace {
constexpr int EMAIL_PASSWORD_LENGTH = 16;
constexpr int EMAIL_LENGTH = 64;
constexpr int INFO_WIDTH = 300;
} // namespace

WChangeValidationEmail* WChangeValidationEmail::changeEmail(const QString& userName, const QString& email, QWidget* parent)
{
    // The dialog deletes itself on closing and show() returns at once, so a caller that keeps the
    // returned pointer must expect it to dangle afterwards; a QPointer avoids that.
    auto* dialog = new WChangeValidationEmail(userName, email, parent);
    dialog->show();
    return dialog;
}

WChangeValidationEmail::WChangeValidationEmail(const QString& userName, const QString& email, QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
    , m_userName(userName)
{
    utils::initResources();
    m_command = new KServerCommand;
    m_command->setParent(this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(EMAIL_PASSWORD_LENGTH);
    m_email = new QLineEdit(email, this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setMaxLength(EMAIL_LENGTH);
    // The name sits inside HTML, so it is escaped first: a name such as "a<b" appears as typed and
    // cannot change the markup of the label.
    auto* info = new QLabel(tr("A new validation email for the username %1 will be send. You will have to read it for "
                               "validating the new email address.")
                                .arg(QStringLiteral("<b>") + userName.toHtmlEscaped() + QStringLiteral("</b>")),
                            this);
    info->setEnabled(false);
    info->setWordWrap(true);
    info->setMinimumWidth(INFO_WIDTH);
    auto* contact = new WLinkButton(tr("If you prefer to contact us..."), this);
    contact->setObjectName(QStringLiteral("contactUs"));

    // Half a text line separates the groups of fields; the division is whole, so a line spacing of
    // 17 gives 8 pixels.
    const int halfLine = fontMetrics().lineSpacing() / 2;
    auto* layout = new KDialogLayout(this);
    layout->addField(tr("Your password"), m_password);
    layout->addSpacing(halfLine);
    layout->addField(tr("New email address"), m_email);
    layout->addSpacing(halfLine);
    layout->addField(info);
    layout->addSpacing(halfLine);
    layout->addField(contact);

    setTitle(tr("Validation email"));
    setSubTitle(tr("Enter your password and the new email"));
    setDecoration(QPixmap(QStringLiteral(":/wdialog/retrievepassword")));
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WChangeValidationEmail::acceptNewEmail);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_command, &KServerCommand::done, this, &WChangeValidationEmail::commandDone);
    connect(contact, &WLinkButton::clicked, this, &WChangeValidationEmail::contactUs);
}

WChangeValidationEmail::~WChangeValidationEmail()
{
    KServerCommand::release(m_command, this);
}

void WChangeValidationEmail::acceptNewEmail()
{
    startProgress(tr("Updating email address..."), QDialogButtonBox::Cancel);
    // The same command serves every attempt, so what the last one left in it is cleared before the
    // parameters are added.
    m_command->clear();
    m_command->addParameter(QStringLiteral("u"), m_userName);
    // Spaces around both entries are dropped, as they easily come along with pasted text: "
    // me@host " is sent as "me@host". Spaces inside are kept.
    m_command->addParameter(QStringLiteral("p"), m_password->text().trimmed());
    m_command->addParameter(QStringLiteral("email"), m_email->text().trimmed());
    m_command->start(QStringLiteral("ChangeEmail"));
}

void WChangeValidationEmail::commandDone()
{
    const EServerCommandError status = m_command->error();
    // An aborted command is no failure to report, so it ends here without a message.
    if (status == SERVERERROR_ABORTED)
        return;
    if (status == SERVERERROR_OK) {
        finishProgress(tr("Validation email just sent to you. You should receive it soon."), QDialogButtonBox::Close);
        return;
    }
    // The progress display goes first, so that the fields can be corrected and sent again once the
    // error has been read.
    deleteProgress();
    new WError(status, QString(), this, nullptr, false);
}

void WChangeValidationEmail::contactUs()
{
    QDesktopServices::openUrl(QUrl(KTranslator::url(QStringLiteral("help_contact"))));
}
