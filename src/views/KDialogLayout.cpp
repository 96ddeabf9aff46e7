#include "views/KDialogLayout.h"

#include <QLabel>
#include <QPointer>
#include <QSpacerItem>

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

void KDialogLayout::leaveRoomUnder(QWidget* field, QWidget* message)
{
    const int index = indexOf(field);
    QWidget* window = field->window();
    if (index < 0 || message->window() != window)
        return;
    const int messageBottom = message->mapTo(window, QPoint(0, message->height())).y();
    const int fieldBottom = field->mapTo(window, QPoint(0, field->height())).y();
    auto* room = new QSpacerItem(0, std::max(0, messageBottom - fieldBottom), QSizePolicy::Minimum, QSizePolicy::Fixed);
    insertItem(index + 1, room);
    const int height = window->height();
    connect(message, &QObject::destroyed, this, [this, room, window = QPointer<QWidget>(window), height] {
        removeItem(room);
        delete room;
        if (window) {
            window->layout()->activate();
            window->resize(window->width(), height);
        }
    });
}
