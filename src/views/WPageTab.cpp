/*
 * Gives pages a default that refuses drops reaching the page itself.
 */
#include "views/WPageTab.h"

#include <QDropEvent>

WPageTab::WPageTab(QWidget* parent)
    : QWidget(parent)
{
}

void WPageTab::dropEvent(QDropEvent* event)
{
    event->ignore();
}
