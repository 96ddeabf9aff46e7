/*
 * Drives the group editor, the group chooser and the group check list as a user would, and
 * compares what they show with the client's own group list. One signed-in session serves the whole
 * run, and the four groups made before it are the common ground of the tests. Groups made by one
 * test stay for the next, and Qt Test runs the slots in the order they are declared, so a test may
 * find more groups than the first four. Changes go from the editor to the service and come back
 * into the list, which is why the checks after them wait.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "DialogSupport.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WError.h"
#include "views/WGroupComboBox.h"
#include "views/WGroupEdit.h"
#include "views/WGroupList.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// The longest wait for an answer of the service. The waiting checks go on as soon as their
// condition holds, so a large value costs time only on failure.
constexpr int SERVICE_MS = 20000;

KGroup* groupNamed(const QString& name)
{
    return App->network->groups()->groupFromName(name);
}

QLineEdit* field(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}

// The visible texts from top to bottom, so that comparing them also checks their order.
QStringList entries(const WGroupComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}
} // namespace

// The group views against a session of the stand-in service: the editor creates and changes
// groups, the chooser lists them by name, the check list follows them.
class tst_GroupViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void editorRefusesBeforeSending_data();
    void editorRefusesBeforeSending();
    void createThenEdit();
    void chooserSortsWithoutCaseOrAccents();
    void checkListFollowsTheGroups();

private:
    testsupport::StandInService _service;
};

void tst_GroupViews::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    // Added out of order, with mixed case and an accent, for the sorting test. The names are read
    // as UTF-8, because Latin-1 would turn the É into two characters.
    for (const char* name : {"work", "Écoles", "Friends", "family"})
        QVERIFY(_service.addGroup(QStringLiteral("alice"), QString::fromUtf8(name)));
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
}

void tst_GroupViews::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_GroupViews::cleanup()
{
    testsupport::deleteDialogs();
}

void tst_GroupViews::editorRefusesBeforeSending_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("tab");
    // Two blanks count as no name, and " Friends " further down clashes with "Friends", so both
    // rows rely on the editor trimming the name before it judges it. The last row has an
    // acceptable name, which leaves the pass to be refused, and expects the editor to turn to tab
    // 1, where the pass is.
    QTest::newRow("empty name") << "  " << "" << "Invalid name" << 0;
    QTest::newRow("forbidden character") << "a/b" << "" << "Invalid name" << 0;
    QTest::newRow("name of another group") << " Friends " << "" << "Invalid name" << 0;
    QTest::newRow("blank in the pass") << "Sports" << "we come" << "Invalid password" << 1;
}

void tst_GroupViews::editorRefusesBeforeSending()
{
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, title);
    QFETCH(int, tab);
    // Compared with the count at the end, to show that the refusal made no group.
    const int before = int(App->network->groups()->list().size());
    WGroupEdit* editor = WGroupEdit::createGroup(nullptr);
    QCOMPARE(editor->title(), QStringLiteral("New category"));
    field(editor, "name")->setText(name);
    field(editor, "pass")->setText(pass);
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Checked straight after the click without waiting: the refusal has to come from the editor
    // itself and not from an answer of the service.
    QCOMPARE(editor->findChildren<WError*>().size(), 1);
    QStringList texts;
    // The texts of the balloon's labels are joined, so the check does not depend on which label
    // carries the title.
    for (QLabel* label : editor->findChildren<WError*>().constFirst()->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY2(texts.join(u'|').contains(title), qPrintable(texts.join(u'|')));
    QCOMPARE(editor->currentIndex(), tab);
    QVERIFY(!editor->progress());
    QCOMPARE(int(App->network->groups()->list().size()), before);
}

void tst_GroupViews::createThenEdit()
{
    // The editor deletes itself once the service has accepted the group, and the guarded pointer
    // then turns null. The test reads that as the end of the operation.
    QPointer<WGroupEdit> editor = WGroupEdit::createGroup(nullptr);
    // Connected before the click, so that the signal cannot be missed.
    QSignalSpy created(editor.data(), &WGroupEdit::groupCreated);
    field(editor, "name")->setText(QStringLiteral("  Sports "));
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(created.size(), 1, SERVICE_MS);
    auto* sports = created.constFirst().constFirst().value<KGroup*>();
    QVERIFY(sports);
    // The signal has to hand over the very object in the client's list, found under the trimmed
    // name: "  Sports " has become "Sports".
    QCOMPARE(sports, groupNamed(QStringLiteral("Sports")));
    QTRY_VERIFY(editor.isNull());

    // The pass is set, then the name changed; the editor shows the group as it stands.
    editor = WGroupEdit::editGroup(sports, nullptr);
    QCOMPARE(editor->title(), QStringLiteral("Category: Sports"));
    QSignalSpy edited(editor.data(), &WGroupEdit::groupCreated);
    field(editor, "name")->setText(QStringLiteral("Sport club"));
    field(editor, "pass")->setText(QStringLiteral("welcome"));
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), SERVICE_MS);
    // Changing a group must not announce a new one. The spy keeps its count after the editor is
    // gone, so it can still be read here.
    QCOMPARE(edited.size(), 0);
    // The name is changed last, so once it has arrived the pass is already there and the next line
    // need not wait.
    QTRY_COMPARE(sports->name(), QStringLiteral("Sport club"));
    QCOMPARE(sports->password(), QStringLiteral("welcome"));

    // An empty pass takes the pass away.
    editor = WGroupEdit::editGroup(sports, nullptr);
    QCOMPARE(field(editor, "pass")->text(), QStringLiteral("welcome"));
    field(editor, "pass")->clear();
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), SERVICE_MS);
    // A null QString equals an empty one, so this holds for either form of no pass.
    QTRY_COMPARE(sports->password(), QString());
}

void tst_GroupViews::chooserSortsWithoutCaseOrAccents()
{
    WGroupComboBox box(nullptr);
    const QStringList made = {QStringLiteral("work"), QString::fromUtf8("Écoles"), QStringLiteral("Friends"), QStringLiteral("family")};
    QStringList names = entries(box);
    // Leaves the four groups of initTestCase() in the order shown. Other entries, such as the
    // "Sport club" that createThenEdit() leaves behind, would upset the comparison.
    names.removeIf([&made](const QString& name) { return !made.contains(name); });
    // É sorts as e, and F like f: ecoles, family, friends, work. By plain character codes the
    // order would be Friends, family, work, Écoles.
    QCOMPARE(names, QStringList({QString::fromUtf8("Écoles"), QStringLiteral("family"), QStringLiteral("Friends"), QStringLiteral("work")}));
    const int id = groupNamed(QStringLiteral("work"))->id();
    QCOMPARE(box.itemData(box.indexOfGroup(id)).toInt(), id);
}

void tst_GroupViews::checkListFollowsTheGroups()
{
    WGroupList list(QString(), nullptr);
    QVERIFY(list.isAllChecked());
    QVERIFY(list.isMeChecked());
    // A new list starts with every group checked, which gives the steps below something to take
    // away.
    QCOMPARE(list.checkedGroups().size(), App->network->groups()->list().size());

    const int work = groupNamed(QStringLiteral("work"))->id();
    list.searchGroup(work)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!list.isAllChecked());
    // The top entry sums up those below it: with one group unchecked and others still checked, it
    // shows the partial state.
    QCOMPARE(list.tree()->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
    QVERIFY(!list.checkedGroups().contains(work));

    // The given ids replace the earlier choice and are not added to it, so an empty list unchecks
    // the remaining groups and the user's own entry as well.
    list.checkGroups(QList<int>());
    QVERIFY(list.checkedGroups().isEmpty());
    QVERIFY(!list.isMeChecked());
    list.checkGroups(QList<int>{work});
    QCOMPARE(list.checkedGroups(), QList<int>{work});

    // A group made meanwhile comes in unchecked; a deleted one goes.
    WGroupEdit* editor = WGroupEdit::createGroup(nullptr);
    QSignalSpy created(editor, &WGroupEdit::groupCreated);
    field(editor, "name")->setText(QStringLiteral("Neighbours"));
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(created.size(), 1, SERVICE_MS);
    KGroup* neighbours = created.constFirst().constFirst().value<KGroup*>();
    // Taken while the group exists. After removeGroup() the test goes by the id and no longer
    // touches the pointer.
    const int id = neighbours->id();
    QTRY_VERIFY(list.searchGroup(id));
    QCOMPARE(list.searchGroup(id)->checkState(0), Qt::Unchecked);
    App->network->groups()->removeGroup(neighbours);
    // No wait here: the list has to drop the entry during removeGroup() itself.
    QVERIFY(!list.searchGroup(id));

    list.setEnabled(true);
    // Selects an entry first, so that disabling the list has a selection to clear.
    list.tree()->setCurrentItem(list.searchGroup(work));
    QVERIFY(!list.tree()->selectedItems().isEmpty());
    list.setEnabled(false);
    QVERIFY(list.tree()->selectedItems().isEmpty());
}

QUILLMESH_TEST_MAIN(tst_GroupViews)
#include "tst_GroupViews.moc"
