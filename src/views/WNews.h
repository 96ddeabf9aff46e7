#pragma once
// The news page: the service's news items one under the other, each a title that folds and
// unfolds its content; label items as plain lines.
#include <QFrame>
#include <QUrl>

#include "KNewsFeed.h"
#include "views/WPageTab.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class WProgress;

class WNewsItemWidget : public QFrame {
    Q_OBJECT
public:
    WNewsItemWidget(const NewsItem& item, QWidget* parent);

    QPushButton* titleButton() const { return m_title; }
    QLabel* contentLabel() const { return m_content; }

signals:
    void linkActivated(const QUrl& url);

public slots:
    void titleClicked();

private:
    NewsItem m_item;
    QPushButton* m_title;
    QLabel* m_content;
};

class WNews : public WPageTab {
    Q_OBJECT
public:
    explicit WNews(QWidget* parent);

    KNewsFeed* feed() const { return m_feed; }
    bool isLoading() const { return m_loading; }
    WProgress* progress() const { return m_progress; }
    QVBoxLayout* itemLayout() const { return m_items; }

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    void reload();
    void displayError(bool silent);
    // Only links of the allow-list leave the program: http and https to the browser, "website"
    // to the service's page of that name, the product's own links to its own handler.
    void openLink(const QUrl& url);

signals:
    void loaded();

private:
    void showItems(const QList<NewsItem>& items);
    void loadFailed(const QString& reason);
    void clearItems();

    KNewsFeed* m_feed;
    QVBoxLayout* m_items;
    WProgress* m_progress;
    bool m_loading = false;
};
