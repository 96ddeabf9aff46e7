/*
 * Paints one tab, whose size comes from the fonts and the icon size and not from its text, which
 * is elided if it does not fit. A checked or pressed tab is filled with the Base colour, otherwise
 * with AlternateBase.
 */
#include "views/WTabDialogButton.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <algorithm>

#include "KMain.h"

namespace {
constexpr int TAB_BUTTON_ICON_SIZE = 16;
constexpr int TEXT_WIDTH_PER_POINT = 10;
constexpr int ICON_TEXT_GAP = 4;
} // namespace

WTabDialogButton::WTabDialogButton(const QIcon& icon, const QString& text, QWidget* parent)
    : WAbstractButton(parent)
{
    setCheckable(true);
    setAutoExclusive(true);
    setIcon(icon);
    setIconSize(QSize(TAB_BUTTON_ICON_SIZE, TAB_BUTTON_ICON_SIZE));
    setText(text);
    QFont larger = font();
    // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize returns
    // -1.
    larger.setPixelSize(QFontInfo(larger).pixelSize() + 1);
    setFont(larger);
    setFocusPolicy(Qt::NoFocus);
    // Must follow setFont and setIconSize, because sizeHint depends on both.
    setFixedHeight(sizeHint().height());
}

QSize WTabDialogButton::sizeHint() const
{
    const int points = QFontInfo(QApplication::font()).pointSize();
    // With a 9 point application font the width is 16 + 10 * 9 + 8 = 114; with a font height of 18
    // the height is 2 * 18 + 2 = 38.
    return QSize(iconSize().width() + TEXT_WIDTH_PER_POINT * points + 8,
                 2 * std::max(iconSize().height(), fontMetrics().height()) + 2);
}

void WTabDialogButton::paintEvent(QPaintEvent*)
{
    const QPalette& colours = App->colors.palette;
    const double W = width();
    const double H = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colours.color((isChecked() || isDown()) ? QPalette::Base : QPalette::AlternateBase));
    painter.setPen(colours.color(QPalette::AlternateBase).darker(120));
    // The shape is wider than the button, so its right border and corners are cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, W + 8, H - 1), 3, 3);

    QRectF content(4.5, 1.5, W, H - 3);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QPixmap pixmap =
            icon().pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        painter.drawPixmap(QPointF(content.left(), content.top() + (content.height() - size.height()) / 2), pixmap);
    }
    // The room for the icon is kept even without one, so the texts of all tabs start at the same
    // x.
    content.setLeft(content.left() + iconSize().width() + ICON_TEXT_GAP);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, int(content.width())));
}
