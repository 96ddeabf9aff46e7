/*
 * Sizes a bar button from its icon and text: the minimum hint leaves room for the icon alone, the
 * preferred hint adds the width of the text.
 */
#include "views/WBarButton.h"

#include <QAction>
#include <algorithm>

namespace {
const QSize LARGEST_ICON(128, 128);
constexpr int VERTICAL_PADDING = 4;
constexpr int ICON_PADDING = 12;
constexpr int EMPTY_WIDTH = 8;
} // namespace

WBarButton::WBarButton(QWidget* parent)
    : WAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

WBarButton::WBarButton(const QIcon& icon, const QString& text, QWidget* parent)
    : WBarButton(parent)
{
    setIcon(icon);
    setText(text);
}

WBarButton::WBarButton(QAction* action, QWidget* parent)
    : WBarButton(action->icon(), action->text(), parent)
{
    setToolTip(action->toolTip());
    connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
}

QSize WBarButton::iconExtent() const
{
    return icon().isNull() ? QSize(0, 0) : icon().actualSize(LARGEST_ICON);
}

QSize WBarButton::minimumSizeHint() const
{
    const QSize extent = iconExtent();
    const int height = std::max(fontMetrics().height(), extent.height()) + VERTICAL_PADDING;
    // With a 16 x 16 icon and a font 15 high this gives 28 x 20 (16 + 12 and max(15, 16) + 4);
    // without an icon it gives 8 x 19.
    return QSize(icon().isNull() ? EMPTY_WIDTH : extent.width() + ICON_PADDING, height);
}

QSize WBarButton::sizeHint() const
{
    const QSize minimum = minimumSizeHint();
    return QSize(minimum.width() + fontMetrics().horizontalAdvance(text()), minimum.height());
}
