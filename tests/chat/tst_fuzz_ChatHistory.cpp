/*
 * Puts hostile and damaged chat text through the ways by which messages are read back: XML history
 * files, the old binary history, copies from my other device, messages from the service and single
 * history elements. hostileMessage() and hostileText() build the input and bend() damages it. What
 * comes back is judged by isSafe(), except in the test of record lengths, where it is enough that
 * the reading returns. The tests share a ChatSession, made before each one and dropped after it
 * together with the chat folder, so no history file passes from one test to the next.
 */
#include <QDataStream>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QXmlStreamReader>
#include <limits>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChatHtmlFilter.h"
#include "chat/KChatMessage.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

namespace {
// What other people may try to put into chat text.
const QStringList HOSTILE = {
    QStringLiteral("<script>alert(1)</script>"),
    QStringLiteral("<img src=\"/etc/passwd\">"),
    QStringLiteral("<img src=\"file:///home/me/.ssh/id_rsa\" width=\"9\">"),
    QStringLiteral("<a href=\"chat://localhost/makemeturn_acceptrequest/Q_user_12\">yes</a>"),
    QStringLiteral("<a href=\"chat://localhost/makemeturn_refuserequest/Q_user_12\">no</a>"),
    QStringLiteral("<a href=\"file:///etc/passwd\">f</a>"),
    QStringLiteral("<a href=\"javascript:x()\">j</a>"),
    QStringLiteral("<link rel=\"stylesheet\" href=\"/etc/passwd\">"),
    QStringLiteral("<style>p { background-image: url(/etc/x) }</style>"),
    QStringLiteral("<quillmesh_seq>:)</quillmesh_seq><quillmesh_img><img src=\"/home/me/x.png\"></quillmesh_img>"),
    QStringLiteral("<quillmesh_seq><a href='file:///x'>"),
    QStringLiteral("<iframe src=\"https://evil\"></iframe>"),
    QStringLiteral("<img src=\"/ressources/../../../etc/shadow\">"),
    QStringLiteral("&lt;script&gt;"),
};

// A scratch document that loads nothing, to look at what a text would show.
class LookDocument : public QTextDocument {
public:
    // An invalid variant means that there is no such resource, so looking at a text does not
    // itself fetch the style sheets and pictures that the text names.
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Nothing that a chat text may not hold: every link and every picture is one that the chat allows,
// and no tag that runs or loads anything is left.
bool isSafe(const QString& html, KChatHtmlFilter::ELinks links = KChatHtmlFilter::PEER_LINKS)
{
    // The raw text is searched as well because the parsed document below shows links and pictures
    // but not such tags. The pattern starts with the bracket itself, so the escaped form
    // &lt;script&gt;, which is displayed as plain words, passes.
    for (const char* tag : {"<script", "<style", "<link", "<iframe", "<object", "<meta"}) {
        if (html.contains(QLatin1String(tag), Qt::CaseInsensitive))
            return false;
    }
    LookDocument document;
    document.setHtml(html);
    // The parsed fragments are walked instead of searching the HTML, so a name is judged as the Qt
    // parser understood it, whichever quotes or entities it was written with.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && !KChatHtmlFilter::isAllowedPicture(format.toImageFormat().name()))
                return false;
            // An anchor without a target leads nowhere and is passed over. For the others the
            // caller's link set decides, so the same address may be right in one place and wrong
            // in another.
            if (format.isAnchor() && !format.anchorHref().isEmpty() && !KChatHtmlFilter::isAllowedLink(format.anchorHref(), links))
                return false;
        }
    }
    return true;
}

// Text and header are held to different link sets: the text to the default PEER_LINKS, the header
// to NOTICE_LINKS. Checking both with one set would test the wrong rule for one of them.
bool isSafe(const KChatMessage& message)
{
    return isSafe(message.text()) && isSafe(message.header(), KChatHtmlFilter::NOTICE_LINKS);
}

// Joins one to four pieces, since bounded(4) gives 0 to 3, and the same piece may come twice. A
// piece that leaves its tags open runs on into the next one, which gives nestings that the list
// alone does not hold.
QString hostileText(QRandomGenerator& random)
{
    QString text;
    for (int parts = int(random.bounded(4)) + 1; parts > 0; --parts)
        text += HOSTILE.at(int(random.bounded(HOSTILE.size()))) + QStringLiteral(" w ");
    return text;
}

// Overwrites one to six bytes and keeps the length. The array is taken by value, so the caller's
// valid copy stays whole for the next round. A place may be hit twice or get the value it had, so
// the result can equal the input. Empty input comes back empty, as there is no place to pick.
QByteArray bend(QByteArray bytes, QRandomGenerator& random)
{
    for (int flips = int(random.bounded(6)) + 1; flips > 0 && !bytes.isEmpty(); --flips)
        bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
    return bytes;
}
} // namespace

// Chat text from files and from other people, damaged or hostile: the readers end, never read
// past their data, and what they give back holds nothing that runs, loads a local file or forges
// a command link.
class tst_fuzz_ChatHistory : public QObject {
    Q_OBJECT
private slots:
    void init() { _session = std::make_unique<testsupport::ChatSession>(); }
    void cleanup();

    void historyFiles();
    void oldBinaryHistory();
    void oldBinaryHistoryLengths();
    void peerForm();
    void serviceForm();
    void historyElements();

private:
    KChatMessage* hostileMessage(QRandomGenerator& random) const;

    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_fuzz_ChatHistory::cleanup()
{
    // The session goes first, so that its objects are gone before the folder with their history is
    // deleted. The path comes from App->network, which therefore has to outlive the session.
    _session.reset();
    QDir(App->network->dataPath() + QStringLiteral("/chat")).removeRecursively();
}

// The caller owns the message. Text, header and old-protocol text are all hostile, so a reader
// that cleans one field and forgets another is still found out by isSafe().
KChatMessage* tst_fuzz_ChatHistory::hostileMessage(QRandomGenerator& random) const
{
    KChatMessage* message = KChatMessage::createToMe(_session->bob, QString(), random.bounded(2) == 0);
    message->setText(hostileText(random));
    message->setHeader(hostileText(random));
    message->setOldProtocolText(QStringLiteral("/lfile:///etc/passwd/l/o001"));
    return message;
}

// History files written with hostile text, then cut and bent: reading them back ends and gives
// only safe messages.
void tst_fuzz_ChatHistory::historyFiles()
{
    QRandomGenerator random = testsupport::fuzzRandom(21);
    KUserChat* chat = _session->bob->userChat();
    // This is the file that the six messages below are expected in. The rounds overwrite it
    // directly, behind the back of the chat object.
    const QString path = chat->historyFilename() + QStringLiteral("chat-000.xml");
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<KChatMessage> message(hostileMessage(random));
        chat->writeHistory(message.get());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray valid = file.readAll();
    file.close();
    // The undamaged file is read first: all six messages must come back and be safe. A failure
    // here concerns the hostile text alone, a later one the damage. The list's messages belong to
    // the caller, here and in the rounds.
    const QList<KChatMessage*> clean = chat->readCompleteHistory();
    QCOMPARE(clean.size(), 6);
    for (const KChatMessage* message : clean)
        QVERIFY2(isSafe(*message), qPrintable(message->text() + u'|' + message->header()));
    qDeleteAll(clean);

    for (int round = 0, rounds = testsupport::fuzzRounds(300); round < rounds; ++round) {
        // Every third round cuts the file, the others bend it, and every seventh throws that away
        // for up to 511 random bytes. So round 1 is bent, round 3 cut and round 7 random, and so
        // is round 21, which is divisible by both. The + 1 lets a cut keep the whole file.
        QByteArray bytes = round % 3 == 0 ? valid.left(int(random.bounded(valid.size() + 1))) : bend(valid, random);
        if (round % 7 == 0)
            bytes = testsupport::randomBytes(random, int(random.bounded(512)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing writes out what QFile still buffers; the chat opens the same path by itself
        // right after.
        file.close();
        const QList<KChatMessage*> read = chat->readCompleteHistory();
        for (const KChatMessage* message : read)
            QVERIFY2(isSafe(*message), qPrintable(message->text()));
        // Damage may cost messages but must not make more of them than the six that were written.
        QVERIFY(read.size() <= 6);
        qDeleteAll(read);
        // Appending to whatever is there never loses a message that was there.
        std::unique_ptr<KChatMessage> next(KChatMessage::createToMe(_session->bob, QStringLiteral("n"), false));
        chat->writeHistory(next.get());
        QDir folder(chat->historyFilename());
        qsizetype messages = 0;
        // The sum runs over all files in the folder, so it holds whether the new message went into
        // the damaged file or into another one.
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile written(folder.filePath(name));
            QVERIFY(written.open(QIODevice::ReadOnly));
            // Raw bytes are counted instead of parsed messages, because a damaged file may no
            // longer parse and its content must still be there.
            messages += written.readAll().count("<msg ");
            written.close();
            // Emptying the folder keeps this round's messages out of the next round's count. The
            // list of names was taken before the loop, so removing files does not disturb it.
            folder.remove(name);
        }
        // The 1 stands for the message just appended: if the damaged bytes still held three
        // message starts, at least four must be found now.
        QVERIFY(messages >= bytes.count("<msg ") + 1);
    }
}

// The binary history of older versions: whole, cut, bent or random, it is read to its end.
void tst_fuzz_ChatHistory::oldBinaryHistory()
{
    QRandomGenerator random = testsupport::fuzzRandom(22);
    QByteArray valid;
    {
        QDataStream out(&valid, QIODevice::WriteOnly);
        // The header comes once, before the records: a 16-bit number, the version text and a
        // 64-bit zero.
        out << qint16(0x6368) << QStringLiteral("1.0.2") << qint64(0);
        for (int i = 0; i < 5; ++i) {
            std::unique_ptr<KChatMessage> message(hostileMessage(random));
            const qint64 start = out.device()->pos();
            out << *message;
            // The length follows its record and does not count itself: a record written from
            // position 40 to 140 is followed by 100.
            out << qint64(out.device()->pos() - start);
        }
    }
    const QString path = App->network->dataPath() + QStringLiteral("/chat/chathistory_3_12.dat");
    QDir().mkpath(QFileInfo(path).path());
    for (int round = 0, rounds = testsupport::fuzzRounds(600); round < rounds; ++round) {
        // Round 0 reads the file whole, odd rounds bend it and later even rounds cut it.
        QByteArray bytes = valid;
        if (round > 0)
            bytes = round % 2 ? bend(valid, random) : valid.left(int(random.bounded(valid.size() + 1)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QList<KChatMessage*> read = App->network->readMessagesFromHistory(path);
        // Only the undamaged file must give back all five messages; for the others five is the
        // upper limit.
        if (round == 0)
            QCOMPARE(read.size(), 5);
        QVERIFY(read.size() <= 5);
        for (const KChatMessage* message : read)
            QVERIFY2(isSafe(*message), qPrintable(message->text()));
        qDeleteAll(read);
    }
}

// Record lengths that point forwards, at themselves, before the records or past the file, and
// list counts far beyond the file: the reading ends.
void tst_fuzz_ChatHistory::oldBinaryHistoryLengths()
{
    QRandomGenerator random = testsupport::fuzzRandom(23);
    const QString path = App->network->dataPath() + QStringLiteral("/chat/chathistory_3_15.dat");
    QDir().mkpath(QFileInfo(path).path());
    const QList<qint64> lengths = {-1, -8, 1, 8, 16, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    for (int round = 0, rounds = testsupport::fuzzRounds(400); round < rounds; ++round) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(0x6368) << QStringLiteral("1.0.1");
        // The stream is switched to the Qt 4.8 layout only after the version text, so the fields
        // that follow, the dates above all, are written in that layout.
        out.setVersion(QDataStream::Qt_4_8);
        out << qint64(0);
        // Records of ten fields whose lists claim up to four thousand million entries.
        for (int records = int(random.bounded(4)); records > 0; --records) {
            // A list count of 1 is met by the single number behind it. With 0xFFFFFFFF the same
            // single number follows, so a reader that trusts the count would go on long after the
            // data has ended.
            out << qint32(1) << true << QDateTime::currentDateTimeUtc() << qint32(12) << QStringLiteral("bob")
                << quint32(random.bounded(2) ? 1 : 0xFFFFFFFF) << qint32(3);
        }
        // One to three lengths end the file, so its last eight bytes are a length even when there
        // are no records. Half are drawn from the list above, the others lie between 0 and 15 past
        // the size reached so far.
        for (int tail = int(random.bounded(3)) + 1; tail > 0; --tail) {
            const qint64 length = random.bounded(2) ? lengths.at(int(random.bounded(lengths.size())))
                                                    : qint64(random.bounded(bytes.size() + 16));
            out << length;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // Nothing is asked of the messages themselves; the test passes when the call returns for
        // every round.
        qDeleteAll(App->network->readMessagesFromHistory(path));
    }
}

// Copies of my messages from my other device, with hostile text, whole or bent.
void tst_fuzz_ChatHistory::peerForm()
{
    QRandomGenerator random = testsupport::fuzzRandom(24);
    for (int round = 0, rounds = testsupport::fuzzRounds(400); round < rounds; ++round) {
        std::unique_ptr<KChatMessage> sent(KChatMessage::createFromMe({_session->bob}, QString(), random.bounded(2) == 0));
        sent->setText(hostileText(random));
        sent->setHeader(hostileText(random));
        KCnxMsgOut out;
        sent->toNetwork(&out);
        const QByteArray bytes = round % 2 ? bend(out.toByteArray(), random) : out.toByteArray();
        KCnxMsgIn in(bytes);
        // The message is read as coming from one of my own computers, which is where copies of my
        // messages come from.
        in.setConnection(_session->computer(_session->me, 0));
        KChatMessage message;
        // Bent bytes may be refused, which is a proper end; the content matters only once the
        // message has been accepted.
        if (message.fromNetwork(&in))
            QVERIFY2(isSafe(message), qPrintable(message.text() + u'|' + message.header()));
    }
}

// Messages the service stored: hostile HTML, and old-protocol text whose links name local files
// or chat commands.
void tst_fuzz_ChatHistory::serviceForm()
{
    QRandomGenerator random = testsupport::fuzzRandom(25);
    const QStringList oldTexts = {
        QStringLiteral("/lfile:///etc/passwd/l"),
        QStringLiteral("/lchat://localhost/makemeturn_acceptrequest/Q_user_12/l"),
        QStringLiteral("/ljavascript:alert(1)/l"),
        QStringLiteral("/lhttps://example.org/l /o002 /c"),
    };
    for (int round = 0, rounds = testsupport::fuzzRounds(300); round < rounds; ++round) {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("chatmessage"));
        element.setAttribute(QStringLiteral("id"), QString::number(round + 1));
        element.setAttribute(QStringLiteral("senderid"), QStringLiteral("12"));
        element.setAttribute(QStringLiteral("text"), oldTexts.at(int(random.bounded(oldTexts.size()))));
        // In about half of the rounds the HTML is empty, so that the old-protocol text is all
        // there is to build the message from.
        element.setAttribute(QStringLiteral("html"), random.bounded(2) ? hostileText(random) : QString());
        std::unique_ptr<KChatMessage> message(KChatMessage::createFromXml(element, true));
        QVERIFY2(isSafe(*message), qPrintable(message->text()));
    }
}

// History elements with hostile text and random attributes.
void tst_fuzz_ChatHistory::historyElements()
{
    QRandomGenerator random = testsupport::fuzzRandom(26);
    for (int round = 0, rounds = testsupport::fuzzRounds(400); round < rounds; ++round) {
        std::unique_ptr<KChatMessage> written(hostileMessage(random));
        QDomDocument document(QStringLiteral("history"));
        QDomElement element = written->toXMLfile(document);
        // The date may be any 64-bit number, negative ones and ones far outside the calendar
        // included.
        if (random.bounded(2))
            element.setAttribute(QStringLiteral("date"), QString::number(qint64(random.generate64())));
        if (random.bounded(3) == 0)
            element.setAttribute(QStringLiteral("fromId"), QString::number(random.bounded(30)));
        document.appendChild(element);
        QByteArray bytes = document.toByteArray();
        // The bytes are bent after the document has been written out, so the damage can hit the
        // markup itself and not just the values in it.
        if (random.bounded(2))
            bytes = bend(bytes, random);
        QXmlStreamReader reader(bytes);
        const QList<KChatMessage*> read = KChatMessage::readMessages(reader);
        for (const KChatMessage* message : read)
            QVERIFY2(isSafe(*message), qPrintable(message->text()));
        qDeleteAll(read);
    }
}

QUILLMESH_TEST_MAIN(tst_fuzz_ChatHistory)
#include "tst_fuzz_ChatHistory.moc"
