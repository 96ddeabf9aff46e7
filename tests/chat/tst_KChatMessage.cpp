#include <QDomElement>
#include <QTest>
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
    QTest::newRow("all flags") << qint16(13) << 3 << QList<qint32>{12} << true << QList<int>{12} << QList<bool>{true, true, true};
    QTest::newRow("no flags") << qint16(0) << 3 << QList<qint32>{12} << true << QList<int>{12} << QList<bool>{false, false, false};
    QTest::newRow("other bits ignored") << qint16(0x7FF2) << 3 << QList<qint32>{} << true << QList<int>{} << QList<bool>{false, false, false};
    QTest::newRow("unknown recipient skipped") << qint16(8) << 12 << QList<qint32>{999, 15} << true << QList<int>{15}
                                               << QList<bool>{false, false, true};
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
    QCOMPARE(message.text(), QStringLiteral("<b>hi</b>"));
    QCOMPARE(message.header(), QStringLiteral("head"));
    QCOMPARE(message.from() != nullptr, read);
}

void tst_KChatMessage::writesPeerFormByteForByte()
{
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromMe({_session->bob, _session->carol}, "x/y", true));
    KCnxMsgOut out;
    message->toNetwork(&out);
    KCnxMsgOut expected;
    expected << qint32(0) << message->messageId() << message->date() << QStringLiteral("x/y") << QStringLiteral("x//y")
             << QString() << qint16(4 | 8) << qint32(3) << quint32(2) << qint32(12) << qint32(15);
    QCOMPARE(out.toByteArray(), expected.toByteArray());
    QCOMPARE(message->from(), _session->me);
    QCOMPARE(message->date().timeSpec(), Qt::UTC);
}

void tst_KChatMessage::serviceForm_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("senderId");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<bool>("isPublic");
    QTest::newRow("attributes, html rendered from the old text")
        << "<chatmessage id='101' senderid='12' creationdate='2024-05-01T10:00:00Z' messageid='" + MESSAGE_ID
               + "' public='false' text='hi /bthere/b' html=''/>"
        << true << 101 << 12 << "" << "hi /bthere/b" << "hi there" << false;
    QTest::newRow("child elements")
        << "<chatmessage public='true'><id>102</id><senderid>15</senderid><creationdate>2024-05-01T10:00:00Z</creationdate>"
           "<text>plain</text><html>&lt;i&gt;rich&lt;/i&gt;</html></chatmessage>"
        << false << 102 << 15 << "" << "plain" << "rich" << true;
    QTest::newRow("accepted invitation with words")
        << "<chatmessage id='103' senderid='12' text='__INVITATIONACCEPTED__hello'/>" << true << 103 << 12
        << "The invitation you made has been accepted : " << "hello" << "hello" << false;
    QTest::newRow("accepted invitation without words")
        << "<chatmessage id='104' senderid='12' text='__INVITATIONACCEPTED____NOMESSAGE__'/>" << true << 104 << 12
        << "The invitation you made has been accepted." << "" << "" << false;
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
    QTest::newRow("red then black") << "<span style='color:#ff0000'>red</span><span style='color:#000000'>black</span>"
                                    << "/cff0000red/c000000black";
    QTest::newRow("link with a slash") << "<a href='x/y'>x/y</a>" << "/lx//y/l";
    QTest::newRow("after a link no codes") << "<i>a</i><a href='u'>l</a><b>c</b>" << "/ia/ll/lc";
    QTest::newRow("unknown picture") << "<img src='/tmp/p.png'>" << "{Image}";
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
    QTest::newRow("link") << "/lx//y/l" << "x/y" << QStringList{"---x/y"};
    QTest::newRow("unknown code dropped") << "a/qb" << "ab" << QStringList{"----"};
    QTest::newRow("final slash dropped") << "ab/" << "ab" << QStringList{"----"};
    QTest::newRow("capital N resets") << "/b/ia/Nb" << "ab" << QStringList{"bi--", "----"};
    QTest::newRow("colour") << "/c00ff00g" << "g" << QStringList{"----#00ff00"};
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
            if (!f.isAnchor() && f.foreground().style() != Qt::NoBrush && f.foreground().color() != QColor(Qt::black))
                code += f.foreground().color().name();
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
    QCOMPARE(KChatMessage::oldProtocolTextFromText(KChatMessage::textFromOldProtocolText(QStringLiteral("/o002"))),
             QStringLiteral("/o002"));
}

QUILLMESH_TEST_MAIN(tst_KChatMessage)
#include "tst_KChatMessage.moc"
