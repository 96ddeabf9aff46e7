/*
 * Extends the stock tree view by letting QTreeView do the work and adding a step before or after
 * it. Painting runs in three layers: the base view with its own drop mark switched off, then faint
 * column lines, then a frame around the drop target. Whatever moves rows under a resting pointer
 * ends by refreshing the hover. Selection is adjusted on the way in, for clicks and rubber bands,
 * and once more when a branch collapses.
 */
#include "views/WTreeView.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

#include "views/WItemViewSupport.h"

WTreeView::WTreeView(QWidget* parent)
    : QTreeView(parent)
{
    viewport()->setAttribute(Qt::WA_Hover);
    connect(this, &QTreeView::collapsed, this, &WTreeView::deselectAllChildren);
}

bool WTreeView::viewportEvent(QEvent* event)
{
    // Cleared before the base class handles the event, so the base starts from an empty selection.
    // Single selection views keep their row.
    if (selectionMode() != QAbstractItemView::SingleSelection && WItemViewSupport::isPlainClickOnEmptySpace(this, event))
        clearSelection();
    return QTreeView::viewportEvent(event);
}

void WTreeView::paintEvent(QPaintEvent* event)
{
    // The flag is off only while the base paints, so it draws no mark of its own. The saved value
    // is put back and also decides below whether the frame is drawn.
    const bool dropIndicator = showDropIndicator();
    setDropIndicatorShown(false);
    QTreeView::paintEvent(event);
    setDropIndicatorShown(dropIndicator);

    {
        // The block ends this painter before the drop frame is drawn, since a widget takes one
        // active painter at a time.
        QPainter painter(viewport());
        QColor line = painter.pen().color();
        line.setAlphaF(0.05f);
        // Filled as one-pixel columns of the part repainted, a piece at a time: the raster engine
        // hands a translucent fill taller than that to its thread pool, and waking the pool for a
        // one-pixel column costs a hundred times the fill.
        constexpr int PIECE = 64;
        const QRect repainted = event->rect();
        const QHeaderView* columns = header();
        for (int section = 0; section < columns->count(); ++section) {
            if (columns->isSectionHidden(section))
                continue;
            // The last pixel of the section in viewport coordinates: at position 100 and 50 wide,
            // x is 149.
            const int x = columns->sectionViewportPosition(section) + columns->sectionSize(section) - 1;
            if (x < repainted.left() || x > repainted.right())
                continue;
            // With rows 0 to 149 to repaint, the pieces start at 0, 64 and 128 and are 64, 64 and
            // 22 high.
            for (int y = repainted.top(); y <= repainted.bottom(); y += PIECE)
                painter.fillRect(QRect(x, y, 1, qMin(PIECE, repainted.bottom() + 1 - y)), line);
        }
    }

    if (state() != QAbstractItemView::DraggingState || !dropIndicator
        || dropIndicatorPosition() != QAbstractItemView::OnItem)
        return;
    const QModelIndex target = WItemViewSupport::dropTarget(this);
    if (!target.isValid())
        return;
    // The whole visible row: from its cell in the first visible column to the one in the last.
    const QHeaderView* columns = header();
    // Columns can be dragged into another order, so the ends are found by visual position. With
    // logical columns shown as 2, 0, 1 and 1 hidden, first is 2 and last is 0.
    int first = -1;
    int last = -1;
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int section = columns->logicalIndex(visual);
        if (columns->isSectionHidden(section))
            continue;
        if (first < 0)
            first = section;
        last = section;
    }
    const QRect row = visualRect(target.siblingAtColumn(first)).united(visualRect(target.siblingAtColumn(last)));
    WItemViewSupport::paintDropIndicator(this, row);
}

void WTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    QTreeView::dragEnterEvent(event);
    WItemViewSupport::acceptDragIfModelTakes(this, event);
}

void WTreeView::startDrag(Qt::DropActions supportedActions)
{
    WItemViewSupport::startDrag(this, selectedIndexes(), supportedActions);
}

void WTreeView::scrollContentsBy(int dx, int dy)
{
    if (model() && model()->rowCount(rootIndex()) == 0)
        viewport()->update();
    QTreeView::scrollContentsBy(dx, dy);
    // After the base has scrolled, another row may lie under a pointer that never moved.
    WItemViewSupport::refreshHover(this);
}

void WTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QTreeView::rowsInserted(parent, start, end);
    WItemViewSupport::refreshHover(this);
}

void WTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
    WItemViewSupport::refreshHover(this);
}

void WTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    QRect band = rect;
    if (selectionMode() == QAbstractItemView::ExtendedSelection && selectionModel() && !rect.isNull()) {
        // A rubber band selects the rows it spans, wherever the pointer is across the columns.
        const int x = (columnViewportPosition(0) + columnWidth(0)) / 2;
        band.setLeft(x);
        band.setRight(x);
    }
    QTreeView::setSelection(band, command);
}

// Works down the branch one level at a time, with one range per parent: 3 rows of 4 columns go
// from cell (0, 0) to (2, 3). The row passed in keeps its own selection, and nested branches are
// entered whether expanded or not.
void WTreeView::deselectAllChildren(const QModelIndex& index)
{
    const QAbstractItemModel* items = model();
    if (!items || !selectionModel())
        return;
    const int rows = items->rowCount(index);
    const int columns = items->columnCount(index);
    if (rows <= 0 || columns <= 0)
        return;
    selectionModel()->select(QItemSelection(items->index(0, 0, index), items->index(rows - 1, columns - 1, index)),
                             QItemSelectionModel::Deselect);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = items->index(row, 0, index);
        if (items->rowCount(child) > 0)
            deselectAllChildren(child);
    }
}
