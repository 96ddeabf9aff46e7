/*
 * Shows a list of suggestions under an input widget and reports the one chosen. Changes in the
 * model's rows call complete(), which shows or hides the popup, and showPopup() fits it to the
 * screen. While open, the popup receives the keys; eventFilter() passes them to popupKeyPress(),
 * which handles moving and choosing and forwards the rest to the widget so that typing continues.
 * A click or key choice ends in _q_complete(), whose activated signal also hides the popup. The
 * owner keeps the model's contents up to date; nothing is filtered here.
 */
#include "utils/Completer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>

Completer::Completer(QObject* parent)
    : QObject(parent)
{
    // A plain list: a suggestion wider than the field scrolls into view.
    setPopup(new QListView);
}

Completer::~Completer()
{
    // Cleared first so that events raised while the popup is destroyed are not forwarded to the
    // widget. The popup is a window without a parent, so nothing else would delete it.
    m_widget = nullptr;
    delete m_popup;
}

void Completer::setWidget(QWidget* widget)
{
    if (m_widget == widget)
        return;
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_widget = widget;
    if (m_widget)
        m_widget->installEventFilter(this);
    // A popup left open would still be placed for the previous widget.
    m_popup->hide();
    m_popup->setFocusProxy(m_widget);
}

QWidget* Completer::widget() const
{
    return m_widget;
}

// Takes ownership of the popup and deletes a different earlier one. setModel() also calls this
// with the current popup to attach the new model, so each step must bear repeating: old
// connections are dropped before clicked is connected again.
void Completer::setPopup(QListView* popup)
{
    Q_ASSERT(popup);
    if (m_popup) {
        if (m_popup->selectionModel())
            disconnect(m_popup->selectionModel(), nullptr, this, nullptr);
        disconnect(m_popup, nullptr, this, nullptr);
        if (m_popup != popup)
            delete m_popup;
    }
    if (popup->model() != m_model)
        popup->setModel(m_model);
    popup->hide();

    // setFocusPolicy() on a widget with a focus proxy is passed on to the proxy. The input widget
    // may already be that proxy and would end up with NoFocus, so its policy is saved and put
    // back.
    const Qt::FocusPolicy widgetPolicy = m_widget ? m_widget->focusPolicy() : Qt::NoFocus;
    popup->setParent(nullptr, Qt::Popup);
    popup->setFocusPolicy(Qt::NoFocus);
    if (m_widget)
        m_widget->setFocusPolicy(widgetPolicy);
    popup->setFocusProxy(m_widget);
    popup->installEventFilter(this);
    popup->setModelColumn(m_column);

    connect(popup, &QAbstractItemView::clicked, this, &Completer::_q_complete);
    // This connection starts at the completer, so the disconnect calls above do not remove it;
    // UniqueConnection prevents a second one when the same popup is set again.
    connect(this, &Completer::activated, popup, &QWidget::hide, Qt::UniqueConnection);
    m_popup = popup;
}

QListView* Completer::popup() const
{
    return m_popup;
}

void Completer::setModel(QStringListModel* model)
{
    QStringListModel* previous = m_model;
    if (previous)
        disconnect(previous, nullptr, this, nullptr);
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &Completer::_q_autoResizePopup);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &Completer::_q_autoResizePopup);
        connect(model, &QAbstractItemModel::modelReset, this, [this] { complete(); });
        // Removing the last row makes complete() hide the popup, which resizing alone would not
        // do.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { complete(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { complete(); });
    }
    m_model = model;
    // m_model must be set by now, since setPopup() reads it to attach the view.
    setPopup(m_popup);
    if (m_model && m_model->rowCount() > 0)
        m_popup->setCurrentIndex(rowIndex(0));
    // Deleted last, once the view has moved to the new model, and only if this object is its
    // parent; other models stay with their owner.
    if (previous && previous != model && previous->parent() == this)
        delete previous;
}

QStringListModel* Completer::model() const
{
    return m_model;
}

int Completer::completionCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

void Completer::setCompletionColumn(int column)
{
    if (m_column == column)
        return;
    m_column = column;
    m_popup->setModelColumn(column);
}

int Completer::completionColumn() const
{
    return m_column;
}

void Completer::setMaxVisibleItems(int count)
{
    if (count < 0) {
        qWarning("Completer::setMaxVisibleItems: Invalid max visible items (%d) must be >= 0", count);
        return;
    }
    m_maxVisibleItems = count;
}

int Completer::maxVisibleItems() const
{
    return m_maxVisibleItems;
}

void Completer::complete(const QRect& rect)
{
    if (completionCount() > 0) {
        showPopup(rect);
        // Remembered so that _q_autoResizePopup() can place the open popup again when the number
        // of rows changes.
        m_popupRect = rect;
    } else {
        m_popup->hide();
    }
}

void Completer::_q_complete(QModelIndex index)
{
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEnabled))
        return;
    // The click may fall in another column; the text comes from the completion column of the same
    // row.
    const QModelIndex cell = index.sibling(index.row(), m_column);
    emit activated(m_model->data(cell, Qt::DisplayRole).toString());
}

void Completer::_q_autoResizePopup()
{
    if (m_popup->isVisible())
        showPopup(m_popupRect);
}

void Completer::setCurrentIndex(QModelIndex index, bool select)
{
    QItemSelectionModel* selection = m_popup->selectionModel();
    // Without select, the current row moves but the selection stays as it is. An invalid index
    // with select clears both, and the list scrolls back to the top.
    if (!select) {
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else if (!index.isValid()) {
        selection->clear();
    } else {
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid())
        m_popup->scrollToTop();
    else
        m_popup->scrollTo(current, QAbstractItemView::PositionAtTop);
}

QModelIndex Completer::rowIndex(int row) const
{
    return m_model->index(row, m_column);
}

void Completer::showPopup(const QRect& rect)
{
    if (!m_widget)
        return;
    const int rows = m_model->rowCount();
    // Three rows of 20 pixels under a limit of 7 give 20 * 3 + 6 = 66 pixels; further rows are
    // reached by scrolling.
    int height = m_popup->sizeHintForRow(0) * qMin(m_maxVisibleItems, rows) + 6;
    if (const QScrollBar* bar = m_popup->horizontalScrollBar(); bar && bar->isVisible())
        height += bar->sizeHint().height();
    height = qMax(height, m_popup->minimumHeight());

    QPoint pos;
    int width = 0;
    int referenceHeight = 0;
    if (rect.isValid()) {
        referenceHeight = rect.height();
        width = rect.width();
        pos = m_widget->mapToGlobal(m_widget->layoutDirection() == Qt::RightToLeft ? rect.bottomRight() : rect.bottomLeft());
    } else {
        referenceHeight = m_widget->height();
        width = m_widget->width();
        // The popup overlaps the widget's lower edge by two pixels; the + 2 terms below allow for
        // this when it opens upwards.
        pos = m_widget->mapToGlobal(QPoint(0, m_widget->height() - 2));
    }

    const QRect screen = m_widget->window()->screen()->availableGeometry();
    // Width is capped before the position is shifted, so the popup fits between both edges. On a
    // screen from 0 with width 1920, x = 1800 and width 300 move to x = 1620.
    width = qMin(width, screen.width());
    if (pos.x() + width > screen.x() + screen.width())
        pos.setX(screen.x() + screen.width() - width);
    if (pos.x() < screen.x())
        pos.setX(screen.x());

    const int roomAbove = pos.y() - referenceHeight - screen.top() + 2;
    const int roomBelow = screen.bottom() - pos.y();
    // Opens upwards only when the space below is too small and there is more above. With y = 1000,
    // a field 30 high and a screen from 0 to 1079, 79 pixels remain below and 972 above; a popup
    // 200 high moves to y = 772 and ends at 972, the field's top. If neither side suffices, the
    // height is cut to the larger one.
    if (height > roomBelow) {
        height = qMin(qMax(roomAbove, roomBelow), height);
        if (roomAbove > roomBelow)
            pos.setY(pos.y() - height - referenceHeight + 2);
    }
    m_popup->setGeometry(pos.x(), pos.y(), width, height);
    if (!m_popup->isVisible())
        m_popup->show();
}

bool Completer::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_widget) {
        // Hiding the focus loss from the widget lets it go on behaving as the active field while
        // the popup is open. popupKeyPress() suspends this while it forwards a key.
        return event->type() == QEvent::FocusOut && m_swallowFocusOut && m_popup->isVisible();
    }
    if (object != m_popup)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return popupKeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
        // The popup grabs the mouse: a press outside it closes it and goes no further.
        if (!m_popup->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            m_popup->hide();
            return true;
        }
        return false;
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:
        // Input-method text and shortcut checks arrive at the popup but concern the field being
        // edited.
        if (m_widget)
            QCoreApplication::sendEvent(m_widget, event);
        return false;
    default:
        return false;
    }
}

// Works in three stages: keys that move or choose in the list, then the input widget, then closing
// keys the widget did not accept. Returning false leaves the key to the list view; true ends its
// handling.
bool Completer::popupKeyPress(QKeyEvent* event)
{
    const QModelIndex current = m_popup->currentIndex();
    const int key = event->key();
    const int rows = m_model ? m_model->rowCount() : 0;
    const bool upOrDown = key == Qt::Key_Up || key == Qt::Key_Down;

    // A row can be current without being selected; the first arrow press then selects that row
    // instead of skipping it.
    if (upOrDown && m_popup->selectionModel()->selectedIndexes().isEmpty() && current.isValid()) {
        setCurrentIndex(current);
        return true;
    }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a current row the key goes on to the widget, so Return can still act on the
        // typed text.
        if (m_popup->isVisible() && current.isValid()) {
            _q_complete(current);
            return true;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Ctrl+Home and Ctrl+End move in the list; without Ctrl they move the cursor in the text
        // field.
        if (event->modifiers() & Qt::ControlModifier)
            return false;
        break;
    case Qt::Key_Up:
        // With no current row, Up starts at the last row and Down at the first. At either end the
        // selection stays put and does not wrap.
        if (!current.isValid())
            setCurrentIndex(rowIndex(rows - 1));
        else if (current.row() > 0)
            setCurrentIndex(rowIndex(current.row() - 1));
        return true;
    case Qt::Key_Down:
        if (!current.isValid())
            setCurrentIndex(rowIndex(0));
        else if (current.row() < rows - 1)
            setCurrentIndex(rowIndex(current.row() + 1));
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return false;
    default:
        break;
    }

    // Typing goes on in the input widget; the popup follows what the owner then suggests.
    m_swallowFocusOut = false;
    // Calling event() directly bypasses the widget's event filters. With the flag lowered, a focus
    // loss caused by this key reaches the widget as usual.
    if (m_widget)
        static_cast<QObject*>(m_widget)->event(event);
    m_swallowFocusOut = true;
    if (!m_widget || event->isAccepted() || !m_popup->isVisible()) {
        // The key may have moved the focus elsewhere, and the popup should not outlive the field's
        // focus.
        if (m_widget && !m_widget->hasFocus())
            m_popup->hide();
        if (event->isAccepted())
            return true;
    }

    if (event->matches(QKeySequence::Cancel)) {
        m_popup->hide();
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        m_popup->hide();
        if (current.isValid())
            _q_complete(current);
        break;
    case Qt::Key_F4:
        if (event->modifiers() & Qt::AltModifier)
            m_popup->hide();
        break;
    case Qt::Key_Backtab:
        m_popup->hide();
        break;
    default:
        break;
    }
    // Even an unused key ends here, since the list view would otherwise take it for its own
    // keyboard search.
    return true;
}
