/*
 * Feeds small XML records to the user list and checks how three kinds of user object read them, in
 * both record layouts: fields as attributes (flag true) and fields as child elements (flag false).
 * A session model is made before every test run and deleted after it, so tests can use the same
 * ids again. Most tests create a user from one record, update it from another and compare the
 * stored values, the offered actions or the signals a SignalLog has recorded. The last test looks
 * at a list from inside its removal signals.
 */
#include <QSignalSpy>
#include <QTest>

#include "KActionList.h"
#include "KNetwork.h"
#include "KUserBanned.h"
#include "KUserBannedList.h"
#include "KUserInviteMe.h"
#include "KUserInvited.h"
#include "KUserList.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

// The invited, inviting and blocked users and their lists.
class tst_KUserInvited : public QObject {
    Q_OBJECT
private slots:
    void init() { App->network->createSessionModel(); }
    void cleanup() { App->network->deleteSessionModel(); }

    void messages_data();
    void messages();
    void refusedFlag_data();
    void refusedFlag();
    void refusalSignalsAndActions();
    void actionsAndIcons();
    void subtitle();
    void blockedListSignalsAroundRemoval();

private:
    // The qobject_cast gives null if the record creates another kind of user than User, so the tag
    // in the record has to fit the template argument. The user list keeps the ownership of the
    // returned object.
    template <class User> User* create(const QString& record, bool attributeLayout = true)
    {
        return qobject_cast<User*>(App->network->users()->createUserFromXml(xmlElement(record), attributeLayout));
    }
};

void tst_KUserInvited::messages_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    // Both tags run through the same four rows; the tag in the row name keeps the eight names
    // apart.
    for (const QString tag : {"inviteduser", "invitemeuser"}) {
        QTest::addRow("%s plain, layout 2", qPrintable(tag)) << tag << true << "message='hello'" << "hello";
        QTest::addRow("%s plain, layout 1", qPrintable(tag)) << tag << false << "<message>hello</message>" << "hello";
        // The marker is expected back exactly as it came: reading the record does not translate
        // it.
        QTest::addRow("%s e-mail marker", qPrintable(tag))
            << tag << true << "message='__LOCALIZED__:INVITEBYEMAIL'" << "__LOCALIZED__:INVITEBYEMAIL";
        QTest::addRow("%s missing, layout 1", qPrintable(tag)) << tag << false << "" << "";
    }
}

void tst_KUserInvited::messages()
{
    QFETCH(QString, tag);
    QFETCH(bool, attributeLayout);
    QFETCH(QString, field);
    QFETCH(QString, message);
    // For inviteduser this gives <inviteduser id='4' message='hello'/> in layout 2 and
    // <inviteduser><id>4</id><message>hello</message></inviteduser> in layout 1. The two-argument
    // arg() fills both places in one pass, so text inside the field is not taken for a
    // placeholder.
    const QString record = attributeLayout ? QStringLiteral("<%1 id='4' %2/>").arg(tag, field)
                                           : QStringLiteral("<%1><id>4</id>%2</%1>").arg(tag, field);
    // Created without a message and before the log is attached, so that the update below is the
    // change under test and no creation signal is recorded.
    KUser* user = App->network->users()->createUserFromXml(xmlElement(QStringLiteral("<%1 id='4'/>").arg(tag)), true);
    testsupport::SignalLog log;
    log.watch(user, QStringLiteral("u"));
    user->updateFromXml(xmlElement(record), attributeLayout);
    // An empty message equals what the new user already has, so that row expects no signal at all.
    QCOMPARE(log.take(), message.isEmpty() ? QStringList() : QStringList({"u:modified", "u:messageModified"}));
    // The static_cast relies on the tag: it decided which class was created above.
    const QString stored = tag == QLatin1String("inviteduser") ? static_cast<KUserInvited*>(user)->message()
                                                               : static_cast<KUserInviteMe*>(user)->message();
    QCOMPARE(stored, message);

    // The same record again changes nothing.
    user->updateFromXml(xmlElement(record), attributeLayout);
    QCOMPARE(log.take(), QStringList());
}

void tst_KUserInvited::refusedFlag_data()
{
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("refused");
    // Any number but zero counts as refused here, and text that is no number counts as zero. A
    // missing field differs by layout: without the attribute the flag goes back to false, without
    // the child element it is still true after the update.
    QTest::newRow("2, layout 2") << true << "refused='2'" << true;
    QTest::newRow("not a number, layout 2") << true << "refused='yes'" << false;
    QTest::newRow("missing, layout 2") << true << "" << false;
    QTest::newRow("1, layout 1") << false << "<refused>1</refused>" << true;
    QTest::newRow("0, layout 1") << false << "<refused>0</refused>" << false;
    QTest::newRow("missing, layout 1") << false << "" << true;
}

void tst_KUserInvited::refusedFlag()
{
    QFETCH(bool, attributeLayout);
    QFETCH(QString, field);
    QFETCH(bool, refused);
    // Starting from a refused invitation makes the rows that expect false meaningful: the update
    // has to clear a flag that was set.
    auto* user = create<KUserInvited>(QStringLiteral("<inviteduser id='4' refused='1'/>"));
    QVERIFY(user->isRefused());
    const QString record = attributeLayout ? QStringLiteral("<inviteduser id='4' %1/>").arg(field)
                                           : QStringLiteral("<inviteduser><id>4</id>%1</inviteduser>").arg(field);
    user->updateFromXml(xmlElement(record), attributeLayout);
    QCOMPARE(user->isRefused(), refused);
}

void tst_KUserInvited::refusalSignalsAndActions()
{
    auto* user = create<KUserInvited>(QStringLiteral("<inviteduser id='4'/>"));
    QCOMPARE(user->actions(), QList<int>({USERACTION_MODIFYINVITATION, USERACTION_CANCELINVITATION}));
    testsupport::SignalLog log;
    log.watch(user, QStringLiteral("u"));
    // The record has no id; none is needed, since the object is updated directly and not looked up
    // in the list.
    user->updateFromXml(xmlElement(QStringLiteral("<inviteduser><refused>1</refused></inviteduser>")), false);
    QCOMPARE(log.take(), QStringList({"u:actionsChanged", "u:modified"}));
    // A refusal exchanges the first action, modifying for inviting again, while cancelling stays
    // available. This is why actionsChanged is expected along with modified.
    QCOMPARE(user->actions(), QList<int>({USERACTION_REINVITEUSER, USERACTION_CANCELINVITATION}));
}

void tst_KUserInvited::actionsAndIcons()
{
    // Gender and refusal are both set because the expected icon below depends on both; the other
    // two users have no gender and are compared with the unknown one.
    auto* invited = create<KUserInvited>(QStringLiteral("<inviteduser id='1' gender='F' refused='1'/>"));
    auto* inviteMe = create<KUserInviteMe>(QStringLiteral("<invitemeuser id='2'/>"));
    auto* banned = create<KUserBanned>(QStringLiteral("<banneduser id='3'/>"));
    QCOMPARE(inviteMe->actions(), QList<int>({USERACTION_ACCEPTINVITATION, USERACTION_REFUSEINVITATION}));
    QCOMPARE(banned->actions(), QList<int>({USERACTION_CANCELBANISHMENT}));
    QVERIFY(banned->canRename());
    QVERIFY(!inviteMe->canRename());
    QVERIFY(!invited->canRename());
    // An action that this kind of user does not offer is turned down with false.
    QVERIFY(!banned->doAction(USERACTION_ACCEPTINVITATION, nullptr));

    // QIcon has no comparison by content, so both icons are drawn at the same size and their
    // pixels compared.
    const auto sameIcon = [](const QIcon& a, const QIcon& b) {
        return a.pixmap(24, 16).toImage() == b.pixmap(24, 16).toImage();
    };
    QVERIFY(sameIcon(invited->icon(), KUser::iconForUser(KUser::ICON_REFUSED, KUser::PRESENCE_UNCONNECTED, USERGENDER_FEMALE)));
    QVERIFY(sameIcon(inviteMe->icon(), KUser::iconForUser(KUser::ICON_INVITEME, KUser::PRESENCE_UNCONNECTED, USERGENDER_UNKNOWN)));
    QVERIFY(sameIcon(banned->icon(), KUser::iconForUser(KUser::ICON_BANNED, KUser::PRESENCE_UNCONNECTED, USERGENDER_UNKNOWN)));
    // Guards the three checks above: if no icon could be drawn, the empty images would all be
    // equal and those checks would pass without proving anything.
    QVERIFY(!sameIcon(invited->icon(), banned->icon()));

    // While a deletion is running, none of the three kinds offers an action, so no second command
    // can be started from them.
    for (KUser* user : QList<KUser*>{invited, inviteMe, banned}) {
        user->startUpdating(OBJECTUPDATING_DELETE);
        QVERIFY(user->actions().isEmpty());
    }
}

void tst_KUserInvited::subtitle()
{
    // Dates are counted from the current day, because the text depends on the distance to it:
    // today, a weekday name for three days back, a short date for thirty days back.
    auto* user = create<KUserInvited>(
        QStringLiteral("<inviteduser id='1' creationdate='%1'/>").arg(QDate::currentDate().toString(Qt::ISODate)));
    QCOMPARE(user->subtitleText(), QStringLiteral("Invited on today"));
    user->updateFromXml(xmlElement(QStringLiteral("<inviteduser id='1'/>")), true);
    // In the attribute layout a missing creationdate wipes the earlier date instead of keeping it.
    QCOMPARE(user->subtitleText(), QStringLiteral("Invited on undefined date"));
    const QDate old = QDate::currentDate().addDays(-30);
    user->updateFromXml(xmlElement(QStringLiteral("<inviteduser id='1' creationdate='%1'/>").arg(old.toString(Qt::ISODate))), true);
    QCOMPARE(user->subtitleText(), QStringLiteral("Invited on the %1").arg(QLocale().toString(old, QLocale::ShortFormat).toLower()));
    const QDate threeDaysBack = QDate::currentDate().addDays(-3);
    user->updateFromXml(
        xmlElement(QStringLiteral("<inviteduser id='1' creationdate='%1'/>").arg(threeDaysBack.toString(Qt::ISODate))), true);
    // The weekday is taken from the English locale and the short date above from the default one.
    // If today is a Thursday, three days back gives "Invited on monday".
    QCOMPARE(user->subtitleText(), QStringLiteral("Invited on ") + QLocale(QLocale::English).dayName(threeDaysBack.dayOfWeek()).toLower());
}

void tst_KUserInvited::blockedListSignalsAroundRemoval()
{
    KUserBannedList* list = App->network->users()->bannedList();
    auto* user = create<KUserBanned>(QStringLiteral("<banneduser id='1'/>"));
    // Holds the list's size as a listener sees it in each signal: 1 while the user is still in the
    // list, 0 once it has left.
    QList<int> sizesSeen;
    connect(list, &KUserKindList::userAboutToBeRemoved, this, [&] { sizesSeen.append(int(list->users().size())); });
    connect(list, &KUserKindList::userRemovedFromList, this, [&] { sizesSeen.append(int(list->users().size())); });
    // A QPointer turns null when its object is deleted, which shows that leaving the list does not
    // delete the user.
    QPointer<KUserBanned> alive = user;
    list->removeUser(user);
    QCOMPARE(sizesSeen, QList<int>({1, 0}));
    QVERIFY(!alive.isNull());

    // The user list still owns it; giving it back keeps the teardown quiet.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: users.contains\\(user\\)"));
    // The user has already left the banned list, so its deletion raises the message announced
    // above. The announcement has to come before the call, and the test fails if the message does
    // not appear.
    App->network->users()->deleteUser(user);
}

QUILLMESH_TEST_MAIN(tst_KUserInvited)
#include "tst_KUserInvited.moc"
