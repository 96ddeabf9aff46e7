/*
 * Measures, hit-tests and paints a text link and animates its underline. The size hint, the height
 * for a width, the clickable area and the focus frame all come from linkSize, so they agree with
 * each other. Pointer events only set m_hovering; the timer then moves m_hover towards 1 or 0, and
 * paintEvent uses that value as the opacity of an underlined copy of the text.
 */
#include "views/WLinkButton.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "KMain.h"

namespace {
constexpr int ANIMATION_MS = 20;
// At one tick every 20 ms the underline is full after 4 ticks (80 ms) and gone after 7 (140 ms).
constexpr double FADE_IN_STEP = 0.25;
constexpr double FADE_OUT_STEP = 0.15;
constexpr int TEXT_GAP = 4;
constexpr double FOCUS_OPACITY = 0.3;
} // namespace

WLinkButton::WLinkButton(QWidget* parent)
    : QAbstractButton(parent)
{
    init();
}

WLinkButton::WLinkButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    init();
}

WLinkButton::WLinkButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setIcon(icon);
    setText(text);
    init();
}

void WLinkButton::init()
{
    mTimer.setInterval(ANIMATION_MS);
    connect(&mTimer, &QTimer::timeout, this, &WLinkButton::on_mTimer_timeout);
    // Without tracking, move events come only while a mouse button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

void WLinkButton::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    // Wrapping changes the size hint and whether the height depends on the width, so the layout
    // has to ask again.
    updateGeometry();
}

int WLinkButton::textFlags() const
{
    return Qt::AlignLeft | Qt::AlignVCenter | (m_wordWrap ? Qt::TextWordWrap : 0);
}

QSize WLinkButton::linkSize(int width) const
{
    const QSize icon = this->icon().isNull() ? QSize(0, 0) : iconSize();
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, width - icon.width(), std::max(height(), icon.height())),
                                                  textFlags(), this->text());
    const int preferredHeight = std::max(text.height(), icon.width());
    // A text 60 pixels wide gives 64 without an icon and 82 with an icon of 16; the extra pixels
    // make room for TEXT_GAP, by which paintEvent indents the text.
    const int preferredWidth = this->icon().isNull() ? text.width() + 4 : text.width() + icon.width() + 6;
    return QSize(preferredWidth, preferredHeight);
}

QSize WLinkButton::sizeHint() const
{
    // Unwrapped; a layout that narrows a wrapping link asks heightForWidth.
    return linkSize(QWIDGETSIZE_MAX);
}

bool WLinkButton::hasHeightForWidth() const
{
    return m_wordWrap;
}

int WLinkButton::heightForWidth(int width) const
{
    return linkSize(width).height();
}

bool WLinkButton::hitButton(const QPoint& pos) const
{
    // The base class asks this for presses and releases, and mouseMoveEvent for hovering, so the
    // hand cursor shows where a click counts.
    const QSize link = linkSize(width());
    return pos.x() < link.width() && pos.y() < link.height();
}

void WLinkButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = hitButton(event->position().toPoint());
    if (m_hovering && (!isEnabled() || !inside)) {
        endHover();
    } else if (!m_hovering && inside) {
        m_hovering = true;
        setCursor(Qt::PointingHandCursor);
        // A timer still fading out is left running: it reads m_hovering at each tick and turns
        // round from the value reached so far.
        if (m_hover < 1 && !mTimer.isActive())
            mTimer.start();
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void WLinkButton::leaveEvent(QEvent* event)
{
    // Once the pointer is outside the widget no move event follows, so the hover has to end here.
    if (m_hovering)
        endHover();
    QAbstractButton::leaveEvent(event);
}

void WLinkButton::endHover()
{
    unsetCursor();
    m_hovering = false;
    // The underline outlives the hover: m_hover is still above 0 here, and the timer takes it
    // down.
    if (m_hover > 0 && !mTimer.isActive())
        mTimer.start();
    update();
}

void WLinkButton::on_mTimer_timeout()
{
    // Clamping makes the last step land exactly on 1 or 0, so these comparisons come to an end: a
    // fade-out from 1 goes 0.85, 0.7 and so on to 0.1, then 0. The tick after that finds nothing
    // to do and stops the timer.
    if (m_hovering && m_hover < 1) {
        m_hover = std::min(1.0, m_hover + FADE_IN_STEP);
        update();
    } else if (!m_hovering && m_hover > 0) {
        m_hover = std::max(0.0, m_hover - FADE_OUT_STEP);
        update();
    } else {
        mTimer.stop();
    }
}

void WLinkButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // Remembered so that the dotted frame appears for focus gained from the keyboard, not for
    // focus gained by a click.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void WLinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSize link = linkSize(width());
    if (hasFocus() && m_keyboardFocus) {
        // Saved and restored so that the faint opacity and dotted pen do not carry over to the
        // icon and text.
        painter.save();
        painter.setOpacity(FOCUS_OPACITY);
        painter.setPen(QPen(App->colors.blue, 1, Qt::DotLine));
        painter.drawRect(0, 0, link.width(), link.height() - 1);
        painter.restore();
    }

    int start = 0;
    if (!icon().isNull()) {
        // The bounding box tells where the vertically centred text will lie, and the icon is
        // centred on that.
        const QRect text = fontMetrics().boundingRect(rect(), textFlags(), this->text());
        const QSize size = iconSize();
        const QPixmap pixmap = icon().pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(text.left() + contentsMargins().left(), text.top() + text.height() / 2 - size.height() / 2,
                           pixmap);
        start = contentsMargins().left() + size.width();
    }

    const QRect area(start + TEXT_GAP, 0, width() - start - TEXT_GAP, height());
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
    const QColor colour = isEnabled() ? App->colors.orange : palette().color(QPalette::Disabled, QPalette::Text);
    painter.setPen(colour);
    painter.drawText(area, textFlags() | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic), text());
    // The copy is drawn in the same area with the same flags for wrapping and alignment, so it
    // covers the plain text and just the line seems to fade in. Hiding the mnemonic still removes
    // the ampersand from the text.
    if (isEnabled() && m_hover > 0) {
        QFont font = this->font();
        font.setUnderline(true);
        painter.setFont(font);
        painter.setOpacity(m_hover);
        painter.drawText(area, textFlags() | Qt::TextHideMnemonic, text());
    }
}
