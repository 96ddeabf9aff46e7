/*
 * Checks the naming and password rules of groups, the action ids a group offers and the validator
 * used when a group or user is renamed. Before each test init builds a session model with the
 * default group (id 0), group 5 "Friends" and accepted user 12 "bob", and cleanup deletes it, so
 * no test sees another's changes. The data tables refer to these objects by id, and the answers
 * are compared with the texts held in the constants at the top.
 */
#include <QLineEdit>
#include <QTest>

#include "KActionList.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KObjectValidator.h"
#include "KUser.h"
#include "KUserList.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

namespace {
// Answers are compared word for word with these texts, so rewording a message in KGroup means
// changing it here too.
const QString USED = QStringLiteral("This name is already used");
const QString LENGTH = QStringLiteral("The name should have between 1 and 32 chars.\nYou can't use #/+&\\.");
const QString PASSWORD_ERROR = QStringLiteral(
    "The password must have between 1 and 16 characters. It can only contains letters, digits or the following "
    "characters: -.*_");
} // namespace

// Group name and password rules, the actions a group offers, and the rename validator.
class tst_KGroup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { App->network->deleteSessionModel(); }

    void validateName_data();
    void validateName();
    void validatePassword_data();
    void validatePassword();
    void actions();
    void renameValidator_data();
    void renameValidator();
    void validatorErrorTexts();
};

void tst_KGroup::init()
{
    // The session model comes first, as the group and user lists filled below are fetched from the
    // network after it.
    App->network->createSessionModel();
    App->network->groups()->createDefaultGroup();
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='5' name='Friends'/>")), true);
    App->network->users()->createUserFromXml(xmlElement(QStringLiteral("<accepteduser id='12' name='bob'/>")), true);
}

void tst_KGroup::validateName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("groupId"); // -1: a new group
    QTest::addColumn<QString>("answer");
    // Differs from "Friends" of group 5 in case alone, which is enough to count as taken.
    QTest::newRow("another group's name in other case") << "fRIENDS" << -1 << USED;
    // Group 5 is itself the group being named, so its own name is no clash.
    QTest::newRow("its own name") << "Friends" << 5 << "";
    // No group is called Family; the space in front alone gets the "already used" answer.
    QTest::newRow("leading space") << " Family" << -1 << USED;
    // This row and the next pin the upper bound: 33 characters are refused, 32 pass.
    QTest::newRow("33 characters") << QString(33, u'a') << -1 << LENGTH;
    QTest::newRow("32 characters") << QString(32, u'a') << -1 << "";
    QTest::newRow("number sign") << "a#b" << -1 << LENGTH;
    // The literal holds three characters, one of them a single backslash, and an existing group is
    // held to the same rule as a new one.
    QTest::newRow("backslash") << "a\\b" << 5 << LENGTH;
    QTest::newRow("empty for a new group") << "" << -1 << LENGTH;
    // The default group may have an empty name, where a new group may not.
    QTest::newRow("empty for group 0") << "" << 0 << "";
}

void tst_KGroup::validateName()
{
    QFETCH(QString, name);
    QFETCH(int, groupId);
    QFETCH(QString, answer);
    // No group has the id -1, so those rows hand over a null group, which stands for one not made
    // yet.
    QCOMPARE(KGroup::validateName(name, App->network->groups()->groupFromId(groupId)), answer);
}

void tst_KGroup::validatePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("number sign") << "ab#c" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("17 characters") << QString(17, u'a') << false;
    // A letter to Unicode, yet refused: only ASCII letters count.
    QTest::newRow("non-ASCII letter") << QStringLiteral("caf\u00e9") << false;
    // Eight characters, with each of the four allowed signs among them, taken twice: 16, the
    // longest accepted length.
    QTest::newRow("allowed characters, 16 long") << "aZ09_.*-aZ09_.*-" << true;
    QTest::newRow("one character") << "x" << true;
}

void tst_KGroup::validatePassword()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // QString compares a null string equal to an empty one, so an accepted password may answer
    // with either.
    QCOMPARE(KGroup::validatePassword(password), accepted ? QString() : PASSWORD_ERROR);
}

void tst_KGroup::actions()
{
    KGroup* group = App->network->groups()->groupFromId(5);
    // The default group cannot be deleted, so it lacks the third action that group 5 has.
    QCOMPARE(App->network->groups()->groupFromId(0)->actions(), QList<int>({GROUPACTION_INVITEUSER, GROUPACTION_EDITGROUP}));
    QCOMPARE(group->actions(), QList<int>({GROUPACTION_INVITEUSER, GROUPACTION_EDITGROUP, GROUPACTION_DELETEGROUP}));
    // While a rename is under way the group offers no action at all; endUpdating closes what
    // startUpdating opened.
    group->startUpdating(OBJECTUPDATING_RENAME);
    QCOMPARE(group->actions(), QList<int>());
    group->endUpdating();
}

void tst_KGroup::renameValidator_data()
{
    QTest::addColumn<int>("groupId"); // 0 renames user 12
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    QTest::newRow("user, empty") << 0 << "" << int(QValidator::Acceptable);
    QTest::newRow("user, number sign") << 0 << "#" << int(QValidator::Invalid);
    // Empty is Intermediate for a group but Acceptable for a user.
    QTest::newRow("group, empty") << 5 << "" << int(QValidator::Intermediate);
    QTest::newRow("group, plus") << 5 << "a+" << int(QValidator::Invalid);
    // Too long is Intermediate, not Invalid: a QLineEdit refuses Invalid input as it is typed, but
    // lets Intermediate text stand without accepting it on Return.
    QTest::newRow("group, too long") << 5 << QString(33, u'x') << int(QValidator::Intermediate);
    QTest::newRow("group, default group's name") << 5 << "Default group" << int(QValidator::Intermediate);
    QTest::newRow("group, fine") << 5 << "Family" << int(QValidator::Acceptable);
}

void tst_KGroup::renameValidator()
{
    QFETCH(int, groupId);
    QFETCH(QString, input);
    QFETCH(int, state);
    // The cast gives both branches of the conditional one type, as KGroup and KUser pointers do
    // not convert to each other.
    KObject* object = groupId ? static_cast<KObject*>(App->network->groups()->groupFromId(groupId))
                              : App->network->users()->userFromId(12);
    // Declared before the validator so that it outlives it.
    QLineEdit edit;
    KObjectValidator validator(object, &edit);
    int pos = 0;
    QCOMPARE(int(validator.validate(input, pos)), state);
}

void tst_KGroup::validatorErrorTexts()
{
    QLineEdit edit;
    KObjectValidator group(App->network->groups()->groupFromId(5), &edit);
    KObjectValidator user(App->network->users()->userFromId(12), &edit);
    QCOMPARE(group.errorString(QValidator::Invalid), QStringLiteral("The name cannot contain these characters: #/+&\\"));
    // A surname may hold a plus sign, which a group name may not, so the two lists differ.
    QCOMPARE(user.errorString(QValidator::Invalid), QStringLiteral("The surname cannot contain these characters: #/&\\"));
    // Matches "Default group" once the outer spaces and the case are ignored.
    edit.setText(QStringLiteral("  default GROUP "));
    QCOMPARE(group.errorString(QValidator::Acceptable), USED);
    // Without a line edit to read from, the validator has no text to give, even for Invalid.
    QObject notAnEditor;
    KObjectValidator detached(App->network->groups()->groupFromId(5), &notAnEditor);
    QCOMPARE(detached.errorString(QValidator::Invalid), QString());
}

QUILLMESH_TEST_MAIN(tst_KGroup)
#include "tst_KGroup.moc"
