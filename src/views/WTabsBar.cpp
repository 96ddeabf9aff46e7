/*
 * Draws a row of tabs from a list of titles and widths and turns pointer positions into tab
 * indexes through tabAt. A left click, or a drag that rests on a tab until the timer fires, goes
 * through updateCurrentTab, which emits currentChanged; setCurrentTab alone is silent. Adding,
 * inserting or removing a tab ends in updateSizeHint, which announces the new minimum width. An
 * index of -1 stands for no current or no hovered tab.
 */
#include "views/WTabsBar.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int TITLE_MARGIN = 25;
constexpr int ELIDE_MARGIN = 24;
constexpr qreal CORNER = 4.5;

QColor outlineColor()
{
    return QApplication::palette().color(QPalette::AlternateBase).darker(120);
}
} // namespace

WTabsBar::WTabsBar(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, move events would arrive only while a mouse button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    QFont enlarged = font();
    enlarged.setPixelSize(QFontInfo(font()).pixelSize() + 2);
    setFont(enlarged);
    setFixedHeight(fontMetrics().lineSpacing() + 10);
    m_dragTimer.setInterval(DRAG_DELAY_MS);
    m_dragTimer.setSingleShot(true);
    connect(&m_dragTimer, &QTimer::timeout, this, &WTabsBar::dragTimeout);
}

int WTabsBar::tabWidthFromTitle(const QString& title) const
{
    // TITLE_MARGIN is 1 more than ELIDE_MARGIN, so a title fits in full: one 60 wide gives a tab
    // of 85, of which paintEvent allows the text 61.
    return fontMetrics().horizontalAdvance(title) + TITLE_MARGIN;
}

void WTabsBar::addTab(const QString& title, const QVariant& data)
{
    m_tabs.append({title, data, tabWidthFromTitle(title)});
    updateSizeHint();
}

void WTabsBar::insertTab(int index, const QString& title, const QVariant& data)
{
    index = std::clamp(index, 0, count());
    m_tabs.insert(index, {title, data, tabWidthFromTitle(title)});
    // A tab inserted at or before the current one pushes it up: current 1 and an insertion at 0
    // give 2. With no selection, -1 becomes 0 and the first tab is marked.
    if (m_current >= index || m_current == -1) {
        ++m_current;
        update();
    }
    updateSizeHint();
}

void WTabsBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    m_tabs.removeAt(index);
    // The index follows its tab: with 3 current, removing 1 gives 2. Removing the current tab
    // selects no neighbour.
    if (index < m_current) {
        --m_current;
        update();
    } else if (index == m_current) {
        m_current = -1;
        update();
    }
    if (m_hover >= count())
        m_hover = -1;
    updateSizeHint();
}

void WTabsBar::updateSizeHint()
{
    int width = START_X;
    for (const TBarTab& tab : std::as_const(m_tabs))
        width += tab.width;
    setMinimumWidth(width);
    // Sent after setMinimumWidth, because the slot in WTabs reads minimumWidth().
    emit minimumWidthChanged();
    updateGeometry();
    update();
}

int WTabsBar::tabAt(const QPoint& pos) const
{
    if (pos.x() < START_X || pos.x() >= width())
        return -1;
    int x = START_X;
    for (int i = 0; i < count(); ++i) {
        // x is now the right edge of tab i and already belongs to the next one: with widths 85 and
        // 60, offsets 0 to 84 from START_X are tab 0 and 85 to 144 are tab 1.
        x += m_tabs.at(i).width;
        if (pos.x() < x)
            return i;
    }
    return -1;
}

void WTabsBar::setCurrentTab(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    update();
}

void WTabsBar::updateCurrentTab(int index)
{
    setCurrentTab(index);
    emit currentChanged(index);
}

void WTabsBar::updateHover(int index)
{
    if (index == m_hover)
        return;
    m_hover = index;
    update();
}

void WTabsBar::dragTimeout()
{
    if (m_hover >= 0 && m_hover != m_current)
        updateCurrentTab(m_hover);
}

void WTabsBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = tabAt(event->position().toPoint());
    if (index >= 0 && index != m_current)
        updateCurrentTab(index);
}

void WTabsBar::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(tabAt(event->position().toPoint()));
}

void WTabsBar::leaveEvent(QEvent*)
{
    updateHover(-1);
}

void WTabsBar::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends no move events for a drag whose enter event was not accepted, and dragMoveEvent
    // depends on them.
    event->acceptProposedAction();
}

void WTabsBar::dragMoveEvent(QDragMoveEvent* event)
{
    // The bar itself takes no drop; it only opens the page under the pointer after a while.
    event->ignore();
    const int index = tabAt(event->position().toPoint());
    // The timer starts anew only when the pointer reaches another tab, so moves within one tab do
    // not delay the switch. dragTimeout reads m_hover, which updateHover below has set by the time
    // the timer fires.
    if (index != m_hover) {
        if (index < 0)
            m_dragTimer.stop();
        else
            m_dragTimer.start();
    }
    updateHover(index);
}

void WTabsBar::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dragTimer.stop();
    updateHover(-1);
}

void WTabsBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = QApplication::palette();
    const QColor outline = outlineColor();
    const qreal bottom = height() - 0.5;
    painter.setPen(outline);
    // The baseline is drawn first: the current tab paints over it and so opens towards the page,
    // while the other tabs draw it again.
    painter.drawLine(QPointF(-0.5, bottom), QPointF(width() - 0.5, bottom));
    int x = START_X;
    for (int i = 0; i < count(); ++i) {
        const TBarTab& tab = m_tabs.at(i);
        const bool current = i == m_current;
        const int top = current ? 0 : 2;
        const int boxHeight = height() - top;
        QPainterPath outer;
        // The shape reaches below the bar, which cuts off its lower corners: at a height of 30 it
        // ends at y 39.5, for a top of 0 as for one of 2.
        outer.addRoundedRect(QRectF(x + 0.5, top + 0.5, tab.width - 2, boxHeight + 9), CORNER, CORNER);
        painter.setPen(outline);
        painter.setBrush(palette.color(QPalette::Base));
        painter.drawPath(outer);
        QPainterPath inner;
        inner.addRoundedRect(QRectF(x + 1.5, top + 1.5, tab.width - 4, boxHeight + 8), CORNER, CORNER);
        painter.setPen(palette.color(QPalette::Base));
        painter.setBrush(palette.color(current ? QPalette::AlternateBase : QPalette::Window));
        painter.drawPath(inner);
        if (!current) {
            painter.setPen(outline);
            painter.drawLine(QPointF(x - 0.5, bottom), QPointF(x + tab.width + 0.5, bottom));
        }
        painter.setPen(this->palette().color(QPalette::Text));
        const QRect box(x, top, tab.width, boxHeight);
        painter.drawText(box, Qt::AlignCenter, fontMetrics().elidedText(tab.title, Qt::ElideRight, tab.width - ELIDE_MARGIN));
        x += tab.width;
    }
}
