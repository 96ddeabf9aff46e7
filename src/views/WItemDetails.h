#pragma once
// The band under an item view that describes what the view shows: with nothing selected the list
// itself (its picture and title), with one row selected that row (picture, name and star rating),
// with several rows the selection (a count). It reads everything from the view's model through
// item roles and writes the rating and the picture back through setData.
#include <QTimer>
#include <QWidget>

class QAbstractItemView;
class QImage;
class WLabel;
class WLabelMovie;
class WRating;

class WItemDetails : public QWidget {
    Q_OBJECT
public:
    // The view must already have its model and selection model; the panel follows them for its
    // whole life and goes before them.
    WItemDetails(QAbstractItemView* view, QWidget* parent);

    QSize sizeHint() const override;

public slots:
    // Refreshes everything at once.
    void updateDetailsFromView();
    void checkData(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void checkRootData(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void checkInsertRemove();
    void changeRating(int rating);
    void changeThumbnail(const QImage& image);
    void resetThumbnail();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The column-0 index of the one selected row; invalid unless exactly one row is selected.
    QModelIndex singleSelection() const;
    int selectedRows() const;
    bool holdsUsers() const;
    void setThumbnail();
    void setTitle();
    void setRating();
    void showPicture(const QModelIndex& index);

    QAbstractItemView* m_view;
    QTimer m_refresh;
    QTimer m_quickRefresh;
    WLabelMovie* m_picture;
    WRating* m_rating;
    WLabel* m_title;
};
