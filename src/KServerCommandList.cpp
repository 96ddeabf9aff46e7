#include "KServerCommandList.h"

KServerCommandList::KServerCommandList(QObject* parent)
    : QObject(parent)
{
}
