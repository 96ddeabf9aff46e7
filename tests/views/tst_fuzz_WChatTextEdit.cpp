/*
 * Builds random input from fixed lists of pieces and feeds it to the two ends of the chat view:
 * message text into WChatTextEdit, clicked links into WChat. The first test reads the resulting
 * document back after every message, the second looks at the collected URLs once all rounds are
 * done. Each test runs inside its own ChatSession, made by init() and dropped by cleanup().
 */
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>
#include <memory>

#include "ChatSession.h"
#include "ChatViewSupport.h"
#include "KMain.h"
#include "OpenedUrls.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChatHtmlFilter.h"
#include "chat/KChatMessage.h"
#include "views/WChat.h"
#include "views/WChatTextEdit.h"

namespace {
// Pieces of chat text, hostile and not, that random messages are made of.
const char* const PIECES[] = {
    "<p>", "</p>", "<br />", "<b>", "</b>", "<span style=\"color:#ff0000; font-size:40pt;\">", "</span>",
    "<a href=\"file:///etc/passwd\">", "<a href=\"https://example.com/\">", "<a href=\"chat://localhost/makemeturn_acceptrequest/x_user_12\">",
    "<a href=\"chat://localhost/makemeturn_inviterequest/x_user_12/eve\">", "</a>", "<img src=\"file:///etc/hostname\" />",
    "<img src=\":/smileys/happy.png\" width=\"16\" height=\"16\" />", "<img src=\"/ressources/stil_1_2_3.png\" width=\"9000\" />",
    "<quillmesh_seq>", "</quillmesh_seq>", "<quillmesh_img>", "</quillmesh_img>", "<script>x()</script>", "<style>p{}</style>",
    "<body style=\"x\">", "</body>", "<html>", "<table><tr><td>", "&amp;", "&lt;", "&#0;", "\\\\host\\share", "text ", "\xc3\xa9", "<",
    ">", "\"", "color: #000000;", "<!--", "-->",
};

// Joins 0 to 39 pieces, since bounded(40) excludes 40. Tags are drawn independently, so they come
// unclosed, crossed or cut off. An empty text is a valid result.
QString randomText(QRandomGenerator& random)
{
    QString text;
    for (int n = int(random.bounded(40)); n > 0; --n)
        text += QString::fromUtf8(PIECES[random.bounded(int(std::size(PIECES)))]);
    return text;
}
} // namespace

// Random chat text from peers, made of hostile and ordinary pieces, shown in the history: nothing
// crashes, and what shows holds no link or picture the chat's allow-list refuses; random links
// handed to the chat page open nothing but the web.
class tst_fuzz_WChatTextEdit : public QObject {
    Q_OBJECT
private slots:
    void init() { _session = std::make_unique<testsupport::ChatSession>(); }
    void cleanup() { _session.reset(); }
    void randomMessages();
    void randomLinks();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_fuzz_WChatTextEdit::randomMessages()
{
    QRandomGenerator random = testsupport::fuzzRandom(25);
    WChatTextEdit view(true, nullptr);
    for (int round = 0, rounds = testsupport::fuzzRounds(400); round < rounds; ++round) {
        const QString text = randomText(random);
        view.insertMessage(QStringLiteral("bob &gt; "), text, nullptr);
        // The whole document is checked, so a message that changes how earlier ones are read is
        // caught too. The failure output carries the generated text, which is enough to repeat the
        // case.
        for (const QString& href : testsupport::documentLinks(view.document()))
            QVERIFY2(KChatHtmlFilter::isAllowedLink(href), qPrintable(href + u'\n' + text));
        // Drops the last space-separated field before asking the filter: "a b.png 16x16" becomes
        // "a b.png", so spaces within a name survive.
        for (const QString& picture : testsupport::documentPictures(view.document()))
            QVERIFY2(KChatHtmlFilter::isAllowedPicture(picture.section(u' ', 0, -2)), qPrintable(picture + u'\n' + text));
        // Clears after rounds 0, 50, 100 and so on, letting up to 50 messages pile up while
        // keeping the repeated scans short.
        if (round % 50 == 0)
            view.clearAll();
    }
}

void tst_fuzz_WChatTextEdit::randomLinks()
{
    QRandomGenerator random = testsupport::fuzzRandom(26);
    OpenedUrls opened;
    WChat page(nullptr);
    page.setPath(QStringLiteral("chat://-1/4/12"));
    const char* const schemes[] = {"chat://localhost/", "quillmesh://", "file://", "smb://", "https://", "\\\\", "javascript:", ""};
    for (int round = 0, rounds = testsupport::fuzzRounds(400); round < rounds; ++round) {
        QString link = QString::fromLatin1(schemes[random.bounded(int(std::size(schemes)))]);
        for (int n = int(random.bounded(6)); n > 0; --n) {
            const char* const parts[] = {"readcompletehistory", "makemeturn_cancelrequest", "makemeturn_refuserequest", "x_user_12",
                                         "x_user_", "bob", "/", "\\", "%2F", "..", "_", "99999999999", "a b"};
            link += QString::fromLatin1(parts[random.bounded(int(std::size(parts)))]);
        }
        // Emitting the signal directly skips the filtering done on display, so the page has to
        // judge links that the history would never show.
        emit page.history()->anchorClicked(QUrl(link));
    }
    // Of the schemes above only https may be opened. An empty list passes as well, since most
    // links should open nothing.
    for (const QUrl& url : std::as_const(opened.urls))
        QVERIFY2(url.scheme() == QLatin1String("https"), qPrintable(url.toString()));
}

QUILLMESH_TEST_MAIN(tst_fuzz_WChatTextEdit)

#include "tst_fuzz_WChatTextEdit.moc"
