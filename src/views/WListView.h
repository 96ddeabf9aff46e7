#pragma once
// The program's list view (list and icon modes): hover that stays right after scrolling, a click
// on empty space that clears the selection, its own drop frame, drags with the program's
// picture, keys that skip rows that cannot be selected, and a vertical wheel that scrolls a
// column-wise list sideways.
#include <QListView>

class WListView : public QListView {
    Q_OBJECT
public:
    explicit WListView(QWidget* parent);

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

protected slots:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    bool isSelectable(int row) const;
    // The first selectable row after `row`, else the last row; -1 without rows.
    int nextRow(int row) const;
    // The last selectable row before `row` (before the end when negative); -1 when none.
    int prevRow(int row) const;
    QModelIndex rowIndex(int row) const;
};
