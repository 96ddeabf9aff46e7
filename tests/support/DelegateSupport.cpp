/*
 * Builds the style option for one item cell, lets a delegate paint it into an image, and searches
 * part of that image for pixels that differ from the canvas colour.
 */
#include "DelegateSupport.h"

#include <QAbstractItemDelegate>
#include <QPainter>
#include <QPixmap>

namespace testsupport {
QStyleOptionViewItem viewItemOption(int decoration, const QRect& cell, bool iconMode)
{
    QStyleOptionViewItem option;
    option.decorationSize = QSize(decoration, decoration);
    option.decorationPosition = iconMode ? QStyleOptionViewItem::Top : QStyleOptionViewItem::Left;
    option.rect = cell;
    option.state = QStyle::State_Enabled;
    option.fontMetrics = QFontMetrics(option.font);
    return option;
}

QImage paintCell(const QAbstractItemDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QColor& canvas)
{
    // The cell keeps its own coordinates: one at (10, 5) of 100 x 20 has right 109 and bottom 24,
    // so the image is 110 x 25.
    QImage image(option.rect.right() + 1, option.rect.bottom() + 1, QImage::Format_ARGB32);
    image.fill(canvas);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

QPixmap filledPixmap(int width, int height, const QColor& color)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

bool hasInk(const QImage& image, const QRect& area, const QColor& canvas)
{
    // Clipping keeps pixelColor() inside the image; an area wholly outside leaves nothing to scan
    // and gives false.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixelColor(x, y) != canvas)
                return true;
        }
    }
    return false;
}
} // namespace testsupport
