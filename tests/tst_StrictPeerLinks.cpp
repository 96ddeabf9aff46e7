#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ContactFlooder.h"
#include "FileTree.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedItem.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "MessageRecorder.h"
#include "ShareSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "TestSupport.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/connectionId.h"
#include "views/WNetworkWindow.h"

using testsupport::ContactFlooder;
using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr qint64 BIG_SIZE = 64 * 1024 * 1024;
constexpr qint64 PUSH_SIZE = 8 * 1024 * 1024;
constexpr qint64 SMALL_SIZE = 1024 * 1024;
constexpr int WAIT_MS = 120000;
// The folders gina lists to a contact that asks for her folder list, sixteen to a page, and how far
// apart the pages go: the list takes about twice as long as a computer waits before it asks again
// for a list that has not ended.
constexpr int LISTED_FOLDERS = 1000;
constexpr int PAGE_FOLDERS = 16;
constexpr int PAGE_GAP_MS = 250;
// The strict peers, one a version form: the user and the form ("" for this build's), and the form
// as rows name it.
struct Form {
    const char* user;
    const char* form;
    const char* name;
};
constexpr Form FORMS[] = {
    {"stan", "", "this version"}, {"olga", "3.08.010", "3.08.010"}, {"otto", "3.06.000", "3.06.000"}};
// Loopback addresses stand for the hosts of a network; every process signs in from 127.0.0.1, its
// public address. Her private address, and one of his on the same /24 and one that is not.
const QString HER_PRIVATE = QStringLiteral("127.0.0.5");
const QString HIS_PRIVATE_NEAR = QStringLiteral("127.0.0.6");

bool writeRandomFile(const QString& path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random(seed);
    QByteArray chunk(int(qMin<qint64>(size, 1 << 20)), Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// The peer's exit code once it ends, waited for while this process serves the peer. -1 when it
// did not end in time.
int waitServing(TestPeerProcess& peer)
{
    return testsupport::serveUntil([&peer] { return !peer.running(); }, WAIT_MS) ? peer.waitForExit() : -1;
}
} // namespace

// Real processes: a peer that does only what the protocol makes it do (the test peer's strict
// mode), in this version's form and in two older ones, against bob, a test peer, and against
// gina, this program's own session with its main window (the GUI client). Nobody reaches the
// strict peer directly, as behind a router that forwards nothing: it is linked through the relay
// first, and then dials. Its dial is answered at once and before anything else, and its downloads
// and pushes go over that link, byte-exact. Killed and started again while gina still holds its
// old link (which then tells gina nothing more), it dials again and is answered. And a contact
// who was away when bob signed in, whom he knows only from the service's records, is not taken
// from an address the relay never gave: her dial is answered once the relay has linked her.
class tst_StrictPeerLinks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void relayFirstThenDirect_data();
    void relayFirstThenDirect();
    void restartedWhileItsOldLinkIsHeld_data();
    void restartedWhileItsOldLinkIsHeld();
    void slowFolderListComesWhole();
    void absentContactNotTakenFromElsewhere_data();
    void absentContactNotTakenFromElsewhere();
    void privateAddressOnlyOnTheCalleesNetwork_data();
    void privateAddressOnlyOnTheCalleesNetwork();

private:
    // The arguments of a strict peer of that user in that version form ("" for this build's).
    QStringList strictArguments(const QString& user, const QString& form) const;
    static void addFormColumns();
    static void addFormRows(const QString& callee);
    // Checks the first dial the peer reports: answered, with nothing sent before the answer.
    static void checkDialAnswered(TestPeerProcess& peer, const QString& contact);
    KUserConnection* ginasComputerOf(const QString& user) const;
    // Gina's computers of that user, and the first of them linked that was not among `earlier`,
    // waited for: null when none came in time.
    QList<KUserConnection*> ginasComputersOf(const QString& user) const;
    KUserConnection* ginasNewComputerOf(const QString& user, const QList<KUserConnection*>& earlier) const;

    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<TestPeerProcess> _bob;
    // The callee's file of that name, each callee's its own: the other's is never a second source.
    QString sharedFile(const QString& callee, const QString& name) const;

    QByteArray _bigDigest[2];
    QByteArray _smallDigest;
};

void tst_StrictPeerLinks::initTestCase()
{
    // Every block of the transfers would be logged.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(_root.isValid());
    const QStringList strict{QStringLiteral("stan"), QStringLiteral("olga"), QStringLiteral("otto")};
    for (const QString& name : QStringList{QStringLiteral("bob"), QStringLiteral("gina"), QStringLiteral("ruth")} + strict)
        QVERIFY(_service.addUser(name, PASSWORD));
    for (const QString& name : strict) {
        QVERIFY(_service.addContact(QStringLiteral("bob"), name, QStringLiteral("accepted")));
        QVERIFY(_service.addContact(QStringLiteral("gina"), name, QStringLiteral("accepted")));
    }
    // Gina knows where bob's computer is and the ids of the strict peers' computers: she can claim
    // theirs to him, as any contact of both could.
    QVERIFY(_service.addContact(QStringLiteral("gina"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("gina"), QStringLiteral("ruth"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();

    quint32 seed = 48;
    for (const QString& callee : {QStringLiteral("bob"), QStringLiteral("gina")}) {
        QVERIFY(QDir().mkpath(_root.filePath(QStringLiteral("docs-%1/Docs").arg(callee))));
        QVERIFY(QDir().mkpath(_root.filePath(QStringLiteral("inbox-%1/Inbox").arg(callee))));
        QVERIFY(writeRandomFile(sharedFile(callee, QStringLiteral("big.bin")), BIG_SIZE, ++seed));
    }
    _bigDigest[0] = testsupport::fileDigest(sharedFile(QStringLiteral("bob"), QStringLiteral("big.bin")));
    _bigDigest[1] = testsupport::fileDigest(sharedFile(QStringLiteral("gina"), QStringLiteral("big.bin")));
    QVERIFY(writeRandomFile(sharedFile(QStringLiteral("gina"), QStringLiteral("small.bin")), SMALL_SIZE, ++seed));
    _smallDigest = testsupport::fileDigest(sharedFile(QStringLiteral("gina"), QStringLiteral("small.bin")));

    _bob = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("bob")));
    QVERIFY(_bob->start(testsupport::sharingArguments(QStringLiteral("bob"), _root.filePath(QStringLiteral("docs-bob/Docs")))
                            + QStringList{QStringLiteral("--share-writable"), _root.filePath(QStringLiteral("inbox-bob/Inbox"))},
                        PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("gina"), PASSWORD));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("Docs"), _root.filePath(QStringLiteral("docs-gina/Docs")), 3,
        QStringLiteral("<forallgroups>1</forallgroups>"))));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("Inbox"), _root.filePath(QStringLiteral("inbox-gina/Inbox")), 5,
        QStringLiteral("<forallgroups>1</forallgroups>"))));
    QVERIFY(App->network->networkWindow());
    App->network->networkWindow()->show();
}

QString tst_StrictPeerLinks::sharedFile(const QString& callee, const QString& name) const
{
    return _root.filePath(QStringLiteral("docs-%1/Docs/%2").arg(callee, name));
}

void tst_StrictPeerLinks::cleanupTestCase()
{
    testsupport::signOut();
    _bob.reset();
}

QStringList tst_StrictPeerLinks::strictArguments(const QString& user, const QString& form) const
{
    QStringList arguments{QStringLiteral("--user"), user, QStringLiteral("--strict"), QStringLiteral("--closed-port")};
    if (form.isEmpty())
        return arguments;
    arguments << QStringLiteral("--version-form") << form;
    // A client that knows one computer per user goes by the placeholder of its user id.
    if (!proto::hasMultiConnections(proto::unmarshallVersion(form)))
        arguments << QStringLiteral("--connection-id")
                  << proto::marshallULID(proto::fakeULID(quint32(_service.accountId(user))));
    return arguments;
}

void tst_StrictPeerLinks::addFormColumns()
{
    QTest::addColumn<QString>("callee");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("form");
}

void tst_StrictPeerLinks::addFormRows(const QString& callee)
{
    for (const Form& form : FORMS)
        QTest::addRow("%s, %s", qPrintable(callee), form.name) << callee << form.user << form.form;
}

void tst_StrictPeerLinks::checkDialAnswered(TestPeerProcess& peer, const QString& contact)
{
    QString dial;
    QVERIFY2(peer.waitFor(QStringLiteral("dialled %1 ").arg(contact), &dial, WAIT_MS), qPrintable(peer.story()));
    QVERIFY2(dial.startsWith(QStringLiteral("answered ")), qPrintable(dial + u'\n' + peer.story()));
    QVERIFY2(peer.lines().filter(QStringLiteral("unread ")).isEmpty(), qPrintable(peer.lines().join(u'\n')));
}

KUserConnection* tst_StrictPeerLinks::ginasComputerOf(const QString& user) const
{
    for (KUserConnection* computer : ginasComputersOf(user)) {
        if (computer->direct()->state() == net::ConnectionState::connected)
            return computer;
    }
    return nullptr;
}

QList<KUserConnection*> tst_StrictPeerLinks::ginasComputersOf(const QString& user) const
{
    const KUserAccepted* contact = App->network->userAcceptedById(quint32(_service.accountId(user)));
    return contact ? contact->connections()->connections() : QList<KUserConnection*>();
}

KUserConnection* tst_StrictPeerLinks::ginasNewComputerOf(const QString& user,
                                                         const QList<KUserConnection*>& earlier) const
{
    KUserConnection* found = nullptr;
    QTest::qWaitFor(
        [&] {
            for (KUserConnection* computer : ginasComputersOf(user)) {
                if (computer->isConnected() && !earlier.contains(computer))
                    found = computer;
            }
            return found != nullptr;
        },
        WAIT_MS);
    return found;
}

void tst_StrictPeerLinks::relayFirstThenDirect_data()
{
    addFormColumns();
    addFormRows(QStringLiteral("bob"));
    addFormRows(QStringLiteral("gina"));
}

// The strict peer downloads 64 MiB from the callee and pushes 8 MiB into its Inbox, both started
// once the direct link is up; that one dial is its only one, so both went over it.
void tst_StrictPeerLinks::relayFirstThenDirect()
{
    QFETCH(QString, callee);
    QFETCH(QString, user);
    QFETCH(QString, form);
    const QString pushed = QStringLiteral("%1-%2.bin").arg(callee, user);
    const QString pushFile = _root.filePath(QStringLiteral("push/") + pushed);
    QVERIFY(QDir().mkpath(_root.filePath(QStringLiteral("push"))));
    QVERIFY(writeRandomFile(pushFile, PUSH_SIZE, quint32(qHash(pushed))));
    const QString into = _root.filePath(QStringLiteral("into-%1-%2").arg(callee, user));
    TestPeerProcess peer(_root.filePath(QStringLiteral("%1-for-%2").arg(user, callee)));
    QVERIFY(peer.start(strictArguments(user, form)
                           + QStringList{QStringLiteral("--wait-direct"), QStringLiteral("--download"),
                                         callee + QStringLiteral(":Docs/big.bin"), QStringLiteral("--to"), into,
                                         QStringLiteral("--push"), pushFile, QStringLiteral("--into"),
                                         callee + QStringLiteral(":Inbox")},
                       PASSWORD));
    checkDialAnswered(peer, callee);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitServing(peer) == 0, qPrintable(peer.story()));
    QCOMPARE(peer.lines().filter(QStringLiteral("dialled %1 ").arg(callee)).size(), 1);
    QVERIFY2(peer.lines().filter(QStringLiteral("unread ")).isEmpty(), qPrintable(peer.lines().join(u'\n')));
    const QStringList links = peer.lines().filter(QStringLiteral("link big.bin "));
    QVERIFY2(!links.isEmpty() && links.filter(QStringLiteral(" relay")).isEmpty(), qPrintable(links.join(u'\n')));
    QVERIFY(peer.lines().contains(QStringLiteral("pushed ") + pushed));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/big.bin")), _bigDigest[callee == QLatin1String("gina")]);

    const QString arrived = _root.filePath(QStringLiteral("inbox-%1/Inbox/%2").arg(callee, pushed));
    if (callee == QLatin1String("bob"))
        QVERIFY2(_bob->waitFor(QStringLiteral("received ") + pushed), qPrintable(_bob->story()));
    else
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arrived), WAIT_MS);
    QCOMPARE(testsupport::fileDigest(arrived), testsupport::fileDigest(pushFile));
}

void tst_StrictPeerLinks::restartedWhileItsOldLinkIsHeld_data()
{
    addFormColumns();
    addFormRows(QStringLiteral("gina"));
}

// Gina's end of the strict peer's direct link stops hearing anything from it, and the peer is
// killed: gina still holds the link when the peer, started again with the same computer id, links
// through the relay and dials her. She finds the old link silent within a few seconds, drops it
// and answers the dial, which the peer's download then goes over.
void tst_StrictPeerLinks::restartedWhileItsOldLinkIsHeld()
{
    QFETCH(QString, user);
    QFETCH(QString, form);
    TestPeerProcess peer(_root.filePath(QStringLiteral("%1-restarted").arg(user)));
    QVERIFY(peer.start(strictArguments(user, form), PASSWORD));
    checkDialAnswered(peer, QStringLiteral("gina"));
    if (QTest::currentTestFailed())
        return;
    KUserConnection* computer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((computer = ginasComputerOf(user)) != nullptr, WAIT_MS);
    const QPointer<KCnxVpn> old = computer->direct()->socket();
    QVERIFY(old && testsupport::vanish(*old));
    peer.kill();
    // Nothing tells gina that it went.
    QVERIFY(old && computer->direct()->socket() == old.data());

    const QString into = _root.filePath(QStringLiteral("into-restarted-") + user);
    QVERIFY(peer.start(strictArguments(user, form)
                           + QStringList{QStringLiteral("--wait-direct"), QStringLiteral("--download"),
                                         QStringLiteral("gina:Docs/small.bin"), QStringLiteral("--to"), into},
                       PASSWORD));
    checkDialAnswered(peer, QStringLiteral("gina"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitServing(peer) == 0, qPrintable(peer.story()));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/small.bin")), _smallDigest);
}

// Gina answers the ask for her folder list of ruth, a peer that nobody reaches directly, slowly: a
// page of her 1,000 folders every quarter of a second, as a computer with much to list over a busy
// link, while ruth links to her through the relay and then dials her. Ruth holds all 1,000 once
// the list has ended. Gina's session lists nothing of its own here: the test answers as her
// computer would, the first ask with every folder and any later one, which carries the version
// that the pages of the first answer give, with the end of a list alone.
void tst_StrictPeerLinks::slowFolderListComesWhole()
{
    // Gina's own answers wait for room on the link, of which there is none meanwhile; the asks that
    // reach her are read from her log.
    const qint64 backlog = KCnxVpn::backlogBytes;
    KCnxVpn::backlogBytes = 0;
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nrecv.debug=true"));
    const auto restore = qScopeGuard([backlog] {
        KCnxVpn::backlogBytes = backlog;
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    });
    const MessageRecorder recorder;
    const quint32 ruthId = quint32(_service.accountId(QStringLiteral("ruth")));
    const QString fromRuth = u' ' + QString::number(ruthId);
    const auto asks = [&recorder, &fromRuth] {
        qsizetype count = 0;
        for (const MessageRecorder::Message& message : recorder.messages()) {
            if (message.text.startsWith(QLatin1String("SHARINGMSG_REQUESTOBJECTS ")) && message.text.endsWith(fromRuth))
                ++count;
        }
        return count;
    };
    const KUserMe* me = KUserMe::me();
    const QString path = QStringLiteral("\\\\%1\\%2").arg(me->name(), proto::marshallULID(me->connectionId()));
    QPointer<KUserConnection> computer;
    qsizetype answered = 0;
    int listed = 0;
    bool ended = false;
    const auto sendPage = [&computer, &path](const QList<testsupport::ItemRecord>& records) {
        KCnxMsgOut* page = computer->newOut();
        *page << SHARINGMSG_OBJECTLIST << quint32(LISTED_FOLDERS) << path << qint32(records.size());
        for (const testsupport::ItemRecord& record : records)
            *page << record;
        computer->sendMsg(page, false);
    };
    const KUserAccepted* ruth = App->network->userAcceptedById(ruthId);
    QVERIFY(ruth);
    const auto linked = [ruth]() -> KUserConnection* {
        for (KUserConnection* computer : ruth->connections()->connections()) {
            if (computer->isConnected())
                return computer;
        }
        return nullptr;
    };
    QTimer pace;
    int firstLink = 0;
    connect(ruth->connections(), &KUserConnectionList::connected, &pace, [&] {
        if (const KUserConnection* computer = linked(); computer && firstLink == 0)
            firstLink = computer->connectionMethod();
    });
    connect(&pace, &QTimer::timeout, this, [&] {
        const qsizetype asked = asks();
        if (asked == 0)
            return;
        if (!computer) {
            computer = linked();
            if (!computer)
                return;
            answered = qMax<qsizetype>(answered, 1);
        }
        for (; answered < asked; ++answered)
            sendPage({});
        if (listed < LISTED_FOLDERS) {
            QList<testsupport::ItemRecord> records;
            for (; records.size() < PAGE_FOLDERS && listed < LISTED_FOLDERS; ++listed)
                records.append({5000 + listed, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("folder %1").arg(listed)});
            sendPage(records);
        } else if (!ended) {
            ended = true;
            sendPage({});
        }
    });
    pace.start(PAGE_GAP_MS);

    TestPeerProcess peer(_root.filePath(QStringLiteral("ruth")));
    QVERIFY(peer.start({QStringLiteral("--user"), QStringLiteral("ruth"), QStringLiteral("--closed-port")}, PASSWORD));
    QTRY_VERIFY_WITH_TIMEOUT(ended, WAIT_MS);
    // Linked through the relay first, and directly since.
    QCOMPARE(firstLink, 2);
    QTRY_VERIFY_WITH_TIMEOUT(ginasComputerOf(QStringLiteral("ruth")), WAIT_MS);
    const auto held = [&peer] {
        peer.send(QStringLiteral("nodes gina"));
        QString rest;
        return peer.waitFor(QStringLiteral("nodes gina "), &rest) ? rest.toInt() : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(held(), LISTED_FOLDERS, WAIT_MS / 2);
}

void tst_StrictPeerLinks::absentContactNotTakenFromElsewhere_data()
{
    addFormColumns();
    addFormRows(QStringLiteral("bob"));
}

// The strict peer shares a file, links to gina and leaves; bob then signs in and asks for the
// file, knowing her computer only from the service's records. A socket from another loopback
// address that identifies as her computer is closed unanswered. She comes back, is linked through
// the relay, dials bob and is answered, and the file comes from her over that link.
void tst_StrictPeerLinks::absentContactNotTakenFromElsewhere()
{
    QFETCH(QString, user);
    QFETCH(QString, form);
    // This bob signs in after she has left; the one of the other tests has been linked to her.
    _bob.reset();
    const QString docs = _root.filePath(QStringLiteral("docs-%1/Docs").arg(user));
    QVERIFY(QDir().mkpath(docs));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/onemeg.bin"), SMALL_SIZE, quint32(qHash(user))));
    const QByteArray digest = testsupport::fileDigest(docs + QStringLiteral("/onemeg.bin"));
    const QStringList aliceArguments = strictArguments(user, form) + QStringList{QStringLiteral("--share"), docs};
    TestPeerProcess alice(_root.filePath(QStringLiteral("%1-away").arg(user)));
    QVERIFY(alice.start(aliceArguments, PASSWORD));
    checkDialAnswered(alice, QStringLiteral("gina"));
    if (QTest::currentTestFailed())
        return;
    QPointer<KUserConnection> ginasAlice;
    QTRY_VERIFY_WITH_TIMEOUT((ginasAlice = ginasComputerOf(user)) != nullptr, WAIT_MS);
    alice.kill();
    QTRY_VERIFY_WITH_TIMEOUT(
        ginasAlice && !ginasAlice->isConnected() && ginasAlice->presenceState() == PresenceState::offline, WAIT_MS);

    const QList<KUserConnection*> earlier = ginasComputersOf(QStringLiteral("bob"));
    const QString into = _root.filePath(QStringLiteral("into-absent-") + user);
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob-asks-") + user));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--wait-direct"),
                       QStringLiteral("--download"), user + QStringLiteral(":Docs/onemeg.bin"), QStringLiteral("--to"),
                       into},
                      PASSWORD));
    KUserConnection* bobsComputer = ginasNewComputerOf(QStringLiteral("bob"), earlier);
    QVERIFY(bobsComputer);

    QVERIFY(ginasAlice);
    const QPointer<KCnxVpn> claimant =
        ContactFlooder::claim(bobsComputer, ginasAlice, 0, QHostAddress(QStringLiteral("127.0.0.5")));
    QVERIFY(claimant);
    const auto release = qScopeGuard([&claimant] { delete claimant.data(); });
    // Any message at all (the answer first) would be bob taking the socket for her computer.
    bool answered = false;
    connect(claimant, &KCnxVpn::MsgReadyRead, this, [&answered] { answered = true; });
    const auto closed = [&claimant] { return !claimant || claimant->state() == QAbstractSocket::UnconnectedState; };
    QTRY_VERIFY_WITH_TIMEOUT(closed() || answered, WAIT_MS);
    QVERIFY2(!answered && closed(), qPrintable(bob.story()));
    QVERIFY2(bob.lines().filter(QStringLiteral("link onemeg.bin ")).isEmpty(), qPrintable(bob.story()));

    QVERIFY(alice.start(aliceArguments, PASSWORD));
    checkDialAnswered(alice, QStringLiteral("bob"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitServing(bob) == 0, qPrintable(bob.story()));
    const QStringList links = bob.lines().filter(QStringLiteral("link onemeg.bin "));
    QVERIFY2(!links.isEmpty() && links.filter(QStringLiteral(" relay")).isEmpty(), qPrintable(links.join(u'\n')));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/onemeg.bin")), digest);
}

void tst_StrictPeerLinks::privateAddressOnlyOnTheCalleesNetwork_data()
{
    addFormColumns();
    QTest::addColumn<bool>("local");
    for (const bool local : {false, true}) {
        for (const Form& form : FORMS) {
            QTest::addRow("%s, %s", form.name, local ? "on bob's network" : "bob elsewhere")
                << "bob" << form.user << form.form << local;
        }
    }
}

// The strict peer gives a private address at sign-in, is linked to bob and leaves. A socket from
// her private address that identifies as her computer is closed unanswered, unless bob's own
// private address is on her /24 (both sign in from the same public address): then she is on his
// network, where he dials her himself, and it is answered. She comes back and her dial is
// answered either way.
void tst_StrictPeerLinks::privateAddressOnlyOnTheCalleesNetwork()
{
    QFETCH(QString, user);
    QFETCH(QString, form);
    QFETCH(bool, local);
    _bob.reset();
    const QList<KUserConnection*> earlier = ginasComputersOf(QStringLiteral("bob"));
    const QString where = local ? QStringLiteral("near") : QStringLiteral("far");
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob-%1-for-%2").arg(where, user)));
    QStringList bobArguments{QStringLiteral("--user"), QStringLiteral("bob")};
    if (local)
        bobArguments << QStringLiteral("--private-ip") << HIS_PRIVATE_NEAR;
    QVERIFY(bob.start(bobArguments, PASSWORD));
    const QPointer<KUserConnection> ginasBob = ginasNewComputerOf(QStringLiteral("bob"), earlier);
    QVERIFY(ginasBob);

    const QStringList aliceArguments =
        strictArguments(user, form) + QStringList{QStringLiteral("--private-ip"), HER_PRIVATE};
    TestPeerProcess alice(_root.filePath(QStringLiteral("%1-private-%2").arg(user, where)));
    QVERIFY(alice.start(aliceArguments, PASSWORD));
    checkDialAnswered(alice, QStringLiteral("bob"));
    if (QTest::currentTestFailed())
        return;
    QPointer<KUserConnection> ginasAlice;
    QTRY_VERIFY_WITH_TIMEOUT((ginasAlice = ginasComputerOf(user)) != nullptr, WAIT_MS);
    // The relay passed on the private address she gave.
    QCOMPARE(ginasAlice->address()._privateIp, QHostAddress(HER_PRIVATE));
    alice.kill();
    QVERIFY2(bob.waitFor(QStringLiteral("unlinked ") + user), qPrintable(bob.story()));

    QVERIFY(ginasBob && ginasAlice);
    const QPointer<KCnxVpn> claimant = ContactFlooder::claim(ginasBob, ginasAlice, 0, QHostAddress(HER_PRIVATE));
    QVERIFY(claimant);
    const auto release = qScopeGuard([&claimant] { delete claimant.data(); });
    bool answered = false;
    connect(claimant, &KCnxVpn::MsgReadyRead, this, [&answered] { answered = true; });
    const auto closed = [&claimant] { return !claimant || claimant->state() == QAbstractSocket::UnconnectedState; };
    QTRY_VERIFY_WITH_TIMEOUT(closed() || answered, WAIT_MS);
    QVERIFY2(answered == local && closed() != local, qPrintable(bob.story()));
    if (local) {
        delete claimant.data();
        QVERIFY2(bob.waitFor(QStringLiteral("unlinked ") + user), qPrintable(bob.story()));
    }

    QVERIFY(alice.start(aliceArguments, PASSWORD));
    checkDialAnswered(alice, QStringLiteral("bob"));
}

QUILLMESH_TEST_MAIN(tst_StrictPeerLinks)
#include "tst_StrictPeerLinks.moc"
