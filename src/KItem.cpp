/*
 * Supplies default answers that concrete items override, and manages the thumbnail an item may
 * hold. The thumbnail is obtained on first request and kept until it announces its end or the item
 * is destroyed. While it is held, its state changes are passed on through emit_modified.
 */
#include "KItem.h"

#include "KMain.h"
#include "KNetwork.h"
#include "KThumbnail.h"
#include "KThumbnails.h"
#include "KTranslator.h"
#include "views/WLabelMovie.h"

KItem::KItem(int id, QObject* parent)
    : QObject(parent)
    , _id(id)
{
}

KItem::~KItem()
{
    // Released before the delete: a signal from the dying thumbnail would otherwise reach
    // emit_modified, which is pure virtual again once the subclass part is gone.
    if (KThumbnail* thumbnail = _thumbnail) {
        releaseThumbnail();
        delete thumbnail;
    }
}

QString KItem::name() const
{
    return objectName();
}

QVariant KItem::data(int role) const
{
    if (role == ITEMROLE_LOCATION)
        return KTranslator::locationString(prettyPath());
    return QVariant();
}

QList<int> KItem::actions() const
{
    return {};
}

bool KItem::doAction(int, QWidget*)
{
    return false;
}

QString KItem::mimeType() const
{
    return QString();
}

KThumbnail* KItem::createThumbnail()
{
    return nullptr;
}

QString KItem::thumbnailPath() const
{
    return path();
}

KThumbnail* KItem::thumbnail()
{
    if (_thumbnail || !hasThumbnail)
        return _thumbnail;
    KThumbnails* store = App && App->network ? App->network->thumbnails() : nullptr;
    // The store is asked first, and createThumbnail() only when it has nothing. A null result is
    // not remembered, so the next call tries again.
    KThumbnail* shared = store ? store->thumbnail(thumbnailPath()) : nullptr;
    _thumbnail = shared ? shared : createThumbnail();
    if (!_thumbnail)
        return nullptr;
    connect(_thumbnail, &KThumbnail::stateChanged, this, &KItem::emit_modified);
    connect(_thumbnail, &KThumbnail::aboutToBeDeleted, this, &KItem::clearThumbnail);
    emit_modified();
    return _thumbnail;
}

QPixmap KItem::thumbnailPixmap()
{
    KThumbnail* t = thumbnail();
    if (!t)
        return QPixmap();
    // Until the thumbnail is ready, a null image goes through the same transform.
    const QImage picture = t->state() == KThumbnail::STATE_READY ? t->image() : QImage();
    return WLabelMovie::transform(QPixmap::fromImage(picture), QSize(81, 81), t->border());
}

void KItem::addAction(QList<int>& list, int id)
{
    if (!list.contains(id))
        list.append(id);
}

void KItem::clearThumbnail()
{
    releaseThumbnail();
    emit_modified();
}

void KItem::releaseThumbnail()
{
    if (!_thumbnail)
        return;
    disconnect(_thumbnail, nullptr, this, nullptr);
    _thumbnail = nullptr;
}
