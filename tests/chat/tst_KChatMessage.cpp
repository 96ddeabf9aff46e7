/*
 * Checks how a chat message is turned into its sent and stored forms and back. The peer, service,
 * history and old binary forms are compared with data written out by hand, so a changed field
 * order or encoding fails here; another group of tests converts between rich text and the slash
 * codes of the old protocol. Users stand in the data as ids and are looked up in the session,
 * where 3 is alice, 12 bob and 15 carol, while 99, 998 and 999 belong to nobody. The session must
 * therefore exist before a message is read.
 */
#include <QDataStream>
#include <QDomDocument>
#include <QDomElement>
#include <QTest>
#include <QXmlStreamReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChatMessage.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

using testsupport::xmlElement;

namespace {
const QString MESSAGE_ID = QStringLiteral("01HX0000000000000000000001");

// The peer form written field by field, as another device of the user writes it.
QByteArray peerForm(qint16 flags, qint32 fromId, const QList<qint32>& to)
{
    KCnxMsgOut out;
    // No message type stands in front, because fromNetwork() starts at the record itself. Rich
    // text, old-protocol text and header come in that order, the flags take 16 bits, and the
    // sender, the count and each recipient 32.
    out << qint32(77) << proto::unmarshallULID(MESSAGE_ID) << QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)
        << QStringLiteral("<b>hi</b>") << QStringLiteral("/bhi/b") << QStringLiteral("head") << flags << fromId
        << quint32(to.size());
    for (qint32 id : to)
        out << id;
    return out.toByteArray();
}

QList<int> ids(const QList<KUser*>& users)
{
    QList<int> result;
    for (const KUser* user : users)
        result << user->id();
    return result;
}
} // namespace

// The chat message record: its peer form, the service form and the old-protocol text.
class tst_KChatMessage : public QObject {
    Q_OBJECT
private slots:
    void init() { _session = std::make_unique<testsupport::ChatSession>(); }
    void cleanup() { _session.reset(); }

    void readPeerForm_data();
    void readPeerForm();
    void writesPeerFormByteForByte();
    void serviceForm_data();
    void serviceForm();
    void encodeOldProtocol_data();
    void encodeOldProtocol();
    void decodeOldProtocol_data();
    void decodeOldProtocol();
    void decodesBuiltInPicture();
    void historyElement_data();
    void historyElement();
    void writesHistoryElement();
    void oldBinaryRecord();
    void oldBinaryRecordWithUnknownUsers();
    void oldBinaryRecordWithImpossibleCount();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_KChatMessage::readPeerForm_data()
{
    QTest::addColumn<qint16>("flags");
    QTest::addColumn<qint32>("fromId");
    QTest::addColumn<QList<qint32>>("to");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QList<int>>("recipients");
    QTest::addColumn<QList<bool>>("offlineSoundPublic");
    // The flags are 1 for offline, 4 for sound and 8 for public, so 13 sets all three. The last
    // column lists them in that order.
    QTest::newRow("all flags") << qint16(13) << 3 << QList<qint32>{12} << true << QList<int>{12} << QList<bool>{true, true, true};
    QTest::newRow("no flags") << qint16(0) << 3 << QList<qint32>{12} << true << QList<int>{12} << QList<bool>{false, false, false};
    // 0x7FF2 has the bits 1, 4 and 8 clear and many others set, so it must read just like the row
    // without flags.
    QTest::newRow("other bits ignored") << qint16(0x7FF2) << 3 << QList<qint32>{} << true << QList<int>{} << QList<bool>{false, false, false};
    QTest::newRow("unknown recipient skipped") << qint16(8) << 12 << QList<qint32>{999, 15} << true << QList<int>{15}
                                               << QList<bool>{false, false, true};
    // A refused message is not left blank. Its recipients are filled in, but the flags keep the
    // values of a new message, sound on and the other two off, although the data says 13.
    QTest::newRow("unknown sender refused") << qint16(13) << 999 << QList<qint32>{12} << false << QList<int>{12}
                                            << QList<bool>{false, true, false};
}

void tst_KChatMessage::readPeerForm()
{
    QFETCH(qint16, flags);
    QFETCH(qint32, fromId);
    QFETCH(QList<qint32>, to);
    QFETCH(bool, read);
    QFETCH(QList<int>, recipients);
    QFETCH(QList<bool>, offlineSoundPublic);
    KCnxMsgIn in(peerForm(flags, fromId, to));
    in.setConnection(_session->computer(_session->me, 0));
    KChatMessage message;
    QCOMPARE(message.fromNetwork(&in), read);
    QCOMPARE(ids(message.to()), recipients);
    QCOMPARE((QList<bool>{message.isOffline(), message.playSound(), message.isPublic()}), offlineSoundPublic);
    QCOMPARE(message.id(), 77);
    QCOMPARE(proto::marshallULID(message.messageId()), MESSAGE_ID);
    // Text from elsewhere is reduced to what chat text may hold.
    QCOMPARE(message.text(), QStringLiteral("<span style=\"font-weight:700;\">hi</span>"));
    QCOMPARE(message.header(), QStringLiteral("head"));
    QCOMPARE(message.from() != nullptr, read);
}

void tst_KChatMessage::writesPeerFormByteForByte()
{
    // The slash in the text shows that the old-protocol text is made from it: x/y is written next
    // to x//y.
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromMe({_session->bob, _session->carol}, "x/y", true));
    KCnxMsgOut out;
    message->toNetwork(&out);
    KCnxMsgOut expected;
    // A message made here has the number 0 and an empty header. Its flags are 4 for sound and 8
    // for public, without the 1 for offline. Then come the sender 3, the count 2 and the ids 12
    // and 15.
    expected << qint32(0) << message->messageId() << message->date() << QStringLiteral("x/y") << QStringLiteral("x//y")
             << QString() << qint16(4 | 8) << qint32(3) << quint32(2) << qint32(12) << qint32(15);
    QCOMPARE(out.toByteArray(), expected.toByteArray());
    QCOMPARE(message->from(), _session->me);
    QCOMPARE(message->date().timeSpec(), Qt::UTC);
}

void tst_KChatMessage::serviceForm_data()
{
    QTest::addColumn<QString>("xml");
    // Says whether the fields stand as attributes or as child elements. The public flag is an
    // attribute in both layouts.
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("senderId");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<bool>("isPublic");
    // With html empty, the rich text is made from the old text. There /b switches bold on and off
    // again, so the plain text is hi there, while the old text keeps its codes.
    QTest::newRow("attributes, html rendered from the old text")
        << "<chatmessage id='101' senderid='12' creationdate='2024-05-01T10:00:00Z' messageid='" + MESSAGE_ID
               + "' public='false' text='hi /bthere/b' html=''/>"
        << true << 101 << 12 << "" << "hi /bthere/b" << "hi there" << false;
    // A filled html element wins: the message shows rich, and plain remains as the old text.
    QTest::newRow("child elements")
        << "<chatmessage public='true'><id>102</id><senderid>15</senderid><creationdate>2024-05-01T10:00:00Z</creationdate>"
           "<text>plain</text><html>&lt;i&gt;rich&lt;/i&gt;</html></chatmessage>"
        << false << 102 << 15 << "" << "plain" << "rich" << true;
    // The marker at the front turns into the header and is cut from both texts. The words behind
    // it stay, so this header ends in a colon that leads into them.
    QTest::newRow("accepted invitation with words")
        << "<chatmessage id='103' senderid='12' text='__INVITATIONACCEPTED__hello'/>" << true << 103 << 12
        << "The invitation you made has been accepted : " << "hello" << "hello" << false;
    // The second marker stands for an invitation without words: both texts end up empty and the
    // header ends in a full stop.
    QTest::newRow("accepted invitation without words")
        << "<chatmessage id='104' senderid='12' text='__INVITATIONACCEPTED____NOMESSAGE__'/>" << true << 104 << 12
        << "The invitation you made has been accepted." << "" << "" << false;
    // Bad values do not stop the creation: the number falls back to 0 and the sender stays null,
    // which the test also writes as 0.
    QTest::newRow("unknown sender and a bad id") << "<chatmessage id='x1' senderid='999'/>" << true << 0 << 0 << ""
                                                 << "" << "" << false;
}

void tst_KChatMessage::serviceForm()
{
    QFETCH(QString, xml);
    QFETCH(bool, attributeLayout);
    QFETCH(int, id);
    QFETCH(int, senderId);
    QFETCH(QString, header);
    QFETCH(QString, oldText);
    QFETCH(QString, plainText);
    QFETCH(bool, isPublic);
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromXml(xmlElement(xml), attributeLayout));
    QCOMPARE(message->id(), id);
    QCOMPARE(message->from() ? message->from()->id() : 0, senderId);
    QCOMPARE(message->header(), header);
    QCOMPARE(message->oldProtocolText(), oldText);
    QTextDocument rendered;
    rendered.setHtml(message->text());
    QCOMPARE(rendered.toPlainText(), plainText);
    QCOMPARE(message->isPublic(), isPublic);
    // No row names a recipient or an offline flag: a message in the service form counts as offline
    // and is addressed to alice.
    QVERIFY(message->isOffline());
    QCOMPARE(ids(message->to()), QList<int>{3});
    if (xml.contains(MESSAGE_ID))
        QCOMPARE(proto::marshallULID(message->messageId()), MESSAGE_ID);
    if (id == 101)
        QCOMPARE(message->date(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
}

void tst_KChatMessage::encodeOldProtocol_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("oldText");
    QTest::newRow("slash doubled") << "a/b" << "a//b";
    QTest::newRow("bold word then plain") << "<b>big</b> rest" << "/bbig/b rest";
    // A colour is /c and six hex digits. It has no closing code, so the black after the red has to
    // be written out.
    QTest::newRow("red then black") << "<span style='color:#ff0000'>red</span><span style='color:#000000'>black</span>"
                                    << "/cff0000red/c000000black";
    QTest::newRow("link with a slash") << "<a href='x/y'>x/y</a>" << "/lx//y/l";
    // The link's text is written between two /l codes, and its target u does not appear. No /i
    // closes the italics before the link, and the bold c behind it gets no /b.
    QTest::newRow("after a link no codes") << "<i>a</i><a href='u'>l</a><b>c</b>" << "/ia/ll/lc";
    QTest::newRow("unknown picture") << "<img src='/tmp/p.png'>" << "{Image}";
    // A built-in picture is /o and a three-digit number. A picture that has no number leaves the
    // word in braces, as in the row above.
    QTest::newRow("built-in picture") << "<img src=':/smileys/heart.png'>" << "/o003";
    QTest::newRow("line break in a paragraph") << "a<br>b" << "a\nb";
}

void tst_KChatMessage::encodeOldProtocol()
{
    QFETCH(QString, html);
    QFETCH(QString, oldText);
    QCOMPARE(KChatMessage::oldProtocolTextFromText(html), oldText);
}

void tst_KChatMessage::decodeOldProtocol_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QStringList>("formats"); // one per fragment: b, i, u, link target, colour
    QTest::newRow("double slash") << "a//b" << "a/b" << QStringList{"----"};
    QTest::newRow("bold toggles") << "/bbig/b rest" << "big rest" << QStringList{"b---", "----"};
    // The old form holds a single string for a link, so decoding uses it both as the text and as
    // the target.
    QTest::newRow("link") << "/lx//y/l" << "x/y" << QStringList{"---x/y"};
    QTest::newRow("unknown code dropped") << "a/qb" << "ab" << QStringList{"----"};
    QTest::newRow("final slash dropped") << "ab/" << "ab" << QStringList{"----"};
    QTest::newRow("capital N resets") << "/b/ia/Nb" << "ab" << QStringList{"bi--", "----"};
    QTest::newRow("colour") << "/c00ff00g" << "g" << QStringList{"----#00ff00"};
    // The code /o takes the next three characters whatever they are: 007 gives no picture and abc
    // is no number, so both vanish while x and y stay.
    QTest::newRow("unknown picture number eats three characters") << "/o007x/oabcy" << "xy" << QStringList{"----"};
    QTest::newRow("vertical tab is a line break") << QString("a\vb") << "a\nb" << QStringList{"----"};
}

void tst_KChatMessage::decodeOldProtocol()
{
    QFETCH(QString, oldText);
    QFETCH(QString, plain);
    QFETCH(QStringList, formats);
    QTextDocument document;
    document.setHtml(KChatMessage::textFromOldProtocolText(oldText));
    QCOMPARE(document.toPlainText(), plain);
    QStringList seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The rich-text reader draws links underlined and blue by itself: only their target counts.
            QString code = QString(f.fontWeight() == 700 ? "b" : "-") + (f.fontItalic() ? "i" : "-")
                + (f.fontUnderline() && !f.isAnchor() ? "u" : "-") + (f.isAnchor() ? f.anchorHref() : "-");
            // Black and no brush at all both count as no colour, so text with default colours
            // gives four dashes either way.
            if (!f.isAnchor() && f.foreground().style() != Qt::NoBrush && f.foreground().color() != QColor(Qt::black))
                code += f.foreground().color().name();
            // Neighbouring fragments with the same code count as one, since the rows describe
            // changes of format and not how the document splits its text.
            if (seen.isEmpty() || seen.last() != code)
                seen << code;
        }
    }
    QCOMPARE(seen, formats);
}

void tst_KChatMessage::decodesBuiltInPicture()
{
    QTextDocument document;
    document.setHtml(KChatMessage::textFromOldProtocolText(QStringLiteral("/o002")));
    const QTextFragment fragment = document.begin().begin().fragment();
    QVERIFY(fragment.charFormat().isImageFormat());
    const QTextImageFormat picture = fragment.charFormat().toImageFormat();
    QCOMPARE(picture.name(), QStringLiteral(":/smileys/happy.png"));
    QCOMPARE(picture.width(), 16.0);
    QCOMPARE(picture.height(), 16.0);
    // Encoding the decoded picture must give the same code back, so the resource name put into the
    // markup has to be one that the encoder knows.
    QCOMPARE(KChatMessage::oldProtocolTextFromText(KChatMessage::textFromOldProtocolText(QStringLiteral("/o002"))),
             QStringLiteral("/o002"));
}

void tst_KChatMessage::historyElement_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("fields"); // id, date, sender, recipients, header, text, old
    // A row fills in the date, as seconds since 1970, and the sender id. Offline and public are
    // fixed to true, and historyElement() checks both for each row that is read.
    const QString attributes = QStringLiteral("id='5' offline='true' date='%1' fromId='%2' fromName='x' public='true'");
    // 1000 seconds are 16 minutes and 40 seconds, hence 00:16:40. Recipient 99 is unknown and is
    // skipped without refusing the message.
    QTest::newRow("whole") << "<msg " + attributes.arg(1000).arg(12) + " messageId='" + MESSAGE_ID
                                  + "'><to id='3' name='alice'/><to id='99'/><head>h</head><txt>t</txt><old>o</old></msg>"
                           << true << "" << "5|1970-01-01T00:16:40Z|12|3|h|t|o";
    // 0 is a valid date and not a missing one. The empty places at the end are the recipients,
    // header, text and old text.
    QTest::newRow("date 0") << "<msg " + attributes.arg(0).arg(12) + "/>" << true << "" << "5|1970-01-01T00:00:00Z|12||||";
    // 3000000000 is above 2147483647, the largest signed 32-bit number, and is refused as if no
    // date were there.
    QTest::newRow("date beyond 32 bits") << "<msg " + attributes.arg(3000000000LL).arg(12) + "/>" << false
                                         << "Error reading message fromXMLfile: date not found" << "";
    // An unknown child ends the reading without an error: the header before it is kept and the
    // text behind it stays empty.
    QTest::newRow("reading stops at another child")
        << "<msg " + attributes.arg(1).arg(12) + "><head>h</head><other/><txt>t</txt></msg>" << true << ""
        << "5|1970-01-01T00:00:01Z|12||h||";
    // The sender id is a proper number but belongs to nobody. The message is refused, and no
    // warning is expected as it is for malformed ids.
    QTest::newRow("unknown sender") << "<msg " + attributes.arg(1).arg(999) + "/>" << false << "" << "";
    QTest::newRow("bad id") << "<msg id='x' date='1' fromId='12'/>" << false << "Error reading message fromXMLfile: id not found" << "";
    QTest::newRow("bad sender id") << "<msg id='1' date='1' fromId=''/>" << false
                                   << "Error reading message fromXMLfile: fromId not found" << "";
    QTest::newRow("bad recipient id") << "<msg " + attributes.arg(1).arg(12) + "><to id='a'/></msg>" << false
                                      << "Error reading message fromXMLfile: to not found" << "";
    QTest::newRow("not a message") << "<message id='1'/>" << false
                                   << "Error reading message fromXMLfile: xml tag is not a 'msg' \"message\"" << "";
}

void tst_KChatMessage::historyElement()
{
    QFETCH(QString, xml);
    QFETCH(bool, read);
    QFETCH(QString, warning);
    QFETCH(QString, fields);
    // Qt Test fails the row if this warning does not come, so its wording is checked along with
    // the refusal.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    KChatMessage message;
    // The id is taken before reading, because an id in the element replaces it.
    const proto::ULID freshId = message.messageId();
    QCOMPARE(message.fromXMLfile(reader), read);
    if (!read)
        return;
    QStringList recipients;
    for (int id : ids(message.to()))
        recipients << QString::number(id);
    QCOMPARE(QStringList({QString::number(message.id()), message.date().toString(Qt::ISODate),
                          QString::number(message.from()->id()), recipients.join(u','), message.header(), message.text(),
                          message.oldProtocolText()})
                 .join(u'|'),
             fields);
    QVERIFY(message.isOffline() && message.isPublic());
    // Without its own id the message keeps the one it was made with.
    QCOMPARE(message.messageId() == freshId, !xml.contains(MESSAGE_ID));
}

// The element as the history file holds it; characters that XML cannot hold become spaces.
void tst_KChatMessage::writesHistoryElement()
{
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromMe({_session->bob}, QStringLiteral("a"), true));
    // QStringLiteral keeps what follows the embedded null. U+0000, U+0001 and U+FFFF each become
    // one space, which gives the two spaces before the emoji; the emoji itself, a surrogate pair,
    // has to survive.
    message->setText(QStringLiteral("nul\0here\x01\xFFFF\U0001F600"));
    message->setOldProtocolText(QString(QChar(0)));
    message->setHeader(QStringLiteral("1 & 2"));
    QDomDocument document(QStringLiteral("history"));
    QDomElement element = message->toXMLfile(document);
    document.appendChild(element);
    QCOMPARE(element.attribute(QStringLiteral("fromId")), QStringLiteral("3"));
    QCOMPARE(element.attribute(QStringLiteral("fromName")), QStringLiteral("alice"));
    QCOMPARE(element.attribute(QStringLiteral("public")), QStringLiteral("true"));
    QCOMPARE(element.attribute(QStringLiteral("offline")), QStringLiteral("false"));
    QCOMPARE(element.attribute(QStringLiteral("date")), QString::number(message->date().toSecsSinceEpoch()));
    QCOMPARE(element.attribute(QStringLiteral("messageId")), proto::marshallULID(message->messageId()));
    QCOMPARE(element.firstChildElement(QStringLiteral("to")).attribute(QStringLiteral("name")), QStringLiteral("bob"));
    QCOMPARE(element.firstChildElement(QStringLiteral("txt")).text(), QStringLiteral("nul here  \U0001F600"));
    QCOMPARE(element.firstChildElement(QStringLiteral("old")).text(), QStringLiteral(" "));
    QXmlStreamReader reader(document.toString());
    reader.readNextStartElement();
    KChatMessage back;
    QVERIFY(back.fromXMLfile(reader));
    QCOMPARE(back.messageId(), message->messageId());
    // The header was set as plain text and comes back as rich text, so its ampersand is now an
    // entity.
    QCOMPARE(back.header(), QStringLiteral("1 &amp; 2"));
    // A message without a sender is never written.
    KChatMessage nobody;
    QVERIFY(nobody.toXMLfile(document).isNull());
}

void tst_KChatMessage::oldBinaryRecord()
{
    std::unique_ptr<KChatMessage> message(KChatMessage::createToMe(_session->bob, QStringLiteral("t"), false));
    message->setOldProtocolText(QStringLiteral("o"));
    message->setHeader(QStringLiteral("h"));
    message->setTo({_session->me, _session->carol});
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The record is written twice so that the first can be skipped and the second read.
    // skipMessage() must move by exactly one record: a wrong length would show in the fields read
    // afterwards or in atEnd().
    out << *message << *message;
    QDataStream in(bytes);
    KChatMessage::skipMessage(in);
    KChatMessage back;
    in >> back;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    QCOMPARE(back.from(), _session->bob);
    QCOMPARE(ids(back.to()), (QList<int>{3, 15}));
    QCOMPARE(back.date(), message->date());
    QCOMPARE((QStringList{back.text(), back.oldProtocolText(), back.header()}), (QStringList{"t", "o", "h"}));
}

// Unknown users are dropped, and every field is still read.
void tst_KChatMessage::oldBinaryRecordWithUnknownUsers()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The order is number, offline flag, date, sender id and name, recipient ids, their names,
    // old-protocol text, text and header. The last number is a marker and not part of the record.
    out << qint32(7) << true << QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC) << qint32(999) << QStringLiteral("ghost")
        << QList<int>{998, 12} << QStringList{"x", "bob"} << QStringLiteral("old") << QStringLiteral("txt")
        << QStringLiteral("head") << qint32(0x5A5A);
    QDataStream in(bytes);
    KChatMessage message;
    in >> message;
    // Finding the marker proves that reading stopped exactly at the end of the record, although
    // the sender and one recipient were dropped on the way.
    qint32 after = 0;
    in >> after;
    QCOMPARE(after, 0x5A5A);
    QCOMPARE(message.from(), nullptr);
    QCOMPARE(ids(message.to()), QList<int>{12});
    QCOMPARE(message.id(), 7);
    QVERIFY(message.isOffline());
}

// A list count that the rest of the stream cannot hold marks the stream bad without asking for
// the memory it claims.
void tst_KChatMessage::oldBinaryRecordWithImpossibleCount()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The count promises 4294967280 recipients, but a single number follows. Reserving room for
    // that many 32-bit ids would take about 17 billion bytes.
    out << qint32(7) << true << QDateTime() << qint32(12) << QStringLiteral("bob") << quint32(0xFFFFFFF0) << qint32(3);
    QDataStream in(bytes);
    KChatMessage message;
    in >> message;
    // The bad status tells the caller that the record is unusable, and the recipient list stays
    // empty instead of holding the one id that was there.
    QVERIFY(in.status() != QDataStream::Ok);
    QVERIFY(message.to().isEmpty());
}

QUILLMESH_TEST_MAIN(tst_KChatMessage)
#include "tst_KChatMessage.moc"
