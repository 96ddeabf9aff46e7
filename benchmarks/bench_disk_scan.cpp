// The disk scan of one shared folder of 100,000 files in 1,000 directories.
// Goals: the first scan (no scan cache) takes at most 1.5 times `find DIR -printf '%s\n'` over the
// same tree in the same run; a second scan from the cache, nothing changed, at most half the first
// (measured both as the read of a restart, which builds every node again, and as the rescan of a
// folder that is already read);
// a name search over those files answered locally within 100 ms (compared with a reference run
// that spins for exactly 100 ms, so a ratio at or below 1 meets it). The resident memory added by
// the scanned nodes is printed per file (goal: at most 512 bytes).
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KShareTaskQueue.h"
#include "KShareTaskSearchItems.h"
#include "KSharedFolderMe.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "OwnHome.h"
#include "RatioReporter.h"

namespace {
constexpr int DIRECTORIES = 1000;
constexpr int FILES_PER_DIRECTORY = 100;
constexpr int SEARCH_BUDGET_MS = 100;
const QString MY_CID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");

QTemporaryDir* tree = nullptr;

QDomElement element(const QString& xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement();
}

QString source()
{
    return tree->filePath(QStringLiteral("shared"));
}

void createSession()
{
    KNetwork* network = App->network;
    network->enterAccount(3);
    network->createSessionModel();
    App->GetSettings()->setValue(QStringLiteral("alice_connectionId"), MY_CID);
    network->users()->createUserFromXml(
        element(QStringLiteral("<me id='3' name='alice'><address connectionId='%1' publicip='127.0.0.1' port='3728'"
                               " key='00aa'/></me>")
                    .arg(MY_CID)),
        true);
    QDir().mkpath(KUserShare::scanDataPath());
}

// 1,000 directories of 100 small files each, spread over two levels like a music collection.
void createTree()
{
    for (int d = 0; d < DIRECTORIES; ++d) {
        const QString directory = source() + QStringLiteral("/artist %1/album %2").arg(d / 10).arg(d % 10);
        QDir().mkpath(directory);
        for (int f = 0; f < FILES_PER_DIRECTORY; ++f) {
            QFile file(directory + QStringLiteral("/track %1 of album %2.ogg").arg(f).arg(d));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(f % 7, 'x'));
        }
    }
}

KSharedFolderMe* scanOnce()
{
    auto* folder = new KSharedFolderMe(element(
        QStringLiteral("<sharedfolder><name>shared</name><source>%1</source><access>1</access></sharedfolder>").arg(source())));
    bool read = false;
    QObject::connect(folder, &KSharedFolderMe::readFinished, [&read] { read = true; });
    while (!read)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return folder;
}

void dropCache()
{
    QDir(KUserShare::scanDataPath() + QStringLiteral("/shared")).removeRecursively();
}

void find(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("find"), {source(), QStringLiteral("-printf"), QStringLiteral("%s\\n")});
        process.waitForFinished(-1);
    }
}

void firstScan(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        dropCache();
        state.ResumeTiming();
        KSharedFolderMe* folder = scanOnce();
        state.PauseTiming();
        delete folder;
        state.ResumeTiming();
    }
}

void cachedScan(benchmark::State& state)
{
    delete scanOnce();
    for (auto _ : state) {
        KSharedFolderMe* folder = scanOnce();
        state.PauseTiming();
        delete folder;
        state.ResumeTiming();
    }
}

// The rescan that a change notice from the disk starts, when nothing below the folder changed.
void rescan(benchmark::State& state)
{
    KSharedFolderMe* folder = scanOnce();
    for (auto _ : state) {
        folder->updateSource();
        while (folder->isUpdateRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    delete folder;
}

void searchBudget(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer spin;
        spin.start();
        while (spin.elapsed() < SEARCH_BUDGET_MS) {
        }
    }
}

// Some 1,000 matches (the 100 latest are kept), the rest walked and refused by name.
void nameSearch(benchmark::State& state)
{
    KSharedFolderMe* folder = scanOnce();
    KUserMe::me()->connectionShareMe()->addChild(folder);
    for (auto _ : state) {
        auto* task = new KShareTaskSearchItems(KUserMe::me(), nullptr, 1, QStringLiteral("track 7 album"));
        bool finished = false;
        QObject::connect(task, &KShareTaskSearchItems::searchFinished, [&finished] { finished = true; });
        KUserShare::myTaskQueue()->enqueueTask(task);
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    KUserMe::me()->connectionShareMe()->deleteChild(folder);
}

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * sysconf(_SC_PAGESIZE);
}

// Measured on the first scan of the run: memory freed by an earlier scan would be reused unseen.
void printMemory()
{
    const long before = residentBytes();
    KSharedFolderMe* folder = scanOnce();
    const long after = residentBytes();
    const double perFile = double(after - before) / (DIRECTORIES * FILES_PER_DIRECTORY);
    std::printf("resident memory per scanned file: %.0f bytes (goal <= 512) %s\n", perFile,
                perFile <= 512 ? "met" : "MISSED");
    delete folder;
}
} // namespace

BENCHMARK(find)->Name("find -printf %s")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(firstScan)->Name("scan/first")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(cachedScan)->Name("scan/from cache")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(rescan)->Name("scan/rescan unchanged")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(searchBudget)->Name("search budget (100 ms)")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(nameSearch)->Name("search/by name")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    const bench::OwnHome home;
    KMain app(argc, argv);
    app.init();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QTemporaryDir dir;
    tree = &dir;
    createSession();
    createTree();
    printMemory();
    return bench::runWithGoals(
        argc, argv,
        {
            {"first scan / find", "scan/first/iterations:3/real_time", "find -printf %s/iterations:3/real_time", 1.5, true,
             false},
            {"scan from cache / first scan", "scan/from cache/iterations:3/real_time", "scan/first/iterations:3/real_time",
             0.5, true, false},
            {"rescan, nothing changed / first scan", "scan/rescan unchanged/iterations:3/real_time",
             "scan/first/iterations:3/real_time", 0.5, true, false},
            {"name search / 100 ms", "search/by name/iterations:5/real_time",
             "search budget (100 ms)/iterations:3/real_time", 1.0, true, false},
        });
}
