/*
 * Fills the list once, at construction: each entry has the shown name, the group id as its data
 * and a lower-case, accent-free key used only for sorting.
 */
#include "views/WGroupComboBox.h"

#include <QStandardItemModel>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTranslator.h"

WGroupComboBox::WGroupComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    auto* list = qobject_cast<QStandardItemModel*>(model());
    list->setSortRole(SORT_ROLE);
    if (KGroupList* groups = App->network->groups()) {
        for (KGroup* group : groups->list())
            addGroup(group);
    }
    list->sort(0, Qt::AscendingOrder);
    // Set after the sort, because the first group added became current and sorting may have moved
    // it down.
    setCurrentIndex(count() > 0 ? 0 : -1);
}

void WGroupComboBox::addGroup(KGroup* group)
{
    addItem(group->displayName(), group->id());
    setItemData(count() - 1, KTranslator::removeAccents(group->displayName().toLower()), SORT_ROLE);
}

int WGroupComboBox::indexOfGroup(int id) const
{
    return findData(id, Qt::UserRole);
}

int WGroupComboBox::currentGroupId() const
{
    return currentIndex() < 0 ? -1 : currentData(Qt::UserRole).toInt();
}
