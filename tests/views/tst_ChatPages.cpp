#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>

#include "ChatViewSupport.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "OpenedUrls.h"
#include "PeerSession.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "chat/KChat.h"
#include "chat/KChatMessage.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkChat.h"
#include "net/KUserConnectionList.h"
#include "views/WChat.h"
#include "views/WChatShortcuts.h"
#include "views/WChatTextEdit.h"
#include "views/WChatTextInput.h"
#include "views/WDialog.h"
#include "views/WNetworkWindow.h"
#include "views/WObjectPage.h"
#include "views/WSmileyButton.h"
#include "views/WSmileyMenu.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int WAIT_MS = 60000;
const QString WINK = QStringLiteral("<img src=\":/smileys/wink.png\" width=\"16\" height=\"16\" />");

WChat* chatPage()
{
    WNetworkWindow* window = App->network->networkWindow();
    return window ? qobject_cast<WChat*>(window->objectPage()->page(PAGE_CHAT)) : nullptr;
}

// Shows a chat in the main window: a contact's private chat or a group's chat.
WChat* openChat(const QString& path)
{
    WNetworkWindow* window = App->network->networkWindow();
    if (!window)
        return nullptr;
    window->show();
    window->cdPath(path);
    WChat* page = chatPage();
    return page && page->chat() ? page : nullptr;
}

QString privatePath(const QString& name)
{
    return QStringLiteral("chat://-1/?/%1").arg(App->network->users()->userFromName(name)->id());
}

QString groupPath(const QString& name)
{
    for (const KGroup* group : App->network->groups()->list()) {
        if (group->name() == name)
            return QStringLiteral("chat://-1/%1").arg(group->id());
    }
    return QString();
}

QString cachePictureIn(const QString& html)
{
    static const QRegularExpression source(QStringLiteral("src=\"(/ressources/[^\"]+)\""));
    return source.match(html).captured(1);
}

// Picks a picture in the emoticon picker of the input.
bool pickEmoticon(WChatTextInput* input, const QString& url)
{
    auto* button = input->findChild<WSmileyButton*>();
    button->defaultAction()->trigger();
    auto* menu = button->findChild<WSmileyMenu*>();
    if (!menu)
        return false;
    QListWidget* grid = menu->grid();
    for (int row = 0; row < grid->count(); ++row) {
        if (grid->item(row)->data(Qt::UserRole).toString() == url) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row)).center());
            return true;
        }
    }
    return false;
}

// Writes bold text, an emoticon and a pasted picture, and sends it with Return; the name of the
// picture in the chat picture cache.
QString writeFormattedMessage(WChat* page, const QString& text)
{
    WChatTextInput* input = page->input();
    input->boldAction()->trigger();
    QTest::keyClicks(input->edit(), text + u' ');
    input->boldAction()->trigger();
    if (!pickEmoticon(input, QStringLiteral(":/smileys/happy.png")))
        return QStringLiteral("no emoticon");
    QImage drawn(300, 600, QImage::Format_RGB32);
    drawn.fill(Qt::darkCyan);
    QApplication::clipboard()->setImage(drawn);
    input->edit()->paste();
    const QString picture = cachePictureIn(input->toHtml());
    QTest::keyClick(input->edit(), Qt::Key_Return);
    return picture;
}
} // namespace

// Two clients on loopback through the stand-in service: alice here, in the main window's chat
// page, and bob, a second process with a chat page of his own. They exchange formatted messages
// with emoticons and pictures privately and in alice's group; a hostile message from bob shows
// nothing that acts; pictures given a sequence in the shortcut list are typed in the input; and
// the history is there again after alice signs in anew.
class tst_ChatPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void privateChat();
    void groupChat();
    void hostileMessageDoesNothing();
    void shortcutsMadeInTheListAreTyped();
    void historyAfterANewSignIn();
    void aMessageTooLongStaysInTheInput();
    void floodKeepsTheNewestInMemory_data();
    void floodKeepsTheNewestInMemory();

private:
    testsupport::StandInService _service;
    testsupport::PeerSession _bob;
    QTemporaryDir _disk;
};

void tst_ChatPages::initTestCase()
{
    QVERIFY(_disk.isValid());
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
    QVERIFY(_bob.start());
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD, WAIT_MS));
    QVERIFY(_bob.open(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_bob.waitFor(QStringLiteral("connected alice")));
    // Each side counts the link as up on its own turn: a message alice sends before her side does
    // goes to the service instead, or, to a group, not to bob at all.
    auto* bob = qobject_cast<KUserAccepted*>(App->network->users()->userFromName(QStringLiteral("bob")));
    QVERIFY(bob);
    QTRY_VERIFY_WITH_TIMEOUT(bob->connections()->isConnected(), WAIT_MS);
}

void tst_ChatPages::cleanupTestCase()
{
    _bob.quit();
    testsupport::signOut();
}

void tst_ChatPages::privateChat()
{
    WChat* page = openChat(privatePath(QStringLiteral("bob")));
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowExposed(App->network->networkWindow()));
    const QString picture = writeFormattedMessage(page, QStringLiteral("Hello bob"));
    QVERIFY2(picture.startsWith(QLatin1String("/ressources/")), qPrintable(picture));
    QVERIFY(page->input()->toPlainText().isEmpty());
    QTRY_VERIFY(page->history()->toHtml().contains(QLatin1String("Hello bob")));

    // Bob's page shows the bold text, the emoticon and the picture.
    for (const QString& part : {QStringLiteral("Hello bob"), QStringLiteral("font-weight:700;"), QStringLiteral(":/smileys/happy.png"), picture}) {
        const QString shown = _bob.shown(QStringLiteral("private"), QStringLiteral("alice"), part);
        QVERIFY2(shown.isEmpty(), qPrintable(part + u'\n' + shown));
    }

    QVERIFY(_bob.say(QStringLiteral("private"), QStringLiteral("alice"), "<b>Hi alice</b> " + WINK));
    QTRY_VERIFY_WITH_TIMEOUT(page->history()->toHtml().contains(QLatin1String("Hi alice")), WAIT_MS);
    const QString shown = page->history()->toHtml();
    QVERIFY(shown.contains(QLatin1String(":/smileys/wink.png")));
    QVERIFY(shown.contains(QRegularExpression(QStringLiteral("font-weight:700;[^>]*>Hi alice"))));
}

void tst_ChatPages::groupChat()
{
    WChat* page = openChat(groupPath(QStringLiteral("Friends")));
    QVERIFY(page);
    QVERIFY(page->sendToOfflineAction()->isVisible());
    // A group message goes to the members linked when it is sent.
    QTRY_VERIFY_WITH_TIMEOUT(page->users().contains(App->network->users()->userFromName(QStringLiteral("bob"))), WAIT_MS);
    const QString picture = writeFormattedMessage(page, QStringLiteral("Hello friends"));
    QVERIFY(picture.startsWith(QLatin1String("/ressources/")));
    // In a group my own header names the group.
    QTRY_VERIFY(page->history()->toPlainText().contains(App->network->users()->me()->displayName() + QStringLiteral(" for Friends (")));
    for (const QString& part : {QStringLiteral("Hello friends"), QStringLiteral(":/smileys/happy.png"), picture})
        QCOMPARE(_bob.shown(QStringLiteral("public"), QStringLiteral("x"), part), QString());

    QVERIFY(_bob.say(QStringLiteral("public"), QStringLiteral("x"), "<i>Group answer</i> " + WINK));
    QTRY_VERIFY_WITH_TIMEOUT(page->history()->toHtml().contains(QLatin1String("Group answer")), WAIT_MS);
    QVERIFY(page->history()->toHtml().contains(QRegularExpression(QStringLiteral("font-style:italic;[^>]*>Group answer"))));
    QVERIFY(page->history()->toHtml().contains(QLatin1String(":/smileys/wink.png")));
}

void tst_ChatPages::hostileMessageDoesNothing()
{
    WChat* page = openChat(privatePath(QStringLiteral("bob")));
    QVERIFY(page);
    OpenedUrls opened;
    const int bobId = App->network->users()->userFromName(QStringLiteral("bob"))->id();
    const QString forged = QStringLiteral("chat://localhost/makemeturn_acceptrequest/Quillmesh_user_%1").arg(bobId);
    const QString hostile = QStringLiteral("<p>Harmless <a href=\"file:///etc/passwd\">local file</a> "
                                           "<script>document.write('x')</script><a href=\"%1\">accept me</a> "
                                           "<img src=\"file:///etc/hostname\" /></p>")
                                .arg(forged);
    QVERIFY(_bob.sendRaw(QStringLiteral("private"), QStringLiteral("alice"), hostile));
    QTRY_VERIFY_WITH_TIMEOUT(page->history()->toPlainText().contains(QLatin1String("local file")), WAIT_MS);
    WChatTextEdit* history = page->history();
    QTRY_COMPARE(history->queuedMessages(), 0);
    QCOMPARE(testsupport::documentLinks(history->document()), QStringList());
    QVERIFY(!history->toHtml().contains(QLatin1String("/etc/")));

    // A click where the link stood, and the links themselves handed to the page, open nothing.
    QSignalSpy clicked(history, &QTextBrowser::anchorClicked);
    QTextCursor found = history->document()->find(QStringLiteral("local file"));
    QVERIFY(!found.isNull());
    history->setTextCursor(found);
    const QPoint spot = history->cursorRect().center();
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, spot);
    QCOMPARE(clicked.count(), 0);
    const QList<QWidget*> windowsBefore = QApplication::topLevelWidgets();
    for (const QString& link : {QStringLiteral("file:///etc/passwd"), forged, QStringLiteral("smb://host/share")})
        emit history->anchorClicked(QUrl(link));
    QCOMPARE(opened.urls, QList<QUrl>());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore.size());
}

void tst_ChatPages::shortcutsMadeInTheListAreTyped()
{
    WChat* page = openChat(privatePath(QStringLiteral("bob")));
    QVERIFY(page);
    WChatTextInput* input = page->input();
    auto* button = input->findChild<WSmileyButton*>();
    button->defaultAction()->trigger();
    auto* menu = button->findChild<WSmileyMenu*>();
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QToolButton*>(QStringLiteral("modifyShortcuts")), Qt::LeftButton);
    QPointer<WChatShortcuts> list = button->findChild<WChatShortcuts*>();
    QVERIFY(list);
    QTRY_VERIFY(!button->isChecked());

    QImage drawn(20, 20, QImage::Format_RGB32);
    drawn.fill(Qt::magenta);
    const QString file = _disk.filePath(QStringLiteral("square.png"));
    QVERIFY(drawn.save(file));
    QVERIFY(list->addPictureFile(file));
    auto* editor = list->list()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("zq"));
    QTest::keyClick(editor, Qt::Key_Return);
    KChatShortcuts* shortcuts = App->network->networkChat()->shortcuts();
    QTRY_VERIFY(shortcuts->urlBySequence().contains(QStringLiteral("zq")));
    const QString picture = shortcuts->urlBySequence().value(QStringLiteral("zq"));
    list->close();

    QTest::keyClicks(input->edit(), QStringLiteral("square zq"));
    QTRY_VERIFY(input->toHtml().contains(picture));
    QTest::keyClick(input->edit(), Qt::Key_Return);
    QCOMPARE(_bob.shown(QStringLiteral("private"), QStringLiteral("alice"), picture), QString());
}

void tst_ChatPages::historyAfterANewSignIn()
{
    testsupport::signOut();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD, WAIT_MS));
    WChat* page = openChat(privatePath(QStringLiteral("bob")));
    QVERIFY(page);
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("Hello bob")));
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("Hi alice")));
    QTRY_COMPARE(page->history()->queuedMessages(), 0);
    QVERIFY(page->deleteHistoryAction()->isEnabled());
}

// A message too long for one peer message would be lost while it shows as sent: the page says so
// and keeps it in the input, and sends nothing; shortened, it goes.
void tst_ChatPages::aMessageTooLongStaysInTheInput()
{
    // Signed in anew by the test before, alice may not be linked to bob yet: a message sent then
    // goes to the service, not to bob's page.
    auto* bob = qobject_cast<KUserAccepted*>(App->network->users()->userFromName(QStringLiteral("bob")));
    QVERIFY(bob);
    QTRY_VERIFY_WITH_TIMEOUT(bob->connections()->isConnected(), WAIT_MS);
    WChat* page = openChat(privatePath(QStringLiteral("bob")));
    QVERIFY(page);
    const QString longText = QStringLiteral("far too long ").repeated(3000);
    page->input()->edit()->setPlainText(longText);
    const QString before = page->history()->toHtml();
    QTest::keyClick(page->input()->edit(), Qt::Key_Return);
    QWidget* said = nullptr;
    QTRY_VERIFY((said = page->findChild<QWidget*>(QStringLiteral("messageTooLong"))) && said->isVisible());
    QCOMPARE(page->input()->toPlainText(), longText);
    QCOMPARE(page->history()->toHtml(), before);
    said->close();
    page->input()->edit()->setPlainText(QStringLiteral("short enough"));
    QTest::keyClick(page->input()->edit(), Qt::Key_Return);
    QTRY_VERIFY(page->history()->toHtml().contains(QLatin1String("short enough")));
    QVERIFY(page->input()->toPlainText().isEmpty());
    const QString shown = _bob.shown(QStringLiteral("private"), QStringLiteral("alice"), QStringLiteral("short enough"));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

void tst_ChatPages::floodKeepsTheNewestInMemory_data()
{
    QTest::addColumn<bool>("windowShown");
    QTest::newRow("chat shown") << true;
    QTest::newRow("window hidden") << false;
}

// Bob sends more messages than a chat page keeps: alice's page holds only the newest, shown or
// waiting, the history files hold every one, and the alert sound plays as one.
void tst_ChatPages::floodKeepsTheNewestInMemory()
{
    QFETCH(bool, windowShown);
    // Sent before bob's computer is linked again after a sign-in, the messages would wait at the
    // service instead of arriving now.
    QVERIFY(testsupport::linkedComputer(_service, QStringLiteral("bob"), WAIT_MS));
    WChat* page = openChat(privatePath(QStringLiteral("bob")));
    QVERIFY(page);
    KChat* chat = page->chat();
    WChatTextEdit* history = page->history();
    QTRY_COMPARE(history->queuedMessages(), 0);
    KNetworkChat* hub = App->network->networkChat();
    const QString sound = hub->soundAlertPath(CHATTYPE_PRIVATE);
    QFile::remove(sound);
    QVERIFY(QFile::copy(qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/sounds/chatprivate.wav"), sound));
    if (!windowShown)
        App->network->networkWindow()->hide();

    const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(4);
    const int count = WChatTextEdit::KEPT_MESSAGES + 40;
    QSignalSpy received(chat, &KChat::messageReceived);
    QSignalSpy alerts(App, &KMain::soundPlayed);
    for (int n = 0; n < count; ++n)
        _bob.send(QStringLiteral("raw private alice %1").arg(QStringLiteral("%1-%2-said").arg(tag).arg(n)));
    for (int n = 0; n < count; ++n)
        QVERIFY(_bob.waitFor(QStringLiteral("raw sent")));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), count, WAIT_MS);
    QVERIFY2(history->heldMessages() <= WChatTextEdit::KEPT_MESSAGES, qPrintable(QString::number(history->heldMessages())));
    QVERIFY(!alerts.isEmpty());
    for (const QList<QVariant>& alert : std::as_const(alerts))
        QCOMPARE(alert.constFirst().toString(), sound);
    // One player for the whole flood, where there is a sound output (none on Xvfb or a server).
    QCOMPARE(App->findChildren<QSoundEffect*>().size(), KMain::hasSoundOutput() ? 1 : 0);

    App->network->networkWindow()->show();
    // One message a turn: on a loaded machine under the sanitizer, 200 take seconds.
    QTRY_COMPARE_WITH_TIMEOUT(history->queuedMessages(), 0, WAIT_MS);
    QCOMPARE(history->shownMessages(), WChatTextEdit::KEPT_MESSAGES);
    const QString shown = history->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("%1-%2-said").arg(tag).arg(count - 1)));
    QVERIFY(shown.contains(QStringLiteral("%1-%2-said").arg(tag).arg(count - WChatTextEdit::KEPT_MESSAGES)));
    QVERIFY(!shown.contains(QStringLiteral("%1-%2-said").arg(tag).arg(count - WChatTextEdit::KEPT_MESSAGES - 1)));

    // Nothing is lost on disk.
    const QList<KChatMessage*> all = chat->readCompleteHistory();
    int kept = 0;
    for (const KChatMessage* message : all)
        kept += message->text().contains(QRegularExpression(QStringLiteral("%1-\\d+-said").arg(tag))) ? 1 : 0;
    qDeleteAll(all);
    QCOMPARE(kept, count);
    QFile::remove(sound);
}

QUILLMESH_PEER_TEST_MAIN(tst_ChatPages)

#include "tst_ChatPages.moc"
