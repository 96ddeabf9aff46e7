/*
 * Drives a chat page through its actions, fields and signals, and checks what it shows, what the
 * chat records and what the contact's computer receives. init() builds a new session for each test
 * or data row; newPage() then opens the page and setPath() picks the chat. Links are followed by
 * emitting anchorClicked on the history, as a click would do. Display and network traffic go on in
 * the event loop, so their results are awaited with the QTRY macros, while direct effects on the
 * page are checked at once. cleanup() takes the page down before the session it works on.
 */
#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <memory>

#include "ChatSession.h"
#include "DialogSupport.h"
#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "OpenedUrls.h"
#include "TestMain.h"
#include "chat/KChatMessage.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgIn.h"
#include "views/WChat.h"
#include "views/WChatTextEdit.h"
#include "views/WChatTextInput.h"
#include "views/WDialog.h"
#include "views/WError.h"
#include "views/WInviteUser.h"
#include "views/WWarning.h"

namespace {
QString path(const QString& rest)
{
    return QStringLiteral("chat://") + rest;
}

// The "writing" values that a contact's computer received, in order.
QList<qint32> writingNotices(testsupport::LinkAcceptor* far)
{
    // The list is rebuilt from the first message on at every call. Tests therefore note its size
    // as `before` and look only at the entries that come after it.
    QList<qint32> values;
    for (const QSharedPointer<KCnxMsgIn>& message : std::as_const(far->messages)) {
        // Reading moves through a message, so it is done on a copy: the same recorded messages are
        // read again at the next call.
        KCnxMsgIn copy(*message);
        qint16 type = 0;
        copy >> type;
        // The type is read as a signed 16-bit number. The cast brings values above 32767 back from
        // negative, so that they can equal the constant.
        if (quint16(type) != CHATMSG_WRITINGPRIVATEMESSAGE)
            continue;
        // Starts at -1, which differs from both values the tests look for: 1 for typing and 0 for
        // stopped.
        qint32 value = -1;
        copy >> value;
        values << value;
    }
    return values;
}
} // namespace

// The chat page on a session built from records: alice signed in, bob and carol in her group
// "Friends", dave in no group.
class tst_WChat : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storedZoom_data();
    void storedZoom();
    void zoomBounds();
    void chatsOfEachPath_data();
    void chatsOfEachPath();
    void typingNotices();
    void sendingShowsAndRecords();
    void receivedMessages();
    void longHistoryLoadsInFull();
    void deletingTheHistory();
    void bell();
    void links_data();
    void links();
    void unknownContactLinkAsks();
    void recommendationLinksNeedARequest();
    void chatGoneLeavesThePage();
    void focusStopsAreNamed();
    void bugReportSendsNoMessage();

private:
    WChat* newPage();
    void writeHistory(KChat* chat, int count);

    // Declared before the page on purpose: members are destroyed in reverse order, so the page
    // goes before its session even when cleanup() has not run.
    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<WChat> _page;
};

void tst_WChat::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    // A page stores its zoom level at the latest when it is destroyed, so an earlier test would
    // otherwise decide the level at which the next page starts.
    App->network->GetSettings()->remove(QStringLiteral("WChatZoomLevel"));
}

void tst_WChat::cleanup()
{
    // The page points to a chat of the session, so it has to go first.
    _page.reset();
    // The folder is asked for while the session is still there, and removed only after the session
    // has ended, when its objects no longer use the files.
    const QString folder = App->network->networkChat()->dataPath();
    _session.reset();
    QDir(folder).removeRecursively();
}

// The page stays owned by _page, so callers must not delete the pointer they get. It has to be
// shown, because a hidden history keeps its messages queued and the checks on its text would wait
// in vain.
WChat* tst_WChat::newPage()
{
    _page = std::make_unique<WChat>(nullptr);
    _page->resize(500, 400);
    _page->show();
    return _page.get();
}

// Puts messages straight into the recorded history, without passing them to an open page, so it is
// called before setPath(). The texts run from "old 0", the oldest, to "old count-1", the newest.
// Each message is deleted at the end of its turn, so the chat cannot rely on the pointer
// afterwards.
void tst_WChat::writeHistory(KChat* chat, int count)
{
    for (int n = 0; n < count; ++n) {
        std::unique_ptr<KChatMessage> message(KChatMessage::createToMe(_session->bob, QStringLiteral("old %1").arg(n), false));
        chat->writeHistory(message.get());
    }
}

void tst_WChat::storedZoom_data()
{
    // A QVariant lets the first row hold no value at all, which storedZoom() tells apart from a
    // stored 0 with isValid().
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("canZoomIn");
    QTest::addColumn<bool>("canZoomOut");
    QTest::newRow("none") << QVariant() << 5 << true << true;
    // A stored level beyond the range is brought back to the bound: 25 is read as 20, with no
    // further zooming in. The 0 of the next row is a valid level, the lowest, and must not be
    // taken for a missing setting.
    QTest::newRow("too large") << QVariant(25) << 20 << false << true;
    QTest::newRow("zero") << QVariant(0) << 0 << true << false;
}

void tst_WChat::storedZoom()
{
    QFETCH(QVariant, stored);
    QFETCH(int, level);
    QFETCH(bool, canZoomIn);
    QFETCH(bool, canZoomOut);
    if (stored.isValid())
        App->network->GetSettings()->setValue(QStringLiteral("WChatZoomLevel"), stored);
    WChat* page = newPage();
    QCOMPARE(page->zoomLevel(), level);
    QCOMPARE(page->zoomInAction()->isEnabled(), canZoomIn);
    QCOMPARE(page->zoomOutAction()->isEnabled(), canZoomOut);
    // Destroying the page must leave the level in the settings. For the stored 25 this means that
    // the corrected 20 replaces it, and with nothing stored the default 5 is written.
    _page.reset();
    QCOMPARE(App->network->GetSettings()->value(QStringLiteral("WChatZoomLevel")).toInt(), level);
}

void tst_WChat::zoomBounds()
{
    WChat* page = newPage();
    const qreal size = page->history()->font().pointSizeF();
    // Each trigger raises the level by a step until the bound. Arriving there leaves the action
    // enabled; it is the next trigger, which cannot raise the level any more, that disables it.
    while (page->zoomLevel() < WChat::MAX_ZOOM)
        page->zoomInAction()->trigger();
    QVERIFY(page->zoomInAction()->isEnabled());
    QVERIFY(page->history()->font().pointSizeF() > size);
    page->zoomInAction()->trigger();
    QCOMPARE(page->zoomLevel(), WChat::MAX_ZOOM);
    QVERIFY(!page->zoomInAction()->isEnabled());
    page->zoomOutAction()->trigger();
    QVERIFY(page->zoomInAction()->isEnabled());
    // Ctrl and the wheel over the history zoom the page.
    QWheelEvent wheel(QPointF(5, 5), page->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    // The angle of -120 is one notch of the wheel towards the user, so it zooms out. The action
    // above had already brought the level to MAX_ZOOM - 1, hence the expected MAX_ZOOM - 2.
    QCoreApplication::sendEvent(page, &wheel);
    QCOMPARE(page->zoomLevel(), WChat::MAX_ZOOM - 2);
}

void tst_WChat::chatsOfEachPath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("chat");
    QTest::addColumn<bool>("offlineBox");
    QTest::addColumn<QString>("warning");
    // The chat is given by a name and not by a pointer, because the rows are built once, before
    // init(), while each row runs on a session of its own.
    QTest::newRow("contact") << path("-1/4/12") << "bob" << false << "Bob is not connected";
    QTest::newRow("contact in no group") << path("-1/?/20") << "dave" << false << "Dave is not connected";
    // The "*" tells chatsOfEachPath() not to compare the text of the warning; that it is visible
    // exactly when it has a text is still checked.
    QTest::newRow("group") << path("-1/4") << "group" << true << "*";
    QTest::newRow("myself") << path("-1/?/3") << "none" << false << "";
    QTest::newRow("other scheme") << QStringLiteral("folders://-1/4/12") << "none" << false << "";
    QTest::newRow("nobody") << path("-1/?/99") << "none" << false << "";
}

void tst_WChat::chatsOfEachPath()
{
    QFETCH(QString, target);
    QFETCH(QString, chat);
    QFETCH(bool, offlineBox);
    QFETCH(QString, warning);
    // Every name used in the rows has to be a key here: value() gives nullptr for an unknown name,
    // which is also what "none" stands for.
    const QMap<QString, KChat*> chats{{"bob", _session->bob->userChat()},
                                      {"dave", _session->dave->userChat()},
                                      {"public", _session->hub->publicChat()},
                                      {"group", _session->friends->chat()},
                                      {"none", nullptr}};
    WChat* page = newPage();
    page->setPath(target);
    QCOMPARE(page->chat(), chats.value(chat));
    if (!page->chat())
        return;
    QCOMPARE(page->sendToOfflineAction()->isVisible(), offlineBox);
    if (warning != QLatin1String("*"))
        QCOMPARE(page->warning()->text(), warning);
    // isVisibleTo() asks whether the warning would show inside the page, whatever the state of the
    // window itself. An empty warning must not take up room, and one with a text must not stay
    // hidden.
    QCOMPARE(page->warning()->isVisibleTo(page), !page->warning()->text().isEmpty());
    if (offlineBox) {
        // Checking the box has to reach the chat itself, and the page then has to warn about it,
        // even if there was no warning before.
        page->sendToOfflineBox()->setChecked(true);
        QVERIFY(page->chat()->sendToOfflineUsers());
        QVERIFY(!page->warning()->text().isEmpty());
    }
}

void tst_WChat::typingNotices()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    QTest::keyClick(page->input()->edit(), Qt::Key_A);
    QVERIFY(page->isTyping());
    QVERIFY(page->typingTimer()->isActive());
    // The unfinished text is kept in the chat and not only in the input, in the same HTML form
    // that the input gives.
    QCOMPARE(_session->bob->userChat()->unsentText(), page->input()->toHtml());
    // Kept text: told every interval, and the timer goes on.
    const qsizetype before = writingNotices(far).size();
    // Called by hand so that the test need not wait for the interval to end.
    page->writingTimerTimeout();
    QTRY_COMPARE(writingNotices(far).size(), before + 1);
    QCOMPARE(writingNotices(far).last(), 1);
    QVERIFY(page->typingTimer()->isActive());
    // Erased before the interval ends: one notice that I stopped, and the timer stops.
    QTest::keyClick(page->input()->edit(), Qt::Key_Backspace);
    QVERIFY(!page->isTyping());
    // Stopped so that it cannot fire by itself and add a second notice to the one counted below.
    // The last check then shows that the handler does not start it again once the text is gone.
    page->typingTimer()->stop();
    page->writingTimerTimeout();
    QTRY_COMPARE(writingNotices(far).size(), before + 2);
    QCOMPARE(writingNotices(far).last(), 0);
    QVERIFY(!page->typingTimer()->isActive());
}

void tst_WChat::sendingShowsAndRecords()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    QTest::keyClicks(page->input()->edit(), QStringLiteral("first words"));
    QVERIFY(page->input()->sendButton()->isEnabled());
    // Typing may already have produced notices. The entry at index `before` is the first one that
    // follows the Return key, and it must be 0.
    const qsizetype before = writingNotices(far).size();
    QTest::keyClick(page->input()->edit(), Qt::Key_Return);
    QCOMPARE(page->input()->toPlainText(), QString());
    QVERIFY(!page->input()->sendButton()->isEnabled());
    QVERIFY(!page->isTyping());
    // I stopped typing is told at once.
    QTRY_VERIFY(writingNotices(far).size() > before);
    QCOMPARE(writingNotices(far).at(before), 0);
    QTRY_VERIFY(far->types.contains(CHATMSG_PRIVATEMESSAGE));
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("first words")));
    QVERIFY(page->history()->toPlainText().startsWith(_session->me->displayName() + QStringLiteral(" (")));
    QVERIFY(page->deleteHistoryAction()->isEnabled());
    // The messages of the returned list belong to the caller, hence qDeleteAll() below.
    const QList<KChatMessage*> recorded = _session->bob->userChat()->readCompleteHistory();
    QCOMPARE(recorded.size(), 1);
    QVERIFY(recorded.first()->text().contains(QLatin1String("first words")));
    qDeleteAll(recorded);

    // An empty input sends nothing, with Return or otherwise.
    QTest::keyClick(page->input()->edit(), Qt::Key_Return);
    QCOMPARE(far->types.count(CHATMSG_PRIVATEMESSAGE), 1);
}

void tst_WChat::receivedMessages()
{
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    _session->bob->userChat()->addMessageReceived(KChatMessage::createToMe(_session->bob, QStringLiteral("from bob"), false));
    // This message goes to another chat than the one on the page, so it must never show up there.
    _session->dave->userChat()->addMessageReceived(KChatMessage::createToMe(_session->dave, QStringLiteral("from dave"), false));
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("from bob")));
    // Waits until nothing is left to display. Without it, the check that dave's text is absent
    // could pass merely because the text had not been shown yet.
    QTRY_COMPARE(page->history()->queuedMessages(), 0);
    QVERIFY(!page->history()->toPlainText().contains(QLatin1String("from dave")));
    QVERIFY(page->history()->toPlainText().startsWith(_session->bob->displayName() + QStringLiteral(" (")));
}

void tst_WChat::longHistoryLoadsInFull()
{
    writeHistory(_session->bob->userChat(), 25);
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    WChatTextEdit* history = page->history();
    QTRY_COMPARE(history->queuedMessages(), 0);
    // Only the newest HISTORY_FIRST_READ messages are read at first. As 25 are recorded, the page
    // puts a link to the rest on a line of its own above them.
    QCOMPARE(history->document()->firstBlock().text(), QStringLiteral("Load full history"));
    QVERIFY(history->document()->firstBlock().blockFormat().alignment().testFlag(Qt::AlignRight));
    QCOMPARE(history->toPlainText().count(QLatin1String("old ")), KChat::HISTORY_FIRST_READ);
    QVERIFY(history->toPlainText().endsWith(QLatin1String("old 24")));
    QTRY_COMPARE(history->verticalScrollBar()->value(), history->verticalScrollBar()->maximum());
    // Reading everything replaces what is shown instead of adding to it: the link line is gone,
    // the text starts with a message header, and "old " occurs 25 times, not 25 plus the first
    // read.
    emit history->anchorClicked(QUrl(QStringLiteral("chat://localhost/readcompletehistory")));
    QTRY_COMPARE(history->queuedMessages(), 0);
    QVERIFY(history->toPlainText().startsWith(_session->bob->displayName() + QStringLiteral(" (")));
    // Only the very first message matches "old 0", since "old 10" and "old 20" do not contain it.
    // It is the one that the first read left out.
    QVERIFY(history->toPlainText().contains(QLatin1String("old 0")));
    QCOMPARE(history->toPlainText().count(QLatin1String("old ")), 25);
}

void tst_WChat::deletingTheHistory()
{
    writeHistory(_session->bob->userChat(), 3);
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("old 2")));
    QVERIFY(page->deleteHistoryAction()->isEnabled());
    // Watches the chat, not the page, to show that the action deletes the recorded history once
    // and does not just clear the view.
    QSignalSpy deleted(_session->bob->userChat(), &KChat::historyDeleted);
    page->deleteHistoryAction()->trigger();
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(page->history()->toPlainText(), QString());
    QVERIFY(!page->deleteHistoryAction()->isEnabled());
    QVERIFY(!_session->bob->userChat()->hasHistory());

    // Deleted elsewhere (the options), the open page is cleared too.
    _session->bob->userChat()->addMessageReceived(KChatMessage::createToMe(_session->bob, QStringLiteral("again"), false));
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("again")));
    _session->bob->userChat()->deleteHistory();
    QCOMPARE(page->history()->toPlainText(), QString());
}

void tst_WChat::bell()
{
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    // Before the link exists the test does not settle whether a bell is possible; it only asks
    // that the action agrees with the chat.
    QVERIFY(page->bellAction()->isEnabled() == _session->bob->userChat()->canBell());
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    // The page is already open when the link comes up, so the action has to follow the change
    // without a new setPath().
    QTRY_VERIFY(page->bellAction()->isEnabled());
    page->bellAction()->trigger();
    QTRY_VERIFY(far->types.contains(CHATMSG_BELL));
    // Once the bell is sent the action is disabled, so it cannot be triggered again straight away.
    QVERIFY(!page->bellAction()->isEnabled());
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("Bell sent")));
    // The notice stands alone: it does not start with "name (date) >" like a text message.
    QVERIFY(!page->history()->toPlainText().contains(_session->me->displayName() + QStringLiteral(" (")));
}

void tst_WChat::links_data()
{
    const KObject* all = KNetwork::objectFromPath(QStringLiteral("folders://-1"));
    const QString everyone = all ? all->displayName() : QString();
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("opened");
    // Each step of a target is "id:name", here the group of everyone, Friends and bob. A "?"
    // stands for a step that does not apply, as in the rows for dave and alice.
    const QString bob = QStringLiteral("folders://-1:%1/4:Friends/12:Bob").arg(everyone);
    QTest::newRow("backslashes") << "\\\\bob\\Music" << bob << "selectitem:Music" << "";
    QTest::newRow("share root, any case") << "quillmesh://Bob/" << bob << "" << "";
    // The last part of the link is not opened but selected: the target stops at the folder Music,
    // and "selectitem:song.mp3" goes into the data. A link to the share root has nothing to
    // select, so its data is empty.
    QTest::newRow("file in a folder") << "quillmesh://bob/Music/song.mp3" << bob + "/Music" << "selectitem:song.mp3" << "";
    QTest::newRow("contact in no group") << "quillmesh://dave" << QStringLiteral("folders://-1:%1/?/20:Dave").arg(everyone) << ""
                                         << "";
    QTest::newRow("myself") << "quillmesh://alice" << "folders://?/?/3:Alice" << "" << "";
    QTest::newRow("web") << "https://example.com/a" << "" << "" << "https://example.com/a";
    // From here on the three columns are empty: such links open no page, reach no other program
    // and bring up no dialog.
    QTest::newRow("local file") << "file:///etc/passwd" << "" << "" << "";
    QTest::newRow("other program") << "smb://host/share" << "" << "" << "";
    QTest::newRow("unknown command") << "chat://localhost/format_c" << "" << "" << "";
}

void tst_WChat::links()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, data);
    QFETCH(QString, opened);
    // Has to be in place before the link is followed, as it collects the addresses that the page
    // opens outside the program.
    OpenedUrls urls;
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    QSignalSpy requested(page, &WPageTab::pathRequested);
    emit page->history()->anchorClicked(QUrl(link));
    // A link asks for one page at most. When the target is empty there is no signal, so its
    // arguments may not be read.
    QCOMPARE(requested.count(), target.isEmpty() ? 0 : 1);
    if (!target.isEmpty()) {
        QCOMPARE(requested.first().at(0).toString(), target);
        QCOMPARE(requested.first().at(1).toString(), data);
    }
    QCOMPARE(urls.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QVERIFY(!page->findChild<QDialog*>());
}

void tst_WChat::unknownContactLinkAsks()
{
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    emit page->history()->anchorClicked(QUrl(QStringLiteral("quillmesh://zed")));
    auto* question = page->findChild<QMessageBox*>(QStringLiteral("inviteQuestion"));
    QVERIFY(question);
    QVERIFY(question->text().contains(QLatin1String("'zed'")));
    question->button(QMessageBox::No)->click();
    QVERIFY(!page->findChild<WInviteUser*>());
    // The first answer is not remembered: the same link asks again, and only Yes leads to the
    // invitation window.
    emit page->history()->anchorClicked(QUrl(QStringLiteral("quillmesh://zed")));
    question = page->findChild<QMessageBox*>(QStringLiteral("inviteQuestion"));
    QVERIFY(question);
    question->button(QMessageBox::Yes)->click();
    QTRY_VERIFY(page->findChild<WInviteUser*>());
}

void tst_WChat::recommendationLinksNeedARequest()
{
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    KUserChat* chat = _session->bob->userChat();
    // The number at the end names the user who is answered: 12 is bob, and 77 below belongs to
    // nobody.
    const QUrl accept(QStringLiteral("chat://localhost/makemeturn_acceptrequest/Quillmesh_user_12"));
    QList<int> steps;
    // The context of the connection. It is declared after `steps` and so destroyed before it,
    // which ends the connection before the lambda could write to a list that is gone; the chat
    // itself lives until cleanup().
    QObject listening;
    connect(chat, &KChat::appMessageReceived, &listening, [&steps](KChat*, KChatMessage*, ECHATSTEP step, int) { steps << step; });
    // Forged: bob asked nothing.
    emit page->history()->anchorClicked(accept);
    emit page->history()->anchorClicked(QUrl(QStringLiteral("chat://localhost/makemeturn_refuserequest/Quillmesh_user_12")));
    QVERIFY(!page->findChild<WDialog*>());
    QCOMPARE(steps.count(), 0);
    // A user nobody knows is refused with the error.
    emit page->history()->anchorClicked(QUrl(QStringLiteral("chat://localhost/makemeturn_acceptrequest/Quillmesh_user_77")));
    QTRY_VERIFY(page->findChild<WError*>());

    // After bob's request, accepting asks first and then answers him.
    chat->makeMeTurnStep(CHATSTEP_REQUEST, _session->bob, nullptr);
    QVERIFY(chat->hasPendingRequest(_session->bob));
    // The request may have been reported as a step too, so the list is emptied to leave only what
    // the answer adds.
    steps.clear();
    emit page->history()->anchorClicked(accept);
    auto* confirm = page->findChild<WDialog*>(QStringLiteral("recommendationConfirmation"));
    QVERIFY(confirm);
    QVERIFY(confirm->subTitle().contains(_session->bob->displayName()));
    confirm->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE(steps, QList<int>{CHATSTEP_ACCEPT});
    // An answer uses up the request. The chat is back in the state in which the same link did
    // nothing at the start of this test.
    QVERIFY(!chat->hasPendingRequest(_session->bob));
}

void tst_WChat::chatGoneLeavesThePage()
{
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    _session->bob->userChat()->addMessageReceived(KChatMessage::createToMe(_session->bob, QStringLiteral("last words"), false));
    QTRY_VERIFY(page->history()->toPlainText().contains(QLatin1String("last words")));
    QTest::keyClick(page->input()->edit(), Qt::Key_A);
    // Only the announcement is sent; bob and his chat still exist. The page has to let go of the
    // chat on the signal, without waiting for the deletion.
    emit _session->bob->userChat()->userAboutToBeDeleted(_session->bob);
    QCOMPARE(page->chat(), nullptr);
    QVERIFY(!page->typingTimer()->isActive());
    QVERIFY(page->history()->toPlainText().contains(QLatin1String("last words")));
    // Without a chat, sending and the links do nothing.
    QTest::keyClick(page->input()->edit(), Qt::Key_Return);
    page->bellAction()->trigger();
    emit page->history()->anchorClicked(QUrl(QStringLiteral("chat://localhost/makemeturn_acceptrequest/Quillmesh_user_12")));
    // A page that has lost its chat is not finished: a new path gives it another one.
    page->setPath(path("-1/4"));
    QCOMPARE(page->chat(), _session->friends->chat());
}

void tst_WChat::focusStopsAreNamed()
{
    WChat* page = newPage();
    // The group is used because its page also shows the box for offline users, which a contact's
    // page hides, so that more stops are visited.
    page->setPath(path("-1/4"));
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page));
    // Keyboard focus needs an active window, hence the wait above. The history is the starting
    // point from which the stops are gone through.
    page->history()->setFocus(Qt::TabFocusReason);
    const QStringList unnamed = testsupport::unnamedFocusStops(page);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
}

void tst_WChat::bugReportSendsNoMessage()
{
    // The texts "old 0" and "old 1" are there to be searched for in the report at the end.
    writeHistory(_session->bob->userChat(), 2);
    WChat* page = newPage();
    page->setPath(path("-1/4/12"));
    QStringList warnings;
    // Passing nullptr is a way to get the current handler, which is put back once the dialog has
    // been accepted.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    // A message handler is a plain function pointer, so the lambda below cannot capture anything.
    // It reaches the list of this test through a static pointer.
    static QStringList* seen = nullptr;
    seen = &warnings;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Qt numbers its message types debug 0, warning 1, critical 2, fatal 3 and info 4, so this
        // leaves out debug lines only and keeps info lines as well.
        if (type >= QtWarningMsg)
            seen->append(text);
    });
    page->reportAction()->trigger();
    auto* dialog = page->findChild<QInputDialog*>();
    QVERIFY(dialog);
    // The user is told what leaves the machine before confirming.
    QVERIFY(dialog->labelText().contains(QLatin1String("stay on this computer")));
    dialog->setTextValue(QStringLiteral("the picture did not show"));
    dialog->accept();
    qInstallMessageHandler(previous);
    QVERIFY(warnings.contains(QStringLiteral("DEBUG_CHAT: User_say the picture did not show")));
    // Every collected line is searched, not just the one with the user's words, so history text
    // would be noticed wherever it was written.
    for (const QString& line : std::as_const(warnings))
        QVERIFY2(!line.contains(QLatin1String("old ")), qPrintable(line));
}

QUILLMESH_TEST_MAIN(tst_WChat)

#include "tst_WChat.moc"
