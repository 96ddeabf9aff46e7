// Signing out deletes the main window at once, also while a menu or a question parented inside it
// runs a loop of its own: the page title's menu, the question before deleting a contact, the
// question before deleting a transfer. Each returns as if refused and nothing is done; under the
// sanitizers of the test build a use of what the window took with it fails the test.
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTest>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "KTrafficItemModel.h"
#include "KUser.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WDialog.h"
#include "views/WNetworkWindow.h"
#include "views/WObjectPage.h"
#include "views/WPageTitle.h"
#include "views/WTraffics.h"
#include "views/WTreeView.h"
#include "views/WUsers.h"
#include "views/WView.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// These values travel through the data table as plain ints, so a new surface needs a row there, a
// branch in isShown() and a case in the switch of the test.
enum Surface { PageTitleMenu, ContactDeletion, TransferDeletion };

// A transfer of my own that only records whether the user deleted it.
class Transfer : public KTrafficItem {
public:
    // The flag belongs to the caller and is only written through here, so it has to outlive the
    // last call of deleteByUser().
    Transfer(const QString& path, KNetworkTraffic* traffic, bool* deleted)
        : KTrafficItem(TRAFFICTYPE_UPLOAD, true, path, nullptr, traffic)
        , m_deleted(deleted)
    {
    }
    qint64 size() const override { return 1000; }
    qint64 sizeTransfered() const override { return 0; }
    void deleteByUser() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// Whether the loop of that surface is on screen.
bool isShown(int surface)
{
    // A menu is a popup and not a modal widget, so Qt reports it separately from the two questions
    // below.
    if (surface == PageTitleMenu)
        return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    // The class of the dialog tells the two questions apart. With no modal widget the pointer is
    // null, the cast yields null as well, and the answer is false.
    return surface == ContactDeletion ? qobject_cast<WDialog*>(modal) != nullptr
                                      : qobject_cast<QMessageBox*>(modal) != nullptr;
}
} // namespace

class tst_SessionClosingUnderQuestion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closingEndsTheQuestionAsRefused_data();
    void closingEndsTheQuestionAsRefused();

private:
    testsupport::StandInService m_service;
};

void tst_SessionClosingUnderQuestion::initTestCase()
{
    QVERIFY(m_service.startWithAliceAndBob(PASSWORD));
}

void tst_SessionClosingUnderQuestion::init()
{
    // Each row needs a session of its own, because the test ends the one it is given.
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QVERIFY(App->network->networkWindow());
    App->network->networkWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(App->network->networkWindow()));
}

void tst_SessionClosingUnderQuestion::cleanup()
{
    testsupport::signOut();
}

void tst_SessionClosingUnderQuestion::closingEndsTheQuestionAsRefused_data()
{
    QTest::addColumn<int>("surface");
    QTest::newRow("page title menu") << int(PageTitleMenu);
    QTest::newRow("contact deletion") << int(ContactDeletion);
    QTest::newRow("transfer deletion") << int(TransferDeletion);
}

void tst_SessionClosingUnderQuestion::closingEndsTheQuestionAsRefused()
{
    QFETCH(int, surface);
    // A guarded pointer turns null when the window is deleted; a plain one would dangle and could
    // not show that the window is gone.
    QPointer<WNetworkWindow> window = App->network->networkWindow();
    KUser* bob = App->network->users()->userFromName(QStringLiteral("bob"));
    QVERIFY(bob);
    const QString contactsOfAlice = QStringLiteral("SELECT kind FROM links WHERE owner_id = %1 AND other_id = %2")
                                        .arg(m_service.accountId(QStringLiteral("alice")))
                                        .arg(m_service.accountId(QStringLiteral("bob")));
    // Read before anything is asked and compared at the end. Since the query selects the kind, a
    // link that merely changed its kind would be noticed as well as a deleted one.
    const QList<QStringList> contactsBefore = m_service.rows(contactsOfAlice);

    bool closedInside = false;
    // The calls in the switch block in an event loop of their own, and that loop delivers these
    // ticks. Every 10 ms the closer looks whether the surface is up, and so gets to act while the
    // blocked call is still on the stack.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (!isShown(surface))
            return;
        // Stopped before close(), so that no later tick can close a second time should events run
        // meanwhile.
        closer.stop();
        closedInside = true;
        App->network->close();
    });

    bool transferDeleted = false;
    switch (surface) {
    case PageTitleMenu: {
        window->cdPath(KNetwork::pathFromUser(QStringLiteral("profile"), bob, App->network->usersetFromId(-1)));
        WPageTitle* strip = window->objectPage()->pageTitle();
        QCOMPARE(strip->object(), bob);
        QVERIFY(!bob->actions().isEmpty());
        // Started only now, with the page set up and its checks passed: the next call is the one
        // that blocks.
        closer.start();
        strip->callContextMenu(QPoint(4, 4));
        break;
    }
    case ContactDeletion: {
        window->cdPath(QStringLiteral("users://-1:All"));
        auto* page = static_cast<WUsers*>(window->objectPage()->page(PAGE_USERS));
        page->view()->selectName(QStringLiteral("bob"));
        // The action below is given no user, so the selection has to be bob and nobody else.
        QCOMPARE(page->view()->view()->selectionModel()->selectedRows().size(), 1);
        closer.start();
        page->view()->execAction(USERACTION_DELETEUSER);
        break;
    }
    case TransferDeletion: {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        // Unescaped, the path reads \\bob\x\clip.avi. The item reports through the local flag,
        // which deleteByUser() would set to true.
        auto* transfer = new Transfer(QStringLiteral("\\\\bob\\x\\clip.avi"), traffic, &transferDeleted);
        traffic->addTrafficItem(transfer);
        window->cdPath(QStringLiteral("traffics://?/?/%1:me").arg(KUserMe::me()->id()));
        auto* page = static_cast<WTraffics*>(window->objectPage()->page(PAGE_TRAFFICS));
        const QModelIndex row = page->model()->indexFromItem(transfer);
        QVERIFY(row.isValid());
        closer.start();
        // Here the row is handed over explicitly, so nothing needs to be selected in the view
        // first.
        page->model()->execAction(TRAFFICITEMACTION_DELETEUPLOAD, {row}, page->view());
        break;
    }
    }
    // Without this the checks below could pass for the wrong reason: a call that returned without
    // showing its surface would also leave the contact and the transfer untouched.
    QVERIFY(closedInside);
    // Checked without waiting, since the window must be gone by the time the blocked call returns;
    // the network state on the next line may take a little longer.
    QVERIFY(!window);
    QTRY_COMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    // Nothing was asked of the service nor done to the transfer.
    QCOMPARE(m_service.rows(contactsOfAlice), contactsBefore);
    QVERIFY(!transferDeleted);
}

QUILLMESH_TEST_MAIN(tst_SessionClosingUnderQuestion)
#include "tst_SessionClosingUnderQuestion.moc"
