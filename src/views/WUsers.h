#pragma once
// The users page: the users of one group or fixed user set in a generic item view, filtered by
// two entries of its "Display" menu (unconnected contacts, invited users), remembered per set.
#include "views/WPageTab.h"

class KItemModel;
class QAction;
class QStyledItemDelegate;
class WToolBar;
class WView;

class WUsers : public WPageTab {
    Q_OBJECT
public:
    // The user list model and its delegate come from the models part of the client; until it
    // plugs them in, the page shows an empty list.
    struct UserModels {
        KItemModel* (*model)(QObject* parent) = nullptr;
        QStyledItemDelegate* (*delegate)(QObject* parent) = nullptr;
    };
    static void setUserModels(const UserModels& models);
    // The per-account key of a set's filter.
    static QString filterKey(int setId);

    explicit WUsers(QWidget* parent);

    WView* view() const { return m_view; }
    QAction* showUnconnected() const { return m_unconnected; }
    QAction* showInvited() const { return m_invited; }
    int setId() const { return m_setId; }
    QString pattern() const;

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    void updateFilter();
    void updateActions();

private:
    WToolBar* m_toolBar;
    WView* m_view;
    QAction* m_separator;
    QAction* m_unconnected;
    QAction* m_invited;
    int m_setId = 0;
};
