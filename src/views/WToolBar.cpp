#include "views/WToolBar.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "KMain.h"

namespace {
constexpr int TOOL_ICON_SIZE = 16;
} // namespace

WToolBar::WToolBar(QWidget* parent)
    : WToolBar(Qt::ToolButtonTextBesideIcon, parent)
{
}

WToolBar::WToolBar(Qt::ToolButtonStyle style, QWidget* parent)
    : QToolBar(parent)
{
    setToolButtonStyle(style);
    setIconSize(QSize(TOOL_ICON_SIZE, TOOL_ICON_SIZE));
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

void WToolBar::replaceActionsAfter(QAction* separator, const QList<QAction*>& actions)
{
    const QList<QAction*> current = this->actions();
    for (qsizetype i = current.size() - 1; i >= 0 && current.at(i) != separator; --i)
        removeAction(current.at(i));
    addActions(actions);
}

void WToolBar::placeAbove(QWidget* content)
{
    auto* layout = new QVBoxLayout(parentWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(this);
    layout->addWidget(content);
}
