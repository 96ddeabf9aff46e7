/*
 * Lists the folders this computer shares as boxes under one root, and carries the ticks to and
 * from the folders' group lists. checkFromGroup sets the boxes from the folders, toggleItem flips
 * them and emits sharedFoldersChanged, and changeMySharedFolders writes back the entries that
 * differ. An entry keeps its folder's id, looked up anew on each pass, so the tree holds no
 * pointer to a folder that may be deleted. Signals of the computer add, update and remove entries
 * while the widget lives.
 */
#include "views/WChooseSharedFolders.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFolderMe.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "utils/assert_log.h"

namespace {
constexpr int CHOOSER_ICON_SIZE = 16;

KConnectionShareMe* myComputer()
{
    KUserMe* me = KUserMe::me();
    return me ? me->connectionShareMe() : nullptr;
}

// The id may belong to nothing any more, or to another kind of item; both give null.
KSharedFolderMe* myFolder(int id)
{
    KConnectionShareMe* computer = myComputer();
    return computer ? qobject_cast<KSharedFolderMe*>(computer->searchChild(id)) : nullptr;
}

QIcon folderPicture(KSharedItem* item)
{
    QPixmap picture = item->icon().pixmap(CHOOSER_ICON_SIZE, CHOOSER_ICON_SIZE);
    if (auto* folder = qobject_cast<KSharedFolder*>(item)) {
        const QPixmap overlay = folder->accessOverlay(CHOOSER_ICON_SIZE);
        if (!overlay.isNull()) {
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, overlay);
        }
    }
    return QIcon(picture);
}

// Whether the group may see the folder: every group for a folder shared with all of them.
bool reaches(const KSharedFolderMe* folder, KGroup* group)
{
    return folder->forAllGroups() || (group && folder->groups().contains(group));
}
} // namespace

WChooseSharedFolders::WChooseSharedFolders(KGroup* group, QWidget* parent)
    : QWidget(parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("folders"));
    m_tree->setColumnCount(2);
    m_tree->header()->hide();
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(fontMetrics().averageCharWidth());
    // Sorted while in sight (showEvent).
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setExpandsOnDoubleClick(false);
    connect(m_tree, &QTreeWidget::itemClicked, this, &WChooseSharedFolders::toggleItem);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    fillSharedFolders();
    // Comes last, since it ticks only entries that already exist.
    checkFromGroup(group);
}

QTreeWidgetItem* WChooseSharedFolders::root() const
{
    return m_tree->topLevelItem(0);
}

void WChooseSharedFolders::fillSharedFolders()
{
    m_tree->clear();
    KConnectionShareMe* computer = myComputer();
    if (!computer)
        return;
    const QList<KSharedItem*> folders = computer->children();
    if (!folders.isEmpty())
        addRoot();
    for (KSharedItem* folder : folders) {
        if (folder->isLocal())
            addSharedItem(folder);
    }
    if (KUserShare* share = KUserMe::me()->userShare()) {
        // Disconnecting first keeps a second fill from doubling the connection. The clear takes
        // the root away too, which the lookups below accept.
        disconnect(share, &KSharedItem::aboutToBeDeleted, m_tree, nullptr);
        connect(share, &KSharedItem::aboutToBeDeleted, m_tree, &QTreeWidget::clear);
    }
    disconnect(computer, nullptr, this, nullptr);
    connect(computer, &KSharedItem::childAdded, this, &WChooseSharedFolders::addSharedItem);
    connect(computer, &KSharedItem::childModified, this, &WChooseSharedFolders::updateSharedItem);
    connect(computer, &KSharedItem::childAboutToBeRemoved, this, &WChooseSharedFolders::removeSharedItem);
}

void WChooseSharedFolders::addRoot()
{
    auto* all = new QTreeWidgetItem(m_tree);
    // With this flag the root's box follows its children, and setting it sets them all: one ticked
    // folder of three shows as partial.
    all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
    all->setText(0, tr("All shared folders"));
    all->setCheckState(0, Qt::Unchecked);
    all->setExpanded(true);
}

// Fitting a column measures the text of every entry, and a sorted tree sorts all of them again
// after each new one. Out of sight (the group page not shown) that would be paid for each folder
// shared or rescanned, the whole list each time: the chooser sorts and fits when it shows instead.
void WChooseSharedFolders::resizeColumns()
{
    if (!isVisible())
        return;
    for (int column = 0; column < m_tree->columnCount(); ++column)
        m_tree->resizeColumnToContents(column);
}

void WChooseSharedFolders::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Switching sorting on sorts at once, by the column and order set in the constructor. Qt marks
    // the widget visible before the show event, so resizeColumns passes its test here.
    m_tree->setSortingEnabled(true);
    resizeColumns();
}

void WChooseSharedFolders::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tree->setSortingEnabled(false);
}

QTreeWidgetItem* WChooseSharedFolders::itemFromSharedItem(KSharedItem* item) const
{
    const QTreeWidgetItem* all = root();
    for (int i = 0; all && i < all->childCount(); ++i) {
        if (all->child(i)->data(0, Qt::UserRole).toInt() == item->id())
            return all->child(i);
    }
    return nullptr;
}

void WChooseSharedFolders::addSharedItem(KSharedItem* item)
{
    // removeSharedItem deletes the root with its last entry, so the next folder has to bring it
    // back.
    if (!root())
        addRoot();
    auto* entry = new QTreeWidgetItem;
    // Without ItemIsUserCheckable the view does not change a box by itself; toggleItem does it on
    // a click. With that flag, a click on the box would flip it twice.
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
    entry->setData(0, Qt::UserRole, item->id());
    entry->setText(0, item->nameString());
    entry->setIcon(0, folderPicture(item));
    entry->setText(1, KTranslator::fileWeightString(item->fileCount(), item->size()));
    entry->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    root()->addChild(entry);
    // The root's state is worked out from its children, so a new unticked entry turns a fully
    // ticked root partial: 2 of 2 becomes 2 of 3.
    entry->setCheckState(0, Qt::Unchecked);
    resizeColumns();
}

void WChooseSharedFolders::updateSharedItem(KSharedItem* item)
{
    QTreeWidgetItem* entry = itemFromSharedItem(item);
    if (!entry)
        return;
    entry->setIcon(0, folderPicture(item));
    // With sorting on, a new name can move the row; entry points at the item, not at a position,
    // and stays valid.
    entry->setText(0, item->nameString());
    entry->setText(1, KTranslator::fileWeightString(item->fileCount(), item->size()));
    resizeColumns();
    auto* folder = qobject_cast<KSharedFolderMe*>(item);
    // The box shows what the group really reaches, a folder shared with every group included.
    if (m_shownGroup && folder)
        entry->setCheckState(0, reaches(folder, m_shownGroup) ? Qt::Checked : Qt::Unchecked);
}

void WChooseSharedFolders::removeSharedItem(KSharedItem* item)
{
    // Deleting an entry takes it out of the tree. For an item without an entry this deletes null,
    // which does nothing.
    delete itemFromSharedItem(item);
    if (root() && root()->childCount() == 0)
        delete root();
    resizeColumns();
}

QList<std::pair<QTreeWidgetItem*, KSharedFolderMe*>> WChooseSharedFolders::folderEntries() const
{
    QList<std::pair<QTreeWidgetItem*, KSharedFolderMe*>> entries;
    QTreeWidgetItem* all = root();
    for (int i = 0; all && i < all->childCount(); ++i) {
        QTreeWidgetItem* entry = all->child(i);
        KSharedFolderMe* folder = myFolder(entry->data(0, Qt::UserRole).toInt());
        ASSERT_LOG(folder);
        if (folder)
            entries.append({entry, folder});
    }
    return entries;
}

void WChooseSharedFolders::checkFromGroup(KGroup* group)
{
    // Remembered for updateSharedItem. With a null group, only folders shared with all groups are
    // ticked. No signal is emitted, so showing a group does not pass for a change by the user.
    m_shownGroup = group;
    for (const auto& [entry, folder] : folderEntries())
        entry->setCheckState(0, reaches(folder, group) ? Qt::Checked : Qt::Unchecked);
}

void WChooseSharedFolders::toggleItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // A partial root is not Checked, so a first click on it ticks every folder and the next
    // unticks them all, each with a single signal.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    emit sharedFoldersChanged();
}

void WChooseSharedFolders::changeMySharedFolders(KGroup* group)
{
    if (!group)
        return;
    for (const auto& [entry, folder] : folderEntries()) {
        const bool checked = entry->checkState(0) == Qt::Checked;
        if (checked == reaches(folder, group))
            continue;
        // Box and folder disagree here. A folder listed for A, with B ticked, becomes A and B; one
        // shared with all of A, B and C, with B unticked, becomes A and C. The "all groups" case
        // can only be an untick, since such a folder already reaches the group.
        QList<KGroup*> groups = folder->groups();
        if (folder->forAllGroups()) {
            // Taking one group out of "all groups": the folder keeps every other group, listed.
            groups = App->network->groups()->list();
            groups.removeAll(group);
        } else if (checked) {
            groups.append(group);
        } else {
            groups.removeAll(group);
        }
        folder->changeGroups(false, folder->forMyOtherDevices(), groups);
    }
}
