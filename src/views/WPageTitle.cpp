/*
 * Resolves a path to its object, follows that object's signals and paints its texts in a rounded
 * box. A signal leads to objectModified, which reads texts and colours afresh and resizes and
 * repaints only if something differs. The width also follows the parent, whose resizes arrive
 * through an event filter. The object is held in a QPointer, so it may be destroyed while the
 * strip still shows its last texts.
 */
#include "views/WPageTitle.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KObject.h"
#include "KUserAccepted.h"
#include "net/KUserConnectionList.h"

namespace {
constexpr int TITLE_POINT_SIZE = 12;
} // namespace

WPageTitle::WPageTitle(const QString& path, QWidget* parent)
    : QWidget(parent)
{
    // The parent's width limits this strip's own, so its resizes must be seen here.
    if (parent)
        parent->installEventFilter(this);
    setContentsMargins(6, 2, 5, 2);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &WPageTitle::callContextMenu);
    setPath(path);
}

QFont WPageTitle::titleFont() const
{
    QFont f = font();
    // A font sized in pixels reports a point size of -1 and so gets 12; a larger system font keeps
    // its size.
    f.setPointSize(std::max(f.pointSize(), TITLE_POINT_SIZE));
    return f;
}

QFont WPageTitle::smallFont() const
{
    QFont f = font();
    // Two points under the title's real size: 10 beside a title of 12.
    f.setPointSize(titleFont().pointSize() - 2);
    return f;
}

void WPageTitle::setPath(const QString& path)
{
    KObject* object = path.isEmpty() ? nullptr : KNetwork::objectFromPath(path);
    // Returning here also avoids connecting the same object twice, which would run objectModified
    // twice per signal.
    if (object == m_object)
        return;
    QString previous;
    if (m_object) {
        // Drops whatever connections lead from the old object to this strip, including the two
        // made only for contacts. The title is saved because it is the base of the text shown when
        // the new path names nothing.
        m_object->disconnect(this);
        previous = m_title;
    }
    m_object = object;
    if (m_object) {
        connect(m_object, &KObject::modified, this, &WPageTitle::objectModified);
        if (auto* contact = qobject_cast<KUserAccepted*>(object)) {
            // Going on or off line changes the outline, not necessarily a text.
            connect(contact, &KUserAccepted::connected, this, &WPageTitle::objectModified);
            connect(contact, &KUserAccepted::disconnected, this, &WPageTitle::objectModified);
        }
        objectModified();
        return;
    }
    m_title = previous + tr(" (Deleted)");
    m_subtitle.clear();
    m_description.clear();
    updateSize();
    update();
}

void WPageTitle::objectModified()
{
    if (!m_object)
        return;
    QString title;
    QString description = m_object->descriptionText();
    // While the object is updating, the kind of update stands in place of its name and the
    // description is blank; the subtitle stays.
    if (m_object->updatingType() != OBJECTUPDATING_NONE) {
        title = KObject::updatingString(EObjectUpdatingType(m_object->updatingType()));
        description.clear();
    } else {
        title = m_object->displayName();
    }
    const QString subtitle = m_object->subtitleText();
    const bool changed = m_title != title || m_subtitle != subtitle || m_description != description;
    m_title = title;
    m_subtitle = subtitle;
    m_description = description;
    // updateColors comes first on purpose: behind changed, the || would skip it whenever a text
    // differs and leave the old colours.
    if (updateColors() || changed) {
        updateSize();
        update();
    }
}

// Works out outline and text colour, stores them and tells whether either differs from before.
// Objects that are not users start from light orange.
bool WPageTitle::updateColors()
{
    const QPalette palette = App->palette();
    const QColor lightOrange = App->colors.lightOrange;
    const QColor grey = palette.color(QPalette::AlternateBase).darker(120);
    QColor text = palette.color(QPalette::ButtonText);
    QColor outline = lightOrange;
    if (m_object && m_object->type() == OBJECTTYPE_USER) {
        const auto* user = static_cast<const KUser*>(m_object.data());
        const auto* contact = qobject_cast<const KUserAccepted*>(user);
        // The user's own entry is always lit, an accepted contact only while it has a connection;
        // other users get grey.
        const bool lit = user->userType() == USERTYPE_ME
            || (user->userType() == USERTYPE_ACCEPTED && contact && contact->connections()->isConnected());
        outline = lit ? lightOrange : grey;
        // A community's colour replaces the connection colours: text in that colour, outline in
        // the same at half its opacity.
        if (!user->communityName().isEmpty()) {
            text = user->communityTextColor();
            outline = text;
            outline.setAlphaF(outline.alphaF() / 2);
        }
    } else if (m_object && m_object->type() == OBJECTTYPE_USERSET && m_object->id() >= -4 && m_object->id() <= -2) {
        // Only the sets with ids -4, -3 and -2 get the grey outline.
        outline = grey;
    }
    const bool changed = outline != m_outline || text != m_text;
    m_outline = outline;
    m_text = text;
    return changed;
}

QSize WPageTitle::sizeHint() const
{
    const QFontMetrics big(titleFont());
    const QFontMetrics small(smallFont());
    const QMargins m = contentsMargins();
    const int width = std::max({big.horizontalAdvance(m_title), small.horizontalAdvance(m_subtitle),
                           small.horizontalAdvance(m_description)})
        + m.left() + m.right() + 10;
    // The subtitle's line is counted even when empty, the description's only when there is one.
    // With the margins set in the constructor, 2 + 2 * 2 + 2 adds 8 pixels to the text lines.
    int height = big.height() + small.height() + m.top() + 2 * m.bottom() + 2;
    if (!m_description.isEmpty())
        height += small.height();
    return {width, height};
}

int WPageTitle::maxHeight() const
{
    const QMargins m = contentsMargins();
    // Counts the description's line regardless, so the result does not change with the object
    // shown.
    return QFontMetrics(titleFont()).height() + 2 * QFontMetrics(smallFont()).height() + m.top() + 2 * m.bottom() + 2;
}

void WPageTitle::updateSize()
{
    const QSize hint = sizeHint();
    int width = hint.width();
    // Leaves 5 pixels free at the parent's right edge: at x 10 in a parent 300 wide, the strip
    // gets at most 285.
    if (parentWidget())
        width = std::min(width, parentWidget()->width() - (x() + 5));
    // A parent narrower than the offset would give a negative width.
    resize(std::max(width, 0), hint.height());
}

bool WPageTitle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        updateSize();
    // The base class does not consume the event, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void WPageTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = App->palette().color(QPalette::Base);
    // 51 of 255 is an opacity of one fifth.
    fill.setAlpha(51);
    QPainterPath shape;
    // One pixel less each way keeps the right and bottom outline inside the widget.
    shape.addRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 3, 3);
    painter.setPen(m_outline);
    painter.setBrush(fill);
    painter.drawPath(shape);

    QRect area = contentsRect();
    painter.setPen(m_text);
    // Draws one line at the top of area, moves that top down for the next call and returns whether
    // the text was cut, so the calls must run in reading order.
    auto line = [&](const QString& text, const QFont& font) {
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
        painter.setFont(font);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, shown);
        area.setTop(area.top() + metrics.lineSpacing());
        return shown != text;
    };
    const bool titleElided = line(m_title, titleFont());
    const bool subtitleElided = line(m_subtitle, smallFont());
    // The result is dropped: the tooltip holds only title and subtitle, so a cut description alone
    // brings none.
    line(m_description, smallFont());
    // The title and subtitle come from other people: escaped before they go into rich text.
    setToolTip(titleElided || subtitleElided
            ? QStringLiteral("<b>%1</b><br>%2").arg(m_title.toHtmlEscaped(), m_subtitle.toHtmlEscaped())
            : QString());
}

void WPageTitle::callContextMenu(const QPoint& pos)
{
    if (!m_object || m_object->actions().isEmpty())
        return;
    // The menu runs a loop of its own, in which the session may close: that deletes the main
    // window at once, this strip and its menu with it.
    QPointer<WPageTitle> self(this);
    QPointer<QMenu> menu = new QMenu(m_object->displayName(), this);
    for (int id : m_object->actions()) {
        // An id for which no action is made is left out of the menu.
        if (QAction* action = App->actions->createAction(id, menu))
            menu->addAction(action);
    }
    const QAction* chosen = menu->exec(mapToGlobal(pos));
    if (!self)
        return;
    // The id is copied before the menu goes, since the chosen action may go with it; afterwards
    // the pointer is only compared with null. The object is tested again because it may have
    // vanished while the menu was open.
    const int id = chosen ? chosen->data().toInt() : -1;
    delete menu;
    if (chosen && m_object)
        m_object->doAction(id, this);
}
