#include <QFile>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "Store.h"
#include "TestMain.h"
#include "chat/KChatMessage.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

KUserAccepted* contact(const QString& name)
{
    return qobject_cast<KUserAccepted*>(App->network->users()->userFromName(name));
}
} // namespace

// Against the stand-in service: a message for a contact whose device is not connected is kept by
// the service, reaches the contact's next session once, in either answer layout, and is then
// deleted on the service.
class tst_StoredChatMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { testsupport::signOut(); }
    void keptUntilDeliveredOnce_data();
    void keptUntilDeliveredOnce();
    void oversizeStoreDoesNotLockOut();

private:
    // Signs in and records what the stored messages bring to bob's private chat.
    QStringList signInAndListen(const QString& account);

    testsupport::StandInService _service;
};

void tst_StoredChatMessages::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    for (int format : {1, 2}) {
        const QString name = QStringLiteral("alice%1").arg(format);
        QVERIFY(_service.addUser(name, PASSWORD, format));
        QVERIFY(_service.addContact(name, QStringLiteral("bob"), QStringLiteral("accepted")));
    }
    QVERIFY(_service.addUser(QStringLiteral("zoe"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("zoe"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

QStringList tst_StoredChatMessages::signInAndListen(const QString& account)
{
    QStringList heard;
    QObject recorder;
    connect(App->network, &KNetwork::objectCreated, &recorder, [&heard](KObject* object) {
        auto* user = qobject_cast<KUserAccepted*>(object);
        if (!user || user->name() != QLatin1String("bob"))
            return;
        connect(user->userChat(), &KChat::messageReceived, user->userChat(), [&heard](KChat*, KChatMessage* message) {
            heard << message->text() + u'|' + message->oldProtocolText() + u'|' + (message->isOffline() ? "offline" : "");
        });
    });
    if (!testsupport::signIn(account, PASSWORD))
        heard << QStringLiteral("not signed in");
    return heard;
}

void tst_StoredChatMessages::keptUntilDeliveredOnce_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("layout 1") << "alice1";
    QTest::newRow("layout 2") << "alice2";
}

void tst_StoredChatMessages::keptUntilDeliveredOnce()
{
    QFETCH(QString, account);
    // Her device becomes known to the service, and to bob as hers.
    QVERIFY(testsupport::signIn(account, PASSWORD));
    testsupport::signOut();

    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KNetworkChat* hub = App->network->networkChat();
    KUserAccepted* alice = contact(account);
    QVERIFY(alice);
    QCOMPARE(alice->connections()->connections().size(), 1);
    hub->sendMessage(KChatMessage::createFromMe({alice}, QStringLiteral("see <b>you</b>"), false), CHATMSG_PRIVATEMESSAGE);
    QCOMPARE(hub->messagesToSend().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(hub->messagesToSend().isEmpty() && !hub->sendCommand()->running(), 15000);
    QCOMPARE(hub->sendCommand()->error(), SERVERERROR_OK);
    testsupport::signOut();

    // What the service hands back is reduced to what chat text may hold.
    QCOMPARE(signInAndListen(account), QStringList{"see <span style=\"font-weight:700;\">you</span>|see /byou|offline"});
    hub = App->network->networkChat();
    QVERIFY(contact(QStringLiteral("bob"))->userChat()->hasUnreadMessages());
    QCOMPARE(hub->messagesToDelete().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(hub->messagesToDelete().isEmpty() && !hub->deleteCommand()->running(), 15000);
    QVERIFY(!QFile::exists(hub->messagesToDeleteFilename()));
    testsupport::signOut();

    QCOMPARE(signInAndListen(account), QStringList{});
    QVERIFY(!contact(QStringLiteral("bob"))->userChat()->hasUnreadMessages());
}

// A store that kept more for a user than a sign-in answer may carry (here ids of about a
// megabyte, as were kept before ids were limited) does not lock him out: each sign-in brings the
// oldest messages that fit, and the others follow at later sign-ins once those are deleted.
void tst_StoredChatMessages::oversizeStoreDoesNotLockOut()
{
    {
        standin::Store store;
        QVERIFY(store.open(_service.storeFile()));
        standin::ChatMessage message;
        message.senderId = _service.accountId(QStringLiteral("bob"));
        message.messageId = QString(990000, u'M');
        message.created = QDateTime::currentDateTimeUtc();
        for (int i = 1; i <= 4; ++i) {
            message.text = QStringLiteral("old%1").arg(i);
            QVERIFY(store.addChatMessage(_service.accountId(QStringLiteral("zoe")), message));
        }
    }
    for (const QString& expected : {QStringLiteral("old1"), QStringLiteral("old2")}) {
        const QStringList heard = signInAndListen(QStringLiteral("zoe"));
        QCOMPARE(heard.size(), 1);
        QVERIFY2(heard.first().startsWith(expected + u'|'), qPrintable(heard.first()));
        KNetworkChat* hub = App->network->networkChat();
        QTRY_VERIFY_WITH_TIMEOUT(hub->messagesToDelete().isEmpty() && !hub->deleteCommand()->running(), 15000);
        testsupport::signOut();
    }
    QCOMPARE(_service.rows(QStringLiteral("SELECT text FROM chat_messages WHERE recipient_id = %1 ORDER BY id")
                               .arg(_service.accountId(QStringLiteral("zoe")))),
        (QList<QStringList>{{QStringLiteral("old3")}, {QStringLiteral("old4")}}));
}

QUILLMESH_TEST_MAIN(tst_StoredChatMessages)
#include "tst_StoredChatMessages.moc"
