/*
 * Draws the cells of the shared-item view and prepares their rename editor. paint works on its own
 * copy of the style option: prepareRow sets it up, the model's disabled role is folded into its
 * state, and the decoration position and column then choose the drawing helpers. Those helpers
 * take pictures and names from the model's roles and share drawAtCorner for overlays and drawName
 * for text. The pictures marking new content are held once for the process and must exist before a
 * cell is painted, which the constructor ensures. sizeHint and drawRating16 depend on the same
 * margins around the stars.
 */
#include "KSharedItemDelegate.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "KItem.h"
#include "KMain.h"
#include "KSharedCustom.h"
#include "KSharedItem.h"
#include "KSharedItemValidator.h"
#include "utils/resources.h"

namespace {
// Built by the first delegate, released with the application (pixmaps may not outlive it).
struct SharedPictures {
    QPixmap newMark;
    QPixmap ribbon;
};
SharedPictures* pictures = nullptr;

// Runs as a Qt post routine while the application object is being destroyed. Clearing the pointer
// leaves ensurePictures able to tell that nothing is loaded.
void releasePictures()
{
    delete pictures;
    pictures = nullptr;
}

QPixmap buildRibbon()
{
    const QPixmap left(QStringLiteral(":/shareoverlays/newleft"));
    const QPixmap centre(QStringLiteral(":/shareoverlays/newcenter"));
    const QPixmap right(QStringLiteral(":/shareoverlays/newright"));
    const QString text = KSharedItemDelegate::tr("New");
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPointSize(7);
    const int advance = QFontMetrics(font).horizontalAdvance(text);
    // The ribbon is as wide as its two end caps plus the text: caps of 4 pixels and a text of 20
    // give 28. A longer translation therefore widens the ribbon instead of being cut.
    QPixmap ribbon(left.width() + right.width() + advance, left.height());
    // A new QPixmap has undefined content, so it is cleared before the partly transparent pieces
    // are drawn on it.
    ribbon.fill(Qt::transparent);
    QPainter painter(&ribbon);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(ribbon.width() - right.width(), 0, right);
    // The centre piece is stretched over exactly the width of the text, between the two caps.
    painter.drawPixmap(QRect(left.width(), 0, advance, ribbon.height()), centre);
    const QPalette& palette = App->colors.palette;
    QColor pen = palette.color(palette.currentColorGroup(), QPalette::ButtonText);
    // An alpha of 178 out of 255 lets about 30% of the ribbon show through the letters.
    pen.setAlpha(178);
    painter.setPen(pen);
    painter.setFont(font);
    painter.drawText(ribbon.rect(), Qt::AlignCenter, text);
    return ribbon;
}

void ensurePictures()
{
    if (pictures)
        return;
    // Must come before the pixmaps below are loaded, since they are read from resource paths.
    utils::initResources();
    pictures = new SharedPictures{QPixmap(QStringLiteral(":/shareoverlays/new")), buildRibbon()};
    qAddPostRoutine(releasePictures);
}

bool isEnabled(const QStyleOptionViewItem& option)
{
    return option.state & QStyle::State_Enabled;
}

// Overlays come as pictures; a role holding an icon is drawn at the given size.
QPixmap pixmapOf(const QVariant& value, const QSize& size)
{
    // Only a value stored as a QIcon goes this way. Any other is read as a pixmap, and a role
    // without a value gives a null one, which the callers test before drawing.
    if (value.canConvert<QIcon>() && value.typeId() == QMetaType::QIcon)
        return value.value<QIcon>().pixmap(size, QIcon::Normal, QIcon::Off);
    return value.value<QPixmap>();
}

// Two pictures share a bottom-right corner.
void drawAtCorner(QPainter* painter, const QPoint& corner, const QPixmap& pixmap)
{
    // The corner itself lies just outside the picture: with corner (20, 18), a 16 by 16 pixmap
    // starts at (4, 2) and ends at column 19, row 17.
    painter->drawPixmap(corner.x() - pixmap.width(), corner.y() - pixmap.height(), pixmap);
}

// Selected rows take the highlight's text colour, rows with new content the accent colour.
QColor nameColor(const QStyleOptionViewItem& option, const QModelIndex& index, bool background)
{
    // The highlight colour is used only when prepareRow reported a background; a selected row
    // without one keeps the colours chosen below.
    if (background && (option.state & QStyle::State_Selected)) {
        const QPalette& palette = App->colors.palette;
        return palette.color(palette.currentColorGroup(), QPalette::HighlightedText);
    }
    if (index.data(ITEMROLE_NEWFILES).toBool()) {
        QColor accent = App->colors.orange;
        if (!isEnabled(option))
            accent.setAlpha(160);
        return accent;
    }
    return option.palette.color(option.palette.currentColorGroup(), QPalette::Text);
}

// A name that does not fit with the given flags is shown on one line, elided at the right.
void drawName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QRect& rect,
              int flags, bool background)
{
    // The open editor already shows the name, and drawing it here too would put one text behind
    // the other.
    if (option.state & QStyle::State_Editing)
        return;
    QString text = index.data(Qt::DisplayRole).toString();
    // Measured with the same flags as the drawing, so word wrap counts. In a rectangle 32 high, a
    // name wrapping to 28 is kept, while one wrapping to 42 is elided.
    const QRect needed = option.fontMetrics.boundingRect(rect, flags, text);
    if (needed.width() > rect.width() || needed.height() > rect.height()) {
        text = option.fontMetrics.elidedText(text, Qt::ElideRight, rect.width());
        // Without this the elided text could still wrap at a space and take a second line.
        flags &= ~Qt::TextWordWrap;
    }
    // The painter is shared with the cells drawn after this one, so the pen and font changes must
    // not outlast the call.
    painter->save();
    painter->setPen(nameColor(option, index, background));
    painter->setFont(option.font);
    painter->drawText(rect, flags, text);
    painter->restore();
}
} // namespace

KSharedItemDelegate::KSharedItemDelegate(QObject* parent)
    : KViewDelegate(parent)
{
    ensurePictures();
}

const QPixmap& KSharedItemDelegate::ribbon()
{
    // Being static, this can be called before any delegate exists. The reference it returns is
    // good until the application's post routines run.
    ensurePictures();
    return pictures->ribbon;
}

void KSharedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const
{
    QStyleOptionViewItem option(given);
    const bool background = prepareRow(painter, option, index);
    // The helpers look only at the option's state, so clearing the bit here is enough to dim
    // pictures and accent colour. It comes after prepareRow, which still gets the state given by
    // the view.
    if (index.data(ITEMROLE_DISABLED).toBool())
        option.state &= ~QStyle::State_Enabled;
    if (option.decorationPosition == QStyleOptionViewItem::Top) {
        drawRating(painter, option, index);
        drawIcon(painter, option, index);
        drawText(painter, option, index, background);
    } else if (index.column() == 0) {
        drawIcon16(painter, option, index);
        drawText16(painter, option, index, background);
    } else if (index.column() == 4) {
        drawRating16(painter, option, index, background);
    } else {
        // Goes straight to Qt's delegate rather than to KViewDelegate::paint, as prepareRow has
        // already been run on this option.
        QStyledItemDelegate::paint(painter, option, index);
    }
}

void KSharedItemDelegate::drawIcon(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QSize decoration = option.decorationSize;
    QIcon badge;
    QPixmap picture = iconModePicture(option, index, &badge);
    QPixmap overlay = index.data(ITEMROLE_ACCESSOVERLAY32).value<QPixmap>();
    const QPixmap transfer = pixmapOf(index.data(ITEMROLE_TRAFFICOVERLAY), decoration);
    const bool enabled = isEnabled(option);
    if (!enabled) {
        picture = disabledPixmap(picture, option);
        overlay = disabledPixmap(overlay, option);
    }

    const QRect& cell = option.rect;
    QSize size = picture.deviceIndependentSize().toSize();
    // A picture taller than the decoration is squeezed into it; a smaller one keeps its own size
    // and is not enlarged.
    if (size.height() > decoration.height())
        size = decoration;
    // The last pixel row of the picture, counted up from the cell's bottom so that pictures of
    // different heights stand on one line. With a bottom of 99, name lines of 28 and a gap of 4,
    // base is 65, and a picture 48 high covers rows 18 to 65.
    const int base = cell.bottom() - (nameLinesHeight(option.fontMetrics) + nameGap(option.decorationSize) + 2);
    // Centres the picture between margins of 2 pixels: in a cell from 0 to 99, a width of 48 gives
    // 2 + 48 - 24 = 26.
    const int x = (cell.left() + 2) + (cell.right() - cell.left() - 3) / 2 - size.width() / 2;
    painter->drawPixmap(QRect(QPoint(x, base + 1 - size.height()), size), picture);

    // Overlays stick out 4 pixels to the right of the picture. The badge takes this corner first
    // and then moves it up by its height and 2 pixels, so the access overlay stacks above it.
    QPoint corner(x + size.width() + 4, base);
    QPixmap badgePixmap;
    if (!badge.isNull()) {
        badgePixmap = badge.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        drawAtCorner(painter, corner, badgePixmap);
        corner.ry() -= badgePixmap.height() + 2;
    }
    if (!overlay.isNull())
        drawAtCorner(painter, corner, overlay);
    // The ribbon stands on the base line, whatever height the corner has reached, and moves left
    // by the width of the access overlay or, if there is none, of the badge.
    if (index.data(ITEMROLE_NEWFILES).toBool()) {
        if (!overlay.isNull())
            corner.rx() -= overlay.width() + 2;
        else if (!badgePixmap.isNull())
            corner.rx() -= badgePixmap.width() + 2;
        const QPixmap newRibbon = enabled ? ribbon() : disabledPixmap(ribbon(), option);
        drawAtCorner(painter, QPoint(corner.x(), base), newRibbon);
    }
    // The transfer overlay goes to the lower left, away from the others, and is not dimmed for a
    // disabled item.
    if (!transfer.isNull())
        painter->drawPixmap(x, base + 1 - transfer.height(), transfer);
}

void KSharedItemDelegate::drawRating(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const int height = option.decorationSize.height();
    const int rating = index.data(ITEMROLE_RATING).toInt();
    // Stars need a decoration taller than 32 pixels, and an unrated item (0) shows none.
    if (height <= 32 || rating == 0)
        return;
    QPixmap stars = KSharedCustom::smallRatingPixmap(rating);
    if (!isEnabled(option))
        stars = disabledPixmap(stars, option);
    const QRect& cell = option.rect;
    painter->drawPixmap((cell.left() + cell.right()) / 2 - stars.width() / 2, cell.top() + height + 2, stars);
}

void KSharedItemDelegate::drawText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                   bool background) const
{
    // Down to the cell's bottom: the cell holds two lines of name under the picture, which a
    // name needing two lines (a computer's, "Ordinateur 3SV85") must get, not be cut to one.
    const QRect& cell = option.rect;
    // The top edge follows the decoration size, not the picture's real height, so names line up
    // across a row of cells. A decoration of 48 and a gap of 4 start the text 54 pixels down.
    const QRect rect(QPoint(cell.left() + 2, cell.top() + option.decorationSize.height() + nameGap(option.decorationSize) + 2),
                     QPoint(cell.right() - 2, cell.bottom()));
    drawName(painter, option, index, rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, background);
}

void KSharedItemDelegate::drawIcon16(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const QSize decoration = option.decorationSize;
    QPixmap icon = index.data(Qt::DecorationRole).value<QIcon>().pixmap(decoration, QIcon::Normal, QIcon::Off);
    QPixmap overlay = index.data(ITEMROLE_ACCESSOVERLAY16).value<QPixmap>();
    const QPixmap transfer = pixmapOf(index.data(ITEMROLE_TRAFFICOVERLAY), decoration);
    const bool enabled = isEnabled(option);
    if (!enabled) {
        icon = disabledPixmap(icon, option);
        overlay = disabledPixmap(overlay, option);
    }
    const QPoint topLeft(option.rect.left() + 2, option.rect.top());
    // Overlays are laid over the icon from the same top-left point, and this order decides which
    // one covers which.
    painter->drawPixmap(topLeft, icon);
    if (!overlay.isNull())
        painter->drawPixmap(topLeft, overlay);
    // The mark ends at the decoration's lower right: with a 16 by 16 decoration at (2, 0) the
    // corner is (18, 16), and a mark of 8 covers columns 10 to 17.
    if (index.data(ITEMROLE_NEWFILES).toBool())
        drawAtCorner(painter, topLeft + QPoint(decoration.width(), decoration.height()),
                     enabled ? pictures->newMark : disabledPixmap(pictures->newMark, option));
    if (!transfer.isNull())
        painter->drawPixmap(topLeft, transfer);
}

void KSharedItemDelegate::drawText16(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index, bool background) const
{
    const QRect& cell = option.rect;
    // Text starts on the pixel after the icon: drawn at left + 2 and 16 wide, the icon ends at
    // left + 17, and the text begins at left + 18.
    const QRect rect(QPoint(cell.left() + option.decorationSize.width() + 2, cell.top()),
                     QPoint(cell.right() - 2, cell.bottom()));
    drawName(painter, option, index, rect, Qt::AlignLeft | Qt::AlignVCenter, background);
}

QSize KSharedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = KViewDelegate::sizeHint(option, index);
    bool number = false;
    const int rating = index.data(ITEMROLE_RATING).toInt(&number);
    // The 4 extra pixels are the margins drawRating16 subtracts. Stars 80 wide ask for a cell of
    // 84, where right - left - 3 is again 80, so they just fit.
    if (index.column() == 4 && number && !isIconMode(option.decorationSize))
        size.setWidth(std::max(size.width(), KSharedCustom::ratingPixmap(rating).width() + 4));
    return size;
}

void KSharedItemDelegate::drawRating16(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index, bool background) const
{
    bool number = false;
    const int rating = index.data(ITEMROLE_RATING).toInt(&number);
    // A row whose rating role is no number shows its ordinary text, placed as in the name column.
    if (!number) {
        drawText16(painter, option, index, background);
        return;
    }
    const QRect& cell = option.rect;
    QPixmap stars = KSharedCustom::ratingPixmap(rating);
    // A column dragged narrower than the stars shows the value as text, such as "3/5", instead of
    // stars cut at the edge.
    if (cell.right() - cell.left() - 3 < stars.width()) {
        painter->save();
        painter->setPen(option.palette.color(option.palette.currentColorGroup(), QPalette::Text));
        painter->drawText(QRect(QPoint(cell.left() + 2, cell.top()), QPoint(cell.right() - 2, cell.bottom())),
                          Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1/5").arg(rating));
        painter->restore();
        return;
    }
    if (!isEnabled(option))
        stars = disabledPixmap(stars, option);
    painter->drawPixmap(cell.left() + 2, (cell.top() + cell.bottom()) / 2 - stars.height() / 2, stars);
}

QWidget* KSharedItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QWidget* editor = KViewDelegate::createEditor(parent, option, index);
    // The cast also covers a null editor or one of another kind, which is returned as it came.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // The line edit is the validator's parent, so the validator goes away with the editor.
        auto* validator = new KSharedItemValidator(index.data(ITEMROLE_SHAREDITEM).value<KSharedItem*>(), edit);
        connect(validator, &KValidator::invalid, this, &KViewDelegate::nameInvalid);
        edit->setValidator(validator);
        edit->setMaxLength(MAX_NAME_LENGTH);
    }
    return editor;
}
