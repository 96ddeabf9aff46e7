/*
 * Paints an icon, a progress bar and its text in one row, with a table below. The setters store a
 * value and ask for a repaint; a change to the document from table() does not, so the caller
 * follows it with a setter or update().
 */
#include "views/WItemDetailsProgress.h"

#include <QPainter>

#include "KStyle.h"

WItemDetailsProgress::WItemDetailsProgress(QWidget* parent)
    : QWidget(parent)
    , m_color(palette().color(QPalette::Text))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WItemDetailsProgress::sizeHint() const
{
    return {100, 4 * fontMetrics().lineSpacing()};
}

void WItemDetailsProgress::setIcon(const QPixmap& icon)
{
    m_icon = icon;
    update();
}

void WItemDetailsProgress::setProgress(double fraction)
{
    m_progress = fraction;
    update();
}

void WItemDetailsProgress::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void WItemDetailsProgress::setText(const QString& text)
{
    m_text = text;
    update();
}

void WItemDetailsProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(0, 10);
    m_table.drawContents(&painter, QRectF(0, 0, width(), height() - 10));
    painter.translate(0, -10);
    painter.drawPixmap(2, -4, m_icon);
    const int bar = barWidth();
    // QRect includes both corners, so the bar is exactly barWidth() wide: 100 covers x 14 to 113,
    // and the text starts at 119.
    KStyle::drawProgressBar(&painter, QRect(QPoint(14, 2), QPoint(bar + 13, 10)), m_progress, m_color);
    if (!m_text.isEmpty())
        painter.drawText(QPoint(bar + 19, 10), m_text);
}
