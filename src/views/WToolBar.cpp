#include "views/WToolBar.h"

#include <QActionEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QToolButton>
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
    // Once per pass of the event loop, when the actions or the width changed.
    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(0);
    connect(&m_fitTimer, &QTimer::timeout, this, &WToolBar::fitButtons);
    connect(this, &QToolBar::toolButtonStyleChanged, &m_fitTimer, qOverload<>(&QTimer::start));
}

void WToolBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    m_fitTimer.start();
}

void WToolBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    m_fitTimer.start();
}

void WToolBar::fitButtons()
{
    if (toolButtonStyle() != Qt::ToolButtonTextBesideIcon)
        return;
    QList<QToolButton*> buttons;
    for (QAction* action : actions()) {
        auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
        if (!button || action->icon().isNull() || action->text().isEmpty())
            continue;
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons << button;
    }
    // The widest first: each gives up the most room for the one text it loses.
    std::sort(buttons.begin(), buttons.end(), [](const QToolButton* a, const QToolButton* b) {
        return a->sizeHint().width() > b->sizeHint().width();
    });
    const auto needed = [this] {
        layout()->invalidate();
        return layout()->sizeHint().width();
    };
    for (QToolButton* button : std::as_const(buttons)) {
        if (needed() <= width())
            break;
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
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
