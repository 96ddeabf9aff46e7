/*
 * Stacks captions and fields as rows; the text overload makes a label and hands over to the widget
 * overload, which adds both in order.
 */
#include "views/KDialogLayout.h"

#include <QLabel>

KDialogLayout::KDialogLayout(QWidget* parent)
    : QVBoxLayout(parent)
{
}

void KDialogLayout::addField(const QString& caption, QWidget* field)
{
    addField(new QLabel(caption), field);
}

void KDialogLayout::addField(QWidget* caption, QWidget* field)
{
    if (auto* label = qobject_cast<QLabel*>(caption))
        label->setBuddy(field);
    addWidget(caption);
    addWidget(field);
}

void KDialogLayout::addField(QWidget* widget)
{
    addWidget(widget);
}
