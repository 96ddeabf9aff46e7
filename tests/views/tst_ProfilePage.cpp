#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "CommandSupport.h"
#include "DialogSupport.h"
#include "KActionList.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KSharedFolderMe.h"
#include "KUser.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WAvatar.h"
#include "views/WChooseSharedFolders.h"
#include "views/WError.h"
#include "views/WFusionStyle.h"
#include "views/WGroupBox.h"
#include "views/WGroupProfile.h"
#include "views/WProfile.h"
#include "views/WProgress.h"
#include "views/WToolBar.h"
#include "views/WUserProfile.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int SERVICE_MS = 20000;

QString userPath(const QString& name)
{
    KUser* user = App->network->users()->userFromName(name);
    return user ? QStringLiteral("profile://?/?/%1:%2").arg(user->id()).arg(name) : QString();
}

QString groupPath(KGroup* group)
{
    return QStringLiteral("profile://-1:all/%1:group").arg(group->id());
}

// Gives alice a new address waiting for validation, as the e-mail change of the sign-in dialog
// does.
bool awaitValidation(const QString& address)
{
    KServerCommand command;
    command.addParameter(QStringLiteral("u"), QStringLiteral("alice"));
    command.addParameter(QStringLiteral("p"), PASSWORD);
    command.addParameter(QStringLiteral("email"), address);
    command.start(QStringLiteral("ChangeEmail"));
    return testsupport::waitDone(&command, SERVICE_MS) && command.error() == SERVERERROR_OK;
}

// Where the style places the thumb of a vertical bar (or its track, for the groove).
QRect partOf(const QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// The rows of a vertical bar's track that the eye takes for its thumb: those, down its middle,
// that stand out most from the page behind the bar. First and last row.
std::pair<int, int> rowsStandingOut(QScrollBar* bar, QColor page)
{
    const QImage drawn = bar->grab().toImage();
    const QRect track = partOf(bar, QStyle::SC_ScrollBarGroove);
    QList<int> contrast;
    for (int y = track.top(); y <= track.bottom(); ++y) {
        const QColor shown = drawn.pixelColor(track.center().x(), y);
        contrast << qAbs(shown.red() - page.red()) + qAbs(shown.green() - page.green()) + qAbs(shown.blue() - page.blue());
    }
    const auto [least, most] = std::minmax_element(contrast.cbegin(), contrast.cend());
    const int threshold = (*least + *most) / 2;
    int first = -1;
    int last = -1;
    for (int i = 0; i < contrast.size(); ++i) {
        if (contrast.at(i) > threshold) {
            first = first < 0 ? track.top() + i : first;
            last = track.top() + i;
        }
    }
    return {first, last};
}

QList<int> toolbarIds(WObjectProfile* profile)
{
    QList<int> ids;
    for (QAction* action : profile->toolBar()->actions())
        ids << action->data().toInt();
    return ids;
}
} // namespace

// The profile page of a signed-in session of the stand-in service: one page per kind of object,
// the public profile read from the service, and the folders a group may see.
class tst_ProfilePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void userPageByKind_data();
    void userPageByKind();
    void pathsOfOtherKindsOrSchemes();
    void earlierUserLeavesThePageAlone();
    void failedResendIsReported();
    void pendingAddressOnEveryFill();
    void chooserOutOfSightMeasuresNothing();
    void groupGetsASharedFolder();
    void avatarEditableOnlyForMe();
    void avatarUploadEnds_data();
    void avatarUploadEnds();
    void scrollBarShowsWhereThePageIs();
    void anotherProfileOpensAtItsTop_data();
    void anotherProfileOpensAtItsTop();

private:
    testsupport::StandInService _service;
    WProfile* _page = nullptr;
};

void tst_ProfilePage::initTestCase()
{
    // The program's style, as the entry point sets it.
    QApplication::setStyle(new WFusionStyle);
    for (const char* name : {"alice", "bobby1", "ivy001", "mia001"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bobby1"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("ivy001"), QStringLiteral("invited"), QStringLiteral("come")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("mia001"), QStringLiteral("inviting"),
                                QStringLiteral("hi <img src='x'>")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Friends")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("bobby1")));
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
}

void tst_ProfilePage::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_ProfilePage::init()
{
    _page = new WProfile(nullptr);
    _page->resize(600, 700);
    _page->show();
}

void tst_ProfilePage::cleanup()
{
    delete _page;
    testsupport::deleteDialogs();
}

void tst_ProfilePage::userPageByKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("privateBox");
    QTest::addColumn<QString>("note");
    QTest::newRow("me") << "alice" << false << true << "";
    QTest::newRow("contact") << "bobby1" << true << false << "";
    QTest::newRow("invited") << "ivy001" << false << false
                             << "This is the profile of an invited user whom you joined the following message: \"come\"";
    QTest::newRow("invites me") << "mia001" << false << false
                                << "This the profile of a user who invites you, joining you the following message: \"hi <img src='x'>\"";
}

void tst_ProfilePage::userPageByKind()
{
    QFETCH(QString, name);
    QFETCH(bool, local);
    QFETCH(bool, privateBox);
    QFETCH(QString, note);
    const QString path = userPath(name);
    QVERIFY(!path.isEmpty());
    _page->setPath(path);
    QCOMPARE(_page->stack()->currentIndex(), int(WProfile::UserPage));
    WUserProfile* profile = _page->userProfile();
    QCOMPARE(profile->user(), App->network->users()->userFromName(name));
    QCOMPARE(profile->box(QStringLiteral("Local information"))->isVisibleTo(profile), local);
    QCOMPARE(profile->box(QStringLiteral("Private information"))->isVisibleTo(profile), privateBox);
    // Text of other people stays text.
    QCOMPARE(profile->relationNote()->text(), note);
    QCOMPARE(profile->relationNote()->textFormat(), Qt::PlainText);
    QTRY_COMPARE_WITH_TIMEOUT(profile->value(QStringLiteral("User name:"))->text(), name, SERVICE_MS);
    QCOMPARE(toolbarIds(profile), profile->user()->actions());
}

void tst_ProfilePage::pathsOfOtherKindsOrSchemes()
{
    _page->setPath(userPath(QStringLiteral("bobby1")));
    _page->setPath(QStringLiteral("profile://-2:unconnected"));
    QCOMPARE(_page->stack()->currentIndex(), int(WProfile::NotePage));
    _page->setPath(userPath(QStringLiteral("bobby1")).replace(QLatin1String("profile"), QLatin1String("Profile")));
    QCOMPARE(_page->stack()->currentIndex(), int(WProfile::NotePage));
    _page->setPath(QStringLiteral("profile://?/?/99999:gone"));
    QCOMPARE(_page->stack()->currentIndex(), int(WProfile::NotePage));
}

// Once another user is shown, changes to the one shown before leave the page as it is: his notes
// never show under another's name.
void tst_ProfilePage::earlierUserLeavesThePageAlone()
{
    KUser* bobby = App->network->users()->userFromName(QStringLiteral("bobby1"));
    KUser* ivy = App->network->users()->userFromName(QStringLiteral("ivy001"));
    _page->setPath(userPath(QStringLiteral("bobby1")));
    WUserProfile* profile = _page->userProfile();
    bobby->setComments(QStringLiteral("owes me a book"));
    QCOMPARE(profile->value(QStringLiteral("Notes:"))->text(), QStringLiteral("owes me a book"));
    _page->setPath(userPath(QStringLiteral("ivy001")));
    QCOMPARE(profile->user(), ivy);
    const QString notes = profile->value(QStringLiteral("Notes:"))->text();
    const QString surname = profile->value(QStringLiteral("Surname:"))->text();
    bobby->setComments(QStringLiteral("owes me two books"));
    emit bobby->surnameChanged(QStringLiteral("Bob the Builder"));
    QCOMPARE(profile->value(QStringLiteral("Notes:"))->text(), notes);
    QCOMPARE(profile->value(QStringLiteral("Surname:"))->text(), surname);
    bobby->setComments(QString());
}

// The service's answer decides what the page says: a refused request brings the button back.
void tst_ProfilePage::failedResendIsReported()
{
    _page->setPath(userPath(QStringLiteral("alice")));
    WUserProfile* profile = _page->userProfile();
    QTRY_COMPARE_WITH_TIMEOUT(profile->value(QStringLiteral("User name:"))->text(), QStringLiteral("alice"), SERVICE_MS);
    auto* resend = profile->findChild<QPushButton*>(QStringLiteral("resendValidation"));
    auto* pending = profile->findChild<QLabel*>(QStringLiteral("pendingEmail"));
    QVERIFY(!resend->isVisibleTo(profile)); // nothing waits for validation
    emit resend->released();
    QVERIFY(!resend->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(resend->isEnabled(), SERVICE_MS);
    QVERIFY(pending->text() != QStringLiteral("Validation email sent."));
}

// The address waiting for validation shows at every fill of the page; "Validation email sent."
// after a resend stays only until the page is filled again.
void tst_ProfilePage::pendingAddressOnEveryFill()
{
    QVERIFY(awaitValidation(QStringLiteral("first@example.org")));
    _page->setPath(userPath(QStringLiteral("alice")));
    WUserProfile* profile = _page->userProfile();
    auto* resend = profile->findChild<QPushButton*>(QStringLiteral("resendValidation"));
    auto* pending = profile->findChild<QLabel*>(QStringLiteral("pendingEmail"));
    QTRY_COMPARE_WITH_TIMEOUT(pending->text(), QStringLiteral("first@example.org"), SERVICE_MS);
    QVERIFY(resend->isVisibleTo(profile));
    QTest::mouseClick(resend, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(pending->text(), QStringLiteral("Validation email sent."), SERVICE_MS);
    QVERIFY(!resend->isEnabled());
    QVERIFY(awaitValidation(QStringLiteral("second@example.org")));
    profile->launchUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(pending->text(), QStringLiteral("second@example.org"), SERVICE_MS);
    QVERIFY(pending->isVisibleTo(profile));
}

// The group page's folder chooser, out of sight, does not fit its columns to every folder shared
// (each time measuring the names of all): a thousand folders cost a thousand times a thousand. It
// sorts and fits them once it shows.
void tst_ProfilePage::chooserOutOfSightMeasuresNothing()
{
    _page->setPath(userPath(QStringLiteral("bobby1")));
    WChooseSharedFolders* chooser = _page->groupProfile()->chooser();
    QVERIFY(!chooser->isVisible());
    QSignalSpy fitted(chooser->tree()->header(), &QHeaderView::sectionResized);
    QTemporaryDir disk;
    const QStringList names {QStringLiteral("Zebra folder with the longest name of all"), QStringLiteral("Mango folder"),
                             QStringLiteral("Apple folder")};
    for (const QString& name : names)
        QVERIFY(testsupport::shareFolder(testsupport::folderSettings(name, disk.path(), 2)));
    QCOMPARE(fitted.size(), 0);
    _page->setPath(groupPath(App->network->groups()->groupFromName(QStringLiteral("Friends"))));
    QTRY_VERIFY(chooser->isVisible());
    QTRY_VERIFY(chooser->tree()->columnWidth(0) > chooser->tree()->fontMetrics().horizontalAdvance(names.first()));
    QStringList shown;
    const QTreeWidgetItem* all = chooser->tree()->topLevelItem(0);
    for (int i = 0; all && i < all->childCount(); ++i) {
        if (names.contains(all->child(i)->text(0)))
            shown << all->child(i)->text(0);
    }
    QCOMPARE(shown, (QStringList {names.at(2), names.at(1), names.at(0)}));
}

void tst_ProfilePage::groupGetsASharedFolder()
{
    QTemporaryDir disk;
    KSharedFolderMe* documents = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("Documents"), disk.path(), 2));
    QVERIFY(documents);
    KSharedFolderMe* music = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("Music"), disk.path(), 2, QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(music);
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    _page->setPath(groupPath(friends));
    QCOMPARE(_page->stack()->currentIndex(), int(WProfile::GroupPage));
    WGroupProfile* profile = _page->groupProfile();
    QCOMPARE(toolbarIds(profile), QList<int>({GROUPACTION_INVITEUSER, GROUPACTION_EDITGROUP, GROUPACTION_DELETEGROUP}));
    WChooseSharedFolders* chooser = profile->chooser();
    QTreeWidgetItem* documentsBox = chooser->itemFromSharedItem(documents);
    QTreeWidgetItem* musicBox = chooser->itemFromSharedItem(music);
    QVERIFY(documentsBox && musicBox);
    QCOMPARE(documentsBox->checkState(0), Qt::Unchecked);
    QCOMPARE(musicBox->checkState(0), Qt::Checked); // every group sees it

    // A click gives the group the folder, at once.
    chooser->toggleItem(documentsBox);
    QCOMPARE(documents->groups(), QList<KGroup*>{friends});
    QVERIFY(!documents->forAllGroups());
    // Taking the group out of a folder for every group keeps every other group on it.
    chooser->toggleItem(musicBox);
    QVERIFY(!music->forAllGroups());
    QVERIFY(!music->groups().contains(friends));
    QCOMPARE(music->groups().size(), App->network->groups()->list().size() - 1);
    QCOMPARE(musicBox->checkState(0), Qt::Unchecked);

    // A deleted group no longer takes the chooser's changes.
    App->network->groups()->removeGroup(friends);
    QCOMPARE(profile->group(), nullptr);
    QVERIFY(toolbarIds(profile).isEmpty());
    chooser->toggleItem(documentsBox);
    QCOMPARE(documents->groups().size(), 0);
}

// The header's avatar takes pictures only for my own avatar; another user's makes it read-only
// again, and a path naming nothing leaves the picture with no object behind it.
void tst_ProfilePage::avatarEditableOnlyForMe()
{
    WAvatar avatar(QString(), nullptr);
    QVERIFY(avatar.isReadOnly());
    avatar.setPath(userPath(QStringLiteral("alice")));
    QCOMPARE(avatar.object(), KUserMe::me());
    QCOMPARE(avatar.isReadOnly(), !KUserMe::me()->isAvatarEditable());
    if (KUserMe::me()->isAvatarEditable())
        QCOMPARE(avatar.toolTip(), QStringLiteral("Drop a picture"));
    avatar.setPath(userPath(QStringLiteral("bobby1")));
    QVERIFY(avatar.isReadOnly());
    QVERIFY(avatar.toolTip().isEmpty());
    avatar.setPath(QStringLiteral("profile://?/?/99999:gone"));
    QCOMPARE(avatar.object(), nullptr);
    // Nothing to upload to.
    avatar.putNewAvatar(QStringLiteral("/nonexistent.png"));
    QVERIFY(avatar.isEnabled());
}

void tst_ProfilePage::avatarUploadEnds_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a picture the service keeps") << "png" << true;
    // The client reads it, the service keeps only formats it can tell by their first bytes.
    QTest::newRow("a picture the service refuses") << "ppm" << false;
}

// My avatar's upload: a picture the service keeps becomes my new avatar without a word; one it
// refuses is said under the avatar, which takes pictures again and keeps the avatar it had.
void tst_ProfilePage::avatarUploadEnds()
{
    QFETCH(QString, format);
    QFETCH(bool, kept);
    QTemporaryDir disk;
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = disk.filePath(QStringLiteral("me.") + format);
    QVERIFY(picture.save(file, qPrintable(format)));
    KUserMe* me = KUserMe::me();
    QVERIFY(me->isAvatarEditable());
    WAvatar avatar(QString(), nullptr);
    avatar.setPath(userPath(QStringLiteral("alice")));
    avatar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&avatar));
    const int version = me->avatarVersion();

    emit avatar.fileDropped(file);
    QVERIFY(!avatar.isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(avatar.isEnabled(), SERVICE_MS);
    WError* error = testsupport::balloonUnder(&avatar);
    if (kept) {
        QVERIFY(!error);
        QTRY_VERIFY(me->avatarVersion() > version);
    } else {
        QVERIFY(error);
        QCOMPARE(error->findChild<QLabel*>(QStringLiteral("text"))->text(), QStringLiteral("Cannot update the avatar"));
        QCOMPARE(me->avatarVersion(), version);
    }
}

// A page taller than the view: what the eye takes for the thumb is the thumb, at the top of the page
// and at its bottom.
void tst_ProfilePage::scrollBarShowsWhereThePageIs()
{
    _page->resize(600, 300);
    _page->setPath(userPath(QStringLiteral("alice")));
    WUserProfile* profile = _page->userProfile();
    QTRY_COMPARE_WITH_TIMEOUT(profile->value(QStringLiteral("User name:"))->text(), QStringLiteral("alice"), SERVICE_MS);
    auto* area = profile->findChild<QScrollArea*>();
    QScrollBar* bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
    // Behind the bar, the page: its margin, where no box lies.
    const QColor page = area->viewport()->grab().toImage().pixelColor(2, 2);
    for (const int value : {bar->minimum(), bar->maximum()}) {
        bar->setValue(value);
        const QRect thumb = partOf(bar, QStyle::SC_ScrollBarSlider);
        const auto [first, last] = rowsStandingOut(bar, page);
        QVERIFY2(qAbs(first - thumb.top()) <= 2 && qAbs(last - thumb.bottom()) <= 2,
                 qPrintable(QStringLiteral("at %1 of %2: thumb %3 to %4, the rows from %5 to %6 stand out")
                                .arg(value).arg(bar->maximum()).arg(thumb.top()).arg(thumb.bottom()).arg(first).arg(last)));
    }
}

void tst_ProfilePage::anotherProfileOpensAtItsTop_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("atTop");
    QTest::newRow("a contact") << "bobby1" << true;
    QTest::newRow("the same profile again") << "alice" << false;
}

// A profile shown for the first time opens at its top, not scrolled as far as the one shown
// before it; the same profile shown again stays where it was.
void tst_ProfilePage::anotherProfileOpensAtItsTop()
{
    QFETCH(QString, then);
    QFETCH(bool, atTop);
    _page->resize(600, 300);
    _page->setPath(userPath(QStringLiteral("alice")));
    WUserProfile* profile = _page->userProfile();
    QTRY_COMPARE_WITH_TIMEOUT(profile->value(QStringLiteral("User name:"))->text(), QStringLiteral("alice"), SERVICE_MS);
    QScrollBar* bar = profile->findChild<QScrollArea*>()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    _page->setPath(userPath(then));
    QCOMPARE(profile->user(), App->network->users()->userFromName(then));
    QCOMPARE(bar->value() == 0, atTop);
    // Filled from the service afterwards, it stays at its top.
    QTRY_COMPARE_WITH_TIMEOUT(profile->value(QStringLiteral("User name:"))->text(), then, SERVICE_MS);
    QCOMPARE(bar->value() == 0, atTop);
}

QUILLMESH_TEST_MAIN(tst_ProfilePage)
#include "tst_ProfilePage.moc"
