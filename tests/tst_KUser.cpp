/*
 * Checks how a user object is filled from XML records, which signals its changes send and in what
 * order, and what names, icons and pictures it hands out. Records go in through the session's user
 * list or through updateFromXml(), both with a flag that picks one of two layouts: fields as
 * attributes, or fields as child elements. Tests that care about signals attach a log or spy after
 * the user is made, so only the later change is recorded. The icon and avatar tests also look into
 * the static caches of KUser and compare pixels.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KGroup.h"
#include "KGroupList.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

class tst_KUser : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so every row
    // gets its own session and can make user 5 again.
    void init() { App->network->createSessionModel(); }
    void cleanup() { App->network->deleteSessionModel(); }

    // Qt Test pairs a slot with its data by name: X_data() fills the rows, then X() runs once per
    // row. Renaming one without the other breaks the pair.
    void readsEveryFieldInBothLayouts_data();
    void readsEveryFieldInBothLayouts();
    void missingFieldsByLayout_data();
    void missingFieldsByLayout();
    void gender_data();
    void gender();
    void genderChangeSignalOrder();
    void groupMemberships();
    void unknownGroupWithoutDefaultGroup();
    void community();
    void displayName();
    void validateSurname_data();
    void validateSurname();
    void composedIcons();
    void avatars();
    void avatarFromTheDiskCache();

private:
    // True means the fields are attributes of the record, false that they are child elements. The
    // user is made through the session's user list, so tests don't delete the pointer themselves;
    // avatars() removes its user with deleteUser().
    KUser* create(const QString& record, bool attributeLayout = true)
    {
        return App->network->users()->createUserFromXml(xmlElement(record), attributeLayout);
    }
    // Call this before making a user whose record names these groups. One arg() call fills both %1
    // marks, so id 3 becomes a group named g3.
    void makeGroups(const QList<int>& ids)
    {
        for (int id : ids)
            App->network->groups()->createGroupFromXml(
                xmlElement(QStringLiteral("<group id='%1' name='g%1'/>").arg(id)), true);
    }
    // Keeps the order of user->groups(), so comparing with a list checks the order as well as the
    // membership.
    static QList<int> groupIds(KUser* user)
    {
        QList<int> ids;
        for (KGroup* group : user->groups())
            ids.append(group->id());
        return ids;
    }
};

void tst_KUser::readsEveryFieldInBothLayouts_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("attributeLayout");
    // Even in this layout the community is a child element, with its own fields as attributes. The
    // colour 'nope' is no colour name and stands for unreadable input.
    QTest::newRow("layout 2") << "<banneduser id='5' name='ABC_def' surname='Al' creationdate='2020-02-03' gender='F'"
                                 " comments='note' lastconnection='2024-05-06' avatar='4'>"
                                 "<community name='Blue' textcolor='#102030' enabledcolor='red' disabledcolor='nope'/>"
                                 "</banneduser>"
                              << true;
    // The same values as in the row above, each in its own element, so one test body can check
    // both rows.
    QTest::newRow("layout 1") << "<banneduser><id>5</id><name>ABC_def</name><surname>Al</surname>"
                                 "<creationdate>2020-02-03</creationdate><gender>F</gender><comments>note</comments>"
                                 "<community><name>Blue</name><textcolor>#102030</textcolor>"
                                 "<enabledcolor>red</enabledcolor><disabledcolor>nope</disabledcolor></community>"
                                 "<lastconnection>2024-05-06</lastconnection><avatar>4</avatar></banneduser>"
                              << false;
}

void tst_KUser::readsEveryFieldInBothLayouts()
{
    QFETCH(QString, record);
    QFETCH(bool, attributeLayout);
    KUser* user = create(record, attributeLayout);
    QVERIFY(user);
    QCOMPARE(user->id(), 5);
    QCOMPARE(user->name(), QStringLiteral("ABC_def"));
    QCOMPARE(user->surname(), QStringLiteral("Al"));
    QCOMPARE(user->creationDate(), QDate(2020, 2, 3));
    QCOMPARE(user->gender(), USERGENDER_FEMALE);
    QCOMPARE(user->comments(), QStringLiteral("note"));
    QCOMPARE(user->lastConnectionDate(), QDate(2024, 5, 6));
    QCOMPARE(user->avatarVersion(), 4);
    QCOMPARE(user->communityName(), QStringLiteral("Blue"));
    QCOMPARE(user->communityTextColor(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(user->communityEnabledColor(), QColor(Qt::red));
    // The unreadable 'nope' must end as an invalid colour and must not stop the other fields from
    // being read.
    QVERIFY(!user->communityDisabledColor().isValid());
    QCOMPARE(user->type(), OBJECTTYPE_USER);
    // The records say that the user is banned only through their element name, banneduser.
    QCOMPARE(user->userType(), USERTYPE_BANNED);
}

void tst_KUser::missingFieldsByLayout_data()
{
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QStringList>("signalOrder");
    QTest::addColumn<QString>("surname");
    // An absent attribute counts as an empty value here. Surname, creation date, gender, comments
    // and last connection are blanked, which matches the five modified signals. The name is the
    // same as before and sends nothing. Losing the gender also changes the default picture, hence
    // avatarDataChanged.
    QTest::newRow("layout 2 blanks every missing field")
        << true << "<banneduser id='5' name='bob'/>"
        << QStringList({"u:surnameChanged", "u:modified", "u:modified", "u:modified", "u:genderChanged",
               "u:avatarDataChanged", "u:commentsChanged", "u:modified", "u:modified"})
        << QString();
    // An absent element means no change in this layout, so the same short record sends no signal
    // and the surname stays Bobby.
    QTest::newRow("layout 1 keeps every missing field")
        << false << "<banneduser><id>5</id><name>bob</name></banneduser>" << QStringList() << "Bobby";
}

void tst_KUser::missingFieldsByLayout()
{
    QFETCH(bool, attributeLayout);
    QFETCH(QString, update);
    QFETCH(QStringList, signalOrder);
    QFETCH(QString, surname);
    // The starting user is made in the attribute layout for both rows; the row's flag applies only
    // to the update.
    KUser* user = create(QStringLiteral("<banneduser id='5' name='bob' surname='Bobby' creationdate='2020-01-01'"
                                        " gender='M' comments='c' lastconnection='2021-01-01'/>"));
    testsupport::SignalLog log;
    log.watch(user, QStringLiteral("u"));
    user->updateFromXml(xmlElement(update), attributeLayout);
    QCOMPARE(log.take(), signalOrder);
    QCOMPARE(user->surname(), surname);
    // The flag doubles as the expected result: the date is gone after the attribute update and
    // kept after the element one.
    QCOMPARE(user->creationDate().isNull(), attributeLayout);
}

// Only the exact capital letters M and F are read as a gender. Other case, empty text and whole
// words all give -1.
void tst_KUser::gender_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("gender");
    QTest::newRow("M") << "M" << 0;
    QTest::newRow("F") << "F" << 1;
    QTest::newRow("lower-case m") << "m" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("word") << "Male" << -1;
}

void tst_KUser::gender()
{
    QFETCH(QString, text);
    QFETCH(int, gender);
    KUser* user = create(QStringLiteral("<banneduser id='5' gender='%1'/>").arg(text));
    QCOMPARE(int(user->gender()), gender);
}

void tst_KUser::genderChangeSignalOrder()
{
    // The user starts with avatar version 2, which counts as a picture of his own.
    KUser* user = create(QStringLiteral("<banneduser><id>5</id><avatar>2</avatar></banneduser>"), false);
    QSignalSpy genders(user, &KUser::genderChanged);
    testsupport::SignalLog log;
    log.watch(user, QStringLiteral("u"));

    // The default picture depends on the gender, a picture of the user's own does not.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser><gender>F</gender></banneduser>")), false);
    // The record has no avatar element, so version 2 stays and the gender change sends no
    // avatarDataChanged.
    QCOMPARE(log.take(), QStringList({"u:modified", "u:genderChanged"}));
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser><avatar>0</avatar><gender>M</gender></banneduser>")), false);
    // The avatar drops to version 0 first, which sends the first three signals. With no picture of
    // his own left, the gender change that follows sends avatarDataChanged too.
    QCOMPARE(log.take(), QStringList({"u:avatarVersionChanged", "u:modified", "u:avatarDataChanged", "u:modified",
                             "u:genderChanged", "u:avatarDataChanged"}));
    QCOMPARE(genders.size(), 2);
    // The signal carries the new gender as its argument; index 1 is the second emission, from F to
    // M.
    QCOMPARE(genders.at(1).at(0).value<EUserGender>(), USERGENDER_MALE);
}

void tst_KUser::groupMemberships()
{
    // Group 0 is the default group, needed by the last step of this test.
    makeGroups({0, 3, 5, 7});
    KUser* user = create(QStringLiteral("<banneduser id='5'><group>3</group><group>7</group></banneduser>"));
    QCOMPARE(groupIds(user), QList<int>({3, 7}));

    QSignalSpy modified(user, &KObject::modified);
    // The groups in a record replace the old set: 3 stays, 7 is left and 5 is joined, all
    // announced by a single modified signal.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser><group>3</group><group>5</group></banneduser>")), false);
    QCOMPARE(groupIds(user), QList<int>({3, 5}));
    QCOMPARE(modified.size(), 1);
    // Membership is held on both sides, so the groups' own user lists must follow as well.
    QVERIFY(App->network->groups()->groupFromId(5)->users().contains(user));
    QVERIFY(!App->network->groups()->groupFromId(7)->users().contains(user));

    // A record without group elements leaves the memberships alone in this layout.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser><name>x</name></banneduser>")), false);
    QCOMPARE(groupIds(user), QList<int>({3, 5}));

    // Neither an unknown id nor text that is no number names an existing group. The user ends in
    // group 0, listed once although two entries failed.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser><group>99</group><group>junk</group></banneduser>")), false);
    QCOMPARE(groupIds(user), QList<int>({0}));
}

void tst_KUser::unknownGroupWithoutDefaultGroup()
{
    makeGroups({3});
    KUser* user = create(QStringLiteral("<banneduser id='5'><group>3</group></banneduser>"));
    // The expected message must be announced before the call that logs it; the test fails if it
    // never comes.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("names group 99 and there is no default group"));
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser id='5'><group>99</group></banneduser>")), true);
    // With no group 0 to fall back on, the user is left in no group at all, and group 3 still
    // loses him.
    QCOMPARE(groupIds(user), QList<int>());
    QVERIFY(App->network->groups()->groupFromId(3)->users().isEmpty());
}

void tst_KUser::community()
{
    KUser* user = create(QStringLiteral("<banneduser id='5'/>"));
    testsupport::SignalLog log;
    log.watch(user, QStringLiteral("u"));
    user->setCommunity(QStringLiteral("c"), Qt::black, Qt::white, Qt::gray);
    user->setCommunity(QStringLiteral("c"), Qt::black, Qt::white, Qt::gray);
    // Two calls, one pair of signals: the second call repeats the same values and must stay
    // silent.
    QCOMPARE(log.take(), QStringList({"u:modified", "u:communityChanged"}));
    // Only the last colour differs, which is enough to count as a change.
    user->setCommunity(QStringLiteral("c"), Qt::black, Qt::white, Qt::darkGray);
    QCOMPARE(log.take(), QStringList({"u:modified", "u:communityChanged"}));
    QCOMPARE(user->communityDisabledColor(), QColor(Qt::darkGray));
}

void tst_KUser::displayName()
{
    KUser* user = create(QStringLiteral("<banneduser id='5' name='ABC_DEF'/>"));
    // Without a surname the name is shown with a capital first letter and the rest in lower case:
    // ABC_DEF becomes Abc_def.
    QCOMPARE(user->displayName(), QStringLiteral("Abc_def"));
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser id='5' name='ABC_DEF' surname='Zed'/>")), true);
    // A surname wins over the name and is shown as it was written.
    QCOMPARE(user->displayName(), QStringLiteral("Zed"));
    // The attribute layout blanks both name and surname here, so nothing is left to show.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser id='5'/>")), true);
    QCOMPARE(user->displayName(), QString());
}

void tst_KUser::validateSurname_data()
{
    const QString used = QStringLiteral("This surname is already used for another user");
    const QString tooLong
        = QStringLiteral("Surname can't exeed 32 characters.\nFollowing characters are forbidden: #/&\\");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("error");
    // An empty error means that the surname is accepted, as an empty surname is.
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("free") << "Buddy" << QString();
    // This row and the next hold the limit from both sides: 32 characters pass, 33 don't.
    QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << QString();
    QTest::newRow("33 characters") << QString(33, QLatin1Char('a')) << tooLong;
    QTest::newRow("slash") << "a/b" << tooLong;
    QTest::newRow("backslash") << "a\\b" << tooLong;
    QTest::newRow("number sign") << "a#b" << tooLong;
    // Gets the same error as a taken name, though no user in this test is called Buddy.
    QTest::newRow("leading space") << " Buddy" << used;
    // Names and surnames of other users are compared without regard to case: CAROL meets carol,
    // and caz meets Caz.
    QTest::newRow("other's name") << "CAROL" << used;
    QTest::newRow("other's surname") << "caz" << used;
    // The user being edited is left out of the comparison, so his own name and surname stay free
    // to him.
    QTest::newRow("own name") << "Bob" << QString();
    QTest::newRow("own surname") << "BOBBY" << QString();
}

void tst_KUser::validateSurname()
{
    QFETCH(QString, surname);
    QFETCH(QString, error);
    KUser* bob = create(QStringLiteral("<banneduser id='5' name='bob' surname='Bobby'/>"));
    // Carol is never used directly; she has to exist for the rows that expect a taken name.
    create(QStringLiteral("<banneduser id='6' name='carol' surname='Caz'/>"));
    QCOMPARE(KUser::validateSurname(surname, bob), error);
}

void tst_KUser::composedIcons()
{
    // Not every pair of kind and presence has a picture; one without gives a null icon.
    QVERIFY(KUser::iconForUser(KUser::ICON_INVITED, KUser::PRESENCE_AVAILABLE, USERGENDER_MALE).isNull());

    const QIcon busy = KUser::iconForUser(KUser::ICON_CONTACT, KUser::PRESENCE_BUSY, USERGENDER_FEMALE);
    const QIcon greyed = KUser::iconForUser(KUser::ICON_CONTACT, KUser::PRESENCE_UNCONNECTED, USERGENDER_FEMALE);
    // Each icon holds two pictures: a square one, and one 8 pixels wider that has room for the
    // presence dot.
    QCOMPARE(busy.availableSizes(), QList<QSize>({QSize(16, 16), QSize(24, 16)}));
    // The dot sits at (18, 5) of the wide picture only; a greyed figure has none.
    const QImage wideBusy = busy.pixmap(QSize(24, 16)).toImage();
    const QImage wideGreyed = greyed.pixmap(QSize(24, 16)).toImage();
    // The sample point is 3 pixels right of and 3 below the dot's position, (18, 5), so it falls
    // on the dot. The greyed picture is fully transparent there.
    QCOMPARE(wideBusy.pixelColor(21, 8).red(), 201);
    QCOMPARE(wideGreyed.pixelColor(21, 8).alpha(), 0);
    // This point lies on the figure itself, away from the dot, and shows that the greyed figure is
    // drawn in other colours.
    QVERIFY(wideBusy.pixelColor(11, 14) != wideGreyed.pixelColor(11, 14));
    const QImage wideHere = KUser::iconForUser(KUser::ICON_CONTACT, KUser::PRESENCE_AVAILABLE, USERGENDER_FEMALE)
                                .pixmap(QSize(24, 16)).toImage();
    QVERIFY(wideHere.pixelColor(21, 8) != wideBusy.pixelColor(21, 8));
    // Busy and away are one presence, with the busy dot: a contact or the signed-in user who is
    // away shows the icon of a busy one.
    QCOMPARE(KUser::icons->size(), 32);
    QCOMPARE(KUserAccepted::statusPresence(USERSTATUS_AVAILABLE), int(KUser::PRESENCE_AVAILABLE));
    QCOMPARE(KUserAccepted::statusPresence(USERSTATUS_BUSY), int(KUser::PRESENCE_BUSY));
    QCOMPARE(KUserAccepted::statusPresence(USERSTATUS_AWAY), int(KUser::PRESENCE_BUSY));
    KUserMe* me = testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("key"));
    // Uses the gender of the user just made, so that presence is the only thing that can make the
    // pictures differ.
    const QImage busyMe = KUser::iconForUser(KUser::ICON_ME, KUser::PRESENCE_BUSY, me->gender()).pixmap(QSize(24, 16)).toImage();
    me->setStatus(USERSTATUS_AWAY);
    QCOMPARE(me->icon().pixmap(QSize(24, 16)).toImage(), busyMe);
    me->setStatus(USERSTATUS_AVAILABLE);
    QVERIFY(me->icon().pixmap(QSize(24, 16)).toImage() != busyMe);

    // Female and male figures differ, and so do the kinds.
    const QImage male = KUser::iconForUser(KUser::ICON_CONTACT, KUser::PRESENCE_NONE, USERGENDER_UNKNOWN).pixmap(16, 16).toImage();
    const QImage female = KUser::iconForUser(KUser::ICON_CONTACT, KUser::PRESENCE_NONE, USERGENDER_FEMALE).pixmap(16, 16).toImage();
    const QImage banned = KUser::iconForUser(KUser::ICON_BANNED, KUser::PRESENCE_NONE, USERGENDER_UNKNOWN).pixmap(16, 16).toImage();
    QVERIFY(male != female);
    QVERIFY(male != banned);
}

void tst_KUser::avatars()
{
    // A value outside the enum must give empty data, not some other gender's picture.
    QVERIFY(KUser::defaultData(EUserGender(5)).isEmpty());
    QImage neutral;
    QVERIFY(neutral.loadFromData(KUser::defaultData(USERGENDER_UNKNOWN), "PNG"));
    QCOMPARE(neutral.size(), QSize(81, 81));
    QVERIFY(KUser::defaultData(USERGENDER_MALE) != KUser::defaultData(USERGENDER_FEMALE));

    KUser* user = create(QStringLiteral("<banneduser id='5' gender='F'/>"));
    // Starts as true so that the check below proves that avatarData() writes the flag.
    bool loading = true;
    // A user without a picture of his own gets the default for his gender at once, with nothing to
    // load.
    QCOMPARE(user->avatarData(&loading), KUser::defaultData(USERGENDER_FEMALE));
    QVERIFY(!loading);

    const QPixmap first = user->avatarPixmap();
    QCOMPARE(first.size(), QSize(81, 81));
    // Finished pixmaps are cached by user id. The equal cacheKey below shows that the second call
    // returns the same pixmap and doesn't build a new one.
    QVERIFY(KUser::avatars->contains(5));
    QCOMPARE(user->avatarPixmap().cacheKey(), first.cacheKey());

    App->network->users()->deleteUser(user);
    // The entry must go with its user, or a later user with id 5 would be shown the old picture.
    QVERIFY(!KUser::avatars->contains(5));
}

void tst_KUser::avatarFromTheDiskCache()
{
    QTemporaryDir data;
    // App is shared by all tests, so the path is cleared again at the end; the temporary folder is
    // deleted when this function returns.
    App->dataPath = data.path();
    // Neither square nor 81 pixels in size, so the last size check proves that the pixmap is
    // brought to 81 by 81.
    QImage picture(100, 50, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QVERIFY(QDir().mkpath(data.path() + QStringLiteral("/avatars")));
    QFile cache(data.path() + QStringLiteral("/avatars/USER_5.xml"));
    QVERIFY(cache.open(QIODevice::WriteOnly));
    // The id matches the file name and the user, and version 3 matches the avatar='3' of the
    // record made below.
    cache.write("<avatar><id>5</id><version>3</version><format>png</format><data>" + png.toBase64() + "</data></avatar>");
    // Closing writes out what is still buffered, so the whole file is on disk before the user
    // looks for it.
    cache.close();

    KUser* user = create(QStringLiteral("<banneduser id='5' avatar='3'/>"));
    QSignalSpy changed(user, &KObject::avatarDataChanged);
    bool loading = false;
    // The first request returns nothing, sets the flag and starts the load. The data is there once
    // avatarDataChanged arrives.
    QVERIFY(user->avatarData(&loading).isEmpty());
    QVERIFY(loading);
    // wait() counts only signals sent after it starts, so this also proves that the load doesn't
    // finish inside the first call.
    QVERIFY(changed.wait(5000));
    // The bytes come back exactly as encoded; only the pixmap is resized.
    QCOMPARE(user->avatarData(&loading), png);
    QVERIFY(!loading);
    QCOMPARE(user->avatarPixmap().size(), QSize(81, 81));
    App->dataPath.clear();
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QUILLMESH_TEST_MAIN(tst_KUser)
#include "tst_KUser.moc"
