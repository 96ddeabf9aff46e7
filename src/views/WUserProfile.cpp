/*
 * Builds a page of captioned rows in titled boxes and fills it for one user at a time. setPath
 * picks the user, fills the rows known locally and starts m_load, whose done signal leads to
 * updateProfile, where the rows that come from the service are filled. Value labels are found in
 * m_values by translated caption and boxes by translated title, so building and filling must use
 * the same texts. While a user is shown, his signals refresh single rows or restart the load;
 * setPath cuts them before it moves to another user or to none.
 */
#include "views/WUserProfile.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "KCmdSearchUsers.h"
#include "KNetwork.h"
#include "KTranslator.h"
#include "KUser.h"
#include "KUserInviteMe.h"
#include "KUserInvited.h"
#include "KUserMe.h"
#include "views/WError.h"
#include "views/WGroupBox.h"
#include "views/WInviteUser.h"
#include "views/WProgress.h"

namespace {
// Minimum width of the caption column in each grid, so that values line up from box to box as long
// as no caption is wider.
constexpr int CAPTION_WIDTH = 145;

QLabel* plainLabel(QWidget* parent)
{
    // Texts of the service and of other people: never read as markup.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

WUserProfile::WUserProfile(QWidget* parent)
    : WObjectProfile(parent)
{
    // One command object serves the page for its whole life: loadProfile aborts and restarts it,
    // so updateProfile must be able to tell an aborted load from a finished one.
    m_load = new KCmdSearchUsers;
    m_load->setParent(this);
    connect(m_load, &KServerCommand::done, this, &WUserProfile::updateProfile);
    QVBoxLayout* content = contentLayout();
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    // The loop takes the addresses of m_relation and m_limit, so both members are set here through
    // *note. Each label gets a holder of its own, and the holder is what is hidden, so that its
    // margins take no room either. Code that shows a note must therefore act on parentWidget(),
    // not on the label.
    for (auto [note, margins] : {std::pair{&m_relation, QMargins(2, 3, -2, -3)}, std::pair{&m_limit, QMargins(2, 0, -2, -3)}}) {
        auto* holder = new QWidget(this);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(margins);
        *note = plainLabel(holder);
        (*note)->setFont(bold);
        (*note)->setWordWrap(true);
        layout->addWidget(*note);
        content->addWidget(holder);
        holder->hide();
    }
    m_relation->setObjectName(QStringLiteral("relationNote"));
    m_limit->setObjectName(QStringLiteral("limitNote"));

    // For boxes made of rows only. The layout is installed on the box, so addRow can take the box
    // from grid->parentWidget() as parent of its labels.
    const auto grid = [this](WGroupBox* box) {
        auto* layout = new QGridLayout(box);
        layout->setColumnMinimumWidth(0, CAPTION_WIDTH);
        layout->setColumnStretch(1, 1);
        return layout;
    };
    WGroupBox* local = addBox(QCoreApplication::translate("Name of the category in the profile", "Local information"), QStringLiteral(":/profile/local.png"), content);
    local->setVisibility(VISIBILITY_NOBODY);
    QGridLayout* localGrid = grid(local);
    for (const QString& caption : {tr("Surname:"), tr("Notes:"), tr("Status:")})
        addRow(localGrid, caption);

    WGroupBox* privateBox = addBox(QCoreApplication::translate("Name of the category in the profile", "Private information"), QStringLiteral(":/profile/private.png"), content);
    privateBox->setVisibility(VISIBILITY_NOBODY);
    auto* privateLayout = new QVBoxLayout(privateBox);
    // This grid is nested in a vertical layout because the directory sentence below it spans the
    // full width of the box. It has no parent yet, so addRow creates the email labels without one;
    // they become children of privateBox when addLayout puts the grid into privateLayout.
    auto* privateGrid = new QGridLayout;
    privateGrid->setColumnMinimumWidth(0, CAPTION_WIDTH);
    privateGrid->setColumnStretch(1, 1);
    addRow(privateGrid, tr("Email:"));
    // Kept as a member, unlike the captions of addRow, because updateProfile shows and hides it
    // together with the pending address and the button.
    m_pendingCaption = new QLabel(tr("Waiting for validation:"), privateBox);
    m_pendingCaption->setEnabled(false);
    m_pendingCaption->setStyleSheet(QStringLiteral("margin-top: 4px;margin-left: 0px;"));
    m_pending = plainLabel(privateBox);
    m_pending->setObjectName(QStringLiteral("pendingEmail"));
    m_pending->setText(tr("Your email is not validated."));
    m_resend = new QPushButton(tr("Resend a validation link"), privateBox);
    m_resend->setObjectName(QStringLiteral("resendValidation"));
    connect(m_resend, &QPushButton::released, this, &WUserProfile::resendValidation);
    // Two widgets share the value cell here, so the row is laid out by hand and is not entered in
    // m_values.
    auto* pendingRow = new QHBoxLayout;
    pendingRow->addWidget(m_pending);
    pendingRow->addWidget(m_resend);
    const int row = privateGrid->rowCount();
    privateGrid->addWidget(m_pendingCaption, row, 0, Qt::AlignLeft | Qt::AlignTop);
    privateGrid->addLayout(pendingRow, row, 1);
    privateLayout->addLayout(privateGrid);
    m_directory = plainLabel(privateBox);
    m_directory->setWordWrap(true);
    m_directory->setStyleSheet(QStringLiteral("margin-top: 10px;"));
    privateLayout->addWidget(m_directory);

    WGroupBox* publicBox = addBox(QCoreApplication::translate("Name of the category in the profile", "Public information"), QStringLiteral(":/profile/public.png"), content);
    QGridLayout* publicGrid = grid(publicBox);
    for (const QString& caption : {tr("User name:"), tr("Full name:"), tr("Description:"), tr("User since:")})
        addRow(publicGrid, caption);
    value(tr("Description:"))->setWordWrap(true);
    // Built by hand because the flag stands beside the name in the value cell. The name label is
    // still entered in m_values, so value() finds it like the labels made by addRow.
    auto* countryCaption = new QLabel(tr("Country:"), publicBox);
    countryCaption->setEnabled(false);
    m_flag = new QLabel(publicBox);
    auto* country = plainLabel(publicBox);
    country->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_values.insert(tr("Country:"), country);
    auto* countryRow = new QHBoxLayout;
    countryRow->addWidget(m_flag);
    countryRow->addWidget(country, 1);
    const int countryLine = publicGrid->rowCount();
    publicGrid->addWidget(countryCaption, countryLine, 0, Qt::AlignLeft | Qt::AlignTop);
    publicGrid->addLayout(countryRow, countryLine, 1);
    for (const QString& caption : {tr("Gender:"), tr("Age:")})
        addRow(publicGrid, caption);

    WGroupBox* availability = addBox(QCoreApplication::translate("Name of the category in the profile", "Disponibility"), QStringLiteral(":/profile/availability.png"), content);
    addRow(grid(availability), tr("Last connection:"));

    WGroupBox* tags = addBox(QCoreApplication::translate("Name of the category in the profile", "Hashtags"), QStringLiteral(":/profile/hobbies.png"), content);
    auto* tagsLayout = new QHBoxLayout(tags);
    tagsLayout->setSizeConstraint(QLayout::SetMaximumSize);
    m_tags = new QListWidget(tags);
    m_tags->setObjectName(QStringLiteral("tags"));
    m_tags->setAccessibleName(QCoreApplication::translate("Name of the category in the profile", "Hashtags"));
    // The highlight colour is read from the palette once, here, and written into the style sheet
    // as a fixed colour.
    m_tags->setStyleSheet(QStringLiteral("QListWidget {border: none;} QListWidget::item {border-style: solid;border-width:1px;"
                                         "background-color: %1;margin: 5px;padding: 3px;border-radius: 3px;}")
                              .arg(QApplication::palette().brush(QPalette::Current, QPalette::Highlight).color().name()));
    m_tags->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_tags->setResizeMode(QListView::Adjust);
    // Tags cannot be selected but still report clicks, which is all openTag needs.
    m_tags->setSelectionMode(QAbstractItemView::NoSelection);
    m_tags->setViewMode(QListView::IconMode);
    m_tags->setWrapping(true);
    // Without a vertical scroll bar, tags below the bottom edge would be out of reach.
    // recalculateTagsHeight therefore has to run whenever the tags or the width change.
    m_tags->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tags->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_tags->setContentsMargins(11, 11, 0, 11);
    m_tags->setBackgroundRole(QPalette::Dark);
    connect(m_tags, &QListWidget::itemClicked, this, &WUserProfile::openTag);
    tagsLayout->addWidget(m_tags);

    WGroupBox* other = addBox(QCoreApplication::translate("Name of the category in the profile", "Other information"), QString(), content);
    QGridLayout* otherGrid = grid(other);
    for (const QString& caption : {tr("Number of contacts:"), tr("Maximum number of contacts:"), tr("Version:")})
        addRow(otherGrid, caption);
    // Takes up the spare height, so the boxes stay together at the top.
    content->addStretch();
}

// Releases the command in the destructor body, before QObject deletes the children of the page,
// m_load being one of them.
WUserProfile::~WUserProfile()
{
    KServerCommand::release(m_load, this);
}

// Creates a box, adds it to the given layout and records it in m_boxes, the list that box()
// searches and setPath walks to decide what is visible.
WGroupBox* WUserProfile::addBox(const QString& title, const QString& icon, QLayout* into)
{
    auto* box = new WGroupBox(title, this);
    // The translated title doubles as the key: box() and setPath compare it with objectName().
    box->setObjectName(title);
    if (!icon.isEmpty())
        box->setPicture(QPixmap(icon));
    into->addWidget(box);
    m_boxes.append(box);
    return box;
}

// Appends a caption and an empty value label as a new last row. m_values is shared by all boxes,
// so a caption must be unique on the whole page: a second row with the same caption would replace
// the first in the hash, and value() would no longer reach the first label.
QLabel* WUserProfile::addRow(QGridLayout* grid, const QString& caption)
{
    auto* captionLabel = new QLabel(caption, grid->parentWidget());
    captionLabel->setEnabled(false);
    QLabel* valueLabel = plainLabel(grid->parentWidget());
    valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int row = grid->rowCount();
    grid->addWidget(captionLabel, row, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(valueLabel, row, 1);
    m_values.insert(caption, valueLabel);
    return valueLabel;
}

// Gives null for a caption that was never entered. The callers here use the result unchecked, so a
// caption changed in the constructor must be changed in setPath and updateProfile too.
QLabel* WUserProfile::value(const QString& caption) const
{
    return m_values.value(caption);
}

WGroupBox* WUserProfile::box(const QString& title) const
{
    for (WGroupBox* box : m_boxes) {
        if (box->objectName() == title)
            return box;
    }
    return nullptr;
}

// Null when the page shows nothing or when its object is not a KUser.
KUser* WUserProfile::user() const
{
    return qobject_cast<KUser*>(object());
}

// Switches the page to the user at the path. An empty path, or one that does not lead to a user,
// empties the locally known rows, the notes and the tags. Asking again for the user already shown
// does nothing, so it starts no new load; launchUpdate is the way to reload.
void WUserProfile::setPath(const QString& path)
{
    KUser* shown = qobject_cast<KUser*>(path.isEmpty() ? nullptr : KNetwork::objectFromPath(path));
    if (shown == user() && shown)
        return;
    // Must come before the new connections are stored. Some of these have a label as receiver, so
    // disconnecting the old user from this page alone would leave him writing his surname and
    // notes into the rows of the next one.
    for (const QMetaObject::Connection& connection : std::as_const(m_userConnections))
        disconnect(connection);
    m_userConnections.clear();
    // From here on user() returns the new user, which updateUserType, launchUpdate and
    // updateActions below rely on.
    setObject(shown);
    if (!shown) {
        for (QLabel* label : {m_relation, m_limit, value(tr("Last connection:")), value(tr("Version:")), value(tr("Email:")),
                              m_directory, value(tr("Surname:")), value(tr("Notes:")), value(tr("Status:")),
                              value(tr("Number of contacts:")), value(tr("Maximum number of contacts:"))})
            label->clear();
        m_relation->parentWidget()->hide();
        m_limit->parentWidget()->hide();
        m_tags->clear();
        updateActions();
        return;
    }
    m_userConnections = {
        connect(shown, &KUser::userAboutToBeDeleted, this, &WUserProfile::userDeleted),
        connect(shown, &KUser::surnameChanged, value(tr("Surname:")), &QLabel::setText),
        connect(shown, &KUser::commentsChanged, value(tr("Notes:")), &QLabel::setText),
    };
    // Which further signals are needed depends on the kind of user: for invitations either way the
    // relation note follows the message, and for the signed-in user a changed profile starts a new
    // load.
    if (auto* invited = qobject_cast<KUserInvited*>(shown)) {
        m_userConnections << connect(invited, &KUserInvited::messageModified, this, &WUserProfile::updateUserType)
                          << connect(invited, &KObject::modified, this, &WUserProfile::updateUserType);
    } else if (auto* inviter = qobject_cast<KUserInviteMe*>(shown)) {
        m_userConnections << connect(inviter, &KUserInviteMe::messageModified, this, &WUserProfile::updateUserType);
    } else if (auto* me = qobject_cast<KUserMe*>(shown)) {
        m_userConnections << connect(me, &KUserMe::profileChanged, this, &WUserProfile::launchUpdate);
    }
    // The connections above only report later changes, so the current values have to be set once
    // by hand.
    value(tr("Surname:"))->setText(shown->surname());
    value(tr("Notes:"))->setText(shown->comments());
    value(tr("Status:"))->setText(KTranslator::userStatusString(shown->userType(), shown->creationDate()));
    const QString localTitle = QCoreApplication::translate("Name of the category in the profile", "Local information");
    const QString privateTitle = QCoreApplication::translate("Name of the category in the profile", "Private information");
    // The two tests are separate: an accepted contact gets the local box, the signed-in user the
    // private one, and the remaining boxes are shown for everybody. Boxes are told apart by title,
    // so a new box is visible to all unless it is named here.
    for (WGroupBox* each : m_boxes) {
        if (each->objectName() == localTitle)
            each->setVisible(shown->userType() == USERTYPE_ACCEPTED);
        else if (each->objectName() == privateTitle)
            each->setVisible(shown->isMe());
        else
            each->setVisible(true);
    }
    updateUserType();
    launchUpdate();
    updateActions();
}

// Going through setPath with an empty path cuts the connections and resets the object, so the page
// does not keep a pointer to a user who is going away.
void WUserProfile::userDeleted()
{
    setPath(QString());
}

// Rebuilds the relation note from the kind of user and the message that came with the invitation.
// With no user, or one who is neither inviting, invited nor banned, the text stays empty and the
// note is hidden.
void WUserProfile::updateUserType()
{
    KUser* shown = user();
    QString text;
    QString message;
    if (auto* invited = qobject_cast<KUserInvited*>(shown)) {
        message = invited->message();
        if (invited->isRefused())
            text = message.isEmpty() ? tr("This the profile of a refused user, therefore the displayed information may not be complete")
                                     : tr("This is the profile of a user who refused your invitation joining you the following message:");
        else
            text = message.isEmpty() ? tr("This the profile of an invited user, therefore the displayed information may not be complete")
                                     : tr("This is the profile of an invited user whom you joined the following message:");
    } else if (auto* inviter = qobject_cast<KUserInviteMe*>(shown)) {
        message = inviter->message();
        text = message.isEmpty() ? tr("This the profile of a user who invites you")
                                 : tr("This the profile of a user who invites you, joining you the following message:");
    } else if (shown && shown->userType() == USERTYPE_BANNED) {
        text = tr("This the profile of a banned user, therefore the displayed information may not be complete");
    }
    // Only the invitation branches set a message, and their wording then ends in a colon, so the
    // quoted message follows it directly.
    if (!message.isEmpty())
        text += QStringLiteral(" \"") + message + QLatin1Char('"');
    m_relation->setText(text);
    m_relation->parentWidget()->setVisible(!text.isEmpty());
}

// Starts the progress display and then the load; updateProfile ends it, with finish on an error
// and fadeOut on success.
void WUserProfile::launchUpdate()
{
    progress()->start(tr("Loading profile..."));
    loadProfile();
}

void WUserProfile::loadProfile()
{
    KUser* shown = user();
    if (!shown)
        return;
    // The command is reused, so a load still under way, perhaps for the user shown before, has to
    // be stopped before the next one starts.
    m_load->abort(false);
    m_load->startCmd(shown->id());
}

// Receives the end of each load and fills the rows that come from the service.
void WUserProfile::updateProfile()
{
    // An aborted load leaves rows and progress alone, since loadProfile aborts just before it
    // starts the next load, whose answer will deal with both.
    if (m_load->running() || m_load->error() == SERVERERROR_ABORTED)
        return;
    const QList<_TUserDetails*> records = m_load->users();
    // One id was asked for, so exactly one record is expected: an empty answer is treated as an
    // error just like two records, and the rows keep their former texts.
    if (m_load->error() != SERVERERROR_OK || records.size() != 1) {
        progress()->finish(tr("An error occurred during profile loading"));
        return;
    }
    const _TUserDetails& details = *records.constFirst();
    value(tr("User name:"))->setText(details.name);
    value(tr("Full name:"))->setText(details.fullName);
    value(tr("Description:"))->setText(details.description);
    value(tr("User since:"))->setText(KTranslator::userSinceString(details.userSince));
    const QPixmap flag = KTranslator::pixmapFromCountryCode(details.country);
    // Without a picture for the country the label is hidden, otherwise the flag of the user shown
    // before would stay beside the new name.
    m_flag->setVisible(!flag.isNull());
    if (!flag.isNull()) {
        m_flag->setPixmap(flag);
        m_flag->setFixedSize(flag.size());
    }
    value(tr("Country:"))->setText(KTranslator::nameFromCountryCode(details.country));
    value(tr("Gender:"))->setText(details.gender == USERGENDER_MALE     ? QCoreApplication::translate("KUser", "Male")
                                  : details.gender == USERGENDER_FEMALE ? QCoreApplication::translate("KUser", "Female")
                                                                        : QCoreApplication::translate("KUser", "Unknown"));
    value(tr("Age:"))->setText(KTranslator::ageString(details.birthDate));
    QString last;
    // An invalid date leaves the row empty. Otherwise the date is followed by its distance in
    // brackets: 3 days ago is worded by agoString, while from 7 days on the number is given, so 10
    // days ago ends in "(10 days)".
    if (details.lastConnection.isValid()) {
        const qint64 days = details.lastConnection.daysTo(QDate::currentDate());
        last = KTranslator::dateToString(details.lastConnection) + QStringLiteral(" (")
               + (days < 7 ? KTranslator::agoString(details.lastConnection) : tr("%1 days").arg(days)) + QLatin1Char(')');
    }
    value(tr("Last connection:"))->setText(last);
    m_tags->clear();
    for (const QString& tag : details.tags)
        m_tags->addItem(QLatin1Char('#') + tag);
    // Has to follow the refilling, because the height is worked out from the items now in the
    // list.
    recalculateTagsHeight();
    value(tr("Number of contacts:"))->setText(QString::number(details.contactsNb));
    value(tr("Maximum number of contacts:"))->setText(QString::number(details.contactsLimit));
    value(tr("Version:"))->setText(details.version);
    // These rows belong to the private box, which setPath shows only for the signed-in user, so
    // they are not filled for others.
    if (user() && user()->isMe()) {
        // An address counts as validated only if it is present and differs from nextEmail. If both
        // are the same, this row says there is no validated address and the address appears in the
        // pending row; if they differ, the row shows the validated one and the pending row the new
        // one.
        value(tr("Email:"))->setText(details.email.isEmpty() || details.email == details.nextEmail ? tr("No validated address")
                                                                                                    : details.email);
        const bool pending = !details.nextEmail.isEmpty();
        for (QWidget* widget : std::initializer_list<QWidget*>{m_pendingCaption, m_pending, m_resend})
            widget->setVisible(pending);
        if (pending)
            m_pending->setText(details.nextEmail);
        m_directory->setText(details.exDirectory ? tr("Your account is not visible to all users. You cannot be invited unless "
                                                      "another user specifically know your username.")
                                                 : QString());
        m_directory->setVisible(details.exDirectory);
    }
    // Only someone who invites me can bring up the limit note; for other users the cast gives null
    // and the note is hidden.
    auto* inviter = qobject_cast<KUserInviteMe*>(user());
    const bool full = inviter && inviter->isContactsFull();
    m_limit->setText(full ? tr("This user has reached his contacts limits") : QString());
    m_limit->parentWidget()->setVisible(full);
    progress()->fadeOut();
}

// The answer is looked at: the page says the e-mail went only when it did.
void WUserProfile::resendValidation()
{
    // Disabled while the command runs, so that a second click cannot send a second request; only a
    // failed or aborted command enables it again.
    m_resend->setEnabled(false);
    auto* command = new KServerCommand;
    // The page is the context of this connection, so the lambda is not called once the page is
    // gone.
    connect(command, &KServerCommand::done, this, [this, command] {
        if (command->error() == SERVERERROR_OK) {
            m_pending->setText(tr("Validation email sent."));
        } else {
            m_resend->setEnabled(true);
            if (command->error() != SERVERERROR_ABORTED)
                new WError(command->error(), QString(), this, m_resend, false);
        }
    });
    // The command is its own receiver here, so it is deleted after its answer even if the page was
    // closed meanwhile.
    connect(command, &KServerCommand::done, command, &QObject::deleteLater);
    command->start(QStringLiteral("verifyemail"));
}

// The item text is passed on with the leading # that updateProfile put there.
void WUserProfile::openTag(QListWidgetItem* item)
{
    (new WInviteUser(nullptr, item->text(), QString(), this))->show();
}

// Estimates how many rows the tags wrap into and sets the minimum height of the list to match.
// With 200 pixels available and three tags of 90, the first two fill the line to 180, the third
// would make 270, so it starts row 2; at an item height of 30 the result is 2 * 30 + 5 = 65.
void WUserProfile::recalculateTagsHeight()
{
    const int available = m_tags->width() - 5;
    int rows = 1;
    int line = 0;
    for (int i = 0; i < m_tags->count(); ++i) {
        const int width = m_tags->sizeHintForIndex(m_tags->model()->index(i, 0)).width();
        if (line + width > available) {
            if (line == 0) {
                rows += 2;
            } else {
                rows += 1;
                line = width;
            }
        } else {
            line += width;
        }
    }
    // The height of the first item stands for all rows. An empty list has no first item to measure
    // and gets a fixed 25.
    m_tags->setMinimumHeight(m_tags->count() == 0 ? 25 : rows * m_tags->sizeHintForIndex(m_tags->model()->index(0, 0)).height() + 5);
}

void WUserProfile::resizeEvent(QResizeEvent* event)
{
    // Tags wrap differently at another width, so the height is worked out again after the base
    // class has handled the event.
    WObjectProfile::resizeEvent(event);
    recalculateTagsHeight();
}
