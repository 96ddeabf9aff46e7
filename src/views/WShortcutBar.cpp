/*
 * Lays out a row of buttons and keeps each one tied to an action. Both kinds of addAction end in
 * map, which records the pair and listens for the action's changed signal. That signal leads to
 * updateButton, which finds the button through buttonFor and copies the action's state onto it.
 * Scaling of icons happens both at creation and on update, so a new icon keeps the bar's height.
 */
#include "views/WShortcutBar.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "views/WBarButton.h"

namespace {
const QSize SHORTCUT_ICON_SIZE(24, 24);

// Bar buttons are as tall as their picture: a scalable icon is drawn at the bar's size.
QIcon barIcon(const QIcon& icon)
{
    return icon.isNull() ? icon : QIcon(icon.pixmap(SHORTCUT_ICON_SIZE));
}
} // namespace

WShortcutBar::WShortcutBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 1, 0, 1);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WShortcutBar::map(WBarButton* button, QAction* action)
{
    // The toolkit draws a tool button's icon at its icon size, whatever the icon's own.
    button->setIconSize(SHORTCUT_ICON_SIZE);
    m_buttons.insert(button, action);
    connect(action, &QAction::changed, this, &WShortcutBar::updateButton);
    m_layout->addWidget(button);
}

WBarButton* WShortcutBar::addAction(QAction* action)
{
    auto* button = new WBarButton(barIcon(action->icon()), action->text(), this);
    button->addAction(action);
    // The click goes to the signal and not to trigger(), so the action's own checked state is not
    // toggled by it.
    connect(button, &QAbstractButton::clicked, action, &QAction::triggered);
    map(button, action);
    return button;
}

QAction* WShortcutBar::addAction(const QIcon& icon, const QString& text, const QObject* receiver, const char* member)
{
    auto* button = new WBarButton(barIcon(icon), text, this);
    auto* action = new QAction(icon, text, this);
    // The string form of connect is resolved at run time: member must come from SLOT() or
    // SIGNAL(), and its arguments must fit clicked(bool).
    connect(button, SIGNAL(clicked(bool)), receiver, member);
    map(button, action);
    return action;
}

QAction* WShortcutBar::addAction(const QString& text, const QObject* receiver, const char* member)
{
    return addAction(QIcon(), text, receiver, member);
}

void WShortcutBar::addStretch()
{
    m_layout->addStretch(0);
}

WBarButton* WShortcutBar::buttonFor(const QAction* action) const
{
    // The map is keyed by button, so finding one by its action means walking the values.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (it.value() == action)
            return it.key();
    }
    return nullptr;
}

void WShortcutBar::updateButton()
{
    // sender() is set only while a signal is being delivered; a direct call finds no action and
    // returns without effect.
    auto* action = qobject_cast<QAction*>(sender());
    WBarButton* button = action ? buttonFor(action) : nullptr;
    if (!button)
        return;
    // changed() does not say which property changed, so all the mirrored ones are copied.
    button->setText(action->text());
    button->setIcon(barIcon(action->icon()));
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
}

void WShortcutBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QApplication::palette().color(QPalette::AlternateBase);
    QPainterPath shape;
    // The half pixel offset centres the one pixel outline on whole pixels and keeps it inside the
    // widget: at a width of 100 the shape runs from 0.5 to 99.5.
    shape.addRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 1, 1);
    painter.setPen(fill.darker(120));
    painter.setBrush(fill);
    painter.drawPath(shape);
}
