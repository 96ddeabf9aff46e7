/*
 * Prompts for a folder's password, fills in a remembered one if the credential store has it, and
 * reports a single answer by signal. The constructor starts the store lookup under a key made from
 * account and share path; acceptPassword writes or removes the entry under that same key.
 * m_answered is shared by acceptPassword and reject, so one prompt never reports both an
 * acceptance and a rejection.
 */
#include "views/WRequestPassword.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KUserMe.h"
#include "utils/CredentialStore.h"
#include "utils/resources.h"

namespace {
constexpr int PASSWORD_LENGTH = 16;
constexpr int NAME_WIDTH = 300;
constexpr int MINIMUM_WIDTH = 300;
// Part of every store key: changing it would put passwords saved earlier out of reach.
const QString CLASS_NAME = QStringLiteral("WRequestPassword");
} // namespace

WRequestPassword::WRequestPassword(const QList<TRequestPasswordFile>& files, const QString& sharePath, int tryCount,
                                   QWidget* parent)
    : WDialog(parent, DeleteOnClose | Modal)
    , m_files(files)
    , m_path(sharePath)
    , m_password(new QLineEdit)
    , m_save(new QCheckBox(tr("Save password")))
    , m_key(storeKey(sharePath))
    , m_tryCount(tryCount)
{
    // The folder name is the contact's choice: cut to size first, then shown as text.
    const QString name = fontMetrics().elidedText(sharePath.section(QLatin1Char('\\'), -1), Qt::ElideRight, NAME_WIDTH);
    // Escaping comes after the cut, since eliding escaped text could split an entity such as &amp;
    // and would measure its letters instead of the one character shown.
    const QString bold = QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>");
    auto* message = new QLabel(tryCount == 0 ? tr("%1 is protected by password. You must know it.").arg(bold)
                                             : tr("The password you have entered for %1 is wrong. Please fix it.").arg(bold));
    message->setObjectName(QStringLiteral("message"));
    message->setTextFormat(Qt::RichText);
    message->setWordWrap(true);

    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(PASSWORD_LENGTH);
    // Follows typing as well as the text set from the store, so a remembered password enables Ok
    // too.
    connect(m_password, &QLineEdit::textChanged, this, &WRequestPassword::setOkEnabled);
    m_save->setObjectName(QStringLiteral("savePassword"));
    auto* caption = new QLabel(tr("Password:"));
    caption->setBuddy(m_password);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addSpacing(fontMetrics().lineSpacing());
    layout->addWidget(caption);
    layout->addWidget(m_password);
    layout->addWidget(m_save);

    setTitle(tr("Authentification"));
    setSubTitle(tr("Enter password"));
    utils::initResources();
    setDecoration(QPixmap(QStringLiteral(":/wdialog/requestpassword")));
    setMinimumWidth(MINIMUM_WIDTH);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WRequestPassword::acceptPassword);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &WRequestPassword::reject);
    m_password->setFocus();

    utils::CredentialStore::read(m_key, this, [this](const utils::CredentialStore::Result& found) {
        // A password the user started typing meanwhile wins.
        if (!found.ok() || found.secret.isEmpty() || !m_password->text().isEmpty())
            return;
        m_password->setText(found.secret);
        // The box must be ticked along with the text: accepting with it clear removes the stored
        // entry.
        m_save->setChecked(true);
    });
}

WRequestPassword* WRequestPassword::requestPassword(const QList<TRequestPasswordFile>& files, const QString& sharePath,
                                                    int tryCount, QWidget* parent)
{
    auto* prompt = new WRequestPassword(files, sharePath, tryCount, parent);
    prompt->show();
    return prompt;
}

WRequestPassword* WRequestPassword::requestPassword(const QString& sharePath, int tryCount, QWidget* parent)
{
    // No files are concerned here, so the list handed back with the answer is empty.
    return requestPassword({}, sharePath, tryCount, parent);
}

QString WRequestPassword::storeKey(const QString& sharePath)
{
    // Drops the two leading backslashes and keeps the first two segments: \\contact\folder\sub
    // gives WRequestPassword\contact|folder, so subfolders share one password. A missing segment
    // counts as empty.
    const QStringList segments = sharePath.mid(2).split(QLatin1Char('\\'));
    const QString key = CLASS_NAME + QLatin1Char('\\') + segments.value(0) + QLatin1Char('|') + segments.value(1);
    // Each account remembers its own passwords.
    KUserMe* me = KUserMe::me();
    // For account 7 the key starts with "7/"; with no account it has no prefix.
    return me ? QString::number(me->id()) + QLatin1Char('/') + key : key;
}

void WRequestPassword::setOkEnabled()
{
    buttonBox()->button(QDialogButtonBox::Ok)->setEnabled(!m_password->text().isEmpty());
}

void WRequestPassword::acceptPassword()
{
    // A second call must not touch the store or emit again.
    if (m_answered)
        return;
    m_answered = true;
    const QString password = m_password->text();
    // The prompt closes at once and its answer does not depend on the store, which logs its own
    // failures; the application outlives the call.
    const auto nothing = [](const utils::CredentialStore::Result&) {};
    if (m_save->isChecked())
        utils::CredentialStore::write(m_key, password, QCoreApplication::instance(), nothing);
    else
        utils::CredentialStore::remove(m_key, QCoreApplication::instance(), nothing);
    // Both overloads go out for each answer, one with the files and one without; a receiver
    // connected to both would handle the password twice.
    emit passwordAccepted(m_path, password, m_tryCount);
    emit passwordAccepted(m_files, m_path, password, m_tryCount);
    accept();
}

void WRequestPassword::reject()
{
    // Closing counts as a rejection only if no answer was given before; the base class is called
    // either way so that the dialog closes.
    if (!m_answered) {
        m_answered = true;
        emit passwordRejected(m_path);
    }
    QDialog::reject();
}
