// The contacts tree of a session with 10,000 contacts in 50 groups (none connected at first):
// building the model, one contact's presence change (it connects, it disconnects) and one
// contact moved from one group to another by its service record, each on the GUI thread.
// Goal: every single change within one frame (16 ms). Each run is compared with a reference run
// that spins for exactly 16 ms, so a ratio at or below 1 meets the goal. The presence changes
// are also timed without the tree, to show the tree's own share.
#include <QDomDocument>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <memory>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "FrameBudget.h"
#include "OwnHome.h"
#include "RatioReporter.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"

namespace {
constexpr int CONTACTS = 10000;
constexpr int GROUPS = 50;
const QString MY_CID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");

QDomElement element(const QString& xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement();
}

QString contactRecord(int index, int group)
{
    return QStringLiteral("<accepteduser id='%1' name='contact%1' surname='Contact %1'><connection connectionId="
                          "'01HZX5K7Q8R9S0T1V2W%2' version='3.08.022'/><group>%3</group></accepteduser>")
        .arg(100 + index)
        .arg(index, 7, 10, QLatin1Char('0'))
        .arg(1 + group);
}

// The session model of the runs, built once.
void createSession()
{
    KNetwork* network = App->network;
    network->createSessionModel();
    App->GetSettings()->setValue(QStringLiteral("alice_connectionId"), MY_CID);
    network->users()->createUserFromXml(
        element(QStringLiteral("<me id='3' name='alice'><address connectionId='%1' publicip='127.0.0.1' port='3728'"
                               " key='00aa'/></me>")
                    .arg(MY_CID)),
        true);
    for (int group = 0; group < GROUPS; ++group)
        network->groups()->createGroupFromXml(
            element(QStringLiteral("<group id='%1' name='Group %1'/>").arg(1 + group)), true);
    for (int index = 0; index < CONTACTS; ++index)
        network->users()->createUserFromXml(element(contactRecord(index, index % GROUPS)), true);
}

KUserAccepted* middleContact()
{
    return qobject_cast<KUserAccepted*>(App->network->users()->userFromId(100 + CONTACTS / 2));
}

void connectContact(KUserAccepted* contact)
{
    contact->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
}

void build(benchmark::State& state)
{
    for (auto _ : state) {
        auto model = std::make_unique<KNetworkViewModel>(App->network, nullptr);
        benchmark::DoNotOptimize(model->rowCount(model->rootIndex()));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}

// One presence change of the middle contact, timed in one direction; the tree is there or not.
void presence(benchmark::State& state, bool withTree, bool connecting)
{
    std::unique_ptr<KNetworkViewModel> model;
    if (withTree)
        model = std::make_unique<KNetworkViewModel>(App->network, nullptr);
    KUserAccepted* contact = middleContact();
    for (auto _ : state) {
        if (!connecting) {
            state.PauseTiming();
            connectContact(contact);
            state.ResumeTiming();
            contact->connections()->disconnect();
        } else {
            connectContact(contact);
            state.PauseTiming();
            contact->connections()->disconnect();
            state.ResumeTiming();
        }
    }
}

// The service's record moves the middle contact from its group to the next one, and back.
void move(benchmark::State& state, bool withTree)
{
    std::unique_ptr<KNetworkViewModel> model;
    if (withTree)
        model = std::make_unique<KNetworkViewModel>(App->network, nullptr);
    const int index = CONTACTS / 2;
    const QDomElement records[2] = {element(contactRecord(index, (index + 1) % GROUPS)),
                                    element(contactRecord(index, index % GROUPS))};
    KUserList* users = App->network->users();
    int next = 0;
    for (auto _ : state) {
        users->updateUserFromXml(records[next], true);
        next = 1 - next;
    }
    if (next == 1)
        users->updateUserFromXml(records[1], true);
}

void connects(benchmark::State& state) { presence(state, true, true); }
void disconnects(benchmark::State& state) { presence(state, true, false); }
void connectsWithoutTree(benchmark::State& state) { presence(state, false, true); }
void disconnectsWithoutTree(benchmark::State& state) { presence(state, false, false); }
void moves(benchmark::State& state) { move(state, true); }
void movesWithoutTree(benchmark::State& state) { move(state, false); }
} // namespace

BENCHMARK(bench::frame)->Name(bench::FRAME_BUDGET)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(build)->Name("contacts tree/build")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(connects)->Name("contacts tree/contact connects")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(disconnects)->Name("contacts tree/contact disconnects")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(moves)->Name("contacts tree/contact moved")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(connectsWithoutTree)->Name("no tree/contact connects")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(disconnectsWithoutTree)->Name("no tree/contact disconnects")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(movesWithoutTree)->Name("no tree/contact moved")->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    const bench::OwnHome home;
    KMain app(argc, argv);
    app.init();
    // The console would be timed, not the tree.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    createSession();
    const auto goal = [](const char* label, const char* run) {
        return bench::Goal {label, std::string(run) + "/real_time", "frame budget (16 ms)/real_time", 1.0, true, false};
    };
    const auto share = [](const char* label, const char* run, const char* without) {
        return bench::Goal {label, std::string(run) + "/real_time", std::string(without) + "/real_time", std::nullopt,
                            true, false};
    };
    return bench::runWithGoals(
        argc, argv,
        {
            goal("building the tree / one frame", "contacts tree/build"),
            goal("a contact connects / one frame", "contacts tree/contact connects"),
            goal("a contact disconnects / one frame", "contacts tree/contact disconnects"),
            goal("a contact moved between groups / one frame", "contacts tree/contact moved"),
            share("connects, with / without the tree", "contacts tree/contact connects", "no tree/contact connects"),
            share("disconnects, with / without the tree", "contacts tree/contact disconnects",
                  "no tree/contact disconnects"),
            share("moved, with / without the tree", "contacts tree/contact moved", "no tree/contact moved"),
        });
}
