/*
 * Holds widgets as proxies in a graphics scene and moves them by their y position: 0 is in view,
 * height() is parked below, a negative value has left at the top. setCurrentIndex records the old
 * and the new index; with animation the timeline then drives animatePages until animationFinished
 * hides the old page, without it the pages are placed and hidden at once. Each change of index
 * also rebuilds the bullets from the enabled state of the pages.
 */
#include "views/WStackedPage.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

#include "utils/resources.h"

namespace {
constexpr int PAGE_LEFT = 8;
constexpr int PAGE_RIGHT_GAP = 3;
constexpr int SLIDE_MS = 300;
constexpr int BULLET_X = 1;
constexpr int FIRST_BULLET_Y = 6;
constexpr int BULLET_STEP = 8;
} // namespace

WStackedPage::WStackedPage(QWidget* parent)
    : QGraphicsView(parent)
    , m_timeline(SLIDE_MS)
{
    setScene(new QGraphicsScene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the view would centre a scene smaller than itself, and page positions would no
    // longer count from its top left corner.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewport()->setAutoFillBackground(false);
    connect(&m_timeline, &QTimeLine::valueChanged, this, &WStackedPage::animatePages);
    connect(&m_timeline, &QTimeLine::finished, this, &WStackedPage::animationFinished);
}

WStackedPage::~WStackedPage()
{
    // A view does not own its scene, so the scene is deleted here, once the view has let go of it;
    // the proxies, their widgets and the bullets go with it.
    QGraphicsScene* pages = scene();
    setScene(nullptr);
    delete pages;
}

QWidget* WStackedPage::widget(int index) const
{
    QGraphicsProxyWidget* proxy = page(index);
    return proxy ? proxy->widget() : nullptr;
}

void WStackedPage::addWidget(QWidget* widget)
{
    QGraphicsProxyWidget* proxy = scene()->addWidget(widget);
    m_pages.append(proxy);
    QPalette clear = widget->palette();
    clear.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::transparent));
    widget->setPalette(clear);
    // The stack alone sizes its pages: left to the proxy, a page took its widget's size hint each
    // time it was shown (a short first text left it too narrow for every longer one), and a text
    // wider than the stack widened it.
    proxy->setMinimumSize(0, 0);
    // In a view 200 wide the page gets 189, from x 8 to 197.
    proxy->resize(width() - PAGE_LEFT - PAGE_RIGHT_GAP, height());
    proxy->hide();
    proxy->setPos(PAGE_LEFT, height());
}

void WStackedPage::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    scene()->setSceneRect(0, 0, width() - PAGE_LEFT, height());
    for (QGraphicsProxyWidget* proxy : std::as_const(m_pages))
        proxy->resize(width() - PAGE_LEFT - PAGE_RIGHT_GAP, height());
    // During a slide the position is left alone, as the next animatePages call works it out from
    // the new height.
    if (QGraphicsProxyWidget* shown = page(m_current); shown && !isSliding())
        shown->setPos(PAGE_LEFT, 0);
}

void WStackedPage::setCurrentIndex(int index, bool animate)
{
    if (index == m_current)
        return;
    // A slide still running ends first, so that only two pages ever take part in one.
    if (isSliding()) {
        // QTimeLine::stop does not emit finished, so the old page is hidden by a direct call,
        // which must come before m_previous is overwritten.
        m_timeline.stop();
        animationFinished();
    }
    m_previous = m_current;
    m_current = index;
    if (QGraphicsProxyWidget* old = page(m_previous); old && !animate) {
        old->hide();
        old->setPos(PAGE_LEFT, height());
    }
    QGraphicsProxyWidget* shown = page(index);
    if (shown) {
        shown->setPos(PAGE_LEFT, animate ? height() : 0);
        shown->show();
    }
    if (animate) {
        m_timeline.stop();
        m_timeline.start();
    } else {
        m_timeline.stop();
    }
    updateBullets();
}

void WStackedPage::setCurrentWidget(QWidget* widget, bool animate)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->widget() == widget) {
            setCurrentIndex(i, animate);
            return;
        }
    }
}

void WStackedPage::animatePages(qreal value)
{
    // With a height of 100 and a value of 0.25 the new page stands at 75 and the old one at -25,
    // so they stay one height apart.
    if (QGraphicsProxyWidget* shown = page(m_current))
        shown->setPos(PAGE_LEFT, height() * (1 - value));
    if (QGraphicsProxyWidget* old = page(m_previous))
        old->setPos(PAGE_LEFT, -height() * value);
}

void WStackedPage::animationFinished()
{
    if (QGraphicsProxyWidget* old = page(m_previous))
        old->hide();
}

void WStackedPage::updateBullets()
{
    qDeleteAll(m_bullets);
    m_bullets.clear();
    // The first page, when enabled, is shown alone; otherwise the bullets count the other pages.
    int enabled = 0;
    for (int i = 1; i < m_pages.size(); ++i)
        enabled += m_pages[i]->widget()->isEnabled();
    if (m_pages.size() < 2 || m_pages.first()->widget()->isEnabled() || enabled < 2)
        return;
    utils::initResources();
    const QPixmap on(QStringLiteral(":/witemdetails/on"));
    const QPixmap off(QStringLiteral(":/witemdetails/off"));
    // With five pages, the first disabled and 1, 2 and 4 enabled, three bullets stand at y 6, 14
    // and 22; if page 2 is current, the second one gets the "on" picture.
    QPointF at(BULLET_X, FIRST_BULLET_Y);
    for (int i = 1; i < m_pages.size(); ++i) {
        if (!m_pages[i]->widget()->isEnabled())
            continue;
        QGraphicsPixmapItem* bullet = scene()->addPixmap(i == m_current ? on : off);
        bullet->setPos(at);
        m_bullets.append(bullet);
        at.ry() += BULLET_STEP;
    }
}
