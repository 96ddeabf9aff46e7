/*
 * Adapts the events, painting and keyboard moves of QListView, and leaves the work on drags, drop
 * marks and hover to WItemViewSupport. The overrides for scrolling, row changes and entering drags
 * run the base class first and the helper after it. Keyboard moves rest on nextRow and prevRow,
 * which skip hidden and unselectable rows; moveCursor chooses between them and the standard move
 * by the flow of the list.
 */
#include "views/WListView.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include "views/WItemViewSupport.h"

WListView::WListView(QWidget* parent)
    : QListView(parent)
{
    // Makes the viewport receive hover events and repaint as the pointer enters or leaves it.
    viewport()->setAttribute(Qt::WA_Hover);
}

bool WListView::viewportEvent(QEvent* event)
{
    if (WItemViewSupport::isPlainClickOnEmptySpace(this, event))
        clearSelection();
    if (event->type() == QEvent::Wheel && flow() == QListView::TopToBottom) {
        // The List mode wraps into columns that scroll sideways: a vertical wheel scrolls them.
        // The horizontal scroll bar takes a purely vertical turn as its own; one with a sideways
        // part as well it would leave to a touchpad's sideways scrolling.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int pixels = wheel->pixelDelta().y();
        const int angle = wheel->angleDelta().y();
        // A turn of (30, -120) is passed on as (0, -120). A wheel event without a vertical part
        // falls through to the base class.
        if (pixels != 0 || angle != 0) {
            QWheelEvent sideways(wheel->position(), wheel->globalPosition(), QPoint(0, pixels), QPoint(0, angle),
                                 wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            // sendEvent delivers at once, so the event can live on the stack. Returning true keeps
            // the base class from handling the same turn again.
            QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

void WListView::paintEvent(QPaintEvent* event)
{
    // The base class would draw its own indicator, so it is switched off for that call alone; the
    // saved value restores the setting and decides below whether to draw the frame.
    const bool dropIndicator = showDropIndicator();
    setDropIndicatorShown(false);
    QListView::paintEvent(event);
    setDropIndicatorShown(dropIndicator);
    if (state() != QAbstractItemView::DraggingState || !dropIndicator
        || dropIndicatorPosition() != QAbstractItemView::OnItem)
        return;
    const QModelIndex target = WItemViewSupport::dropTarget(this);
    if (target.isValid())
        WItemViewSupport::paintDropIndicator(this, visualRect(target));
}

void WListView::dragEnterEvent(QDragEnterEvent* event)
{
    QListView::dragEnterEvent(event);
    WItemViewSupport::acceptDragIfModelTakes(this, event);
}

void WListView::startDrag(Qt::DropActions supportedActions)
{
    WItemViewSupport::startDrag(this, selectedIndexes(), supportedActions);
}

void WListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Scrolling moves other items under a resting pointer without any mouse event.
    WItemViewSupport::refreshHover(this);
}

void WListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    WItemViewSupport::refreshHover(this);
}

void WListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    // The model still holds the rows at this moment; they go only after this slot has returned.
    WItemViewSupport::refreshHover(this);
}

bool WListView::isSelectable(int row) const
{
    // An invalid index has no flags, so a row outside the model counts as not selectable.
    return (rowIndex(row).flags() & Qt::ItemIsSelectable) && !isRowHidden(row);
}

QModelIndex WListView::rowIndex(int row) const
{
    return model() && row >= 0 ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

int WListView::nextRow(int row) const
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // With 5 rows of which 1 and 3 are selectable, a start of -1 gives 1, 1 gives 3, and 3 falls
    // back to row 4, which itself is not tested.
    for (int r = row + 1; r < rows; ++r)
        if (isSelectable(r))
            return r;
    return rows - 1;
}

int WListView::prevRow(int row) const
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // With the same 5 rows, a start of -1 begins at row 4 and gives 3, 3 gives 1, and 1 gives -1,
    // which rowIndex turns into an invalid index.
    for (int r = (row < 0 ? rows : row) - 1; r >= 0; --r)
        if (isSelectable(r))
            return r;
    return -1;
}

QModelIndex WListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Without a current item this is -1, which makes nextRow search from the first row and prevRow
    // from the end.
    const int current = currentIndex().row();
    const bool columns = flow() == QListView::TopToBottom;
    // The standard move, or `fallback` when it stays where it is.
    const auto standard = [&](CursorAction action, int fallback) {
        const QModelIndex moved = QListView::moveCursor(action, modifiers);
        return moved == currentIndex() && fallback >= -1 ? rowIndex(fallback) : moved;
    };
    // Lies below -1 because -1 is a real result of prevRow; with NONE an unmoved index is returned
    // as it is.
    constexpr int NONE = -2;
    // Along the flow the arrow keys step row by row; across it they use the standard move. When
    // Down or Right cannot move across, the last selectable row is taken, which reaches a shorter
    // last line or column.
    switch (cursorAction) {
    case MoveUp:
        return columns ? rowIndex(prevRow(current)) : standard(MoveUp, NONE);
    case MoveDown:
        return columns ? rowIndex(nextRow(current)) : standard(MoveDown, prevRow(-1));
    case MoveLeft:
        return columns ? standard(MoveLeft, NONE) : rowIndex(prevRow(current));
    case MoveRight:
        return columns ? standard(MoveRight, prevRow(-1)) : rowIndex(nextRow(current));
    case MovePageUp:
        // In columns the page keys move sideways by a column; where that leads nowhere, they go to
        // the first or last selectable row.
        return standard(columns ? MoveLeft : MovePageUp, nextRow(-1));
    case MovePageDown:
        return standard(columns ? MoveRight : MovePageDown, prevRow(-1));
    case MoveHome:
        return rowIndex(nextRow(-1));
    case MoveEnd:
        return rowIndex(prevRow(-1));
    case MoveNext:
        return rowIndex(nextRow(current));
    case MovePrevious:
        return rowIndex(prevRow(current));
    }
    return currentIndex();
}
