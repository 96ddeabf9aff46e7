/*
 * Draws a user's row or cell in one of three ways, chosen by paint(): picture above centred text
 * when the decoration is on top, small icon with text beside it for the first column, and the
 * standard item painting for other columns. The icon and text helpers compute their rectangles
 * separately from the same option, so their margins must be changed together. While a name is
 * being edited the text is left out and only the icon is drawn.
 */
#include "KUserDelegate.h"

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "KItem.h"
#include "KMain.h"
#include "KObjectValidator.h"
#include "KUser.h"

namespace {
QColor textColor(const QStyleOptionViewItem& option, const QModelIndex& index, bool highlighted)
{
    // The selection colour needs both conditions; a selected row that is not painted highlighted
    // keeps the model's colour.
    if (highlighted && (option.state & QStyle::State_Selected)) {
        const QPalette& palette = App->colors.palette;
        return palette.color(palette.currentColorGroup(), QPalette::HighlightedText);
    }
    return index.data(Qt::ForegroundRole).value<QColor>();
}

QColor faded(QColor color)
{
    // Halves the alpha the colour already has, so a translucent colour grows fainter still instead
    // of being reset to one half.
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}
} // namespace

KUserDelegate::KUserDelegate(QObject* parent)
    : KViewDelegate(parent)
{
}

void KUserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const
{
    // A copy, because preparing the row and clearing the enabled flag below change the option.
    QStyleOptionViewItem option(given);
    const bool highlighted = prepareRow(painter, option, index);
    const bool disabled = index.data(ITEMROLE_DISABLED).toBool();
    if (option.decorationPosition == QStyleOptionViewItem::Top) {
        drawIcon(painter, option, index);
        drawText(painter, option, index, highlighted);
    } else if (index.column() != 0) {
        if (disabled)
            option.state &= ~QStyle::State_Enabled;
        // Calls the Qt base class directly and so passes over KViewDelegate's own painting; the
        // disabled look comes from the state flag cleared just above.
        QStyledItemDelegate::paint(painter, option, index);
    } else {
        drawIcon16(painter, option, index);
        drawText16(painter, option, index, highlighted);
    }
}

void KUserDelegate::drawIcon(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize decoration = option.decorationSize;
    QIcon overlay;
    QPixmap picture = iconModePicture(option, index, &overlay);
    if (!(option.state & QStyle::State_Enabled))
        picture = disabledPixmap(picture, option);

    const QRect& cell = option.rect;
    // The picture's lowest pixel row, measured up from the cell's bottom past the name lines and a
    // gap of 4 or 10. With bottom 109, name lines of 30 and a decoration height of 48, base is 109
    // - 30 - 10 = 69, and a picture 48 high covers rows 22 to 69.
    const int base = cell.bottom() - nameLinesHeight(option.fontMetrics) - (decoration.height() == 32 ? 4 : 10);
    // For a cell from 0 to 99 this gives 2 + 96 / 2 = 50, so a picture 32 wide starts at 34.
    const int middle = cell.left() + 2 + (cell.right() - cell.left() - 3) / 2;
    // Device-independent size, as on a high-density screen the pixmap holds more pixels than the
    // units the painter places it in.
    const QSize size = picture.deviceIndependentSize().toSize();
    const int left = middle - size.width() / 2;
    painter->drawPixmap(left, base + 1 - size.height(), picture);
    if (!overlay.isNull()) {
        const QPixmap mark = overlay.pixmap(OVERLAY_SIZE, QIcon::Normal, QIcon::Off);
        const QSize markSize = mark.deviceIndependentSize().toSize();
        // The mark sticks out 4 units to the right of the picture. For a picture from 34 to 65 and
        // a mark 24 wide, it starts at 34 + 32 + 4 - 24 = 46 and ends at 69.
        painter->drawPixmap(left + size.width() + 4 - markSize.width(), base - markSize.height(), mark);
    }
}

void KUserDelegate::drawText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                             bool highlighted) const
{
    if (option.state & QStyle::State_Editing)
        return;
    const QRect& cell = option.rect;
    const int height = option.decorationSize.height();
    // The gap below the decoration, 4 for a height of 32 and 10 otherwise, is the one drawIcon()
    // uses. The name is then aligned to the top of this rectangle and the last connection to its
    // bottom.
    const QRect rect(QPoint(cell.left() + 2, cell.top() + height + (height == 32 ? 4 : 10)),
                     QPoint(cell.right() - 2, cell.bottom() - 2));
    const QFontMetrics& metrics = option.fontMetrics;
    const QString name = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, rect.width());
    const QString last =
        metrics.elidedText(index.data(USERROLE_LASTCONNECTION).toString(), Qt::ElideRight, rect.width());
    const QColor color = textColor(option, index, highlighted);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignTop, name);
    painter->setPen(faded(color));
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignBottom, last);
    painter->restore();
}

void KUserDelegate::drawIcon16(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QPixmap icon =
        index.data(Qt::DecorationRole).value<QIcon>().pixmap(option.decorationSize, QIcon::Normal, QIcon::Off);
    if (!(option.state & QStyle::State_Enabled))
        icon = disabledPixmap(icon, option);
    painter->drawPixmap(option.rect.left() + 2, option.rect.top(), icon);
}

void KUserDelegate::drawText16(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                               bool highlighted) const
{
    if (option.state & QStyle::State_Editing)
        return;
    const QRect& cell = option.rect;
    const QRect rect(QPoint(cell.left() + option.decorationSize.width() + 2, cell.top()),
                     QPoint(cell.right() - 2, cell.bottom()));
    const QFontMetrics& metrics = option.fontMetrics;
    const QString full = index.data(Qt::DisplayRole).toString();
    // Elided before measuring, so advance is the width really drawn and the remaining room is not
    // negative for a name that had to be cut.
    const QString name = metrics.elidedText(full, Qt::ElideRight, rect.width());
    const int advance = metrics.horizontalAdvance(name);
    const int room = rect.width() - advance;
    QString subtitle;
    // Tree views give the row's position; plain lists leave it out and show the name alone.
    if (option.viewItemPosition != QStyleOptionViewItem::Invalid && name == full
        && room > 4 * metrics.averageCharWidth()) {
        // Reached only if the name fits whole and more than four average characters of room
        // remain. In a width of 200 with a name of 120 and characters of 7, the room of 80 exceeds
        // 28, so a subtitle is fetched and cut to 80.
        const QString text = index.data(USERROLE_SUBTITLE).toString();
        if (!text.isEmpty())
            subtitle = metrics.elidedText(QStringLiteral(" - ") + text, Qt::ElideRight, room);
    }
    const QColor color = textColor(option, index, highlighted);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!subtitle.isEmpty()) {
        painter->setPen(faded(color));
        // Moving the left edge by the name's width makes the subtitle start where the name ends.
        painter->drawText(rect.adjusted(advance, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    }
    painter->restore();
}

QWidget* KUserDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* editor = KViewDelegate::createEditor(parent, option, index);
    // Another kind of editor, or none, is returned just as the base class made it.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // The line edit is the validator's parent and deletes it, so each editing session has its
        // own.
        auto* validator = new KObjectValidator(index.data(ITEMROLE_SHAREDITEM).value<KUser*>(), edit);
        connect(validator, &KValidator::invalid, this, &KViewDelegate::nameInvalid);
        edit->setValidator(validator);
        edit->setMaxLength(MAX_NAME_LENGTH);
    }
    return editor;
}
