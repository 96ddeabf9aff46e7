#pragma once
// A transfer item of any kind for the scheduler's tests: it starts when it may, can be slowed
// down, and records the messages routed to it.
#include <QElapsedTimer>
#include <QList>

#include "KTrafficItem.h"

namespace testsupport {
class TestTrafficItem : public KTrafficItem {
public:
    TestTrafficItem(int kind, KUserConnection* connection, KNetworkTraffic* traffic)
        : KTrafficItem(kind, true, QStringLiteral("\\\\bob\\films\\clip.avi"), connection, traffic)
    {
    }

    qint64 size() const override { return 1 << 20; }
    qint64 sizeTransfered() const override { return 0; }

    bool tryStart() override
    {
        ++tries;
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < startCostMs) {
        }
        if (startable)
            setState(kind() == TRAFFICTYPE_UPLOAD ? TRAFFICSTATE_UPLOAD : TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
        return startable;
    }

    void msgEvent(short type, KCnxMsgIn* message) override
    {
        routed << quint16(type);
        KTrafficItem::msgEvent(type, message);
    }

    bool startable = false;
    int startCostMs = 0;
    int tries = 0;
    QList<quint16> routed;
};
} // namespace testsupport
