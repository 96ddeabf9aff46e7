#pragma once
// The session: signs in and out and owns every per-session object.
#include <QObject>
#include <QString>

enum ENetworkState { NETWORK_CLOSED = 0, NETWORK_OPENING = 1, NETWORK_OPENED = 2, NETWORK_CLOSING = 3 };

class KNetwork : public QObject {
    Q_OBJECT
public:
    KNetwork();
    ~KNetwork() override;

    static int state();
    bool isOpened() const;
    QString sid() const;

signals:
    void stateChanged();

private:
    static int s_state;
    QString m_sid;
};
