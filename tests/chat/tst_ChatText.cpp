/*
 * Each test here feeds marked-up chat text through a static conversion of KChatMessage or
 * KChatHtmlFilter and compares the result with an exact string. A data function builds the rows
 * from the constants and helper below, and the test of the same name fetches one row at a time. Qt
 * Test runs the data function before init(), so rows cannot use the session, which init() creates
 * anew for each row. The session supplies the emoticon shortcuts, among them one for an own
 * picture that several expected strings depend on.
 */
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KUserAccepted.h"
#include "TestMain.h"
#include "chat/KChatHtmlFilter.h"
#include "chat/KChatMessage.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkChat.h"

namespace {
// Attribute order, quoting and the closing slash matter, because the filter writes its tags in
// exactly this form and the rows compare whole strings.
const QString HAPPY = QStringLiteral("<img src=\":/smileys/happy.png\" width=\"16\" height=\"16\" />");
// The same path stands as the source inside CAT. That match ties the picture tag to the shortcut
// which init() registers.
const QString CAT_URL = QStringLiteral("/ressources/stil_7_3_1.png");
const QString CAT = QStringLiteral("<img src=\"/ressources/stil_7_3_1.png\" width=\"20\" height=\"20\" />");

// Builds the marker form: the sequence in one element, directly followed by the picture tag in
// another. Nothing is escaped here, so a caller expecting a sequence with markup in it must pass
// it already escaped.
QString unit(const QString& sequence, const QString& tag)
{
    return "<quillmesh_seq>" + sequence + "</quillmesh_seq><quillmesh_img>" + tag + "</quillmesh_img>";
}
} // namespace

// The renderings of chat text: pictures wrapped with their emoticon sequence and shown by the
// user's choice, the old-protocol codes of pictures, and the reduction of other people's HTML to
// what chat text may hold.
class tst_ChatText : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Destroys the session before the next init(). Without this, make_unique would construct the
    // new session while the old one still existed, since the assignment frees the old one last.
    void cleanup() { _session.reset(); }

    void wrapsShortcutPictures_data();
    void wrapsShortcutPictures();
    void showsEmoticons_data();
    void showsEmoticons();
    void srcOfTag_data();
    void srcOfTag();
    void oldProtocolPictures_data();
    void oldProtocolPictures();
    void sentTextCarriesMarkers();
    void filtersHtml_data();
    void filtersHtml();
    void filterKeepsItsOwnOutput_data();
    void filterKeepsItsOwnOutput();

private:
    // Empty between rows, and while a data function runs.
    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_ChatText::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    // A missing shortcut list fails the row here, before the next line would dereference it.
    QVERIFY(_session->hub->shortcuts());
    _session->hub->shortcuts()->createShortcut(QStringLiteral(":cat:"), CAT_URL, QSize(20, 20));
}

void tst_ChatText::wrapsShortcutPictures_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("marked");
    QTest::newRow("built-in picture") << "a" + HAPPY + "b" << "a" + unit(":-)", HAPPY) + "b";
    QTest::newRow("own picture") << CAT << unit(":cat:", CAT);
    // The wrapped form contains the picture tag again, so the scan has to continue behind what it
    // inserted, or the first picture would be found a second time.
    QTest::newRow("two pictures") << HAPPY + " " + CAT << unit(":-)", HAPPY) + " " + unit(":cat:", CAT);
    // A source that belongs to no shortcut has no sequence to offer, so the tag passes through
    // unwrapped.
    QTest::newRow("picture outside the set stays") << "<img src=\"/tmp/p.png\" />" << "<img src=\"/tmp/p.png\" />";
    QTest::newRow("tag without a source stays") << "<img alt=\"x\" />" << "<img alt=\"x\" />";
    // With no closing bracket, the tag extends to the end of the text. It is wrapped as it stands
    // and is not completed.
    QTest::newRow("tag without its end") << "x<img src=\":/smileys/heart.png\""
                                         << "x" + unit("(l)", "<img src=\":/smileys/heart.png\"");
}

void tst_ChatText::wrapsShortcutPictures()
{
    QFETCH(QString, html);
    QFETCH(QString, marked);
    QCOMPARE(KChatMessage::shortcutProcessFromText(html), marked);
}

void tst_ChatText::showsEmoticons_data()
{
    QTest::addColumn<QString>("marked");
    // Mode 0 shows every sequence as text, 1 shows pictures for built-in emoticons and text for
    // own ones, and 2 shows pictures for both. The column is a plain int, which the test casts to
    // the enum.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");
    const QString happy = "a" + unit(":-)", HAPPY) + "b";
    QTest::newRow("built-in as text") << happy << 0 << "a:-)b";
    QTest::newRow("built-in as built-in picture") << happy << 1 << "a" + HAPPY + "b";
    QTest::newRow("built-in as picture") << happy << 2 << "a" + HAPPY + "b";
    const QString cat = unit(":cat:", CAT);
    QTest::newRow("own as text") << cat << 0 << ":cat:";
    QTest::newRow("own with built-in pictures only") << cat << 1 << ":cat:";
    QTest::newRow("own as picture") << cat << 2 << CAT;
    // Two adjacent units and one behind a comma: each replacement is shorter than the unit it
    // replaces, so later positions shift during the pass.
    QTest::newRow("the same picture three times in one pass")
        << unit(":-)", HAPPY) + unit(":-)", HAPPY) + "," + unit(":-)", HAPPY) << 0 << ":-):-),:-)";
    // The resource path alone does not make a picture count as built-in. Mode 1 falls back to the
    // sequence when no shortcut has this source.
    QTest::newRow("built-in picture without a shortcut")
        << unit("??", "<img src=\":/smileys/other.png\" />") << 1 << "??";
    // The picture element then runs to the end of the text, and its opening marker still
    // disappears from the result.
    QTest::newRow("closing marker missing") << "x<quillmesh_seq>:-)</quillmesh_seq><quillmesh_img>" + HAPPY << 2
                                            << "x" + HAPPY;
}

void tst_ChatText::showsEmoticons()
{
    QFETCH(QString, marked);
    QFETCH(int, mode);
    QFETCH(QString, shown);
    QCOMPARE(KChatMessage::textFromShortcutProcess(marked, _ECHATEMOTICONUSE(mode)), shown);
}

void tst_ChatText::srcOfTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("source");
    QTest::newRow("source") << "<img src=\"a/b.png\" width=\"3\" />" << "a/b.png";
    QTest::newRow("no source") << "<img alt=\"x\" />" << "";
    // Without a closing quote, the rest of the tag is taken as the source.
    QTest::newRow("no closing quote") << "<img src=\"a.png" << "a.png";
    QTest::newRow("case matters") << "<img SRC=\"a.png\" />" << "";
}

void tst_ChatText::srcOfTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, source);
    QCOMPARE(KChatMessage::srcFromHtmlTag(tag), source);
}

void tst_ChatText::oldProtocolPictures_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("oldText");
    // The replacement is chosen in steps: the picture's old code if it has one, as here, otherwise
    // its sequence, as for the wink below, and the word in braces when there is no shortcut at
    // all.
    QTest::newRow("built-in picture with a code") << HAPPY << "/o002";
    QTest::newRow("built-in picture without a code") << "<img src=\":/smileys/wink.png\" />" << ";-)";
    QTest::newRow("own picture by its sequence, slashes kept") << "a/" + CAT << "a//:cat:";
    QTest::newRow("picture without a shortcut") << "<img src=\"/ressources/stil_7_3_2.png\" />" << "{Image}";
}

void tst_ChatText::oldProtocolPictures()
{
    QFETCH(QString, html);
    QFETCH(QString, oldText);
    QCOMPARE(KChatMessage::oldProtocolTextFromText(html), oldText);
}

// A message I type carries the marker form, and its old-protocol text is made from what I typed.
void tst_ChatText::sentTextCarriesMarkers()
{
    // createFromMe() returns a message that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromMe({_session->bob}, "hi " + HAPPY, false));
    QCOMPARE(message->text(), "hi " + unit(":-)", HAPPY));
    QCOMPARE(message->oldProtocolText(), QStringLiteral("hi /o002"));
}

void tst_ChatText::filtersHtml_data()
{
    QTest::addColumn<QString>("html");
    // Qt Test checks the type of each streamed value against its column at run time. The link
    // modes are therefore converted to int here and in the rows, and back to the enum in the
    // tests.
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("kept");
    const int peer = KChatHtmlFilter::PEER_LINKS;
    QTest::newRow("plain text") << "hi all" << peer << "hi all";
    // Escaped characters have to leave the filter escaped. Decoded once too often, this text would
    // turn into a real bold tag.
    QTest::newRow("text that looks like markup") << "a &lt;b&gt; &amp; c" << peer << "a &lt;b&gt; &amp; c";
    // Bold, italic and underline become spans with a style, and of the style properties the colour
    // survives while fonts, sizes and the background picture go. A lone paragraph also loses its
    // wrapper, unlike the two paragraphs of the next row.
    QTest::newRow("formatting")
        << "<p style=\"font-family:Sans; font-size:9pt\"><b>b</b><i>i</i><u>u</u><span style=\"color:#ff0000; "
           "font-size:40pt; background-image:url(/etc/x)\">r</span></p>"
        << peer
        << "<span style=\"font-weight:700;\">b</span><span style=\"font-style:italic;\">i</span>"
           "<span style=\"text-decoration: underline;\">u</span><span style=\"color:#ff0000;\">r</span>";
    QTest::newRow("paragraphs and a line break") << "<p>a<br>b</p><p>c</p>" << peer << "<p>a<br />b</p><p>c</p>";
    QTest::newRow("script") << "<script>alert(1)</script>hi" << peer << "hi";
    QTest::newRow("style sheet of a local file") << "<link rel=\"stylesheet\" href=\"/etc/passwd\">x" << peer << "";
    QTest::newRow("local picture") << "a<img src=\"/etc/passwd\">b<img src=\"file:///etc/x.png\">" << peer << "ab";
    QTest::newRow("resource name climbing out") << "<img src=\"/ressources/../../etc/passwd\">" << peer << "";
    QTest::newRow("cache picture") << "<img src=\"/ressources/stil_1_3_4.png\" width=\"20\" height=\"10\">" << peer
                                   << "<img src=\"/ressources/stil_1_3_4.png\" width=\"20\" height=\"10\" />";
    // The entity decodes to a line feed at the end of an otherwise valid name. A pattern ending in
    // a dollar sign can match before a final line feed, so the name has to be matched as a whole.
    QTest::newRow("cache picture name and a line feed") << "a<img src=\"/ressources/stil_1_3_4.png&#10;\">b" << peer << "ab";
    QTest::newRow("built-in picture name and a line feed") << "a<img src=\":/smileys/happy.png&#10;\">b" << peer << "ab";
    QTest::newRow("web link") << "<a href=\"https://example.org/a?b=1&amp;c=2\">w</a>" << peer
                              << "<a href=\"https://example.org/a?b=1&amp;c=2\">w</a>";
    QTest::newRow("script link") << "<a href=\"javascript:alert(1)\">x</a>" << peer << "x";
    QTest::newRow("file link") << "<a href=\"file:///etc/passwd\">x</a>" << peer << "x";
    // Links that accept or cancel a request trigger an action, so text from a peer keeps their
    // label and loses the link. The recommendation link below is the form a peer may send.
    QTest::newRow("forged accept link") << "<a href=\"chat://localhost/makemeturn_acceptrequest/Q_user_12\">ok</a>"
                                        << peer << "ok";
    QTest::newRow("forged cancel link") << "<a href=\"chat://localhost/makemeturn_cancelrequest/Q_user_12\">ok</a>"
                                        << peer << "ok";
    QTest::newRow("recommendation link")
        << "<a href=\"chat://localhost/makemeturn_inviterequest/Q%20M_user_12/dave\">dave</a>" << peer
        << "<a href=\"chat://localhost/makemeturn_inviterequest/Q%20M_user_12/dave\">dave</a>";
    QTest::newRow("accept link of my own notice")
        << "<a href=\"chat://localhost/makemeturn_acceptrequest/Q_user_12\">ok</a>" << int(KChatHtmlFilter::NOTICE_LINKS)
        << "<a href=\"chat://localhost/makemeturn_acceptrequest/Q_user_12\">ok</a>";
    // The wider link mode still insists on the host localhost.
    QTest::newRow("accept link on another host") << "<a href=\"chat://evil/makemeturn_acceptrequest/Q_user_12\">ok</a>"
                                                 << int(KChatHtmlFilter::NOTICE_LINKS) << "ok";
    QTest::newRow("emoticon") << "a" + unit(":-)", HAPPY) << peer << "a" + unit(":-)", HAPPY);
    // When the picture is refused, its sequence remains as plain text without markers.
    QTest::newRow("emoticon of a local file") << unit(":x", "<img src=\"/home/me/secret.png\" />") << peer << ":x";
    // The sequence is escaped, and the tag is rebuilt from its source and size, so the event
    // handler does not survive.
    QTest::newRow("emoticon with markup in its sequence and tag")
        << unit("<b>x", "<img onerror=\"steal()\" src=\":/smileys/happy.png\" width=\"16\" height=\"16\">") << peer
        << unit("&lt;b&gt;x", HAPPY);
    QTest::newRow("marker without its picture") << "<quillmesh_seq>:)</quillmesh_seq>x" << peer << ":)x";
}

void tst_ChatText::filtersHtml()
{
    QFETCH(QString, html);
    QFETCH(int, links);
    QFETCH(QString, kept);
    QCOMPARE(KChatHtmlFilter::filter(html, KChatHtmlFilter::ELinks(links)), kept);
}

void tst_ChatText::filterKeepsItsOwnOutput_data()
{
    // Shares the rows of filtersHtml(). The column with the expected text goes unused, because
    // here the first result serves as the expectation for the second.
    filtersHtml_data();
}

// What the filter lets through comes through again unchanged, as a message does each time it is
// read back from a history file.
void tst_ChatText::filterKeepsItsOwnOutput()
{
    QFETCH(QString, html);
    QFETCH(int, links);
    const QString once = KChatHtmlFilter::filter(html, KChatHtmlFilter::ELinks(links));
    QCOMPARE(KChatHtmlFilter::filter(once, KChatHtmlFilter::ELinks(links)), once);
}

QUILLMESH_TEST_MAIN(tst_ChatText)
#include "tst_ChatText.moc"
