/*
 * Draws one line of text, cut with an ellipsis when the width is too small. A change of text,
 * indent, size or font ends in textChanged(), which brings the layout, the tool tip and the
 * painted text up to date together.
 */
#include "views/WLabel.h"

#include <QEvent>
#include <QPainter>

WLabel::WLabel(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WLabel::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    textChanged();
}

void WLabel::setIndent(int pixels)
{
    m_indent = pixels;
    textChanged();
}

void WLabel::textChanged()
{
    updateGeometry();
    // The tool tip holds the whole text exactly while the label cuts it.
    const QString shown = elidedText();
    setToolTip(shown == m_text ? QString() : m_text);
    update();
}

QSize WLabel::sizeHint() const
{
    // The 6 matches the side margins in textRect(): a text 50 wide with an indent of 10 gives a
    // hint of 66, and textRect() then spans x 13 to 62, exactly 50, so nothing is cut.
    return QSize(fontMetrics().horizontalAdvance(m_text) + m_indent + 6, fontMetrics().height() + 3);
}

QRect WLabel::textRect() const
{
    return QRect(QPoint(m_indent + 3, 0), QPoint(width() - 4, height() - 1));
}

QString WLabel::elidedText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, textRect().width());
}

void WLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    textChanged();
}

void WLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        textChanged();
}

void WLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, elidedText());
}
