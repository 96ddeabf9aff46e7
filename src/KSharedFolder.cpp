/*
 * Describes a shared folder's access level, quota and password to views, and carries them in its
 * record. What is shown depends on isProtected(), which is virtual, so a subclass that overrides
 * it also changes the overlay, the access text and the record sent. An incoming record is reduced
 * to plain values before it is compared and stored. The icon is shared by all folders and lives
 * until the application shuts down.
 */
#include "KSharedFolder.h"

#include <QCoreApplication>

#include "KStyle.h"
#include "KTranslator.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

const QString KSharedFolder::PROTECTED_TEXT = QStringLiteral("SharedFolderIsProtected");
QIcon* KSharedFolder::_icon = nullptr;

KSharedFolder::KSharedFolder(const QString& name, bool local, int id)
    : KSharedItem(SHAREDTYPE_SHAREDFOLDER, name, local, id)
{
}

bool KSharedFolder::isProtected() const
{
    return !_password.isEmpty();
}

bool KSharedFolder::passwordMatches(const QString& given) const
{
    // Without a password, whatever is given matches, even an empty text.
    return _password.isEmpty() || given == _password;
}

QString KSharedFolder::accessOverlayPath(int size) const
{
    // Only size 16 has pictures of its own: a protected read/write folder gives
    // ":/shareoverlays/writeprotected16" there and ":/shareoverlays/writeprotected" at other
    // sizes.
    const QString suffix = size == 16 ? QStringLiteral("16") : QString();
    // Below read/write, only a password earns an overlay; from read/write up there is always one.
    if (_access < SHAREDACCESS_READWRITE)
        return isProtected() ? QStringLiteral(":/shareoverlays/protected") + suffix : QString();
    return (isProtected() ? QStringLiteral(":/shareoverlays/writeprotected") : QStringLiteral(":/shareoverlays/write"))
        + suffix;
}

QPixmap KSharedFolder::accessOverlay(int size) const
{
    const QString path = accessOverlayPath(size);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QString KSharedFolder::accessString(qint32 access)
{
    switch (access) {
    case SHAREDACCESS_READ:
        return tr("Read only");
    case SHAREDACCESS_READWRITE:
        return tr("Read/write");
    case SHAREDACCESS_FULL:
        return tr("Full access");
    // Level 0, level 1 and unknown values from a record all end here.
    default:
        return tr("Only visible");
    }
}

QString KSharedFolder::accessString() const
{
    QString text = accessString(_access);
    if (isProtected())
        text += QStringLiteral(" (%1)").arg(tr("Protected by password"));
    return text;
}

void KSharedFolder::unInit()
{
    delete _icon;
    _icon = nullptr;
}

QIcon KSharedFolder::iconForSharedFolder()
{
    if (!_icon) {
        _icon = new QIcon;
        KStyle::addIcoToIcon(*_icon, QStringLiteral(":/icons/sharedfolder.ico"));
        // Frees the icon while the application object is being destroyed, rather than leaving it
        // to static destruction. Registered only when the icon is made, so once for each icon.
        qAddPostRoutine(unInit);
    }
    return *_icon;
}

QIcon KSharedFolder::icon() const
{
    return iconForSharedFolder();
}

QVariant KSharedFolder::data(int role) const
{
    switch (role) {
    case ITEMROLE_TYPE:
        return tr("Shared folder");
    case ITEMROLE_ACCESS:
        return accessString();
    case ITEMROLE_QUOTA:
        // A quota limits writers only, so lower levels show an empty text instead of "Unlimited".
        if (_access < SHAREDACCESS_READWRITE)
            return QString();
        return _quota == 0 ? tr("Unlimited") : KTranslator::fileSizeString(_quota);
    default:
        return KSharedItem::data(role);
    }
}

bool KSharedFolder::canBrowse() const
{
    return _browsable;
}

QString KSharedFolder::fileWeightString() const
{
    // A contact's protected folder arrives with zeros for count and size; -1 is passed so that
    // these are not shown as real totals.
    if (!isLocal() && isProtected())
        return KTranslator::fileWeightString(-1, -1);
    return KSharedItem::fileWeightString();
}

KUserAccepted* KSharedFolder::user() const
{
    return father() ? father()->user() : nullptr;
}

KUserConnection* KSharedFolder::connection() const
{
    return father() ? father()->connection() : nullptr;
}

// The quota bit travels in the record's access value, but the level kept is the plain one:
// with the bit kept, a read/write folder with a quota would pass every test of full access.
bool KSharedFolder::updateSpecificsFromMsg(KCnxMsgIn* message)
{
    qint32 count = 0;
    qint64 size = 0;
    QString protection;
    qint32 access = 0;
    qint64 quota = 0;
    *message >> count >> size >> protection >> access >> quota;
    // The text only tells whether the folder is protected: no longer one is kept.
    protection = protection.left(PROTECTED_TEXT.size());
    // For example 0x15 becomes 5, read/write; left at 21 it would compare above full access, 7.
    access &= ~ACCESS_QUOTA_BIT;
    // A password typed for the folder differs from the protection text, so the next record counts
    // as a change and replaces it.
    if (count == fileCount() && size == this->size() && protection == _password && access == _access
        && quota == _quota)
        return false;
    setFileCount(count);
    setSize(size);
    _password = protection;
    _access = access;
    _quota = quota;
    return true;
}

// A protected folder shows nothing of its content to those who have not opened it.
void KSharedFolder::addSpecificsToMsg(KCnxMsgOut& message) const
{
    // The casts match the qint32 and qint64 that updateSpecificsFromMsg() extracts; other widths
    // would put the fields after them out of step.
    if (isProtected())
        message << qint32(0) << qint64(0) << PROTECTED_TEXT;
    else
        message << fileCount() << size() << QString();
    // The quota is sent even when it is 0, so the record keeps the same fields; read/write with a
    // quota goes out as 0x15.
    message << (_quota != 0 ? _access | ACCESS_QUOTA_BIT : _access) << _quota;
}
