#include "KViewDelegate.h"

#include <QLineEdit>

#include "KValidator.h"

KViewDelegate::KViewDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

bool KViewDelegate::isIconMode(const QSize& decoration)
{
    return decoration == QSize(32, 32) || decoration == QSize(81, 81);
}

int KViewDelegate::nameGap(const QSize& decoration)
{
    return decoration.height() == 32 ? 2 : 8;
}

QSize KViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize decoration = option.decorationSize;
    if (!isIconMode(decoration))
        return QStyledItemDelegate::sizeHint(option, index);
    const int lines = 2 * option.fontMetrics.lineSpacing();
    return QSize(qMax(decoration.width() + 4, MIN_ICON_CELL_WIDTH),
                 decoration.height() + nameGap(decoration) + 2 + lines);
}

QWidget* KViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setFrame(true);
    return editor;
}

void KViewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (option.decorationPosition != QStyleOptionViewItem::Top) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // Long names get an editor wider than the cell, so that the whole name can be seen.
    const QSize hint = editor->sizeHint();
    int width = hint.width();
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        width = edit->fontMetrics().horizontalAdvance(index.data(Qt::EditRole).toString()) + 4;
    const QRect& cell = option.rect;
    const int left = qMax(cell.left(), (cell.left() + cell.right()) / 2 - width / 2);
    const int top = cell.top() + option.decorationSize.height() + nameGap(option.decorationSize);
    editor->setGeometry(left, top, width, hint.height());
}

bool KViewDelegate::eventFilter(QObject* object, QEvent* event)
{
    // A refused name is not committed: the editor stays open for the user to mend it.
    if (!KValidator::refusalOnEnter(object, event).isEmpty())
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}
