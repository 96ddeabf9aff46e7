#pragma once
// Painting shared by the views: here the decoration of thumbnails and avatars.
#include <QImage>
#include <QSize>

// Border style of a thumbnail or an avatar.
enum ETHUMBNAILBORDER : int {
    THUMBNAILBORDER_NONE = 0,    // plain picture
    THUMBNAILBORDER_FRAMED = 1,  // framed, with a soft shadow
    THUMBNAILBORDER_ROUNDED = 2, // rounded on the avatar background, fixed mask
    THUMBNAILBORDER_AVATAR = 3,  // rounded on the avatar background, mask from the picture
};

class KStyle {
public:
    KStyle() = delete;

    // A new picture: the image framed or rounded according to the border style. The size is the
    // box the result must fit (styles 0 and 1); the rounded styles take the background's size.
    static QImage decorateImage(const QImage& image, int border, QSize size);
};
