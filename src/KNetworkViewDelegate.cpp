/*
 * Draws, measures and edits rows without keeping any state of its own between calls. paint() sends
 * users to paintChild() and the rest to paintTopLevel(), and both lay out a row from its right
 * edge inwards so that the caption is elided before it reaches the alert mark. sizeHint() measures
 * with the same font that painting uses. For a rename, createEditor() attaches the validator on
 * which both onInvalidInput() and eventFilter() rely to report a refusal.
 */
#include "KNetworkViewDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

#include "KItem.h"
#include "KMain.h"
#include "KObjectValidator.h"
#include "KStyle.h"
#include "KValidator.h"
#include "KViewDelegate.h"
#include "KUser.h"

namespace {
KObject* objectOf(const QModelIndex& index)
{
    // Null when the role holds no such pointer, so callers check before they read the type.
    return index.data(NETWORKROLE_OBJECT).value<KObject*>();
}

QFont fontOf(const QModelIndex& index)
{
    const QVariant font = index.data(Qt::FontRole);
    return font.canConvert<QFont>() ? font.value<QFont>() : QFont();
}

// The row's text colour, or the highlighted-text colour on a selected or pressed row.
QColor textColor(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (option.state & (QStyle::State_Selected | QStyle::State_Sunken)) {
        const QPalette& palette = App->colors.palette;
        return palette.color(palette.currentColorGroup(), QPalette::HighlightedText);
    }
    // Only a variant that holds exactly a QColor counts; anything else, a QBrush included, gives
    // an invalid colour.
    const QVariant color = index.data(Qt::ForegroundRole);
    return color.typeId() == QMetaType::QColor ? color.value<QColor>() : QColor();
}

QIcon::Mode iconMode(const QStyleOptionViewItem& option)
{
    return option.state & QStyle::State_Enabled ? QIcon::Normal : QIcon::Disabled;
}
} // namespace

KNetworkViewDelegate::KNetworkViewDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
{
}

void KNetworkViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QStyleOptionViewItem row(option);
    // The view paints its rows with one painter, so the clip, font and pen set for this row must
    // not leak into the next.
    painter->save();
    painter->setClipRect(row.rect);
    KStyle::drawObjectListBackground(painter, &row);
    const KObject* object = objectOf(index);
    // A row without an object is painted as a top-level row.
    if (object && object->type() == OBJECTTYPE_USER)
        paintChild(painter, row, index);
    else
        paintTopLevel(painter, row, index);
    painter->restore();
}

void KNetworkViewDelegate::paintTopLevel(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QIcon alert = index.data(NETWORKROLE_ALERTICON).value<QIcon>();
    // QRect::right() is the last pixel inside the rectangle. For a row 200 wide at 0 it is 199:
    // without an alert the text ends at 195, with one at 179, and the icon takes 180 to 195.
    const int textEnd = option.rect.right() - (alert.isNull() ? 4 : ALERT_ICON_WIDTH + 4);

    painter->setFont(fontOf(index));
    painter->setPen(textColor(option, index));
    QRect text = option.rect;
    text.setLeft(option.rect.left() + 2);
    text.setRight(textEnd);
    const QString caption = painter->fontMetrics().elidedText(index.data(NETWORKROLE_CAPTION).toString(),
                                                              Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, caption);

    if (!alert.isNull())
        alert.paint(painter, QRect(textEnd + 1, option.rect.top(), ALERT_ICON_WIDTH, option.rect.height()),
                    Qt::AlignRight | Qt::AlignVCenter, iconMode(option), QIcon::Off);
}

void KNetworkViewDelegate::paintChild(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // With a row 200 wide at 0, the content spans 3 to 198. The caption starts at 29, after the
    // status icon, and ends at 196, or at 180 when an alert is shown.
    QRect rect = option.rect.adjusted(3, 1, -1, -1);
    const QIcon alert = index.data(NETWORKROLE_ALERTICON).value<QIcon>();
    const QIcon status = index.data(NETWORKROLE_STATUSICON).value<QIcon>();
    status.paint(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, iconMode(option), QIcon::Off);

    rect.setLeft(rect.left() + STATUS_ICON_ROOM);
    rect.setRight(rect.right() - (alert.isNull() ? 2 : ALERT_ICON_WIDTH + 2));

    const QColor color = textColor(option, index);
    painter->setFont(fontOf(index));
    painter->setPen(color);
    const QString caption = painter->fontMetrics().elidedText(index.data(NETWORKROLE_CAPTION).toString(),
                                                              Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, caption);
    const int right = rect.right();
    // The subtitle gets what the caption leaves. In the row above without an alert, a caption 100
    // wide leaves 129 to 196, 68 pixels, which is enough; under 32 the subtitle is left out.
    rect.setLeft(rect.left() + painter->fontMetrics().horizontalAdvance(caption));
    rect.setRight(right);

    const QString subtitle = index.data(NETWORKROLE_SUBTITLE).toString();
    if (!subtitle.isEmpty() && rect.width() >= MIN_SUBTITLE_ROOM) {
        const int link = index.data(NETWORKROLE_LINKSTATE).toInt();
        // Starting from the caption's colour lets the subtitle fade on a selected row too: an
        // alpha of 1.0 becomes 0.5. The orange replaces that colour unfaded, selected or not.
        QColor pen = color;
        if (link == 1 || link == 2) // connecting
            pen = App->colors.orange;
        else
            pen.setAlphaF(float(SUBTITLE_OPACITY * pen.alphaF()));
        painter->setPen(pen);
        // The subtitle uses the default font, not the row's. It must be set before the text is
        // elided, because fontMetrics() follows the painter's current font.
        painter->setFont(QFont());
        const QString text = painter->fontMetrics().elidedText(QStringLiteral(" - ") + subtitle, Qt::ElideRight,
                                                               rect.width());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // The subtitle steps moved only the left edge, so the right edge still marks where the alert's
    // room begins.
    if (!alert.isNull())
        alert.paint(painter, QRect(rect.right() + 1, rect.top(), ALERT_ICON_WIDTH, rect.height()),
                    Qt::AlignRight | Qt::AlignVCenter, iconMode(option), QIcon::Off);
}

QSize KNetworkViewDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const
{
    const KObject* object = objectOf(index);
    if (!object) {
        qWarning("KNetworkViewDelegate::sizeHint: Object should not be null");
        return QSize(MIN_ROW_HEIGHT, MIN_ROW_HEIGHT);
    }
    const QFontMetrics metrics(fontOf(index));
    // The product is truncated: a font height of 20 gives 26, while 16 gives 20 and is raised to
    // 22.
    const int height = qMax(MIN_ROW_HEIGHT, int(ROW_HEIGHT_FACTOR * metrics.height()));
    // The width counts the full caption, not the subtitle or the alert mark.
    const int captionWidth = metrics.horizontalAdvance(index.data(NETWORKROLE_CAPTION).toString());
    switch (object->type()) {
    case OBJECTTYPE_GROUP:
    case OBJECTTYPE_USERSET:
        return QSize(captionWidth, height);
    case OBJECTTYPE_USER:
        // The row of the user herself has a fixed height that ignores the font. The cast relies on
        // the type just matched.
        return QSize(captionWidth + STATUS_ICON_ROOM,
                     static_cast<const KUser*>(object)->isMe() ? ME_ROW_HEIGHT : height);
    default:
        return QSize(0, height);
    }
}

QWidget* KNetworkViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                            const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    // The validator is a child of the editor and goes away with it.
    auto* validator = new KObjectValidator(objectOf(index), editor);
    editor->setValidator(validator);
    connect(validator, &KValidator::invalid, this, &KNetworkViewDelegate::onInvalidInput);
    return editor;
}

void KNetworkViewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The text to edit has its own role, separate from the caption that is painted.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(index.data(NETWORKROLE_EDITNAME).toString());
}

void KNetworkViewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void KNetworkViewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    QRect rect = option.rect;
    const KObject* object = objectOf(index);
    // A user's editor starts at 28, leaving the status icon visible and lying one pixel left of
    // the caption at 29. Other rows are covered over their full width.
    if (object && object->type() == OBJECTTYPE_USER)
        rect.setLeft(rect.left() + EDITOR_USER_OFFSET);
    editor->setGeometry(rect);
}

void KNetworkViewDelegate::onInvalidInput() const
{
    // sender() is the validator that emitted the signal, so this works only as a connected slot; a
    // direct call has no sender. The cast below holds because createEditor() installs a
    // KValidator.
    if (QLineEdit* edit = KViewDelegate::refusingEditor(sender()))
        KViewDelegate::showRefusal(edit, tr("Invalid input"),
                                   static_cast<const KValidator*>(edit->validator())->errorString(QValidator::Invalid),
                                   false);
}

bool KNetworkViewDelegate::eventFilter(QObject* object, QEvent* event)
{
    // A refused name is not committed: the editor stays open for the user to mend it.
    const QString refusal = KValidator::refusalOnEnter(object, event);
    if (!refusal.isEmpty()) {
        KViewDelegate::showRefusal(static_cast<QLineEdit*>(object), tr("Invalid input"), refusal, true);
        // Consuming the event keeps it from the base class, whose filter would otherwise commit
        // the text and close the editor on Enter.
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
