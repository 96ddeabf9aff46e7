#pragma once
// The contacts tree: the signed-in user, the built-in sets and the groups with their users. A
// click asks the main window for the page of the row's object; the view follows the main
// window's navigation, remembers per account what is expanded and shown, filters by the search
// line, and carries out its menu, the Delete key and drops of users.
#include <QMap>
#include <QPair>
#include <QPersistentModelIndex>

#include "views/WTreeView.h"

class KGroup;
class KNetworkViewModel;
class KNetworkViewProxyModel;
class KObject;
class KUser;
class QMimeData;
class QMenu;
class QTimer;

class WNetworkView : public WTreeView {
    Q_OBJECT
public:
    WNetworkView(KNetworkViewModel* model, QWidget* parent);

    int sortingType() const;
    int nameType() const;
    bool showsUnconnected() const { return m_showUnconnected; }
    bool showsInvited() const { return m_showInvited; }
    bool showsBanned() const { return m_showBanned; }
    bool groupsUnconnected() const { return m_groupUnconnected; }
    KNetworkViewProxyModel* proxy() const { return m_proxy; }
    KNetworkViewModel* contacts() const { return m_model; }
    void setPath(const QString& path);
    // The navigation path of a row of the view.
    QString pathOf(const QModelIndex& index) const;
    QMenu* createGroupMenu(const QString& title, const QMimeData* data, bool copy, QWidget* parent) const;

signals:
    void filterCleared();
    void pathRequested(const QString& path);
    void showUnconnectedUsers(bool show);
    void showBannedUsers(bool show);
    void showInvitedUsers(bool show);

public slots:
    void sortByName();
    void sortByCreationDate();
    void sortByConnexionDate();
    void sortByStatus();
    void displayBySurname();
    void displayByBoth();
    void setShowUnconnectedUsers(bool show);
    void setShowInvitedUsers(bool show);
    void setShowBannedUsers(bool show);
    void setGroupUnconnectedUsers(bool group);
    void setFilter(const QString& text);
    void callDeleteIndexes(const QList<QModelIndex>& rows, bool ban = false);
    void banUsers(const QList<QModelIndex>& rows);
    void callContextMenu(QPoint point);
    void mySelectionChanged();
    void callMySelectionChanged();
    void indexExpandedOrCollapsed(const QModelIndex& index);
    void doAutoScroll();
    void onAcceptInvit(QList<KUser*> users, KGroup* group = nullptr);
    void onRefuseInvit(QList<KUser*> users);
    // A banned user dropped on a group: the invitation wizard for that group, searching the name.
    void onInviteUser(KGroup* group, const QString& userName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void saveSettings(const QString& key, const QVariant& value);
    QVariant setting(const QString& key, const QVariant& fallback) const;
    void setSortRole(int role);
    void setNameType(int type);
    void restoreSetExpansion(int setId);
    void restoreExpansion(const QModelIndex& index);
    void saveItemsExpanded(const QModelIndex& parent);
    void restoreItemsExpanded(const QModelIndex& parent);
    void onValidation() const;
    void runMenuEntry(qint64 data, const QModelIndex& index, KObject* object);

    KNetworkViewModel* m_model = nullptr;
    KNetworkViewProxyModel* m_proxy = nullptr;
    bool m_showUnconnected = true;
    bool m_showInvited = true;
    bool m_showBanned = false;
    bool m_groupUnconnected = false;
    QString m_filterText;
    // The rows that were open when the current filter started; they come back as they were.
    QList<QPersistentModelIndex> m_savedExpanded;
    QPoint m_pressPos;
    QTimer* m_scrollTimer = nullptr;
    // The row a drag would drop on, highlighted with the rows it holds.
    QPersistentModelIndex m_dropIndex;
    // Where the user last was on each object's pages (scheme, rest of the path), by object type
    // and id, so that an object made later at the same address inherits nothing.
    QMap<QPair<int, int>, QPair<QString, QString>> m_lastPlaces;
};
