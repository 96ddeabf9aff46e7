#include "views/WToolBar.h"

#include <QLabel>
#include <QPainter>

#include "KMain.h"

namespace {
constexpr int ICON_SIZE = 16;
} // namespace

WToolBar::WToolBar(QWidget* parent)
    : WToolBar(Qt::ToolButtonTextBesideIcon, parent)
{
}

WToolBar::WToolBar(Qt::ToolButtonStyle style, QWidget* parent)
    : QToolBar(parent)
{
    setToolButtonStyle(style);
    setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    setMovable(false);
}

void WToolBar::addSpacing()
{
    addWidget(new QLabel(QStringLiteral(" ")));
}

void WToolBar::paintEvent(QPaintEvent*)
{
    const QColor ground = App->colors.palette.color(QPalette::AlternateBase);
    QPainter painter(this);
    painter.fillRect(rect(), ground);
    painter.setPen(ground.darker(120));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
