#pragma once
// Who may see one of my shared folders: all groups, my own other devices, or a selection of my
// groups. It follows the session's groups while it is shown.
#include <QList>
#include <QWidget>

class KGroup;
class QTreeWidget;
class QTreeWidgetItem;

class WGroupList : public QWidget {
    Q_OBJECT
public:
    WGroupList(const QString& text, QWidget* parent);

    void checkAll();
    void clearGroups();
    void checkMe();
    bool isAllChecked() const;
    bool isMeChecked() const;
    QTreeWidgetItem* searchGroup(int id) const;
    void checkGroup(int id);
    void checkGroups(const QList<int>& ids);
    void checkGroups(const QList<KGroup*>& groups);
    QList<int> checkedGroups() const;

    QTreeWidget* tree() const { return m_tree; }

public slots:
    void addGroup(KGroup* group);
    void updateGroup(KGroup* group);
    void removeGroup(KGroup* group);

protected:
    bool event(QEvent* event) override;

private:
    QTreeWidgetItem* top() const;
    QTreeWidgetItem* meItem() const;

    QTreeWidget* m_tree = nullptr;
};
