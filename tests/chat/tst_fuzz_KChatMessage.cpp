/*
 * Feeds cut, bent, random and overlong messages to KChatMessage::fromNetwork() and to the
 * msgEvent() of the users, which have to come to an end whatever the bytes are. validPeerForm()
 * makes the one good message that the damaged ones are derived from. Each test gets a new
 * ChatSession, whose users and computers stand in as the senders.
 */
#include <QRandomGenerator>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChat.h"
#include "chat/KChatMessage.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

namespace {
// A well-formed copy of one of my messages, to be cut and bent.
QByteArray validPeerForm(const testsupport::ChatSession& session)
{
    // Two recipients are named, which is where the limit of two in peerFormCutAndBent() comes
    // from.
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromMe({session.bob, session.carol}, "<b>x</b>", true));
    KCnxMsgOut out;
    message->toNetwork(&out);
    return out.toByteArray();
}
} // namespace

// Chat and picture-cache messages from peers, random or cut short, read without crashing,
// hanging or reading past their end.
class tst_fuzz_KChatMessage : public QObject {
    Q_OBJECT
private slots:
    void init() { _session = std::make_unique<testsupport::ChatSession>(); }
    void cleanup() { _session.reset(); }

    void peerFormCutAndBent();
    void hugeRecipientCount();
    void randomChatAndCacheMessages();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_fuzz_KChatMessage::peerFormCutAndBent()
{
    const QByteArray valid = validPeerForm(*_session);
    QRandomGenerator random = testsupport::fuzzRandom(7);
    // Every length from nothing to the whole message is tried, so the data ends once inside or
    // between any two fields. Only the whole message has to be accepted.
    for (int cut = 0; cut <= valid.size(); ++cut) {
        KCnxMsgIn in(valid.left(cut));
        in.setConnection(_session->computer(_session->me, 0));
        KChatMessage message;
        const bool read = message.fromNetwork(&in);
        QVERIFY(message.to().size() <= 2);
        if (cut == valid.size())
            QVERIFY(read);
    }
    for (int round = 0, rounds = testsupport::fuzzRounds(2000); round < rounds; ++round) {
        QByteArray bent = valid;
        for (int flips = int(random.bounded(4)) + 1; flips > 0; --flips)
            bent[int(random.bounded(bent.size()))] = char(random.bounded(256));
        KCnxMsgIn in(bent);
        in.setConnection(_session->computer(_session->me, 0));
        KChatMessage message;
        // The result is ignored, since a changed byte may leave the message valid or not; reading
        // must simply end.
        message.fromNetwork(&in);
    }
}

// A count of four thousand million recipients in a short message ends with the message.
void tst_fuzz_KChatMessage::hugeRecipientCount()
{
    KCnxMsgOut out;
    // The fields are written in the order in which fromNetwork() reads them. The last two are the
    // recipient count and the only id that follows it.
    out << qint32(1) << proto::createULID() << QDateTime::currentDateTimeUtc() << QString("t") << QString()
        << QString() << qint16(0) << qint32(3) << quint32(0xFFFFFFFF) << qint32(12);
    KCnxMsgIn in(out.toByteArray());
    in.setConnection(_session->computer(_session->me, 0));
    KChatMessage message;
    QVERIFY(message.fromNetwork(&in));
    // The one id present is kept and the missing ones add no entries.
    QCOMPARE(message.to().size(), 1);
}

void tst_fuzz_KChatMessage::randomChatAndCacheMessages()
{
    QRandomGenerator random = testsupport::fuzzRandom(11);
    _session->connect(_session->bob, 0);
    const QByteArray valid = validPeerForm(*_session);
    for (int round = 0, rounds = testsupport::fuzzRounds(3000); round < rounds; ++round) {
        const bool cache = random.bounded(3) == 0;
        // The types run from 0x0901 to 0x0903 for the cache and from 0x0200 to 0x020F for the
        // chat, whether or not a number is in use.
        quint16 type = cache ? quint16(0x0901 + random.bounded(3)) : quint16(0x0200 + random.bounded(16));
        if (type == CHATMSG_BELL)
            type = CHATMSG_PUBLICMESSAGE; // a bell has no body; it would only play sounds here
        const bool copy = type == CHATMSG_HISTORYPUBLICMESSAGE || type == CHATMSG_HISTORYPRIVATEMESSAGE;
        KCnxMsgOut out;
        out << type;
        // A history copy gets a cut piece of the valid message half the time, as random bytes
        // alone would seldom get past the first fields.
        QByteArray body = copy && random.bounded(2) ? valid.left(int(random.bounded(valid.size() + 1)))
                                                    : testsupport::randomBytes(random, int(random.bounded(64 + 1)));
        QByteArray bytes = out.toByteArray() + body;
        // Copies come from my own devices, so they are handed to me as the sender; everything else
        // comes from bob.
        KUserAccepted* from = copy ? static_cast<KUserAccepted*>(_session->me) : _session->bob;
        KCnxMsgIn in(bytes);
        in.setConnection(_session->computer(from, 0));
        qint16 readType = 0;
        in >> readType;
        // The type has been read off before, so the handler starts at the body. It must report the
        // message as handled even when the body is nonsense.
        QVERIFY(from->msgEvent(readType, &in, in.connection()));
    }
}

QUILLMESH_TEST_MAIN(tst_fuzz_KChatMessage)
#include "tst_fuzz_KChatMessage.moc"
