// The folders page over the shared-item model of a local session: what it says while there is
// nothing in it.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KSharedItemModel.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KUserConnection.h"
#include "views/WFolders.h"

class tst_WFolders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptySharesSayHowToShare();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
    QTemporaryDir _disk;
};

void tst_WFolders::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    QDir().mkpath(KUserShare::scanDataPath());
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* { return new KSharedItemModel(parent); };
    WFolders::setSharing(sharing);
}

void tst_WFolders::cleanup()
{
    WFolders::setSharing({});
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// My computer without a shared folder: the page says how to share one, until there is one. A
// contact's computer that shares nothing gets no such hint.
void tst_WFolders::emptySharesSayHowToShare()
{
    WFolders page(nullptr);
    KSharedItemModel paths(nullptr);
    page.setPath(paths.pathFromSharedPath(KUserMe::me()->connectionShareMe()->path()));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* hint = page.findChild<QLabel*>(QStringLiteral("emptyHint"));
    QVERIFY(hint && hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("<b>Share new folder</b>")), qPrintable(hint->text()));

    QVERIFY(QDir(_disk.path()).mkpath(QStringLiteral("Music")));
    QVERIFY(testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("Music"), _disk.filePath(QStringLiteral("Music")), 2)));
    QTRY_VERIFY(!hint->isVisible());

    page.setPath(paths.pathFromSharedPath(_session->computer(_session->bob, 0)->connectionShare()->path()));
    QVERIFY(!hint->isVisible());
}

QUILLMESH_TEST_MAIN(tst_WFolders)
#include "tst_WFolders.moc"
