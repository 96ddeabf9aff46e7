/*
 * Turns a navigation path into breadcrumbs with measured widths, then decides how many leading
 * ones to hide for the current width. Painting and hit testing both walk slots from the same
 * starting index with the same widths, so a click lands on what is drawn. Mouse handlers only flip
 * state bits on the breadcrumbs, and painting reads them. A release on a pressed breadcrumb emits
 * its stored path; the bar itself changes only when setPath is called.
 */
#include "views/WPath.h"

#include <QApplication>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KSearch.h"
#include "utils/assert_log.h"
#include "utils/resources.h"

namespace {
const QString SEPARATOR = QStringLiteral("://");
constexpr int TEXT_MARGIN = 8;
} // namespace

WPath::WPath(QWidget* parent)
    : QWidget(parent)
{
    utils::initResources();
    m_home = QPixmap(QStringLiteral(":/wpath/home.png"));
    m_back = QPixmap(QStringLiteral(":/wpath/back.png"));
    m_arrow = QPixmap(QStringLiteral(":/wpath/rightarrow.png"));
    QFont enlarged = font();
    enlarged.setPixelSize(QFontInfo(font()).pixelSize() + 2);
    // Must precede setPath, which measures the breadcrumbs with this font.
    setFont(enlarged);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held and hovering would not highlight.
    setMouseTracking(true);
}

void WPath::setPath(const QString& path)
{
    m_folders.clear();
    // The old index would point into a list that is being replaced.
    m_pressed = -1;
    m_first = 1;
    const qsizetype pi = path.indexOf(SEPARATOR);
    if (pi < 0) {
        // A path without the separator leaves the bar empty.
        ASSERT_LOG(pi >= 0);
    } else {
        const QString scheme = path.left(pi);
        // A breadcrumb before the last leads to the page listing what it holds.
        QString parentScheme = scheme;
        if (scheme == QLatin1String("profile"))
            parentScheme = QStringLiteral("users");
        else if (scheme == QLatin1String("search"))
            parentScheme = QStringLiteral("folders");
        const QString rest = path.mid(pi + SEPARATOR.size());
        QStringList parts = rest.split(u'/');
        // A search's title holds its text, which may hold a "/": the place searched gives the
        // segments before it, and the title is one.
        const KNetworkSearch* searches = App && App->network ? App->network->networkSearch() : nullptr;
        const KSearch* search = searches ? searches->searchFromPath(path) : nullptr;
        if (search) {
            const QString place = search->place();
            parts = place.split(u'/');
            // The + 1 skips the slash after the place: for "/net/a/b" with the place "/net", the
            // parts are an empty one, "net" and "a/b".
            parts.append(rest.mid(place.size() + 1));
        }
        QString running = QStringLiteral(":/");
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString& part = parts.at(i);
            // This segment gets no breadcrumb of its own but stays in the paths of those after it.
            if (part == QLatin1String("?")) {
                running += QStringLiteral("/?");
                continue;
            }
            TPathFolder folder;
            const qsizetype colon = part.indexOf(u':');
            folder.text = colon < 0 ? part : part.mid(colon + 1);
            // The breadcrumb before remembers this name, so that a click on it can select where
            // the user came from.
            if (!m_folders.isEmpty())
                m_folders.last().nextName = folder.text;
            running += u'/' + part;
            folder.width = fontMetrics().horizontalAdvance(folder.text) + TEXT_MARGIN;
            if (i + 1 < parts.size()) {
                folder.path = parentScheme + running;
                folder.width += m_arrow.width();
                folder.state = Arrow;
            } else {
                folder.path = scheme + running;
            }
            m_folders.append(folder);
        }
    }
    updateGeometry();
    updateOffset();
    // updateOffset repaints only when the first visible breadcrumb changes, but the texts may
    // differ anyway.
    update();
}

QSize WPath::sizeHint() const
{
    // Counts hidden breadcrumbs too: updateOffset compares this full width with the real one.
    int width = 2;
    for (const TPathFolder& folder : m_folders)
        width += folder.width;
    return {width, fontMetrics().height() + 6};
}

void WPath::updateOffset()
{
    if (m_folders.isEmpty())
        return;
    const int count = int(m_folders.size());
    int first = 1;
    if (sizeHint().width() > width() && count > 2) {
        // Room is set aside for one slot as wide as the first breadcrumb. With widths 30, 80, 80,
        // 80, 80 in 300 pixels, 270 remain: from the second on, 322 is too much, from the third,
        // 242 fits, so first becomes 3.
        const int available = width() - m_folders.first().width;
        // If nothing fits, the last two breadcrumbs stay and are cut at the edge.
        first = count - 1;
        for (int i = 2; i <= count - 1; ++i) {
            int needed = 2;
            for (int j = i; j <= count; ++j)
                needed += m_folders.at(j - 1).width;
            if (needed <= available) {
                first = i;
                break;
            }
        }
    }
    if (first != m_first) {
        m_first = first;
        update();
    }
}

void WPath::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateOffset();
}

// The first slot stands for the breadcrumb before the first visible one: the back arrow, or the
// first breadcrumb itself when nothing is hidden.
int WPath::slotWidth(int index) const
{
    // m_first counts from 1 and index from 0: with m_first 3, index 2 is the first visible
    // breadcrumb and index 1 is the arrow's slot.
    if (m_first > 1 && index == m_first - 2)
        return m_back.width() + 2;
    return m_folders.at(index).width;
}

int WPath::folderX(int index) const
{
    const int start = m_first > 1 ? m_first - 2 : 0;
    if (index < start || index >= m_folders.size())
        return -1;
    int x = 0;
    for (int i = start; i < index; ++i)
        x += slotWidth(i);
    return x;
}

int WPath::folderAt(const QPoint& point) const
{
    if (m_folders.isEmpty() || point.x() < 0)
        return -1;
    const int start = m_first > 1 ? m_first - 2 : 0;
    int x = 0;
    for (int i = start; i < m_folders.size(); ++i) {
        x += slotWidth(i);
        if (point.x() < x)
            return i;
    }
    // A point to the right of the last slot hits nothing; the height of the point plays no part.
    return -1;
}

int WPath::folderWithState(int state) const
{
    for (int i = 0; i < m_folders.size(); ++i) {
        // One shared bit is enough, so a mask of several states finds the first breadcrumb having
        // any of them.
        if (m_folders.at(i).state & state)
            return i;
    }
    return -1;
}

void WPath::paintEvent(QPaintEvent*)
{
    if (m_folders.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int x = 0;
    for (int i = m_first > 1 ? m_first - 2 : 0; i < m_folders.size() && x < width(); ++i)
        x += drawFolder(&painter, i, x);
}

int WPath::drawFolder(QPainter* painter, int index, int x)
{
    const TPathFolder& folder = m_folders.at(index);
    // Only the first slot is drawn at x 0, since the widths before later ones are above zero.
    const bool back = x == 0 && m_first > 1;
    const int used = back ? m_back.width() + 2 : folder.width;
    // The slot is cut at the widget's edge for drawing, but the uncut width is returned to advance
    // x.
    const int drawn = std::min(used, width() - x);
    const QPalette palette = QApplication::palette();
    if (folder.state & (Pressed | UnderMouse)) {
        // The half-pixel shift puts the left border outside the widget in the first slot; the top
        // and bottom borders fall outside in the same way.
        const qreal left = x == 0 ? x - 0.5 : x;
        const qreal extra = x == 0 ? 1 : 0;
        painter->setPen(palette.color(QPalette::AlternateBase).darker(120));
        painter->setBrush(palette.color(QPalette::AlternateBase));
        painter->drawRect(QRectF(left, -0.5, drawn + extra, height() + 1));
    }
    if (back) {
        painter->drawPixmap((drawn - m_back.width()) / 2, (height() - m_back.height()) / 2, m_back);
        return used;
    }
    // The home picture stands for a first breadcrumb without text.
    if (x == 0 && m_first == 1 && folder.text.isEmpty()) {
        painter->drawPixmap(x + 4, (height() - m_home.height()) / 2, m_home);
    } else if (!folder.text.isEmpty()) {
        painter->setPen(this->palette().color(QPalette::WindowText));
        const QRectF area(x + 4.5, 0, drawn - 4, height());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(folder.text, Qt::ElideRight, drawn - 4));
    }
    // setPath added the arrow's width to this breadcrumb, so the picture has room beside the text.
    if (folder.state & Arrow)
        painter->drawPixmap(x + drawn - m_arrow.width() - 3, (height() - m_arrow.height()) / 2, m_arrow);
    return used;
}

void WPath::setUnderMouse(int index)
{
    const int old = folderWithState(UnderMouse);
    // At most one breadcrumb carries UnderMouse: the old one loses it before the new one gets it,
    // and -1 only clears.
    if (old == index)
        return;
    if (old >= 0)
        m_folders[old].state &= ~UnderMouse;
    if (index >= 0)
        m_folders[index].state |= UnderMouse;
    update();
}

void WPath::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // m_pressed keeps the breadcrumb for the whole drag, while its Pressed bit follows the
    // pointer.
    m_pressed = folderAt(event->position().toPoint());
    if (m_pressed >= 0) {
        m_folders[m_pressed].state |= Pressed;
        update();
    }
}

void WPath::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const int index = folderAt(event->position().toPoint());
    if (!(event->buttons() & Qt::LeftButton)) {
        setUnderMouse(index);
        return;
    }
    // Dragging off the pressed breadcrumb releases it; coming back presses it again.
    if (m_pressed < 0)
        return;
    const bool pressed = index == m_pressed;
    if (bool(m_folders.at(m_pressed).state & Pressed) != pressed) {
        m_folders[m_pressed].state ^= Pressed;
        update();
    }
}

void WPath::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The bit decides, not m_pressed: a release away from the pressed breadcrumb finds no bit and
    // asks for nothing.
    int index = folderWithState(Pressed);
    m_pressed = -1;
    if (index >= 0) {
        m_folders[index].state &= ~Pressed;
        update();
        // The back arrow leads to the parent of the shown place, not to the hidden breadcrumb.
        if (m_first > 1 && index == m_first - 2)
            index = int(m_folders.size()) - 2;
        const TPathFolder& folder = m_folders.at(index);
        // The last breadcrumb has no nextName, so its click sends the bare prefix.
        emit pathRequested(folder.path, QVariant(QStringLiteral("selectitem:") + folder.nextName));
    }
    // A receiver may have called setPath meanwhile, so the breadcrumb under the pointer is looked
    // up in the list as it now is.
    if (!m_folders.isEmpty())
        setUnderMouse(folderAt(event->position().toPoint()));
}

void WPath::leaveEvent(QEvent*)
{
    setUnderMouse(-1);
}
