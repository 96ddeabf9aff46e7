#pragma once
// Painting one cell of a delegate into an image, for tests that check where pieces are drawn.
#include <QColor>
#include <QImage>
#include <QStyleOptionViewItem>

class QAbstractItemDelegate;
class QPixmap;

namespace testsupport {
// An enabled cell; icon modes put the decoration on top.
QStyleOptionViewItem viewItemOption(int decoration, const QRect& cell, bool iconMode);
// The cell painted on a canvas of the given colour, from (0, 0) to its bottom-right corner.
QImage paintCell(const QAbstractItemDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QColor& canvas);
QPixmap filledPixmap(int width, int height, const QColor& color);
// Whether anything but the canvas was painted in the area.
bool hasInk(const QImage& image, const QRect& area, const QColor& canvas);
} // namespace testsupport
