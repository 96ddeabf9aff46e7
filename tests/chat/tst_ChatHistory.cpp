/*
 * Drives real chats through a ChatSession and checks what they leave on disk under the network's
 * data path. Messages go in through writeHistory, or as raw bytes through writeFile where a test
 * needs a damaged, oversized or old file; they come back through the chat's read methods and are
 * mostly compared as joined texts. A slot ending in _data supplies the rows of the test of the
 * same name. Messages read back belong to the test, which frees them with qDeleteAll.
 */
#include <QDataStream>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChatMessage.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgOut.h"
#include "utils/log.h"

namespace {
// Joining with commas lets one comparison check the number, the order and the content of the
// messages, as in "kept,next". The sample texts therefore hold no commas, and an empty list gives
// an empty string.
QString texts(const QList<KChatMessage*>& messages)
{
    QStringList list;
    for (const KChatMessage* message : messages)
        list << message->text();
    return list.join(u',');
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
} // namespace

// The history files of a chat: appending, the numbered series, reading back, old files in
// Latin-1, damaged files, clearing, and the conversion of the binary histories of older versions.
class tst_ChatHistory : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test, and around each row of a test with data, so
    // no row sees the files of the one before.
    void init();
    void cleanup();

    void firstMessageMakesTheFolder();
    void appendsBeforeTheClosingTag();
    void receivedMessagesAreRecorded();
    void rotation_data();
    void rotation();
    void rotatesAtSignOut();
    void readsTheNewestMessages_data();
    void readsTheNewestMessages();
    void latin1FileIsConverted();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void tinyCurrentFileStartsAnew();
    void clearingAfterRotation();
    void clearingNeedsHistory();
    void historyCheckOfTheHub();
    void contentStaysOnThisMachine();
    void oldBinaryHistory_data();
    void oldBinaryHistory();
    void oldBinaryHistoryConvertedOnce();
    void conversionNotWrittenIsDoneAgain();

private:
    KChatMessage* message(const QString& text, KUser* from = nullptr) const;
    // A history file of `count` messages "<prefix><n>", written as the chat writes it.
    void writeHistoryFile(KChat* chat, int number, int count, const QString& prefix);
    // An old binary history: the magic number, the version, then each record and its length.
    QByteArray oldHistory(const QString& version, const QList<KChatMessage*>& messages, QDataStream::Version streamVersion) const;

    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_ChatHistory::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
}

void tst_ChatHistory::cleanup()
{
    // The session ends first, so that anything still written while it closes is removed with the
    // folder. App->network is used after that and so has to outlive the session.
    _session.reset();
    QDir(App->network->dataPath() + QStringLiteral("/chat")).removeRecursively();
}

KChatMessage* tst_ChatHistory::message(const QString& text, KUser* from) const
{
    // With a sender the message is one received from that user; without one it goes from the
    // signed-in user to bob, whichever chat it is written to later. The caller owns the result.
    KChatMessage* m = from ? KChatMessage::createToMe(from, text, false) : KChatMessage::createFromMe({_session->bob}, text, false);
    return m;
}

void tst_ChatHistory::writeHistoryFile(KChat* chat, int number, int count, const QString& prefix)
{
    // Built in the current file, then moved to its number.
    const QString folder = chat->historyFilename();
    const QString current = folder + KChat::historyFileName(0);
    // A current file already there would be mixed with the new messages, so a series has to be
    // written from its highest number down to 0. QVERIFY in a helper returns from the helper
    // alone: the calling test goes on after a failure here.
    QVERIFY(!QFile::exists(current));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<KChatMessage> m(message(prefix + QString::number(i)));
        chat->writeHistory(m.get());
    }
    if (number != 0)
        QVERIFY(QFile::rename(current, folder + KChat::historyFileName(number)));
}

void tst_ChatHistory::firstMessageMakesTheFolder()
{
    KUserChat* chat = _session->bob->userChat();
    QCOMPARE(chat->historyFilename(), App->network->dataPath() + QStringLiteral("/chat/chathistory_3_12/"));
    QVERIFY(!chat->hasHistory());
    // Starts as the opposite of the expected answer, so the check below fails if readHistory
    // leaves the flag alone.
    bool older = true;
    QVERIFY(chat->readHistory(&older).isEmpty());
    QVERIFY(!older);

    std::unique_ptr<KChatMessage> m(message(QStringLiteral("first")));
    chat->writeHistory(m.get());
    QVERIFY(chat->hasHistory());
    const QByteArray file = readFile(chat->historyFilename() + QStringLiteral("chat-000.xml"));
    QVERIFY(file.startsWith("<!DOCTYPE com.quillmesh.chatHistory>\n<history version=\"1.0.0\">\n <msg "));
    QVERIFY(file.endsWith("</history>\n"));
    QCOMPARE(file.count("<msg "), 1);
}

// Appends seek back to the closing tag: the file stays one well-formed document, oldest first.
void tst_ChatHistory::appendsBeforeTheClosingTag()
{
    KPublicChat* chat = _session->hub->publicChat();
    QCOMPARE(chat->historyFilename(), App->network->dataPath() + QStringLiteral("/chat/chathistory_public/"));
    writeHistoryFile(chat, 0, 3, QStringLiteral("m"));
    QDomDocument document;
    // setContent refuses a second root element or a message after the closing tag, so success
    // shows that three separate writes still made one document.
    QVERIFY(document.setContent(readFile(chat->historyFilename() + QStringLiteral("chat-000.xml"))));
    QCOMPARE(document.doctype().name(), QStringLiteral("com.quillmesh.chatHistory"));
    QCOMPARE(document.documentElement().elementsByTagName(QStringLiteral("msg")).size(), 3);
    const QList<KChatMessage*> read = chat->readCompleteHistory();
    QCOMPARE(texts(read), QStringLiteral("m0,m1,m2"));
    // Pointers are compared: the ids stored in the file have to lead back to the session's own
    // user objects, not to copies of them.
    QCOMPARE(read.first()->from(), _session->me);
    QCOMPARE(read.first()->to(), QList<KUser*>{_session->bob});
    qDeleteAll(read);
    // A group chat reads and writes the public chat's history.
    QCOMPARE(_session->friends->chat()->historyFilename(), chat->historyFilename());
}

// A private message is recorded in the contact's history; a public message of a connected group
// member is recorded once, by the public chat.
void tst_ChatHistory::receivedMessagesAreRecorded()
{
    _session->connect(_session->bob, 0);
    // The type number goes into the text, 514 for private and 513 for public, so a message filed
    // in the wrong history, or in both, shows up in the comparisons below.
    for (unsigned short type : {CHATMSG_PRIVATEMESSAGE, CHATMSG_PUBLICMESSAGE}) {
        KCnxMsgOut out;
        out << type << QStringLiteral("to %1").arg(type);
        const testsupport::Arrived in = testsupport::arrive(out, _session->computer(_session->bob, 0));
        QVERIFY(_session->bob->msgEvent(in.type, in.message.get(), nullptr));
    }
    const QList<KChatMessage*> privately = _session->bob->userChat()->readCompleteHistory();
    const QList<KChatMessage*> publicly = _session->hub->publicChat()->readCompleteHistory();
    QCOMPARE(texts(privately), QStringLiteral("to 514"));
    QCOMPARE(texts(publicly), QStringLiteral("to 513"));
    QCOMPARE(publicly.first()->from(), _session->bob);
    QVERIFY(publicly.first()->isPublic());
    qDeleteAll(privately);
    qDeleteAll(publicly);
}

void tst_ChatHistory::rotation_data()
{
    QTest::addColumn<qint64>("currentSize");
    QTest::addColumn<QStringList>("after");
    // The limit itself still fits: at 512000 bytes the message is appended and no file moves. At
    // 512001 bytes 000 becomes 001, 198 becomes 199 in place of the oldest, and the message starts
    // a new 000.
    QTest::newRow("exactly the limit") << qint64(512000) << QStringList{"chat-000.xml", "chat-198.xml", "chat-199.xml"};
    QTest::newRow("one byte over") << qint64(512001) << QStringList{"chat-000.xml", "chat-001.xml", "chat-199.xml"};
}

// The current file past the limit is pushed down the series before the next message, the oldest
// file falling off the end.
void tst_ChatHistory::rotation()
{
    QFETCH(qint64, currentSize);
    QFETCH(QStringList, after);
    KUserChat* chat = _session->bob->userChat();
    const QString folder = chat->historyFilename();
    QByteArray big = "<!DOCTYPE com.quillmesh.chatHistory>\n<history version=\"1.0.0\">\n";
    // Spaces fill the file to the wanted size: 63 bytes of head and the 11 bytes of the closing
    // line leave 511926 spaces for a total of 512000. The closing tag stays at the end, so the
    // file can still take an appended message.
    big += QByteArray(currentSize - big.size() - 11, ' ') + "</history>\n";
    QVERIFY(writeFile(folder + QStringLiteral("chat-000.xml"), big));
    QVERIFY(writeFile(folder + QStringLiteral("chat-198.xml"), "older"));
    QVERIFY(writeFile(folder + QStringLiteral("chat-199.xml"), "oldest"));
    std::unique_ptr<KChatMessage> m(message(QStringLiteral("new")));
    chat->writeHistory(m.get());
    QCOMPARE(fileNames(folder), after);
    if (currentSize > KChat::HISTORY_ROTATION_SIZE) {
        QCOMPARE(readFile(folder + QStringLiteral("chat-001.xml")), big);
        QCOMPARE(readFile(folder + QStringLiteral("chat-199.xml")), QByteArray("older"));
        QCOMPARE(readFile(folder + QStringLiteral("chat-000.xml")).count("<msg "), 1);
    }
}

// Every chat trims its history when the user signs out, the public one included.
void tst_ChatHistory::rotatesAtSignOut()
{
    const QStringList folders = {_session->dave->userChat()->historyFilename(), _session->hub->publicChat()->historyFilename()};
    // The bytes are not XML, so the size alone decides the move. No message follows the sign-out,
    // which is why 001 is left without a new 000, unlike in rotation().
    for (const QString& folder : folders)
        QVERIFY(writeFile(folder + QStringLiteral("chat-000.xml"), QByteArray(512001, 'x')));
    App->network->setState(NETWORK_CLOSED);
    for (const QString& folder : folders)
        QCOMPARE(fileNames(folder), QStringList{"chat-001.xml"});
}

void tst_ChatHistory::readsTheNewestMessages_data()
{
    QTest::addColumn<QList<int>>("files"); // messages in the files 000, 001, ...; -1 for no file
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("older");
    // The 15 messages of the current file leave 5 of the 20 to the older file, which gives its
    // last five, f1m5 to f1m9; they come first because they are older. Its first five remain
    // unread, hence true.
    QTest::newRow("newest of the older file first")
        << QList<int>{15, 10} << 20 << "f1m5,f1m6,f1m7,f1m8,f1m9,f0m0,f0m1,f0m2,f0m3,f0m4,f0m5,f0m6,f0m7,f0m8,f0m9,"
                                       "f0m10,f0m11,f0m12,f0m13,f0m14"
        << true;
    // An empty expected text means that only the number of messages is compared. The flag is true
    // although nothing else exists: reaching the count is enough to report older messages.
    QTest::newRow("exactly the count in the current file") << QList<int>{20} << 20 << "" << true;
    QTest::newRow("fewer than the count") << QList<int>{12} << 20 << "" << false;
    // A count of 0 asks for everything, and the missing 001 does not end the search: 002 is still
    // read, and placed before 000.
    QTest::newRow("everything across a gap") << QList<int>{2, -1, 2} << 0 << "f2m0,f2m1,f0m0,f0m1" << false;
    QTest::newRow("only older files") << QList<int>{-1, 3} << 2 << "f1m1,f1m2" << true;
}

void tst_ChatHistory::readsTheNewestMessages()
{
    QFETCH(QList<int>, files);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QFETCH(bool, older);
    KUserChat* chat = _session->carol->userChat();
    // From the highest number down, because writeHistoryFile builds in the current file and then
    // moves it away, so 000 has to be written last. An entry of -1 is passed over and leaves a
    // gap.
    for (int number = int(files.size()) - 1; number >= 0; --number) {
        if (files.at(number) >= 0)
            writeHistoryFile(chat, number, files.at(number), QStringLiteral("f%1m").arg(number));
    }
    bool olderRemain = !older;
    const QList<KChatMessage*> read = chat->readMessagesFromHistory(count, &olderRemain);
    if (!expected.isEmpty())
        QCOMPARE(texts(read), expected);
    else
        QCOMPARE(read.size(), files.first());
    QCOMPARE(olderRemain, older);
    qDeleteAll(read);
}

// A file of an older version in Latin-1 is rewritten in UTF-8 when first read.
void tst_ChatHistory::latin1FileIsConverted()
{
    KUserChat* chat = _session->bob->userChat();
    const QString path = chat->historyFilename() + QStringLiteral("chat-000.xml");
    // 0xe9 and 0xe0 are é and à in Latin-1. In UTF-8 0xe9 would open a three-byte sequence, which
    // the following j breaks, so the file cannot be taken for valid UTF-8.
    const QByteArray latin1 = "<!DOCTYPE com.quillmesh.chatHistory>\n<history version=\"1.0.0\">\n"
                              "<msg id=\"0\" offline=\"false\" date=\"0\" fromId=\"12\" fromName=\"bob\" public=\"false\">"
                              "<to id=\"3\" name=\"alice\"/><head></head><txt>d\xe9j\xe0 vu</txt><old>d\xe9j\xe0 vu</old></msg>\n"
                              "</history>\n";
    QVERIFY(writeFile(path, latin1));
    const QList<KChatMessage*> read = chat->readCompleteHistory();
    QCOMPARE(texts(read), QStringLiteral("déjà vu"));
    QCOMPARE(read.first()->date(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    qDeleteAll(read);
    // The rewrite changes the encoding and nothing else: the four accented letters grow from one
    // byte to two, and the old element, which is not part of the message's text, is kept.
    QCOMPARE(readFile(path), QString::fromLatin1(latin1).toUtf8());
}

void tst_ChatHistory::damagedFileIsMovedAside_data()
{
    const QByteArray head = "<!DOCTYPE com.quillmesh.chatHistory>\n<history version=\"1.0.0\">\n"
                            "<msg id=\"0\" offline=\"false\" date=\"5\" fromId=\"12\" fromName=\"bob\" public=\"false\">"
                            "<txt>kept</txt></msg>\n";
    QTest::addColumn<QByteArray>("damaged");
    QTest::newRow("cut inside a message") << head + "<msg id=\"0\" date=\"6\" fromId=\"12\"><txt>cut sh";
    QTest::newRow("no tag in its end") << head + QByteArray(4000, '\0');
    // Here a closing tag exists, but 9000 bytes follow it; appending at the tag would overwrite
    // part of them.
    QTest::newRow("junk after the closing tag") << head + "</history>\n" + QByteArray(9000, 'z');
}

// A current file whose end is damaged is never cut: it moves to number 001 unchanged, where its
// readable messages stay, and the new message starts a new current file.
void tst_ChatHistory::damagedFileIsMovedAside()
{
    QFETCH(QByteArray, damaged);
    KUserChat* chat = _session->bob->userChat();
    const QString folder = chat->historyFilename();
    QVERIFY(writeFile(folder + QStringLiteral("chat-000.xml"), damaged));
    std::unique_ptr<KChatMessage> m(message(QStringLiteral("next")));
    chat->writeHistory(m.get());
    QCOMPARE(fileNames(folder), (QStringList{"chat-000.xml", "chat-001.xml"}));
    QCOMPARE(readFile(folder + QStringLiteral("chat-001.xml")), damaged);
    const QList<KChatMessage*> read = chat->readCompleteHistory();
    QCOMPARE(texts(read), QStringLiteral("kept,next"));
    qDeleteAll(read);
}

void tst_ChatHistory::tinyCurrentFileStartsAnew()
{
    KUserChat* chat = _session->bob->userChat();
    const QString path = chat->historyFilename() + QStringLiteral("chat-000.xml");
    // These 24 bytes do not count as a history. The next write must still succeed with them in
    // place, and none of them may turn up in what is read back.
    QVERIFY(writeFile(path, QByteArray(24, 'x')));
    QVERIFY(!chat->hasHistory());
    std::unique_ptr<KChatMessage> m(message(QStringLiteral("fresh")));
    chat->writeHistory(m.get());
    const QList<KChatMessage*> read = chat->readCompleteHistory();
    QCOMPARE(texts(read), QStringLiteral("fresh"));
    qDeleteAll(read);
}

// After a rotation there is no current file, yet the history is there and can be cleared.
void tst_ChatHistory::clearingAfterRotation()
{
    KPublicChat* chat = _session->hub->publicChat();
    writeHistoryFile(chat, 1, 2, QStringLiteral("old"));
    QVERIFY(chat->hasHistory());
    QVERIFY(!_session->hub->isPublicHistoryEmpty());
    QSignalSpy deleted(chat, &KChat::historyDeleted);
    _session->hub->clearPublicHistory();
    QCOMPARE(deleted.size(), 1);
    QVERIFY(!QDir(chat->historyFilename()).exists());
    QVERIFY(_session->hub->isPublicHistoryEmpty());
}

void tst_ChatHistory::clearingNeedsHistory()
{
    KUserChat* chat = _session->bob->userChat();
    // Blank bytes this few are no history either, so deleteHistory neither announces a deletion
    // nor touches the file.
    QVERIFY(writeFile(chat->historyFilename() + QStringLiteral("chat-000.xml"), QByteArray(24, ' ')));
    QSignalSpy deleted(chat, &KChat::historyDeleted);
    chat->deleteHistory();
    QCOMPARE(deleted.size(), 0);
    QVERIFY(QFile::exists(chat->historyFilename() + QStringLiteral("chat-000.xml")));
}

// The options page's check of the private histories goes five contacts per step and ends at the
// first contact with a history; clearing them all ends it with true.
void tst_ChatHistory::historyCheckOfTheHub()
{
    KNetworkChat* hub = _session->hub;
    // Dave's one message sits in 002, so the check has to look past the current file to find it.
    writeHistoryFile(_session->dave->userChat(), 2, 1, QStringLiteral("d"));
    QSignalSpy started(hub, &KNetworkChat::checkOfPrivateHistoriesStart);
    QSignalSpy ended(hub, &KNetworkChat::checkOfPrivateHistoriesEnd);
    // The first call only starts the check and answers true for the time being, although dave has
    // a history; the real answer arrives with the end signal.
    QVERIFY(hub->areAllPrivateHistoriesEmpty());
    QCOMPARE(started.size(), 1);
    QVERIFY(hub->historyCheckTimer()->isActive());
    // An interval of 0 runs a step whenever the event loop has handled its pending events, so the
    // check gets nowhere until QTRY_COMPARE runs the loop.
    QCOMPARE(hub->historyCheckTimer()->interval(), 0);
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toBool(), false);
    QVERIFY(!hub->historyCheckTimer()->isActive());
    QVERIFY(!hub->areAllPrivateHistoriesEmpty());
    QCOMPARE(started.size(), 1);

    hub->clearAllPrivateHistories();
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.last().first().toBool(), true);
    QVERIFY(!_session->dave->userChat()->hasHistory());
    QVERIFY(hub->areAllPrivateHistoriesEmpty());
}

// Warnings reach the remote log: what the history files say never goes with them.
void tst_ChatHistory::contentStaysOnThisMachine()
{
    // A message handler is a plain function pointer, which a lambda with captures cannot become; a
    // static list can be used without a capture.
    static QStringList remote;
    remote.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            remote << text;
    });
    KUserChat* chat = _session->bob->userChat();
    writeHistoryFile(chat, 0, 1, QStringLiteral("secret word"));
    // A readable message and then a broken tag: reading this file meets an error just after
    // private text, where a warning that quoted its surroundings would give it away.
    QVERIFY(writeFile(chat->historyFilename() + QStringLiteral("chat-001.xml"),
                      "<history><msg id=\"0\" date=\"1\" fromId=\"12\"><txt>private matter</txt></msg><oops"));
    chat->sendDebugData();
    qDeleteAll(chat->readCompleteHistory());
    // Put back before the checks, since a failing one returns from the test at once and would
    // leave the handler in place for later tests.
    qInstallMessageHandler(previous);
    // Without at least one warning the loop below would pass without checking anything.
    QVERIFY(!remote.isEmpty());
    for (const QString& line : std::as_const(remote)) {
        QVERIFY2(!line.contains(QLatin1String("secret")) && !line.contains(QLatin1String("private matter")), qPrintable(line));
    }
}

QByteArray tst_ChatHistory::oldHistory(const QString& version, const QList<KChatMessage*>& messages,
                                       QDataStream::Version streamVersion) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The number and the version string are written before setVersion, in the default layout; only
    // what follows uses the layout asked for. A reader can thus learn the version before it has to
    // choose a layout for the records.
    out << qint16(0x6368) << version;
    out.setVersion(streamVersion);
    out << qint64(0);
    for (const KChatMessage* m : messages) {
        // Each record is followed by its own length, with a zero before the first, so a reader can
        // walk back from the end: a final 100 puts the start of the last record 108 bytes before
        // the end, 8 of them for the number, and a zero says that no record is left.
        const qint64 start = out.device()->pos();
        out << *m;
        out << qint64(out.device()->pos() - start);
    }
    return bytes;
}

void tst_ChatHistory::oldBinaryHistory_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("streamVersion");
    QTest::addColumn<QString>("expected");
    QTest::newRow("current version") << "1.0.2" << int(QDataStream::Qt_DefaultCompiledVersion) << "one,two";
    QTest::newRow("older version in the old stream layout") << "1.0.1" << int(QDataStream::Qt_4_8) << "one,two";
    QTest::newRow("newer version") << "1.0.3" << int(QDataStream::Qt_DefaultCompiledVersion) << "";
}

void tst_ChatHistory::oldBinaryHistory()
{
    QFETCH(QString, version);
    QFETCH(int, streamVersion);
    QFETCH(QString, expected);
    std::unique_ptr<KChatMessage> one(message(QStringLiteral("one")));
    std::unique_ptr<KChatMessage> none(message(QStringLiteral("to nobody")));
    // Without a receiver the record is left out of the result. It stands between the other two, so
    // the test also shows that skipping it does not lose its neighbours.
    none->setTo({});
    std::unique_ptr<KChatMessage> two(message(QStringLiteral("two"), _session->bob));
    const QString path = App->network->dataPath() + QStringLiteral("/chat/chathistory_3_12.dat");
    QVERIFY(writeFile(path, oldHistory(version, {one.get(), none.get(), two.get()}, QDataStream::Version(streamVersion))));
    const QList<KChatMessage*> read = App->network->readMessagesFromHistory(path);
    QCOMPARE(texts(read), expected);
    qDeleteAll(read);
}

// The sign-in converts each binary history into its history folder once; a file whose messages
// all lack a receiver makes no folder.
void tst_ChatHistory::oldBinaryHistoryConvertedOnce()
{
    const QString chatFolder = App->network->dataPath() + QStringLiteral("/chat/");
    std::unique_ptr<KChatMessage> one(message(QStringLiteral("<b>one</b>")));
    std::unique_ptr<KChatMessage> lonely(message(QStringLiteral("alone")));
    lonely->setTo({});
    QVERIFY(writeFile(chatFolder + QStringLiteral("chathistory_3_12.dat"), oldHistory("1.0.2", {one.get()}, QDataStream::Qt_DefaultCompiledVersion)));
    QVERIFY(writeFile(chatFolder + QStringLiteral("chathistory_3_15.dat"), oldHistory("1.0.2", {lonely.get()}, QDataStream::Qt_DefaultCompiledVersion)));
    App->network->convertOldChatHistory();
    QVERIFY(!QDir(chatFolder + QStringLiteral("chathistory_3_15")).exists());
    const QList<KChatMessage*> read = _session->bob->userChat()->readCompleteHistory();
    // The HTML comes back in another form: the b element has become a span with a font weight of
    // 700.
    QCOMPARE(texts(read), QStringLiteral("<span style=\"font-weight:700;\">one</span>"));
    qDeleteAll(read);
    QVERIFY(QFile::exists(chatFolder + QStringLiteral("chathistory_3_12.dat")));

    std::unique_ptr<KChatMessage> added(message(QStringLiteral("later")));
    // The folder now holds a message the binary file lacks. A repeated conversion that added "one"
    // again or lost "later" would change the bytes compared below.
    _session->bob->userChat()->writeHistory(added.get());
    const QByteArray before = readFile(chatFolder + QStringLiteral("chathistory_3_12/chat-000.xml"));
    App->network->convertOldChatHistory();
    QCOMPARE(readFile(chatFolder + QStringLiteral("chathistory_3_12/chat-000.xml")), before);
}

// A conversion that the disk cannot take (full, or past a file-size limit) leaves no history
// folder, which would say it was done: the next sign-in converts the file.
void tst_ChatHistory::conversionNotWrittenIsDoneAgain()
{
    const QString chatFolder = App->network->dataPath() + QStringLiteral("/chat/");
    std::unique_ptr<KChatMessage> one(message(QStringLiteral("one")));
    QVERIFY(writeFile(chatFolder + QStringLiteral("chathistory_3_12.dat"), oldHistory("1.0.2", {one.get()}, QDataStream::Qt_DefaultCompiledVersion)));
    {
        // The binary file is written before the limit takes hold, and the block ends the limit's
        // life before the second conversion, which needs to write.
        testsupport::FileSizeLimit full(0);
        QVERIFY(full.isSet());
        // Has to precede the call that warns. It also makes the warning a requirement: the test
        // fails if no such message appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write file for migrating chat file")));
        App->network->convertOldChatHistory();
    }
    QVERIFY(!QDir(chatFolder + QStringLiteral("chathistory_3_12")).exists());
    QVERIFY(QFile::exists(chatFolder + QStringLiteral("chathistory_3_12.dat")));

    App->network->convertOldChatHistory();
    const QList<KChatMessage*> read = _session->bob->userChat()->readCompleteHistory();
    QCOMPARE(texts(read), QStringLiteral("one"));
    qDeleteAll(read);
}

QUILLMESH_TEST_MAIN(tst_ChatHistory)
#include "tst_ChatHistory.moc"
