#include "KThumbnail.h"

#include "KThumbnails.h"

KThumbnail::KThumbnail(KThumbnails* store, const QString& key, ETHUMBNAILBORDER border)
    : _store(store)
    , _key(key)
    , _border(border)
{
    if (_store)
        _store->insert(this);
}

KThumbnail::~KThumbnail()
{
    emit aboutToBeDeleted(this);
    if (_store)
        _store->remove(this);
}

void KThumbnail::setImage(const QImage& image)
{
    _image = image;
    setState(image.isNull() ? STATE_EMPTY : STATE_READY);
}

void KThumbnail::setState(int state)
{
    if (state == _state)
        return;
    _state = state;
    emit stateChanged();
}
