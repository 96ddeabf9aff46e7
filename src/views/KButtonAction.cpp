/*
 * Builds tool buttons on request and counts them, so that one created while none exists gets its
 * triggered signal forwarded.
 */
#include "views/KButtonAction.h"

#include <QToolButton>

KButtonAction::KButtonAction(QObject* parent, QAction* action)
    : QWidgetAction(parent)
    , m_action(action)
{
}

QWidget* KButtonAction::createWidget(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    // The default action lends the button its text, icon, state and menu.
    button->setDefaultAction(m_action);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    if (++m_widgets == 1)
        connect(button, &QToolButton::triggered, this, &QAction::trigger);
    return button;
}

void KButtonAction::deleteWidget(QWidget* widget)
{
    if (--m_widgets == 0)
        disconnect(static_cast<QToolButton*>(widget), &QToolButton::triggered, this, &QAction::trigger);
    QWidgetAction::deleteWidget(widget);
}
