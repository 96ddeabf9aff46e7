#pragma once
// The page area: one user, group or user set at a time, named by a navigation path; a header
// with the title strip, and a tab per page that makes sense for that object. It never navigates
// by itself: tab clicks and page requests go up through pathRequested, and only setPath moves it.
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>

class KObject;
class WPageTab;
class WAvatar;
class WPageTitle;
class WTabs;

enum EPageTabType { PAGE_NEWS = 0, PAGE_PROFILE = 1, PAGE_USERS = 2, PAGE_FOLDERS = 3, PAGE_TRAFFICS = 4, PAGE_CHAT = 5 };

class WObjectPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE_COUNT = 6;
    // The room kept at the header's left for the object's avatar.
    static constexpr int AVATAR_SIZE = 81;
    using PageFactory = WPageTab* (*)();

    explicit WObjectPage(QWidget* parent);

    // The pages of other parts of the client (profile, transfers, chat) plug in here; a type
    // with no factory gets an empty page. Takes effect for pages made afterwards.
    static void setPageFactory(EPageTabType type, PageFactory factory);

    static EPageTabType toTabType(const QString& scheme);
    static QString toScheme(EPageTabType type);
    static QString tabTitle(EPageTabType type);
    // The allowed tabs of an object (bit n for type n).
    static int allowedTabsOf(const KObject* object);

    void setPath(const QString& path, const QVariant& data = QVariant());
    QString currentPath() const { return m_path; }
    QVariant currentData() const { return m_data; }
    KObject* currentObject() const { return m_object; }
    int allowedTabs() const { return m_allowed; }
    QList<EPageTabType> shownTypes() const { return m_types; }
    WTabs* tabs() const { return m_tabs; }
    WPageTab* page(EPageTabType type) const { return m_pages.at(type); }
    WPageTitle* pageTitle() const { return m_title; }
    WAvatar* avatar() const { return m_avatar; }
    int posOf(EPageTabType type) const { return int(m_types.indexOf(type)); }
    QString checkPathAvailable(const QString& path) const;
    int widthForTitle() const { return width(); }
    // True while the header shows the greyed band (an unconnected contact, a closed set).
    bool isGreyed() const { return m_greyed; }
    QColor fillColor() const { return m_fill; }

signals:
    void pathRequested(const QString& path, const QVariant& data = QVariant());

public slots:
    void modifyPath(int index);
    void objectModified();
    void objectDeleted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void createTabs();
    void updateBackground();
    void updateTab(const QString& title, WPageTab* page, EPageTabType type);
    void insertTab(WPageTab* page, const QString& title, EPageTabType type);
    void removeTab(WPageTab* page, EPageTabType type);
    int headerHeight() const;

    WTabs* m_tabs;
    WPageTitle* m_title;
    WAvatar* m_avatar;
    std::array<WPageTab*, PAGE_COUNT> m_pages {};
    QList<EPageTabType> m_types;
    QMap<int, QString> m_remembered;
    QString m_path;
    QVariant m_data;
    QPointer<KObject> m_object;
    int m_allowed = 0;
    bool m_greyed = false;
    QColor m_fill;
    QPixmap m_band;
    QSize m_bandSize;
    bool m_bandGreyed = false;
};
