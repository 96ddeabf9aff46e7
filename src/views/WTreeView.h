#pragma once
// The program's tree view: hover that stays right after scrolling, a click on empty space that
// clears the selection, its own drop frame around the whole row under the pointer, drags with
// the program's picture, thin column separators, no selected rows left inside a collapsed
// branch, and a rubber band that selects whole rows.
#include <QTreeView>

class WTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit WTreeView(QWidget* parent);

public slots:
    void deselectAllChildren(const QModelIndex& index);

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void scrollContentsBy(int dx, int dy) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

protected slots:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
};
