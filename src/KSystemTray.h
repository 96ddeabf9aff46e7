#pragma once
// The client's icon in the desktop's system tray: the state of the session, blinking while a
// chat message is unread, a tool tip with the connected contacts, and a menu to open or quit.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "chat/ECHATTYPE.h"

class KChatMessage;
class KNetwork;
class QMenu;

class KSystemTray : public QObject {
    Q_OBJECT
public:
    static constexpr int BLINK_INTERVAL = 700;
    static constexpr int NOTIFICATION_DURATION = 10000;

    explicit KSystemTray(KNetwork* network);
    ~KSystemTray() override;

    QSystemTrayIcon* trayIcon() { return &mIcon; }
    QTimer* blinkTimer() { return &mTimer; }
    QIcon currentIcon() const { return mIcon.icon(); }
    bool isBlinking() const { return !blinkIcon.isNull(); }

    void setIcon(const QIcon& icon, const QIcon& blinkIcon);
    QPixmap createComposedIcon(int kind, const QIcon& icon) const;
    // The balloon of a chat message: the sender's name, and the text without its markup.
    static QString notificationTitle(const KChatMessage* message);
    static QString notificationBody(const KChatMessage* message);

signals:
    void doubleClicked();

public slots:
    void set();
    void on_network_stateChanged();
    void on_mIcon_activated(QSystemTrayIcon::ActivationReason reason);
    void on_mTimer_timeout();
    void on_message(_ECHATTYPE type);
    void on_allMessRead(_ECHATTYPE type);
    void showNotification(_ECHATTYPE type, KChatMessage* message);

private:
    QString openedToolTip() const;
    // A double click opens the chat of the unread message: the private one first.
    void linkDoubleClick();

    KNetwork* network;
    QTimer mTimer;
    QSystemTrayIcon mIcon;
    QMenu* menu;
    QIcon icon;
    QIcon blinkIcon;
    bool blinkShown = false;
    bool privateUnread = false;
    bool publicUnread = false;
};
