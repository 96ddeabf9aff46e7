/*
 * Gives item views a shared handling of clicks, drags, drop marks and hover. The functions keep no
 * state of their own and work on the view they are given. Pointer positions go from global
 * coordinates to those of the viewport, which indexAt() expects.
 */
#include "views/WItemViewSupport.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "KMain.h"
#include "KStyle.h"
#include "views/WView.h"

bool WItemViewSupport::isPlainClickOnEmptySpace(QAbstractItemView* view, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // buttons() holds all buttons now down, so a left press while another one is held does not
    // count.
    if (mouse->buttons() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
        return false;
    const QPoint at = view->viewport()->mapFromGlobal(mouse->globalPosition().toPoint());
    return !view->indexAt(at).isValid();
}

void WItemViewSupport::acceptDragIfModelTakes(QAbstractItemView* view, QDragEnterEvent* event)
{
    // A drag that was already refused stays refused. Row and column -1 ask about the view as a
    // whole, not about a place in it.
    if (!event->isAccepted() || !view->model())
        return;
    // Asked with IgnoreAction, the program's models only tell whether they would take the data.
    event->setAccepted(view->model()->dropMimeData(event->mimeData(), Qt::IgnoreAction, -1, -1, QModelIndex()));
}

void WItemViewSupport::startDrag(QAbstractItemView* view, const QModelIndexList& selected, Qt::DropActions actions)
{
    QModelIndexList indexes;
    for (const QModelIndex& index : selected)
        if (index.flags() & Qt::ItemIsDragEnabled)
            indexes << index;
    if (indexes.isEmpty())
        return;
    QMimeData* data = view->model()->mimeData(indexes);
    if (!data)
        return;
    const QPixmap picture = WView::dragPixmapFromIndexes(indexes, view);
    auto* drag = new QDrag(view);
    drag->setPixmap(picture);
    drag->setMimeData(data);
    // The hot spot is in device-independent pixels: a 200 x 100 pixmap with ratio 2 counts as 100
    // x 50 and gets (50, 46).
    const QSize size = picture.deviceIndependentSize().toSize();
    drag->setHotSpot(QPoint(size.width() / 2, size.height() - 4));
    drag->exec(actions, Qt::MoveAction);
}

QModelIndex WItemViewSupport::dropTarget(QAbstractItemView* view)
{
    const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(QCursor::pos()));
    return index.isValid() && (index.flags() & Qt::ItemIsDropEnabled) ? index : QModelIndex();
}

// Must run inside the view's paint event, since Qt lets a widget be painted only there.
void WItemViewSupport::paintDropIndicator(QAbstractItemView* view, const QRect& rect)
{
    QPainter painter(view->viewport());
    QStyleOption option;
    // initFrom() fills in the view's own rectangle, so the target's has to be set after it.
    option.initFrom(view);
    option.rect = rect;
    KStyle::drawDropIndicator(&painter, &option);
}

void WItemViewSupport::refreshHover(QAbstractItemView* view)
{
    App->postHoverMove(view->viewport());
}
