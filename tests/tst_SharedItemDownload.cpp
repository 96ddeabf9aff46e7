#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KActionList.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharedItemModel.h"
#include "KUserAccepted.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "Store.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "net/KUserConnection.h"
#include "views/WFolders.h"
#include "views/WView.h"
#include "net/KUserConnectionList.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 90000;
constexpr int FILE_SIZE = 3 * 1024 * 1024 + 17;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int rowNamed(const QAbstractItemModel& model, const QString& name)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}
} // namespace

// A signed-in session and a contact's running client on loopback: the folder page's model lists
// the contact's shared folder as it arrives, and its download action brings the file over exactly.
class tst_SharedItemDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { testsupport::signOut(); }
    void browseAndDownload();

private:
    testsupport::StandInService _service;
    QTemporaryDir _root;
};

void tst_SharedItemDownload::initTestCase()
{
    QVERIFY(_root.isValid());
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
}

void tst_SharedItemDownload::browseAndDownload()
{
    const QString shared = _root.filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(shared));
    QByteArray content(FILE_SIZE, Qt::Uninitialized);
    QRandomGenerator random(20);
    for (char& byte : content)
        byte = char(random.bounded(256));
    QFile clip(shared + QStringLiteral("/clip one.bin"));
    QVERIFY(clip.open(QIODevice::WriteOnly));
    QCOMPARE(clip.write(content), qint64(content.size()));
    clip.close();

    testsupport::TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), shared}, PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    standin::Store store;
    QVERIFY(store.open(_service.storeFile()));
    const auto account = store.accountByName(QStringLiteral("bob"));
    QVERIFY(account);
    KUserAccepted* contact = App->network->userAcceptedById(quint32(account->id));
    QVERIFY(contact);
    QVERIFY2(QTest::qWaitFor([contact] { return contact->connections()->isConnected(); }, LINK_MS),
             qPrintable(bob.story()));
    KConnectionShare* computer = nullptr;
    for (KUserConnection* connection : contact->connections()->connections()) {
        if (connection->isConnected())
            computer = connection->connectionShare();
    }
    QVERIFY(computer);

    // bob's computer lists his folder by itself; the folder's listing is asked for by the model.
    KSharedItemModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(QTest::qWaitFor([computer] { return computer->searchChild(QStringLiteral("films")); }, LINK_MS));
    model.setPath(model.pathFromSharedPath(computer->path()));
    QVERIFY(!model.path().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(model, QStringLiteral("films")) >= 0, LINK_MS);
    const QModelIndex films = model.index(rowNamed(model, QStringLiteral("films")), 0);
    QSignalSpy paths(&model, &KItemModel::pathRequested);
    QVERIFY(model.doAction(SHAREDITEMACTION_BROWSE, {films}, nullptr));
    QCOMPARE(paths.size(), 1);
    model.setPath(paths.at(0).at(0).toString());
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(model, QStringLiteral("clip one.bin")) >= 0, LINK_MS);
    const QModelIndex row = model.index(rowNamed(model, QStringLiteral("clip one.bin")), 0);
    QCOMPARE(row.siblingAtColumn(1).data(ITEMROLE_SORTKEY).toLongLong(), qint64(FILE_SIZE));
    QVERIFY(model.actionsForIndexes({row}).contains(App->actions->action(SHAREDITEMACTION_STARTDOWNLOAD)));

    QVERIFY(model.doAction(SHAREDITEMACTION_STARTDOWNLOAD, {row}, nullptr));
    const QString arrived = QDir(App->network->networkTraffic()->downloadPath()).filePath(QStringLiteral("clip one.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arrived) && !QFile::exists(arrived + QStringLiteral(".downloading")), LINK_MS);
    QVERIFY(contentOf(arrived) == content);

    // The folder page shows the same listing through the model plugged into it.
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* { return new KSharedItemModel(parent); };
    WFolders::setSharing(sharing);
    WFolders page(nullptr);
    page.setPath(model.path(), QVariant());
    const WView* view = page.findChild<WView*>(QStringLiteral("foldersView"));
    QVERIFY(view && qobject_cast<KSharedItemModel*>(view->model()));
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(*view->view()->model(), QStringLiteral("clip one.bin")) >= 0, LINK_MS);
}

QUILLMESH_TEST_MAIN(tst_SharedItemDownload)
#include "tst_SharedItemDownload.moc"
