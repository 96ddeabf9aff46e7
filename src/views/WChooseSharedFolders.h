#pragma once
// Which of my shared folders the members of one group may see: one box per folder of this
// computer, under "All shared folders". Every toggle is announced; the group profile writes it
// back into the folders.
#include <QPointer>
#include <QWidget>

class KGroup;
class KSharedFolderMe;
class KSharedItem;
class QTreeWidget;
class QTreeWidgetItem;

class WChooseSharedFolders : public QWidget {
    Q_OBJECT
public:
    WChooseSharedFolders(KGroup* group, QWidget* parent);

    void checkFromGroup(KGroup* group);
    void changeMySharedFolders(KGroup* group);
    QTreeWidget* tree() const { return m_tree; }
    QTreeWidgetItem* itemFromSharedItem(KSharedItem* item) const;

signals:
    void sharedFoldersChanged();

public slots:
    void toggleItem(QTreeWidgetItem* item);
    void addSharedItem(KSharedItem* item);
    void updateSharedItem(KSharedItem* item);
    void removeSharedItem(KSharedItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillSharedFolders();
    void addRoot();
    void resizeColumns();
    QTreeWidgetItem* root() const;
    // The folder entries with their folders; one whose folder is gone is left out.
    QList<std::pair<QTreeWidgetItem*, KSharedFolderMe*>> folderEntries() const;

    QTreeWidget* m_tree = nullptr;
    QPointer<KGroup> m_shownGroup;
};
