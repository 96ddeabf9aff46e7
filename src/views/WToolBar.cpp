#include "views/WToolBar.h"

#include <QActionEvent>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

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
    // In the order given, whatever the places the arrangement gave them.
    const QList<QAction*> given = m_given;
    for (qsizetype i = given.size() - 1; i >= 0 && given.at(i) != separator; --i)
        removeAction(given.at(i));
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

void WToolBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    if (!m_arranging) {
        QAction* action = event->action();
        if (event->type() == QEvent::ActionAdded) {
            const qsizetype before = event->before() ? m_given.indexOf(event->before()) : -1;
            m_given.insert(before < 0 ? m_given.size() : before, action);
        } else if (event->type() == QEvent::ActionRemoved) {
            m_given.removeOne(action);
        }
    }
    arrangeLater();
}

void WToolBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    arrangeLater();
}

void WToolBar::arrangeLater()
{
    if (m_arranging || m_arrangePending)
        return;
    m_arrangePending = true;
    QTimer::singleShot(0, this, [this] {
        m_arrangePending = false;
        arrange();
    });
}

void WToolBar::arrange()
{
    // The toolkit's own measure: each item at its minimum size, the spacing between them, the
    // margins at both ends, and the extension button's room once something does not fit.
    QStyleOptionToolBar option;
    initStyleOption(&option);
    const int spacing = layout()->spacing();
    const int extension = style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, &option, this);
    const int space = width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    QHash<const QWidget*, int> widths;
    for (int i = 0; i < layout()->count(); ++i) {
        const QLayoutItem* item = layout()->itemAt(i);
        if (item->widget())
            widths.insert(item->widget(), item->minimumSize().width());
    }
    // The given actions in the order that shows those that fit in a room: in each group between
    // separators and fields, the buttons that fit, in their order, then those that do not. Nothing
    // crosses a separator or a field, and from the first group that does not fit whole on, the
    // toolkit sends everything to the menu: those groups keep their order. True when something
    // goes to the menu.
    const auto fit = [&](int room, QList<QAction*>& order) {
        int used = 0;
        int count = 0;
        bool blocked = false;
        QList<QAction*> later;
        for (QAction* action : std::as_const(m_given)) {
            const QWidget* button = widgetForAction(action);
            const bool fixed = action->isSeparator() || qobject_cast<QWidgetAction*>(action);
            if (fixed && !later.isEmpty()) {
                order << later;
                later.clear();
                blocked = true;
            }
            if (blocked || !action->isVisible() || !button) {
                order << action;
                continue;
            }
            const int wanted = used + (count ? spacing : 0) + widths.value(button);
            if (wanted <= room) {
                order << action;
                used = wanted;
                ++count;
            } else if (!fixed) {
                later << action;
            } else {
                blocked = true;
                order << action;
            }
        }
        order << later;
        return blocked || !later.isEmpty();
    };
    QList<QAction*> order;
    if (fit(space, order)) {
        // Something goes to the menu: the buttons share what the extension button leaves.
        order.clear();
        fit(space - spacing - extension, order);
    }
    const QList<QAction*> current = actions();
    qsizetype first = 0;
    while (first < order.size() && first < current.size() && order.at(first) == current.at(first))
        ++first;
    if (first == order.size())
        return;
    // Each action from the first out of place on goes to the end in turn, which leaves them in order.
    m_arranging = true;
    for (qsizetype i = first; i < order.size(); ++i) {
        removeAction(order.at(i));
        addAction(order.at(i));
    }
    m_arranging = false;
}
