/*
 * Joins a tab bar and a stacked layout that hold their entries in the same order. A click in the
 * bar reaches updateCurrentIndex, which switches the page and emits currentChanged, while
 * setCurrentIndex sets both sides silently. Removal starts at the stack: its widgetRemoved signal
 * makes the bar drop the tab of that index.
 */
#include "views/WTabs.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>

#include "views/WTabsBar.h"

WTabs::WTabs(QWidget* parent)
    : QWidget(parent)
    , m_bar(new WTabsBar(this))
{
    connect(m_bar, &WTabsBar::minimumWidthChanged, this, &WTabs::updateMinimumWidth);
    // The bar is not in the layout: the top margin keeps the pages below it, and the other margins
    // leave room for the frame drawn in paintEvent.
    setContentsMargins(1, m_bar->height(), 1, 1);
    m_stack = new QStackedLayout(this);
    connect(m_bar, &WTabsBar::currentChanged, this, &WTabs::updateCurrentIndex);
    connect(m_stack, &QStackedLayout::widgetRemoved, m_bar, &WTabsBar::removeTab);
}

void WTabs::addTab(QWidget* page, const QString& title, const QVariant& data)
{
    m_bar->addTab(title, data);
    m_stack->addWidget(page);
}

void WTabs::insertTab(int index, QWidget* page, const QString& title, const QVariant& data)
{
    // Cut here so that bar and stack get the same index when it lies beyond the end.
    index = std::min(index, m_bar->count());
    m_bar->insertTab(index, title, data);
    m_stack->insertWidget(index, page);
}

void WTabs::removeTab(QWidget* page)
{
    m_stack->removeWidget(page);
}

void WTabs::setCurrentIndex(int index)
{
    if (index < 0)
        return;
    if (m_stack->currentIndex() != index)
        m_stack->setCurrentIndex(index);
    // Needed even when the stack is already at this index: removing the current page moves the
    // stack to a neighbour but leaves the bar with no tab selected.
    m_bar->setCurrentTab(index);
}

int WTabs::currentIndex() const
{
    return m_stack->currentIndex();
}

QWidget* WTabs::currentWidget() const
{
    return m_stack->currentWidget();
}

int WTabs::count() const
{
    return m_stack->count();
}

QWidget* WTabs::widget(int index) const
{
    return m_stack->widget(index);
}

QVariant WTabs::tabData(int index) const
{
    return m_bar->tabData(index);
}

int WTabs::tabsBarHeight() const
{
    return m_bar->height();
}

void WTabs::updateCurrentIndex(int index)
{
    if (index < 0 || index == m_stack->currentIndex())
        return;
    m_stack->setCurrentIndex(index);
    emit currentChanged(index);
    // Asked for after the signal, so if a receiver has chosen another page, that one gets the
    // focus.
    if (QWidget* page = m_stack->currentWidget())
        page->setFocus(Qt::OtherFocusReason);
}

void WTabs::updateMinimumWidth()
{
    setMinimumWidth(m_bar->minimumWidth());
}

void WTabs::resizeEvent(QResizeEvent* event)
{
    m_bar->setGeometry(0, 0, event->size().width(), m_bar->height());
    QWidget::resizeEvent(event);
}

void WTabs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette palette = QApplication::palette();
    const int top = m_bar->height();
    painter.fillRect(QRect(QPoint(0, top), rect().bottomRight()), palette.color(QPalette::Base));
    painter.setPen(palette.color(QPalette::AlternateBase).darker(120));
    // Only the left, right and bottom edges; the line at the top belongs to the bar.
    painter.drawLine(0, top, 0, height() - 1);
    painter.drawLine(width() - 1, top, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
