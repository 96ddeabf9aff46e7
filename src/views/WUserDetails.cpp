/*
 * Lets the user edit their own profile in a tabbed dialog. The constructor builds the pages and
 * starts a search for the user's id, and updateDetails copies the one record found into the
 * widgets. Ok leads to acceptDetails, which sends the values to the server in a new command, and
 * changeDone closes the dialog once that succeeds. While either request runs, a progress display
 * is up and the tabs are disabled. Nothing can be sent until a record has been loaded, which
 * m_loaded records.
 */
#include "views/WUserDetails.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "KCmdSearchUsers.h"
#include "KServerCommand.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "utils/assert_log.h"
#include "views/WAvatar.h"
#include "views/WChangePasswd.h"
#include "views/WEditNotifications.h"
#include "views/WError.h"
#include "views/WLinkButton.h"
#include "views/WUserTags.h"

namespace {
constexpr int FULL_NAME_LENGTH = 32;
// Ids of the radio buttons in m_gender. They start at 0 because QButtonGroup keeps -1 for no
// button checked.
enum Gender { Male = 0, Female = 1, Unknown = 2 };
} // namespace

WUserDetails* WUserDetails::showDetails(QWidget* parent)
{
    auto* dialog = new WUserDetails(parent);
    dialog->show();
    return dialog;
}

// The pages come first because updateDetails writes into their widgets, and done is connected
// before the search starts so that its answer finds a slot. Ok is tied to acceptDetails rather
// than to accept, which keeps the dialog open until the server has answered.
WUserDetails::WUserDetails(QWidget* parent)
    : WTabDialog(parent)
    , m_me(KUserMe::me())
{
    m_load = new KCmdSearchUsers;
    m_load->setParent(this);
    addTab(createEditPrivateInfo(), QIcon(QStringLiteral(":/profile/private.png")), tr("Private"));
    addTab(createEditNotifications(), QIcon(QStringLiteral(":/weditnotifications/email")), tr("Notifications"));
    addTab(createEditPublicInfo(), QIcon(QStringLiteral(":/profile/public.png")), tr("Public"));
    addTab(createEditMoreInfo(), QIcon(QStringLiteral(":/profile/hobbies.png")), tr("Hashtags"));
    setTitle(tr("My profile"));
    setSubTitle(tr("Modify your information"));
    connect(m_load, &KServerCommand::done, this, &WUserDetails::updateDetails);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WUserDetails::acceptDetails);
    m_load->startCmd(m_me ? m_me->id() : 0);
    setBusy(tr("Loading profile..."));
}

WUserDetails::~WUserDetails()
{
    // The search may still be running when the dialog goes, so it is handed over here, before
    // QObject deletes the remaining children.
    KServerCommand::release(m_load, this);
}

// Used for both loading and saving. Each finishing slot, updateDetails and changeDone, has to end
// the progress and enable the tabs again.
void WUserDetails::setBusy(const QString& text)
{
    startProgress(text, QDialogButtonBox::Cancel);
    setTabsEnabled(false);
}

QWidget* WUserDetails::createEditPrivateInfo()
{
    auto* page = new QWidget(this);
    m_email = new QLineEdit(page);
    m_email->setObjectName(QStringLiteral("email"));
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(tr("Email:"), m_email);
    m_exDirectory = new QCheckBox(tr("No directory listing"), page);
    m_exDirectory->setObjectName(QStringLiteral("exDirectory"));
    auto* note = new QLabel(tr("You cannot be invited unless another user specifically know your username."), page);
    note->setWordWrap(true);
    // Disabled only to have it drawn dimmed, as a label takes no input here.
    note->setEnabled(false);
    QStyleOptionButton option;
    option.initFrom(m_exDirectory);
    // Lines the note up with the check box's text rather than its box. The style is asked because
    // the box's width differs between platforms: if the contents start at 20, the indent is 20.
    note->setIndent(m_exDirectory->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, m_exDirectory).left());
    auto* password = new WLinkButton(tr("Change password..."), page);
    password->setObjectName(QStringLiteral("changePassword"));
    connect(password, &WLinkButton::clicked, this, &WUserDetails::changePassword);
    const int line = fontMetrics().lineSpacing();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addSpacing(line);
    layout->addWidget(m_exDirectory);
    layout->addWidget(note);
    layout->addSpacing(line);
    layout->addSpacing(line);
    layout->addWidget(password);
    layout->addStretch();
    return page;
}

QWidget* WUserDetails::createEditNotifications()
{
    m_notifications = new WEditNotifications(this);
    return m_notifications;
}

QWidget* WUserDetails::createEditPublicInfo()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    m_avatar = new WAvatar(static_cast<KObject*>(m_me), page);
    auto* select = new WLinkButton(tr("Select a picture..."), page);
    select->setObjectName(QStringLiteral("selectPicture"));
    select->setWordWrap(true);
    // The avatar widget handles the choice of picture itself; the picture is not among the values
    // acceptDetails sends.
    connect(select, &WLinkButton::clicked, m_avatar, &WLabelMovie::browse);
    auto* avatarRow = new QHBoxLayout;
    avatarRow->setContentsMargins(0, 0, 0, 0);
    avatarRow->addWidget(m_avatar);
    avatarRow->addWidget(select, 0, Qt::AlignBottom | Qt::AlignHCenter);
    avatarRow->addStretch();
    form->addRow(tr("Avatar:"), avatarRow);

    m_fullName = new QLineEdit(page);
    m_fullName->setObjectName(QStringLiteral("fullName"));
    m_fullName->setMaxLength(FULL_NAME_LENGTH);
    form->addRow(tr("Full name:"), m_fullName);

    m_country = new QComboBox(page);
    m_country->setObjectName(QStringLiteral("country"));
    QStringList countries = KTranslator::countryNames();
    std::sort(countries.begin(), countries.end());
    m_country->addItems(countries);
    // Inserted after sorting so that it stays at index 0, which updateDetails and acceptDetails
    // both take to mean no country.
    m_country->insertItem(0, tr("Unknown"));
    m_country->setCurrentIndex(0);
    form->addRow(tr("Country:"), m_country);

    m_gender = new QButtonGroup(page);
    auto* genderRow = new QHBoxLayout;
    for (const auto& [id, text] : {std::pair{Male, tr("Male")}, std::pair{Female, tr("Female")}, std::pair{Unknown, tr("Unknown")}}) {
        auto* button = new QRadioButton(text, page);
        m_gender->addButton(button, id);
        genderRow->addWidget(button);
    }
    genderRow->addStretch();
    form->addRow(tr("Gender:"), genderRow);

    m_hasBirthday = new QCheckBox(page);
    m_hasBirthday->setObjectName(QStringLiteral("hasBirthday"));
    m_hasBirthday->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_birthday = new QDateEdit(page);
    m_birthday->setObjectName(QStringLiteral("birthday"));
    // Matches the unchecked box by hand, because toggled is emitted only when the state changes.
    m_birthday->setEnabled(false);
    m_birthday->setMaximumDate(QDate::currentDate());
    m_birthday->setDisplayFormat(tr("MM/dd/yyyy"));
    connect(m_hasBirthday, &QCheckBox::toggled, m_birthday, &QWidget::setEnabled);
    auto* birthdayRow = new QHBoxLayout;
    birthdayRow->addWidget(m_hasBirthday);
    birthdayRow->addWidget(m_birthday);
    form->addRow(tr("Birthday:"), birthdayRow);

    m_description = new QTextEdit(page);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setAcceptRichText(false);
    // Three times the height of the name field: 24 pixels there give 72 here.
    m_description->setFixedHeight(3 * m_fullName->sizeHint().height());
    form->addRow(tr("Description:"), m_description);
    return page;
}

QWidget* WUserDetails::createEditMoreInfo()
{
    // Starts with the tags known locally, if there is a user object; updateDetails replaces them
    // with the server's.
    m_tags = new WUserTags(m_me ? QList<QString>(m_me->tags()) : QList<QString>(), this);
    m_tags->hide();
    // The form is shown as the page; the hidden editor keeps driving it.
    return m_tags->form();
}

void WUserDetails::updateDetails()
{
    // Fields are filled only once the search has stopped running.
    if (m_load->running())
        return;
    if (progress())
        fadeOutProgress();
    setTabsEnabled(true);
    const QList<_TUserDetails*> records = m_load->users();
    // Anything but exactly one record leaves m_loaded false and Ok disabled, so the empty fields
    // cannot overwrite the stored profile.
    if (records.size() != 1) {
        buttonBox()->button(QDialogButtonBox::Ok)->setEnabled(false);
        const EServerCommandError status = m_load->error();
        // An aborted search ends without a message. One that succeeded but gave no record, or
        // several, is reported as user not found.
        if (status != SERVERERROR_ABORTED)
            new WError(status == SERVERERROR_OK ? SERVERERROR_USERNOTFOUND : status, QString(), this, nullptr, false);
        return;
    }
    const _TUserDetails& details = *records.constFirst();
    m_email->setText(details.email);
    m_exDirectory->setChecked(details.exDirectory);
    // No widget shows this value; it is kept so that acceptDetails can send it back unchanged.
    m_showInNews = details.showInNews;
    m_notifications->updateNotifications(details.notifications);
    m_fullName->setText(details.fullName);
    const int country = m_country->findText(KTranslator::nameFromCountryCode(details.country), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText gives -1 for a name not in the list, which becomes index 0, the unknown entry.
    m_country->setCurrentIndex(country > 0 ? country : 0);
    m_hasBirthday->setChecked(details.birthDate.isValid());
    // Without a valid date the field keeps its former value, which is not sent while the box is
    // unchecked.
    if (details.birthDate.isValid())
        m_birthday->setDate(details.birthDate);
    m_gender->button(details.gender == USERGENDER_MALE ? Male : details.gender == USERGENDER_FEMALE ? Female : Unknown)->setChecked(true);
    m_description->setPlainText(details.description);
    m_tags->setTags(details.tags);
    m_loaded = true;
    buttonBox()->button(QDialogButtonBox::Ok)->setEnabled(true);
    adjustSize();
}

// Sends every field, changed or not. The guard ignores Ok before a record is loaded and while a
// request is under way, so one save cannot overlap another.
void WUserDetails::acceptDetails()
{
    if (!m_loaded || progress())
        return;
    auto* command = new KServerCommand;
    connect(command, &KServerCommand::done, this, &WUserDetails::changeDone);
    // The command has no parent and frees itself when done, even if the dialog has gone by then.
    // Deletion waits for the event loop, so changeDone can still read the command.
    connect(command, &KServerCommand::done, command, &QObject::deleteLater);
    command->addParameter(QStringLiteral("id"), QString::number(m_me ? m_me->id() : 0));
    command->addParameters(QStringLiteral("notifications"), m_notifications->notifications());
    command->addParameter(QStringLiteral("fullname"), m_fullName->text().trimmed());
    // An empty text stands for no country, and likewise below for unknown gender and no birthday.
    command->addParameter(QStringLiteral("country"),
                          m_country->currentIndex() <= 0 ? QString() : KTranslator::codeFromCountryName(m_country->currentText()));
    const int gender = m_gender->checkedId();
    command->addParameter(QStringLiteral("gender"), gender == Male ? QStringLiteral("M") : gender == Female ? QStringLiteral("F") : QString());
    // Sent in ISO form whatever the display format: 05/04/1990 on screen goes out as 1990-05-04.
    command->addParameter(QStringLiteral("birthdate"),
                          m_hasBirthday->isChecked() ? m_birthday->date().toString(Qt::ISODate) : QString());
    command->addParameter(QStringLiteral("exdirectory"), m_exDirectory->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"));
    command->addParameter(QStringLiteral("showinnews"), m_showInNews ? QStringLiteral("YES") : QStringLiteral("NO"));
    command->addParameter(QStringLiteral("email"), m_email->text());
    command->addParameter(QStringLiteral("description"), m_description->toPlainText().trimmed());
    // Tags travel as one text separated by spaces: music and chess become "music chess".
    command->addParameter(QStringLiteral("tags"), m_tags->tags().join(QLatin1Char(' ')));
    command->start(QStringLiteral("ChangeDetails"));
    setBusy(tr("Updating profile..."));
}

// Must be reached through the command's signal, since sender() is how it finds which command
// finished.
void WUserDetails::changeDone()
{
    auto* command = qobject_cast<KServerCommand*>(sender());
    if (!command) {
        qCritical("WUserDetails::changeDone sender cannot be casted to KServerCommand");
        ASSERT_LOG(command);
        return;
    }
    // Removed on failure too: acceptDetails refuses to run while a progress display exists, and
    // the user needs to be able to try again with the values still in the fields.
    deleteProgress();
    setTabsEnabled(true);
    if (command->error() != SERVERERROR_OK) {
        new WError(command->error(), QString(), this, this, false);
        return;
    }
    // The local objects take over the server's answer before the dialog closes, so whoever reacts
    // to accept finds them updated.
    command->updateObjectsFromXml();
    accept();
}

// The password has a dialog of its own, shown without blocking this one; nothing entered there
// passes through acceptDetails.
void WUserDetails::changePassword()
{
    auto* dialog = new WChangePasswd(true, nullptr);
    dialog->show();
}
