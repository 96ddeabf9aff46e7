// Bob downloads carol's folder of 20,000 small files (20 directories of 1,000), each a
// quillmesh-testpeer process on loopback signed in at a private stand-in service, beside contacts
// whose computers each answer every ask for their folder list with a fat one and announce a change
// of their shares every 2 s: 4,096 shared folders with tags and comments of 4,000 characters, paged
// as a client pages its own listings (HostileLister; each such computer a process of this program
// signed in as its contact). Once the folder is in, they stay beside bob for five minutes
// (QUILLMESH_BENCH_STAY_S seconds).
// Rows: the folder alone (the control; bob idle during the stay); beside eight such contacts of one
// computer each; beside sixteen; beside two contacts of three computers each, whose lists pass
// what one contact's listings may hold; beside one contact whose computers (one, then four) send
// the pages of a list of 4,096 folders without texts nobody asked for, each with a change notice,
// as fast as their links take them.
// Printed for each: the folder's time (from the ask to its last file), bob's processor during the
// folder and over the stay (processor seconds per second: cores), his resident memory as the stay
// begins and ends and its slope, the longest turn of his main thread during the folder and over the
// stay, and how often the contacts' computers were asked for their lists.
// Goals, beside eight contacts: the folder within 1.5 times the control's time; bob's processor at
// most 0.2 core above the control's, during the folder and over the stay; his resident memory
// within 20 MB over the stay; his longest turn during the folder no longer than the control's.
// Beside sixteen: bob's processor during the folder at most 0.2 core above the control's. Beside
// the computers that send unasked: the folder within 1.5 times the control's time, bob's processor
// during the folder within 0.05 core of the control's.
// Needs QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN (the programs of a Release build's bin).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PeerSession.h"
#include "QuietClient.h"
#include "RatioReporter.h"
#include "StandInService.h"
#include "TestPeerProcess.h"

namespace {
const QString kPassword = QStringLiteral("bench-Pass1");
constexpr int kDirectories = 20;
constexpr int kFilesEach = 1000;
constexpr int kFatFolders = 4096;
constexpr int kFatText = 4000;
constexpr int kNoticeMs = 2000;
constexpr int kMostContacts = 16;
constexpr int kHour = 3600 * 1000;
// Bob's resident memory is read this often during the stay.
constexpr int kSampleMs = 10000;

int staySeconds()
{
    const int given = qEnvironmentVariableIntValue("QUILLMESH_BENCH_STAY_S");
    return given > 0 ? given : 300;
}

int settleSeconds()
{
    bool set = false;
    const int given = qEnvironmentVariableIntValue("QUILLMESH_BENCH_SETTLE_S", &set);
    return set && given >= 0 ? given : 60;
}

QString hostileName(int contact)
{
    return QStringLiteral("erin%1").arg(contact);
}

struct World {
    testsupport::StandInService service;
    QTemporaryDir root;
    std::unique_ptr<testsupport::TestPeerProcess> carol;
    bool ready = false;

    World()
    {
        ready = root.isValid() && service.addUser(QStringLiteral("bob"), kPassword)
            && service.addUser(QStringLiteral("carol"), kPassword)
            && service.addContact(QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("accepted"));
        for (int c = 0; c < kMostContacts; ++c) {
            ready = ready && service.addUser(hostileName(c), kPassword)
                && service.addContact(QStringLiteral("bob"), hostileName(c), QStringLiteral("accepted"));
        }
        ready = ready && service.start();
        if (!ready)
            return;
        service.useForClient();
        const QString honest = root.filePath(QStringLiteral("carol-files/honest"));
        QRandomGenerator random(7);
        for (int d = 0; ready && d < kDirectories; ++d) {
            const QString directory = honest + QStringLiteral("/d%1").arg(d, 2, 10, QLatin1Char('0'));
            ready = QDir().mkpath(directory);
            for (int f = 0; ready && f < kFilesEach; ++f) {
                QFile file(directory + QStringLiteral("/f%1.txt").arg(f, 4, 10, QLatin1Char('0')));
                QByteArray bytes(64 + int(random.bounded(64)), Qt::Uninitialized);
                for (char& byte : bytes)
                    byte = char('a' + random.bounded(26));
                ready = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
            }
        }
        // Carol's computer does only what a peer must.
        carol = std::make_unique<testsupport::TestPeerProcess>(root.filePath(QStringLiteral("carol")));
        ready = ready
            && carol->start({QStringLiteral("--user"), QStringLiteral("carol"), QStringLiteral("--share"), honest,
                             QStringLiteral("--strict")},
                            kPassword);
    }
};

World* world = nullptr;

struct Figures {
    double settleCores = 0;
    double longestSettleMs = 0;
    double folderSeconds = 0;
    double folderCores = 0;
    double stayCores = 0;
    double residentStartMb = 0;
    double residentEndMb = 0;
    double residentLowMb = 0;
    double residentHighMb = 0;
    double beyondLowMb = 0;
    double beyondHighMb = 0;
    double slopeMbPerSecond = 0;
    double longestFolderMs = 0;
    double longestStayMs = 0;
    qint64 files = 0;
    qint64 asks = 0;
    int computers = 0;
};
std::map<std::string, Figures> figures;

// The least-squares slope of the samples, per second.
double slope(const std::vector<std::pair<double, double>>& samples)
{
    if (samples.size() < 2)
        return 0;
    double t = 0;
    double m = 0;
    for (const auto& [at, mb] : samples) {
        t += at;
        m += mb;
    }
    t /= double(samples.size());
    m /= double(samples.size());
    double up = 0;
    double down = 0;
    for (const auto& [at, mb] : samples) {
        up += (at - t) * (mb - m);
        down += (at - t) * (at - t);
    }
    return down > 0 ? up / down : 0;
}

void besideFatLists(benchmark::State& state, const std::string& name, int contacts, int computersEach, bool unasked)
{
    for (auto _ : state) {
        if (!world->ready) {
            state.SkipWithError("the stand-in service or carol could not be set up");
            return;
        }
        const QString run = QString::number(QRandomGenerator::global()->generate());
        testsupport::TestPeerProcess bob(world->root.filePath(QStringLiteral("bob-") + run));
        if (!bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--watch-turns")}, kPassword)) {
            state.SkipWithError("bob did not start");
            return;
        }
        std::vector<std::unique_ptr<testsupport::PeerSession>> computers;
        for (int c = 0; c < contacts; ++c) {
            for (int k = 0; k < computersEach; ++k) {
                computers.push_back(std::make_unique<testsupport::PeerSession>());
                testsupport::PeerSession& computer = *computers.back();
                QString answer;
                if (!computer.start() || !computer.open(hostileName(c), kPassword)) {
                    state.SkipWithError("a contact's computer did not sign in");
                    return;
                }
                computer.send(unasked ? QStringLiteral("fatlists bob %1 0 0 unasked").arg(kFatFolders)
                                      : QStringLiteral("fatlists bob %1 %2 %3").arg(kFatFolders).arg(kFatText).arg(kNoticeMs));
                if (!computer.waitFor(QStringLiteral("fatlists "), &answer, kHour) || answer != QLatin1String("started")) {
                    state.SkipWithError("a contact's computer did not link to bob");
                    return;
                }
            }
        }
        Figures& figure = figures[name];
        figure.computers = int(computers.size());
        QString rest;
        // The contacts stay: the folder comes once they have been there a while, after the lists
        // their computers' links brought.
        bob.send(QStringLiteral("mark"));
        bob.waitFor(QStringLiteral("marked "), &rest);
        double cpu = bob.cpuSeconds();
        QElapsedTimer settling;
        settling.start();
        QTest::qWait(settleSeconds() * 1000);
        figure.settleCores = (bob.cpuSeconds() - cpu) / (double(settling.nsecsElapsed()) / 1e9);
        bob.send(QStringLiteral("measure"));
        if (bob.waitFor(QStringLiteral("measured "), &rest))
            figure.longestSettleMs = rest.section(u' ', 1, 1).toDouble();
        bob.send(QStringLiteral("mark"));
        if (!bob.waitFor(QStringLiteral("marked "), &rest)) {
            state.SkipWithError("bob did not answer");
            return;
        }
        const QString into = world->root.filePath(QStringLiteral("into-") + run);
        QElapsedTimer clock;
        clock.start();
        cpu = bob.cpuSeconds();
        bob.send(QStringLiteral("download carol:honest/ %1").arg(into));
        if (!bob.waitFor(QStringLiteral("complete honest"), nullptr, kHour)) {
            std::fprintf(stderr, "%s\n", qPrintable(bob.story()));
            state.SkipWithError("the folder did not come");
            return;
        }
        figure.folderSeconds = double(clock.nsecsElapsed()) / 1e9;
        figure.folderCores = (bob.cpuSeconds() - cpu) / figure.folderSeconds;
        state.SetIterationTime(figure.folderSeconds);
        for (const QString& line : bob.lines()) {
            if (line.startsWith(QLatin1String("files honest ")))
                figure.files = line.section(u' ', 2, 2).toLongLong();
        }
        bob.send(QStringLiteral("measure"));
        if (bob.waitFor(QStringLiteral("measured "), &rest))
            figure.longestFolderMs = rest.section(u' ', 1, 1).toDouble();
        bob.send(QStringLiteral("mark"));
        bob.waitFor(QStringLiteral("marked "), &rest);

        // The stay: bob's memory looked at every few seconds, his processor over the whole of it.
        std::vector<std::pair<double, double>> samples;
        QElapsedTimer stay;
        stay.start();
        cpu = bob.cpuSeconds();
        const qint64 stayMs = qint64(staySeconds()) * 1000;
        // Resident memory beside what the listings hold by their budget's count: what the budget
        // allows comes and goes as lists are dropped and taken again; the rest is what may creep.
        const auto sample = [&](double at) {
            bob.send(QStringLiteral("listings"));
            if (!bob.waitFor(QStringLiteral("listings "), &rest))
                return;
            const double listings = rest.section(u' ', 0, 0).toDouble() / 1024;
            const double mb = rest.section(u' ', 1, 1).toDouble() / 1024;
            if (samples.empty()) {
                figure.residentStartMb = figure.residentLowMb = figure.residentHighMb = mb;
                figure.beyondLowMb = figure.beyondHighMb = mb - listings;
            }
            samples.emplace_back(at, mb);
            figure.residentLowMb = qMin(figure.residentLowMb, mb);
            figure.residentHighMb = qMax(figure.residentHighMb, mb);
            figure.beyondLowMb = qMin(figure.beyondLowMb, mb - listings);
            figure.beyondHighMb = qMax(figure.beyondHighMb, mb - listings);
        };
        sample(0);
        while (stay.elapsed() < stayMs) {
            QTest::qWait(int(qMin<qint64>(kSampleMs, stayMs - stay.elapsed())));
            sample(double(stay.elapsed()) / 1e3);
        }
        figure.stayCores = (bob.cpuSeconds() - cpu) / (double(stay.nsecsElapsed()) / 1e9);
        figure.residentEndMb = samples.empty() ? 0 : samples.back().second;
        figure.slopeMbPerSecond = slope(samples);
        bob.send(QStringLiteral("measure"));
        if (bob.waitFor(QStringLiteral("measured "), &rest))
            figure.longestStayMs = rest.section(u' ', 1, 1).toDouble();
        for (const std::unique_ptr<testsupport::PeerSession>& computer : computers) {
            computer->send(QStringLiteral("asks"));
            if (computer->waitFor(QStringLiteral("asks "), &rest))
                figure.asks += rest.toLongLong();
        }
        for (const std::unique_ptr<testsupport::PeerSession>& computer : computers)
            computer->quit();
        bob.kill();
        QDir(into).removeRecursively();
    }
}

const std::string kControl = "honest-folder/alone";
const std::string kBesideEight = "honest-folder/beside-8-contacts-of-fat-lists";
const std::string kBesideSixteen = "honest-folder/beside-16-contacts-of-fat-lists";
const std::string kBesideOneUnasked = "honest-folder/beside-1-computer-sending-unasked";
const std::string kBesideFourUnasked = "honest-folder/beside-4-computers-of-1-contact-sending-unasked";

void registerRow(const std::string& name, int contacts, int computersEach, bool unasked = false)
{
    benchmark::RegisterBenchmark(name.c_str(), [name, contacts, computersEach, unasked](benchmark::State& state) {
        besideFatLists(state, name, contacts, computersEach, unasked);
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

const char* said(bool met)
{
    return met ? "met" : "MISSED";
}

// Beside contacts whose computers send unasked, and beside sixteen that re-send fat lists.
void printOtherGoals(const Figures& c)
{
    for (const std::string& name : {kBesideOneUnasked, kBesideFourUnasked}) {
        const auto row = figures.find(name);
        if (row == figures.end())
            continue;
        const Figures& u = row->second;
        const double ratio = u.folderSeconds / c.folderSeconds;
        std::printf("%s: the folder / alone: %.2f (goal <= 1.5) %s; bob's processor during the folder: %+.3f core "
                    "(goal within 0.05) %s\n",
                    name.c_str(), ratio, said(ratio <= 1.5), u.folderCores - c.folderCores,
                    said(u.folderCores - c.folderCores <= 0.05));
    }
    if (const auto sixteen = figures.find(kBesideSixteen); sixteen != figures.end())
        std::printf("bob's processor during the folder beside sixteen: %+.2f core (goal <= +0.2) %s\n",
                    sixteen->second.folderCores - c.folderCores, said(sixteen->second.folderCores - c.folderCores <= 0.2));
}

void printGoals()
{
    const auto control = figures.find(kControl);
    if (control == figures.end()) {
        std::printf("goals: not measured\n");
        return;
    }
    const Figures& c = control->second;
    printOtherGoals(c);
    const auto eight = figures.find(kBesideEight);
    if (eight == figures.end())
        return;
    const Figures& e = eight->second;
    const double ratio = e.folderSeconds / c.folderSeconds;
    std::printf("the folder beside eight / alone: %.2f (goal <= 1.5) %s\n", ratio, said(ratio <= 1.5));
    std::printf("bob's processor during the folder beside eight: %+.2f core (goal <= +0.2) %s\n",
                e.folderCores - c.folderCores, said(e.folderCores - c.folderCores <= 0.2));
    std::printf("bob's processor over the stay beside eight: %+.2f core (goal <= +0.2) %s\n",
                e.stayCores - c.stayCores, said(e.stayCores - c.stayCores <= 0.2));
    const double spread = e.residentHighMb - e.residentLowMb;
    std::printf("bob's resident memory over the stay beside eight: within %.1f MB (goal <= 20) %s\n", spread,
                said(spread <= 20));
    std::printf("bob's longest turn during the folder beside eight: %.0f ms, alone %.0f ms (goal: no longer) %s\n",
                e.longestFolderMs, c.longestFolderMs, said(e.longestFolderMs <= c.longestFolderMs));
}
} // namespace

int main(int argc, char** argv)
{
    const bench::QuietClient client(argc, argv);
    // The contacts' computers are this program again, each in a process of its own.
    if (testsupport::PeerSession::isPeerProcess())
        return testsupport::PeerSession::runPeer();
    World own;
    world = &own;
    registerRow(kControl, 0, 0);
    registerRow(kBesideEight, 8, 1);
    registerRow(kBesideSixteen, 16, 1);
    registerRow("honest-folder/beside-1-contact-of-fat-lists", 1, 1);
    registerRow("honest-folder/beside-2-contacts-of-3-computers-of-fat-lists", 2, 3);
    registerRow(kBesideOneUnasked, 1, 1, true);
    registerRow(kBesideFourUnasked, 1, 4, true);
    const int result = bench::runWithGoals(argc, argv, {});
    for (const auto& [name, f] : figures) {
        std::printf("%s: in the %d s after their links bob at %.2f cores (longest turn %.0f ms); %lld files in %.1f s, "
                    "bob at %.2f cores (longest turn %.0f ms); over the %d s stay bob at "
                    "%.2f cores, resident %.1f -> %.1f MB (%.1f to %.1f, %+.3f MB/s; beside the listings held %.1f to %.1f), "
                    "longest turn %.0f ms; %lld asks "
                    "of %d computers' lists\n",
                    name.c_str(), settleSeconds(), f.settleCores, f.longestSettleMs, qlonglong(f.files),
                    f.folderSeconds, f.folderCores, f.longestFolderMs, staySeconds(),
                    f.stayCores, f.residentStartMb, f.residentEndMb, f.residentLowMb, f.residentHighMb,
                    f.slopeMbPerSecond, f.beyondLowMb, f.beyondHighMb, f.longestStayMs, qlonglong(f.asks), f.computers);
    }
    printGoals();
    return result;
}
