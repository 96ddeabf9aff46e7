/*
 * Passes orientation and parent to QHeaderView and adds no behaviour.
 */
#include "views/WHeaderView.h"

WHeaderView::WHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
}
