/*
 * Keeps one user's data in step with the XML records of the service and supplies the pictures
 * shown for that user. A record goes through applyField(), readCommunity() and updateGroups(),
 * where an unchanged surname, date, community or set of groups raises no signal. Avatar bytes are
 * fetched on demand: avatarData() starts the command, getAvatarDone() settles it and signals, and
 * avatarPixmap() draws the bytes and caches the picture. That cache and the composed icons are
 * shared by all users, built by init() on first use and freed by unInit() as the application ends.
 */
#include "KUser.h"

#include <array>

#include <QCoreApplication>
#include <QDomElement>
#include <QGuiApplication>
#include <QPainter>
#include <QSet>

#include "KCmdDeleteObjects.h"
#include "KCmdGetAvatar.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KNetwork.h"
#include "KUserList.h"
#include "utils/log.h"
#include "utils/resources.h"
#include "utils/xml.h"
#include "views/WLabelMovie.h"

// Both are made by init() and null again after unInit(), so code that may run late tests them
// first. avatars is keyed by user id, icons by the sum of a kind, a presence and a gender
// constant.
QCache<int, QPixmap>* KUser::avatars = nullptr;
QMap<int, QIcon>* KUser::icons = nullptr;

namespace {
const int AVATAR_SIZE = 81;
const int AVATAR_CACHE_COST = 256;
const int SURNAME_MAX_LENGTH = 32;
const QString SURNAME_FORBIDDEN = QStringLiteral("#/&\\");

// Record fields read in document order in the child-element layout.
const QStringList SCALAR_FIELDS = {QStringLiteral("name"), QStringLiteral("surname"), QStringLiteral("creationdate"),
    QStringLiteral("gender"), QStringLiteral("comments"), QStringLiteral("lastconnection"), QStringLiteral("avatar")};
const QStringList COMMUNITY_FIELDS = {
    QStringLiteral("name"), QStringLiteral("textcolor"), QStringLiteral("enabledcolor"), QStringLiteral("disabledcolor")};

EUserGender genderFromText(const QString& text)
{
    if (text == QLatin1String("M"))
        return USERGENDER_MALE;
    if (text == QLatin1String("F"))
        return USERGENDER_FEMALE;
    return USERGENDER_UNKNOWN;
}

QPixmap resourcePixmap(const QString& name)
{
    return QPixmap(name);
}

QString kindOverlay(int kind)
{
    switch (kind) {
    case KUser::ICON_INVITED:
        return QStringLiteral(":/overlays/userinvited.png");
    case KUser::ICON_REFUSED:
        return QStringLiteral(":/overlays/userrefused.png");
    case KUser::ICON_INVITEME:
        return QStringLiteral(":/overlays/userinviteme.png");
    case KUser::ICON_BANNED:
        return QStringLiteral(":/overlays/userbanned.png");
    default:
        return QString();
    }
}

QString presenceDot(int presence)
{
    if (presence == KUser::PRESENCE_AVAILABLE)
        return QStringLiteral(":/overlays/status_here");
    if (presence == KUser::PRESENCE_BUSY)
        return QStringLiteral(":/overlays/status_busy");
    return QString();
}
} // namespace

KUser::KUser(KNetwork* network, EUserType type, int id)
    : KObject(OBJECTTYPE_USER, id, nullptr)
    , _network(network)
    , _userType(type)
{
    init();
}

KUser::~KUser()
{
    // Cut first, so that a signal sent while the command is being deleted cannot reach
    // getAvatarDone() on a half destroyed user.
    if (_avatarCmdGet)
        _avatarCmdGet->disconnect(this);
    delete _avatarCmdGet;
    // The key is the id alone: left in place, the picture would be shown for a later user with the
    // same id. The cache may already be gone when a user outlives the application's clean-up.
    if (avatars)
        avatars->remove(id());
    _userType = USERTYPE_UNKNOWN;
}

QString KUser::displayName() const
{
    if (!_surname.isEmpty())
        return _surname;
    QString shown = name().toLower();
    if (!shown.isEmpty())
        shown[0] = shown[0].toUpper();
    return shown;
}

// ---------------------------------------------------------------------------------------------
// The user record

void KUser::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    // Here every scalar field is applied, so an absent attribute counts as an empty text. In the
    // other layout only the child elements present are applied and the rest keep their values.
    if (attributeLayout) {
        for (const QString& field : SCALAR_FIELDS)
            applyField(field, record.attribute(field));
    }
    for (QDomElement child = record.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("community"))
            readCommunity(child, attributeLayout);
        else if (!attributeLayout && SCALAR_FIELDS.contains(tag))
            applyField(tag, child.text());
    }
    updateGroupsFromXml(record);
}

void KUser::updateGroupsFromXml(const QDomElement& record)
{
    QList<KGroup*> recordGroups;
    bool groupMet = false;
    for (QDomElement child = record.firstChildElement(QStringLiteral("group")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("group"))) {
        // Tells a record without group elements, which leaves the memberships alone, from one
        // whose elements led to no group.
        groupMet = true;
        if (KGroup* group = groupOfRecord(child))
            recordGroups.append(group);
    }
    if (groupMet && updateGroups(recordGroups))
        emit modified();
}

void KUser::applyField(const QString& field, const QString& value)
{
    if (field == QLatin1String("name")) {
        setName(value);
    } else if (field == QLatin1String("surname")) {
        if (value != _surname) {
            _surname = value;
            emit surnameChanged(value);
            emit modified();
        }
    } else if (field == QLatin1String("comments")) {
        setComments(value);
    } else if (field == QLatin1String("gender")) {
        setGender(genderFromText(value));
    } else if (field == QLatin1String("avatar")) {
        setAvatarVersion(value.toInt());
    } else {
        // Everything but creationdate lands in the last connection date here, so a field added to
        // SCALAR_FIELDS needs a branch of its own above. An unreadable text gives an invalid date,
        // and a second one equals the first and signals nothing.
        QDate& stored = field == QLatin1String("creationdate") ? _creationDate : _lastConnectionDate;
        const QDate date = QDate::fromString(value, Qt::ISODate);
        if (date != stored) {
            stored = date;
            emit modified();
        }
    }
}

void KUser::setComments(const QString& comments)
{
    if (comments == _comments)
        return;
    _comments = comments;
    emit commentsChanged(comments);
    emit modified();
}

void KUser::setGender(EUserGender gender)
{
    if (gender == _gender)
        return;
    _gender = gender;
    emit modified();
    emit genderChanged(gender);
    if (avatarVersion() == 0)
        emit avatarDataChanged();
}

void KUser::readCommunity(const QDomElement& community, bool attributeLayout)
{
    QStringList values;
    for (const QString& field : COMMUNITY_FIELDS)
        values.append(attributeLayout ? community.attribute(field) : community.firstChildElement(field).text());
    setCommunity(values[0], QColor::fromString(values[1]), QColor::fromString(values[2]), QColor::fromString(values[3]));
}

void KUser::setCommunity(const QString& name, const QColor& textColor, const QColor& enabledColor, QColor disabledColor)
{
    if (name == _communityName && textColor == _communityTextColor && enabledColor == _communityEnabledColor
        && disabledColor == _communityDisabledColor)
        return;
    // All four are stored before the signals, so a receiver never sees a new name with old
    // colours.
    _communityName = name;
    _communityTextColor = textColor;
    _communityEnabledColor = enabledColor;
    _communityDisabledColor = disabledColor;
    emit modified();
    emit communityChanged();
}

// The group a "group" element names. An unknown id means the default group; when that does not
// exist either, the element names no group at all: a user is never put into a missing group.
KGroup* KUser::groupOfRecord(const QDomElement& element) const
{
    KGroupList* list = _network ? _network->groups() : nullptr;
    if (!list)
        return nullptr;
    // A text that is no number becomes 0 and so means the default group as well.
    const int groupId = element.text().toInt();
    if (KGroup* group = list->groupFromId(groupId))
        return group;
    if (KGroup* fallback = list->groupFromId(0))
        return fallback;
    qCDebug(utils::log::user) << "user" << id() << "names group" << groupId << "and there is no default group";
    return nullptr;
}

bool KUser::updateGroups(const QList<KGroup*>& recordGroups)
{
    bool changed = false;
    for (KGroup* group : recordGroups) {
        if (!group->contains(this)) {
            group->addUser(this);
            changed = true;
        }
    }
    // The loop runs over a copy, so it holds even if removeUser() takes the group out of _groups.
    const QList<KGroup*> current = _groups;
    for (KGroup* group : current) {
        if (!recordGroups.contains(group)) {
            group->removeUser(this);
            changed = true;
        }
    }
    return changed;
}

QString KUser::invitationMessage(const QDomElement& record, bool attributeLayout, const char* context)
{
    // The markers are translated in the context of each invitation kind (listed for the catalogues).
    static const char* const catalogueEntries[] = {QT_TRANSLATE_NOOP("KUserInvited", "__LOCALIZED__:INVITEBYEMAIL"),
        QT_TRANSLATE_NOOP("KUserInvited", "__LOCALIZED__:INVITEBYFACEBOOK"),
        QT_TRANSLATE_NOOP("KUserInviteMe", "__LOCALIZED__:INVITEBYEMAIL"),
        QT_TRANSLATE_NOOP("KUserInviteMe", "__LOCALIZED__:INVITEBYFACEBOOK")};
    Q_UNUSED(catalogueEntries);
    static const QStringList markers = {
        QStringLiteral("__LOCALIZED__:INVITEBYEMAIL"), QStringLiteral("__LOCALIZED__:INVITEBYFACEBOOK")};
    const QString message = utils::xmlField(record, QStringLiteral("message"), attributeLayout).value_or(QString());
    // A marker stands for a text the program words itself, translated in the caller's context; any
    // other message is returned as it came. translate() gets a run-time string here, which Qt's
    // extraction tool cannot find, so a new marker has to enter the list above for each context as
    // well.
    if (markers.contains(message))
        return QCoreApplication::translate(context, message.toUtf8().constData());
    return message;
}

EUserType KUser::typeFromString(const QString& tag)
{
    // The position is the EUserType value, so the order has to follow that enumeration: banneduser
    // gives 4. A tag not listed gives USERTYPE_UNKNOWN.
    static const QStringList tags = {QStringLiteral("me"), QStringLiteral("accepteduser"), QStringLiteral("inviteduser"),
        QStringLiteral("invitemeuser"), QStringLiteral("banneduser"), QStringLiteral("usernotfound")};
    const qsizetype index = tags.indexOf(tag);
    return index < 0 ? USERTYPE_UNKNOWN : EUserType(index);
}

void KUser::deleteAtService(QWidget* parent)
{
    auto* command = new KCmdDeleteObjects;
    command->addObject(this);
    command->confirmAndStart(parent, false);
}

// ---------------------------------------------------------------------------------------------
// Surname check

QString KUser::validateSurname(const QString& surname, KUser* user)
{
    // A null result means the surname is accepted, otherwise the text says why not. An empty
    // surname is accepted, and displayName() then falls back to the name.
    if (surname.isEmpty())
        return QString();
    const QString alreadyUsed = tr("This surname is already used for another user");
    KUserList* list = user && user->network() ? user->network()->users() : nullptr;
    if (list) {
        for (KUser* other : list->allUsers()) {
            // The surname is compared with the names as well as the surnames of the others,
            // ignoring case; the user itself is left out, so keeping one's own surname is no
            // conflict.
            if (other != user
                && (other->name().compare(surname, Qt::CaseInsensitive) == 0
                    || other->surname().compare(surname, Qt::CaseInsensitive) == 0))
                return alreadyUsed;
        }
    }
    const bool forbidden = std::any_of(SURNAME_FORBIDDEN.begin(), SURNAME_FORBIDDEN.end(),
        [&](QChar c) { return surname.contains(c); });
    if (surname.size() > SURNAME_MAX_LENGTH || forbidden)
        return tr("Surname can't exeed 32 characters.") + QLatin1Char('\n')
            + tr("Following characters are forbidden: %1").arg(SURNAME_FORBIDDEN);
    if (surname != surname.trimmed())
        return alreadyUsed;
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Avatars

QByteArray KUser::defaultData(EUserGender gender)
{
    // Made once, as encoded bytes from images, so the avatar download thread may ask too.
    static const std::array<QByteArray, 3> defaults = [] {
        // The pictures are program resources, registered here so that this does not count on
        // init() having run. C++ runs this initialiser once, and other threads wait for it.
        utils::initResources();
        return std::array<QByteArray, 3>{utils::pngBytes(QImage(QStringLiteral(":/avatars/maleuser"))),
            utils::pngBytes(QImage(QStringLiteral(":/avatars/femaleuser"))), utils::pngBytes(QImage(QStringLiteral(":/avatars/user")))};
    }();
    switch (gender) {
    case USERGENDER_MALE:
        return defaults[0];
    case USERGENDER_FEMALE:
        return defaults[1];
    case USERGENDER_UNKNOWN:
        return defaults[2];
    }
    return QByteArray();
}

// Returns the bytes at hand and starts a fetch when they are not those of the current version.
// With version 3 and nothing fetched yet, the first call starts the command, sets *loading and
// returns a null array while it runs; a call after getAvatarDone() returns the data.
// avatarPixmap() puts the default picture in the place of a null array.
QByteArray KUser::avatarData(bool* loading)
{
    if (loading)
        *loading = false;
    if (avatarVersion() == 0)
        return defaultData(_gender);
    if (!_avatarCmdGet) {
        _avatarCmdGet = new KCmdGetAvatar;
        connect(_avatarCmdGet, &KServerCommand::done, this, &KUser::getAvatarDone);
    }
    const bool running = _avatarCmdGet->running();
    if (running && loading)
        *loading = true;
    if (!running && !fetchedCurrentAvatar()) {
        if (loading)
            *loading = true;
        startAvatarFetch();
    }
    // The download thread writes the bytes while it runs: they are read only between runs.
    return _avatarCmdGet->running() ? QByteArray() : _avatarCmdGet->data();
}

// Whether the last fetch was made for the user's current avatar version and gender. What the
// service answered is not compared: an answer that never matches the record would otherwise
// start the fetch again for ever.
bool KUser::fetchedCurrentAvatar() const
{
    return _avatarFetchVersion == avatarVersion() && _avatarFetchGender == _gender;
}

void KUser::startAvatarFetch()
{
    _avatarFetchVersion = avatarVersion();
    _avatarFetchGender = _gender;
    _avatarCmdGet->start(this);
}

void KUser::getAvatarDone()
{
    // A failed fetch, whatever the cause, is made again on the next demand, after the command's
    // back-off; a fetch that succeeded for a version or gender the user no longer has is made
    // again at once.
    if (_avatarCmdGet->error() != SERVERERROR_OK) {
        _avatarFetchVersion = -1;
    } else if (!fetchedCurrentAvatar()) {
        // If the version went from 3 to 4 during the fetch, 3 was recorded and 4 is current: the
        // bytes are out of date, so no signal is sent until the second fetch is done.
        startAvatarFetch();
        return;
    }
    // The cached picture was drawn from earlier bytes or from the default. It has to go before the
    // signals, or a receiver that calls avatarPixmap() would get it again.
    if (avatars)
        avatars->remove(id());
    emit avatarDataChanged();
    emit modified();
}

QPixmap KUser::avatarPixmap()
{
    // Called even when a picture is cached, since this call is what starts the fetch of a new
    // version. With nothing cached, the default picture is drawn and cached while the fetch runs,
    // until getAvatarDone() removes it.
    QByteArray bytes = avatarData(nullptr);
    if (bytes.isNull())
        bytes = defaultData(_gender);
    if (QPixmap* cached = avatars->object(id()))
        return *cached;
    QPixmap picture;
    picture.loadFromData(bytes);
    picture = WLabelMovie::transform(picture, QSize(AVATAR_SIZE, AVATAR_SIZE), THUMBNAILBORDER_AVATAR);
    avatars->insert(id(), new QPixmap(picture), 1);
    return picture;
}

// ---------------------------------------------------------------------------------------------
// Composed icons

QIcon KUser::iconForUser(int kind, int presence, EUserGender gender)
{
    // Lets the icons be asked for before any KUser exists. A combination that createIcons() does
    // not make, such as an invited user with a busy presence, gives an empty icon, and an unknown
    // gender gets the male figure.
    init();
    return icons->value(kind + presence + (gender == USERGENDER_FEMALE ? ICONGENDER_FEMALE : ICONGENDER_MALE));
}

void KUser::createIcons()
{
    // Two kinds with four presences and four kinds with two make 16 pairs, and two genders make 32
    // icons. The keys are plain sums, so the constants have to be such that no two combinations
    // add up alike.
    const QList<int> contactPresences = {PRESENCE_AVAILABLE, PRESENCE_BUSY, PRESENCE_UNCONNECTED, PRESENCE_NONE};
    const QList<int> otherPresences = {PRESENCE_UNCONNECTED, PRESENCE_NONE};
    const QList<QPair<int, QList<int>>> table = {{ICON_ME, contactPresences}, {ICON_CONTACT, contactPresences},
        {ICON_INVITED, otherPresences}, {ICON_REFUSED, otherPresences}, {ICON_INVITEME, otherPresences},
        {ICON_BANNED, otherPresences}};
    for (const auto& [kind, presences] : table) {
        for (int presence : presences) {
            for (int gender : {ICONGENDER_MALE, ICONGENDER_FEMALE}) {
                QIcon icon(createPixmap(16, kind, presence, gender));
                icon.addPixmap(createPixmap(24, kind, presence, gender), QIcon::Normal, QIcon::Off);
                icons->insert(kind + presence + gender, icon);
            }
        }
    }
}

QPixmap KUser::createPixmap(int width, int kind, int presence, int gender)
{
    const int height = 16;
    QPixmap canvas(width, height);
    canvas.fill(Qt::transparent);

    const QString figureName = QStringLiteral(":/icons/user_%1_%2")
                                   .arg(kind == ICON_ME ? QLatin1String("red") : QLatin1String("blue"),
                                       gender == ICONGENDER_FEMALE ? QLatin1String("female") : QLatin1String("male"));
    QPixmap figure = resourcePixmap(figureName);
    if (presence == PRESENCE_UNCONNECTED)
        figure = QIcon(figure).pixmap(figure.size(), QIcon::Disabled, QIcon::Off);

    QPainter p(&canvas);
    // The wider canvas leaves room at the right for the presence dot, which the 16 pixel one does
    // not show.
    p.drawPixmap(width == 24 ? 3 : 0, 0, figure);
    const QString overlayName = kindOverlay(kind);
    if (!overlayName.isEmpty()) {
        const QPixmap overlay = resourcePixmap(overlayName);
        p.drawPixmap(width - overlay.width(), height - overlay.height(), overlay);
    }
    const QString dotName = presenceDot(presence);
    if (width == 24 && !dotName.isEmpty()) {
        const QPixmap dot = resourcePixmap(dotName);
        p.drawPixmap(width - dot.width(), height / 2 - dot.height() / 2, dot);
    }
    p.end();
    return canvas;
}

void KUser::init()
{
    if (icons)
        return;
    utils::initResources();
    avatars = new QCache<int, QPixmap>(AVATAR_CACHE_COST);
    icons = new QMap<int, QIcon>;
    createIcons();
    // Run by QCoreApplication as it is destroyed, so the pixmaps go before the GUI they belong to.
    qAddPostRoutine(unInit);
}

void KUser::unInit()
{
    delete icons;
    icons = nullptr;
    delete avatars;
    avatars = nullptr;
}
