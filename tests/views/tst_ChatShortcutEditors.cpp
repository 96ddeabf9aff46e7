/*
 * Drives the emoticon picker, the shortcut list and the single-picture editor by mouse, keyboard
 * and direct calls, then compares what they show with what the shortcut set stores. A test puts
 * plain-coloured pictures into the network cache, binds them to sequences and opens a widget on
 * that shared set. init() builds a session for each run, and cleanup() takes the added pictures
 * out before the session goes. Drawing, previews and closing happen later in the event loop, so
 * they are polled with the QTRY macros.
 */
#include <QDir>
#include <QFile>
#include <QMovie>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "TestMain.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "views/WChatShortcut.h"
#include "views/WChatShortcuts.h"
#include "views/WChatTextEdit.h"
#include "views/WChatTextInput.h"
#include "views/WError.h"
#include "views/WLabelMovie.h"
#include "views/WSmileyButton.h"
#include "views/WSmileyMenu.h"

// The emoticon picker and the two shortcut editors, on the shortcut set of a session built from
// records: the built-in pictures and, per test, pictures of alice's own.
class tst_ChatShortcutEditors : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each row of a _data function too, so a row such as
    // "too long" starts from a session of its own.
    void init();
    void cleanup();
    void listShowsEachPictureOnce();
    void previewPlaysAnimatedPictures();
    void renamingInTheList_data();
    void renamingInTheList();
    void addingAndDeleting();
    void singlePictureEditor_data();
    void singlePictureEditor();
    void pickerCellsAndPicking();
    void pickerPlacement_data();
    void pickerPlacement();

private:
    // A picture of my own in the cache, with a shortcut.
    QString myPicture(const QString& sequence, QColor colour, QSize size = QSize(20, 20));
    QListWidgetItem* itemOf(WChatShortcuts* list, const QString& sequence) const;

    std::unique_ptr<testsupport::ChatSession> _session;
    // Borrowed from the hub of _session, so it must not be used once the session is reset; init()
    // fetches it anew.
    KChatShortcuts* _shortcuts = nullptr;
    QTemporaryDir _disk;
};

void tst_ChatShortcutEditors::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _shortcuts = _session->hub->shortcuts();
    QVERIFY(_shortcuts);
}

void tst_ChatShortcutEditors::cleanup()
{
    // values() returns a list of its own, so deleting shortcuts inside the loop does not disturb
    // the iteration. A picture with two sequences is in that list twice.
    for (const QString& url : _shortcuts->urlBySequence().values()) {
        if (!KChatShortcuts::isBuiltInUrl(url))
            _shortcuts->deleteShortcutUrl(url);
    }
    // The session goes last, because the loop above still works on an object taken from its hub.
    _session.reset();
}

// A single colour lets a test recognise the picture by sampling one pixel. The returned cache name
// is the url the shortcut set knows it by. With an empty sequence the picture is cached but gets
// no shortcut, which the "new" rows of singlePictureEditor() need.
QString tst_ChatShortcutEditors::myPicture(const QString& sequence, QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QSize stored;
    const QString name = App->network->networkCache()->createRessourceDataFromImage(image, &stored);
    if (!sequence.isEmpty())
        _shortcuts->createShortcut(sequence, name, stored);
    return name;
}

QListWidgetItem* tst_ChatShortcutEditors::itemOf(WChatShortcuts* list, const QString& sequence) const
{
    const QList<QListWidgetItem*> found = list->list()->findItems(sequence, Qt::MatchExactly);
    // value(0) gives a null pointer when nothing matches, so callers can also use this to check
    // that a sequence is gone.
    return found.value(0);
}

void tst_ChatShortcutEditors::listShowsEachPictureOnce()
{
    // Bound to "zz" first and to "aa" second, so the "aa" expected below shows that the label
    // follows the order of the sequences, not the order of creation.
    const QString mine = myPicture(QStringLiteral("zz"), Qt::green);
    _shortcuts->createShortcut(QStringLiteral("aa"), mine, QSize(20, 20));
    auto* list = new WChatShortcuts(nullptr);
    QListWidget* items = list->list();
    int builtIn = 0;
    // The bound is tested first because item() returns null past the end. The loop stops at the
    // first picture that is not built in, which is the one added above.
    while (builtIn < items->count() && KChatShortcuts::isBuiltInUrl(items->item(builtIn)->data(WChatShortcuts::UrlRole).toString()))
        ++builtIn;
    QVERIFY(builtIn > 0);
    // Built-in pictures first and out of reach, then mine once, under its first sequence.
    QCOMPARE(items->count(), builtIn + 1);
    QCOMPARE(items->item(builtIn)->text(), QStringLiteral("aa"));
    QCOMPARE(items->item(0)->flags(), Qt::NoItemFlags);
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(items->item(0)).center());
    QVERIFY(items->selectedItems().isEmpty());
    QVERIFY(!list->findChild<QPushButton*>(QStringLiteral("delete"))->isEnabled());
    // The pictures are drawn after the dialog shows.
    QTRY_VERIFY(items->item(builtIn)->icon().pixmap(32).toImage().pixelColor(16, 16) == QColor(Qt::green));

    // One selected: its preview after the delay; two: none.
    items->item(builtIn)->setSelected(true);
    QTRY_VERIFY(!list->preview()->isEmpty());
    const QString other = myPicture(QStringLiteral("zy"), Qt::blue);
    // The second picture was created directly in the shortcut set, so the list is refilled by
    // hand. selectAll() then selects just the two added pictures, as items without flags cannot be
    // selected.
    list->fillList();
    items->selectAll();
    QTRY_VERIFY(list->preview()->isEmpty());
    QVERIFY(list->findChild<QPushButton*>(QStringLiteral("delete"))->isEnabled());
    Q_UNUSED(other);
    list->close();
}

// A picture of my own that is animated plays in the preview, as it does in a chat.
void tst_ChatShortcutEditors::previewPlaysAnimatedPictures()
{
    QFile gif(QStringLiteral(":/icons/updating_16x16.gif"));
    QVERIFY(gif.open(QIODevice::ReadOnly));
    QSize size;
    // The file's bytes are cached as they are. Going through a QImage, as myPicture() does, would
    // keep a single frame and lose the animation.
    const QString animated = App->network->networkCache()->createRessourceData(gif.readAll(), &size);
    QVERIFY(KNetworkCache::isImageAnimated(animated));
    _shortcuts->createShortcut(QStringLiteral("spin"), animated, size);
    auto* list = new WChatShortcuts(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    itemOf(list, QStringLiteral("spin"))->setSelected(true);
    QTRY_VERIFY(!list->preview()->isEmpty());
    QMovie* movie = list->preview()->movie();
    QCOMPARE(movie->state(), QMovie::Running);
    // A frame number above 0 proves that the movie advances, not just that it was started.
    QTRY_VERIFY(movie->currentFrameNumber() > 0);
    list->close();
}

void tst_ChatShortcutEditors::renamingInTheList_data()
{
    // An empty balloon column means the edit ends without a message, whether "ABC" is taken over
    // or a blank entry falls back to "xx". The list keeps upper case, while the single-picture
    // editor stores "ABC" as "abc".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("balloon");
    QTest::newRow("kept as typed") << "ABC" << "ABC" << "";
    QTest::newRow("used by another picture") << "yy" << "xx" << "The key sequence is already used.";
    QTest::newRow("too long") << "abcdefgh" << "xx" << "The key sequence is too long.";
    QTest::newRow("emptied") << "" << "xx" << "";
    QTest::newRow("blanks only") << "   " << "xx" << "";
}

// Renamed in the list's own editor: F2, a sequence typed, Return. A refused sequence comes back and
// the editor opens on it again, its text selected for the next try, with the balloon under it.
void tst_ChatShortcutEditors::renamingInTheList()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, balloon);
    const QString picture = myPicture(QStringLiteral("xx"), Qt::red);
    myPicture(QStringLiteral("yy"), Qt::blue);
    auto* list = new WChatShortcuts(nullptr);
    QVERIFY(QTest::qWaitForWindowActive(list));
    QListWidget* view = list->list();
    QListWidgetItem* item = itemOf(list, QStringLiteral("xx"));
    QVERIFY(item);
    // F2 edits the current item, so the item has to be made current first.
    view->setCurrentItem(item);
    QTest::keyClick(view, Qt::Key_F2);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()));
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("xx"));
    // The whole text is selected, so one Backspace empties the field. In the "emptied" row nothing
    // is typed after it, and Return submits an empty text.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(editor.isNull());
    QCOMPARE(item->text(), stored);
    QCOMPARE(_shortcuts->sequenceByUrl().value(picture), stored);
    // Looked up afresh on each call, because the editor that reopens is another widget than the
    // one that closed.
    const auto editorOfItem = [view, item] { return qobject_cast<QLineEdit*>(view->indexWidget(view->indexFromItem(item))); };
    if (balloon.isEmpty()) {
        QVERIFY(!editorOfItem());
        QVERIFY(!list->findChild<WError*>());
    } else {
        QTRY_VERIFY(editorOfItem());
        QLineEdit* again = editorOfItem();
        QCOMPARE(view->currentItem(), item);
        QTRY_VERIFY(again->hasFocus());
        QCOMPARE(again->selectedText(), QStringLiteral("xx"));
        auto* error = list->findChild<WError*>();
        QVERIFY(error);
        QVERIFY(error->isVisible());
        QVERIFY(error->findChild<QLabel*>(QStringLiteral("text"))->text().contains(balloon));
        // Typing the next try puts the balloon away; the editor stays.
        QPointer<WError> shown = error;
        // The old text is still selected, so the key replaces "xx" and leaves "z", not "xxz".
        QTest::keyClick(again, Qt::Key_Z);
        QTRY_VERIFY(shown.isNull());
        QCOMPARE(again->text(), QStringLiteral("z"));
    }
    list->close();
}

void tst_ChatShortcutEditors::addingAndDeleting()
{
    // With seq001 and seq003 taken, three additions must fill the gap with seq002 and go on with
    // seq004 and seq005. The same file is added each time and still gets an item per addition.
    myPicture(QStringLiteral("seq001"), Qt::red);
    myPicture(QStringLiteral("seq003"), Qt::blue);
    auto* list = new WChatShortcuts(nullptr);
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const QString file = _disk.filePath(QStringLiteral("new.png"));
    QVERIFY(image.save(file));
    for (int n = 0; n < 3; ++n)
        QVERIFY(list->addPictureFile(file));
    for (const char* sequence : {"seq002", "seq004", "seq005"})
        QVERIFY2(itemOf(list, QLatin1String(sequence)), sequence);
    // The stored value is the full path of the added file, not just its directory.
    QCOMPARE(App->network->GetSettings()->value(QStringLiteral("ShortcutDirectory")).toString(), file);
    const QString notAPicture = _disk.filePath(QStringLiteral("text.png"));
    QFile text(notAPicture);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closing flushes the text to disk, so that addPictureFile() reads the content and not an
    // empty file.
    text.close();
    const int count = list->list()->count();
    QVERIFY(!list->addPictureFile(notAPicture));
    QCOMPARE(list->list()->count(), count);

    // The Delete key removes the selected pictures of mine, with all their sequences.
    const QString url = itemOf(list, QStringLiteral("seq002"))->data(WChatShortcuts::UrlRole).toString();
    // Any other selection is dropped so that the Delete key acts on one picture, which the count -
    // 1 below relies on.
    list->list()->clearSelection();
    itemOf(list, QStringLiteral("seq002"))->setSelected(true);
    QTest::keyClick(list->list(), Qt::Key_Delete);
    QVERIFY(!itemOf(list, QStringLiteral("seq002")));
    QVERIFY(!_shortcuts->sequenceByUrl().contains(url));
    QCOMPARE(list->list()->count(), count - 1);
    list->close();
}

void tst_ChatShortcutEditors::singlePictureEditor_data()
{
    // There are two kinds of refusal, hence two flags: blanks already disable OK, while ":-)"
    // leaves it enabled and is refused on the click. An empty stored column means that no shortcut
    // may be added.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new, lower-cased") << "" << "ABC" << true << true << "abc";
    QTest::newRow("renamed") << "old" << "New" << true << true << "new";
    QTest::newRow("same again") << "old" << "old" << true << true << "old";
    QTest::newRow("in use") << "old" << ":-)" << true << false << "old";
    // The shortcuts file keeps no blanks-only sequence: the shortcut would be gone at the next
    // sign-in.
    QTest::newRow("blanks only") << "old" << "  " << false << false << "old";
    QTest::newRow("blanks only, new") << "" << " " << false << false << "";
    // Typed in a chat, this one would match the character that stands for its own picture, again
    // and again.
    QTest::newRow("no-break space alone") << "old" << QString(QChar(0xA0)) << false << false << "old";
}

void tst_ChatShortcutEditors::singlePictureEditor()
{
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(bool, okEnabled);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    const QString picture = myPicture(current, Qt::cyan);
    const int before = int(_shortcuts->urlBySequence().size());
    QPointer<WChatShortcut> dialog = new WChatShortcut(picture, nullptr);
    dialog->show();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("sequence"));
    QCOMPARE(field->text(), current);
    field->clear();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->isEnabled(), okEnabled);
    ok->click();
    // click() does nothing on a disabled button, so Return in the field is tried as a second way
    // to accept the dialog.
    if (!okEnabled)
        QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog->findChild<WError*>() != nullptr, okEnabled && !closes);
    if (closes)
        QTRY_COMPARE(accepted.count(), 1);
    else
        QVERIFY(dialog->isVisible() && accepted.isEmpty());
    if (stored.isEmpty()) {
        QCOMPARE(int(_shortcuts->urlBySequence().size()), before);
        dialog->close();
        return;
    }
    // A picture without a sequence becomes a picture of mine under the new sequence.
    const QString url = _shortcuts->urlBySequence().value(stored);
    QVERIFY(!url.isEmpty());
    // Renaming "old" to "new" replaces one entry and keeps the size; a picture that had no
    // sequence adds one.
    QCOMPARE(int(_shortcuts->urlBySequence().size()), before + (current.isEmpty() ? 1 : 0));
    if (!current.isEmpty())
        QCOMPARE(url, picture);
    if (dialog)
        dialog->close();
}

void tst_ChatShortcutEditors::pickerCellsAndPicking()
{
    const QString mine = myPicture(QStringLiteral("zz"), Qt::green, QSize(48, 24));
    _shortcuts->createShortcut(QStringLiteral("ab"), mine, QSize(48, 24));
    WChatTextInput input(nullptr);
    input.show();
    auto* button = input.findChild<WSmileyButton*>();
    QSignalSpy picked(button, &WSmileyButton::shortcutSelected);
    button->defaultAction()->trigger();
    QVERIFY(button->isChecked());
    QPointer<WSmileyMenu> menu = button->findChild<WSmileyMenu*>();
    QVERIFY(menu);
    QListWidget* grid = menu->grid();
    // The added picture comes after the built-in ones, so it has the last cell. It has one cell
    // for its two sequences, with "ab", the first in order, as the tooltip.
    QListWidgetItem* last = grid->item(grid->count() - 1);
    QCOMPARE(last->toolTip(), QStringLiteral("ab"));
    QCOMPARE(last->data(Qt::UserRole).toString(), mine);
    QVERIFY(KChatShortcuts::isBuiltInUrl(grid->item(0)->data(Qt::UserRole).toString()));
    // A 48 x 24 picture is drawn 24 x 12, centred.
    QTRY_VERIFY(last->icon().pixmap(24).toImage().pixelColor(12, 12) == QColor(Qt::green));
    const QImage cell = last->icon().pixmap(24).toImage();
    // A picture 12 high in a cell of 24 leaves (24 - 12) / 2 = 6 rows free above it, so row 3 is
    // background and row 7 is picture.
    QVERIFY(cell.pixelColor(12, 3) != QColor(Qt::green));
    QCOMPARE(cell.pixelColor(12, 7), QColor(Qt::green));

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(last).center());
    QCOMPARE(picked.count(), 1);
    QTRY_VERIFY(!menu);
    QVERIFY(!button->isChecked());
    QTRY_COMPARE(input.toHtml().count(mine), 1);
}

void tst_ChatShortcutEditors::pickerPlacement_data()
{
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QPoint>("placed");
    const QSize popup(200, 100);
    Q_UNUSED(popup);
    QTest::newRow("room below") << QRect(100, 100, 30, 20) << QPoint(100, 120);
    // Below the button the popup would end at 700 + 20 + 100 = 820, past 768, so it goes above:
    // 700 - 100 = 600, less a gap of 2, is 598.
    QTest::newRow("near the bottom") << QRect(100, 700, 30, 20) << QPoint(100, 598);
    // From 950 the popup would reach 1150, past 1024, so it is moved left until 4 pixels stay free
    // at the edge. The next row keeps the same 4 pixels on the left.
    QTest::newRow("near the right edge") << QRect(950, 100, 30, 20) << QPoint(1024 - 200 - 4, 120);
    QTest::newRow("left of the screen") << QRect(-20, 100, 30, 20) << QPoint(4, 120);
}

void tst_ChatShortcutEditors::pickerPlacement()
{
    QFETCH(QRect, button);
    QFETCH(QPoint, placed);
    QCOMPARE(WSmileyMenu::placement(button, QSize(200, 100), QRect(0, 0, 1024, 768)), placed);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
QUILLMESH_TEST_MAIN(tst_ChatShortcutEditors)

#include "tst_ChatShortcutEditors.moc"
