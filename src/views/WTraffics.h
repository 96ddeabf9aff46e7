#pragma once
// The transfers page: every transfer of the session as a tree under fixed root rows, filtered by
// progress class, sorted by any column, with the details of the selection and the actions the
// transfers model offers for it in the toolbar and the context menu.
#include <QList>
#include <QModelIndex>
#include <QVariant>

#include "views/WPageTab.h"

class KNetworkTraffic;
class KTrafficItemModel;
class KTrafficItemProxyModel;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class WItemDetails;
class WToolBar;
class WTreeView;

class WTraffics : public WPageTab {
    Q_OBJECT
public:
    // Selection size from which the proxy stops sorting and filtering as rows change.
    static constexpr int STATIC_SELECTION = 5;
    static constexpr int ACTIONS_DELAY_MS = 400;

    explicit WTraffics(QWidget* parent);

    WTreeView* view() const { return m_view; }
    KTrafficItemModel* model() const { return m_model; }
    KTrafficItemProxyModel* proxy() const { return m_proxy; }
    QAction* displayAction() const { return m_display; }
    QList<QAction*> filterActions() const;
    // The actions offered now for the selection, as the toolbar shows them.
    QList<QAction*> selectionActions() const { return m_selectionActions; }
    // The context menu for a position of the view's viewport, built but not shown; owned by the page.
    QMenu* contextMenu(const QPoint& position);

public slots:
    void setPath(const QString& path, const QVariant& data) override;
    void onSelectionChanged();
    void updateSelectionActions(const QModelIndex& index = QModelIndex());
    void activateSelection();
    void execAction(int id);
    void callContextMenu(const QPoint& position);
    void setNextFilter();
    void changeFilter(QAction* action);
    void changeSortOrder(QAction* action);
    void changeSortColumn(QAction* action);
    void deleteUnusedTraffics();
    void saveState();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QModelIndex> selectedRows() const;
    void restoreState();
    // First use, until the user sizes or moves a column: each value column as wide as its title
    // and its usual texts, the name column 50 average characters.
    void fitColumns();
    void onSectionsChanged();

    KNetworkTraffic* m_traffic;
    QTimer* m_actionsTimer;
    WToolBar* m_toolBar;
    QAction* m_display;
    QAction* m_separator;
    QActionGroup* m_filters;
    KTrafficItemModel* m_model;
    KTrafficItemProxyModel* m_proxy;
    WTreeView* m_view;
    WItemDetails* m_details;
    QList<QAction*> m_selectionActions;
    QMetaObject::Connection m_triggered;
    // No header state stored, and the user has not changed the columns yet.
    bool m_fitColumns = false;
    bool m_fitting = false;
};
