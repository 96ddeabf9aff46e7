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
//   largest one taken whole with the longest names, texts and paths;
// - what one contact's listings make me hold together: a view of a folder of 5,000 entries with
//   names of 30,000 characters, and the folder lists of eight computers of hers with the longest
//   texts, at most 150 MB more than plain ones; four folder downloads of 200,000 plain files of
//   hers at once, at most 300 MB;
// - what all contacts' listings hold together: eight contacts whose two computers each list
//   folders with the longest texts, at most 400 MB more than plain lists, and a 200,000-file folder
//   of another contact still taken whole beside them, also when their lists never end (each of
//   their computers then stays updating);
// - 24 computers (twelve contacts' two each) listing folders with the longest texts, which give
//   their room to one another as they come, their lists ended or not;
// - in each, no turn of the event loop longer than a frame, and once her computers went, the
//   memory back with the system (the one turn that hands it back is printed beside).
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ChatSession.h"
#include "FrameBudget.h"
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
#include "KUserAccepted.h"
#include "net/KUserConnectionList.h"
#include "KUserList.h"
#include "KUserShare.h"
#include "PeerComputer.h"
#include "PeerSupport.h"
#include "QuietClient.h"
#include "RatioReporter.h"
#include "ShareSupport.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/memory.h"

namespace {
constexpr int kFilesEach = 1000;
constexpr int kPage = 16;
// What one page carries at most, its head included: a frame's worth with room to spare.
constexpr qsizetype kPageBytes = 56000;
constexpr double kGoalMb = 300;
constexpr double kHostileGoalMb = 150;
constexpr double kFourGoalMb = 300;
constexpr double kContactsGoalMb = 400;
const QString kComputer = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1");
// The records' ids lie far above those of the nodes the fixtures make, the markers that tell what
// was read among them: a notice that removes a marker must find no record of that id first.
constexpr qint32 kFirstRecordId = 10000000;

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
    // Folder downloads of as many such folders at once.
    int folders = 1;
    // Taken while so many other contacts hold as much as their folder lists of the longest texts
    // may make me hold; lists that end, or that never do.
    int fatContacts = 0;
    bool fatListsEnd = true;
};

struct Figures {
    double treeMb = 0;
    double folderMb = 0;
    qint64 stateFiles = 0;
    qsizetype downloads = 0;
    qint64 fileCount = 0;
    // Each folder download's error, 0 when it took its files.
    std::string errors;
    double longestTurnMs = 0;
    // The most the heap held above where it began, at any moment of the listing and after.
    double peakMb = 0;
    double residentBeforeMb = 0;
    double leftMb = 0;
    double residentLeftMb = 0;
    // The longest turn while her computers went and their memory went back to the system: their
    // going in one turn (a relay link that drops takes them all), then the turns after it.
    double leavingTurnMs = 0;
};
std::map<std::string, Figures> figures;

// The longest turn of the event loop since the last reset: what the GUI thread did at one go
// between two looks at its events, the contact's side of the link included (it runs here too).
qint64 longestTurnNs = 0;
// The most the heap held, looked at after each turn, since the last reset.
double peakMb = 0;

// Runs the event loop until the condition holds, one pass over what is pending at a time, each
// pass timed; false after the time-out.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 spent = turn.nsecsElapsed();
        longestTurnNs = qMax(longestTurnNs, spent);
        peakMb = qMax(peakMb, allocatedMb());
        if (spent < 200000)
            QThread::usleep(200);
    }
    return true;
}

// What the process holds in memory, as the system counts it.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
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

    // The records of a node in pages, then, unless the listing never ends, the page that ends it.
    void listNode(const QString& path, const QList<testsupport::ItemRecord>& records, bool ended = true)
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
        if (ended)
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

// What is left of a contact's listings once her computers went and the system had the freed
// pages back: the heap still taken, and what the process holds.
void afterHerComputersGo(Figures& figure, const QList<KConnectionShare*>& computers, double before)
{
    QElapsedTimer going;
    going.start();
    for (KConnectionShare* computer : computers)
        computer->OnReset();
    longestTurnNs = going.nsecsElapsed();
    waitUntil([] { return false; }, 3 * utils::RETURN_DELAY_MS);
    figure.leavingTurnMs = double(longestTurnNs) / 1e6;
    figure.leftMb = allocatedMb() - before;
    figure.residentLeftMb = residentMb() - figure.residentBeforeMb;
}

// Contacts beside bob, each with so many computers linked over loopback.
struct Contacts {
    std::vector<std::unique_ptr<testsupport::PeerComputer>> peers;
    QList<KConnectionShare*> shares;

    bool make(int contacts, int computersEach)
    {
        for (int u = 0; u < contacts; ++u) {
            QString inside;
            // Two digits of an id's alphabet each, which has no I, L, O or U.
            const auto digits = [](int n) {
                const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
                return QString(alphabet.at(n / 32 % 32)) + alphabet.at(n % 32);
            };
            for (int c = 0; c < computersEach; ++c)
                inside += QStringLiteral("<connection connectionId='01HZX5K7Q8R9S0T1V2W3X4%1%2' version='3.08.022'/>")
                              .arg(digits(u + 10), digits(c + 10));
            auto* contact = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(
                testsupport::xmlElement(QStringLiteral("<accepteduser id='%1' name='erin%2' gender='F'>%3</accepteduser>")
                                            .arg(40 + u)
                                            .arg(u)
                                            .arg(inside)),
                true));
            if (!contact || contact->connections()->connections().size() != computersEach)
                return false;
            for (int c = 0; c < computersEach; ++c) {
                peers.push_back(std::make_unique<testsupport::PeerComputer>());
                if (!peers.back()->attach(contact->connections()->connections().at(c)))
                    return false;
                shares.append(contact->connections()->connections().at(c)->connectionShare());
            }
        }
        return true;
    }

    // Each computer lists as many shared folders as a folder list may hold, with the longest tags
    // and comments a record keeps, or none; answers the folders held. Unless ended, no list ends:
    // each computer stays "Updating content..." as long as it stays, as one whose answer never
    // closes keeps it.
    qint64 list(bool fat, bool ended = true)
    {
        const QString text = fat ? QString(KSharedCustom::MAX_TEXT, u't') : QString();
        qint32 id = kFirstRecordId;
        qint64 held = 0;
        for (qsizetype c = 0; c < shares.size(); ++c) {
            KUserShare::requestChildren(KSharePath(shares.at(c)), QString(), 0);
            QList<testsupport::ItemRecord> records;
            for (int f = 0; f < KConnectionShare::maxFolders; ++f)
                records.append({++id, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(f), 3, text, QString(), text});
            Lister lister{*peers.at(c), shares.at(c)};
            lister.listNode(KSharePath(shares.at(c)).toLocalPath(), records, ended);
            if (!waitUntilRead(*peers.at(c), shares.at(c)) || lister.failed)
                return -1;
            held += shares.at(c)->childCount();
        }
        return held;
    }
};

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
        Contacts others;
        if (!others.make(shape.fatContacts, 2) || others.list(true, shape.fatListsEnd) < 0) {
            state.SkipWithError("the other contacts' folder lists were not read");
            return;
        }
        KNetworkTraffic* traffic = App->network->networkTraffic();
        QList<KTrafficDownloadDirectory*> downloads;
        QList<std::shared_ptr<QSignalSpy>> created;
        QStringList piles;
        for (int n = 0; n < shape.folders; ++n) {
            const QString pile = shape.folders == 1 ? QStringLiteral("pile") : QStringLiteral("pile%1").arg(n);
            KSharedFolder* folder = testsupport::contactFolder(share, pile, {});
            auto* download = new KTrafficDownloadDirectory(disk.filePath(pile), KSharePath(folder), computer,
                                                           QString(), traffic);
            traffic->addTrafficItem(download);
            QObject::connect(download, &KTrafficDownloadDirectory::directoryReceived, download,
                             &KTrafficDownloadDirectory::createAllDownloads);
            created.append(std::make_shared<QSignalSpy>(download, &KTrafficDownloadDirectory::filesTaken));
            download->request();
            downloads.append(download);
            piles.append(pile);
        }
        QCoreApplication::processEvents();
        Figures& figure = figures[name];
        const double before = allocatedMb();
        figure.residentBeforeMb = residentMb();
        longestTurnNs = 0;
        peakMb = before;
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
        qint32 id = kFirstRecordId;
        Lister lister{peer, share};
        for (const QString& pile : std::as_const(piles)) {
            QString base = kComputer + u'\\' + pile;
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
        }
        if (!waitUntilRead(peer, share) || lister.failed) {
            state.SkipWithError("the listing was not read");
            return;
        }
        for (KTrafficDownloadDirectory* download : std::as_const(downloads)) {
            QSignalSpy received(download, &KTrafficDownloadDirectory::directoryReceived);
            auto* done = new KCnxMsgOut;
            *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(download->id());
            peer.send(done);
            // A folder past what her listings may hold while her other folders hold their files
            // waits its turn (queued): no byte of theirs moves here, so it waits to the end.
            if (!waitUntil([&] { return !received.isEmpty() || download->error() != TRAFFICERROR_NONE
                                        || download->state() == TRAFFICSTATE_QUEUED; }, 600000)) {
                state.SkipWithError("the listing was not taken in");
                return;
            }
            if (downloads.size() == 1)
                figure.treeMb = allocatedMb() - before;
            // A listing refused whole makes nothing of it.
            const qsizetype at = downloads.indexOf(download);
            if (!received.isEmpty() && !waitUntil([&] { return !created.at(at)->isEmpty(); }, 3600000)) {
                state.SkipWithError("the downloads were not made");
                return;
            }
            if (shape.failing && !failEveryFile(peer, download, shape.completing)) {
                state.SkipWithError("the files did not all fail");
                return;
            }
        }
        // What the files' first turns make: their state files and their places in the queue.
        waitUntil([] { return false; }, 2000);
        traffic->stateWriter()->flush();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        figure.folderMb = allocatedMb() - before - figure.treeMb;
        figure.longestTurnMs = double(longestTurnNs) / 1e6;
        figure.peakMb = qMax(peakMb, allocatedMb()) - before;
        for (const KTrafficDownloadDirectory* download : std::as_const(downloads)) {
            figure.downloads += download->downloads().size();
            figure.fileCount += download->fileCount();
            const int error = download->state() == TRAFFICSTATE_ABORTED ? download->error() : 0;
            figure.errors += (figure.errors.empty() ? "" : ",")
                + (download->state() == TRAFFICSTATE_QUEUED ? std::string("queued") : std::to_string(error));
        }
        QDirIterator states(disk.path(), {QStringLiteral("*") + KTrafficDownloadFile::STATE_SUFFIX}, QDir::Files,
                            QDirIterator::Subdirectories);
        for (figure.stateFiles = 0; states.hasNext(); states.next())
            ++figure.stateFiles;
        for (KTrafficDownloadDirectory* download : std::as_const(downloads))
            traffic->deleteTrafficItem(download);
        afterHerComputersGo(figure, {share}, before);
    }
}

// A view opens one of the contact's folders: so many entries of names so long, listed as her
// computer lists them, held as long as the view is open.
void view(benchmark::State& state, const std::string& name, int entries, int nameLength)
{
    for (auto _ : state) {
        testsupport::ChatSession session;
        testsupport::PeerComputer peer;
        if (!peer.attach(session.computer(session.bob, 0))) {
            state.SkipWithError("the link to bob's computer did not come up");
            return;
        }
        KConnectionShare* share = session.computer(session.bob, 0)->connectionShare();
        KSharedFolder* folder = testsupport::contactFolder(share, QStringLiteral("pile"), {});
        QCoreApplication::processEvents();
        Figures& figure = figures[name];
        const double before = allocatedMb();
        figure.residentBeforeMb = residentMb();
        longestTurnNs = 0;
        QElapsedTimer clock;
        clock.start();
        KUserShare::requestChildren(KSharePath(folder), QString(), 0);
        // Made page by page: names this long, all held at once, would weigh as much as all a
        // hostile listing could cost, and handing them back to the system would take a turn.
        Lister lister{peer, share};
        const QString path = kComputer + QStringLiteral("\\pile");
        QList<testsupport::ItemRecord> page;
        for (int i = 0; i < entries; ++i) {
            const QString start = QStringLiteral("file%1.bin").arg(i, 5, 10, QLatin1Char('0'));
            page.append({kFirstRecordId + i, SHAREDTYPE_FILE, nameOf(start, nameLength)});
            if (page.size() == kPage || recordBytes(page.last()) * page.size() > kPageBytes / 2 || i + 1 == entries) {
                lister.send(path, page);
                page.clear();
            }
        }
        lister.send(path, {});
        if (!waitUntilRead(peer, share) || lister.failed) {
            state.SkipWithError("the listing was not read");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        figure.treeMb = allocatedMb() - before;
        figure.longestTurnMs = double(longestTurnNs) / 1e6;
        figure.fileCount = folder->childCount();
        afterHerComputersGo(figure, {share}, before);
    }
}

// So many contacts with so many computers each, each listing as many shared folders as a folder
// list may hold, with the longest tags and comments a record keeps, or none.
void computers(benchmark::State& state, const std::string& name, int contacts, int count, bool fat, bool ended = true)
{
    for (auto _ : state) {
        testsupport::ChatSession session;
        Contacts others;
        if (!others.make(contacts, count)) {
            state.SkipWithError("the contacts' computers were not all linked");
            return;
        }
        QCoreApplication::processEvents();
        Figures& figure = figures[name];
        const double before = allocatedMb();
        figure.residentBeforeMb = residentMb();
        longestTurnNs = 0;
        QElapsedTimer clock;
        clock.start();
        figure.fileCount = others.list(fat, ended);
        if (figure.fileCount < 0) {
            state.SkipWithError("a folder list was not read");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        figure.treeMb = allocatedMb() - before;
        figure.longestTurnMs = double(longestTurnNs) / 1e6;
        afterHerComputersGo(figure, others.shares, before);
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
    std::function<void(benchmark::State&)> run;
    // The plain listing it is measured against; none: the goal is on its own figure.
    std::string plain;
    // Its goal in MB (more than the plain one); 0: none of its own.
    double goalMb = 0;
};

Case folderCase(const std::string& name, const Shape& shape, const std::string& plain = {}, double goalMb = 0)
{
    return {name, [name, shape](benchmark::State& state) { listing(state, name, shape); }, plain,
            plain.empty() ? goalMb : kHostileGoalMb};
}

// The listings measured: a folder of as many files as a folder download takes; the two hostile
// listings found (fat texts, long names) against plain ones of as many files; the most files of
// the longest names, texts and paths, which passes the bytes a listing may hold; and as many as
// fit in them. Then what one contact's listings hold together: a view of a folder of names no
// file can have, the folder lists of eight computers of hers with the longest texts, and four
// folder downloads of hers at once.
std::vector<Case> cases()
{
    const QString root = kComputer + QStringLiteral("\\pile");
    const qint64 relative = qint64(kDeepestPath + 1) * (kLongestName + 1) + kLongestName;
    const qint64 perFile = 2 * (kLongestName + 2 * relative + root.size() + 1);
    const int fitting = int(KTrafficDownloadDirectory::maxListingBytes * 95 / 100 / perFile);
    const std::string fit = "folder/" + std::to_string(fitting) + "-files/";
    Shape four{200000, 12, 4, 0, 0};
    four.folders = 4;
    Shape besideFat{200000, 12, 4, 0, 0};
    besideFat.fatContacts = 8;
    Shape besideFatUpdating = besideFat;
    besideFatUpdating.fatListsEnd = false;
    return {
        folderCase("folder/200000-files/memory", {200000, 12, 4, 0, 0}, {}, kGoalMb),
        folderCase("folder/10000-files/plain", {10000, 12, 4, 0, 0}),
        folderCase("folder/10000-files/texts-4000", {10000, 12, 4, KSharedCustom::MAX_TEXT, 0},
                   "folder/10000-files/plain"),
        folderCase("folder/1000-files/plain", {1000, 12, 4, 0, 0}),
        folderCase("folder/1000-files/names-20000", {1000, 20000, 4, 0, 0}, "folder/1000-files/plain"),
        folderCase("folder/200000-files/longest-names-and-texts",
                   {200000, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, 0}, "folder/200000-files/memory"),
        folderCase(fit + "plain", {fitting, 12, 4, 0, 0}),
        folderCase(fit + "longest-names-texts-and-paths",
                   {fitting, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, kDeepestPath}, fit + "plain"),
        folderCase(fit + "longest-names-texts-and-paths-all-failing",
                   {fitting, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, kDeepestPath, true}, fit + "plain"),
        folderCase(fit + "longest-names-texts-and-paths-1000-complete-others-failing",
                   {fitting, kLongestName, kLongestName, KSharedCustom::MAX_TEXT, kDeepestPath, true, true},
                   fit + "plain"),
        {"view/5000-entries/plain", [](benchmark::State& state) { view(state, "view/5000-entries/plain", 5000, 12); }, {}, 0},
        {"view/5000-entries/names-30000",
         [](benchmark::State& state) { view(state, "view/5000-entries/names-30000", 5000, 30000); },
         "view/5000-entries/plain", kHostileGoalMb},
        {"computers/8/plain", [](benchmark::State& state) { computers(state, "computers/8/plain", 1, 8, false); }, {}, 0},
        {"computers/8/texts-4000",
         [](benchmark::State& state) { computers(state, "computers/8/texts-4000", 1, 8, true); }, "computers/8/plain",
         kHostileGoalMb},
        folderCase("folders/4-at-once/200000-files", four, {}, kFourGoalMb),
        {"contacts/8/plain", [](benchmark::State& state) { computers(state, "contacts/8/plain", 8, 2, false); }, {}, 0},
        {"contacts/8/texts-4000",
         [](benchmark::State& state) { computers(state, "contacts/8/texts-4000", 8, 2, true); }, "contacts/8/plain",
         kContactsGoalMb},
        folderCase("folder/200000-files/beside-8-contacts-of-texts-4000", besideFat),
        folderCase("folder/200000-files/beside-8-contacts-of-texts-4000-never-ended", besideFatUpdating),
        {"computers/24/texts-4000",
         [](benchmark::State& state) { computers(state, "computers/24/texts-4000", 12, 2, true); }, {}, 0},
        {"computers/24/texts-4000-never-ended",
         [](benchmark::State& state) { computers(state, "computers/24/texts-4000-never-ended", 12, 2, true, false); },
         {}, 0},
    };
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<Case> measured = cases();
    for (const Case& each : measured) {
        benchmark::RegisterBenchmark(each.name.c_str(), each.run)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    const bench::QuietClient client(argc, argv);
    const int result = bench::runWithGoals(argc, argv, {});
    // Several folders at once hold most while their listings come, not once their files are taken.
    const auto total = [](const Figures& figure) { return qMax(figure.treeMb + figure.folderMb, figure.peakMb); };
    for (const auto& [name, figure] : figures) {
        std::printf("%s: my copy of the contact's tree %.1f MB, the folder downloads %.1f MB, at most %.1f MB (%lld "
                    "entries or files, %lld file downloads made, %lld state files on disk, errors %s); longest turn "
                    "%.1f ms (goal <= %d ms) %s; once her computers went (longest turn %.1f ms): heap %+.1f MB, "
                    "process %+.1f MB\n",
                    name.c_str(), figure.treeMb, figure.folderMb, figure.peakMb, qlonglong(figure.fileCount),
                    qlonglong(figure.downloads), figure.stateFiles, figure.errors.empty() ? "-" : figure.errors.c_str(),
                    figure.longestTurnMs, bench::FRAME_MS, figure.longestTurnMs <= bench::FRAME_MS ? "met" : "MISSED",
                    figure.leavingTurnMs, figure.leftMb, figure.residentLeftMb);
    }
    for (const Case& each : measured) {
        const auto measuredFigure = figures.find(each.name);
        if (each.goalMb <= 0 || measuredFigure == figures.end())
            continue;
        if (each.plain.empty()) {
            const double whole = total(measuredFigure->second);
            std::printf("%s: whole / %.0f MB = %.3f (goal <= 1) %s\n", each.name.c_str(), each.goalMb,
                        whole / each.goalMb, whole <= each.goalMb ? "met" : "MISSED");
            continue;
        }
        const auto plain = figures.find(each.plain);
        if (plain == figures.end())
            continue;
        const double more = total(measuredFigure->second) - total(plain->second);
        std::printf("%s: %.1f MB more than %s (goal <= %.0f MB) %s\n", each.name.c_str(), more, each.plain.c_str(),
                    each.goalMb, more <= each.goalMb ? "met" : "MISSED");
    }
    return result;
}
