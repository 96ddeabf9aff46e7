// Two computers of mutual contacts talking through the stand-in relay, side by side with the same
// two talking over a direct link, in one run: the round trip of a small message (a request and
// its answer) and the throughput of 8 KiB data blocks. Both ends use the client's framing socket
// (KCnxVpn, which the relay connection derives from) on one thread and event loop; the relay is
// the stand-in service's own process. The relayed sender paces itself as the client does: at most
// eight blocks for the receiver until the relay reports its list to send empty.
// No payload is enciphered on either path, so that only the transport is compared.
// Goal: a relayed round trip at most 3 times the direct one.
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTcpServer>
#include <functional>
#include <malloc.h>
#include <memory>

#include "RatioReporter.h"
#include "StandInService.h"
#include "Store.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/connectionId.h"

namespace {
constexpr int kBlockBytes = 8192;
constexpr int kBlocksPerRound = 64;
constexpr int kSmallBytes = 8;
// Messages written for one computer before the relay must report its list to send empty.
constexpr int kInTransitLimit = 8;
constexpr quint32 kVersion = 0x030816;

void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A peer message: the type word, then a byte array of the given size.
KCnxMsgOut* newPeerMessage(EMessageType type, int size)
{
    auto* message = new KCnxMsgOut;
    *message << type << QByteArray(size, 'q');
    return message;
}

QByteArray peerPayload(EMessageType type, int size)
{
    const std::unique_ptr<KCnxMsgOut> message(newPeerMessage(type, size));
    return message->toByteArray();
}

struct Computer {
    qint64 userId = 0;
    QString sid;
    QString connectionId;
};

// Alice and bob, mutual contacts, each signed in on one computer at a private stand-in service.
struct Service {
    testsupport::StandInService service;
    Computer alice;
    Computer bob;

    bool start()
    {
        const QString password = QStringLiteral("pass-Word1");
        if (!service.addUser(QStringLiteral("alice"), password) || !service.addUser(QStringLiteral("bob"), password)
            || !service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")))
            return false;
        standin::Store store;
        if (!store.open(service.storeFile()))
            return false;
        alice = signedIn(store, QStringLiteral("alice"), QStringLiteral("01HZX0000000000000000000A0"));
        bob = signedIn(store, QStringLiteral("bob"), QStringLiteral("01HZX0000000000000000000B0"));
        return !alice.sid.isEmpty() && !bob.sid.isEmpty() && service.start();
    }

    static Computer signedIn(standin::Store& store, const QString& name, const QString& connectionId)
    {
        Computer computer;
        computer.userId = store.accountByName(name)->id;
        computer.connectionId = connectionId;
        standin::Device device;
        device.connectionId = connectionId;
        device.version = proto::marshallVersion(kVersion);
        store.saveDevice(computer.userId, device);
        computer.sid = store.createSession(computer.userId, connectionId).value_or(QString());
        return computer;
    }
};

Service* service = nullptr;

// Hands every message the socket receives over by its type.
void deliverMessages(KCnxVpn* socket, const std::function<void(quint16)>& onMessage)
{
    QObject::connect(socket, &KCnxVpn::MsgReadyRead, [socket, onMessage] {
        while (KCnxMsgIn* message = socket->nextPendingMsg()) {
            qint16 type = 0;
            *message >> type;
            delete message;
            onMessage(quint16(type));
        }
    });
}

// One computer's link to the relay, identified with its session.
class RelayLink {
public:
    explicit RelayLink(const Computer& me)
        : _socket(std::make_unique<KCnxVpn>(QString()))
    {
        deliverMessages(_socket.get(), [this](quint16 type) {
            // Nothing would ever answer: say so rather than wait for ever.
            if (type == RELAYMSG_ERROR || type == RELAYMSG_ABORTRELAY)
                qFatal("the relay refused a computer's message");
            if (onMessage)
                onMessage(type);
        });
        _socket->connectToHost(service->service.relayAddress(), service->service.relayPort());
        runUntil([this] { return _socket->state() == QAbstractSocket::ConnectedState; });
        auto* identification = new KCnxMsgOut;
        // The address record: relay id, relay, public, contact and private addresses, port, no key.
        *identification << RELAYMSG_IDENTIFICATION << qint32(me.userId) << me.sid.toLatin1() << kVersion << qint32(0)
                        << proto::unmarshallULID(me.connectionId) << quint32(0) << quint32(0) << quint32(0x0100007F)
                        << quint32(0) << quint32(0) << quint16(0) << QByteArray() << quint32(0);
        sendAndAwait(identification, RELAYMSG_IDENTIFICATIONOK);
    }

    // Asks the relay for a link to that computer, as a relayed link starts; messages pass only
    // along it.
    void linkTo(const Computer& to)
    {
        auto* message = new KCnxMsgOut;
        *message << RELAYMSG_CONNECTTO << quint32(to.userId) << proto::unmarshallULID(to.connectionId);
        sendAndAwait(message, RELAYMSG_CONNECTED);
    }

    // A peer payload for that computer, wrapped as the relay connection wraps it.
    void sendTo(const Computer& to, EMessageType wrapper, const QByteArray& payload)
    {
        auto* message = new KCnxMsgOut;
        *message << wrapper << quint32(to.userId) << proto::unmarshallULID(to.connectionId) << payload;
        _socket->sendMsg(message, false);
    }

    std::function<void(quint16 type)> onMessage;

private:
    void sendAndAwait(KCnxMsgOut* message, quint16 answer)
    {
        _socket->sendMsg(message, true);
        bool answered = false;
        onMessage = [&answered, answer](quint16 type) { answered = answered || type == answer; };
        runUntil([&answered] { return answered; });
        onMessage = nullptr;
    }

    std::unique_ptr<KCnxVpn> _socket;
};

// Alice's and bob's computers at the relay, linked as a relayed link starts.
struct RelayedPair {
    RelayedPair() { alice.linkTo(service->bob); }

    RelayLink alice {service->alice};
    RelayLink bob {service->bob};
};

// Two computers on one direct link: `near` connected out, `far` accepted.
class DirectLink : public QTcpServer {
public:
    DirectLink()
        : near(std::make_unique<KCnxVpn>(QString()))
    {
        listen(QHostAddress::LocalHost);
        near->connectToHost(QHostAddress::LocalHost, serverPort());
        runUntil([this] { return near->state() == QAbstractSocket::ConnectedState && far; });
    }

    std::unique_ptr<KCnxVpn> near;
    KCnxVpn* far = nullptr;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        far = new KCnxVpn(this);
        far->setSocketDescriptor(descriptor);
        far->SetupConnection(QString());
    }
};

void directRoundTrip(benchmark::State& state)
{
    DirectLink link;
    int answers = 0;
    deliverMessages(link.far, [&](quint16) { link.far->sendMsg(newPeerMessage(NETWORKMSG_STATUSCHANGED, kSmallBytes), false); });
    deliverMessages(link.near.get(), [&](quint16) { ++answers; });
    for (auto _ : state) {
        const int expected = answers + 1;
        link.near->sendMsg(newPeerMessage(NETWORKMSG_STATUSCHANGED, kSmallBytes), false);
        runUntil([&] { return answers == expected; });
    }
}

void relayedRoundTrip(benchmark::State& state)
{
    RelayedPair pair;
    RelayLink& alice = pair.alice;
    RelayLink& bob = pair.bob;
    const QByteArray request = peerPayload(NETWORKMSG_STATUSCHANGED, kSmallBytes);
    int answers = 0;
    bob.onMessage = [&](quint16 type) {
        if (type == RELAYMSG_MESSAGEFROM)
            bob.sendTo(service->alice, RELAYMSG_MESSAGETO, request);
    };
    alice.onMessage = [&](quint16 type) { answers += type == RELAYMSG_MESSAGEFROM ? 1 : 0; };
    for (auto _ : state) {
        const int expected = answers + 1;
        alice.sendTo(service->bob, RELAYMSG_MESSAGETO, request);
        runUntil([&] { return answers == expected; });
    }
}

void directBlocks(benchmark::State& state)
{
    DirectLink link;
    int received = 0;
    deliverMessages(link.far, [&](quint16) { ++received; });
    deliverMessages(link.near.get(), [](quint16) {});
    for (auto _ : state) {
        const int expected = received + kBlocksPerRound;
        for (int i = 0; i < kBlocksPerRound; ++i)
            link.near->sendMsg(newPeerMessage(TRAFFICMSG_DATABLOCK, kBlockBytes), false);
        runUntil([&] { return received == expected; });
    }
    state.SetBytesProcessed(state.iterations() * qint64(kBlocksPerRound) * kBlockBytes);
}

void relayedBlocks(benchmark::State& state)
{
    RelayedPair pair;
    RelayLink& alice = pair.alice;
    const QByteArray block = peerPayload(TRAFFICMSG_DATABLOCK, kBlockBytes);
    int received = 0;
    int sent = 0;
    int target = 0;
    int inTransit = 0;
    const auto sendWhileAllowed = [&] {
        for (; sent < target && inTransit < kInTransitLimit; ++sent, ++inTransit)
            alice.sendTo(service->bob, RELAYMSG_DATATO, block);
    };
    pair.bob.onMessage = [&](quint16 type) { received += type == RELAYMSG_DATAFROM ? 1 : 0; };
    alice.onMessage = [&](quint16 type) {
        if (type == RELAYMSG_LISTTOSENDEMPTY) {
            inTransit = 0;
            sendWhileAllowed();
        }
    };
    for (auto _ : state) {
        target += kBlocksPerRound;
        sendWhileAllowed();
        runUntil([&] { return received == target; });
    }
    state.SetBytesProcessed(state.iterations() * qint64(kBlocksPerRound) * kBlockBytes);
}
} // namespace

BENCHMARK(directRoundTrip)->Name("roundtrip/direct")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(relayedRoundTrip)->Name("roundtrip/relayed")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(directBlocks)->Name("blocks/direct")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(relayedBlocks)->Name("blocks/relayed")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // As in the framed socket benchmark: freed buffers stay in the process, as a long-running
    // client settles into anyway, instead of every block faulting fresh pages in.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    // One debug line per queued message would time the console, not the sockets.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The stand-in service is built beside the benchmarks.
    if (qEnvironmentVariableIsEmpty("QUILLMESH_SERVICE_BIN"))
        qputenv("QUILLMESH_SERVICE_BIN",
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/quillmesh-service")).toLocal8Bit());
    Service running;
    if (!running.start()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    service = &running;
    return bench::runWithGoals(argc, argv,
        {
            {"round trip, relayed / direct", "roundtrip/relayed/real_time", "roundtrip/direct/real_time", 3.0, true, false},
            {"8 KiB block throughput, relayed / direct", "blocks/direct/real_time", "blocks/relayed/real_time",
                std::nullopt, false, false},
        });
}
