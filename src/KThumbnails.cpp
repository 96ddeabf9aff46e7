#include "KThumbnails.h"

#include "KThumbnail.h"

KThumbnails::KThumbnails(QObject* parent)
    : QObject(parent)
{
}

KThumbnails::~KThumbnails()
{
    // Each thumbnail leaves the map from its destructor and tells its holders.
    while (!_thumbnails.isEmpty())
        delete _thumbnails.first();
}

void KThumbnails::insert(KThumbnail* thumbnail)
{
    _thumbnails.insert(thumbnail->key(), thumbnail);
}

void KThumbnails::remove(KThumbnail* thumbnail)
{
    if (_thumbnails.value(thumbnail->key()) == thumbnail)
        _thumbnails.remove(thumbnail->key());
}
