#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KCmdSearchUsers.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WAvatar.h"
#include "views/WEditNotifications.h"
#include "views/WError.h"
#include "views/WUserDetails.h"
#include "views/WUserTags.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Upper bound for waits that depend on the service. The polling macros go on as soon as their
// condition holds, so a large value only slows a failing run.
constexpr int SERVICE_MS = 20000;

QTreeWidget* events(WEditNotifications& page)
{
    return page.findChild<QTreeWidget*>(QStringLiteral("events"));
}

// The row of an event key in the notification page.
QTreeWidgetItem* eventRow(WEditNotifications& page, const QString& key)
{
    QTreeWidget* tree = events(page);
    // Starts at 1, so the top row is never matched against a key.
    for (int i = 1; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
            return tree->topLevelItem(i);
    }
    // Null means that no row carries the key; the caller must check before it touches the row.
    return nullptr;
}

// Looks through all descendants by object name, so the names used in the tests must match those
// set in the views.
template <class T> T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}
} // namespace

// The "My profile" editor and its parts: notifications, hashtags, the avatar; saved to the
// stand-in service and seen from a contact's session.
class tst_ProfileEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void notificationChoices_data();
    void notificationChoices();
    void notificationTextsWhole_data();
    void notificationTextsWhole();
    void tags();
    void tagLimit();
    void failedLoadSavesNothing();
    void profileAndAvatarReachAContact();
    // Has to stay after profileAndAvatarReachAContact(), which saves the "tea" tag that is
    // proposed here.
    void completionProposesTagsOfOthers();

private:
    testsupport::StandInService _service;
};

void tst_ProfileEditor::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bobby1"), PASSWORD));
    // The profile test later looks alice up in bobby1's user list.
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bobby1"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

// Runs after each test function and each data row, also after a failure. The service is selected
// again because failedLoadSavesNothing() points the client at another host and may stop before it
// switches back.
void tst_ProfileEditor::cleanup()
{
    testsupport::deleteDialogs();
    testsupport::signOut();
    _service.useForClient();
}

void tst_ProfileEditor::notificationChoices_data()
{
    // The stored value lists the ways for one event, separated by "|". Only EMAIL decides the
    // check box: "SMS|EMAIL" checks it, "SMS" alone clears it, and an empty value keeps whatever
    // was set.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Qt::CheckState>("before");
    QTest::addColumn<Qt::CheckState>("after");
    QTest::newRow("e-mail") << "EMAIL" << Qt::Unchecked << Qt::Checked;
    QTest::newRow("with another way") << "SMS|EMAIL" << Qt::Unchecked << Qt::Checked;
    QTest::newRow("another way alone") << "SMS" << Qt::Checked << Qt::Unchecked;
    QTest::newRow("empty leaves the row") << "" << Qt::Checked << Qt::Checked;
}

void tst_ProfileEditor::notificationChoices()
{
    QFETCH(QString, stored);
    QFETCH(Qt::CheckState, before);
    QFETCH(Qt::CheckState, after);
    WEditNotifications page(nullptr);
    QTreeWidgetItem* row = eventRow(page, QStringLiteral("OFFLINEMESSAGE"));
    QVERIFY(row);
    // Except for the empty value, the row starts in the opposite state, so the update has to
    // change it for the test to pass.
    row->setCheckState(1, before);
    page.updateNotifications({{QStringLiteral("OFFLINEMESSAGE"), stored}});
    QCOMPARE(row->checkState(1), after);
    // Only the events with a way checked are handed on; the service turns off the others.
    const QMap<QString, QString> expected = after == Qt::Checked ? QMap<QString, QString>{{QStringLiteral("OFFLINEMESSAGE"), QStringLiteral("EMAIL")}}
                                                                 : QMap<QString, QString>{};
    // The whole map is compared, so no other event may be checked on a fresh page. For "SMS|EMAIL"
    // the result holds EMAIL alone.
    QCOMPARE(page.notifications(), expected);
}

void tst_ProfileEditor::notificationTextsWhole_data()
{
    testsupport::addTextSizeRows();
}

// The "Notifications" tab of My profile shows every event's text whole, not cut to "User i...".
void tst_ProfileEditor::notificationTextsWhole()
{
    QFETCH(int, pixels);
    // Created before the editor and kept in scope to the end, so the dialog is laid out and
    // measured at this text size.
    const testsupport::ApplicationFont textSize(pixels);
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    WUserDetails* editor = WUserDetails::showDetails(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(editor->tabButton(1)->isEnabled(), SERVICE_MS);
    editor->setCurrentTab(1);
    // Column widths and row positions mean little until the window has been laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    auto* tree = editor->findChild<QTreeWidget*>(QStringLiteral("events"));
    QVERIFY(tree && tree->isVisible());
    QCOMPARE(tree->topLevelItemCount(), 5);
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QModelIndex index = tree->model()->index(row, 0);
        QVERIFY2(tree->columnWidth(0) >= tree->sizeHintForIndex(index).width(),
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(index.data().toString()).arg(tree->columnWidth(0))
                                .arg(tree->sizeHintForIndex(index).width())));
        // QRect::bottom() is the last pixel inside the row, hence the strict comparison: in a
        // viewport 200 high, a row ending at 199 fits and one ending at 200 is cut.
        QVERIFY(tree->visualRect(index).bottom() < tree->viewport()->height());
    }
}

void tst_ProfileEditor::tags()
{
    WUserTags editor({}, nullptr);
    editor.show();
    auto* edit = child<QLineEdit>(&editor, "tagEdit");
    auto* add = child<QPushButton>(&editor, "addButton");
    auto* viewer = child<QListWidget>(&editor, "tagViewer");
    // The "#" is typed and displayed but is not part of the tag that tags() returns.
    QTest::keyClicks(edit, "#music");
    QVERIFY(add->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(editor.tags(), QList<QString>{QStringLiteral("music")});
    QCOMPARE(viewer->item(0)->text(), QStringLiteral("#music"));
    QVERIFY(edit->text().isEmpty());
    // An exact duplicate is ignored, while a different case counts as a separate tag.
    editor.addTag(QStringLiteral("music"));
    editor.addTag(QStringLiteral("Music"));
    QCOMPARE(editor.tags(), QList<QString>({QStringLiteral("music"), QStringLiteral("Music")}));
    // A blank or a plus sign cannot make a tag.
    for (const char* typed : {"a b", "c+d"}) {
        edit->setText(QLatin1String(typed));
        QVERIFY2(!add->isEnabled(), typed);
    }
    viewer->setCurrentRow(0);
    auto* remove = child<QPushButton>(&editor, "removeButton");
    QVERIFY(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(editor.tags(), QList<QString>{QStringLiteral("Music")});
    QCOMPARE(viewer->count(), 1);
}

void tst_ProfileEditor::tagLimit()
{
    QList<QString> many;
    // More tags than the limit are kept, but entry is closed. The limit shows below: with 29 tags
    // the field is open, and the 30th closes it.
    for (int i = 0; i < 35; ++i)
        many << QStringLiteral("tag%1").arg(i);
    WUserTags editor(many, nullptr);
    auto* edit = child<QLineEdit>(&editor, "tagEdit");
    auto* full = child<QLabel>(&editor, "errorMaxLabel");
    QCOMPARE(editor.tags().size(), 35);
    QTRY_VERIFY(!edit->isEnabled());
    // The editor is never shown, so isVisible() would be false either way; isHidden() tells
    // whether the label itself was hidden.
    QVERIFY(!full->isHidden());
    editor.setTags(many.mid(0, 29));
    QTRY_VERIFY(edit->isEnabled());
    QVERIFY(full->isHidden());
    editor.addTag(QStringLiteral("last"));
    QTRY_VERIFY(!edit->isEnabled());
    // removeTag() is given the displayed form with "#", whereas addTag() got the bare tag.
    editor.removeTag(QStringLiteral("#last"));
    QTRY_VERIFY(edit->isEnabled());
}

// A profile that could not be read is never saved over: saving would wipe it.
void tst_ProfileEditor::failedLoadSavesNothing()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // Changed only after signing in, so that the sign-in succeeds and the profile load is what
    // fails.
    qputenv("QUILLMESH_SERVICE_HOST", "127.0.0.1:1");
    WUserDetails* editor = WUserDetails::showDetails(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!editor->findChildren<WError*>().isEmpty(), SERVICE_MS);
    QVERIFY(!editor->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled());
    // The service is reachable again before the save is tried, so a missing save comes from the
    // editor's refusal and not from the connection. acceptDetails() is called directly because the
    // OK button is disabled.
    _service.useForClient();
    editor->acceptDetails();
    QVERIFY(!editor->progress());
}

void tst_ProfileEditor::profileAndAvatarReachAContact()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KUserMe* me = KUserMe::me();
    QSignalSpy changed(me, &KUserMe::profileChanged);
    QVERIFY(me->actions().contains(USERACTION_EDITMYPROFILE));
    QVERIFY(me->doAction(USERACTION_EDITMYPROFILE, nullptr));
    auto* editor = qobject_cast<WUserDetails*>(QApplication::activeModalWidget());
    // The active modal widget may be another window or none; then the first top-level WUserDetails
    // is taken.
    for (QWidget* window : QApplication::topLevelWidgets())
        editor = editor ? editor : qobject_cast<WUserDetails*>(window);
    QVERIFY(editor);
    // Turns null when the dialog is deleted, which is how the test sees that OK closed it. The
    // plain pointer must not be used after that.
    QPointer<WUserDetails> guard = editor;
    // A click on a disabled button does nothing, so the load must have finished before the form is
    // filled in and accepted.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->progress() && editor->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled(), SERVICE_MS);
    // The blanks around the name are dropped on the way: bobby1 reads "Alice Liddell".
    child<QLineEdit>(editor, "fullName")->setText(QStringLiteral(" Alice Liddell "));
    child<QTextEdit>(editor, "description")->setPlainText(QStringLiteral("Down the <b>rabbit</b> hole"));
    child<QCheckBox>(editor, "exDirectory")->setChecked(true);
    auto* tagEditor = editor->findChild<WUserTags*>();
    tagEditor->setTags({QStringLiteral("tea"), QStringLiteral("cards")});

    // The avatar goes up as soon as it is chosen, whatever becomes of the dialog.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("me.png"));
    QImage image(120, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture));
    auto* avatar = editor->findChild<WAvatar*>();
    QVERIFY(avatar);
    QCOMPARE(avatar->object(), me);
    // Taken before the upload, so the wait below detects an increase whatever the starting number
    // is.
    const int version = me->avatarVersion();
    avatar->putNewAvatar(picture);
    QTRY_VERIFY_WITH_TIMEOUT(me->avatarVersion() > version, SERVICE_MS);
    QTRY_VERIFY(avatar->isEnabled());

    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, SERVICE_MS);
    QTRY_VERIFY(guard.isNull());
    // Read while alice is still signed in; bobby1's search needs it.
    const int aliceId = me->id();
    testsupport::signOut();

    // A contact reads the new profile and sees a new avatar.
    QVERIFY(testsupport::signIn(QStringLiteral("bobby1"), PASSWORD));
    KUser* alice = App->network->users()->userFromName(QStringLiteral("alice"));
    QVERIFY(alice);
    QVERIFY(alice->avatarVersion() > 0);
    KCmdSearchUsers search;
    // Connected before the command starts, so its end cannot be missed.
    QSignalSpy done(&search, &KServerCommand::done);
    search.startCmd(aliceId);
    QVERIFY(done.wait(SERVICE_MS));
    QCOMPARE(search.users().size(), 1);
    const _TUserDetails* details = search.users().constFirst();
    QCOMPARE(details->fullName, QStringLiteral("Alice Liddell"));
    QCOMPARE(details->description, QStringLiteral("Down the <b>rabbit</b> hole"));
    QCOMPARE(details->tags, QStringList({QStringLiteral("tea"), QStringLiteral("cards")}));
}

// Typed characters ask the service for tags of other users that begin so.
void tst_ProfileEditor::completionProposesTagsOfOthers()
{
    QVERIFY(testsupport::signIn(QStringLiteral("bobby1"), PASSWORD));
    WUserTags editor({}, nullptr);
    // No pause between the last keystroke and the request.
    editor.setCompletionDelay(0);
    editor.show();
    auto* proposals = editor.findChild<QStringListModel*>();
    QVERIFY(proposals);
    auto* edit = child<QLineEdit>(&editor, "tagEdit");
    QTest::keyClicks(edit, "te");
    QTRY_COMPARE_WITH_TIMEOUT(proposals->stringList(), QStringList{QStringLiteral("tea")}, SERVICE_MS);
    // A new keystroke drops the proposals of the text before it.
    QTest::keyClicks(edit, "x");
    // Checked without waiting: the old proposals must be gone at once, not when the answer for
    // "tex" arrives.
    QVERIFY(proposals->stringList().isEmpty());
}

QUILLMESH_TEST_MAIN(tst_ProfileEditor)
#include "tst_ProfileEditor.moc"
