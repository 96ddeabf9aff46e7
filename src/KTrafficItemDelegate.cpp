/*
 * Draws one cell at a time from what the model answers for its index. The style first paints the
 * row background on a copy of the option. The content then follows by column, coloured by three
 * facts settled beforehand: whether the row is a root, whether the transfer was started here, and
 * whether it shows as selected. Changes to the painter stay between one save and one restore, so
 * cells do not affect each other.
 */
#include "KTrafficItemDelegate.h"

#include <QApplication>
#include <QFontInfo>
#include <QIcon>
#include <QPainter>
#include <limits>

#include "KItem.h"
#include "KMain.h"
#include "KStyle.h"
#include "KTrafficItemModel.h"

namespace {
constexpr double FADED = 0.75;
// Distance from the cell's middle up to the icon's top. A cell with top 0 and bottom 19 has its
// middle at 9, so the icon starts at 1.
constexpr int ICON_HALF = 8;
} // namespace

KTrafficItemDelegate::KTrafficItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QSize KTrafficItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The taller of text and icon decides the height: a 15 pixel font beside a 16 pixel icon gives
    // 16 + 2 = 18. The width does not depend on the cell's text.
    const int height = std::max(option.fontMetrics.height(), option.decorationSize.height());
    return {option.decorationSize.width() + 100, height + 2};
}

void KTrafficItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The background step gets this copy to work on, as option is const and its state is read
    // again further down.
    QStyleOptionViewItem local(option);
    const bool root = !index.model()->parent(index).isValid();
    const bool startedHere = index.data(ITEMROLE_SHAREDITEM).toBool();
    if (root)
        local.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    const bool highlight = KStyle::drawBackground(painter, &local);
    local.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
    // Read from option, because the selected flag has just been cleared in local.
    const bool selected = highlight && (option.state & QStyle::State_Selected);
    const QPalette& application = App->colors.palette;

    painter->save();
    // The painter's opacity multiplies with the text colour's alpha: text in the palette colour
    // ends at 0.75 * 0.75, about 0.56, while icons and text in a model colour are drawn at 0.75.
    if (!root && !startedHere) {
        QColor text = local.palette.color(QPalette::Current, QPalette::Text);
        text.setAlphaF(FADED);
        local.palette.setColor(QPalette::All, QPalette::Text, text);
        painter->setOpacity(FADED);
    }
    const QRect cell = option.rect;
    switch (index.column()) {
    case KTrafficItemModel::NAME: {
        QRect textRect = cell.adjusted(2, 0, 0, 0);
        if (!root) {
            const QPoint at(cell.left() + 1, (cell.top() + cell.bottom()) / 2 - ICON_HALF);
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            const QIcon::Mode mode = (option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
            painter->drawPixmap(at, icon.pixmap(option.decorationSize, mode, QIcon::Off));
            const QIcon overlay = index.data(ITEMROLE_TRAFFICOVERLAY).value<QIcon>();
            // Drawn after the icon and at the same point, so that the mark lies on top of it.
            if (!overlay.isNull())
                painter->drawPixmap(at, overlay.pixmap(option.decorationSize, QIcon::Normal, QIcon::Off));
            textRect.setLeft(cell.left() + option.decorationSize.width() + 2);
            textRect.setRight(cell.right() - 1);
        }
        const int alignment = index.data(Qt::TextAlignmentRole).toInt();
        if (root) {
            QFont font = painter->font();
            // QFontInfo gives the size in use; QFont::pixelSize is -1 for a font that was set in
            // points.
            font.setPixelSize(QFontInfo(font).pixelSize() + 2);
            painter->setFont(font);
            painter->setPen(App->colors.txtGray());
        } else {
            painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        }
        // Set last, so that it replaces the pen chosen above for both kinds of row.
        if (selected)
            painter->setPen(application.color(QPalette::Current, QPalette::HighlightedText));
        _texts.draw(painter, textRect, alignment, index.data().toString(), textRect.right() - textRect.left() + 1,
                    option.font, option.fontMetrics);
        break;
    }
    case KTrafficItemModel::PROGRESS: {
        // Root rows have no value here and so get no bar, unlike a transfer at 0, which gets an
        // empty one.
        const QVariant value = index.data();
        if (!value.isNull())
            KStyle::drawProgressBar(painter, cell.adjusted(3, 3, -3, -4), value.toDouble(),
                                    index.data(Qt::ForegroundRole).value<QBrush>().color());
        break;
    }
    case KTrafficItemModel::SHUTDOWN: {
        const QVariant value = index.data();
        if (!value.isNull() && value.toBool()) {
            painter->setPen(local.palette.color(QPalette::Current, QPalette::Text));
            _texts.draw(painter, cell, Qt::AlignCenter, tr("Yes"), std::numeric_limits<int>::max(), option.font,
                        option.fontMetrics);
        }
        break;
    }
    default: {
        // Plain text in the model's colour, drawn here: the style's item layout measures and
        // shapes each text twice, and these cells are repainted every half second while
        // transfers run.
        // The style's margin, as the page sizes its columns with.
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect textRect = cell.adjusted(margin, 0, -margin, 0);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        // A selected row ignores the model's colour; the palette's text colour serves only when
        // the model gives none.
        painter->setPen(selected ? application.color(QPalette::Current, QPalette::HighlightedText)
                                 : foreground.isValid() ? foreground.value<QColor>()
                                                        : local.palette.color(QPalette::Current, QPalette::Text));
        _texts.draw(painter, textRect, index.data(Qt::TextAlignmentRole).toInt(), index.data().toString(),
                    textRect.width(), option.font, option.fontMetrics);
        break;
    }
    }
    // Takes back the opacity, font and pen, which would otherwise carry over to the next cell
    // painted.
    painter->restore();
}
