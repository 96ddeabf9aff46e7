#pragma once
// The band under an item view that describes what the view shows: with nothing selected the list
// itself (its picture and title), with one row selected that row (picture, name and star rating),
// with several rows the selection (a count and the total size), under them up to three pages
// of details (the transfer, the item's custom page, its system facts). It reads everything from the view's model through
// item roles and writes the rating and the picture back through setData.
#include <QTimer>
#include <QWidget>

class QAbstractItemModel;
class QAbstractItemView;
class QImage;
class QLabel;
class QTextBrowser;
class QUrl;
class WItemDetailsMain;
class WItemDetailsProgress;
class WLabel;
class WLabelMovie;
class WRating;
class WStackedPage;

class WItemDetails : public QWidget {
    Q_OBJECT
public:
    // The view must already have its model and selection model; the panel follows them for its
    // whole life and goes before them.
    WItemDetails(QAbstractItemView* view, QWidget* parent);

    enum EPage { PAGE_MAIN = 0, PAGE_TRAFFIC = 1, PAGE_CUSTOM = 2, PAGE_SYSTEM = 3 };
    // Row forms of the tables: the left half, the right half, or the whole width.
    enum EFieldForm { FIELD_LEFT = 0, FIELD_RIGHT = 1, FIELD_WHOLE = 2 };

    QSize sizeHint() const override;
    WStackedPage* pages() const { return m_pages; }
    WItemDetailsMain* mainPage() const { return m_main; }
    WItemDetailsProgress* trafficPage() const { return m_traffic; }
    QTextBrowser* customPage() const { return m_custom; }
    QLabel* systemPage() const { return m_system; }
    // The waits before a refresh: after a selection change, after a change of what is shown.
    const QTimer* refreshTimer() const { return &m_refresh; }
    const QTimer* quickRefreshTimer() const { return &m_quickRefresh; }
    // One row of a table: the label is ours, the value is escaped.
    QString fieldHtml(const QString& label, const QString& value, int form) const;

public slots:
    // Refreshes everything at once.
    void updateDetailsFromView();
    void checkData(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void checkRootData(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void checkInsertRemove();
    void changeRating(int rating);
    void changeThumbnail(const QImage& image);
    void resetThumbnail();
    // Only allowed links leave the program.
    void goToUrl(const QUrl& url);
    // The next enabled page after the shown one slides in; false when there is none.
    bool goToNextPage();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The column-0 index of the one selected row; invalid unless exactly one row is selected.
    QModelIndex singleSelection() const;
    int selectedRows() const;
    bool holdsUsers() const;
    void setThumbnail();
    void setTitle();
    void setRating();
    void showPicture(const QModelIndex& index);
    void setMainPage();
    void setTrafficPage();
    void setCustomPage();
    void setSystemPage();
    void enablePage(QWidget* page, bool enabled);
    QAbstractItemModel* sourceModel() const;
    int systemRowsHeight() const;

    QAbstractItemView* m_view;
    QTimer m_refresh;
    QTimer m_quickRefresh;
    WLabelMovie* m_picture;
    WRating* m_rating;
    WLabel* m_title;
    WStackedPage* m_pages;
    WItemDetailsMain* m_main;
    WItemDetailsProgress* m_traffic;
    QTextBrowser* m_custom;
    QLabel* m_system;
    QWidget* m_chosen = nullptr;
    QString m_customHtml;
    int m_systemRowsHeight = 0;
};
