// The memory a folder download costs when a contact's computer lists a folder of 200,000 files
// (the most a folder download takes: 200 directories of 1,000 files), in one process: the
// contact's computer is a real loopback link whose far end sends the listing in pages of 16
// records, as its owner does, and never answers a request for data, so that no byte of any file
// moves. Printed: the heap that my copy of the contact's tree takes for the listing, the heap the
// folder download takes once it has taken the listing in and made what it makes of it (the file
// downloads it keeps unfinished; the other files wait in its list), and the state files on disk by
// then (the folder's own among them). Goal: the whole, tree and folder download, at most 300 MB (a
// few hundred MB for the worst listing a contact can send).
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedFolder.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficStateWriter.h"
#include "PeerComputer.h"
#include "PeerSupport.h"
#include "QuietClient.h"
#include "RatioReporter.h"
#include "ShareSupport.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace {
constexpr int kDirectories = 200;
constexpr int kFilesEach = 1000;
constexpr int kPage = 16;
constexpr double kGoalMb = 300;
const QString kComputer = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1");

double allocatedMb()
{
    return double(mallinfo2().uordblks) / (1 << 20);
}

struct Figures {
    double treeMb = 0;
    double folderMb = 0;
    qint64 stateFiles = 0;
    qsizetype downloads = 0;
};
Figures figures;

// Runs the event loop until the condition holds; false after the time-out.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void listingOf200000Files(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir disk;
        testsupport::ChatSession session;
        KUserConnection* computer = session.computer(session.bob, 0);
        testsupport::PeerComputer peer;
        if (!peer.attach(computer)) {
            state.SkipWithError("the link to bob's computer did not come up");
            return;
        }
        KConnectionShare* share = computer->connectionShare();
        KSharedFolder* folder = testsupport::contactFolder(share, QStringLiteral("pile"), {});
        KNetworkTraffic* traffic = App->network->networkTraffic();
        auto* download = new KTrafficDownloadDirectory(disk.filePath(QStringLiteral("pile")), KSharePath(folder),
                                                       computer, QString(), traffic);
        traffic->addTrafficItem(download);
        QObject::connect(download, &KTrafficDownloadDirectory::directoryReceived, download,
                         &KTrafficDownloadDirectory::createAllDownloads);
        QSignalSpy created(download, &KTrafficDownloadDirectory::filesTaken);
        download->request();
        QCoreApplication::processEvents();
        const double before = allocatedMb();
        QElapsedTimer clock;
        clock.start();
        const QString root = kComputer + QStringLiteral("\\pile");
        QList<testsupport::ItemRecord> directories;
        qint32 id = 1000;
        for (int d = 0; d < kDirectories; ++d)
            directories.append({++id, SHAREDTYPE_DIRECTORY, QStringLiteral("d%1").arg(d, 3, 10, QLatin1Char('0'))});
        for (qsizetype at = 0; at < directories.size(); at += kPage)
            peer.send(new KCnxMsgOut(testsupport::objectList(root, 1, directories.mid(at, kPage))));
        peer.send(new KCnxMsgOut(testsupport::objectList(root, 1, {})));
        for (const testsupport::ItemRecord& directory : std::as_const(directories)) {
            QList<testsupport::ItemRecord> files;
            for (int f = 0; f < kFilesEach; ++f)
                files.append({++id, SHAREDTYPE_FILE, QStringLiteral("file%1.bin").arg(f, 4, 10, QLatin1Char('0'))});
            const QString path = root + u'\\' + directory.name;
            for (qsizetype at = 0; at < files.size(); at += kPage)
                peer.send(new KCnxMsgOut(testsupport::objectList(path, 1, files.mid(at, kPage))));
            peer.send(new KCnxMsgOut(testsupport::objectList(path, 1, {})));
            // A directory at a time, each read before the next is sent, as the owner sends what its
            // link has room for: far more at once would close the link.
            QPointer<KSharedItem> marker = testsupport::contactFolder(share, QStringLiteral("marker"), {});
            auto* notice = new KCnxMsgOut;
            *notice << SHARINGMSG_OBJECTSDELETED << qint16(1) << qint32(marker->id());
            peer.send(notice);
            if (!waitUntil([&] { return !marker; }, 600000)) {
                state.SkipWithError("the listing was not read");
                return;
            }
        }
        QSignalSpy received(download, &KTrafficDownloadDirectory::directoryReceived);
        auto* done = new KCnxMsgOut;
        *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(download->id());
        peer.send(done);
        if (!waitUntil([&] { return !received.isEmpty() || download->error() != TRAFFICERROR_NONE; }, 600000)) {
            state.SkipWithError("the listing was not taken in");
            return;
        }
        figures.treeMb = allocatedMb() - before;
        if (!waitUntil([&] { return !created.isEmpty(); }, 3600000)) {
            state.SkipWithError("the downloads were not made");
            return;
        }
        // What the files' first turns make: their state files and their places in the queue.
        waitUntil([] { return false; }, 2000);
        traffic->stateWriter()->flush();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        figures.folderMb = allocatedMb() - before - figures.treeMb;
        figures.downloads = download->downloads().size();
        QDirIterator states(disk.path(), {QStringLiteral("*") + KTrafficDownloadFile::STATE_SUFFIX}, QDir::Files,
                            QDirIterator::Subdirectories);
        for (figures.stateFiles = 0; states.hasNext(); states.next())
            ++figures.stateFiles;
        traffic->deleteTrafficItem(download);
    }
}
} // namespace

BENCHMARK(listingOf200000Files)->Name("folder/200000-files/memory")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const bench::QuietClient client(argc, argv);
    const int result = bench::runWithGoals(argc, argv, {});
    const double total = figures.treeMb + figures.folderMb;
    std::printf("listing of %d files: my copy of the contact's tree %.0f MB, the folder download %.0f MB "
                "(%lld file downloads made, %lld state files on disk)\n",
                kDirectories * kFilesEach, figures.treeMb, figures.folderMb, qlonglong(figures.downloads),
                figures.stateFiles);
    std::printf("listing of %d files: whole / %.0f MB = %.3f (goal <= 1) %s\n", kDirectories * kFilesEach, kGoalMb,
                total / kGoalMb, total <= kGoalMb ? "met" : "MISSED");
    return result;
}
