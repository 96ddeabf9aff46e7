/*
 * Runs a whole chat between two processes of one program, whose role main() picks from an
 * environment variable. The test slots drive alice directly through the functions in the client
 * namespace. They drive bob through Peer, which writes a command line to the child process, where
 * ChatPeer calls the same functions and prints one answer. Waiting is done with a running event
 * loop, because each side's networking and the answers arrive through it. Each test signs both in
 * at its start and out at its end, while their histories carry over from one test to the next.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "chat/KChat.h"
#include "chat/KChatMessage.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "utils/resources.h"

// Two clients on one machine: alice is this process, bob a second process of this same program
// with a home, data, runtime folder and listening port of his own, which takes one command per
// line on its standard input and answers each with one line that starts with "PEER> ". Both
// sign in to the stand-in service and reach each other through its relay.
namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Upper limit for a single wait; a wait ends as soon as its condition holds.
constexpr int WAIT_MS = 60000;
const QString HAPPY = QStringLiteral("<img src=\":/smileys/happy.png\" width=\"16\" height=\"16\" />");
const QString WINK = QStringLiteral("<img src=\":/smileys/wink.png\" width=\"16\" height=\"16\" />");

// Commands are split at spaces and end at a line feed, so free text travels percent-encoded as one
// word: "hi bob" becomes "hi%20bob". The encoded form is pure ASCII, so the Latin-1 conversion
// loses nothing.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

// What a client does, the same in both processes.
namespace client {
// Finds a chat of the signed-in user, or null when the network is not open, the group is unknown
// or the name is no accepted contact. The target is ignored for "public", and any kind other than
// "public" and "group" is treated as private. Callers look the chat up each time instead of
// keeping the pointer across a sign-out.
KChat* chat(const QString& kind, const QString& target)
{
    KNetwork* network = App->network;
    if (!network->isOpened())
        return nullptr;
    if (kind == QLatin1String("public"))
        return network->networkChat()->publicChat();
    if (kind == QLatin1String("group")) {
        for (KGroup* group : network->groups()->list()) {
            if (group->name() == target)
                return group->chat();
        }
        return nullptr;
    }
    // qobject_cast yields null both for a null pointer and for a user of another class, so one
    // check covers both cases.
    auto* contact = qobject_cast<KUserAccepted*>(network->users()->userFromName(target));
    return contact ? contact->userChat() : nullptr;
}

// As the chat page sends: recorded in the chat's history, then handed to the hub.
bool send(const QString& kind, const QString& target, const QString& html)
{
    KChat* to = chat(kind, target);
    if (!to)
        return false;
    // A list of KUserAccepted pointers does not convert to a list of KUser pointers, so it is
    // copied element by element.
    QList<KUser*> recipients;
    for (KUserAccepted* user : to->usersList())
        recipients.append(user);
    // The chat's own type decides how the message goes out, not the word given in the command.
    const bool isPublic = to->type() == CHATTYPE_PUBLIC;
    KChatMessage* message = KChatMessage::createFromMe(recipients, html, isPublic);
    to->writeHistory(message);
    App->network->networkChat()->sendMessage(message, isPublic ? CHATMSG_PUBLICMESSAGE : CHATMSG_PRIVATEMESSAGE);
    return true;
}

// The chat's history as "sender|text" lines.
QStringList history(const QString& kind, const QString& target)
{
    QStringList lines;
    const KChat* from = chat(kind, target);
    // The single line returned here has no bar in it, so historyHolds() cannot mistake it for a
    // message.
    if (!from)
        return {QStringLiteral("no chat")};
    const QList<KChatMessage*> messages = from->readCompleteHistory();
    for (const KChatMessage* message : messages)
        lines << message->from()->name() + u'|' + message->text();
    // The messages read back belong to the caller; their names and texts have been copied into the
    // lines by now.
    qDeleteAll(messages);
    return lines;
}

bool historyHolds(const QString& kind, const QString& target, const QString& sender, const QString& part)
{
    for (const QString& line : history(kind, target)) {
        // Including the bar in the prefix makes the whole sender name match, so "bob" does not
        // match a line from "bobby".
        if (line.startsWith(sender + u'|') && line.contains(part))
            return true;
    }
    return false;
}

bool isConnectedTo(const QString& name)
{
    // Polled while sessions open and close, so the network state is checked again on each call
    // before the user list is touched.
    if (!App->network->isOpened())
        return false;
    auto* contact = qobject_cast<KUserAccepted*>(App->network->users()->userFromName(name));
    return contact && contact->connections()->isConnected();
}

bool signOut()
{
    // Closes an open session only. In any other state it just waits, which returns at once if the
    // network is already closed, so cleanup may call this after a test that has signed out.
    if (KNetwork::state() == NETWORK_OPENED)
        App->network->close();
    return QTest::qWaitFor([] { return KNetwork::state() == NETWORK_CLOSED; }, WAIT_MS);
}

// The size of a picture of the cache once its bytes are here.
QString picture(const QString& name)
{
    KNetworkCache* cache = App->network->networkCache();
    QImage image;
    const bool arrived = QTest::qWaitFor(
        [&] {
            // Asks the cache again on every poll. Bytes that have not arrived yet give a null
            // image, which keeps the wait going.
            image = QImage::fromData(cache->ressourceData(name));
            return !image.isNull();
        },
        WAIT_MS);
    return arrived ? QStringLiteral("%1x%2").arg(image.width()).arg(image.height()) : QStringLiteral("missing");
}
} // namespace client

// Bob's side: the commands of the test, one per line.
class ChatPeer : public QObject {
public:
    ChatPeer()
        : _input(STDIN_FILENO, QSocketNotifier::Read)
    {
        // Connecting to a member function pointer works without a declared slot, so this class
        // needs no Q_OBJECT.
        connect(&_input, &QSocketNotifier::activated, this, &ChatPeer::readInput);
    }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t read = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero means the other end closed the pipe, which is how Peer::stop() asks this process to
        // finish. A read error ends it as well.
        if (read <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        // A read may bring part of a line or several lines at once, so bytes collect here until a
        // line feed completes a command.
        _buffer.append(chunk, read);
        // handle() can run the event loop while it waits. With the notifier still active, new
        // input would enter readInput() again in the middle of this loop and change the buffer
        // under it.
        _input.setEnabled(false);
        for (qsizetype end = _buffer.indexOf('\n'); end >= 0; end = _buffer.indexOf('\n')) {
            const QString line = QString::fromUtf8(_buffer.left(end));
            _buffer.remove(0, end + 1);
            answer(handle(line.split(u' ')));
        }
        _input.setEnabled(true);
    }

    // The prefix lets the parent tell answers from anything else printed on standard output. The
    // flush is needed because output to a pipe is buffered, and the parent would otherwise wait
    // for an answer still held here.
    static void answer(const QString& text)
    {
        std::printf("PEER> %s\n", qPrintable(text));
        std::fflush(stdout);
    }

    // Runs one command and returns its answer, which must fit on one line. value() gives an empty
    // string for a missing word, so a short command does not index past the list.
    QString handle(const QStringList& words)
    {
        const QString command = words.value(0);
        if (command == QLatin1String("signin"))
            return testsupport::signIn(words.value(1), PASSWORD, WAIT_MS) ? QStringLiteral("ok") : QStringLiteral("failed");
        if (command == QLatin1String("signout"))
            return client::signOut() ? QStringLiteral("ok") : QStringLiteral("failed");
        if (command == QLatin1String("connected")) {
            const QString name = words.value(1);
            return QTest::qWaitFor([&] { return client::isConnectedTo(name); }, WAIT_MS) ? QStringLiteral("ok")
                                                                                          : QStringLiteral("failed");
        }
        if (command == QLatin1String("send"))
            return client::send(words.value(1), words.value(2), decoded(words.value(3))) ? QStringLiteral("ok")
                                                                                           : QStringLiteral("failed");
        if (command == QLatin1String("wait")) {
            const QString kind = words.value(1);
            const QString target = words.value(2);
            const QString sender = words.value(3);
            const QString part = decoded(words.value(4));
            const bool found = QTest::qWaitFor([&] { return client::historyHolds(kind, target, sender, part); }, WAIT_MS);
            // On a timeout the answer is the whole history, so the failed comparison in the parent
            // shows what did arrive. Encoding turns its line feeds into %0A and keeps the answer
            // on one line.
            return found ? QStringLiteral("ok") : encoded(client::history(kind, target).join(u'\n'));
        }
        if (command == QLatin1String("picture"))
            return client::picture(decoded(words.value(1)));
        return QStringLiteral("unknown command");
    }

    QSocketNotifier _input;
    QByteArray _buffer;
};

// The parent's handle on bob's process: start() once, then one ask() at a time, and stop() at the
// end.
class Peer {
public:
    bool start(const QString& root)
    {
        // The child gets a copy of the environment as it is now. Later changes in this process,
        // such as the service host that messageForAnAbsentContact() redirects, do not reach bob.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"home", "config", "data", "cache", "runtime"})
            QDir(root).mkpath(QLatin1String(folder));
        // The XDG rules require the runtime folder to be accessible to its owner alone.
        QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("TMPDIR"), root);
        // main() checks that this variable is set, and then runs the program as ChatPeer instead
        // of running the tests.
        environment.insert(QStringLiteral("QUILLMESH_CHAT_PEER"), QStringLiteral("1"));
        _process.setProcessEnvironment(environment);
        _process.setWorkingDirectory(root);
        // Bob's error output appears among the test's own, while his standard output stays
        // readable here for the answers.
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
        _process.start(QCoreApplication::applicationFilePath(), {});
        return _process.waitForStarted(WAIT_MS);
    }

    // Sends one command and waits, keeping this process's own session running, for its answer.
    QString ask(const QString& command)
    {
        // Drops an answer that came too late for an earlier command, which would otherwise be
        // taken for this one's.
        _answers.clear();
        _process.write(command.toUtf8() + '\n');
        // A command may itself wait up to WAIT_MS at bob's side. Three times that, 180 seconds,
        // lets his own failure answer arrive before this side gives up.
        if (!QTest::qWaitFor([this] { return !_answers.isEmpty(); }, 3 * WAIT_MS))
            return QStringLiteral("no answer");
        return _answers.takeFirst();
    }

    void stop()
    {
        // Bob reads the end of his input and exits by himself; he is killed only if that takes
        // longer than WAIT_MS.
        _process.closeWriteChannel();
        if (!_process.waitForFinished(WAIT_MS))
            _process.kill();
        _process.waitForFinished();
    }

private:
    // Collects complete lines, keeps an unfinished one for the next call and drops lines without
    // the prefix. The prefix is six characters long, hence mid(6).
    void readOutput()
    {
        _output += _process.readAllStandardOutput();
        for (qsizetype end = _output.indexOf('\n'); end >= 0; end = _output.indexOf('\n')) {
            const QByteArray line = _output.left(end);
            _output.remove(0, end + 1);
            if (line.startsWith("PEER> "))
                _answers << QString::fromUtf8(line.mid(6));
        }
    }

    QProcess _process;
    QByteArray _output;
    QStringList _answers;
};
} // namespace

// Alice (here) and bob (the other process) chat privately, in alice's group and in public, with
// emoticons and a picture; after both sign out and in again their histories still hold it all;
// a message alice sends while bob is away reaches him through the service at his next sign-in,
// also when her first attempt to hand it to the service meets a network failure.
class tst_ChatTwoClients : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void chatAndHistories();
    void messageForAnAbsentContact();
    void theLongestMessageGoesWhole();

private:
    bool signInBoth();
    bool signOutBoth();

    // Members are destroyed in reverse order: bob's process object first, then the folder he works
    // in, and the service last.
    testsupport::StandInService _service;
    QTemporaryDir _peerRoot;
    Peer _bob;
};

void tst_ChatTwoClients::initTestCase()
{
    QVERIFY(_peerRoot.isValid());
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
    // Comes after the service's start, since bob's environment is copied at this moment.
    QVERIFY(_bob.start(_peerRoot.path()));
}

void tst_ChatTwoClients::cleanupTestCase()
{
    // A test that failed midway may have left alice signed in.
    client::signOut();
    _bob.stop();
}

bool tst_ChatTwoClients::signInBoth()
{
    // Stops at the first step that fails. Each process learns of the connection by itself, so
    // bob's view and alice's are both awaited before a test sends anything.
    return testsupport::signIn(QStringLiteral("alice"), PASSWORD, WAIT_MS) && _bob.ask(QStringLiteral("signin bob")) == QLatin1String("ok")
        && _bob.ask(QStringLiteral("connected alice")) == QLatin1String("ok")
        && QTest::qWaitFor([] { return client::isConnectedTo(QStringLiteral("bob")); }, WAIT_MS);
}

bool tst_ChatTwoClients::signOutBoth()
{
    return client::signOut() && _bob.ask(QStringLiteral("signout")) == QLatin1String("ok");
}

void tst_ChatTwoClients::chatAndHistories()
{
    QVERIFY(signInBoth());
    // Private, with emoticons both ways.
    QVERIFY(client::send(QStringLiteral("private"), QStringLiteral("bob"), "hi bob " + HAPPY));
    // Seen from bob, the chat partner and the sender are both alice, hence the name twice. The
    // text is expected in its marker form, which createFromMe() produced from the plain picture
    // tag.
    QCOMPARE(_bob.ask("wait private alice alice " + encoded("hi bob <quillmesh_seq>:-)</quillmesh_seq>")), QStringLiteral("ok"));
    QCOMPARE(_bob.ask("send private alice " + encoded("hello alice " + WINK)), QStringLiteral("ok"));
    QVERIFY(QTest::qWaitFor([] { return client::historyHolds("private", "bob", "bob", "hello alice <quillmesh_seq>;-)"); }, WAIT_MS));

    // Alice's group, with a picture of hers that bob fetches from her.
    QImage drawn(40, 20, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    drawn.fill(Qt::darkGreen);
    QSize size;
    const QString name = App->network->networkCache()->createRessourceDataFromImage(drawn, &size);
    QVERIFY(KNetworkCache::isValidRessourceName(name));
    const QString tag = QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" />").arg(name).arg(size.width()).arg(size.height());
    QVERIFY(client::send(QStringLiteral("group"), QStringLiteral("Friends"), "look " + tag));
    // The group exists at alice's side, and bob finds the message in his public chat. The "x"
    // merely fills the target's place, as words are read by position. The searched part stops
    // after the picture's name, so the attributes behind it do not matter.
    QCOMPARE(_bob.ask("wait public x alice " + encoded("look <img src=\"" + name)), QStringLiteral("ok"));
    // Finding the tag shows that the message came; the size shows that the picture's bytes
    // followed, matching the 40 by 20 image drawn above.
    QCOMPARE(_bob.ask("picture " + encoded(name)), QStringLiteral("40x20"));

    // Public, from bob: alice's public chat records it, and her group shows it.
    QStringList groupHeard;
    // Connected before bob is asked to send, as a signal emitted earlier would be missed.
    connect(client::chat("group", "Friends"), &KChat::messageReceived, this,
            [&groupHeard](KChat*, KChatMessage* message) { groupHeard << message->text(); });
    QCOMPARE(_bob.ask("send public x " + encoded("to everybody")), QStringLiteral("ok"));
    QVERIFY(QTest::qWaitFor([] { return client::historyHolds("public", "", "bob", "to everybody"); }, WAIT_MS));
    // The list has to match exactly, so a message shown twice in the group would fail here too.
    QCOMPARE(groupHeard, QStringList{"to everybody"});

    // Both sign out and in again: the histories hold everything.
    QVERIFY(signOutBoth());
    QVERIFY(signInBoth());
    QVERIFY(client::historyHolds("private", "bob", "alice", "hi bob <quillmesh_seq>:-)"));
    QVERIFY(client::historyHolds("private", "bob", "bob", "hello alice <quillmesh_seq>;-)"));
    // What alice sent to her group is looked up in her public history.
    QVERIFY(client::historyHolds("public", "", "alice", "look <img src=\"" + name));
    QVERIFY(client::historyHolds("public", "", "bob", "to everybody"));
    QCOMPARE(_bob.ask("wait private alice alice " + encoded("hi bob <quillmesh_seq>:-)")), QStringLiteral("ok"));
    QCOMPARE(_bob.ask("wait private alice bob " + encoded("hello alice <quillmesh_seq>;-)")), QStringLiteral("ok"));
    QCOMPARE(_bob.ask("wait public x alice " + encoded("look <img src=\"" + name)), QStringLiteral("ok"));
    QCOMPARE(_bob.ask("wait public x bob " + encoded("to everybody")), QStringLiteral("ok"));
    QVERIFY(signOutBoth());
}

void tst_ChatTwoClients::messageForAnAbsentContact()
{
    QVERIFY(signInBoth());
    QCOMPARE(_bob.ask(QStringLiteral("signout")), QStringLiteral("ok"));
    // Until alice's side has noticed that bob left, the message could still be sent over the old
    // connection instead of through the service.
    QVERIFY(QTest::qWaitFor([] { return !client::isConnectedTo(QStringLiteral("bob")); }, WAIT_MS));

    // The service cannot be reached at first: the message waits and goes on the retry.
    const QByteArray serviceHost = qgetenv("QUILLMESH_SERVICE_HOST");
    // A free port has no listener, so the attempt to reach the service fails.
    qputenv("QUILLMESH_SERVICE_HOST", QByteArray("127.0.0.1:") + QByteArray::number(testsupport::freePort()));
    KNetworkChat* hub = App->network->networkChat();
    QVERIFY(client::send(QStringLiteral("private"), QStringLiteral("bob"), QStringLiteral("while you were away")));
    // The running retry timer is the sign that the first attempt has failed; the message must
    // still be in the queue then.
    QVERIFY(QTest::qWaitFor([hub] { return hub->sendRetryTimer()->isActive(); }, WAIT_MS));
    QCOMPARE(hub->messagesToSend().size(), 1);
    qputenv("QUILLMESH_SERVICE_HOST", serviceHost);
    // The service host is restored first, then the timer is restarted with zero delay, so the
    // retry runs on the next pass of the event loop instead of after the usual interval.
    hub->sendRetryTimer()->start(0);
    // Bob may sign in only after the queue is empty. Were he back earlier, the message could reach
    // him directly and the test would not show the service's delivery.
    QVERIFY(QTest::qWaitFor([hub] { return hub->messagesToSend().isEmpty(); }, WAIT_MS));

    QCOMPARE(_bob.ask(QStringLiteral("signin bob")), QStringLiteral("ok"));
    QCOMPARE(_bob.ask("wait private alice alice " + encoded("while you were away")), QStringLiteral("ok"));
    QVERIFY(signOutBoth());
}

// The longest message that goes by every link, as its text and as the copy for my other computers,
// reaches bob whole through the relay; one character more is one the chat page refuses to send.
void tst_ChatTwoClients::theLongestMessageGoesWhole()
{
    QVERIFY(signInBoth());
    QList<KUser*> bob{App->network->users()->userFromName(QStringLiteral("bob"))};
    // Placed at the very end of the long text, so a message cut short would lack it.
    const QString tail = QStringLiteral("the end");
    // Builds a message of exactly this length, tail included, and asks the hub whether it would
    // go. The length must not be below that of the tail, which the search's start at 1000 ensures.
    const auto fits = [&](int length) {
        const std::unique_ptr<KChatMessage> message(
            KChatMessage::createFromMe(bob, QString(length - tail.size(), u'w') + tail, false));
        return KNetworkChat::fitsPeerMessages(*message, CHATMSG_PRIVATEMESSAGE);
    };
    int longest = 1000;
    // Halving steps from 65536 down to 1 find the limit, provided that 1000 characters fit and
    // that nothing longer than a refused length fits. For a limit of 20000, the steps 16384, 2048,
    // 512, 32, 16 and 8 are taken: 1000 plus 19000. The highest length within reach is 132071.
    for (int step = 1 << 16; step > 0; step /= 2) {
        if (fits(longest + step))
            longest += step;
    }
    // Also catches a search that never took a step, which would leave 1000; the message prints the
    // length found.
    QVERIFY2(longest > 16000, qPrintable(QString::number(longest)));
    // Confirms that the search ended at a real limit and not merely at the top of its range.
    QVERIFY(!fits(longest + 1));
    QVERIFY(client::send(QStringLiteral("private"), QStringLiteral("bob"), QString(longest - tail.size(), u'w') + tail));
    // Bob is asked for the end of the text alone, which keeps the command short.
    QCOMPARE(_bob.ask("wait private alice alice " + encoded(QStringLiteral("w") + tail)), QStringLiteral("ok"));
    QVERIFY(client::historyHolds(QStringLiteral("private"), QStringLiteral("bob"), QStringLiteral("alice"),
                                 QString(longest - tail.size(), u'w') + tail));
    QVERIFY(signOutBoth());
}

// Both roles go through the same start-up and part only after init(). The listening port is chosen
// before init(), in each process for itself, so that the two clients do not compete for one port.
int main(int argc, char* argv[])
{
    testsupport::useTestLanguage();
    KMain app(argc, argv);
    testsupport::useFreeListeningPort();
    app.init();
    if (qEnvironmentVariableIsSet("QUILLMESH_CHAT_PEER")) {
        ChatPeer peer;
        // Bob's event loop runs until ChatPeer reads the end of its input and calls exit().
        return app.exec();
    }
    tst_ChatTwoClients test;
    // QTEST_MAIN would set the source path, which Qt Test uses to find test data, but this program
    // has a main() of its own.
    QTEST_SET_MAIN_SOURCE_PATH
    return testsupport::execTests(&test, argc, argv);
}

#include "tst_ChatTwoClients.moc"
