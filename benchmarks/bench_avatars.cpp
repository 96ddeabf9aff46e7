// A signed-in user with 1,000 contacts that all have avatars, against the stand-in service:
// how many threads run at the peak and how long it takes until every avatar is shown, first
// with an empty avatar cache (one exchange each) and then from the cache (a new session).
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommandList.h"
#include "KUser.h"
#include "KUserList.h"
#include "OwnHome.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "Store.h"

namespace {
constexpr int CONTACTS = 1000;
const QString PASSWORD = QStringLiteral("pass-Word1");

// Reads the kernel's own count for this process, so it works only where /proc exists; 0 means the
// count could not be read. A line "Threads:\t12" loses its 8-character label, then the tab, and
// yields 12.
int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return 0;
}

// The hue is the seed modulo 360, so seeds 5 and 365 give the same picture.
QByteArray picture(int seed)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Accounts that never sign in need no real password hash: the rows are written directly.
bool fillStore(const QString& file)
{
    {
        // The inner block destroys this Store before the second connection below opens the same
        // file.
        standin::Store schema;
        if (!schema.open(file))
            return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(file);
    // A single transaction spares SQLite a commit for each insert, and a failure part way leaves
    // nothing committed.
    if (!db.open() || !db.transaction())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id FROM accounts WHERE name_key = 'alice'"));
    if (!query.exec() || !query.next())
        return false;
    // The row of alice must already exist, because every link below needs its id.
    const qint64 alice = query.value(0).toLongLong();
    for (int i = 0; i < CONTACTS; ++i) {
        const QString name = QStringLiteral("contact%1").arg(i);
        query.prepare(QStringLiteral("INSERT INTO accounts (name, name_key, password_salt, password_hash,"
                                     " password_iterations, gender, avatar, creation_date) VALUES (?, ?, ?, ?, 1, 'M', 1, '2026-01-01')"));
        for (const QVariant& value : {QVariant(name), QVariant(name), QVariant(QByteArray("-")), QVariant(QByteArray("-"))})
            query.addBindValue(value);
        if (!query.exec())
            return false;
        const qint64 id = query.lastInsertId().toLongLong();
        // A contact is stored as two rows, one per direction: alice to contact and contact to
        // alice.
        for (const auto& [owner, other] : {std::pair {alice, id}, std::pair {id, alice}}) {
            query.prepare(QStringLiteral("INSERT INTO links (owner_id, other_id, kind) VALUES (?, ?, 'accepted')"));
            query.addBindValue(owner);
            query.addBindValue(other);
            if (!query.exec())
                return false;
        }
        query.prepare(QStringLiteral("INSERT INTO avatars (type, object_id, version, format, data, thumbnail) VALUES ('USER', ?, 1, 'png', ?, ?)"));
        // The same bytes serve as full picture and thumbnail.
        const QByteArray bytes = picture(i);
        query.addBindValue(id);
        query.addBindValue(bytes);
        query.addBindValue(bytes);
        if (!query.exec())
            return false;
    }
    return db.commit();
}

struct Figures {
    qint64 milliseconds = 0;
    int peakThreads = 0;
    // Highest value seen at the polls, so a shorter burst between two polls can be missed.
    int peakBackground = 0;
    // Count from the last poll; below the number of contacts if the wait timed out.
    int shown = 0;
};

// Asks every contact for its avatar, as the contact list does, and waits until all are there.
Figures showAllAvatars()
{
    Figures figures;
    // Taken before the sampler starts, so the sampler itself counts as one extra thread: 10 before
    // and 35 at the peak is reported as 25.
    const int before = threadCount();
    std::atomic<bool> sampling {true};
    std::atomic<int> peak {before};
    // The thread holds references to locals of this function, so it must be joined before the
    // function returns.
    std::thread sampler([&] {
        while (sampling) {
            // Only this thread writes the peak once it runs, so a separate load and store lose no
            // update.
            peak = std::max(peak.load(), threadCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    QList<KUser*> users;
    for (KUser* user : App->network->users()->allUsers()) {
        if (!user->isMe())
            users << user;
    }
    QElapsedTimer timer;
    timer.start();
    // Asks for all avatars up front, without looking at the results; the polls below ask again and
    // do the counting.
    for (KUser* user : users)
        user->avatarData(nullptr);
    // Each poll also samples the running fetches. An avatar counts only when it has data and is no
    // longer loading.
    auto allShown = [&] {
        figures.peakBackground = std::max(figures.peakBackground, App->commands->runningBackground());
        int shown = 0;
        for (KUser* user : users) {
            bool loading = false;
            if (!user->avatarData(&loading).isEmpty() && !loading)
                ++shown;
        }
        figures.shown = shown;
        return shown == users.size();
    };
    // The first check comes before any wait, so a fully available set ends at once. qWait keeps
    // the event loop turning between polls, and after 300000 ms (five minutes) the loop gives up.
    while (!allShown() && timer.elapsed() < 300000)
        QTest::qWait(5);
    figures.milliseconds = timer.elapsed();
    // Stop, then join: the peak is final only once the sampler has ended.
    sampling = false;
    sampler.join();
    figures.peakThreads = peak - before;
    return figures;
}

void report(const char* run, const Figures& figures)
{
    std::printf("%-28s %5d avatars shown in %6lld ms; peak extra threads %4d; peak avatar fetches running %d (cap %d)\n",
        run, figures.shown, static_cast<long long>(figures.milliseconds), figures.peakThreads, figures.peakBackground,
        KServerCommandList::MAX_BACKGROUND);
}
} // namespace

int main(int argc, char* argv[])
{
    // Declared before the application so that it is in place when KMain is constructed and is
    // destroyed after it.
    const bench::OwnHome home;
    KMain app(argc, argv);
    app.init();
    // The service program is built beside the benchmarks.
    if (qEnvironmentVariableIsEmpty("QUILLMESH_SERVICE_BIN"))
        qputenv("QUILLMESH_SERVICE_BIN", (QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quillmesh-service")).toUtf8());
    testsupport::StandInService service;
    // The order matters: fillStore looks up the account that addUser creates, and the service
    // starts only after the rows are committed.
    if (!service.addUser(QStringLiteral("alice"), PASSWORD) || !fillStore(service.storeFile()) || !service.start()) {
        std::fprintf(stderr, "cannot prepare the stand-in service\n");
        return 1;
    }
    service.useForClient();
    // The first run has to precede the second, which relies on the avatars it left in the cache;
    // the sign-out between them ends the session.
    for (const char* run : {"empty cache (exchanges)", "warm cache (new session)"}) {
        if (!testsupport::signIn(QStringLiteral("alice"), PASSWORD, 120000)) {
            std::fprintf(stderr, "cannot sign in\n");
            return 1;
        }
        report(run, showAllAvatars());
        testsupport::signOut();
    }
    return 0;
}
