/*
 * Feeds peer messages to the chats and checks what they announce, store and send. Incoming tests
 * build a message with textMessage() or valueMessage(), read its type off, pass it to the sending
 * contact's msgEvent() and compare the lines a Heard log caught. Bell and recommendation tests
 * also open loopback links and look at what the far end received. A log has to listen before the
 * message is handed over, since it holds what is signalled afterwards. In the session bob has the
 * id 12, alice, the user herself, 3 and the group Friends 4.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>

#include "ChatSession.h"
#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChatMessage.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::arrive;

namespace {
// What a chat announced: "label:signal" entries and the header and text of each message.
struct Heard {
    // One list takes the entries of all chats listened to, in the order they were announced, so a
    // comparison also checks which chat spoke first.
    QStringList texts;
    void listen(KChat* chat, const QString& label)
    {
        // The chat id comes last: -1 for the public chat, the contact's id for a private chat, the
        // group's for a group chat. A bell from bob therefore reads bob:Bell received||12, with
        // the empty text between the bars.
        QObject::connect(chat, &KChat::messageReceived, chat, [this, label](KChat* c, KChatMessage* m) {
            texts << label + u':' + m->header() + u'|' + m->text() + u'|' + QString::number(c->id());
        });
        QObject::connect(chat, &KChat::appMessageReceived, chat,
                         [this, label](KChat*, KChatMessage* m, ECHATSTEP step, int userId) {
                             // The header is put in last because it may hold links with
                             // percent-encoded parts, and a later arg() call could take such a
                             // part for a place marker. The message text is left out of this
                             // entry.
                             texts << QStringLiteral("%1:step %2 user %3 %4").arg(label).arg(step).arg(userId).arg(m->header());
                         });
    }
};

KCnxMsgOut textMessage(unsigned short type, const QString& text)
{
    KCnxMsgOut out;
    out << type << text;
    return out;
}

// The values follow the type as 32-bit integers. An empty list gives a bare type, which serves for
// the bell and also for a text message whose text is missing.
KCnxMsgOut valueMessage(unsigned short type, const QList<qint32>& values)
{
    KCnxMsgOut out;
    out << type;
    for (qint32 value : values)
        out << value;
    return out;
}
} // namespace

// Chat peer messages as contacts send them, routed by the contact to the public chat first and
// to the contact's private chat when the public chat leaves them.
class tst_KChat : public QObject {
    Q_OBJECT
private slots:
    // Messages queued for the service must not leave the machine: nothing listens there.
    void initTestCase() { qputenv("QUILLMESH_SERVICE_HOST", "127.0.0.1:1"); }
    void init() { _session = std::make_unique<testsupport::ChatSession>(); }
    void cleanup()
    {
        // The session is destroyed before the chat folder is removed, so nothing it does at its
        // end can leave files for the next test. Leftover records would be counted by
        // copiesOnlyFromMyOwnDevices(), which compares the exact number of them.
        _session.reset();
        QDir(App->network->dataPath() + QStringLiteral("/chat")).removeRecursively();
    }

    void routing_data();
    void routing();
    void publicMessageReachesGroupsOfConnectedSender();
    void messageWithoutPublicChatSkipsIt();
    void groupChatFollowsMembership();
    void writersOfThePublicChat();
    void bellOverRealLink();
    void copyOfOwnPrivateMessage();
    void copiesOnlyFromMyOwnDevices_data();
    void copiesOnlyFromMyOwnDevices();
    void recommendationSteps_data();
    void recommendationSteps();
    void ownRequestWithNobodyConnected();
    void acceptingRecommendsToOtherContacts();
    void namesInRecommendationsStayText();
    void unreadFlagAnnouncedOnChange();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_KChat::routing_data()
{
    // The bytes are a whole message with its type in front. The typing rows expect an empty heard
    // list because a typing notice shows in writingMessageText() and is not announced as a
    // message.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QString>("publicWriting");
    QTest::addColumn<QString>("privateWriting");
    QTest::newRow("public text") << textMessage(CHATMSG_PUBLICMESSAGE, "hi all").toByteArray()
                                 << QStringList{"pub:|hi all|-1"} << "" << "";
    QTest::newRow("private text") << textMessage(CHATMSG_PRIVATEMESSAGE, "psst").toByteArray()
                                  << QStringList{"bob:|psst|12"} << "" << "";
    // The bell carries no value that names a chat, so the type alone decides: the public chat
    // leaves it and bob's private chat takes it.
    QTest::newRow("bell goes to the private chat")
        << valueMessage(CHATMSG_BELL, {}).toByteArray() << QStringList{"bob:Bell received||12"} << "" << "";
    QTest::newRow("public typing") << valueMessage(CHATMSG_WRITINGPUBLICMESSAGE, {1}).toByteArray() << QStringList{}
                                   << "Bob is writing message" << "";
    QTest::newRow("private typing") << valueMessage(CHATMSG_WRITINGPRIVATEMESSAGE, {1}).toByteArray()
                                    << QStringList{} << "" << "Bob is writing message";
    // routing() requires msgEvent() to return true for this row as well: 0x020F counts as handled
    // although nothing is announced and both typing texts stay empty.
    QTest::newRow("unknown chat type taken") << valueMessage(0x020F, {1}).toByteArray() << QStringList{} << "" << "";
    QTest::newRow("text cut short") << valueMessage(CHATMSG_PRIVATEMESSAGE, {}).toByteArray()
                                    << QStringList{"bob:||12"} << "" << "";
}

void tst_KChat::routing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, heard);
    QFETCH(QString, publicWriting);
    QFETCH(QString, privateWriting);
    KChat* pub = _session->hub->chatById(KNetworkChat::pubChatId());
    QVERIFY(pub);
    Heard log;
    log.listen(pub, QStringLiteral("pub"));
    log.listen(_session->bob->userChat(), QStringLiteral("bob"));
    KCnxMsgIn message(bytes);
    message.setConnection(_session->computer(_session->bob, 0));
    qint16 type = 0;
    // msgEvent() gets the type as an argument and the rest from the stream, so the type has to be
    // read off first.
    message >> type;
    QVERIFY(_session->bob->msgEvent(type, &message, message.connection()));
    QCOMPARE(log.texts, heard);
    // Both typing texts are compared in each row, so a notice that also reached the wrong chat
    // fails the test.
    QCOMPARE(pub->writingMessageText(), publicWriting);
    QCOMPARE(_session->bob->userChat()->writingMessageText(), privateWriting);
}

// Bob is a connected member of Friends, dave of no group: both group chat and public chat hear
// bob (the group first); only the public chat hears dave.
void tst_KChat::publicMessageReachesGroupsOfConnectedSender()
{
    _session->connect(_session->bob, 1);
    _session->connect(_session->dave, 0);
    Heard log;
    log.listen(_session->hub->chatById(KNetworkChat::pubChatId()), QStringLiteral("pub"));
    log.listen(_session->friends->chat(), QStringLiteral("friends"));
    for (KUserAccepted* sender : {_session->bob, _session->dave}) {
        const testsupport::Arrived in = arrive(textMessage(CHATMSG_PUBLICMESSAGE, sender->name()), _session->computer(sender, 0));
        QVERIFY(sender->msgEvent(in.type, in.message.get(), nullptr));
    }
    QCOMPARE(log.texts, (QStringList{"friends:|bob|4", "pub:|bob|-1", "pub:|dave|-1"}));
    // Both chats showed bob's message, but it marks the public chat alone as unread, so one public
    // message does not count as unread in two places.
    QVERIFY(!_session->friends->chat()->hasUnreadMessages());
    QVERIFY(_session->hub->chatById(KNetworkChat::pubChatId())->hasUnreadMessages());
}

// Before the session opens, or once it has closed, there is no public chat: a message for it is
// left alone, and private messages still reach the contact's chat.
void tst_KChat::messageWithoutPublicChatSkipsIt()
{
    _session->hub->networkClosed();
    QCOMPARE(_session->hub->chatById(KNetworkChat::pubChatId()), nullptr);
    Heard log;
    // The log is on bob's own chat, so a public message that wrongly fell through to it would
    // appear as an extra line with the text lost.
    log.listen(_session->bob->userChat(), QStringLiteral("bob"));
    for (const KCnxMsgOut& out : {textMessage(CHATMSG_PUBLICMESSAGE, "lost"), textMessage(CHATMSG_PRIVATEMESSAGE, "kept")}) {
        const testsupport::Arrived in = arrive(out, _session->computer(_session->bob, 0));
        QVERIFY(_session->bob->msgEvent(in.type, in.message.get(), nullptr));
    }
    QCOMPARE(log.texts, QStringList{"bob:|kept|12"});
}

void tst_KChat::groupChatFollowsMembership()
{
    KGroupChat* chat = _session->friends->chat();
    QCOMPARE(chat->objectName(), QStringLiteral("Friends"));
    QCOMPARE(chat->members(), (QList<KUserAccepted*>{_session->bob, _session->carol}));
    QCOMPARE(chat->hub(), _session->hub);
    // Without a QObject parent the chat is not deleted as a child of the hub. The hub still finds
    // it, by the group's id 4.
    QCOMPARE(chat->parent(), nullptr);
    QCOMPARE(_session->hub->chatById(4), chat);
    // Only connected members are written to, unless offline members are asked for too.
    QVERIFY(chat->usersList().isEmpty());
    _session->connect(_session->carol, 0);
    QCOMPARE(chat->usersList(), QList<KUserAccepted*>{_session->carol});
    QCOMPARE(chat->warningText(), QStringLiteral("Your messages will be sent to all the connected users of the group \"Friends\""));
    chat->setSendToOfflineUsers(true);
    QCOMPARE(chat->usersList().size(), 2);

    // The changes are made on the group and the chat has to follow by itself. Bob leaves and is
    // added again after dave, so he ends up last and not in his former place.
    _session->friends->removeUser(_session->bob);
    QCOMPARE(chat->members(), QList<KUserAccepted*>{_session->carol});
    _session->friends->addUser(_session->dave);
    _session->friends->addUser(_session->bob);
    QCOMPARE(chat->members(), (QList<KUserAccepted*>{_session->carol, _session->dave, _session->bob}));
    // A new contact joins the public chat, not the group's.
    QCOMPARE(_session->hub->publicChat()->members().size(), 3);
    QVERIFY(!chat->members().contains(_session->me));
}

// A typing, then B typing, then A stopped.
void tst_KChat::writersOfThePublicChat()
{
    KPublicChat* pub = _session->hub->publicChat();
    QSignalSpy writing(pub, &KChat::writingMessage);
    // Delivers one typing notice from a contact, 1 for typing and 0 for stopped, and returns the
    // text the public chat shows afterwards.
    auto indicator = [&](KUserAccepted* from, qint32 value) {
        const testsupport::Arrived in
            = arrive(valueMessage(CHATMSG_WRITINGPUBLICMESSAGE, {value}), _session->computer(from, 0));
        from->msgEvent(in.type, in.message.get(), nullptr);
        return pub->writingMessageText();
    };
    QCOMPARE(indicator(_session->bob, 1), QStringLiteral("Bob is writing message"));
    QCOMPARE(indicator(_session->bob, 1), QStringLiteral("Bob is writing message"));
    // The first notice signals twice, once for the longer list and once for itself, and the
    // repeated one signals once: 2 + 1 = 3.
    QCOMPARE(writing.size(), 3); // the list grew once, and each indicator is announced
    QCOMPARE(indicator(_session->carol, 1), QStringLiteral("Bob, Carol are writing message"));
    QCOMPARE(indicator(_session->bob, 0), QStringLiteral("Carol is writing message"));
    // The last signal says false because bob stopped, although carol is still typing and named in
    // the text.
    QCOMPARE(writing.last().at(0).toBool(), false);
    // A message from carol means she has stopped.
    const testsupport::Arrived text = arrive(textMessage(CHATMSG_PUBLICMESSAGE, "done"), _session->computer(_session->carol, 0));
    _session->carol->msgEvent(text.type, text.message.get(), nullptr);
    QVERIFY(!pub->isWritingMessage());
}

// Over a real loopback link: a bell reaches the connected computer only, and the bell stays
// unavailable until its timer ends.
void tst_KChat::bellOverRealLink()
{
    KUserChat* chat = _session->bob->userChat();
    QVERIFY(!chat->canBell());
    QSignalSpy canBellChanged(chat, &KChat::canBellChanged);
    // With no computer connected the bell must do nothing: it neither starts the timer nor signals
    // a change.
    chat->sendBell();
    QCOMPARE(canBellChanged.size(), 0);

    testsupport::LinkAcceptor* far = _session->link(_session->bob, 1);
    QVERIFY(far);
    QCOMPARE(canBellChanged.size(), 1); // the contact connected
    QVERIFY(chat->canBell());
    QCOMPARE(chat->warningText(), QString());
    chat->sendBell();
    // The bell travels through the event loop, so the test waits for it. Comparing the whole list
    // also shows that nothing else was sent.
    QTRY_COMPARE(far->types, QList<quint16>{CHATMSG_BELL});
    // One change came with the connection and the second with the bell just sent, which blocks the
    // next one.
    QCOMPARE(canBellChanged.size(), 2);
    QVERIFY(!chat->canBell());
    QVERIFY(chat->isBellTimerRunning());
    QVERIFY(!_session->hub->publicChat()->canBell());
}

// A private message alice sent to bob from her other device shows in bob's chat, unread flag
// untouched; a copy that names an unknown sender is refused.
void tst_KChat::copyOfOwnPrivateMessage()
{
    std::unique_ptr<KChatMessage> sent(KChatMessage::createFromMe({_session->bob}, QStringLiteral("see you"), false));
    KCnxMsgOut out;
    out << CHATMSG_HISTORYPRIVATEMESSAGE;
    sent->toNetwork(&out);
    Heard log;
    log.listen(_session->bob->userChat(), QStringLiteral("bob"));
    // Alice's own chat is listened to as well, because the copy arrives through her entry: it has
    // to be handed on to the recipient's chat and leave no line under me.
    log.listen(_session->me->userChat(), QStringLiteral("me"));
    const testsupport::Arrived in = arrive(out, _session->computer(_session->me, 0));
    QVERIFY(_session->me->msgEvent(in.type, in.message.get(), nullptr));
    QCOMPARE(log.texts, QStringList{"bob:|see you|12"});
    QVERIFY(!_session->bob->userChat()->hasUnreadMessages());

    KCnxMsgOut stranger;
    // The fields follow the order of the record: number, message id, date, text, old-protocol
    // text, header, flags, sender id and count of recipients. The sender is what matters here, as
    // no user has the id 999.
    stranger << CHATMSG_HISTORYPRIVATEMESSAGE << qint32(0) << proto::createULID() << QDateTime() << QString("x")
             << QString() << QString() << qint16(0) << qint32(999) << quint32(0);
    const testsupport::Arrived unknown = arrive(stranger, _session->computer(_session->me, 0));
    // The message goes straight to alice's chat because its return value tells a refusal.
    // msgEvent() would not do, since it also returns true for messages that no chat shows.
    QVERIFY(!_session->me->userChat()->onMsg(unknown.type, unknown.message.get()));
    QCOMPARE(log.texts.size(), 1);
}

void tst_KChat::copiesOnlyFromMyOwnDevices_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("fromMyDevice");
    QTest::addColumn<bool>("claimsMe");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("my public message from my device") << int(CHATMSG_HISTORYPUBLICMESSAGE) << true << true
                                                       << QStringList{"pub:|mine|-1"};
    QTest::newRow("my private message from my device") << int(CHATMSG_HISTORYPRIVATEMESSAGE) << true << true
                                                        << QStringList{"bob:|mine|12"};
    QTest::newRow("public copy from a contact's computer") << int(CHATMSG_HISTORYPUBLICMESSAGE) << false << true
                                                           << QStringList{};
    QTest::newRow("private copy from a contact's computer") << int(CHATMSG_HISTORYPRIVATEMESSAGE) << false << true
                                                            << QStringList{};
    QTest::newRow("someone else's message from my device") << int(CHATMSG_HISTORYPRIVATEMESSAGE) << true << false
                                                           << QStringList{};
}

// Copies of my own messages are taken from my own devices only, and only when they are mine:
// nobody can plant messages in my name, or in a third person's, into my chats and histories.
void tst_KChat::copiesOnlyFromMyOwnDevices()
{
    QFETCH(int, type);
    QFETCH(bool, fromMyDevice);
    QFETCH(bool, claimsMe);
    QFETCH(QStringList, heard);
    const bool isPublic = type == CHATMSG_HISTORYPUBLICMESSAGE;
    std::unique_ptr<KChatMessage> copy(claimsMe ? KChatMessage::createFromMe({_session->bob}, QStringLiteral("mine"), isPublic)
                                                : KChatMessage::createToMe(_session->carol, QStringLiteral("mine"), isPublic));
    // The copy now claims that carol wrote to bob. With bob as recipient it would land in his chat
    // if the author were not checked, and that is the chat whose log and history are compared.
    if (!claimsMe)
        copy->setTo({_session->bob});
    KCnxMsgOut out;
    out << quint16(type);
    copy->toNetwork(&out);
    Heard log;
    log.listen(_session->hub->publicChat(), QStringLiteral("pub"));
    log.listen(_session->bob->userChat(), QStringLiteral("bob"));
    log.listen(_session->carol->userChat(), QStringLiteral("carol"));
    KUserAccepted* device = fromMyDevice ? static_cast<KUserAccepted*>(_session->me) : _session->bob;
    const testsupport::Arrived in = arrive(out, _session->computer(device, 0));
    device->msgEvent(in.type, in.message.get(), nullptr);
    QCOMPARE(log.texts, heard);
    // The history is read as well as the log, because a copy could be stored without being
    // announced. The expected number is the same for both: one record for a heard line, none for a
    // refused copy.
    const QList<KChatMessage*> recorded = (isPublic ? static_cast<KChat*>(_session->hub->publicChat())
                                                    : _session->bob->userChat())->readCompleteHistory();
    QCOMPARE(recorded.size(), heard.size());
    // The caller owns the messages that readCompleteHistory() returns.
    qDeleteAll(recorded);
}

void tst_KChat::recommendationSteps_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("application");
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("heard");
    // The link holds the application name as a percent-encoded path part and then the id of the
    // user who asks, 12 for bob. The two-argument arg() fills both places in one pass, so percent
    // signs in the encoded name are not taken for place markers.
    const QString link = QStringLiteral("<a href=\"chat://localhost/makemeturn_acceptrequest/%1_user_12\">%2</a>");
    const QString product = QString::fromLatin1(QUrl::toPercentEncoding(tr("${FULLPRODUCTNAME}")));
    QTest::newRow("public request")
        << int(CHATMSG_APPPUBLICMESSAGE) << 1 << 1
        << QStringList{"pub:step 1 user 12 " + link.arg(product, "bob have asked to all his users to recommend you to their users.")};
    QTest::newRow("private request")
        << int(CHATMSG_APPPRIVATEMESSAGE) << 1 << 1
        << QStringList{"bob:step 1 user 12 " + link.arg(product, "Bob would like you to recommend to your users to invite him.")};
    QTest::newRow("accepted") << int(CHATMSG_APPPRIVATEMESSAGE) << 1 << 3
                              << QStringList{"bob:step 3 user 12 Bob have accepted the request to recommend you to his users."};
    QTest::newRow("other application ignored") << int(CHATMSG_APPPUBLICMESSAGE) << 2 << 1 << QStringList{};
}

void tst_KChat::recommendationSteps()
{
    QFETCH(int, type);
    QFETCH(int, application);
    QFETCH(int, step);
    QFETCH(QStringList, heard);
    Heard log;
    log.listen(_session->hub->publicChat(), QStringLiteral("pub"));
    log.listen(_session->bob->userChat(), QStringLiteral("bob"));
    // The message holds the application and the step but not the sender: the 12 in the log comes
    // from the contact that delivers it.
    const testsupport::Arrived in
        = arrive(valueMessage(quint16(type), {application, step}), _session->computer(_session->bob, 0));
    QVERIFY(_session->bob->msgEvent(in.type, in.message.get(), nullptr));
    QCOMPARE(log.texts, heard);
}

void tst_KChat::ownRequestWithNobodyConnected()
{
    Heard log;
    log.listen(_session->hub->publicChat(), QStringLiteral("pub"));
    // Dave is connected and disconnected again, which leaves a far end that would record a message
    // sent to him by mistake.
    testsupport::LinkAcceptor* far = _session->link(_session->dave, 0);
    QVERIFY(far);
    _session->disconnect(_session->dave, 0);
    _session->hub->publicChat()->makeMeTurnStep(CHATSTEP_REQUEST, _session->me, nullptr);
    QCOMPARE(log.texts, QStringList{"pub:step 1 user 0 No user connected."});
    // The private chat with a disconnected contact says so in his gender, and sends nothing.
    _session->bob->userChat()->makeMeTurnStep(CHATSTEP_REQUEST, _session->me, nullptr);
    QCOMPARE(_session->bob->userChat()->textFromMakeMeTurn(CHATSTEP_REQUEST, _session->me, {_session->bob}),
             QStringLiteral("This user is not connected, therefore you can't use the recommendation with him."));
    // An empty list checked at once would prove little, as sending runs in the event loop. The
    // wait gives a stray message 50 ms to arrive.
    QTest::qWait(50);
    QVERIFY(far->types.isEmpty());
}

// Accepting bob's request in his private chat: the step goes to bob as 522, and every other
// connected contact gets the recommendation as a public text message.
void tst_KChat::acceptingRecommendsToOtherContacts()
{
    testsupport::LinkAcceptor* toBob = _session->link(_session->bob, 0);
    testsupport::LinkAcceptor* toCarol = _session->link(_session->carol, 0);
    QVERIFY(toBob && toCarol);
    Heard log;
    log.listen(_session->bob->userChat(), QStringLiteral("bob"));
    _session->bob->userChat()->makeMeTurnStep(CHATSTEP_ACCEPT, _session->me, _session->bob);
    QCOMPARE(log.texts, QStringList{"bob:step 3 user 12 You have accepted the request to recommend him to your users."});
    // Whole lists are compared: bob gets the step alone and not the recommendation of himself, and
    // carol gets the recommendation without the step.
    QTRY_COMPARE(toBob->types, QList<quint16>{CHATMSG_APPPRIVATEMESSAGE});
    QTRY_COMPARE(toCarol->types, QList<quint16>{CHATMSG_PUBLICMESSAGE});
    KCnxMsgIn step(*toBob->messages.first());
    qint16 type = 0;
    qint32 application = 0;
    qint32 stepValue = 0;
    step >> type >> application >> stepValue;
    QCOMPARE((QList<qint32>{application, stepValue}), (QList<qint32>{1, 3}));
    KCnxMsgIn recommendation(*toCarol->messages.first());
    QString text;
    recommendation >> type >> text;
    QVERIFY2(text.contains(QStringLiteral("I recommend you to invite <a href=\"chat://localhost/makemeturn_inviterequest/")), qPrintable(text));
    // The link names user 3, alice who recommends, and then the recommended contact's name as the
    // last path part.
    QVERIFY(text.contains(QStringLiteral("_user_3/bob\">bob</a>")));
}

// A name is text wherever a recommendation shows it, and a path part of the links.
void tst_KChat::namesInRecommendationsStayText()
{
    // Once the XML is parsed, both names hold real angle brackets, the name also a quote and the
    // surname an ampersand, so they would break a link or be taken for markup if inserted as they
    // are.
    auto* eve = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(
        testsupport::xmlElement(QStringLiteral("<accepteduser id='30' name='e&lt;v&gt;&quot;e' surname='&lt;b&gt;Eve&amp;' "
                                               "gender='F'><connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5E1' "
                                               "version='3.08.022'/></accepteduser>")),
        true));
    QVERIFY(eve);
    testsupport::LinkAcceptor* toCarol = _session->link(_session->carol, 0);
    QVERIFY(toCarol);
    _session->bob->userChat()->sendRecommendation(eve);
    QTRY_COMPARE(toCarol->types, QList<quint16>{CHATMSG_PUBLICMESSAGE});
    KCnxMsgIn recommendation(*toCarol->messages.first());
    qint16 type = 0;
    QString text;
    recommendation >> type >> text;
    // The name appears in two encodings. In the address the brackets become %3C and %3E and the
    // quote %22, since a raw quote would end the href early; in the visible part the same
    // characters are HTML entities.
    QVERIFY2(text.contains(QStringLiteral("_user_3/e%3Cv%3E%22e\">e&lt;v&gt;&quot;e</a>")), qPrintable(text));

    // The request in the private chat shows the surname and the acceptance in the public chat the
    // name, so between them both fields are checked for escaping.
    const QString request = eve->userChat()->textFromMakeMeTurn(CHATSTEP_REQUEST, eve, {_session->me});
    QVERIFY2(request.contains(QStringLiteral(">&lt;b&gt;Eve&amp; would like you")), qPrintable(request));
    const QString accepted = _session->hub->publicChat()->textFromMakeMeTurn(CHATSTEP_ACCEPT, eve, {_session->me});
    QVERIFY2(accepted.startsWith(QStringLiteral("e&lt;v&gt;&quot;e have accepted")), qPrintable(accepted));
}

void tst_KChat::unreadFlagAnnouncedOnChange()
{
    KChat* chat = _session->bob->userChat();
    QSignalSpy unread(chat, &KChat::unreadMessagesChanged);
    QSignalSpy bobModified(_session->bob, &KObject::modified);
    chat->setHasUnreadMessages(true);
    chat->setHasUnreadMessages(true);
    // Two calls with true give one signal, as the second changes nothing. Clearing the flag is a
    // change again and brings the count to two.
    QCOMPARE(unread.size(), 1);
    QCOMPARE(bobModified.size(), 1);
    chat->setHasUnreadMessages(false);
    QCOMPARE(unread.size(), 2);
}

QUILLMESH_TEST_MAIN(tst_KChat)
#include "tst_KChat.moc"
