/*
 * Drives the search code of the application from both ends, with messages built in the test taking
 * the place of a contact's computer. For a search coming in, a message is fed to the contact's
 * msgEvent, my task queue does the work, and what went out on the link is decoded and compared.
 * For a search going out, the hub makes a KSearch for a location path, and the tests send back
 * result messages and end marks and watch its state, results and signals. A third path puts a
 * search task on the queue directly and collects the paths it reports. The session and temporary
 * directory are made anew for each data row, so no row sees another's shares.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KNetworkViewModel.h"
#include "KSearch.h"
#include "KShareTaskQueue.h"
#include "KShareTaskSearchItems.h"
#include "KSharePath.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "LinkAcceptor.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace {
// One sent message, decoded. Only the fields its type carries are filled: an end mark sets
// searchId alone, and other types such as SHARINGMSG_OBJECTPATH leave everything but type at its
// default.
struct Answer {
    quint16 type = 0;
    qint32 searchId = 0;
    qint32 itemId = 0;
    QString path;
};

// Keeps the order of sending and one entry per message, including types it does not decode, so
// callers can check counts and neighbours as well as contents.
QList<Answer> answers(const QList<testsupport::SentMessage>& sent)
{
    QList<Answer> read;
    for (const testsupport::SentMessage& message : sent) {
        Answer answer;
        answer.type = message.type;
        // The values are read in the order they lie in the message: search id, node id, path.
        // Reading them in another order would give wrong values instead of an error.
        if (answer.type == SEARCHMSG_OBJECTFOUND)
            *message.message >> answer.searchId >> answer.itemId >> answer.path;
        else if (answer.type == SEARCHMSG_NOOBJECTFOUND)
            *message.message >> answer.searchId;
        read << answer;
    }
    return read;
}

// The share path texts a local search of my shares reports, in order.
QStringList localResults(const QString& text)
{
    auto* task = new KShareTaskSearchItems(KUserMe::me(), nullptr, 1, text);
    QStringList found;
    bool ended = false;
    // Both signals are connected before the task is enqueued, so nothing is lost if the task
    // starts working right inside enqueueTask.
    QObject::connect(task, &KShareTaskSearchItems::itemFound, [&found](const QString& path) { found << path; });
    QObject::connect(task, &KShareTaskSearchItems::searchFinished, [&ended] { ended = true; });
    KUserShare::myTaskQueue()->enqueueTask(task);
    // qWaitFor keeps the event loop running while it waits. On a timeout an extra entry goes into
    // the list, so that even a test expecting no results fails instead of passing on a search that
    // never finished.
    if (!QTest::qWaitFor([&ended] { return ended; }))
        found << QStringLiteral("(never ended)");
    return found;
}
} // namespace

// Searches: the hub's routing of search messages, a contact's search in my shares answered from
// my task queue, my searches across contacts, and the search by name in my own folders.
class tst_KNetworkSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // QtTest pairs each slot with the one of the same name ending in _data and runs it once per
    // row, with init and cleanup around every row.
    void patterns_data();
    void patterns();
    void namesAndWordOrder_data();
    void namesAndWordOrder();
    void latestHundredByDateAdded();
    void contactSearchesMyShares_data();
    void contactSearchesMyShares();
    void searchesBeyondAPersonsAreRefused_data();
    void searchesBeyondAPersonsAreRefused();
    void oneSearchWaitsPerComputer();
    void wildcardsAsQDirMatches_data();
    void wildcardsAsQDirMatches();
    void nobodyToAsk();
    void searchAtOneContact_data();
    void searchAtOneContact();
    void answersFromOthersAreIgnored();
    void searchInsideOneFolder_data();
    void searchInsideOneFolder();
    void fiveHundredResultsAtMost();
    void localSearchOfMyShares();
    void viewPaths_data();
    void viewPaths();
    void searchAgainFromResults();

private:
    // The last argument is further settings markup for the folder, such as a group, all groups or
    // a password.
    KSharedFolderMe* myFolder(const QString& name, int access, const QString& more = QString());
    // A folder of a contact's computer as its listing made it, with files of those names.
    KSharedFolder* contactFolder(KUserAccepted* user, int computer, const QString& name, const QStringList& files);
    void receive(KUserAccepted* user, int computer, const KCnxMsgOut& message);
    KNetworkSearch* hub() const { return App->network->networkSearch(); }

    std::unique_ptr<testsupport::ChatSession> _session;
    // Outlives the session: cleanup drops only the session, and the directory is removed when the
    // next init replaces this pointer or the test object goes.
    std::unique_ptr<QTemporaryDir> _disk;
};

// A failed check here makes QtTest skip the test function, so the tests can use hub() without
// looking for null themselves.
void tst_KNetworkSearch::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QVERIFY(hub());
}

// The session goes first, while the data directory it worked with still exists. The directory is
// then emptied by removing and recreating it, so the next row starts without saved data. QtTest
// also calls this after a failed row.
void tst_KNetworkSearch::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

KSharedFolderMe* tst_KNetworkSearch::myFolder(const QString& name, int access, const QString& more)
{
    // Alone in its parent, which is watched: nothing there asks for a rescan that would drop the
    // nodes the tests add without files.
    const QString source = _disk->filePath(name + u'/' + name);
    // For the name F this makes F/F below the temporary directory; mkpath creates the missing
    // parent too. The directory exists before the folder is shared.
    QDir().mkpath(source);
    return testsupport::shareFolder(testsupport::folderSettings(name, source, access, more));
}

// Dereferences the connection of that computer, so the computer must have been connected with link
// or connect beforehand. The index picks one of the contact's computers, counted from 0.
KSharedFolder* tst_KNetworkSearch::contactFolder(KUserAccepted* user, int computer, const QString& name,
                                                 const QStringList& files)
{
    return testsupport::contactFolder(_session->computer(user, computer)->connectionShare(), name, files);
}

// Turns a message written for sending into one that has arrived, and hands it to the user as if
// its computer had sent it. The work is synchronous: what msgEvent does directly is done on
// return. The QVERIFY leaves only this helper, so after a failure the calling test still runs on.
void tst_KNetworkSearch::receive(KUserAccepted* user, int computer, const KCnxMsgOut& message)
{
    // The connection is passed along with the message because the same user may be connected from
    // several computers, and answers and end marks count per computer.
    KUserConnection* from = _session->computer(user, computer);
    testsupport::Arrived arrived = testsupport::arrive(message, from);
    QVERIFY(user->msgEvent(arrived.type, arrived.message.get(), from));
}

void tst_KNetworkSearch::patterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("matched");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("two words") << "Summer Holiday" << "*Summer*Holiday*" << "*summer*holiday*" << QStringList{"summer", "holiday"};
    // In the sent form each blank becomes a star and one more is put at each end: two leading
    // blanks give 1 + 2 = 3 stars, three between the words give 3, one trailing blank gives 1 + 1
    // = 2. The matched form is in lower case, with runs of blanks counted as one and outer blanks
    // dropped.
    QTest::newRow("blanks around and between") << "  Summer   Holiday " << "***Summer***Holiday**" << "*summer*holiday*"
                                                << QStringList{"summer", "holiday"};
    // Without words only the two outer stars remain, and that pattern matches any name.
    QTest::newRow("empty") << "" << "**" << "**" << QStringList();
}

// What a search sends and what a task matches names with.
void tst_KNetworkSearch::patterns()
{
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QFETCH(QString, matched);
    QFETCH(QStringList, words);
    QCOMPARE(KSearch::patternFromText(text), sent);
    QCOMPARE(KShareTaskSearchItems::patternFromText(text), matched);
    // Made only to read its words and never put on the queue. The words are kept next to the
    // pattern because tags are compared with whole words, not with the pattern.
    KShareTaskSearchItems task(_session->me, nullptr, 1, text);
    QCOMPARE(task.words(), words);
    task.pause();
}

void tst_KNetworkSearch::namesAndWordOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // The expected names are sorted without regard to case, as the test sorts what it found.
    // "holiday, summer.jpg" is missing because its words stand in the wrong order; "other.txt" is
    // there because its tag "Holiday" equals one of the words.
    QTest::newRow("words in order, any case") << "summer holiday" << QStringList{"other.txt", "SUMMER and Holiday.jpg"};
    QTest::newRow("one word") << "holiday" << QStringList{"holiday, summer.jpg", "other.txt", "SUMMER and Holiday.jpg"};
    // Wildcards typed by the user work in names but not in tags: "other.txt" has the tag
    // "Holiday", yet "h?liday" does not find it.
    QTest::newRow("question mark and set") << "h?liday [s]ummer" << QStringList{"holiday, summer.jpg"};
    // An empty text finds directories as well as files, but not the shared folder F itself.
    QTest::newRow("everything") << "" << QStringList{"d", "holiday, summer.jpg", "other.txt", "SUMMER and Holiday.jpg"};
    QTest::newRow("nothing") << "winter" << QStringList();
    // Tags are read as words split at blanks, commas and semicolons; a word must equal one.
    QTest::newRow("tag") << "beach" << QStringList{"other.txt"};
    // One word equal to a tag is enough: nothing is called or tagged "winter", but "sea" is a tag.
    QTest::newRow("tag among words") << "winter sea" << QStringList{"other.txt"};
    QTest::newRow("part of a tag") << "bea" << QStringList();
}

// Builds F with the directory d, which holds one of the files, so a match there also shows that
// the search goes down into directories.
void tst_KNetworkSearch::namesAndWordOrder()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    KSharedFolderMe* folder = myFolder(QStringLiteral("F"), 1);
    QVERIFY(folder);
    const QDateTime day(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    KSharedItem* directory = testsupport::addDirectory(folder, QStringLiteral("d"));
    directory->setAddedDate(day);
    testsupport::addFile(directory, QStringLiteral("SUMMER and Holiday.jpg"), 1, day.addSecs(1));
    testsupport::addFile(folder, QStringLiteral("holiday, summer.jpg"), 1, day.addSecs(2));
    KSharedItem* tagged = testsupport::addFile(folder, QStringLiteral("other.txt"), 1, day.addSecs(3));
    // The tags are set apart in different ways, a comma with a blank and a semicolon, and one has
    // a capital, so splitting and case are both covered.
    tagged->setCustom(QStringLiteral("<tags>Holiday, beach;sea</tags>"));
    QStringList names;
    for (const QString& path : localResults(text))
        names << path.section(u'\\', -1);
    // A local search reports by date added while the rows list names alphabetically, hence the
    // sort before comparing.
    names.sort(Qt::CaseInsensitive);
    QCOMPARE(names, found);
}

// With more matches than a search keeps, the 100 latest by date added are reported, earliest
// first; a match dated like the earliest kept one does not displace it.
void tst_KNetworkSearch::latestHundredByDateAdded()
{
    KSharedFolderMe* folder = myFolder(QStringLiteral("F"), 1);
    QVERIFY(folder);
    const QDateTime day(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    // Names are padded to three digits, f000 to f149, and each file is one second younger than the
    // one before. The 100 latest are therefore those dated 50 to 149 seconds, f050 to f149.
    for (int i = 0; i < 150; ++i)
        testsupport::addFile(folder, QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')), 1, day.addSecs(i));
    // Found last, dated like the earliest of the 100 kept (f050).
    testsupport::addFile(folder, QStringLiteral("late tie"), 1, day.addSecs(50));
    // The empty text matches all 151 files, so 51 of them have to be left out.
    const QStringList found = localResults(QString());
    QCOMPARE(found.size(), 100);
    // The backslash in front makes this a check of the whole name. If the tie displaced the
    // earliest one kept, f050 would no longer be first.
    QVERIFY(found.first().endsWith(QLatin1String("\\f050")));
    QVERIFY(found.last().endsWith(QLatin1String("\\f149")));
    QVERIFY(std::none_of(found.begin(), found.end(), [](const QString& p) { return p.endsWith(QLatin1String("late tie")); }));
}

void tst_KNetworkSearch::contactSearchesMyShares_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("friend") << "bob" << QStringList{"clip one.avi", "clip two.avi"};
    // Dave gets only what is shared with all groups. "clip three.avi" appears in neither row,
    // since a folder with a password is left out even when it is open to all groups.
    QTest::newRow("outside the group") << "dave" << QStringList{"clip two.avi"};
}

// A contact's search walks the folders the contact may see, none with a password, and answers
// on the link it came on: one result message per node, then the end mark.
void tst_KNetworkSearch::contactSearchesMyShares()
{
    QFETCH(QString, contact);
    QFETCH(QStringList, found);
    KSharedFolderMe* friends = myFolder(QStringLiteral("friends"), 1, QStringLiteral("<group>4</group>"));
    KSharedFolderMe* everyone = myFolder(QStringLiteral("everyone"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    KSharedFolderMe* locked = myFolder(QStringLiteral("locked"), 7,
                                       QStringLiteral("<forallgroups>1</forallgroups><password>secret1</password>"));
    QVERIFY(friends && everyone && locked);
    testsupport::addFile(friends, QStringLiteral("clip one.avi"), 1);
    testsupport::addFile(everyone, QStringLiteral("clip two.avi"), 1);
    testsupport::addFile(locked, QStringLiteral("clip three.avi"), 1);
    KUserAccepted* user = contact == QLatin1String("bob") ? _session->bob : _session->dave;
    testsupport::LinkAcceptor* far = _session->link(user, 0);
    QVERIFY(far);
    // A search message carries the asker's search id and then the pattern. The id comes back in
    // each result and in the end mark, which is how the asker tells its searches apart.
    receive(user, 0, KCnxMsgOut() << SEARCHMSG_SEARCHOBJECTS << qint32(31) << QStringLiteral("*clip*"));
    KShareTaskQueue* queue = KUserShare::myTaskQueue();
    // The search runs as a task after the message has been handled, so the test waits until the
    // queue has nothing running, nothing waiting and is not paused before it looks at what was
    // sent.
    QTRY_VERIFY(!queue->currentTask() && queue->waitingCount() == 0 && !queue->isPaused());
    const QList<Answer> sent = answers(testsupport::sentTo(far, _session->computer(user, 0)));
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last().type, quint16(SEARCHMSG_NOOBJECTFOUND));
    QCOMPARE(sent.last().searchId, 31);
    // Each result right after the object path that brings its nodes.
    QCOMPARE(sent.size() % 2, 1);
    // Results come as pairs and the end mark is single, so the count is odd. For bob's two files
    // that is 5 messages: pairs at 0 and 1, and at 2 and 3, with the end mark at 4, where the loop
    // stops.
    QStringList names;
    for (qsizetype i = 0; i + 1 < sent.size(); i += 2) {
        QCOMPARE(sent.at(i).type, quint16(SHARINGMSG_OBJECTPATH));
        const Answer& answer = sent.at(i + 1);
        QCOMPARE(answer.type, quint16(SEARCHMSG_OBJECTFOUND));
        QCOMPARE(answer.searchId, 31);
        // The paths name nodes of my own shares, so they are resolved without a contact's
        // connection. The id sent along must be that of the same node.
        KSharedItem* node = KSharePath(answer.path, nullptr).target();
        QVERIFY(node);
        QCOMPARE(answer.itemId, node->id());
        names << node->name();
    }
    // Sorted because the order in which the folders are walked is not what is tested here.
    names.sort();
    QCOMPARE(names, found);
}

void tst_KNetworkSearch::searchesBeyondAPersonsAreRefused_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("refused");
    QTest::newRow("what a person types") << "*summer*holiday*" << false;
    QTest::newRow("as long as allowed") << QString(KShareTaskSearchItems::MAX_TEXT_LENGTH, u'x') << false;
    QTest::newRow("longer") << QString(KShareTaskSearchItems::MAX_TEXT_LENGTH + 1, u'x') << true;
    // N - 1 times "x;" and a last "x" make exactly N alternatives, the most allowed. The next row
    // repeats it N times and so has N + 1.
    QTest::newRow("as many alternatives as allowed") << QStringLiteral("x;").repeated(KShareTaskSearchItems::MAX_ALTERNATIVES - 1) + u'x' << false;
    QTest::newRow("more alternatives") << QStringLiteral("x;").repeated(KShareTaskSearchItems::MAX_ALTERNATIVES) + u'x' << true;
    QTest::newRow("a message's worth of them") << QStringLiteral("x;").repeated(15000) << true;
}

// A search far beyond what a person types is answered at once as one that found nothing, and
// makes no work.
void tst_KNetworkSearch::searchesBeyondAPersonsAreRefused()
{
    QFETCH(QString, pattern);
    QFETCH(bool, refused);
    QVERIFY(myFolder(QStringLiteral("everyone"), 1, QStringLiteral("<forallgroups>1</forallgroups>")));
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    KShareTaskQueue* queue = KUserShare::myTaskQueue();
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_SEARCHOBJECTS << qint32(41) << pattern);
    // Must be checked before the event loop runs again. An accepted search is still on the queue
    // at this moment, while a refused one never got there; a little later both would look the
    // same.
    QCOMPARE(!queue->currentTask() && queue->waitingCount() == 0, refused);
    QTRY_VERIFY(!queue->currentTask() && queue->waitingCount() == 0);
    const QList<Answer> sent = answers(testsupport::sentTo(far, _session->computer(_session->bob, 0)));
    // The shared folder is empty, so an accepted search finds nothing either, and in both cases
    // the end mark is the single message sent.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SEARCHMSG_NOOBJECTFOUND));
    QCOMPARE(sent.first().searchId, 41);
}

// However many searches a computer sends, one of them waits: each newer one takes the place of
// the one waiting, which is answered as found nothing; other computers wait on their own.
void tst_KNetworkSearch::oneSearchWaitsPerComputer()
{
    KSharedFolderMe* folder = myFolder(QStringLiteral("everyone"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    QVERIFY(folder);
    testsupport::addFile(folder, QStringLiteral("clip.avi"), 1);
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far && _session->link(_session->carol, 0));
    KShareTaskQueue* queue = KUserShare::myTaskQueue();
    // With the queue held, no search can start, so all of them compete for the waiting places.
    queue->pause();
    for (qint32 id = 1; id <= 50; ++id)
        receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_SEARCHOBJECTS << id << QStringLiteral("*clip*"));
    receive(_session->carol, 0, KCnxMsgOut() << SEARCHMSG_SEARCHOBJECTS << qint32(7) << QStringLiteral("*clip*"));
    // Bob's 50 searches have shrunk to the newest one, and carol's stands beside it.
    QCOMPARE(queue->waitingCount(), 2);
    QList<Answer> sent = answers(testsupport::sentTo(far, _session->computer(_session->bob, 0)));
    // Searches 1 to 49 were each answered when the next one arrived, so their end marks come in
    // the order of their ids, and number 50 has no answer yet.
    QCOMPARE(sent.size(), 49);
    for (qint32 id = 1; id <= 49; ++id) {
        QCOMPARE(sent.at(id - 1).type, quint16(SEARCHMSG_NOOBJECTFOUND));
        QCOMPARE(sent.at(id - 1).searchId, id);
    }
    queue->resume();
    QTRY_VERIFY(!queue->currentTask() && queue->waitingCount() == 0);
    sent = answers(testsupport::sentTo(far, _session->computer(_session->bob, 0)));
    // sentTo hands over only what was sent since it was last called, so the 49 end marks are not
    // seen again. These three are the object path, the result and the end mark of search 50.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(1).type, quint16(SEARCHMSG_OBJECTFOUND));
    QCOMPARE(sent.at(1).searchId, 50);
    QCOMPARE(sent.at(2).searchId, 50);
}

void tst_KNetworkSearch::wildcardsAsQDirMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    const QStringList names{"Summer Holiday.JPG", "holiday", "a]b.txt", "x-ray", "notes.txt", "[draft].doc", ""};
    const QStringList patterns{"*summer*holiday*", "**", "*", "h?liday", "holiday", "*.txt;*.jpg", "*.doc; *.png",
                               "[hs]*", "[!h]*", "[]a]*", "[a-c]*", "*[0-9]*", "x[-]ray", "*[", "[^n]*", "?", ";",
                               "*.TXT", "*day*ho*"};
    // Pairs 19 patterns with 7 names, 133 rows, and takes the expected value from QDir::match
    // itself, so the rows hold for whatever the Qt in use does with odd sets such as "[]a]*" or
    // "*[".
    for (const QString& pattern : patterns) {
        for (const QString& name : names)
            QTest::addRow("%s | %s", qPrintable(pattern), qPrintable(name)) << pattern << name << QDir::match(pattern, name);
    }
    // Many stars against a long name that almost matches: a backtracking matcher tries every way
    // of spreading the name over them.
    QTest::newRow("stars without end") << QStringLiteral("*a").repeated(120) + u'b' << QString(250, u'a') << false;
}

// Names match as QDir::match has them, without a regular expression that a made-up pattern can
// keep busy.
void tst_KNetworkSearch::wildcardsAsQDirMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(KShareTaskSearchItems::nameMatches(pattern, name), matches);
}

void tst_KNetworkSearch::nobodyToAsk()
{
    KNetworkViewModel sets(App->network, nullptr);
    KSearch* search = hub()->search(QStringLiteral("cat"), QStringLiteral("folders://-1:All/?/?"));
    // The search is still running when the hub returns it, even with nobody to ask. The end is
    // signalled later from the event loop, which gives callers the time to connect; the spy below
    // relies on it.
    QCOMPARE(search->state(), KSearch::SEARCHSTATE_SEARCHING);
    QSignalSpy finished(search, &KSearch::searchFinished);
    QVERIFY(finished.wait());
    QVERIFY(search->results().isEmpty());
    // A finished search can still be found by its path.
    QCOMPARE(hub()->searchFromPath(search->path()), search);
}

void tst_KNetworkSearch::searchAtOneContact_data()
{
    QTest::addColumn<bool>("secondGoes");
    QTest::newRow("both send their end marks") << false;
    QTest::newRow("the second goes") << true;
}

// Bob's two computers are both asked, each searching its own shares: the search holds what each
// found, and waits for bob until each has sent its end mark or gone; after that, nothing counts.
void tst_KNetworkSearch::searchAtOneContact()
{
    QFETCH(bool, secondGoes);
    testsupport::LinkAcceptor* first = _session->link(_session->bob, 0);
    testsupport::LinkAcceptor* second = _session->link(_session->bob, 1);
    QVERIFY(first && second);
    KSharedFolder* music = contactFolder(_session->bob, 0, QStringLiteral("music"),
                                         {QStringLiteral("two words.mp3"), QStringLiteral("two words again.mp3")});
    KSharedFolder* other = contactFolder(_session->bob, 1, QStringLiteral("music"), {QStringLiteral("words two.mp3")});
    // The location names bob without a computer, so each of his connected computers is asked.
    KSearch* search = hub()->search(QStringLiteral("two words"), QStringLiteral("folders://?/?/12:bob"));
    QSignalSpy added(search, &KSearch::itemAdded);
    QSignalSpy finished(search, &KSearch::searchFinished);
    for (auto [far, index] : {std::pair(first, 0), std::pair(second, 1)}) {
        const QList<testsupport::SentMessage> sent = testsupport::sentTo(far, _session->computer(_session->bob, index));
        // Exactly one message went to each computer, with the same search id and pattern, so
        // answers from both lead to one KSearch.
        QCOMPARE(sent.size(), 1);
        qint32 id = 0;
        QString pattern;
        *sent.first().message >> id >> pattern;
        QCOMPARE(sent.first().type, quint16(SEARCHMSG_SEARCHOBJECTS));
        QCOMPARE(id, search->id());
        QCOMPARE(pattern, QStringLiteral("*two*words*"));
    }
    KSharedItem* hit = music->children().first();
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(hit->id()) << hit->path());
    // Once only, and not a node the mirror does not hold.
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(hit->id()) << hit->path());
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(9)
                                           << music->path() + QStringLiteral("\\missing.mp3"));
    // Three result messages have come in, but the repeated one and the one whose path leads to no
    // node add nothing and signal nothing.
    QCOMPARE(search->results(), QList<KSharedItem*>{hit});
    QCOMPARE(added.size(), 1);
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_NOOBJECTFOUND << qint32(search->id()));
    // The first computer is done, but the second has not answered, so the search goes on.
    QCOMPARE(search->state(), KSearch::SEARCHSTATE_SEARCHING);
    // This name has the words in the wrong order for "*two*words*" and is still taken: the
    // computer that searched decides what matches, and the names are not compared again here.
    KSharedItem* theirs = other->children().first();
    receive(_session->bob, 1, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(theirs->id()) << theirs->path());
    QCOMPARE(search->results(), (QList<KSharedItem*>{hit, theirs}));
    QCOMPARE(finished.size(), 0);
    // Losing the connection counts as the end mark that can no longer come; otherwise the search
    // would wait forever.
    if (secondGoes)
        _session->disconnect(_session->bob, 1);
    else
        receive(_session->bob, 1, KCnxMsgOut() << SEARCHMSG_NOOBJECTFOUND << qint32(search->id()));
    QCOMPARE(search->state(), KSearch::SEARCHSTATE_FINISHED);
    QCOMPARE(finished.size(), 1);
    // A computer that goes takes its nodes, and the results among them, with it.
    const QList<KSharedItem*> held = search->results();
    QCOMPARE(held.size(), secondGoes ? 1 : 2);
    // Matches the pattern and exists in the mirror, so it is turned away only because the search
    // has finished.
    KSharedItem* late = music->children().last();
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(late->id()) << late->path());
    QCOMPARE(search->results(), held);
    // A result that goes leaves the list.
    QSignalSpy removed(search, &KSearch::itemRemoved);
    // After this the node is gone and hit may only be compared, not followed. It was the first
    // result, so held.mid(1) is what must remain: nothing if the second computer left, otherwise
    // its one file.
    music->deleteChild(hit);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(search->results(), held.mid(1));
}

// Results count only from contacts the search asked, and only for their own trees.
void tst_KNetworkSearch::answersFromOthersAreIgnored()
{
    _session->connect(_session->bob, 0);
    _session->connect(_session->carol, 0);
    KSharedFolder* bobs = contactFolder(_session->bob, 0, QStringLiteral("music"), {QStringLiteral("song.mp3")});
    KSharedFolder* carols = contactFolder(_session->carol, 0, QStringLiteral("music"), {QStringLiteral("song.mp3")});
    KSearch* search = hub()->search(QStringLiteral("song"), QStringLiteral("folders://?/?/12:bob"));
    KSharedItem* carolsSong = carols->children().first();
    // Three messages that must not count: carol was not asked, bob may not report a node from
    // carol's tree, and carol's end mark must not finish a search that waits for bob.
    receive(_session->carol, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(1) << carolsSong->path());
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(1) << carolsSong->path());
    receive(_session->carol, 0, KCnxMsgOut() << SEARCHMSG_NOOBJECTFOUND << qint32(search->id()));
    QVERIFY(search->results().isEmpty());
    QCOMPARE(search->state(), KSearch::SEARCHSTATE_SEARCHING);
    KSharedItem* bobsSong = bobs->children().first();
    // The right sender and a valid path, but an id 100 higher than that of this search. The same
    // message with the right id is accepted below, so the id alone made the difference.
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id() + 100) << qint32(1) << bobsSong->path());
    QVERIFY(search->results().isEmpty());
    receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(1) << bobsSong->path());
    QCOMPARE(search->results(), QList<KSharedItem*>{bobsSong});
}

// The views name a computer "id:name" in their paths; share paths by its id alone.
void tst_KNetworkSearch::searchInsideOneFolder_data()
{
    QTest::addColumn<bool>("withName");
    QTest::newRow("id") << false;
    QTest::newRow("id and name, as the views give it") << true;
}

void tst_KNetworkSearch::searchInsideOneFolder()
{
    QFETCH(bool, withName);
    _session->connect(_session->bob, 0);
    KSharedFolder* music = contactFolder(_session->bob, 0, QStringLiteral("music"), {QStringLiteral("a.mp3")});
    // The name starts with that of the folder searched, so comparing paths as plain text by their
    // beginning would wrongly take "music2" for a part of "music".
    KSharedFolder* sibling = contactFolder(_session->bob, 0, QStringLiteral("music2"), {QStringLiteral("a.mp3")});
    const KConnectionShare* share = _session->computer(_session->bob, 0)->connectionShare();
    // Both forms must lead to the same folder, so the name behind the colon has to be dropped
    // before the location is compared with a share path.
    const QString computer = withName ? share->name() + u':' + share->displayName() : share->name();
    KSearch* search = hub()->search(QStringLiteral("a"), QStringLiteral("folders://?/?/12:bob/%1/music").arg(computer));
    for (const KSharedFolder* folder : {sibling, music}) {
        const KSharedItem* file = folder->children().first();
        receive(_session->bob, 0, KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(search->id()) << qint32(1) << file->path());
    }
    QCOMPARE(search->results(), QList<KSharedItem*>{music->children().first()});
}

void tst_KNetworkSearch::fiveHundredResultsAtMost()
{
    _session->connect(_session->bob, 0);
    QStringList names;
    // Two files more than a search may hold, so that some are left over when the limit is reached.
    for (int i = 0; i < KSearch::MAX_RESULTS + 2; ++i)
        names << QStringLiteral("f%1").arg(i);
    KSharedFolder* folder = contactFolder(_session->bob, 0, QStringLiteral("big"), names);
    KSearch* search = hub()->search(QStringLiteral("f"), QStringLiteral("folders://?/?/12:bob"));
    // Added directly instead of by messages. The connection is given so that the path is resolved
    // in bob's tree and not in mine.
    for (const KSharedItem* file : folder->children())
        search->addItem(KSharePath(file->path(), _session->computer(_session->bob, 0)));
    QCOMPARE(search->results().size(), KSearch::MAX_RESULTS);
    // The first file is among the results, as they were added in order, so deleting it frees one
    // place. The last file was turned away before and can now take that place: the limit applies
    // to what is held, not to how many were ever added.
    folder->deleteChild(folder->children().first());
    QCOMPARE(search->results().size(), KSearch::MAX_RESULTS - 1);
    search->addItem(KSharePath(folder->children().last()->path(), _session->computer(_session->bob, 0)));
    QCOMPARE(search->results().size(), KSearch::MAX_RESULTS);
}

// With none of my other computers connected, my own shares are searched here: the search ends at
// once and its results arrive afterwards.
void tst_KNetworkSearch::localSearchOfMyShares()
{
    KSharedFolderMe* folder = myFolder(QStringLiteral("F"), 1);
    QVERIFY(folder);
    KSharedItem* file = testsupport::addFile(folder, QStringLiteral("report.pdf"), 1);
    testsupport::addFile(folder, QStringLiteral("other.txt"), 1);
    // Alice is the user of this session, so the location means my own shares.
    KSearch* search = hub()->search(QStringLiteral("report"), QStringLiteral("folders://?/?/3:alice"));
    QSignalSpy finished(search, &KSearch::searchFinished);
    // Unlike results from a contact, these still count after the search has finished, because they
    // come from a task on my queue that starts working later.
    QTRY_COMPARE(search->results(), QList<KSharedItem*>{file});
    // The spy was made after the search, so the one signal it caught was sent only after the hub
    // had returned.
    QCOMPARE(finished.size(), 1);
}

void tst_KNetworkSearch::viewPaths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("location");
    // Empty: the search's own path; "%1" stands for its id.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("names");
    const QString bob = QStringLiteral("folders://?/?/12:bob");
    QTest::newRow("its own") << "x y" << bob << "" << true;
    // A slash also separates the parts of a path. The id stands before the text, so the search is
    // still found when the text has one.
    QTest::newRow("a slash in the text") << "AC/DC" << bob << "" << true;
    QTest::newRow("a slash in the text, in a folder") << "AC/DC" << bob + "/1:x/music" << "" << true;
    QTest::newRow("another scheme") << "x y" << bob << "folders://?/?/12:bob/1:x" << false;
    QTest::newRow("no number") << "x y" << bob << "search://?/?/12:bob/abc:x" << false;
    QTest::newRow("zero") << "x y" << bob << "search://?/?/12:bob/0:x" << false;
    QTest::newRow("unknown id") << "x y" << bob << "search://?/?/12:bob/99999:x" << false;
    // The id is right but the place in front of it is not, so a path names a search only if both
    // agree.
    QTest::newRow("its id at another place") << "x y" << bob << "search://-1:All/?/?/%1:x" << false;
}

void tst_KNetworkSearch::viewPaths()
{
    QFETCH(QString, text);
    QFETCH(QString, location);
    QFETCH(QString, path);
    QFETCH(bool, names);
    KSearch* search = hub()->search(text, location);
    QCOMPARE(search->path(), QStringLiteral("search://%1/%2:Search results for \"%3\"")
                                 .arg(location.mid(10))
                                 .arg(search->id())
                                 .arg(text));
    path.replace(QStringLiteral("%1"), QString::number(search->id()));
    // A path that names no search gives null instead of the nearest match.
    QCOMPARE(hub()->searchFromPath(path.isEmpty() ? search->path() : path), names ? search : nullptr);
    KSearch* short_ = hub()->search(QStringLiteral("x"), QStringLiteral("folders://-1:All"));
    // A location that stops after its first part is filled up with "/?/?", so search paths have
    // the same three parts in front of the id.
    QCOMPARE(short_->path(), QStringLiteral("search://-1:All/?/?/%1:Search results for \"x\"").arg(short_->id()));
}

void tst_KNetworkSearch::searchAgainFromResults()
{
    KSearch* first = hub()->search(QStringLiteral("a"), QStringLiteral("folders://?/?/12:bob"));
    // The location given is the path of a result list, not of a folder. The new search goes back
    // to the place where the first one looked, and gets a higher id of its own.
    KSearch* again = hub()->search(QStringLiteral("b"), first->path());
    QCOMPARE(again->location(), QStringLiteral("folders://?/?/12:bob"));
    QVERIFY(again->id() > first->id());
}

QUILLMESH_TEST_MAIN(tst_KNetworkSearch)
#include "tst_KNetworkSearch.moc"
