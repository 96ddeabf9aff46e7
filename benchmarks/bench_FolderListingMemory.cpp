// The memory a folder download costs when a contact's computer lists a folder, in one process: the
// contact's computer is a real loopback link whose far end sends the listing in pages of at most
// 16 records, as its owner does, and never answers a request for data, so that no byte of any file
// moves. Printed for each listing: the heap that my copy of the contact's tree takes for it, the
// heap the folder download takes once it has taken the listing in and made what it makes of it
// (the file downloads it keeps unfinished; the other files wait in its list), and the state files
// on disk by then (the folder's own among them).
// Goals:
// - a folder of 200,000 files (the most a folder download takes: 200 directories of 1,000 files),
//   tree and folder download, at most 300 MB;
// - a hostile contact's listing costs at most 150 MB more than a plain listing of as many files:
//   one with the longest tags and comments a record keeps, one with names of 20,000 characters,
//   one of as many files as a folder download takes with the longest names and texts, and the
//   largest one taken whole with the longest names, texts and paths.
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedCustom.h"
#include "KSharedFolder.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficStateWriter.h"
#include "PeerComputer.h"
#include "PeerSupport.h"
#include "QuietClient.h"
#include "RatioReporter.h"
#include "ShareSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace {
constexpr int kFilesEach = 1000;
constexpr int kPage = 16;
// What one page carries at most, its head included: a frame's worth with room to spare.
constexpr qsizetype kPageBytes = 56000;
constexpr double kGoalMb = 300;
constexpr double kHostileGoalMb = 150;
const QString kComputer = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1");

double allocatedMb()
{
    return double(mallinfo2().uordblks) / (1 << 20);
}

// What a contact lists: so many files in directories of 1,000, below a chain of so many
// directories; the files' names so long, the directories' so long, and every record with tags
// and comments of so many characters (none: no customisation).
struct Shape {
    int files = 0;
    int nameLength = 0;
    int directoryNameLength = 0;
    int textLength = 0;
    int depth = 0;
    // The contact answers every ask for a file with an error (after serving as many files as the
    // folder keeps complete ones, with completing): the folder makes every file into a download,
    // and keeps the complete and failed ones it keeps to show.
    bool failing = false;
    bool completing = false;
};

struct Figures {
    double treeMb = 0;
    double folderMb = 0;
    qint64 stateFiles = 0;
    qsizetype downloads = 0;
    qint64 fileCount = 0;
    int error = 0;
};
std::map<std::string, Figures> figures;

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

// A name of that length at least, beginning with what tells it from its siblings.
QString nameOf(const QString& start, int length)
{
    return start + QString(qMax(0, length - int(start.size())), u'n');
}

qsizetype recordBytes(const testsupport::ItemRecord& record)
{
    return 2 * (record.name.size() + record.tags.size() + record.comments.size()) + 80;
}

// Waits until the client has read everything sent so far: a notice sent behind it removes a node.
bool waitUntilRead(testsupport::PeerComputer& peer, KConnectionShare* share)
{
    QPointer<KSharedItem> marker = testsupport::contactFolder(share, QStringLiteral("marker"), {});
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSDELETED << qint16(1) << qint32(marker->id());
    peer.send(notice);
    return waitUntil([&] { return !marker; }, 600000);
}

// The contact's side of the listing: pages sent as its owner sends them, a few MB at a time, each
// lot read before the next is sent, as the owner sends what its link has room for: far more at
// once would close the link.
struct Lister {
    testsupport::PeerComputer& peer;
    KConnectionShare* share;
    qsizetype unread = 0;
    bool failed = false;

    void send(const QString& path, const QList<testsupport::ItemRecord>& page)
    {
        const KCnxMsgOut message = testsupport::objectList(path, 1, page);
        unread += message.length();
        peer.send(new KCnxMsgOut(message));
        if (unread > (4 << 20)) {
            failed = failed || !waitUntilRead(peer, share);
            unread = 0;
        }
    }

    // The records of a node in pages, then the page that closes its listing.
    void listNode(const QString& path, const QList<testsupport::ItemRecord>& records)
    {
        const qsizetype head = 2 * path.size() + 16;
        QList<testsupport::ItemRecord> page;
        qsizetype bytes = head;
        for (const testsupport::ItemRecord& record : records) {
            if (!page.isEmpty() && (page.size() == kPage || bytes + recordBytes(record) > kPageBytes)) {
                send(path, page);
                page.clear();
                bytes = head;
            }
            page.append(record);
            bytes += recordBytes(record);
        }
        if (!page.isEmpty())
            send(path, page);
        send(path, {});
    }
};

// Answers every ask for a file of the folder with the error of a file deleted, until every file
// of the folder was made into a download and failed; with completing, the first files asked for,
// as many as the folder keeps complete, complete instead, as if the contact had sent them.
bool failEveryFile(testsupport::PeerComputer& peer, const KTrafficDownloadDirectory* folder, bool completing)
{
    int completed = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3600000) {
        QList<std::shared_ptr<KCnxMsgIn>> sent;
        if (!peer.takeSent(sent))
            return false;
        for (const std::shared_ptr<KCnxMsgIn>& message : std::as_const(sent)) {
            quint16 type = 0;
            qint32 mine = 0;
            qint32 theirs = 0;
            *message >> type;
            if (type != TRAFFICMSG_REQUESTOBJECT)
                continue;
            *message >> mine >> theirs;
            KTrafficItem* source = App->network->networkTraffic()->trafficItem(theirs);
            if (completing && source && completed < KTrafficDownloadDirectory::keptCompleteDownloads) {
                ++completed;
                source->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
                continue;
            }
            auto* refusal = new KCnxMsgOut;
            *refusal << TRAFFICMSG_ERROR << theirs << qint32(TRAFFICERROR_DELETED);
            peer.send(refusal);
        }
        if (folder->waitingFiles() == 0 && folder->state() == TRAFFICSTATE_ABORTED)
            return true;
    }
    return false;
}

void listing(benchmark::State& state, const std::string& name, const Shape& shape)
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
        const QString text = shape.textLength > 0 ? QString(shape.textLength, u't') : QString();
        const auto record = [&](qint32 id, qint32 type, const QString& name) {
            testsupport::ItemRecord made{id, type, name};
            if (!text.isNull()) {
                made.comments = text;
                made.tags = text;
            }
            return made;
        };
        qint32 id = 1000;
        Lister lister{peer, share};
        QString base = kComputer + QStringLiteral("\\pile");
        for (int level = 0; level < shape.depth; ++level) {
            const QString name = nameOf(QStringLiteral("c%1").arg(level), shape.directoryNameLength);
            lister.listNode(base, {record(++id, SHAREDTYPE_DIRECTORY, name)});
            base += u'\\' + name;
        }
        QList<testsupport::ItemRecord> directories;
        const int bottom = (shape.files + kFilesEach - 1) / kFilesEach;
        for (int d = 0; d < bottom; ++d) {
            const QString start = QStringLiteral("d%1").arg(d, 3, 10, QLatin1Char('0'));
            directories.append(record(++id, SHAREDTYPE_DIRECTORY, nameOf(start, shape.directoryNameLength)));
        }
        lister.listNode(base, directories);
        int left = shape.files;
        for (const testsupport::ItemRecord& directory : std::as_const(directories)) {
            QList<testsupport::ItemRecord> files;
            for (int f = 0; f < kFilesEach && left > 0; ++f, --left) {
                const QString start = QStringLiteral("file%1.bin").arg(f, 4, 10, QLatin1Char('0'));
                files.append(record(++id, SHAREDTYPE_FILE, nameOf(start, shape.nameLength)));
            }
            lister.listNode(base + u'\\' + directory.name, files);
        }
        if (!waitUntilRead(peer, share) || lister.failed) {
            state.SkipWithError("the listing was not read");
            return;
        }
        QSignalSpy received(download, &KTrafficDownloadDirectory::directoryReceived);
        auto* done = new KCnxMsgOut;
        *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(download->id());
        peer.send(done);
        if (!waitUntil([&] { return !received.isEmpty() || download->error() != TRAFFICERROR_NONE; }, 600000)) {
            state.SkipWithError("the listing was not taken in");
            return;
        }
        Figures& figure = figures[name];
        figure.treeMb = allocatedMb() - before;
        // A listing refused whole makes nothing of it.
        if (!received.isEmpty() && !waitUntil([&] { return !created.isEmpty(); }, 3600000)) {
            state.SkipWithError("the downloads were not made");
            return;
        }
        if (shape.failing && !failEveryFile(peer, download, shape.completing)) {
            state.SkipWithError("the files did not all fail");
            return;
        }
        // What the files' first turns make: their state files and their places in the queue.
        waitUntil([] { return false; }, 2000);
        traffic->stateWriter()->flush();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        figure.folderMb = allocatedMb() - before - figure.treeMb;
        figure.downloads = download->downloads().size();
        figure.fileCount = download->fileCount();
        figure.error = download->state() == TRAFFICSTATE_ABORTED ? download->error() : 0;
        QDirIterator states(disk.path(), {QStringLiteral("*") + KTrafficDownloadFile::STATE_SUFFIX}, QDir::Files,
                            QDirIterator::Subdirectories);
        for (figure.stateFiles = 0; states.hasNext(); states.next())
            ++figure.stateFiles;
        traffic->deleteTrafficItem(download);
    }
}

// The longest name a downloaded file can have here (its state file's name, 26 characters more,
// takes the 255 bytes a name may), in characters of one byte.
constexpr int kLongestName = 229;
// As deep as directories of such names go above the bottom ones within the longest path below the
// local folder that a listing's file may have.
const int kDeepestPath = KTrafficDownloadDirectory::maxPathLength / (kLongestName + 1) - 2;

struct Case {
    std::string name;
    Shape shape;
    // The plain listing it is measured against; none: it is a plain one.
    std::string plain;
};

// The listings measured: a folder of as many files as a folder download takes; the two hostile
// listings found (fat texts, long names) against plain ones of as many files; the most files of
// the longest names, texts and paths, which passes the bytes a listing may hold; and as many as
// fit in them.
std::vector<Case> cases()
{
    const QString root = kComputer + QStringLiteral("\\pile");
    const qint64 relative = qint64(kDeepestPath + 1) * (kLongestName + 1) + kLongestName;
    const qint64 perFile = 2 * (kLongestName + 2 * relative + root.size() + 1);
    const int fitting = int(KTrafficDownloadDirectory::maxListingBytes * 95 / 100 / perFile);
    const std::string fit = "folder/" + std::to_string(fitting) + "-files/";
    return {
        {"folder/200000-files/memory", {200000, 12, 4, 0, 0}, {}},
        {"folder/10000-files/plain", {10000, 12, 4, 0, 0}, {}},
        {"folder/10000-files/texts-4000", {10000, 12, 4, KSharedCustom::MAX_TEXT, 0}, "folder/10000-files/plain"},
        {"folder/1000-files/plain", {1000, 12, 4, 0, 0}, {}},
        {"folder/1000-files/names-20000", {1000, 20000, 4, 0, 0}, "folder/1000-files/plain"},
        {"folder/200000-files/longest-names-and-texts",
         {200000, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, 0},
         "folder/200000-files/memory"},
        {fit + "plain", {fitting, 12, 4, 0, 0}, {}},
        {fit + "longest-names-texts-and-paths",
         {fitting, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, kDeepestPath},
         fit + "plain"},
        {fit + "longest-names-texts-and-paths-all-failing",
         {fitting, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, kDeepestPath, true},
         fit + "plain"},
        {fit + "longest-names-texts-and-paths-1000-complete-others-failing",
         {fitting, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, kDeepestPath, true, true},
         fit + "plain"},
    };
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<Case> measured = cases();
    for (const Case& each : measured) {
        benchmark::RegisterBenchmark(each.name.c_str(),
                                     [each](benchmark::State& state) { listing(state, each.name, each.shape); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    const bench::QuietClient client(argc, argv);
    const int result = bench::runWithGoals(argc, argv, {});
    for (const auto& [name, figure] : figures) {
        std::printf("%s: my copy of the contact's tree %.1f MB, the folder download %.1f MB (%lld files, "
                    "%lld file downloads made, %lld state files on disk, error %d)\n",
                    name.c_str(), figure.treeMb, figure.folderMb, qlonglong(figure.fileCount),
                    qlonglong(figure.downloads), figure.stateFiles, figure.error);
    }
    if (const auto plain = figures.find("folder/200000-files/memory"); plain != figures.end()) {
        const double total = plain->second.treeMb + plain->second.folderMb;
        std::printf("listing of 200000 files: whole / %.0f MB = %.3f (goal <= 1) %s\n", kGoalMb, total / kGoalMb,
                    total <= kGoalMb ? "met" : "MISSED");
    }
    for (const Case& each : measured) {
        const auto hostile = figures.find(each.name);
        const auto plain = figures.find(each.plain);
        if (each.plain.empty() || hostile == figures.end() || plain == figures.end())
            continue;
        const double more = hostile->second.treeMb + hostile->second.folderMb - plain->second.treeMb
            - plain->second.folderMb;
        std::printf("%s: %.1f MB more than %s (goal <= %.0f MB) %s\n", each.name.c_str(), more, each.plain.c_str(),
                    kHostileGoalMb, more <= kHostileGoalMb ? "met" : "MISSED");
    }
    return result;
}
