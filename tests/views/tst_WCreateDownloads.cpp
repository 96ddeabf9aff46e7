#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharedFolder.h"
#include "KTrafficDownloadFile.h"
#include "KUserAccepted.h"
#include "PeerComputer.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KUserConnection.h"
#include "views/WCreateDownloads.h"

namespace {
QStringList localPaths(const QList<TOverwriteFile>& files)
{
    QStringList paths;
    for (const TOverwriteFile& file : files)
        paths << file.localPath;
    return paths;
}
} // namespace

// The download dialog over files picked in a contact's folder: which become downloads, where,
// and when the dialog shows itself.
class tst_WCreateDownloads : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void namesStayInTheDownloadFolder();
    void shownForALargeSelection_data();
    void shownForALargeSelection();

private:
    KSharedFolder* folderOf(const QStringList& names);

    QTemporaryDir _downloads;
};

void tst_WCreateDownloads::init()
{
    App->network->createSessionModel();
    _TNetworkTrafficSettings settings = App->network->networkTraffic()->settings();
    settings.downloadPath = _downloads.path();
    App->network->networkTraffic()->setSettings(settings);
}

void tst_WCreateDownloads::cleanup()
{
    App->network->deleteSessionModel();
    QDir(_downloads.path()).removeRecursively();
    QDir().mkpath(_downloads.path());
}

KSharedFolder* tst_WCreateDownloads::folderOf(const QStringList& names)
{
    KUserAccepted* bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    return testsupport::contactFolder(testsupport::computerOf(bob)->connectionShare(), QStringLiteral("films"), names);
}

void tst_WCreateDownloads::namesStayInTheDownloadFolder()
{
    KSharedFolder* folder = folderOf({QStringLiteral("a.avi"), QStringLiteral(".."), QStringLiteral("../../evil.sh"),
                                      QStringLiteral("/etc/passwd"), QStringLiteral("c.avi")});
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads(folder->children(), nullptr);
    const QDir downloads(App->network->networkTraffic()->downloadPath());
    QCOMPARE(localPaths(dialog->files()),
             (QStringList{downloads.filePath(QStringLiteral("a.avi")), downloads.filePath(QStringLiteral("c.avi"))}));
    QVERIFY(!dialog->isVisible());
    // The downloads made land in the download folder, and the dialog ends by itself.
    QTRY_VERIFY(!dialog);
    QStringList targets;
    for (const KTrafficItem* item : App->network->networkTraffic()->items()) {
        if (const auto* file = qobject_cast<const KTrafficDownloadFile*>(item))
            targets << file->targetPath();
    }
    targets.sort();
    QCOMPARE(targets, (QStringList{downloads.filePath(QStringLiteral("a.avi")), downloads.filePath(QStringLiteral("c.avi"))}));
}

void tst_WCreateDownloads::shownForALargeSelection_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("shown");
    QTest::newRow("63 files") << 63 << false;
    QTest::newRow("64 files") << 64 << true;
}

void tst_WCreateDownloads::shownForALargeSelection()
{
    QFETCH(int, files);
    QFETCH(bool, shown);
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("f%1.bin").arg(i);
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads(folderOf(names)->children(), nullptr);
    QCOMPARE(dialog->isVisible(), shown);
    QCOMPARE(dialog->files().size(), files);
    // Once the downloads are made, the shown dialog says so and closes on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3 * WCreateDownloads::CLOSE_DELAY_MS);
}

QUILLMESH_TEST_MAIN(tst_WCreateDownloads)
#include "tst_WCreateDownloads.moc"
