/*
 * Exercises the history view and the rich text input on their own, without a chat page.
 * WChatTextEdit is built with true for the history and false for an editable text; WChatTextInput
 * wraps the latter with its buttons. Messages given to the view wait in a queue that the event
 * loop empties while the view is shown, so tests wait for queuedMessages() to reach 0 before they
 * read the text. Tests with menus or dialogs act from a timer or on the widget found afterwards.
 * Each test or data row gets its own session, while the temporary folder is shared.
 */
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <memory>

#include "ChatSession.h"
#include "ChatViewSupport.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KObject.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "KActionList.h"
#include "chat/KChatMessage.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "views/KHeaderUserData.h"
#include "views/WChatShortcut.h"
#include "views/WChatTextEdit.h"
#include "views/WChatTextInput.h"
#include "views/WColorButton.h"
#include "views/WLinkEdit.h"
#include "views/WProgress.h"

namespace {
// Pastes through the clipboard and Ctrl+V, the way a user does. The clipboard takes ownership of
// the data, so callers create it with new and must neither delete it nor use it after the next
// paste.
void paste(QWidget* edit, QMimeData* data)
{
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}
} // namespace

// The chat history view and the rich text input, on a session built from records (alice signed
// in, her contacts bob, carol and dave).
class tst_WChatTextEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void compactHtml_data();
    void compactHtml();
    void pictureSizes_data();
    void pictureSizes();
    void headers();
    void messagesKeepOnlyWhatChatTextMayHold();
    void newMessagesWhileReadingOlderOnes();
    void historyReadWhileHiddenShowsWhenShown();
    void keepsTheNewestMessages_data();
    void keepsTheNewestMessages();
    void fullHistoryKeepsTheReadersPlace();
    void returnSendsShiftReturnBreaks();
    void contextMenuOffersWhatIsUnderTheMouse();
    void viewGoneWhileItsMenuIsOpen();
    void goneViewsLeaveNoAccessibleInterface_data();
    void goneViewsLeaveNoAccessibleInterface();
    void pastedFilesContactsAndSizes();
    void chatInputSendsOnlyText();
    void chatInputRemembersItsFormat();
    void linkDialog_data();
    void linkDialog();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
    // Lives as long as the test object, unlike the session, and is removed with its files at the
    // end. Rows that save under the same name write over the earlier file.
    QTemporaryDir _disk;
};

void tst_WChatTextEdit::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
}

void tst_WChatTextEdit::cleanup()
{
    // The path is read before the session ends. Only the chat folder below it is removed, not the
    // whole data folder.
    const QString folder = App->network->dataPath();
    _session.reset();
    QDir(folder + QStringLiteral("/chat")).removeRecursively();
}

void tst_WChatTextEdit::compactHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("holds");
    // Even an empty text gives a paragraph, held open by a line break.
    QTest::newRow("empty") << QString() << "<br />";
    // Of the three properties only the weight remains: family and size are dropped, so that a
    // message does not force the sender's font on the reader.
    QTest::newRow("sized and bold") << "<p><span style=\"font-family:'Courier'; font-size:30pt; font-weight:700;\">big</span></p>"
                                    << "font-weight:700;\">big</span>";
    // The alignment goes too, so the second paragraph starts with a bare "<p>".
    QTest::newRow("two paragraphs") << "<p>one</p><p align=\"center\">two</p>" << "one</p>\n<p>two";
}

void tst_WChatTextEdit::compactHtml()
{
    QFETCH(QString, html);
    QFETCH(QString, holds);
    WChatTextEdit edit(false, nullptr);
    edit.setHtml(html);
    const QString compact = edit.toSmallHtml();
    QVERIFY2(compact.startsWith(QLatin1String("<p style=\"")), qPrintable(compact));
    QVERIFY(compact.endsWith(QLatin1String("</p>")));
    QVERIFY2(compact.contains(holds), qPrintable(compact));
    // mid(3) skips the "<p " at the very start, which is allowed. Any later "<p " would mean that
    // another paragraph kept attributes of its own.
    for (const char* gone : {"font-family", "font-size", "<!DOCTYPE", "<head", "<body", "<p "})
        QVERIFY2(!compact.mid(3).contains(QLatin1String(gone)), gone);
}

void tst_WChatTextEdit::pictureSizes_data()
{
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QSize>("shown");
    // The longer side is limited to 256 and the other follows in proportion: 1000x500 is scaled by
    // 0.256 to 256x128. A picture within the limit, such as 200x200, is not enlarged.
    QTest::newRow("wide") << QSize(1000, 500) << QSize(256, 128);
    QTest::newRow("tall") << QSize(300, 600) << QSize(128, 256);
    QTest::newRow("small") << QSize(200, 200) << QSize(200, 200);
}

void tst_WChatTextEdit::pictureSizes()
{
    QFETCH(QSize, drawn);
    QFETCH(QSize, shown);
    QImage image(drawn, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = _disk.filePath(QStringLiteral("picture.png"));
    QVERIFY(image.save(file));
    WChatTextEdit edit(false, nullptr);
    edit.insertImage(file);
    // Each picture of a document is described as "name widthxheight", so this checks the size set
    // in the document and not that of the file, which stays as drawn.
    QCOMPARE(testsupport::documentPictures(edit.document()), QStringList{QStringLiteral("%1 %2x%3").arg(file).arg(shown.width()).arg(shown.height())});
}

void tst_WChatTextEdit::headers()
{
    WChatTextEdit view(true, nullptr);
    view.show();
    std::unique_ptr<KChatMessage> mine(KChatMessage::createFromMe({_session->bob}, QStringLiteral("mine"), false));
    std::unique_ptr<KChatMessage> theirs(KChatMessage::createToMe(_session->bob, QStringLiteral("theirs"), false));
    std::unique_ptr<KChatMessage> bell(KChatMessage::createFromMe({_session->bob}, QString(), false));
    // A message with a header of its own is shown with that header alone, in place of the name and
    // date.
    bell->setHeader(QStringLiteral("Bell sent"));
    const QString date = mine->date().toLocalTime().toString(QStringLiteral("dd/MM hh:mm"));
    view.addMessages({mine.get(), theirs.get(), bell.get()}, false);
    QTRY_COMPARE(view.queuedMessages(), 0);
    const QString alice = _session->me->displayName();
    const QString bob = _session->bob->displayName();
    // With several strings arg() fills all places in one pass, so a "%" inside a name could not be
    // taken for another place.
    QCOMPARE(view.toPlainText(), QStringLiteral("%2 (%1) > mine\n%3 (%1) > theirs\nBell sent").arg(date, alice, bob));
    view.clearAll();
    view.setSubtitle(QStringLiteral("for Friends"));
    // The same messages are given a second time, which works because the view does not take them
    // over. The subtitle goes after my own name only; bob's header stays as it was.
    view.addMessages({mine.get(), theirs.get()}, false);
    QTRY_COMPARE(view.queuedMessages(), 0);
    QCOMPARE(view.toPlainText(), QStringLiteral("%2 for Friends (%1) > mine\n%3 (%1) > theirs").arg(date, alice, bob));
}

void tst_WChatTextEdit::messagesKeepOnlyWhatChatTextMayHold()
{
    WChatTextEdit view(true, nullptr);
    // Both parts are HTML, hence the "&gt;". What is refused disappears without its text being
    // lost: "this" stays readable but is no longer a link, while the web link, the built-in smiley
    // and the colour are kept.
    view.insertMessage(QStringLiteral("bob &gt; "),
                       QStringLiteral("<p>see <a href=\"file:///etc/passwd\">this</a> <a href=\"https://example.com/\">web</a> "
                                      "<img src=\"file:///etc/hostname\" /><img src=\":/smileys/happy.png\" width=\"16\" height=\"16\" />"
                                      "<span style=\"font-size:40pt; color:#ff0000\">red</span></p>"),
                       nullptr);
    QCOMPARE(testsupport::documentLinks(view.document()), QStringList{QStringLiteral("https://example.com/")});
    QCOMPARE(testsupport::documentPictures(view.document()), QStringList{QStringLiteral(":/smileys/happy.png 16x16")});
    QVERIFY(view.toPlainText().startsWith(QLatin1String("bob > see this web")));
    QVERIFY(!view.toHtml().contains(QLatin1String("40pt")));
    QVERIFY(view.toHtml().contains(QLatin1String("#ff0000")));
}

void tst_WChatTextEdit::newMessagesWhileReadingOlderOnes()
{
    WChatTextEdit view(true, nullptr);
    view.resize(300, 150);
    view.show();
    QList<std::shared_ptr<KChatMessage>> kept;
    auto add = [&](int count) {
        QList<KChatMessage*> batch;
        for (int n = 0; n < count; ++n) {
            kept.append(std::shared_ptr<KChatMessage>(KChatMessage::createToMe(_session->bob, QStringLiteral("line %1").arg(kept.size()), false)));
            batch.append(kept.last().get());
        }
        view.addMessages(batch, false);
    };
    QScrollBar* bar = view.verticalScrollBar();
    // At the bottom, new messages end at the bottom.
    add(30);
    QTRY_COMPARE(view.queuedMessages(), 0);
    // Makes sure that 30 lines do overflow the small view. Otherwise 0 would be both the top and
    // the bottom, and the checks on the scroll position would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(!view.isBlinking());

    // Scrolled up, the view stays where the reader is and the corner blinks.
    bar->setValue(0);
    add(5);
    QTRY_COMPARE(view.queuedMessages(), 0);
    QCOMPARE(bar->value(), 0);
    QVERIFY(view.hasUnseenMessages());
    QVERIFY(view.isBlinking());
    auto* corner = qobject_cast<QPushButton*>(view.cornerWidget());
    QVERIFY(corner);
    // The blinking corner is also a button: a click goes to the newest message, which counts as
    // having seen them all.
    QTest::mouseClick(corner, Qt::LeftButton);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(!view.hasUnseenMessages());
    // Awaited, because the blinking may end a little later than the click.
    QTRY_VERIFY(!view.isBlinking());
    // The corner has to get its usual icon back after blinking. A style without that standard icon
    // gives a null one, and then there is nothing to compare.
    QVERIFY(!corner->icon().isNull() || corner->style()->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).isNull());
}

void tst_WChatTextEdit::historyReadWhileHiddenShowsWhenShown()
{
    WChatTextEdit view(true, nullptr);
    view.resize(300, 150);
    QList<std::shared_ptr<KChatMessage>> kept;
    QList<KChatMessage*> messages;
    for (int n = 0; n < 20; ++n) {
        kept.append(std::shared_ptr<KChatMessage>(KChatMessage::createToMe(_session->bob, QStringLiteral("old %1").arg(n), false)));
        messages.append(kept.last().get());
    }
    view.addMessagesAndStartProgressiveDisplay(messages);
    // The messages are deleted while all of them are still queued, so the view must have taken
    // what it needs from them and may not go back to the pointers.
    kept.clear();
    QCoreApplication::processEvents();
    QCOMPARE(view.toPlainText(), QString());
    // The 20 messages and one more entry that the view queues by itself. Turning the event loop
    // has not shortened the queue, because the view is hidden.
    QCOMPARE(view.queuedMessages(), 21);
    view.show();
    QVERIFY(view.progress());
    QCOMPARE(view.progress()->text(), QStringLiteral("Reading history..."));
    QTRY_COMPARE(view.queuedMessages(), 0);
    QCOMPARE(view.toPlainText().count(QLatin1String("old ")), 20);
    QTRY_COMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // The scroll bar has its normal policy once the reading is over.
    QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

void tst_WChatTextEdit::keepsTheNewestMessages_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("kept");
    const int bound = WChatTextEdit::KEPT_MESSAGES;
    QTest::newRow("shown, one by one") << true << 1 << bound;
    QTest::newRow("hidden, one by one") << false << 1 << bound;
    // The whole history read on request is kept whole.
    QTest::newRow("shown, all at once") << true << bound + 30 << bound + 30;
}

void tst_WChatTextEdit::keepsTheNewestMessages()
{
    QFETCH(bool, shown);
    QFETCH(int, batch);
    QFETCH(int, kept);
    WChatTextEdit view(true, nullptr);
    view.resize(300, 150);
    if (shown)
        view.show();
    // 30 more than the bound, so that in the first two rows "said 0." to "said 29." have to go.
    const int count = WChatTextEdit::KEPT_MESSAGES + 30;
    QList<std::shared_ptr<KChatMessage>> messages;
    // Senders alternate, bob for odd numbers and carol for even ones, so that a line which got its
    // neighbour's sender is noticed below.
    for (int n = 0; n < count; ++n)
        messages.append(std::shared_ptr<KChatMessage>(
            KChatMessage::createToMe(n % 2 ? _session->bob : _session->carol, QStringLiteral("said %1.").arg(n), false)));
    for (int from = 0; from < count; from += batch) {
        QList<KChatMessage*> list;
        for (int n = from; n < qMin(count, from + batch); ++n)
            list.append(messages.at(n).get());
        view.addMessages(list, false);
        // Checked after every batch and not only at the end. For the hidden view nothing is
        // displayed yet, so this bounds the queue itself.
        QVERIFY(view.heldMessages() <= kept);
    }
    view.show();
    // One message a turn: on a loaded machine under the sanitizer, a couple of hundred take seconds.
    QTRY_COMPARE_WITH_TIMEOUT(view.queuedMessages(), 0, 60000);
    QCOMPARE(view.shownMessages(), kept);
    const QString text = view.toPlainText();
    QCOMPARE(text.count(QLatin1String("said ")), kept);
    // The full stop closes the number, so that "said 3." is not found in "said 30.". The oldest
    // one left is count - kept: 30 when the bound applies, 0 when everything was kept.
    QVERIFY(text.contains(QStringLiteral("said %1.").arg(count - kept)));
    QVERIFY(text.endsWith(QStringLiteral("said %1.").arg(count - 1)));
    // Each message shown keeps its sender on its first line.
    int withSender = 0;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        // Only the first block of a message carries user data; the others give null. The
        // static_cast checks nothing, so it relies on the view attaching no other type of data to
        // its blocks.
        const auto* data = static_cast<const KHeaderUserData*>(block.userData());
        if (!data)
            continue;
        ++withSender;
        // Takes the number out of the line: from "Bob (date) > said 31." the first section leaves
        // "31." and the second "31". It is odd, so the sender has to be bob.
        const int n = block.text().section(QStringLiteral("said "), 1).section(u'.', 0, 0).toInt();
        QCOMPARE(data->id, (n % 2 ? _session->bob : _session->carol)->id());
    }
    QCOMPARE(withSender, kept);
}

// A full history drops its oldest message at each arrival: a reader scrolled up keeps the lines
// he reads where they are on screen, and a reader at the bottom still follows the new messages.
void tst_WChatTextEdit::fullHistoryKeepsTheReadersPlace()
{
    WChatTextEdit view(true, nullptr);
    view.resize(300, 150);
    view.show();
    QList<std::shared_ptr<KChatMessage>> kept;
    // Messages of one, two and three lines: the one dropped is not as high as the one that comes.
    const auto message = [&] {
        // The number comes from the list size before the append, and the remainder by three sets
        // the height: message 0 has one line, 1 has two and 2 has three.
        const int n = int(kept.size());
        kept.append(std::shared_ptr<KChatMessage>(KChatMessage::createToMe(
            _session->bob, QStringLiteral("said %1.").arg(n) + QStringLiteral("<br>more").repeated(n % 3), false)));
        return kept.last().get();
    };
    const auto add = [&] {
        view.addMessage(message());
        QTRY_COMPARE_WITH_TIMEOUT(view.queuedMessages(), 0, 60000);
    };
    QList<KChatMessage*> history;
    for (int n = 0; n < WChatTextEdit::KEPT_MESSAGES; ++n)
        history.append(message());
    view.addMessages(history, false);
    QTRY_COMPARE_WITH_TIMEOUT(view.queuedMessages(), 0, 60000);
    QCOMPARE(view.shownMessages(), WChatTextEdit::KEPT_MESSAGES);
    QScrollBar* bar = view.verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());

    // Scrolled up into the middle: the line at the top of the view stays there.
    bar->setValue(bar->maximum() / 2);
    const auto topLine = [&view] {
        const QTextCursor top = view.cursorForPosition(QPoint(0, 0));
        // The rectangle is in document coordinates. Subtracting the scroll value gives the place
        // on screen, so two equal results mean the same text at the same height, even though both
        // numbers change when a message above is dropped.
        const QRectF block = view.document()->documentLayout()->blockBoundingRect(top.block());
        return QStringLiteral("%1 at %2").arg(top.block().text()).arg(block.top() - view.verticalScrollBar()->value());
    };
    const QString reading = topLine();
    for (int arrival = 0; arrival < 3; ++arrival) {
        add();
        QCOMPARE(view.shownMessages(), WChatTextEdit::KEPT_MESSAGES);
        QCOMPARE(topLine(), reading);
    }
    QVERIFY(view.hasUnseenMessages());

    // At the bottom, the newest message shows.
    view.scrollToMaximum();
    add();
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(view.toPlainText().contains(QStringLiteral("said %1.").arg(kept.size() - 1)));
}

void tst_WChatTextEdit::returnSendsShiftReturnBreaks()
{
    WChatTextEdit edit(false, nullptr);
    // The edit only reports that Return was pressed. It neither sends nor clears anything itself,
    // which is why the text is still there at the end.
    QSignalSpy sent(&edit, &WChatTextEdit::returnPressed);
    QTest::keyClicks(&edit, QStringLiteral("one"));
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    // The keypad's Enter counts like Return although it comes with a modifier; it is Shift that
    // turns the key into a line break.
    QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(sent.count(), 2);
    QCOMPARE(edit.toPlainText(), QStringLiteral("one\n"));
}

// The entries of the context menu that a right-click on the character at the position of the
// document opens (in its middle, or at its left edge); the entry named `trigger` is chosen.
static QStringList menuAt(WChatTextEdit* view, int position, const QString& trigger = QString(), bool leftEdge = false)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    // cursorRect() gives the caret before a character, and the caret one position further stands
    // behind it. Halfway between the two is the middle of the character: carets at 10 and 18 give
    // 14, while the left edge is taken as 11.
    const QRect left = view->cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QPoint spot(leftEdge ? left.center().x() + 1 : (left.center().x() + view->cursorRect(cursor).center().x()) / 2,
                      left.center().y());
    QStringList entries;
    // The menu holds up sendEvent() below until it closes, so the choice has to be prepared
    // beforehand: the timer fires inside the menu's own event loop. `entries` can be taken by
    // reference because the menu is closed before this function returns, while `trigger` is
    // copied.
    QTimer::singleShot(0, view, [&entries, trigger] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text();
            if (action->text() == trigger)
                action->trigger();
        }
        // Without this the menu would go on waiting and sendEvent() would not return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, spot, view->viewport()->mapToGlobal(spot));
    QCoreApplication::sendEvent(view->viewport(), &event);
    return entries;
}

void tst_WChatTextEdit::contextMenuOffersWhatIsUnderTheMouse()
{
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    // The picture is put into the chat's own cache, because that is the kind for which the menu
    // offers a shortcut.
    const QString picture = App->network->networkCache()->createRessourceDataFromImage(image);
    WChatTextEdit view(true, nullptr);
    view.resize(400, 300);
    view.show();
    std::unique_ptr<KChatMessage> theirs(KChatMessage::createToMe(
        _session->bob, QStringLiteral("look <img src=\"%1\" width=\"30\" height=\"30\" />").arg(picture), false));
    std::unique_ptr<KChatMessage> bell(KChatMessage::createToMe(_session->bob, QString(), false));
    bell->setHeader(QStringLiteral("Bell received"));
    view.addMessages({theirs.get(), bell.get()}, false);
    QTRY_COMPARE(view.queuedMessages(), 0);
    const QString browse = App->actions->action(USERACTION_BROWSEFOLDERS)->text();
    const QTextBlock first = view.document()->firstBlock();
    // A picture takes up one character in the text, the object replacement character. The first
    // block starts at position 0, so the index in the block is also the position in the document.
    const int pictureAt = int(first.text().indexOf(QChar::ObjectReplacementCharacter));
    QVERIFY(pictureAt > 0);

    // On the sender's name: browse their folders, which the page gets as a contact link.
    QSignalSpy links(&view, &QTextBrowser::anchorClicked);
    // Position 1 is the second character of the sender's name, well inside it. Choosing the entry
    // makes the view emit the link that a click on bob's address would give.
    QVERIFY(menuAt(&view, 1, browse).contains(browse));
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toUrl(), QUrl(QStringLiteral("quillmesh://bob")));
    // On the left edge of the name, outside it: nothing about the sender.
    QVERIFY(!menuAt(&view, 0, QString(), true).contains(browse));
    QCOMPARE(links.count(), 1);
    // On the text, or on a notice's header: nothing about the sender.
    QVERIFY(!menuAt(&view, pictureAt - 2).contains(browse));
    QVERIFY(!menuAt(&view, view.document()->lastBlock().position() + 1).contains(browse));

    // On a picture of the cache: give it a sequence, and the input types it.
    const QStringList entries = menuAt(&view, pictureAt, QStringLiteral("Create new shortcut..."));
    QVERIFY2(entries.contains(QStringLiteral("Create new shortcut...")), qPrintable(entries.join(u',')));
    QPointer<WChatShortcut> editor;
    // The editor is modal but does not hold up the test, so it is looked for until it appears. The
    // outer parentheses make the assignment itself the condition.
    QTRY_VERIFY((editor = qobject_cast<WChatShortcut*>(QApplication::activeModalWidget())));
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("sequence")), QStringLiteral("Yy"));
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    KChatShortcuts* shortcuts = App->network->networkChat()->shortcuts();
    // "Yy" was typed and is found under "yy": sequences are stored in lower case.
    const QString mine = shortcuts->urlBySequence().value(QStringLiteral("yy"));
    QVERIFY(KNetworkCache::isValidRessourceName(mine));
    WChatTextInput input(nullptr);
    input.show();
    // The last "y" completes the sequence, and the input then puts the picture in its place.
    QTest::keyClicks(input.edit(), QStringLiteral("see yy"));
    QTRY_VERIFY(input.toHtml().contains(mine));
    shortcuts->deleteShortcutUrl(mine);
}

// The session may end while the menu waits for a choice, taking the chat page and the menu with
// it: the menu is not deleted a second time.
void tst_WChatTextEdit::viewGoneWhileItsMenuIsOpen()
{
    QPointer<WChatTextEdit> view = new WChatTextEdit(true, nullptr);
    view->setPlainText(QStringLiteral("hello"));
    view->resize(400, 300);
    view->show();
    // The timer hangs on the application and not on the view, since its lambda deletes the view.
    // It runs while the menu is open inside sendEvent() below.
    QTimer::singleShot(0, qApp, [&view] {
        QVERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        delete view.data();
    });
    const QPoint spot(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, spot, view->viewport()->mapToGlobal(spot));
    QCoreApplication::sendEvent(view->viewport(), &event);
    // Getting here without a crash is the main result. The QPointer turned null by itself, which
    // shows that the view did go while its menu was open.
    QVERIFY(!view);
}

void tst_WChatTextEdit::goneViewsLeaveNoAccessibleInterface_data()
{
    QTest::addColumn<bool>("input");
    QTest::newRow("chat history") << false;
    QTest::newRow("chat input") << true;
}

// A screen reader asks for the interfaces of the widgets it meets; each must go with its widget,
// or a widget later built at the same address is answered from a dead one.
void tst_WChatTextEdit::goneViewsLeaveNoAccessibleInterface()
{
    QFETCH(bool, input);
    QWidget* view = input ? static_cast<QWidget*>(new WChatTextInput(nullptr)) : new WChatTextEdit(true, nullptr);
    view->show();
    // findChildren() goes through all levels, so the viewport, scroll bars and buttons are
    // included; the view itself has to be added.
    QList<QWidget*> widgets = view->findChildren<QWidget*>();
    widgets << view;
    QList<QAccessible::Id> ids;
    for (QWidget* widget : std::as_const(widgets)) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(interface);
        // Only the numbers are kept, because the widgets and their interfaces may not be touched
        // after the deletion. An unknown number simply gives null when it is looked up.
        ids << QAccessible::uniqueId(interface);
    }
    delete view;
    for (const QAccessible::Id id : std::as_const(ids))
        QVERIFY2(!QAccessible::accessibleInterface(id), qPrintable(QString::number(id)));
}

void tst_WChatTextEdit::pastedFilesContactsAndSizes()
{
    WChatTextInput input(nullptr);
    WChatTextEdit* edit = input.edit();
    input.show();
    // A file that is neither a picture nor shared: its name only, never where it lies.
    const QString file = _disk.filePath(QStringLiteral("notes.txt"));
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("x");
    text.close();
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(file)});
    paste(edit, files);
    // The name is set off by a space on each side, so that it does not run into the text around
    // it.
    QCOMPARE(edit->toPlainText(), QStringLiteral(" notes.txt "));
    QVERIFY(!edit->toHtml().contains(_disk.path()));

    // A picture file becomes a picture of the chat picture cache.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString drawn = _disk.filePath(QStringLiteral("drawn.png"));
    QVERIFY(image.save(drawn));
    auto* picture = new QMimeData;
    picture->setUrls({QUrl::fromLocalFile(drawn)});
    paste(edit, picture);
    const QStringList inserted = testsupport::documentPictures(edit->document());
    QCOMPARE(inserted.size(), 1);
    // The name is that of the cached copy and not the path of the file on the disk. At 40x20 the
    // picture is below the size limit and keeps its size.
    QVERIFY2(inserted.first().startsWith(QLatin1String("/ressources/")) && inserted.first().endsWith(QLatin1String(" 40x20")),
             qPrintable(inserted.first()));

    // Contacts dragged from the tree become links to them; unknown ids are skipped.
    edit->clear();
    QByteArray users;
    QDataStream stream(&users, QIODevice::WriteOnly);
    // Each contact is a pair of 32-bit numbers with the user first: 12 is bob, 999 is nobody and
    // 20 is dave. An entry that is skipped still has to be read in full, or the pair after it
    // would be read wrongly.
    stream << qint32(12) << qint32(4) << qint32(999) << qint32(4) << qint32(20) << qint32(-2);
    auto* contacts = new QMimeData;
    contacts->setData(KObject::mimeType(OBJECTTYPE_USER), users);
    paste(edit, contacts);
    QCOMPARE(testsupport::documentLinks(edit->document()), (QStringList{QStringLiteral("quillmesh://bob"), QStringLiteral("quillmesh://dave")}));

    // Pasted sizes go.
    edit->clear();
    auto* big = new QMimeData;
    big->setHtml(QStringLiteral("<span style=\"font-size:40pt\">huge</span>"));
    paste(edit, big);
    QCOMPARE(edit->toPlainText(), QStringLiteral("huge"));
    QVERIFY(!edit->toHtml().contains(QLatin1String("40pt")));
}

void tst_WChatTextEdit::chatInputSendsOnlyText()
{
    WChatTextInput input(nullptr);
    input.show();
    QSignalSpy accepted(&input, &WChatTextInput::accepted);
    // An empty input gives an empty string here, although the document behind it still holds a
    // paragraph, as the small form on the next line shows.
    QCOMPARE(input.toHtml(), QString());
    QVERIFY(input.toSmallHtml().endsWith(QLatin1String("<br /></p>")));
    QVERIFY(!input.sendButton()->isEnabled());
    QTest::keyClick(input.edit(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 0);
    QTest::keyClicks(input.edit(), QStringLiteral("hi"));
    QVERIFY(input.sendButton()->isEnabled());
    QTest::keyClick(input.edit(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);

    // Typing right after a link does not extend it.
    input.clearText();
    input.edit()->insertLink(QStringLiteral("https://example.com/"), QStringLiteral("site"));
    QTest::keyClicks(input.edit(), QStringLiteral("after"));
    const QStringList hrefs = testsupport::documentLinks(input.edit()->document());
    // An address may be listed more than once if its text is split into pieces, so the lists are
    // compared as sets. What counts is that no other address appears.
    QCOMPARE(QSet<QString>(hrefs.cbegin(), hrefs.cend()), QSet<QString>{QStringLiteral("https://example.com/")});
    QVERIFY(input.toPlainText().endsWith(QLatin1String("after")));
    QTextCursor cursor = input.edit()->textCursor();
    cursor.movePosition(QTextCursor::End);
    // At the end of the text the cursor has the format of the character before it, the "r" of
    // "after", which must not belong to the link.
    QVERIFY(!cursor.charFormat().isAnchor());
}

void tst_WChatTextEdit::chatInputRemembersItsFormat()
{
    const QColor chosen(0x12, 0x80, 0x40);
    {
        // The inner block destroys this input before the next one is built, so whatever the second
        // one knows must come from the settings.
        WChatTextInput input(nullptr);
        input.show();
        input.boldAction()->trigger();
        input.colorButton()->color = chosen;
        // Setting the field does not announce anything, so the signal is sent by hand, as the
        // button would do after a choice.
        emit input.colorButton()->colorChanged();
        QTest::keyClicks(input.edit(), QStringLiteral("bold"));
        // After erasing everything, new text takes the chosen format again.
        input.edit()->selectAll();
        // Erasing everything also removes the characters that carried the format, so the input has
        // to apply it again by itself.
        QTest::keyClick(input.edit(), Qt::Key_Backspace);
        QTest::keyClicks(input.edit(), QStringLiteral("again"));
        // Normal text has the weight 400 and bold 700 in Qt, so 500 lies between the two.
        QVERIFY(input.edit()->textCursor().charFormat().fontWeight() > 500);
        QCOMPARE(input.edit()->textCursor().charFormat().foreground().color(), chosen);
    }
    WChatTextInput next(nullptr);
    QVERIFY(next.boldAction()->isChecked());
    QCOMPARE(next.colorButton()->color, chosen);
    // The chosen colour is the dot in the lower-right quarter of the button's picture.
    const QImage icon = next.colorButton()->defaultAction()->icon().pixmap(16, 16).toImage();
    // The point is worked out from the real width and height: 16x16 gives (12, 12), and a screen
    // with a higher pixel ratio, where the image may be 32x32, gives (24, 24).
    QCOMPARE(QColor(icon.pixel(icon.width() * 3 / 4, icon.height() * 3 / 4)), chosen);
    App->network->GetSettings()->remove(QStringLiteral("WChatTextInputQFont"));
    App->network->GetSettings()->remove(QStringLiteral("WChatTextInputQColor"));
}

void tst_WChatTextEdit::linkDialog_data()
{
    // `address` is what the dialog should already hold when it opens, `typed` is added to it, and
    // `link` is the result as "address|text". An empty `link` means that the dialog must refuse.
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("link");
    QTest::newRow("word") << "word" << "" << "https://example.com/" << "https://example.com/|word";
    // A selected text that is an address itself is taken over into the field, so nothing needs to
    // be typed and it serves as both address and text.
    QTest::newRow("address selected") << "https://example.com/x" << "https://example.com/x" << "" << "https://example.com/x|https://example.com/x";
    QTest::newRow("local file refused") << "word" << "" << "file:///etc/passwd" << "";
    QTest::newRow("script refused") << "" << "" << "javascript:alert(1)" << "";
}

void tst_WChatTextEdit::linkDialog()
{
    QFETCH(QString, selected);
    QFETCH(QString, address);
    QFETCH(QString, typed);
    QFETCH(QString, link);
    WChatTextInput input(nullptr);
    input.show();
    QTest::keyClicks(input.edit(), selected);
    // The dialog takes the selection as the text of the link. In the last row there is nothing to
    // select.
    input.edit()->selectAll();
    input.linkAction()->trigger();
    auto* dialog = input.findChild<WLinkEdit*>();
    QVERIFY(dialog);
    auto* addressField = dialog->findChild<QLineEdit*>(QStringLiteral("address"));
    QCOMPARE(addressField->text(), address);
    if (!typed.isEmpty())
        QTest::keyClicks(addressField, typed);
    QSignalSpy accepted(dialog, &WLinkEdit::linkAccepted);
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    // The decision is made while typing: for a refused address the button is disabled already, and
    // click() on a disabled button does nothing, hence no signal below.
    QCOMPARE(ok->isEnabled(), !link.isEmpty());
    ok->click();
    if (link.isEmpty()) {
        QCOMPARE(accepted.count(), 0);
        return;
    }
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.first().at(0).toString() + u'|' + accepted.first().at(1).toString(), link);
    // value(0) gives an empty string if the document has no link, so a missing link shows up as a
    // failed comparison and not as a read past the end of the list.
    QCOMPARE(testsupport::documentLinks(input.edit()->document()).value(0), link.section(u'|', 0, 0));
}

QUILLMESH_TEST_MAIN(tst_WChatTextEdit)

#include "tst_WChatTextEdit.moc"
