/*
 * Builds the form for a new account, checks what was typed, and sends it to the service as one
 * command. Two validators report bad input through their invalid signal, and the Ok handler goes
 * through the fields again in a fixed order, stopping at the first one that fails. When everything
 * passes, the handler puts up the progress view and starts m_command, whose done signal brings
 * control back to on_mCommandCreate_done. That slot either ends the progress with a success text
 * or removes it so that the form can be used again. The command object is created once in the
 * constructor and reused for each attempt.
 */
#include "views/WCreateUser.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include "KMain.h"
#include "KServerCommand.h"
#include "KTranslator.h"
#include "KUser.h"
#include "KValidator.h"
#include "utils/resources.h"
#include "views/WError.h"
#include "views/WLabelMovie.h"
#include "views/WLinkButton.h"

namespace {
// Caps the password fields as well as the user name. The texts of both "invalid" messages spell
// out 6 and 16, so they have to change together with this value and MIN_LENGTH.
constexpr int USER_NAME_LENGTH = 16;
constexpr int EMAIL_LENGTH = 64;
// The same minimum is written into the two validator patterns: six characters from the set for the
// name, and 1 + 4 + 1 for the password.
constexpr int MIN_LENGTH = 6;
constexpr int AVATAR_SIZE = 81;

// The maximum length is enforced by the line edit itself: typing stops at the limit and longer
// text is cut, so the Ok handler has no upper bound to test.
QLineEdit* newField(QWidget* parent, const char* name, int length, bool secret)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(length);
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

// The text goes into the markup unescaped, here and in grey(), so a translation containing an
// angle bracket or an ampersand would be read as HTML.
QString bold(const QString& text)
{
    return QStringLiteral("<b>") + text + QStringLiteral("</b>");
}

QString grey(const QString& text)
{
    return QStringLiteral("<font color=\"#808080\">") + text + QStringLiteral("</font>");
}
} // namespace

WCreateUser::WCreateUser(QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
{
    // Called ahead of the first resource path used below, the icon of the back link.
    utils::initResources();
    m_command = new KServerCommand;
    m_command->setParent(this);
    auto* back = new WLinkButton(QIcon(QStringLiteral(":/icons/warning_16x16.png")),
                                 tr("If you already have an username, please go to connection"), this);
    back->setObjectName(QStringLiteral("backToConnection"));
    m_userName = newField(this, "userName", USER_NAME_LENGTH, false);
    m_password = newField(this, "password", USER_NAME_LENGTH, true);
    m_passwordCheck = newField(this, "passwordCheck", USER_NAME_LENGTH, true);
    m_email = newField(this, "email", EMAIL_LENGTH, false);
    m_emailCheck = newField(this, "emailCheck", EMAIL_LENGTH, false);
    auto* nameValidator = new KValidator(
        QRegularExpression(QStringLiteral("[A-Z0-9\\.\\-\\*\\_]{6}[A-Z0-9\\.\\-\\*\\_]*"), QRegularExpression::CaseInsensitiveOption), this);
    m_userName->setValidator(nameValidator);
    // The pattern wants a non-blank character at each end and at least four characters of any kind
    // between them: "ab cde" fits, while " abcde" does not because it begins with a blank.
    auto* passwordValidator = new KValidator(
        QRegularExpression(QStringLiteral("\\S.{4}.*\\S"), QRegularExpression::CaseInsensitiveOption), this);
    m_password->setValidator(passwordValidator);
    m_news = new QCheckBox(tr("Send me the important news of ${PRODUCTNAME}"), this);
    m_news->setObjectName(QStringLiteral("news"));
    auto* privacy = new WLinkButton(tr("Consult our privacy statement"), this);
    privacy->setObjectName(QStringLiteral("privacy"));

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(back, row++, 0, 1, 2);
    // Both helpers capture row by reference and advance it, so the order of the calls below is the
    // order on the screen.
    const auto gap = [&] { grid->addWidget(new QLabel(this), row++, 0); };
    // Picture and label share a row, and the field takes the next one, so a caption uses two rows.
    // With the link on row 0 and a gap on row 1, the user name's label lands on row 2 and its
    // field on row 3. An empty picture leaves column 0 blank, as for the confirmation fields.
    const auto caption = [&](const QString& picture, const QString& text, QLineEdit* field) {
        if (!picture.isEmpty()) {
            auto* image = new QLabel(this);
            image->setPixmap(QPixmap(picture));
            grid->addWidget(image, row, 0);
        }
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        grid->addWidget(label, row++, 1);
        grid->addWidget(field, row++, 1);
    };
    gap();
    caption(QStringLiteral(":/wcreateuser/1"), bold(tr("Choose your username")), m_userName);
    gap();
    caption(QStringLiteral(":/wcreateuser/2"), bold(tr("Choose your password")), m_password);
    caption(QString(), grey(tr("Confirm your password")), m_passwordCheck);
    gap();
    caption(QStringLiteral(":/wcreateuser/3"), bold(tr("Enter your email address")), m_email);
    caption(QString(), grey(tr("Confirm email address")), m_emailCheck);
    gap();
    grid->addWidget(m_news, row++, 1);
    grid->addWidget(privacy, row++, 1);

    setTitle(tr("User creation"));
    setSubTitle(tr("Create a new user"));
    auto* avatar = new WLabelMovie(THUMBNAILBORDER_AVATAR, this);
    avatar->setFixedSize(AVATAR_SIZE, AVATAR_SIZE);
    avatar->setMovie(KUser::defaultData(USERGENDER_UNKNOWN), "png");
    setDecoration(avatar);
    setMinimumWidth(380);

    // Going back to the connection is a plain rejection: whoever opened the dialog cannot tell it
    // from Cancel by the result.
    connect(back, &WLinkButton::clicked, this, &QDialog::reject);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WCreateUser::on_buttons_accepted);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_command, &KServerCommand::done, this, &WCreateUser::on_mCommandCreate_done);
    connect(nameValidator, &KValidator::invalid, this, &WCreateUser::on_wUsername_invalid);
    connect(passwordValidator, &KValidator::invalid, this, &WCreateUser::on_wPassword_invalid);
    connect(privacy, &WLinkButton::clicked, this, &WCreateUser::on_wPrivacy_clicked);
    // The back link was created first and so comes first in the tab order; the focus is put on the
    // user name explicitly.
    m_userName->setFocus();
}

WCreateUser::~WCreateUser()
{
    // Done in the destructor's body because m_command is a child of the dialog: QObject's own
    // destructor, which deletes the remaining children, runs later.
    KServerCommand::release(m_command, this);
}

// Reached from the validator's signal and from the length check of the Ok handler, so both show
// the same text.
void WCreateUser::on_wUsername_invalid()
{
    new WError(tr("Invalid user"),
               tr("The user name must have between 6 and 16 characters. It can only has latin characters, figures or "
                  "the following characters: .-*_"),
               this, m_userName, true);
}

void WCreateUser::on_wPassword_invalid()
{
    new WError(tr("Invalid password"),
               tr("The password must have between 6 and 16 characters. It can only has latin characters, figures or "
                  "the following characters: .-*_"),
               this, m_password, true);
}

// Each failed check shows its error against the field concerned and returns before anything is
// sent. The order matters: the confirmations are compared only once the entry they repeat has
// passed its own check.
void WCreateUser::on_buttons_accepted()
{
    if (m_userName->text().size() < MIN_LENGTH) {
        on_wUsername_invalid();
        return;
    }
    // Both password fields are emptied, since a confirmation of a discarded password has no use.
    // When only the confirmation differs, the password itself is kept.
    if (m_password->text().size() < MIN_LENGTH) {
        m_password->clear();
        m_passwordCheck->clear();
        on_wPassword_invalid();
        return;
    }
    if (m_passwordCheck->text() != m_password->text()) {
        m_passwordCheck->clear();
        new WError(tr("Invalid password"), tr("The password and the password confirmation are different."), this,
                   m_passwordCheck, true);
        return;
    }
    const QString email = m_email->text().trimmed().toLower();
    if (!email.contains(QLatin1Char('@'))) {
        new WError(tr("Invalid email address"),
                   tr("The email address must have the following format : 'x@y.z' and contain at most 64 characters."),
                   this, m_email, true);
        return;
    }
    if (m_emailCheck->text().trimmed().toLower() != email) {
        new WError(tr("Invalid email address"), tr("The email and the email confirmation are different."), this,
                   m_emailCheck, true);
        return;
    }
    startProgress(tr("Creating user..."), QDialogButtonBox::Cancel);
    // The command may still hold the parameters of an earlier attempt that failed, so it is
    // cleared before being filled again.
    m_command->clear();
    m_command->addParameter(QStringLiteral("u"), m_userName->text());
    m_command->addParameter(QStringLiteral("p"), m_password->text());
    m_command->addParameter(QStringLiteral("email"), email);
    m_command->addParameter(QStringLiteral("mailing"), m_news->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"));
    // A missing setting yields an empty string, and the parameter is still added.
    m_command->addParameter(QStringLiteral("community"), App->GetSettings()->value(QStringLiteral("Community")).toString());
    m_command->start(QStringLiteral("CreateUser"));
}

void WCreateUser::on_mCommandCreate_done()
{
    const EServerCommandError status = m_command->error();
    if (status == SERVERERROR_OK) {
        finishProgress(tr("Congratulations! Your user is now created.") + QStringLiteral("\n")
                           + tr("You should received an email in a few minutes."),
                       QDialogButtonBox::Close);
        return;
    }
    // Nothing here clears the fields, so after a failure the user can correct an entry and press
    // Ok again. An aborted command ends without a message.
    deleteProgress();
    if (status != SERVERERROR_ABORTED)
        new WError(status, QString(), this, m_userName, true);
}

void WCreateUser::on_wPrivacy_clicked()
{
    QDesktopServices::openUrl(QUrl(KTranslator::url(QStringLiteral("legal"))));
}
