#pragma once
// The folders page: the shared folders of the whole network, of a user set or group, or of one
// contact, and the results of searches, in a generic item view under a toolbar whose first entry
// is the search field.
#include "views/WPageTab.h"

class KItemModel;
class QAction;
class WLineEdit;
class WToolBar;
class WView;

class WFolders : public WPageTab {
    Q_OBJECT
public:
    // What browsing one contact's shares and searching need from the sharing part of the client;
    // it plugs its models and its search in here. Without them those paths show an empty view
    // and Return in the search field does nothing.
    struct Sharing {
        KItemModel* (*sharedItemModel)(QObject* parent) = nullptr;
        KItemModel* (*searchModel)(QObject* parent) = nullptr;
        // Starts a search of `text` in the place `path` names; the new search's path.
        QString (*search)(const QString& text, const QString& path) = nullptr;
        // The text of the search a "search://" path names, and the place it searched; empty when
        // there is no such search.
        QString (*searchText)(const QString& searchPath) = nullptr;
        QString (*searchLocation)(const QString& searchPath) = nullptr;
    };
    static void setSharing(const Sharing& sharing);

    explicit WFolders(QWidget* parent);

    WView* view() const { return m_view; }
    WLineEdit* searchField() const { return m_search; }
    WToolBar* toolBar() const { return m_toolBar; }

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    void startSearch();
    void updateActions();
    void searchEditingInvalid();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WView* m_view;
    WLineEdit* m_search;
    WToolBar* m_toolBar;
    QAction* m_separator;
};
