#pragma once
// The one main window of a signed-in session: contacts pane, navigation bar, page area, shortcut
// bar and status bar. Every navigation request of every pane ends in cdPath; the window alone
// keeps the history and hands the path to the panes.
#include <QVariant>
#include <QWidget>

#include "KNavHistory.h"

class KNetwork;
class QAction;
class QMenu;
class QSplitter;
class WBarButton;
class WNav;
class WObjectPage;
class WShortcutBar;
class WStatusBar;

class WNetworkWindow : public QWidget {
    Q_OBJECT
public:
    // The contacts pane comes from the contact views of the client: a widget with a signal
    // pathRequested(QString) and a slot setPath(QString), both reached by name. Until one is
    // plugged in, the pane is a plain list of the contacts tree.
    using ContactsPaneFactory = QWidget* (*)(KNetwork* network, QWidget* parent);
    static void setContactsPaneFactory(ContactsPaneFactory factory);
    // The dialogs the window opens that other parts of the client provide: the options, the
    // invitation wizard and the developer dialog. Each gets the window as parent and shows itself.
    struct Dialogs {
        void (*options)(QWidget* parent) = nullptr;
        void (*inviteUser)(QWidget* parent) = nullptr;
        void (*debug)(QWidget* parent) = nullptr;
    };
    static void setDialogs(const Dialogs& dialogs);

    WNetworkWindow(KNetwork* network, QWidget* parent);
    ~WNetworkWindow() override;

    KNavHistory* history() const { return m_history; }
    WNav* nav() const { return m_nav; }
    WObjectPage* objectPage() const { return m_page; }
    WShortcutBar* shortcutBar() const { return m_shortcuts; }
    WStatusBar* statusBar() const { return m_status; }
    QWidget* contactsPane() const { return m_contacts; }
    QSplitter* splitter() const { return m_splitter; }
    QMenu* burgerMenu() const { return m_burgerMenu; }
    QAction* profileAction() const { return m_profileAction; }
    QString myProfilePath() const;

    bool setPath(const QString& path, const QVariant& data);
    void moveToPath(const QString& path, const QVariant& data, KNavHistory::_EHistoryDirection direction);
    void setFocusToCurrentPage(Qt::FocusReason reason);

public slots:
    void cdPath(const QString& path, const QVariant& data = QVariant());
    void cdBack();
    void cdForward();
    void goToMySharedFolder();
    void goToTransfers();
    void goToMyProfile();
    void searchFiles();
    void goToPublicChat();
    void inviteUser();
    void launchOptions();
    void launchBurgerMenu();
    void openDebugDialog();
    void updateGenderMe();
    void saveSplitter();
    void about();
    void restoreAndActivate();
    static void contactUs();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void saveGeometrySetting();
    void placeOnScreen();
    QString splitterKey() const;
    // "%1://%2:%3" for the display name of the object the first part names.
    static QString pathOfSet(const QString& scheme, int setId);

    KNetwork* m_network;
    KNavHistory* m_history;
    WNav* m_nav;
    QWidget* m_contacts;
    WObjectPage* m_page;
    WShortcutBar* m_shortcuts;
    QAction* m_profileAction = nullptr;
    QMenu* m_burgerMenu;
    WBarButton* m_burgerButton = nullptr;
    WStatusBar* m_status;
    QSplitter* m_splitter;
};
