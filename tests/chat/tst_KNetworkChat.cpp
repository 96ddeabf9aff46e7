/*
 * Drives the chat hub of a signed-in session from outside and reads the results back from its
 * signals, its queues, files on disk and the requests that a local HTTPS listener recorded. init()
 * builds a new listener, session and "All users" set for each test; cleanup() takes them down in a
 * fixed order and deletes the files they leave behind. Peer messages are imitated by receive(),
 * stored service messages by storedMessage(), and the forms sent to the service are unpacked by
 * fields() and listField(). Network work finishes later in the event loop, so those checks wait
 * with the QTRY macros. The service address is passed in an environment variable, which some tests
 * change halfway through.
 */
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "ChatSession.h"
#include "HttpsTestServer.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "TestCertificates.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChatMessage.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::arrive;
using testsupport::HttpsTestServer;
using testsupport::xmlElement;

namespace {
// Plays a message from a contact's computer without a real link: the type and text are written as
// an outgoing message, arrive() turns that into an incoming one on the given computer, and the
// contact's msgEvent() handles it as part of this call. Callers can therefore check the signals
// straight away, without waiting.
void receive(KUserAccepted* from, KUserConnection* computer, unsigned short type, const QString& text)
{
    // The type goes before the text; a reader has to take the fields out in the same order.
    KCnxMsgOut out;
    out << type << text;
    const testsupport::Arrived in = arrive(out, computer);
    from->msgEvent(in.type, in.message.get(), nullptr);
}

// The first arg() fills both places marked %1, so the id also appears in the text:
// storedMessage(101, 12) has id 101, sender 12 and the text "stored 101". The public flag is set
// in each of these messages, which lets a test show that it does not decide the chat.
QString storedMessage(int id, int senderId)
{
    return QStringLiteral("<chatmessage id='%1' senderid='%2' public='true' text='stored %1'/>").arg(id).arg(senderId);
}

// The decoded form fields of a request body.
QMap<QString, QString> fields(const QByteArray& body)
{
    // If a field name occurs twice, the later value replaces the earlier one. QUrlQuery does not
    // turn a plus sign into a space, so the spaces in a body have to arrive percent-encoded for
    // the comparisons to hold.
    QMap<QString, QString> map;
    for (const auto& [name, value] : QUrlQuery(QString::fromLatin1(body)).queryItems(QUrl::FullyDecoded))
        map.insert(name, value);
    return map;
}

// Collects name[0], name[1] and so on, and stops at the first index that is absent. A gap in the
// numbering therefore cuts the list short, and a field that was not sent at all gives an empty
// list.
QStringList listField(const QMap<QString, QString>& map, const QString& name)
{
    QStringList values;
    for (int i = 0; map.contains(QStringLiteral("%1[%2]").arg(name).arg(i)); ++i)
        values << map.value(QStringLiteral("%1[%2]").arg(name).arg(i));
    return values;
}

// Both ends are included: range(2, 34) gives 33 strings, "2" to "34". They are strings because
// they are compared with form fields.
QStringList range(int first, int last)
{
    QStringList ids;
    for (int id = first; id <= last; ++id)
        ids << QString::number(id);
    return ids;
}
} // namespace

// The chat hub: registry, alerts, settings, navigation, and delivery through peers and the
// service (a loopback HTTPS listener stands for the service and records what it is sent).
class tst_KNetworkChat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, then init() and cleanup() around each test and around
    // each row of a test that has a matching _data slot.
    void initTestCase();
    void init();
    void cleanup();

    void settingsDefaultsAndKeptValue();
    void privateAlertsUntilAllRead();
    void groupMessageConsultsPublicEntry();
    void ownMessagesRaiseNoAlert();
    void registryKeepsOtherChatOfSameId();
    void pathsToChats();
    void storedMessagesDeliveredOnce();
    void pendingDeletionsFile_data();
    void pendingDeletionsFile();
    void deletionsInBatches();
    void privateMessageToPartlyConnectedContact();
    void picturesGoToTheRecipients();
    void queuedMessageLosesDeletedRecipient();
    void unreachableServiceKeepsMessageQueued();
    void queueSurvivesSignOut();
    void refusedMessageIsMarkedUndelivered();
    void alertSounds_data();
    void alertSounds();

private:
    // The requests recorded for one service command, oldest first as the tests index them. The
    // name is lower-cased to form the path, so "DeleteObjects" looks under
    // /commands/cmd_deleteobjects.php.
    QList<HttpsTestServer::Request> commands(const QByteArray& name) const
    {
        return _server->requestsUnder("/commands/cmd_" + name.toLower() + ".php");
    }

    // Lives as long as the test object, since each new listener uses its certificate and key
    // files.
    testsupport::TestCertificates _certificates;
    // Released last in cleanup(), so that it is still there while the session is being taken down.
    std::unique_ptr<HttpsTestServer> _server;
    std::unique_ptr<testsupport::ChatSession> _session;
    // Owned here and only registered with the network, so it has to be unregistered before it is
    // destroyed. Its id -1 and its name form the first part of the chat paths.
    std::unique_ptr<KUserSet> _allContacts;
};

void tst_KNetworkChat::initTestCase()
{
    QVERIFY2(_certificates.isValid(), qPrintable(_certificates.error()));
    qputenv("QUILLMESH_DEV_CA_FILE", _certificates.caFile().toUtf8());
}

void tst_KNetworkChat::init()
{
    _server = std::make_unique<HttpsTestServer>(_certificates.certFile(), _certificates.keyFile());
    QVERIFY(_server->listen());
    // The default answer accepts the command but reports nothing else. For a deletion request this
    // means that no id is gone, so the hub keeps its ids.
    _server->setReply(R"(<answer format="2" status="OK"/>)");
    // The port is known only once the listener is up. Setting the variable for every test also
    // undoes the unused address that two tests put there, even if one of them stopped early.
    qputenv("QUILLMESH_SERVICE_HOST", _server->hostPort().toUtf8());
    _session = std::make_unique<testsupport::ChatSession>();
    _allContacts = std::make_unique<KUserSet>(-1, nullptr);
    _allContacts->setName(QStringLiteral("All users"));
    App->network->registerUserSet(_allContacts.get());
}

void tst_KNetworkChat::cleanup()
{
    // The network has to let go of the set while the set still exists; destroying it first would
    // leave the registration pointing at freed memory.
    App->network->unregisterUserSet(_allContacts.get());
    _session.reset();
    _allContacts.reset();
    // The pending deletions and the chat folder are on disk and would otherwise be found by the
    // next test. They are removed after the session is gone, so that nothing the session writes on
    // its way out stays behind.
    QFile::remove(App->dataPath + QStringLiteral("/servermessagestodelete3.dat"));
    QDir(App->network->dataPath() + QStringLiteral("/chat")).removeRecursively();
    _server.reset();
}

void tst_KNetworkChat::settingsDefaultsAndKeptValue()
{
    _TNetworkChatSettings settings = _session->hub->chatSettings();
    QCOMPARE(settings.emoticons, 2);
    QVERIFY(settings.publicSoundAlert && settings.publicVisualAlert && !settings.publicOsNotifications);
    QVERIFY(settings.privateSoundAlert && settings.privateVisualAlert && !settings.privateOsNotifications);
    settings.privateOsNotifications = true;
    settings.emoticons = 0;
    _session->hub->setChatSettings(settings);
    QSettings* store = App->network->GetSettings();
    // The store stands inside group 3, so the keys below are relative to it: Chat/Emoticons is
    // 3/Chat/Emoticons in the file.
    QCOMPARE(store->group(), QStringLiteral("3"));
    QCOMPARE(store->value(QStringLiteral("Chat/Private/OsNotifications")).toBool(), true);
    QCOMPARE(store->value(QStringLiteral("Chat/Emoticons")).toInt(), 0);
    // This value was not changed above, so its presence shows that the whole set of settings is
    // written, not just the differences.
    QVERIFY(store->contains(QStringLiteral("Chat/Public/SoundAlert")));
    // The kept value answers; the store is read once per session.
    store->setValue(QStringLiteral("Chat/Emoticons"), 1);
    QCOMPARE(_session->hub->chatSettings().emoticons, 0);
}

// Two private chats with alerts pending: reading one says nothing, reading the second says that
// every private message has been read.
void tst_KNetworkChat::privateAlertsUntilAllRead()
{
    _TNetworkChatSettings settings = _session->hub->chatSettings();
    // Off by default; without it the list of notifications below would stay empty.
    settings.privateOsNotifications = true;
    _session->hub->setChatSettings(settings);
    QSignalSpy visual(_session->hub, &KNetworkChat::messReceivedForVisualAlert);
    QSignalSpy allRead(_session->hub, &KNetworkChat::allMessRead);
    QStringList notified;
    connect(_session->hub, &KNetworkChat::sendNotification, this,
            [&](_ECHATTYPE type, KChatMessage* m) { notified << QString::number(type) + m->from()->name() + m->text(); });
    receive(_session->bob, _session->computer(_session->bob, 0), CHATMSG_PRIVATEMESSAGE, QStringLiteral("one"));
    receive(_session->carol, _session->computer(_session->carol, 0), CHATMSG_PRIVATEMESSAGE, QStringLiteral("two"));
    QCOMPARE(visual.size(), 2);
    QCOMPARE(visual.first().first().value<_ECHATTYPE>(), CHATTYPE_PRIVATE);
    // Each entry is the chat type, the sender's name and the text run together: "0bobone" is type
    // 0 (private), bob, "one".
    QCOMPARE(notified, (QStringList{"0bobone", "0caroltwo"}));
    // A private chat is looked up by the contact's id, here bob's 12.
    QVERIFY(_session->hub->isUnreadAlert(12));

    _session->bob->userChat()->setHasUnreadMessages(false);
    // Carol's chat is still unread, so the signal has to wait for the last one.
    QCOMPARE(allRead.size(), 0);
    _session->carol->userChat()->setHasUnreadMessages(false);
    QCOMPARE(allRead.size(), 1);
    QCOMPARE(allRead.first().first().value<_ECHATTYPE>(), CHATTYPE_PRIVATE);
}

// A message handed to a group chat alone consults the public chat's entry: while the public chat
// has nothing unread, no visual alert and no notification.
void tst_KNetworkChat::groupMessageConsultsPublicEntry()
{
    _TNetworkChatSettings settings = _session->hub->chatSettings();
    settings.publicOsNotifications = true;
    _session->hub->setChatSettings(settings);
    QSignalSpy visual(_session->hub, &KNetworkChat::messReceivedForVisualAlert);
    QSignalSpy notify(_session->hub, &KNetworkChat::sendNotification);
    KGroupChat* group = _session->friends->chat();
    // The test keeps ownership here, unlike with messages given to sendMessage(), which it does
    // not delete afterwards.
    std::unique_ptr<KChatMessage> message(KChatMessage::createToMe(_session->bob, QStringLiteral("g"), true));
    group->addMessageReceived(message.get());
    QCOMPARE(visual.size(), 0);
    QCOMPARE(notify.size(), 0);
    // 4 is the id of the group Friends, whose chat got the message; the group raises no alert of
    // its own.
    QVERIFY(!_session->hub->isUnreadAlert(4));
    // Through the public chat, from a connected member: the public entry raises the alert once.
    _session->connect(_session->bob, 0);
    receive(_session->bob, _session->computer(_session->bob, 0), CHATMSG_PUBLICMESSAGE, QStringLiteral("p"));
    QCOMPARE(visual.size(), 1);
    QCOMPARE(visual.first().first().value<_ECHATTYPE>(), CHATTYPE_PUBLIC);
    QCOMPARE(notify.size(), 1);
    QVERIFY(_session->hub->isUnreadAlert(KNetworkChat::pubChatId()));
    // Created only now, so it counts what reading the public chat sets off and nothing from the
    // steps before.
    QSignalSpy allRead(_session->hub, &KNetworkChat::allMessRead);
    _session->hub->publicChat()->setHasUnreadMessages(false);
    QCOMPARE(allRead.size(), 1);
}

void tst_KNetworkChat::ownMessagesRaiseNoAlert()
{
    QSignalSpy visual(_session->hub, &KNetworkChat::messReceivedForVisualAlert);
    std::unique_ptr<KChatMessage> sent(KChatMessage::createFromMe({_session->bob}, QStringLiteral("mine"), true));
    KCnxMsgOut out;
    // Same order as in receive(), the type first, but here the message writes its own fields after
    // it.
    out << CHATMSG_HISTORYPUBLICMESSAGE;
    sent->toNetwork(&out);
    const testsupport::Arrived in = arrive(out, _session->computer(_session->me, 0));
    QSignalSpy heard(_session->hub->publicChat(), &KChat::messageReceived);
    QVERIFY(_session->me->msgEvent(in.type, in.message.get(), nullptr));
    QCOMPARE(heard.size(), 1);
    QCOMPARE(visual.size(), 0);
}

// Group 12 and contact 12 share an id: the later chat takes the entry, and the contact going
// away leaves the group's entry in place.
void tst_KNetworkChat::registryKeepsOtherChatOfSameId()
{
    QCOMPARE(_session->hub->chatById(12), _session->bob->userChat());
    // Creating the group also creates its chat, which takes over id 12 in the registry at once.
    KGroup* twelve = App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='12' name='Dozen'/>")), true);
    QCOMPARE(_session->hub->chatById(12), twelve->chat());
    App->network->users()->deleteUser(_session->bob);
    // The contact no longer exists, so the session's pointer is cleared to keep anything later,
    // such as the teardown, from following it.
    _session->bob = nullptr;
    QCOMPARE(_session->hub->chatById(12), twelve->chat());
}

void tst_KNetworkChat::pathsToChats()
{
    QSignalSpy paths(_session->hub, &KNetworkChat::pathRequested);
    _session->hub->goToPrivateChatWindow();
    // With no unread private message there is nowhere to go, and no path is sent out.
    QCOMPARE(paths.size(), 0);
    _session->hub->goToPublicChatWindow();
    receive(_session->bob, _session->computer(_session->bob, 0), CHATMSG_PRIVATEMESSAGE, QStringLiteral("hello"));
    receive(_session->dave, _session->computer(_session->dave, 0), CHATMSG_PRIVATEMESSAGE, QStringLiteral("hello"));
    // Bob and dave both have unread messages here, and bob, who wrote first, is chosen. Once his
    // chat is read, the same call moves on to dave.
    _session->hub->goToPrivateChatWindow();
    _session->bob->userChat()->setHasUnreadMessages(false);
    _session->hub->goToPrivateChatWindow();
    // Three paths for four calls: the public chat, bob and dave.
    QCOMPARE(paths.size(), 3);
    QCOMPARE(paths.at(0).first().toString(), QStringLiteral("chat://-1:All users"));
    QCOMPARE(paths.at(1).first().toString(), QStringLiteral("chat://-1:All users/4:Friends/12:Bob"));
    // Bob's path leads through his group, 4:Friends; dave's has a question mark in the group's
    // place.
    QCOMPARE(paths.at(2).first().toString(), QStringLiteral("chat://-1:All users/?/20:Dave"));
}

// Stored messages reach the sender's private chat once, whatever their public flag; every id
// is kept for deletion on the service, also for senders who are not contacts.
void tst_KNetworkChat::storedMessagesDeliveredOnce()
{
    QSignalSpy heard(_session->bob->userChat(), &KChat::messageReceived);
    KNetworkChat* hub = _session->hub;
    // The first delivery goes in through the network's general XML entry point and the second
    // straight to the hub. The repeated id 101 must not reach the chat again.
    QVERIFY(App->network->updateObjectFromXml(xmlElement(storedMessage(101, 12)), true));
    QVERIFY(hub->updateChatMessageFromXml(xmlElement(storedMessage(101, 12)), true));
    // Nobody here has id 999, so no chat shows the message. It still counts as handled, and its id
    // is kept, since otherwise it would stay on the service.
    QVERIFY(hub->updateChatMessageFromXml(xmlElement(storedMessage(102, 999)), true));
    QCOMPARE(heard.size(), 1);
    QVERIFY(_session->bob->userChat()->hasUnreadMessages());
    QCOMPARE(hub->messagesToDelete(), (QList<int>{101, 102}));
    // False means that the element is not one for the hub, even though its id matches a pending
    // one.
    QVERIFY(!hub->updateChatMessageFromXml(xmlElement(QStringLiteral("<group id='101'/>")), true));

    // The service's "not found" answer settles an id. The id may come as a child element, as here,
    // or as an attribute, as in the next line.
    QVERIFY(hub->updateChatMessageFromXml(xmlElement(QStringLiteral("<chatmessagenotfound><id>101</id></chatmessagenotfound>")), false));
    QVERIFY(hub->updateChatMessageFromXml(xmlElement(QStringLiteral("<chatmessagenotfound id='102'/>")), true));
    QVERIFY(hub->messagesToDelete().isEmpty());
}

void tst_KNetworkChat::pendingDeletionsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("loaded");
    // The file is a 32-bit big-endian count followed by that many 32-bit ids: 2, then 0x65 = 101
    // and 0x66 = 102.
    QTest::newRow("two ids") << QByteArray::fromHex("00000002 00000065 00000066") << QList<int>{101, 102};
    // The count is 3 and the ids are 0, 7 and 0. Only the first zero is taken out, which leaves 7
    // and 0.
    QTest::newRow("first zero dropped") << QByteArray::fromHex("00000003 00000000 00000007 00000000") << QList<int>{7, 0};
    // Three ids are announced but one is there; the whole list is given up, including the 101 that
    // could be read.
    QTest::newRow("cut short") << QByteArray::fromHex("00000003 00000065") << QList<int>{};
    // A count of 2147483647 with a single id after it loads nothing.
    QTest::newRow("count beyond the file") << QByteArray::fromHex("7fffffff 00000065") << QList<int>{};
    QTest::newRow("empty file") << QByteArray() << QList<int>{};
}

void tst_KNetworkChat::pendingDeletionsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, loaded);
    KNetworkChat* hub = _session->hub;
    const QString path = hub->messagesToDeleteFilename();
    QCOMPARE(path, App->dataPath + QStringLiteral("/servermessagestodelete3.dat"));
    {
        // The inner block closes the file, which flushes it to disk before the hub opens the same
        // path.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    hub->readMessagesToDelete();
    QCOMPARE(hub->messagesToDelete(), loaded);
    hub->writeMessagesToDelete();
    // Writing an empty list leaves no file, and a damaged file from before is gone as well.
    QCOMPARE(QFile::exists(path), !loaded.isEmpty());
    // Only this row gives back the same bytes. The row with zeros, for example, loads two ids from
    // a file that announced three.
    if (loaded == QList<int>{101, 102}) {
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), file);
    }
}

// Forty stored messages: the first starts a request with its id alone; an answer that reports it
// gone lets the next 33 go at once; an answer that reports none of them stops the round, and the
// next one carries the same 33, then the last 6.
void tst_KNetworkChat::deletionsInBatches()
{
    KNetworkChat* hub = _session->hub;
    // The same answer is given to every request: id 1 is gone.
    _server->setReply(R"(<answer format="2" status="OK"><chatmessagenotfound id="1"/></answer>)");
    // The loop does not return to the event loop, so the request started by id 1 is still on its
    // way while ids 2 to 40 pile up.
    for (int id = 1; id <= 40; ++id)
        hub->updateChatMessageFromXml(xmlElement(storedMessage(id, 12)), true);
    QTRY_COMPARE(commands("DeleteObjects").size(), 2);
    // The answer has been processed only when the command is no longer running; the pending list
    // is not settled before that.
    QTRY_VERIFY(!hub->deleteCommand()->running());
    QCOMPARE(listField(fields(commands("DeleteObjects").at(0).body), "ids"), QStringList{"1"});
    QCOMPARE(listField(fields(commands("DeleteObjects").at(0).body), "types"), QStringList{"CHATMESSAGE"});
    QCOMPARE(listField(fields(commands("DeleteObjects").at(1).body), "ids"), range(2, 34));
    // 40 less the one reported. The second answer names id 1 again, which is no longer pending, so
    // it takes nothing off the list and ends the round.
    QCOMPARE(hub->messagesToDelete().size(), 39);
    // Gives a third request time to show up; without the pause the next check would pass too early
    // to mean anything.
    QTest::qWait(100);
    QCOMPARE(commands("DeleteObjects").size(), 2);

    QString gone;
    for (int id = 2; id <= 34; ++id)
        gone += QStringLiteral("<chatmessagenotfound id=\"%1\"/>").arg(id);
    _server->setReply(R"(<answer format="2" status="OK">)" + gone.toUtf8() + "</answer>");
    // Starts a new round by hand, now that the answer names ids 2 to 34. The first request clears
    // those 33, and this progress sends the second at once.
    hub->deleteNextMessages();
    QTRY_COMPARE(commands("DeleteObjects").size(), 4);
    QCOMPARE(listField(fields(commands("DeleteObjects").at(2).body), "ids"), range(2, 34));
    QCOMPARE(listField(fields(commands("DeleteObjects").at(3).body), "ids"), range(35, 40));
    QTRY_VERIFY(!hub->deleteCommand()->running());
    // The last answer again names 2 to 34 and none of the six it was asked about, so these stay
    // pending and no further request follows.
    QCOMPARE(hub->messagesToDelete(), QList<int>({35, 36, 37, 38, 39, 40}));
}

// Bob has two computers, one connected over a real link; alice's own second device is not
// connected: one 514 to bob's connected computer, and the service gets the message for bob and
// for alice's other device.
void tst_KNetworkChat::privateMessageToPartlyConnectedContact()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    KChatMessage* message = KChatMessage::createFromMe({_session->bob}, QStringLiteral("<b>hi</b> bob"), false);
    // Read before sending, because the hub has the message from then on and may be done with it
    // before the comparison below.
    const QString messageId = proto::marshallULID(message->messageId());
    _session->hub->sendMessage(message, CHATMSG_PRIVATEMESSAGE);
    QTRY_COMPARE(far->types, QList<quint16>{CHATMSG_PRIVATEMESSAGE});
    QSharedPointer<KCnxMsgIn> received = far->messages.first();
    received->setConnection(_session->computer(_session->bob, 0));
    // The type is still at the front of the message and has to be read before the text.
    qint16 type = 0;
    QString text;
    *received >> type >> text;
    QCOMPARE(text, QStringLiteral("<b>hi</b> bob"));

    QTRY_COMPARE(commands("SendChatMessage").size(), 1);
    const QMap<QString, QString> sent = fields(commands("SendChatMessage").first().body);
    // 12 is bob, listed because one of his computers was not reached, and 3 is my own account, for
    // my other device.
    QCOMPARE(listField(sent, "ids"), (QStringList{"12", "3"}));
    QCOMPARE(sent.value("html"), QStringLiteral("<b>hi</b> bob"));
    // The plain text keeps bold as markers: both the opening and the closing tag become /b. A
    // closing tag at the very end leaves none, as queueSurvivesSignOut() shows with "/bkept".
    QCOMPARE(sent.value("text"), QStringLiteral("/bhi/b bob"));
    QCOMPARE(sent.value("messageId"), messageId);
    QCOMPARE(sent.value("isPublic"), QStringLiteral("false"));
    QTRY_VERIFY(_session->hub->messagesToSend().isEmpty());
}

// My pictures in a message may be fetched by its recipients from then on, by nobody else; other
// users' pictures in it are not mine to give.
void tst_KNetworkChat::picturesGoToTheRecipients()
{
    KNetworkCache* cache = App->network->networkCache();
    // My picture's name carries this installation's id and my user id 3; bob's carries 77 and his
    // user id 12.
    const QString mine = QStringLiteral("/ressources/stil_%1_3_7.png").arg(App->installId);
    const QString bobs = QStringLiteral("/ressources/stil_77_12_7.png");
    const QString text = QStringLiteral("<img src=\"%1\" width=\"2\" /> and <img src=\"%2\" />").arg(mine, bobs);
    _session->hub->sendMessage(KChatMessage::createFromMe({_session->bob, _session->dave}, text, false),
                               CHATMSG_PRIVATEMESSAGE);
    // Checked with no wait after sendMessage(): permission is given during the call, before a
    // recipient could ask for the picture.
    QVERIFY(cache->maySend(mine, _session->bob));
    QVERIFY(cache->maySend(mine, _session->dave));
    QVERIFY(!cache->maySend(mine, _session->carol));
    QVERIFY(!cache->maySend(bobs, _session->dave));
    QVERIFY(cache->maySend(mine, _session->me));
    QTRY_VERIFY(_session->hub->messagesToSend().isEmpty());
}

void tst_KNetworkChat::queuedMessageLosesDeletedRecipient()
{
    // The listener takes requests but does not answer. The first message therefore stays under way
    // and the second waits behind it, where its recipients can still change.
    _server->setSilent(true);
    KNetworkChat* hub = _session->hub;
    hub->sendMessage(KChatMessage::createFromMe({_session->carol}, QStringLiteral("first"), true), CHATMSG_PUBLICMESSAGE);
    hub->sendMessage(KChatMessage::createFromMe({_session->dave}, QStringLiteral("second"), true), CHATMSG_PUBLICMESSAGE);
    QCOMPARE(hub->messagesToSend().size(), 2);
    App->network->users()->deleteUser(_session->dave);
    _session->dave = nullptr;
    QCOMPARE(hub->messagesToSend().at(1)->to().size(), 1); // only alice's other device is left
    QTRY_COMPARE(commands("SendChatMessage").size(), 1);
    // 15 is carol and 3 is my own account; the first message is untouched by dave's removal.
    QCOMPARE(listField(fields(commands("SendChatMessage").first().body), "ids"), (QStringList{"15", "3"}));
}

// The service cannot be reached: the message stays first in the queue and goes again later,
// each delay twice the one before; once the service answers, it goes and the queue is empty.
void tst_KNetworkChat::unreachableServiceKeepsMessageQueued()
{
    KNetworkChat* hub = _session->hub;
    // Nothing listens on this port, so connecting fails, which is different from a service that
    // answers with a refusal.
    qputenv("QUILLMESH_SERVICE_HOST", QByteArray("127.0.0.1:") + QByteArray::number(testsupport::freePort()));
    hub->sendMessage(KChatMessage::createFromMe({_session->carol}, QStringLiteral("later"), false), CHATMSG_PRIVATEMESSAGE);
    QTRY_VERIFY(hub->sendRetryTimer()->isActive());
    QCOMPARE(hub->sendRetryTimer()->interval(), KNetworkChat::SEND_RETRY_DELAY);
    QCOMPARE(hub->messagesToSend().size(), 1);
    // The queue is on disk as soon as an attempt has failed, so it does not depend on an orderly
    // sign-out.
    QVERIFY(QFile::exists(hub->messagesToSendFilename()));
    // The retry is brought forward; the next delay doubles.
    hub->sendRetryTimer()->start(0);
    // start(0) set the interval to 0, so the doubled value can appear only after the retry has
    // run, failed and started the timer again.
    QTRY_COMPARE(hub->sendRetryTimer()->interval(), 2 * KNetworkChat::SEND_RETRY_DELAY);
    QVERIFY(hub->sendRetryTimer()->isActive());
    QCOMPARE(hub->messagesToSend().size(), 1);

    // The same hub picks up the new address at its next attempt, without a new session.
    qputenv("QUILLMESH_SERVICE_HOST", _server->hostPort().toUtf8());
    hub->sendRetryTimer()->start(0);
    QTRY_VERIFY(hub->messagesToSend().isEmpty());
    // The two failed attempts went to the other port, so the listener has seen just one request.
    QCOMPARE(commands("SendChatMessage").size(), 1);
    QCOMPARE(fields(commands("SendChatMessage").first().body).value("html"), QStringLiteral("later"));
    QVERIFY(!QFile::exists(hub->messagesToSendFilename()));
}

// Messages still waiting at sign-out are kept with the account and go at the next sign-in.
void tst_KNetworkChat::queueSurvivesSignOut()
{
    qputenv("QUILLMESH_SERVICE_HOST", QByteArray("127.0.0.1:") + QByteArray::number(testsupport::freePort()));
    KChatMessage* message = KChatMessage::createFromMe({_session->bob, _session->dave}, QStringLiteral("<b>kept</b>"), true);
    // A copy is taken because the message itself goes away with the session below.
    const proto::ULID messageId = message->messageId();
    _session->hub->sendMessage(message, CHATMSG_PUBLICMESSAGE);
    // An active retry timer means that the first attempt has failed and the message is waiting.
    QTRY_VERIFY(_session->hub->sendRetryTimer()->isActive());
    // Same order as in cleanup(): the set leaves the network before the session ends, and is
    // registered again once the new session exists.
    App->network->unregisterUserSet(_allContacts.get());
    _session.reset();

    qputenv("QUILLMESH_SERVICE_HOST", _server->hostPort().toUtf8());
    _session = std::make_unique<testsupport::ChatSession>();
    App->network->registerUserSet(_allContacts.get());
    // A new hub starts with an empty queue; readMessagesToSend() loads the kept one and starts
    // sending it.
    QVERIFY(_session->hub->messagesToSend().isEmpty());
    _session->hub->readMessagesToSend();
    QTRY_COMPARE(commands("SendChatMessage").size(), 1);
    const QMap<QString, QString> sent = fields(commands("SendChatMessage").first().body);
    // Bob, dave and my own account: recipients are kept along with the message's id, its public
    // flag and its formatting.
    QCOMPARE(listField(sent, "ids"), (QStringList{"12", "20", "3"}));
    QCOMPARE(sent.value("messageId"), proto::marshallULID(messageId));
    QCOMPARE(sent.value("isPublic"), QStringLiteral("true"));
    QCOMPARE(sent.value("text"), QStringLiteral("/bkept"));
    QTRY_VERIFY(_session->hub->messagesToSend().isEmpty());
}

// A message the service refuses is dropped, and the chat it was written in says so.
void tst_KNetworkChat::refusedMessageIsMarkedUndelivered()
{
    // An answer with a status other than OK is final for this message, unlike a failed connection,
    // after which it is tried again.
    _server->setReply(R"(<answer format="2" status="USER_NOT_FOUND"/>)");
    QSignalSpy heard(_session->bob->userChat(), &KChat::messageReceived);
    QSignalSpy visual(_session->hub, &KNetworkChat::messReceivedForVisualAlert);
    _session->hub->sendMessage(KChatMessage::createFromMe({_session->bob}, QStringLiteral("lost?"), false),
                               CHATMSG_PRIVATEMESSAGE);
    QTRY_VERIFY(_session->hub->messagesToSend().isEmpty());
    // The one message heard is the notice of failure, which carries my original text and raises no
    // alert.
    QCOMPARE(heard.size(), 1);
    QCOMPARE(visual.size(), 0);
    const QList<KChatMessage*> recorded = _session->bob->userChat()->readCompleteHistory();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.first()->header(), QStringLiteral("This message could not be delivered to Bob:"));
    QCOMPARE(recorded.first()->text(), QStringLiteral("lost?"));
    QCOMPARE(recorded.first()->from(), _session->me);
    // The history is handed over as new objects that the caller has to delete.
    qDeleteAll(recorded);
}

void tst_KNetworkChat::alertSounds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ownFile");
    QTest::addColumn<QString>("played"); // below the data folder or the sounds folder
    QTest::newRow("public, built in") << int(CHATTYPE_PUBLIC) << false << "sounds/chatpublic.wav";
    QTest::newRow("private, built in") << int(CHATTYPE_PRIVATE) << false << "sounds/chatprivate.wav";
    QTest::newRow("private, the user's own") << int(CHATTYPE_PRIVATE) << true << "chat/chatprivate.wav";
}

// The alert sound is the user's own file when there is one, else the built-in one.
void tst_KNetworkChat::alertSounds()
{
    QFETCH(int, type);
    QFETCH(bool, ownFile);
    QFETCH(QString, played);
    // Search paths apply to the whole process, so the old ones are kept and put back below.
    const QStringList searchPath = QDir::searchPaths(QStringLiteral("sounds"));
    QDir::setSearchPaths(QStringLiteral("sounds"), {qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/sounds")});
    KNetworkChat* hub = _session->hub;
    const _ECHATTYPE chatType = _ECHATTYPE(type);
    QVERIFY2(QFile::exists(hub->defaultSoundAlertPath(chatType)), qPrintable(hub->defaultSoundAlertPath(chatType)));
    // The user's own file is a copy of the public sound stored under the private chat's name, so
    // the path that is played tells the two cases apart.
    if (ownFile)
        QVERIFY(QFile::copy(hub->defaultSoundAlertPath(CHATTYPE_PUBLIC), hub->soundAlertPath(chatType)));
    // Effects belong to App and may remain from earlier rows; taking these out afterwards leaves
    // just what this call created.
    const QList<QSoundEffect*> before = App->findChildren<QSoundEffect*>();
    QSignalSpy sounds(App, &KMain::soundPlayed);
    KNetworkChat::playAlertSound(chatType);
    QList<QSoundEffect*> effects = App->findChildren<QSoundEffect*>();
    for (QSoundEffect* effect : before)
        effects.removeAll(effect);
    // Restoring and removing come before the comparisons, because a failed comparison leaves the
    // function at once. A leftover own file would also make QFile::copy() fail next time, since it
    // does not overwrite.
    QDir::setSearchPaths(QStringLiteral("sounds"), searchPath);
    QFile::remove(hub->soundAlertPath(chatType));
    QCOMPARE(sounds.size(), 1);
    QVERIFY2(sounds.first().first().toString().endsWith(played), qPrintable(sounds.first().first().toString()));
    // Once at full volume, where there is a sound output to play it on (none on Xvfb or a server).
    if (!KMain::hasSoundOutput()) {
        // The signal names the sound even with no output to play it on, but then no effect is
        // created.
        QVERIFY(effects.isEmpty());
        return;
    }
    QCOMPARE(effects.size(), 1);
    QCOMPARE(effects.first()->source(), QUrl::fromLocalFile(sounds.first().first().toString()));
    QCOMPARE(effects.first()->loopCount(), 1);
    QCOMPARE(effects.first()->volume(), 1.0f);
}

// The moc output is included below because a class with Q_OBJECT is defined in this source file.
QUILLMESH_TEST_MAIN(tst_KNetworkChat)
#include "tst_KNetworkChat.moc"
