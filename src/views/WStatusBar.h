#pragma once
// The main window's status bar: my presence as a menu button, the number of connected contacts,
// the transfer speeds, a notice of unread chat messages, and, while the relay connection is not
// established, what it is doing instead.
#include <QAbstractSocket>
#include <QStatusBar>

#include "chat/ECHATTYPE.h"

class KNetwork;
class QAction;
class QActionGroup;
class QLabel;
class QToolButton;
class WLinkButton;

class WStatusBar : public QStatusBar {
    Q_OBJECT
public:
    WStatusBar(KNetwork* network, QWidget* parent);

    QToolButton* presenceButton() const { return m_presence; }
    QActionGroup* presenceActions() const { return m_presenceActions; }
    QLabel* connectedLabel() const { return m_connected; }
    QLabel* downloadLabel() const { return m_download; }
    QLabel* uploadLabel() const { return m_upload; }
    WLinkButton* chatNotice() const { return m_notice; }

public slots:
    void updateStatusMe();
    void updateStatusTunnelState(QAbstractSocket::SocketState state);
    void updateStatusConnectedUsers();
    void updateStatusSpeed(double dspeed, double uspeed);
    void updateChatNotif();
    void statusMeActionTriggered(QAction* action);
    void on_message(_ECHATTYPE type);
    void on_allMessRead(_ECHATTYPE type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openUnreadChat();

    KNetwork* m_network;
    QToolButton* m_presence;
    QActionGroup* m_presenceActions;
    QLabel* m_connected;
    QLabel* m_download;
    QLabel* m_upload;
    WLinkButton* m_notice;
    bool m_publicUnread = false;
    bool m_privateUnread = false;
};
