/*
 * Ties a checkable tool button to the lifetime of a popup: checking creates the picker, its
 * destruction unchecks the button, and the picked URL is passed on as the button's own signal.
 */
#include "views/WSmileyButton.h"

#include <QAction>
#include <QIcon>

#include "views/WSmileyMenu.h"

WSmileyButton::WSmileyButton(QWidget* parent)
    : QToolButton(parent)
{
    auto* action = new QAction(QIcon(QStringLiteral(":/smileys/happy.png")), tr("Emotes"), this);
    action->setCheckable(true);
    setDefaultAction(action);
    setObjectName(QStringLiteral("emotes"));
    connect(action, &QAction::triggered, this, &WSmileyButton::chooseSmiley);
}

void WSmileyButton::chooseSmiley()
{
    // A click that unchecks the button also emits triggered and must not open a picker.
    if (!defaultAction()->isChecked())
        return;
    auto* menu = new WSmileyMenu(this);
    connect(menu, &WSmileyMenu::smileySelected, this, &WSmileyButton::shortcutSelected);
    // The popup deletes itself however it closes, which unchecks the button.
    connect(menu, &QObject::destroyed, this, &WSmileyButton::uncheck);
}

void WSmileyButton::uncheck()
{
    // setChecked does not emit triggered, so this does not run chooseSmiley again.
    defaultAction()->setChecked(false);
}
