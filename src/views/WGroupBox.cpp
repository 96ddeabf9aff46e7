/*
 * Paints the whole group box itself instead of leaving it to the style, and holds the margins
 * fixed to fit that drawing. setVisibility and setPicture change what is stored and ask for a
 * repaint; paintEvent then sets picture, title and badge text from left to right in titleBand.
 * Both setters write the same picture, so the later call wins.
 */
#include "views/WGroupBox.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "KMain.h"
#include "utils/resources.h"

namespace {
constexpr int TITLE_LEFT = 12;
constexpr int PICTURE_GAP = 7;
// Room for the painted frame and title band; the group box would otherwise size them for the
// style's own frame whenever its title, font or style changes.
const QMargins MARGINS(10, 35, 15, 2);
} // namespace

WGroupBox::WGroupBox(QWidget* parent)
    : WGroupBox(QString(), parent)
{
}

WGroupBox::WGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
    setContentsMargins(MARGINS);
}

bool WGroupBox::event(QEvent* event)
{
    // The base class goes first because it may reset the margins, which are then put back. Putting
    // them back sends another ContentsRectChange; the comparison ends the loop.
    const bool handled = QGroupBox::event(event);
    if (event->type() == QEvent::ContentsRectChange && contentsMargins() != MARGINS)
        setContentsMargins(MARGINS);
    return handled;
}

void WGroupBox::setVisibility(_EVisibility visibility)
{
    m_visibility = visibility;
    utils::initResources();
    switch (visibility) {
    case VISIBILITY_NOBODY:
        m_badgeText = tr("Visible to: Nobody");
        m_picture = QPixmap(QStringLiteral(":/wgroupbox/visible_myuser.png"));
        break;
    case VISIBILITY_MYUSERS:
        m_badgeText = tr("Visible to: My users");
        m_picture = QPixmap(QStringLiteral(":/wgroupbox/visible_users.png"));
        break;
    case VISIBILITY_ALL:
        m_badgeText = tr("Visible to: All");
        m_picture = QPixmap(QStringLiteral(":/wgroupbox/visible_all.png"));
        break;
    default:
        m_badgeText.clear();
        m_picture = QPixmap();
    }
    // The badge is only painted, so assistive tools get its words from here.
    setAccessibleDescription(m_badgeText);
    update();
}

void WGroupBox::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

QRect WGroupBox::titleBand() const
{
    const QMargins margins = contentsMargins();
    // A box 300 wide gets a band of 300 - 6 - 15 - 12 = 267 from x = 12, and 35 + 11 = 46 high.
    return QRect(TITLE_LEFT, 0, int(width() - 6 - margins.right()) - TITLE_LEFT, margins.top() + 11);
}

int WGroupBox::titleLeft() const
{
    const QRect band = titleBand();
    if (m_picture.isNull())
        return band.left();
    // A picture 24 wide puts the title at 12 + 24 + 7 = 43; one wider than the band counts as the
    // band's width.
    return band.left() + std::min(int(m_picture.deviceIndependentSize().width()), band.width()) + PICTURE_GAP;
}

void WGroupBox::paintEvent(QPaintEvent*)
{
    const QPalette& colours = App->colors.palette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QColor outline = colours.color(QPalette::AlternateBase).darker(120);
    QRectF frame(0.5, 0.5, width(), height());
    painter.setBrush(colours.color(QPalette::Base));
    // Three outlines, each a pixel further in and more opaque, make the soft edge. The half-pixel
    // start keeps antialiasing from smearing each line over two pixels.
    for (const int alpha : {35, 80, 250}) {
        frame.adjust(1, 1, -1, -1);
        outline.setAlpha(alpha);
        painter.setPen(outline);
        painter.drawRect(frame);
    }

    QRect band = titleBand();
    if (!m_picture.isNull()) {
        const QSize size = m_picture.deviceIndependentSize().toSize().boundedTo(QSize(band.width(), band.height()));
        painter.drawPixmap(QRect(QPoint(band.left(), band.top() + (band.height() - size.height()) / 2), size), m_picture);
    }
    band.setLeft(titleLeft());
    const QFont plain = painter.font();
    QFont bold = plain;
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(App->colors.txtGray());
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(bold).elidedText(title(), Qt::ElideRight, band.width()));

    // The badge's words follow the title in the plain font, as far as they fit.
    band.setLeft(band.left() + QFontMetrics(bold).horizontalAdvance(title()) + PICTURE_GAP);
    painter.setFont(plain);
    // The offset used the title's full width, so a title that had to be shortened leaves no width
    // here and the badge is dropped.
    if (!m_badgeText.isEmpty() && band.width() > 0)
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(plain).elidedText(m_badgeText, Qt::ElideRight, band.width()));
}
