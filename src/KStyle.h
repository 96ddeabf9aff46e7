#pragma once
// Painting that several views share, so that selected rows, drop targets, progress bars, framed
// thumbnails and avatars look the same everywhere. Static functions only; colours come from
// App->colors.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QStyleOption;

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

    // Row background of item delegates. False when the hover colours were used (the row's text
    // then keeps its normal colour), true otherwise.
    static bool drawBackground(QPainter* painter, const QStyleOption* option);
    // Row background of the contacts tree: only selected or pressed rows are painted.
    static void drawObjectListBackground(QPainter* painter, const QStyleOption* option);
    static void drawDropIndicator(QPainter* painter, const QStyleOption* option);
    // Frame of the program's line edit.
    static void drawToolBarFrame(QPainter* painter, const QStyleOption* option);
    // Progress bar; the toolkit's blue, red and green are mapped to the colour table's own, any
    // other colour is painted black.
    static void drawProgressBar(QPainter* painter, QRect rect, double fraction, const QColor& color);
    // A new picture: the image plain or framed and fitted into `size` (styles 0 and 1; a negative
    // size keeps the image's size), or rounded on the 81 x 81 avatar background (styles 2 and 3).
    static QImage decorateImage(const QImage& image, int border, QSize size);
    // The picture in a form that smooth scaling keeps whole: Qt keeps a picture of one bit per
    // pixel (two colours) in one bit when it reduces it to less than half, dithered into dots.
    static QImage scalableImage(const QImage& image);
    // Adds every image of a (multi-size) icon file to the icon; an unreadable file adds nothing.
    static void addIcoToIcon(QIcon& icon, const QString& fileName);
};
