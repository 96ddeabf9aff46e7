/*
 * Lays out the cells of the icon modes, places and guards the rename editor, and prepares what a
 * row's painting needs. The cell size and the editor position both build on nameGap, so the editor
 * opens where sizeHint left room for the name. A bad name is caught at two moments: nameInvalid
 * reacts to a single refused keystroke, and eventFilter stops Enter on a whole entry; both end in
 * showRefusal.
 */
#include "KViewDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>

#include "KItem.h"
#include "KStyle.h"
#include "KValidator.h"
#include "views/WError.h"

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
    // With 32-pixel icons the cell is max(36, 112) = 112 wide and 32 + 2 + 2 = 36 pixels high plus
    // the name lines; with 81-pixel pictures it is again 112 wide, and 81 + 8 + 2 = 91 high plus
    // the lines.
    return QSize(qMax(decoration.width() + 4, MIN_ICON_CELL_WIDTH),
                 decoration.height() + nameGap(decoration) + 2 + nameLinesHeight(option.fontMetrics));
}

int KViewDelegate::nameLinesHeight(const QFontMetrics& metrics)
{
    const QRect twoLines = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("M\nM"));
    return std::max(2 * metrics.lineSpacing(), twoLines.height());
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
    // Centred under the picture, but never starting left of the cell. In a cell from 0 to 111 the
    // middle is 55: a width of 40 starts at 35, while a width of 204 would start at -47 and is
    // moved to 0, so it grows to the right.
    const int left = qMax(cell.left(), (cell.left() + cell.right()) / 2 - width / 2);
    const int top = cell.top() + option.decorationSize.height() + nameGap(option.decorationSize);
    editor->setGeometry(left, top, width, hint.height());
}

bool KViewDelegate::prepareRow(QPainter* painter, QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (option.state & QStyle::State_AutoRaise)
        option.state &= ~QStyle::State_MouseOver;
    const bool background = (option.state & QStyle::State_Enabled) && KStyle::drawBackground(painter, &option);
    // Cleared after the background is drawn, so that hover can still show there, except on
    // auto-raise rows, which lost it above.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (index.data(ITEMROLE_DISABLED).toBool())
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    return background;
}

QPixmap KViewDelegate::iconModePicture(const QStyleOptionViewItem& option, const QModelIndex& index, QIcon* badge)
{
    const QSize decoration = option.decorationSize;
    QPixmap picture;
    if (decoration == QSize(81, 81))
        picture = index.data(ITEMROLE_PICTURE).value<QPixmap>();
    *badge = index.data(Qt::DecorationRole).value<QIcon>();
    if (picture.isNull()) {
        // The icon itself becomes the picture, so the badge is emptied or it would be drawn twice.
        picture = badge->pixmap(decoration, QIcon::Normal, QIcon::Off);
        *badge = QIcon();
    } else if (!index.data(ITEMROLE_CONTAINER).toBool()) {
        // A file's own thumbnail stands alone; a folder's picture keeps the folder badge.
        *badge = QIcon();
    }
    return picture;
}

QPixmap KViewDelegate::disabledPixmap(const QPixmap& pixmap, const QStyleOptionViewItem& option)
{
    if (pixmap.isNull())
        return pixmap;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return style->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
}

void KViewDelegate::showRefusal(QLineEdit* edit, const QString& title, const QString& text, bool selectAll)
{
    new WError(title, text.toHtmlEscaped(), edit->parentWidget(), edit, selectAll);
}

QLineEdit* KViewDelegate::refusingEditor(QObject* validator)
{
    auto* refusing = qobject_cast<KValidator*>(validator);
    auto* edit = refusing ? qobject_cast<QLineEdit*>(refusing->parent()) : nullptr;
    // The validator has to be a child of the line edit and still be the one installed in it;
    // otherwise nobody is told.
    return edit && edit->validator() == refusing ? edit : nullptr;
}

void KViewDelegate::nameInvalid()
{
    // Works only when called through a signal, since sender() is null in a direct call.
    if (QLineEdit* edit = refusingEditor(sender()))
        showRefusal(edit, tr("Invalid name"),
                    static_cast<const KValidator*>(edit->validator())->errorString(QValidator::Invalid), false);
}

bool KViewDelegate::eventFilter(QObject* object, QEvent* event)
{
    // A refused name is not committed: the editor stays open for the user to mend it.
    const QString refusal = KValidator::refusalOnEnter(object, event);
    if (!refusal.isEmpty()) {
        showRefusal(static_cast<QLineEdit*>(object), tr("Invalid name"), refusal, true);
        // Consuming the key press keeps it from the base class, which would commit the text and
        // close the editor.
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
