/*
 * Shows the session's groups as checkable rows under one "All groups" item, next to a row for the
 * user's own devices. The constructor builds the tree and fills it through addGroup, the slot that
 * the group list's signals also use later; updateGroup and removeGroup find their row by group id.
 * The check marks in the tree are the only store of the selection: the check methods write them,
 * and isAllChecked, isMeChecked and checkedGroups read them back.
 */
#include "views/WGroupList.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserMe.h"

namespace {
// Group rows keep an int id in the user role, the devices row keeps this string. The lookups test
// the type, because the string would convert to 0 and could pass for a group with that id.
const QString ME_KEY = QStringLiteral("__ME__");
// Sorts before every group name but those made of fewer zeros.
const QString ME_SORT = QStringLiteral("00000000000000000");
constexpr Qt::ItemFlags CHILD_FLAGS = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
} // namespace

WGroupList::WGroupList(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    // Without a group list the tree holds just the devices row and follows no changes.
    KGroupList* groups = App->network->groups();
    if (groups) {
        connect(groups, &KGroupList::groupAdded, this, &WGroupList::addGroup);
        connect(groups, &KGroupList::groupModified, this, &WGroupList::updateGroup);
        connect(groups, &KGroupList::groupAboutToBeRemoved, this, &WGroupList::removeGroup);
    }
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("groups"));
    m_tree->setColumnCount(2);
    m_tree->setColumnHidden(1, true);
    m_tree->header()->hide();
    // Rows are ordered by the hidden column 1, so a row's index can change at any insertion or
    // renaming. Find rows by their user role, not by position.
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(1, Qt::AscendingOrder);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!text.isEmpty()) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addWidget(m_tree);

    auto* all = new QTreeWidgetItem(m_tree);
    // With the automatic tristate the top item's state comes from its children: checked when all
    // are, partially checked when some are. Setting it to checked or unchecked passes that state
    // down to them.
    all->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
    all->setText(0, tr("All groups"));
    all->setCheckState(0, Qt::Unchecked);
    all->setExpanded(true);
    auto* me = new QTreeWidgetItem(all);
    me->setFlags(CHILD_FLAGS);
    KUserMe* myself = KUserMe::me();
    me->setText(0, (myself ? myself->displayName() : QString()) + QLatin1Char(' ') + tr("(My devices)"));
    if (myself)
        me->setIcon(0, myself->icon());
    me->setText(1, ME_SORT);
    me->setData(0, Qt::UserRole, ME_KEY);
    me->setCheckState(0, Qt::Unchecked);
    if (groups) {
        for (KGroup* group : groups->list())
            addGroup(group);
    }
    // Has to follow the filling, as the state is passed to existing children only. A group that
    // arrives later starts unchecked, which turns the top item to partially checked and
    // isAllChecked to false.
    checkAll();
}

QTreeWidgetItem* WGroupList::top() const
{
    return m_tree->topLevelItem(0);
}

QTreeWidgetItem* WGroupList::meItem() const
{
    for (int i = 0; i < top()->childCount(); ++i) {
        if (top()->child(i)->data(0, Qt::UserRole).toString() == ME_KEY)
            return top()->child(i);
    }
    return nullptr;
}

void WGroupList::checkAll()
{
    top()->setCheckState(0, Qt::Checked);
}

// Unchecks the devices row too, not just the groups.
void WGroupList::clearGroups()
{
    for (int i = 0; i < top()->childCount(); ++i)
        top()->child(i)->setCheckState(0, Qt::Unchecked);
}

void WGroupList::checkMe()
{
    if (QTreeWidgetItem* me = meItem())
        me->setCheckState(0, Qt::Checked);
}

bool WGroupList::isAllChecked() const
{
    return top()->checkState(0) == Qt::Checked;
}

bool WGroupList::isMeChecked() const
{
    const QTreeWidgetItem* me = meItem();
    return me && me->checkState(0) == Qt::Checked;
}

QTreeWidgetItem* WGroupList::searchGroup(int id) const
{
    for (int i = 0; i < top()->childCount(); ++i) {
        QTreeWidgetItem* child = top()->child(i);
        const QVariant data = child->data(0, Qt::UserRole);
        if (data.typeId() != QMetaType::QString && data.toInt() == id)
            return child;
    }
    return nullptr;
}

void WGroupList::checkGroup(int id)
{
    if (QTreeWidgetItem* item = searchGroup(id))
        item->setCheckState(0, Qt::Checked);
}

// Replaces the selection: unchecking the top item clears every row first. Ids without a row are
// ignored.
void WGroupList::checkGroups(const QList<int>& ids)
{
    top()->setCheckState(0, Qt::Unchecked);
    for (int id : ids)
        checkGroup(id);
}

void WGroupList::checkGroups(const QList<KGroup*>& groups)
{
    clearGroups();
    for (KGroup* group : groups)
        checkGroup(group->id());
}

// With groups 3 and 7 and the devices row checked, this gives 3 and 7 in the tree's order; the
// devices have to be asked for with isMeChecked.
QList<int> WGroupList::checkedGroups() const
{
    QList<int> ids;
    for (int i = 0; i < top()->childCount(); ++i) {
        const QTreeWidgetItem* child = top()->child(i);
        const QVariant data = child->data(0, Qt::UserRole);
        if (data.typeId() != QMetaType::QString && child->checkState(0) != Qt::Unchecked)
            ids.append(data.toInt());
    }
    return ids;
}

void WGroupList::addGroup(KGroup* group)
{
    auto* item = new QTreeWidgetItem;
    item->setFlags(CHILD_FLAGS);
    item->setData(0, Qt::UserRole, group->id());
    item->setText(0, group->displayName());
    item->setText(1, group->displayName());
    item->setIcon(0, group->icon());
    item->setCheckState(0, Qt::Unchecked);
    top()->addChild(item);
}

// Rewrites the sort text along with the name so that the row moves to its new place; the check
// mark stays as it was.
void WGroupList::updateGroup(KGroup* group)
{
    QTreeWidgetItem* item = searchGroup(group->id());
    if (!item)
        return;
    item->setText(0, group->displayName());
    item->setText(1, group->displayName());
    item->setIcon(0, group->icon());
}

// Deleting the item also takes it out of the tree, and deleting null for an unknown group does
// nothing.
void WGroupList::removeGroup(KGroup* group)
{
    delete searchGroup(group->id());
}

bool WGroupList::event(QEvent* event)
{
    // Only the highlight goes when the widget is disabled; the check marks, and so the selection,
    // remain.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_tree->clearSelection();
    return QWidget::event(event);
}
