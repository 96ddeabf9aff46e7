/*
 * Paints the icon on a bare ground at rest, with a rounded patch behind it while pressed or
 * hovered. The line edit takes the button's width from sizeHint, so the icon size and padding here
 * also decide how much text margin it reserves.
 */
#include "views/WLineEditButton.h"

#include <QPainter>

#include "KMain.h"

namespace {
constexpr int LINE_BUTTON_ICON_SIZE = 11;
constexpr int PADDING = 8;
} // namespace

WLineEditButton::WLineEditButton(const QIcon& icon, bool edge, QWidget* parent)
    : WAbstractButton(parent)
    , m_edge(edge)
{
    setIcon(icon);
    setIconSize(QSize(LINE_BUTTON_ICON_SIZE, LINE_BUTTON_ICON_SIZE));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // A click must not take the keyboard focus from the line edit. The cursor is set because a
    // child otherwise inherits the text cursor of the field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

QSize WLineEditButton::sizeHint() const
{
    return iconSize() + QSize(PADDING, PADDING);
}

void WLineEditButton::paintEvent(QPaintEvent*)
{
    const double w = width();
    const double h = height();
    const QPalette& colours = App->colors.palette;
    const QColor ground = colours.color(QPalette::AlternateBase);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool lit = isDown() || (isEnabled() && !isChecked() && isHovering());
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? ground.darker(120) : ground);
        // The edge shape starts left of the widget, so most of its left rounding is clipped away;
        // its right end lies at w - 0.5.
        if (m_edge)
            painter.drawRoundedRect(QRectF(-2.5, 1.5, w + 2, h - 2.5), 3.5, 3.5);
        else
            painter.drawRoundedRect(QRectF(3.5, 2.5, w - 7, h - 6), 3, 3);
    }
    if (isDown() && m_edge) {
        // Three lines along the top and left, with opacities 0.3, 0.2 and 0.1, fade inwards for a
        // sunken look.
        for (int n = 1; n <= 3; ++n) {
            painter.setOpacity(0.4 - n / 10.0);
            painter.setPen(colours.color(QPalette::Shadow));
            painter.drawLine(QLineF(n, n, int(w + 0.5 - (4 - n)), n));
            painter.drawLine(QLineF(n, n, n, int(h - 0.5)));
        }
        painter.setOpacity(1);
    }
    if (lit && m_edge) {
        painter.setPen(ground.darker(120));
        painter.drawLine(QLineF(0, 1, 0, h - 2));
    }
    const int shift = (isDown() && m_edge) ? 1 : 0;
    const QSize size = iconSize();
    painter.drawPixmap(int(w - size.width()) / 2 + shift, int(h - size.height()) / 2 + shift,
                       icon().pixmap(size, devicePixelRatioF(), QIcon::Normal, QIcon::Off));
}
