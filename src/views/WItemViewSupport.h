#pragma once
// What the program's list and tree views share: a plain left click on empty space clears the
// selection, drags are accepted only when the model would take them, drags carry the program's
// drag picture, the drop target is framed, and the hover highlight follows moving content.
#include <QModelIndexList>
#include <Qt>

class QAbstractItemView;
class QDragEnterEvent;
class QEvent;
class QRect;

class WItemViewSupport {
public:
    WItemViewSupport() = delete;

    // A press of the left button alone on no item of the view.
    static bool isPlainClickOnEmptySpace(QAbstractItemView* view, QEvent* event);
    // After the standard handling: keeps the drag only when the model would take its data.
    static void acceptDragIfModelTakes(QAbstractItemView* view, QDragEnterEvent* event);
    // Drags the indexes that may be dragged, with the program's picture, the pointer at its
    // bottom centre.
    static void startDrag(QAbstractItemView* view, const QModelIndexList& selected, Qt::DropActions actions);
    // The index under the pointer when a drop onto it is possible, else an invalid index.
    static QModelIndex dropTarget(QAbstractItemView* view);
    // Frames the drop target's rectangle on the viewport.
    static void paintDropIndicator(QAbstractItemView* view, const QRect& rect);
    // Posts a hover move at the pointer, so that the row now under it is highlighted.
    static void refreshHover(QAbstractItemView* view);
};
