/*
 * Checks the deletion command in three steps: the question it builds from a selection, the answer
 * it takes from a modal dialog, and the per-object errors it keeps afterwards. Tests get a session
 * model filled from XML records, without a sign-in, and cleanup() deletes it again. Rows name
 * their objects with short words that objects() turns into pointers from the session's user and
 * group lists, so those pointers are valid only within one test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "KCmdDeleteObjects.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserList.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WDialog.h"

using testsupport::xmlElement;

class tst_KCmdDeleteObjects : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { App->network->deleteSessionModel(); }

    void question_data();
    void question();
    void answers_data();
    void answers();
    void objectErrorsAndParameters();

private:
    QList<KObject*> objects(const QString& names) const;
};

// Builds one accepted user, two banned ones and four groups, enough for each wording of the
// question. The flag passed with each record says that its fields are attributes.
void tst_KCmdDeleteObjects::init()
{
    App->network->createSessionModel();
    KUserList* users = App->network->users();
    users->createUserFromXml(xmlElement(QStringLiteral("<accepteduser id='12' name='ann'/>")), true);
    users->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='13' name='bob'/>")), true);
    users->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='14' name='cy'/>")), true);
    // Gives the groups Friends3, Friends4 and Friends5, so a name in a message shows which id was
    // picked.
    for (int id : {3, 4, 5})
        App->network->groups()->createGroupFromXml(
            xmlElement(QStringLiteral("<group id='%1' name='Friends%1'/>").arg(id)), true);
    // The XML parser undoes the escapes, so the group's real name is "<img src=x> A&B". The
    // question has to escape it again.
    App->network->groups()->createGroupFromXml(
        xmlElement(QStringLiteral("<group id='6' name='&lt;img src=x&gt; A&amp;B'/>")), true);
}

// Objects by short names: u12 is user 12, g3 group 3.
QList<KObject*> tst_KCmdDeleteObjects::objects(const QString& names) const
{
    QList<KObject*> list;
    for (const QString& name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first letter picks the list and the rest is the id: "u12" gives user 12, "g3" group
        // 3. Any first letter other than u is looked up among the groups.
        const int id = name.mid(1).toInt();
        if (name.startsWith(QLatin1Char('u')))
            list.append(App->network->users()->userFromId(id));
        else
            list.append(App->network->groups()->groupFromId(id));
    }
    return list;
}

void tst_KCmdDeleteObjects::question_data()
{
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<QString>("decoration");
    const QString sure = QStringLiteral(".<br><br>Are you sure ?");
    QTest::newRow("one group") << "g3" << "You will delete the group <b>Friends3</b>" + sure << "Deletion of a group"
                               << "" << ":/wdialog/error";
    QTest::newRow("a name is text, not markup")
        << "g6" << "You will delete the group <b>&lt;img src=x&gt; A&amp;B</b>" + sure << "Deletion of a group" << ""
        << ":/wdialog/error";
    // In a mixed selection the counts replace the names. User 13 is already blocked but still
    // counts, giving 2 users, and user 12 is not, so the box for banning is offered.
    QTest::newRow("two users, one blocked, three groups")
        << "u12 u13 g3 g4 g5" << "You will delete <b>2 users</b> and <b>3 groups</b>" + sure
        << "Deletion of several users" << "Bann users" << ":/wdialog/error";
    // With only blocked users selected there is nobody left to ban, so the box has no text. The
    // name is stored as "bob" and shown as "Bob".
    QTest::newRow("one blocked user")
        << "u13"
        << "You will delete <b>Bob</b> from your blocked list. If you want this user to be a part of your network "
           "again, you 'll have to invite him again" + sure
        << "Deletion of a blocked user" << "" << ":/wdialog/deleteuser";
    QTest::newRow("one contact") << "u12" << "You will delete the user <b>Ann</b>" + sure << "Deletion of a user"
                                 << "Bann user" << ":/wdialog/deleteuser";
    QTest::newRow("blocked users")
        << "u13 u14"
        << "You will delete 2 users from your blocked list. If you want theses users to be a part of your network "
           "again, you'll have to invite them again" + sure
        << "Deletion of several blocked users" << "" << ":/wdialog/deleteuser";
}

void tst_KCmdDeleteObjects::question()
{
    QFETCH(QString, objects);
    QFETCH(QString, message);
    QFETCH(QString, subtitle);
    QFETCH(QString, checkBox);
    QFETCH(QString, decoration);
    KCmdDeleteObjects command;
    command.addObjects(this->objects(objects));
    KCmdDeleteObjects::Question q;
    QVERIFY(command.question(q));
    QCOMPARE(q.message, message);
    QCOMPARE(q.subtitle, subtitle);
    QCOMPARE(q.checkBoxText, checkBox);
    QCOMPARE(q.decoration, decoration);
}

void tst_KCmdDeleteObjects::answers_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("ban");
    QTest::addColumn<QString>("banishParameter");
    QTest::newRow("yes with the box") << true << true << "YES";
    QTest::newRow("yes without the box") << true << false << "";
    QTest::newRow("no") << false << true << "";
}

// Answers the real dialog from a timer. The command lives on the heap because a refusal makes it
// delete itself, which the guarded pointer lets the test observe.
void tst_KCmdDeleteObjects::answers()
{
    QFETCH(bool, accept);
    QFETCH(bool, ban);
    QFETCH(QString, banishParameter);
    QPointer<KCmdDeleteObjects> command = new KCmdDeleteObjects;
    command->addObjects(objects(QStringLiteral("u12")));
    QString subtitle;
    // Has to be queued before confirm(), which blocks in the dialog's own event loop; the timer
    // fires inside that loop. The locals captured by reference are still alive, as confirm() has
    // not returned yet.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<WDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        subtitle = dialog->subTitle();
        QCheckBox* box = dialog->findChild<QCheckBox*>();
        // The box starts checked, so banning is the default and the row without it has to clear
        // it.
        QVERIFY(box && box->isChecked());
        box->setChecked(ban);
        dialog->buttonBox()->button(accept ? QDialogButtonBox::Yes : QDialogButtonBox::No)->click();
    });
    QCOMPARE(command->confirm(nullptr, true), accept);
    QCOMPARE(subtitle, QStringLiteral("Deletion of a user"));
    // After a refusal the command goes away by itself, possibly only once events are processed,
    // hence the wait. After an acceptance it stays with the caller, who reads its parameters and
    // deletes it.
    if (!accept) {
        QTRY_VERIFY(command.isNull());
        return;
    }
    // An unchecked box leaves the parameter empty; it is not sent as "NO".
    QCOMPARE(command->parameter(QStringLiteral("banish")), banishParameter);
    delete command;

    // Nothing to ask about: accepted without a dialog.
    KCmdDeleteObjects sets;
    QVERIFY(sets.confirm(nullptr, false));
}

void tst_KCmdDeleteObjects::objectErrorsAndParameters()
{
    KCmdDeleteObjects command;
    KUser* ann = App->network->users()->userFromId(12);
    command.addObjects(objects(QStringLiteral("u12 g3")));
    // The expected message must be registered before the call that prints it, and the test fails
    // if it does not come. The second addObject() of ann is reported and leaves the list at 2
    // objects.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: !_objects.contains\\(object\\)"));
    command.addObject(ann);
    QCOMPARE(command.objects().size(), 2);

    // The same error arrives in both record layouts, first as attributes, then as child elements.
    // The later one replaces the earlier, so ann ends with "second" and not with two entries.
    command.updateObjectFromXml(xmlElement(QStringLiteral("<objecterror type='USER' id='12' error='first'/>")), true);
    command.updateObjectFromXml(
        xmlElement(QStringLiteral("<objecterror><type>USER</type><id>12</id><error>second</error></objecterror>")), false);
    // The id "x" belongs to no object of the command, so this record is dropped and the number of
    // errors stays 1.
    command.updateObjectFromXml(xmlElement(QStringLiteral("<objecterror type='GROUP' id='x' error='no match'/>")), true);
    QCOMPARE(command.errors().size(), 1);
    QCOMPARE(command.errors().value(ann), QStringLiteral("second"));

    // A deleted object leaves the command with its error.
    App->network->users()->deleteUser(ann);
    // Of u12 and g3 only the group is left. The command has to follow the deletion by itself, or
    // it would keep a pointer to a user that is gone.
    QCOMPARE(command.objects().size(), 1);
    QVERIFY(command.errors().isEmpty());

    // Clearing ends every object's updating state.
    KGroup* group = App->network->groups()->groupFromId(3);
    group->startUpdating(OBJECTUPDATING_DELETE);
    command.clear();
    QCOMPARE(group->updatingType(), int(OBJECTUPDATING_NONE));
    QVERIFY(command.objects().isEmpty());
}

QUILLMESH_TEST_MAIN(tst_KCmdDeleteObjects)
#include "tst_KCmdDeleteObjects.moc"
