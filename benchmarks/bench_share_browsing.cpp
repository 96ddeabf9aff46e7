// A contact opens one of my folders of 10,000 files over a real loopback link: my side lists the
// folder in object lists (packed by count and bytes, enciphered, framed, sent), the far end
// receives every frame, and each list is then applied to the contact's mirror of the folder as
// its client applies it, one message per turn of the event loop.
// Goals: every single message applied within one frame (16 ms) on the GUI thread, compared with a
// reference run that spins for exactly 16 ms; the whole opening (serving plus applying, until the
// last record is in the mirror) is printed for information.
// Also: a computer of the contact whose folder list held 100,000 or 200,000 folders goes, and its
// node is emptied; that takes well under one second (goal), and is compared with applying the
// same list to the empty node (for information).
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KUserAccepted.h"
#include "LinkAcceptor.h"
#include "OwnHome.h"
#include "RatioReporter.h"
#include "ShareSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace {
constexpr int FILES = 10000;

struct Setup {
    std::unique_ptr<testsupport::ChatSession> session;
    QTemporaryDir disk;
    KSharedFolderMe* films = nullptr;
    testsupport::LinkAcceptor* far = nullptr;
    KUserConnection* computer = nullptr;
    KSharedItem* mirror = nullptr; // the contact's folder in my mirror of the contact's tree
};
Setup* setup = nullptr;

void createSetup()
{
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    setup->session = std::make_unique<testsupport::ChatSession>();
    QDir(setup->disk.path()).mkpath(QStringLiteral("films"));
    setup->films = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("films"), setup->disk.filePath(QStringLiteral("films")), 3, QStringLiteral("<group>4</group>")));
    for (int i = 0; i < FILES; ++i)
        testsupport::addFile(setup->films, QStringLiteral("film number %1 of the collection.avi").arg(i), 700000000);
    setup->far = setup->session->link(setup->session->bob, 0);
    setup->computer = setup->session->computer(setup->session->bob, 0);
    // The same folder, as it would stand in my mirror of bob's tree.
    KCnxMsgOut list;
    list << SHARINGMSG_OBJECTLIST << quint32(1) << QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1") << qint32(1);
    setup->films->addToMsg(list);
    KCnxMsgIn in(list.toByteArray());
    in.setConnection(setup->computer);
    qint16 type = 0;
    in >> type;
    // Only a list that was asked for is taken.
    setup->computer->connectionShare()->changeState(SHAREDSTATE_UPDATING, true);
    setup->computer->connectionShare()->msgEvent(type, &in);
    setup->mirror = setup->computer->connectionShare()->searchChild(QStringLiteral("films"));
}

// Lists the folder to bob's computer and waits until the closing list has arrived at its far end.
QList<QSharedPointer<KCnxMsgIn>> serve()
{
    setup->far->messages.clear();
    setup->far->types.clear();
    setup->far->bodies.clear();
    setup->films->sendChildrenToUser(setup->session->bob, setup->computer, 0);
    const int pages = (FILES + KSharedItem::LIST_RECORDS - 1) / KSharedItem::LIST_RECORDS + 1;
    while (setup->far->messages.size() < pages)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return setup->far->messages;
}

// Applies the lists to the mirror, one per event-loop turn; the longest single message in ms.
double apply(const QList<QSharedPointer<KCnxMsgIn>>& messages)
{
    double longest = 0;
    for (const QSharedPointer<KCnxMsgIn>& received : messages) {
        QElapsedTimer timer;
        timer.start();
        KCnxMsgIn message(*received);
        message.setConnection(setup->computer);
        qint16 type = 0;
        quint32 version = 0;
        QString path;
        qint32 count = 0;
        message >> type >> version >> path >> count;
        setup->mirror->updateChildrenFromMsg(&message, version, count);
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    return longest;
}

void openFolder(benchmark::State& state)
{
    for (auto _ : state) {
        setup->mirror->deleteChildren(true);
        QElapsedTimer timer;
        timer.start();
        apply(serve());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["records"] = double(setup->mirror->childCount());
}

void longestMessage(benchmark::State& state)
{
    for (auto _ : state) {
        setup->mirror->deleteChildren(true);
        const auto messages = serve();
        state.SetIterationTime(apply(messages) / 1e3);
    }
}

// The pages of a folder list of that many folders of bob's second computer, as they arrive.
QList<QByteArray> folderList(int folders)
{
    const QString path = setup->session->computer(setup->session->bob, 1)->connectionShare()->path();
    QList<QByteArray> pages;
    for (int first = 0; first < folders; first += KSharedItem::LIST_RECORDS) {
        const int count = std::min(KSharedItem::LIST_RECORDS, folders - first);
        KCnxMsgOut page;
        page << SHARINGMSG_OBJECTLIST << quint32(1) << path << qint32(count);
        for (int id = first + 1; id <= first + count; ++id)
            KSharedFolder(QStringLiteral("folder number %1 of the computer").arg(id), false, id).addToMsg(page);
        pages << page.toByteArray();
    }
    return pages;
}

// Applies the list to the computer's node, which is linked and waits for it; the time it took.
double listComputer(const QList<QByteArray>& pages)
{
    KUserConnection* computer = setup->session->computer(setup->session->bob, 1);
    KSharedItem* node = computer->connectionShare();
    node->changeState(SHAREDSTATE_UPDATING, true);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& bytes : pages) {
        KCnxMsgIn page(bytes);
        page.setConnection(computer);
        qint16 type = 0;
        quint32 version = 0;
        QString path;
        qint32 count = 0;
        page >> type >> version >> path >> count;
        node->updateChildrenFromMsg(&page, version, count);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void listFolders(benchmark::State& state)
{
    const QList<QByteArray> pages = folderList(int(state.range(0)));
    setup->session->connect(setup->session->bob, 1);
    for (auto _ : state) {
        state.SetIterationTime(listComputer(pages));
        setup->session->computer(setup->session->bob, 1)->connectionShare()->deleteChildren(true);
    }
    setup->session->disconnect(setup->session->bob, 1);
}

void computerLeaves(benchmark::State& state)
{
    const QList<QByteArray> pages = folderList(int(state.range(0)));
    KSharedItem* node = setup->session->computer(setup->session->bob, 1)->connectionShare();
    for (auto _ : state) {
        setup->session->connect(setup->session->bob, 1);
        listComputer(pages);
        if (node->childCount() != state.range(0))
            state.SkipWithError("the folder list was not taken whole");
        QElapsedTimer timer;
        timer.start();
        setup->session->disconnect(setup->session->bob, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (node->childCount() != 0)
            state.SkipWithError("the node was not emptied");
    }
}

BENCHMARK(openFolder)->Name("open a folder of 10,000 files")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(longestMessage)->Name("longest message applied")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::frameBudget)->Name("frame budget (16 ms)")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(listFolders)->Name("list the folders of a computer")->Arg(100000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(computerLeaves)->Name("a computer with that many folders leaves")->Arg(100000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::oneSecond)->Name("one second")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const bench::OwnHome home;
    KMain app(argc, argv);
    app.init();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    Setup own;
    setup = &own;
    createSetup();
    const int result = bench::runWithGoals(
        argc, argv,
        {
            {"longest message applied / 16 ms", "longest message applied/iterations:5/manual_time",
             "frame budget (16 ms)/iterations:3/manual_time", 1.0, true, false},
            {"100,000 folders leave / 1 s", "a computer with that many folders leaves/100000/iterations:3/manual_time",
             "one second/iterations:1/manual_time", 0.25, true, false},
            {"200,000 folders leave / 1 s", "a computer with that many folders leaves/200000/iterations:3/manual_time",
             "one second/iterations:1/manual_time", 0.5, true, false},
            {"100,000 folders leave / listing them", "a computer with that many folders leaves/100000/iterations:3/manual_time",
             "list the folders of a computer/100000/iterations:3/manual_time", std::nullopt, true, false},
            {"200,000 folders leave / listing them", "a computer with that many folders leaves/200000/iterations:3/manual_time",
             "list the folders of a computer/200000/iterations:3/manual_time", std::nullopt, true, false},
        });
    own.session.reset();
    return result;
}
