/*
 * Shows one object at a time under a painted header, with one tab for each page its kind permits.
 * setPath resolves the object, works out the allowed tabs, adjusts the path to them, then passes
 * it to the pages, title and avatar. A tab change runs the other way: modifyPath builds a path and
 * emits it, and the view moves when the receiver calls setPath. The pages outlive a switch between
 * objects but are deleted when the shown object is, and are then made anew for the next one.
 */
#include "views/WObjectPage.h"

#include <QFocusEvent>
#include <QIcon>
#include <QPainter>
#include <QVBoxLayout>

#include "KMain.h"
#include "KNetwork.h"
#include "KObject.h"
#include "KSharedItem.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"
#include "utils/resources.h"
#include "utils/log.h"
#include "views/WAvatar.h"
#include "views/WFolders.h"
#include "views/WNews.h"
#include "views/WPageTitle.h"
#include "views/WTabs.h"
#include "views/WUsers.h"

namespace {
const QString SEPARATOR = QStringLiteral("://");

// Stands in for a page whose part of the client is not plugged in: shows nothing.
class WEmptyPage : public WPageTab {
public:
    WEmptyPage()
        : WPageTab(nullptr)
    {
    }
    void setPath(const QString&, const QVariant&) override {}
};

WPageTab* makeNews()
{
    return new WNews(nullptr);
}
WPageTab* makeUsers()
{
    return new WUsers(nullptr);
}
WPageTab* makeFolders()
{
    return new WFolders(nullptr);
}

// Indexed by EPageTabType, so the order of the entries matters; a null entry leads to an empty
// page. Being local to the function, the table exists from its first use, however early a factory
// is set.
std::array<WObjectPage::PageFactory, WObjectPage::PAGE_COUNT>& factories()
{
    static std::array<WObjectPage::PageFactory, WObjectPage::PAGE_COUNT> table {
        makeNews, nullptr, makeUsers, makeFolders, nullptr, nullptr};
    return table;
}

// Reads the number before the colon: "12:Ann" gives 12, "-3:x" gives -3. Text that is no number
// gives 0.
int segmentId(const QString& segment)
{
    return segment.section(u':', 0, 0).toInt();
}
} // namespace

WObjectPage::WObjectPage(QWidget* parent)
    : QWidget(parent)
    , m_tabs(new WTabs(this))
{
    utils::initResources();
    setContentsMargins(0, 0, 0, 0);
    connect(m_tabs, &WTabs::currentChanged, this, &WObjectPage::modifyPath);
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    m_title = new WPageTitle(QString(), this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->move(5 + AVATAR_SIZE + 5, 5);
    m_avatar = new WAvatar(QString(), this);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->move(5, 5);
    // Starts the tab widget where its bar belongs in the header. The title and avatar are placed
    // by hand and must exist by now, since the height depends on the title.
    layout->setContentsMargins(0, headerHeight() - m_tabs->tabsBarHeight(), 0, 0);
    // The title and avatar were created later and would otherwise lie on top of the tabs.
    m_tabs->raise();
    createTabs();
}

// The avatar may reach down beside the tab bar, so only its part above the bar competes with the
// title for height. With a bar of 25 and a title of 40 this is 5 + max(56, 40) + 5 + 25 = 91,
// which leaves 5 pixels below the 81 pixel avatar.
int WObjectPage::headerHeight() const
{
    return 5 + std::max(AVATAR_SIZE - m_tabs->tabsBarHeight(), m_title->maxHeight()) + 5 + m_tabs->tabsBarHeight();
}

// A factory set for PAGE_NEWS must return a WNews, because createTabs casts that page to it.
void WObjectPage::setPageFactory(EPageTabType type, PageFactory factory)
{
    factories().at(type) = factory;
}

// Not a strict inverse of toScheme: "search" and "folders" both lead to the folders tab, which
// toScheme names "folders". An unknown scheme trips the assertion and falls back to the profile.
EPageTabType WObjectPage::toTabType(const QString& scheme)
{
    static const QList<std::pair<QString, EPageTabType>> schemes {{QStringLiteral("folders"), PAGE_FOLDERS},
        {QStringLiteral("chat"), PAGE_CHAT}, {QStringLiteral("traffics"), PAGE_TRAFFICS},
        {QStringLiteral("profile"), PAGE_PROFILE}, {QStringLiteral("news"), PAGE_NEWS},
        {QStringLiteral("search"), PAGE_FOLDERS}, {QStringLiteral("users"), PAGE_USERS}};
    for (const auto& [name, type] : schemes) {
        if (name == scheme)
            return type;
    }
    ASSERT_LOG(false);
    return PAGE_PROFILE;
}

QString WObjectPage::toScheme(EPageTabType type)
{
    switch (type) {
    case PAGE_NEWS:
        return QStringLiteral("news");
    case PAGE_PROFILE:
        return QStringLiteral("profile");
    case PAGE_USERS:
        return QStringLiteral("users");
    case PAGE_FOLDERS:
        return QStringLiteral("folders");
    case PAGE_TRAFFICS:
        return QStringLiteral("traffics");
    case PAGE_CHAT:
        return QStringLiteral("chat");
    }
    return QString();
}

QString WObjectPage::tabTitle(EPageTabType type)
{
    switch (type) {
    case PAGE_NEWS:
        return tr("Home");
    case PAGE_PROFILE:
        return tr("Profile");
    case PAGE_USERS:
        return tr("Users");
    case PAGE_FOLDERS:
        return tr("Folders");
    case PAGE_TRAFFICS:
        return tr("Transfers");
    case PAGE_CHAT:
        return tr("Chat");
    }
    return QString();
}

// Bit n stands for the page type n. For example 0x1b is bits 0, 1, 3 and 4: news, profile, folders
// and transfers; 0x2a is bits 1, 3 and 5: profile, folders and chat. Every object gets at least
// one bit, only null gets none, and checkPathAvailable relies on that to find a page.
int WObjectPage::allowedTabsOf(const KObject* object)
{
    if (!object)
        return 0;
    if (object->type() == OBJECTTYPE_USER) {
        switch (static_cast<const KUser*>(object)->userType()) {
        case USERTYPE_ME:
            return 0x1b;
        case USERTYPE_ACCEPTED:
            return 0x2a;
        default:
            return 0x2;
        }
    }
    if (object->type() == OBJECTTYPE_USERSET) {
        switch (object->id()) {
        case -4:
        case -3:
            return 0x4;
        case -2:
            return 0x24;
        default:
            return 0x2c;
        }
    }
    return 0x2e;
}

void WObjectPage::createTabs()
{
    // The pages are made and deleted together, so the first one tells whether the whole set
    // exists.
    if (m_pages.front())
        return;
    for (int type = 0; type < PAGE_COUNT; ++type) {
        PageFactory factory = factories().at(type);
        WPageTab* page = factory ? factory() : new WEmptyPage;
        page->setObjectName(toScheme(EPageTabType(type)) + QStringLiteral("Page"));
        connect(page, &WPageTab::pathRequested, this, &WObjectPage::pathRequested);
        m_pages[type] = page;
    }
    // Has to be done for each new set of pages, as the connection ends with the deleted news page.
    if (KUserMe* me = KUserMe::me())
        connect(me, &KUser::communityChanged, static_cast<WNews*>(m_pages[PAGE_NEWS]), &WNews::reload);
}

// Only records the colours; the caller triggers the repaint. The fill stays invalid unless the
// user has a community name, and paintEvent then draws the tiled band instead.
void WObjectPage::updateBackground()
{
    bool greyed = false;
    QColor fill;
    if (m_object && m_object->type() == OBJECTTYPE_USER) {
        const auto* user = static_cast<const KUser*>(m_object.data());
        const auto* contact = qobject_cast<const KUserAccepted*>(user);
        const bool lit = user->userType() == USERTYPE_ME
            || (user->userType() == USERTYPE_ACCEPTED && contact && contact->connections()->isConnected());
        greyed = !lit;
        if (!user->communityName().isEmpty())
            fill = lit ? user->communityEnabledColor() : user->communityDisabledColor();
    } else if (m_object && m_object->type() == OBJECTTYPE_USERSET) {
        greyed = m_object->id() >= -4 && m_object->id() <= -2;
    }
    m_greyed = greyed;
    m_fill = fill;
}

QString WObjectPage::checkPathAvailable(const QString& path) const
{
    const qsizetype pi = path.indexOf(SEPARATOR);
    const EPageTabType type = toTabType(path.left(pi));
    if (m_allowed & (1 << type))
        return path;
    for (int t = 0; t < PAGE_COUNT; ++t) {
        if (m_allowed & (1 << t))
            return toScheme(EPageTabType(t)) + path.mid(pi);
    }
    return QString();
}

void WObjectPage::setPath(const QString& path, const QVariant& data)
{
    if (path == m_path && data == m_data)
        return;
    KObject* object = KNetwork::objectFromPath(path);
    if (!object) {
        ASSERT_LOG(object);
        return;
    }
    if (object != m_object) {
        // The remembered paths belong to the former object and would lead a tab click back to it.
        m_remembered.clear();
        if (m_object)
            m_object->disconnect(this);
        connect(object, &KObject::modified, this, &WObjectPage::objectModified);
        connect(object, &KObject::aboutToBeDeleted, this, &WObjectPage::objectDeleted);
        // A contact coming online or leaving does not always announce itself as modified.
        if (auto* contact = qobject_cast<KUserAccepted*>(object)) {
            connect(contact, &KUserAccepted::connected, this, &WObjectPage::objectModified);
            connect(contact, &KUserAccepted::disconnected, this, &WObjectPage::objectModified);
        }
        // Does nothing unless objectDeleted has removed the pages.
        createTabs();
    }
    // Has to be read before m_path is replaced below.
    const KObject* previous = m_path.isEmpty() ? nullptr : KNetwork::objectFromPath(m_path);
    m_object = object;
    // The mask must be current before checkPathAvailable and updateTab, which both test it.
    m_allowed = allowedTabsOf(object);
    updateBackground();
    if (object != previous)
        update();
    const QString available = checkPathAvailable(path);
    // The data was meant for the requested page, so it is dropped when the path was moved to
    // another one.
    m_data = available == path ? data : QVariant();
    m_path = available;
    // Every allowed page gets the path, not just the one on top, so a page must cope with a scheme
    // other than its own.
    for (int type = 0; type < PAGE_COUNT; ++type)
        updateTab(tabTitle(EPageTabType(type)), m_pages.at(type), EPageTabType(type));
    m_title->setPath(m_path);
    m_avatar->setPath(m_path);
    setAccessibleName(m_title->title());
    const EPageTabType shown = toTabType(m_path.left(m_path.indexOf(SEPARATOR)));
    // A tab's index is not its type, since types that are not allowed have no tab; the type is
    // kept as tab data. The path is remembered so that a later click on this tab returns to it.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabData(i).toInt() == shown) {
            m_tabs->setCurrentIndex(i);
            m_remembered.insert(shown, m_path);
            break;
        }
    }
    qCInfo(utils::log::action) << "setPath" << m_path;
}

void WObjectPage::updateTab(const QString& title, WPageTab* page, EPageTabType type)
{
    if (m_allowed & (1 << type)) {
        if (posOf(type) < 0)
            insertTab(page, title, type);
        page->setPath(m_path, m_data);
    } else if (posOf(type) >= 0) {
        removeTab(page, type);
    }
}

// m_types mirrors the order of the tabs, so sorting first yields the index: adding type 3 to 1 and
// 5 gives 1, 3, 5 and index 1.
void WObjectPage::insertTab(WPageTab* page, const QString& title, EPageTabType type)
{
    m_types.append(type);
    std::sort(m_types.begin(), m_types.end());
    m_tabs->insertTab(posOf(type), page, title, int(type));
}

void WObjectPage::removeTab(WPageTab* page, EPageTabType type)
{
    m_types.removeAll(type);
    m_tabs->removeTab(page);
    // Out of the stack the page has no parent; it stays ours until the next object shows it.
    page->setParent(this);
    page->hide();
}

// Turns a tab change into a request, using the last path seen on that tab or else one derived from
// the current path.
void WObjectPage::modifyPath(int index)
{
    const int type = m_tabs->tabData(index).toInt();
    if (m_remembered.contains(type)) {
        emit pathRequested(m_remembered.value(type), QVariant());
        return;
    }
    const qsizetype pi = m_path.indexOf(SEPARATOR);
    const QStringList segments = m_path.mid(pi + SEPARATOR.size()).split(u'/', Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString& segment : segments) {
        kept << segment;
        if (m_object && segment != QLatin1String("?") && segmentId(segment) == m_object->id())
            break;
    }
    QString path = toScheme(EPageTabType(type)) + SEPARATOR + kept.join(u'/');
    // A contact with one computer: the folders tab opens that computer's share at once.
    if (type == PAGE_FOLDERS && m_object && m_object->type() == OBJECTTYPE_USER) {
        const auto* user = qobject_cast<const KUserAccepted*>(m_object.data());
        const KUserShare* share = user ? user->userShare() : nullptr;
        if (share && share->childCount() == 1) {
            const KSharedItem* device = share->children().constFirst();
            path += QStringLiteral("/%1:%2").arg(device->name(), device->displayName());
        }
    }
    emit pathRequested(path, QVariant());
}

// The background of a set depends on its id alone, so only users need a repaint.
void WObjectPage::objectModified()
{
    if (m_object && m_object->type() == OBJECTTYPE_USER) {
        updateBackground();
        update();
    }
}

// Runs while the object still exists, so it can be disconnected here. Clearing m_types makes the
// next setPath insert the new pages as tabs, and clearing m_path keeps that call from returning
// early on an equal path.
void WObjectPage::objectDeleted()
{
    m_types.clear();
    m_remembered.clear();
    for (WPageTab*& page : m_pages) {
        page->hide();
        delete page;
        page = nullptr;
    }
    m_path.clear();
    m_data = QVariant();
    m_title->setPath(QString());
    m_avatar->setPath(QString());
    if (m_object)
        m_object->disconnect(this);
    m_object = nullptr;
}

void WObjectPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_fill.isValid()) {
        painter.fillRect(rect(), m_fill);
        return;
    }
    // The band runs behind the avatar and the title strip, and on behind the whole tab bar.
    const QSize band(width(), m_tabs->tabsBarHeight() + std::max(AVATAR_SIZE, m_title->maxHeight()) + 10);
    // The composed band is kept between paints and rebuilt only when its size or greyed state
    // changes.
    if (m_band.isNull() || m_bandSize != band || m_bandGreyed != m_greyed) {
        const QPixmap tile = QIcon(QStringLiteral(":/misc/bg.jpg")).pixmap(QSize(1024, 90), m_greyed ? QIcon::Disabled : QIcon::Normal);
        m_band = QPixmap(band);
        m_band.fill(palette().color(m_greyed ? QPalette::Mid : QPalette::Midlight));
        // Without the picture the plain colour remains, and the divisions by the tile size are not
        // reached.
        if (!tile.isNull()) {
            QPainter composer(&m_band);
            const QPixmap mirrored = tile.transformed(QTransform().scale(1, -1));
            // Odd rows are flipped upside down so that neighbouring rows meet at matching edges.
            // The <= covers the cut-off remainder: a band 200 high with tiles of 90 needs rows 0,
            // 1 and 2.
            for (int row = 0; row <= band.height() / tile.height(); ++row) {
                for (int column = 0; column <= band.width() / tile.width(); ++column)
                    composer.drawPixmap(column * tile.width(), row * tile.height(), row % 2 ? mirrored : tile);
            }
        }
        m_bandSize = band;
        m_bandGreyed = m_greyed;
    }
    painter.drawPixmap(0, 0, m_band);
}

void WObjectPage::focusInEvent(QFocusEvent*)
{
    QWidget* page = m_tabs->currentWidget();
    if (!page)
        return;
    // A page that takes no focus itself hands it to its first child that does; an empty page
    // leaves it here.
    QWidget* target = page;
    if (!page->focusProxy() && page->focusPolicy() == Qt::NoFocus) {
        target = nullptr;
        // The focus chain is a ring, so the walk ends on coming back to the page or on leaving its
        // children. Visibility is judged relative to the page, so hidden parents above it do not
        // matter.
        for (QWidget* next = page->nextInFocusChain(); next != page && page->isAncestorOf(next);
             next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(page)) {
                target = next;
                break;
            }
        }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}
