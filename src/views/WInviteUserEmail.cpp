/*
 * Collects addresses and a message, previews the e-mail and sends the invitations with a server
 * command. The sending is asynchronous: validatePage starts the command and returns false to keep
 * the page open, and inviteDone shows the outcome through the wizard. After a success the next
 * press of the button reaches validatePage again, which now lets the wizard finish. Each edit of
 * either field rebuilds the preview and has the button's state checked again.
 */
#include "views/WInviteUserEmail.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "KServerCommand.h"
#include "KUserMe.h"
#include "views/WInviteUser.h"

WInviteUserEmail::WInviteUserEmail(WInviteUser* wizard)
    : m_wizard(wizard)
{
    setObjectName(QStringLiteral("emailPage"));
    setSubTitle(tr("Enter your friends' email addresses (20 adresses maximum, separate each one with a comma), and an "
                   "optional message."));
    m_command = new KServerCommand;
    m_command->setParent(this);
    connect(m_command, &KServerCommand::done, this, &WInviteUserEmail::inviteDone);
    m_emails = new QLineEdit(this);
    m_emails->setObjectName(QStringLiteral("emails"));
    m_message = new QLineEdit(this);
    m_message->setObjectName(QStringLiteral("emailMessage"));
    connect(m_emails, &QLineEdit::textChanged, this, &WInviteUserEmail::updatePreview);
    connect(m_message, &QLineEdit::textChanged, this, &WInviteUserEmail::updatePreview);
    m_preview = new QTextBrowser(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setOpenExternalLinks(true);
    // The ignored height keeps a long preview from enlarging the wizard; the stretch factor given
    // below lets it fill the room that is left.
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // QFontInfo gives the size in pixels even for a font set in points, for which
    // QFont::pixelSize() is -1.
    QFont font = this->font();
    font.setPixelSize(QFontInfo(font).pixelSize() - 1);
    m_preview->setFont(font);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* emailsLabel = new QLabel(tr("Your friends' email addresses:"), this);
    emailsLabel->setBuddy(m_emails);
    auto* messageLabel = new QLabel(tr("Message (Optionnal):"), this);
    messageLabel->setBuddy(m_message);
    grid->addWidget(emailsLabel, 0, 0);
    grid->addWidget(m_emails, 0, 1);
    grid->addWidget(messageLabel, 1, 0);
    grid->addWidget(m_message, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(m_preview, 1);
    setFocusProxy(m_emails);
}

WInviteUserEmail::~WInviteUserEmail()
{
    KServerCommand::release(m_command, this);
}

// -1 ends the wizard here, so this page carries the finish button.
int WInviteUserEmail::nextId() const
{
    return -1;
}

void WInviteUserEmail::initializePage()
{
    updatePreview();
}

void WInviteUserEmail::updatePreview()
{
    setPreview();
}

// People type addresses apart with commas, semicolons (as mail programs write lists) or blanks
// alone; none of these is part of an address, so each part goes to the service on its own and is
// checked there. Removing the blanks instead glued "a@x.fr b@y.fr" into one address.
QStringList WInviteUserEmail::addresses(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return text.split(separators, Qt::SkipEmptyParts);
}

void WInviteUserEmail::setPreview()
{
    KUserMe* me = KUserMe::me();
    QString body = tr("Localized email text");
    const QString pronoun = me && me->gender() == USERGENDER_FEMALE ? tr("her") : tr("him");
    // Name, message and address are escaped because the preview is HTML; a typed "<" would
    // otherwise start a tag.
    const QString sender = me ? me->displayName().toHtmlEscaped() : QString();
    const QString message = m_message->text().trimmed().toHtmlEscaped();
    // The preview shows the first address only. With none typed, value(0) is empty and the word
    // for "email" stands in its place.
    const QString address = addresses(m_emails->text()).value(0).toHtmlEscaped();
    if (!message.isEmpty()) {
        body.prepend(tr("Message from ${FROM}: ${MESSAGE}<br><br>"));
        body.replace(QStringLiteral("${MESSAGE}"), QStringLiteral("<b>") + message + QStringLiteral("</b>"));
    }
    // Prepended after the message line so that the subject ends up on top. Both texts contain
    // ${FROM}, so that placeholder is replaced only once they are in the body.
    body.prepend(QStringLiteral("<table bgcolor=\"lightgrey\" width=\"100%\"><tr><td><b>") + tr("Subject: ")
                 + QStringLiteral("</b>") + tr("${FROM} invites you to check out ${PRODUCTNAME}")
                 + QStringLiteral("</td></tr></table><br><br>"));
    body.replace(QStringLiteral("${EMAIL}"),
                 QStringLiteral("<b>") + (address.isEmpty() ? tr("email") : address) + QStringLiteral("</b>"));
    body.replace(QStringLiteral("${FROM}"), sender);
    body.replace(QStringLiteral("${HIM}"), pronoun);
    m_preview->setHtml(body);
    emit completeChanged();
}

// Incomplete while the command runs, which keeps the button from sending the same invitations
// twice.
bool WInviteUserEmail::isComplete() const
{
    return !m_command->running() && !m_emails->text().isEmpty();
}

bool WInviteUserEmail::validatePage()
{
    // Relies on the command reporting SERVERERROR_OK only after a successful sending; otherwise
    // the first press would close the wizard with nothing sent.
    if (m_command->error() == SERVERERROR_OK)
        return true;
    const QStringList emails = addresses(m_emails->text());
    m_command->clear();
    m_command->addParameters(QStringLiteral("emails"), emails);
    m_command->addParameter(QStringLiteral("message"), m_message->text().trimmed());
    m_wizard->startProgress(emails.size() < 2 ? tr("Sending invitation...") : tr("Sending invitations..."));
    m_command->start(QStringLiteral("InviteEmails"));
    // Comes after the start, so that isComplete sees the running command and the button is
    // disabled.
    emit completeChanged();
    return false;
}

// The command has ended, so the button is enabled again: after an error it sends once more, after
// a success it closes the wizard.
void WInviteUserEmail::inviteDone()
{
    emit completeChanged();
    const EServerCommandError status = m_command->error();
    if (status != SERVERERROR_OK)
        m_wizard->showFailure(status);
    else
        m_wizard->showSent(tr("Invitation sent."));
}
