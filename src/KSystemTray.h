#pragma once
// The client's icon in the desktop's system tray: the state of the session, blinking while a
// chat message is unread, a tool tip with the connected contacts, and a menu to open or quit.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "chat/ECHATTYPE.h"

class KNetwork;
class QMenu;

class KSystemTray : public QObject {
    Q_OBJECT
public:
    static constexpr int BLINK_INTERVAL = 700;

    explicit KSystemTray(KNetwork* network);
    ~KSystemTray() override;

    QSystemTrayIcon* trayIcon() { return &mIcon; }
    QTimer* blinkTimer() { return &mTimer; }
    QIcon currentIcon() const { return mIcon.icon(); }
    bool isBlinking() const { return !blinkIcon.isNull(); }

    void setIcon(const QIcon& icon, const QIcon& blinkIcon);
    QPixmap createComposedIcon(int kind, const QIcon& icon) const;

signals:
    void doubleClicked();

public slots:
    void set();
    void on_network_stateChanged();
    void on_mIcon_activated(QSystemTrayIcon::ActivationReason reason);
    void on_mTimer_timeout();
    void on_message(_ECHATTYPE type);
    void on_allMessRead(_ECHATTYPE type);

private:
    QString openedToolTip() const;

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
