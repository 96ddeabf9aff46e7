/*
 * Holds the state that service objects share: name, running command and avatar data. Each setter
 * that changes something stores the new value before it emits, so slots read the current state,
 * and setting an equal value emits nothing.
 */
#include "KObject.h"

#include "utils/assert_log.h"

namespace {
// Indexed by EObjectType, so the order must follow the enum's values.
const char* const TYPE_TEXTS[] = {"GROUP", "USER", "INVITEME", "CHATMESSAGE", "USERSET", "UNKNOWN"};
}

KObject::KObject(EObjectType type, int id, QObject* parent)
    : KItem(id, parent)
    , _type(type)
{
}

// Service objects have no path, and every kind that is shown has its own icon.
QIcon KObject::icon() const
{
    ASSERT_LOG(false);
    return QIcon();
}

QString KObject::path() const
{
    ASSERT_LOG(false);
    return QString();
}

QString KObject::prettyPath() const
{
    ASSERT_LOG(false);
    return QString();
}

QString KObject::mimeType() const
{
    return mimeType(_type);
}

bool KObject::canRename() const
{
    return false;
}

void KObject::setName(const QString& name)
{
    if (name == objectName())
        return;
    setObjectName(name);
    emit modified();
}

QString KObject::displayName() const
{
    return name();
}

QString KObject::subtitleText() const
{
    return QString();
}

QString KObject::descriptionText() const
{
    return QString();
}

void KObject::startUpdating(int kind)
{
    // Commands are not counted: a later kind replaces the running one, and a single endUpdating()
    // clears it.
    if (kind != _updatingType)
        setUpdatingType(kind);
}

void KObject::endUpdating()
{
    if (_updatingType != OBJECTUPDATING_NONE)
        setUpdatingType(OBJECTUPDATING_NONE);
}

void KObject::setUpdatingType(int kind)
{
    _updatingType = kind;
    // Sent apart from modified(), for listeners that follow the object's actions and not its
    // looks.
    emit actionsChanged(this);
    emit modified();
}

void KObject::setAvatarVersion(int version)
{
    if (version == _avatarVersion)
        return;
    _avatarVersion = version;
    emit avatarVersionChanged(version);
    emit modified();
    emit avatarDataChanged();
}

void KObject::setAvatarEditable(bool editable)
{
    if (editable == _avatarEditable)
        return;
    _avatarEditable = editable;
    emit modified();
}

QString KObject::typeString(EObjectType type)
{
    // The bounds guard the array access below; a value outside the enum gives a null string.
    if (type < OBJECTTYPE_GROUP || type > OBJECTTYPE_UNKNOWN)
        return QString();
    return QString::fromLatin1(TYPE_TEXTS[type]);
}

QString KObject::mimeType(EObjectType type)
{
    // For example OBJECTTYPE_USERSET gives "kobject/userset".
    return QStringLiteral("kobject/") + typeString(type).toLower();
}

QString KObject::updatingString(EObjectUpdatingType kind)
{
    switch (kind) {
    case OBJECTUPDATING_DELETE:
        return tr("Deleting...");
    case OBJECTUPDATING_RENAME:
        return tr("Renaming...");
    case OBJECTUPDATING_PROFILE:
        return tr("Updating profile...");
    // Also reached by OBJECTUPDATING_GENERIC and OBJECTUPDATING_NONE.
    default:
        return tr("Updating...");
    }
}

// Service objects announce their changes through modified() and never hold a thumbnail.
void KObject::emit_modified()
{
    ASSERT_LOG(false);
}
