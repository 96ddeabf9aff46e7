#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QDomDocument>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "FileTree.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KNetworkTraffic.h"
#include "KServerCommand.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KActionList.h"
#include "KSharePath.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadFileFromUpload.h"
#include "KTrafficUserUpload.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficFolderState.h"
#include "KTrafficStateWriter.h"
#include "KSharedFolderMe.h"
#include "KShareTaskQueue.h"
#include "KUserShare.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "MemoryCredentialStore.h"
#include "PeerComputer.h"
#include "ShareSupport.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TestTrafficItem.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::computerOf;
using testsupport::createContact;
using testsupport::TestTrafficItem;
using testsupport::xmlElement;

using testsupport::entriesBelow;

namespace {
// An answer as the peer reads it: the type, then 32-bit fields.
QList<qint32> readAnswer(KCnxMsgIn& message, qsizetype fields)
{
    quint16 type = 0;
    message >> type;
    QList<qint32> answer{qint32(type)};
    for (qsizetype i = 0; i < fields; ++i) {
        qint32 field = 0;
        message >> field;
        answer << field;
    }
    return answer;
}

// The folder downloads among the scheduler's items.
QList<KTrafficDownloadDirectory*> foldersOf(const KNetworkTraffic* traffic)
{
    QList<KTrafficDownloadDirectory*> folders;
    for (KTrafficItem* item : traffic->items()) {
        if (auto* each = qobject_cast<KTrafficDownloadDirectory*>(item))
            folders << each;
    }
    return folders;
}

// The types of the messages sent to a computer since the last call.
QList<quint16> sentTypes(testsupport::PeerComputer& peer)
{
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    peer.takeSent(sent);
    QList<quint16> types;
    for (const auto& message : std::as_const(sent)) {
        quint16 type = 0;
        *message >> type;
        types << type;
    }
    return types;
}

// Watches a named pipe from a thread of its own: whoever opens it for reading waits there for a
// writer, and the watch comes as one, which lets the reader go on, and tells.
class PipeReaderWatch {
public:
    explicit PipeReaderWatch(const QString& pipe)
        : _pipe(QFile::encodeName(pipe))
        , _thread([this] { watch(); })
    {
    }
    ~PipeReaderWatch() { stop(); }
    // Ends the watch; true when someone opened the pipe for reading meanwhile.
    bool stop()
    {
        _stopped = true;
        if (_thread.joinable())
            _thread.join();
        return _reader;
    }

private:
    void watch()
    {
        while (!_stopped) {
            // Without a reader waiting this fails at once.
            if (const int writer = ::open(_pipe.constData(), O_WRONLY | O_NONBLOCK); writer >= 0) {
                _reader = true;
                ::close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QByteArray _pipe;
    std::atomic<bool> _stopped = false;
    std::atomic<bool> _reader = false;
    std::thread _thread;
};

// Holds the state writer on a file whose temporary name is a pipe: the writer waits there until
// the hold is let go, and no longer than HOLD_MS, so that whoever waits for the writer meanwhile
// waits that long and not for ever.
class WriterHold {
public:
    static constexpr int HOLD_MS = 250;

    WriterHold(KTrafficStateWriter* writer, const QString& path)
        : _pipe(QFile::encodeName(path + KTrafficStateWriter::TEMPORARY_SUFFIX))
    {
        _made = ::mkfifo(_pipe.constData(), 0600) == 0;
        writer->write(path, QByteArrayLiteral("held"));
        _thread = std::thread([this] {
            _letGo.tryAcquire(1, HOLD_MS);
            // Opening waits for the writer to open its end; reading to the end lets it finish.
            const int reader = ::open(_pipe.constData(), O_RDONLY);
            char buffer[64];
            while (reader >= 0 && ::read(reader, buffer, sizeof buffer) > 0) {
            }
            ::close(reader);
        });
    }
    ~WriterHold()
    {
        _letGo.release();
        _thread.join();
    }
    bool isMade() const { return _made; }

private:
    QByteArray _pipe;
    bool _made = false;
    QSemaphore _letGo;
    std::thread _thread;
};

// The files below a folder and their bytes, as a program killed now would leave them.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& entry : entriesBelow(folder)) {
        QFile file(folder + u'/' + entry);
        if (QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly))
            files.insert(entry, file.readAll());
    }
    return files;
}

using Body = std::function<void(KCnxMsgOut&)>;
// Sources queued for one contact after another: the contact's name and how many in a row.
using QueuedRuns = QList<std::pair<QString, int>>;
} // namespace

Q_DECLARE_METATYPE(Body)

// The transfer scheduler: its options, queue, busy slots, upload allowance, speeds and totals,
// and the transfer messages of a contact as they arrive over a real link.
class tst_KNetworkTraffic : public QObject {
    Q_OBJECT
private slots:
    // What the user reads is the English catalogue's, plural forms included.
    void initTestCase() { QVERIFY(testsupport::useLanguage(QStringLiteral("english"))); }
    void init();
    void cleanup();

    void livesWithTheSession();
    void settings_data();
    void settings();
    void defaultDownloadFolder();
    void uploadBlockSize_data();
    void uploadBlockSize();
    void uploadAllowance_data();
    void uploadAllowance();
    void allowanceLetOutOverTheSecond();
    void speedsSummedOnceASecond();
    void queuePassStartsInOrder();
    void queuePassYieldsWhenOutOfTime();
    void queuePassSkipsComputersAtTheirLimit_data();
    void queuePassSkipsComputersAtTheirLimit();
    void freedSlotStartsTheNextOnTheNextTurn_data();
    void freedSlotStartsTheNextOnTheNextTurn();
    void uploadNowMakesRoom_data();
    void uploadNowMakesRoom();
    void registration();
    void totalsForSignOut();
    void messages_data();
    void messages();
    void messagesReachTheirItem();
    void requestsArriveOverTheLink();
    void requestsResolvedThroughMyTree_data();
    void requestsResolvedThroughMyTree();
    void fileCrcAndSources_data();
    void fileCrcAndSources();
    void crcQuestionsAreNoPasswordGuesses();
    void downloadTargets_data();
    void downloadTargets();
    void startDownloadOnce();
    void selectionReduced();
    void shutdownAfterChosenTransfers();
    void settingsStored_data();
    void settingsStored();
    void folderSummary_data();
    void folderSummary();
    void folderChildren();
    void markedTransferEnds_data();
    void markedTransferEnds();
    void folderRequest();
    void folderListingServed();
    void folderListingKeptInside();
    void folderRestored();
    void folderRestoredFromItsRecord();
    void folderTakenUpWhileItsContactIsAway();
    void folderRecordStaysInside();
    void damagedFolderRecord_data();
    void damagedFolderRecord();
    void fileStateNamedAsAFolderIsNoRecord();
    void pausedFolderStaysPausedAfterARestart();
    void folderKeepsItsWaitingFiles_data();
    void folderKeepsItsWaitingFiles();
    void folderRefusingAFileIsNeverComplete_data();
    void folderRefusingAFileIsNeverComplete();
    void folderRecordThatIsAPipe_data();
    void folderRecordThatIsAPipe();
    void stoppedFilesMakeRoom();
    void filesSetAsideAreBeingDownloaded();
    void takeUpMatchesTheSuffixExactly();
    void recordedFolderTakesUpOnlyItsFiles();
    void takeUpNoMoreAtOnceThanAFolderKeeps();
    void stateFileAskedToGoIsNotLeft();
    void deletionIsOnDiskWhenItReturns_data();
    void deletionIsOnDiskWhenItReturns();
    void filesToTakeUpAreBeingDownloaded();
    void deletingTheFilesShownKeepsThoseToTakeUp();
    void pushRecords();
    void pushReceived_data();
    void pushReceived();
    void sourceAnswersOnlyFromThoseAsked();
    void aFileAnotherDownloadReadsIsNotTaken_data();
    void aFileAnotherDownloadReadsIsNotTaken();
    void aContactCaughtForgingIsNotTakenAgain();
    void sizeLearntAsksTheCrcOnce_data();
    void sizeLearntAsksTheCrcOnce();
    void shareChangeSearchesThatContact();
    void searchesGoOneASecond();
    void olderPeerDownloads();
    void restoredWithItsPassword();
    void unrestoredStateFileIsNamed_data();
    void unrestoredStateFileIsNamed();
    void stateWrittenAgainAfterAFailure_data();
    void stateWrittenAgainAfterAFailure();

private:
    TestTrafficItem* addItem(int kind, KUserAccepted* contact, int state = TRAFFICSTATE_STANDBY);
    // A folder download of bob's folder into a local folder, with files of these sizes.
    QString leftStateFile(const QString& target, const QString& file);
    KTrafficDownloadDirectory* addFolder(const QString& local, const QString& name, int files);
    // A folder download of bob's folder Photos into the download folder that takes files f0.jpg,
    // f1.jpg... from its listing and records them; it makes as many as it may into downloads.
    KTrafficDownloadDirectory* takeFolder(const QString& downloads, int files);
    // The same, making at most so many files at once and keeping so many failed ones on show, once
    // the first ones are made and recorded.
    KTrafficDownloadDirectory* takeFolderMade(const QString& downloads, int files, int unfinished, int keptFailed);
    // Delivers a message from bob's computer as it arrives over the link.
    void deliver(const Body& body, quint16 type);
    // The download folder of the options.
    void downloadInto(const QString& folder);
    // Delivers a message from bob's computer and reads the one answer (or none) at its far end.
    void checkAnswer(quint16 type, const Body& body, const QList<qint32>& answer);

    KNetworkTraffic* _traffic = nullptr;
    KUserAccepted* _bob = nullptr;
    KUserAccepted* _carol = nullptr;
    KUserAccepted* _dave = nullptr;
};

void tst_KNetworkTraffic::init()
{
    App->network->enterAccount(3);
    App->network->createSessionModel();
    App->GetSettings()->setValue(QStringLiteral("red*fox_connectionId"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"));
    App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<me id='3' name='Red*Fox'><address connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5Z9'"
                                  " publicip='203.0.113.9' port='3728' key='00aa'/></me>")),
        true);
    _traffic = App->network->networkTraffic();
    QVERIFY(_traffic);
    // What the passes do is counted whole: a loaded machine must not cut one short. The tests of
    // the budget itself set it back.
    KNetworkTraffic::queuePassBudgetMs = 60 * 1000;
    _bob = createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    _carol = createContact(13, QStringLiteral("carol"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2"));
    _dave = createContact(14, QStringLiteral("dave"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5C3"));
    QVERIFY(_bob && _carol && _dave);
}

void tst_KNetworkTraffic::cleanup()
{
    KNetworkTraffic::queuePassBudgetMs = KNetworkTraffic::QUEUE_PASS_BUDGET_MS;
    KTrafficDownloadDirectory::unfinishedDownloads = 256;
    KTrafficDownloadDirectory::keptFailedDownloads = 1000;
    App->network->deleteSessionModel();
    App->GetSettings()->remove(QStringLiteral("3"));
    App->userPresent = true;
}

TestTrafficItem* tst_KNetworkTraffic::addItem(int kind, KUserAccepted* contact, int state)
{
    auto* item = new TestTrafficItem(kind, computerOf(contact), _traffic);
    _traffic->addTrafficItem(item);
    if (state != TRAFFICSTATE_STANDBY)
        item->setState(state, TRAFFICERROR_NONE);
    return item;
}

void tst_KNetworkTraffic::livesWithTheSession()
{
    QVERIFY(App->network->networkSearch());
    QCOMPARE(_traffic->newSecondTimer()->interval(), KNetworkTraffic::NEW_SECOND_INTERVAL);
    QVERIFY(_traffic->newSecondTimer()->isActive());
    QCOMPARE(_traffic->animationTimer()->interval(), KNetworkTraffic::ANIMATION_INTERVAL);
    QVERIFY(_traffic->animationTimer()->isActive());
    QVERIFY(_traffic->queueTimer()->isSingleShot());
    QVERIFY(!_traffic->queueTimer()->isActive());
    App->network->deleteSessionModel();
    QCOMPARE(App->network->networkTraffic(), nullptr);
    QCOMPARE(App->network->networkSearch(), nullptr);
}

void tst_KNetworkTraffic::settings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("read");
    QTest::newRow("uploads above the bound") << "TrafficMaxUploads" << QVariant(40) << qint64(16);
    QTest::newRow("negative uploads") << "TrafficMaxUploads" << QVariant(-3) << qint64(0);
    QTest::newRow("default uploads") << "TrafficMaxUploads" << QVariant() << qint64(4);
    QTest::newRow("default downloads") << "TrafficMaxDownloads" << QVariant() << qint64(32767);
    QTest::newRow("downloads per user") << "TrafficMaxDownloadsPerUser" << QVariant(17) << qint64(16);
    QTest::newRow("uploads per user not a number") << "TrafficMaxUploadsPerUser" << QVariant("many") << qint64(0);
    QTest::newRow("speed limit above the bound") << "TrafficUploadSpeedLimit" << QVariant(qint64(5) << 20)
                                                 << qint64(1048576);
    QTest::newRow("default speed limit") << "TrafficUploadSpeedLimit" << QVariant() << qint64(51200);
    QTest::newRow("default sound") << "TrafficDownloadSound" << QVariant() << qint64(1);
    QTest::newRow("limit while idle") << "TrafficLimitUploadSpeedWhileIdle" << QVariant(true) << qint64(1);
}

void tst_KNetworkTraffic::settings()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(qint64, read);
    const QMap<QString, std::function<qint64()>> members{
        {"TrafficMaxUploads", [this] { return _traffic->maxUploads(); }},
        {"TrafficMaxDownloads", [this] { return _traffic->maxDownloads(); }},
        {"TrafficMaxDownloadsPerUser", [this] { return _traffic->maxDownloadsPerUser(); }},
        {"TrafficMaxUploadsPerUser", [this] { return _traffic->maxUploadsPerUser(); }},
        {"TrafficUploadSpeedLimit", [this] { return _traffic->uploadSpeedLimit(); }},
        {"TrafficDownloadSound", [this] { return qint64(_traffic->downloadSound()); }},
        {"TrafficLimitUploadSpeedWhileIdle", [this] { return qint64(_traffic->limitUploadSpeedWhileIdle()); }},
    };
    if (stored.isValid())
        App->GetSettings()->setValue(QStringLiteral("3/Traffic/") + key, stored);
    _traffic->readSettings();
    QCOMPARE(members.value(key)(), read);
}

// A new account's folder: Documents, the product's download folder, the user's name with every
// "*" replaced; it is created and remembered.
void tst_KNetworkTraffic::defaultDownloadFolder()
{
    _traffic->readSettings();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = _traffic->downloadPath();
    QVERIFY2(path.startsWith(documents + u'/') && path.endsWith(QStringLiteral(" Downloads/red_fox")), qPrintable(path));
    QVERIFY(!path.contains(u'*') && !path.contains(QStringLiteral("${")));
    QVERIFY(QDir(path).exists());
    QCOMPARE(App->GetSettings()->value(QStringLiteral("3/Traffic/TrafficDownloadPath")).toString(), path);

    App->GetSettings()->setValue(QStringLiteral("3/Traffic/TrafficDownloadPath"), QStringLiteral("/tmp/mine"));
    _traffic->readSettings();
    QCOMPARE(_traffic->downloadPath(), QStringLiteral("/tmp/mine"));
}

void tst_KNetworkTraffic::uploadBlockSize_data()
{
    QTest::addColumn<int>("busy");
    QTest::addColumn<qint64>("blockSize");
    QTest::newRow("1") << 1 << qint64(8192);
    QTest::newRow("4") << 4 << qint64(8192);
    QTest::newRow("5") << 5 << qint64(6553);
    QTest::newRow("8") << 8 << qint64(4096);
    QTest::newRow("16") << 16 << qint64(2048);
}

void tst_KNetworkTraffic::uploadBlockSize()
{
    QFETCH(int, busy);
    QFETCH(qint64, blockSize);
    QList<TestTrafficItem*> uploads;
    for (int i = 0; i < busy; ++i)
        uploads << addItem(TRAFFICTYPE_UPLOAD, _bob, TRAFFICSTATE_UPLOAD);
    addItem(TRAFFICTYPE_SOURCE, _bob, TRAFFICSTATE_DOWNLOAD);
    QCOMPARE(_traffic->busyUploads(nullptr), busy);
    QCOMPARE(_traffic->busySources(nullptr), 1);
    QCOMPARE(_traffic->busyUploads(computerOf(_bob)), busy);
    QCOMPARE(_traffic->busyUploads(computerOf(_carol)), 0);
    QCOMPARE(_traffic->uploadBlockSize(), blockSize);
    for (TestTrafficItem* upload : uploads)
        upload->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(_traffic->uploadBlockSize(), qint64(8192));
    QCOMPARE(_traffic->busyUploads(nullptr), 0);
}

void tst_KNetworkTraffic::uploadAllowance_data()
{
    QTest::addColumn<bool>("limit");
    QTest::addColumn<bool>("whileIdle");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QList<qint64>>("grants");
    const QList<qint64> unlimited{8192, 8192, 8192};
    QTest::newRow("no limit") << false << true << true << unlimited;
    QTest::newRow("idle user, limit only while present") << true << false << false << unlimited;
    QTest::newRow("present user") << true << false << true << QList<qint64>{8192, 2048, 0};
    QTest::newRow("idle user, limit always") << true << true << false << QList<qint64>{8192, 2048, 0};
}

// A limit of 10240 bytes a second shared by three requests of 8192 bytes within one second.
void tst_KNetworkTraffic::uploadAllowance()
{
    QFETCH(bool, limit);
    QFETCH(bool, whileIdle);
    QFETCH(bool, present);
    QFETCH(QList<qint64>, grants);
    App->GetSettings()->setValue(QStringLiteral("3/Traffic/TrafficLimitUploadSpeed"), limit);
    App->GetSettings()->setValue(QStringLiteral("3/Traffic/TrafficLimitUploadSpeedWhileIdle"), whileIdle);
    App->GetSettings()->setValue(QStringLiteral("3/Traffic/TrafficUploadSpeedLimit"), qint64(10240));
    _traffic->readSettings();
    App->userPresent = present;
    if (grants.last() == 0)
        QCOMPARE(_traffic->allowedSizeForUpload(8192), qint64(0)); // nothing before the first second
    QSignalSpy newSecond(_traffic, &KNetworkTraffic::newSecondStarted);
    _traffic->startNewSecond();
    QCOMPARE(newSecond.size(), 1);
    QList<qint64> granted;
    for (int i = 0; i < 3; ++i)
        granted << _traffic->allowedSizeForUpload(8192);
    QCOMPARE(granted, grants);
    _traffic->startNewSecond();
    QCOMPARE(_traffic->uploadAllowance(), qint64(10240));
}

// A limit of 1 MiB a second is let out a part at a time: the first part at once, the rest as the
// second goes by, each part announced, and never more than the limit within the second.
void tst_KNetworkTraffic::allowanceLetOutOverTheSecond()
{
    _TNetworkTrafficSettings settings = _traffic->settings();
    settings.limitUploadSpeed = true;
    settings.limitUploadSpeedWhileIdle = true;
    settings.uploadSpeedLimit = 1024;
    _traffic->setSettings(settings);
    _traffic->newSecondTimer()->stop();
    const qint64 limit = 1024 * 1024;
    QSignalSpy released(_traffic, &KNetworkTraffic::uploadAllowanceReleased);
    _traffic->startNewSecond();
    const auto takeAll = [this] {
        qint64 taken = 0;
        for (qint64 granted = 1; granted > 0; taken += granted)
            granted = _traffic->allowedSizeForUpload(8192);
        return taken;
    };
    QCOMPARE(takeAll(), limit / KNetworkTraffic::ALLOWANCE_SLICES);
    QTRY_COMPARE(released.size(), 1);
    qint64 total = limit / KNetworkTraffic::ALLOWANCE_SLICES + takeAll();
    QVERIFY(total > limit / KNetworkTraffic::ALLOWANCE_SLICES);
    QTRY_VERIFY_WITH_TIMEOUT((total += takeAll()) == limit, 3000);
    QCOMPARE(takeAll(), 0);
    QCOMPARE(_traffic->uploadAllowance(), 0);
}

// Speeds are sampled on every second tick of the half-second timer; the first value comes after
// three seconds, and the signal follows only a change of either sum.
void tst_KNetworkTraffic::speedsSummedOnceASecond()
{
    TestTrafficItem* source = addItem(TRAFFICTYPE_SOURCE, _bob, TRAFFICSTATE_DOWNLOAD);
    TestTrafficItem* upload = addItem(TRAFFICTYPE_UPLOAD, _carol, TRAFFICSTATE_UPLOAD);
    addItem(TRAFFICTYPE_SOURCE, _dave, TRAFFICSTATE_QUEUED);
    QSignalSpy speeds(_traffic, &KNetworkTraffic::trafficSpeedChanged);
    QSignalSpy modified(_traffic, &KNetworkTraffic::trafficItemModified);
    auto second = [&](qint64 downloaded, qint64 uploaded) {
        source->addSpeedSample(downloaded);
        upload->addSpeedSample(uploaded);
        _traffic->animateBusyItems();
        _traffic->animateBusyItems();
    };
    second(20480, 10240);
    QCOMPARE(modified.size(), 4); // both busy items, on both ticks
    second(20480, 10240);
    QCOMPARE(speeds.size(), 0);
    second(20480, 10240);
    QCOMPARE(speeds.size(), 1);
    QCOMPARE(speeds.last(), (QVariantList{20.0, 10.0}));
    QCOMPARE(_traffic->downloadSpeed(), 20.0);
    QCOMPARE(_traffic->uploadSpeed(), 10.0);
    QCOMPARE(source->remainingTime(), (1 << 20) / (20 * 1024));

    second(20480, 10240);
    QCOMPARE(speeds.size(), 1);
    second(81920, 10240); // the upload's sum alone is unchanged
    QCOMPARE(speeds.size(), 2);
    QCOMPARE(speeds.last().at(1).toDouble(), 10.0);
    const double peak = _traffic->maxDownloadSpeed();
    QVERIFY(peak > 20.0);

    source->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    upload->setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_READ);
    second(0, 0);
    QCOMPARE(speeds.last(), (QVariantList{0.0, 0.0}));
    QCOMPARE(_traffic->maxDownloadSpeed(), peak);
    QCOMPARE(_traffic->maxUploadSpeed(), 10.0);
    QCOMPARE(_traffic->animationStep(), 12);
}

void tst_KNetworkTraffic::queuePassStartsInOrder()
{
    _traffic->startNextQueuedItem();
    QVERIFY(!_traffic->queueTimer()->isActive());
    TestTrafficItem* p = addItem(TRAFFICTYPE_SOURCE, _bob, TRAFFICSTATE_QUEUED);
    TestTrafficItem* q = addItem(TRAFFICTYPE_UPLOAD, _carol, TRAFFICSTATE_QUEUED);
    TestTrafficItem* r = addItem(TRAFFICTYPE_SOURCE, _dave, TRAFFICSTATE_QUEUED);
    addItem(TRAFFICTYPE_DIRECTORY, _dave, TRAFFICSTATE_QUEUED); // only sources and uploads queue here
    QVERIFY(_traffic->queueTimer()->isActive());
    _traffic->queueTimer()->stop();
    q->startable = true;
    _traffic->startNextQueuedItem();
    QCOMPARE(_traffic->queuedItems(), (QList<KTrafficItem*>{p, r}));
    QCOMPARE(_traffic->busyItems(), (QList<KTrafficItem*>{q}));
    QVERIFY(_traffic->queueTimer()->isActive());

    p->startable = r->startable = true;
    _traffic->startNextQueuedItem();
    QVERIFY(_traffic->queuedItems().isEmpty());
    // Only a freed slot or a newly queued item asks for another pass.
    _traffic->queueTimer()->stop();
    _traffic->startNextQueuedItem();
    QVERIFY(!_traffic->queueTimer()->isActive());
    q->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QVERIFY(_traffic->queueTimer()->isActive());
}

// P cannot start, Q starts but takes longer than a pass may: R and S wait for the next pass,
// ahead of P.
void tst_KNetworkTraffic::queuePassYieldsWhenOutOfTime()
{
    TestTrafficItem* p = addItem(TRAFFICTYPE_SOURCE, _bob, TRAFFICSTATE_QUEUED);
    TestTrafficItem* q = addItem(TRAFFICTYPE_SOURCE, _carol, TRAFFICSTATE_QUEUED);
    TestTrafficItem* r = addItem(TRAFFICTYPE_SOURCE, _dave, TRAFFICSTATE_QUEUED);
    TestTrafficItem* s = addItem(TRAFFICTYPE_UPLOAD, _dave, TRAFFICSTATE_QUEUED);
    q->startable = true;
    KNetworkTraffic::queuePassBudgetMs = KNetworkTraffic::QUEUE_PASS_BUDGET_MS;
    q->startCostMs = KNetworkTraffic::queuePassBudgetMs + 1;
    _traffic->startNextQueuedItem();
    QCOMPARE(_traffic->queuedItems(), (QList<KTrafficItem*>{r, s, p}));
    QCOMPARE(q->state(), int(TRAFFICSTATE_DOWNLOAD));
}

void tst_KNetworkTraffic::queuePassSkipsComputersAtTheirLimit_data()
{
    // The contacts with a download running (one each is the default limit), the queued sources as
    // (contact, count) runs in queue order, the downloads' limit, how many sources a pass tries,
    // and whether dave's one queued source starts.
    QTest::addColumn<QStringList>("busy");
    QTest::addColumn<QueuedRuns>("queued");
    QTest::addColumn<int>("maxDownloads");
    QTest::addColumn<int>("tried");
    QTest::addColumn<bool>("daveStarts");
    const QString bob = QStringLiteral("bob");
    const QString carol = QStringLiteral("carol");
    const QString dave = QStringLiteral("dave");
    QTest::newRow("one computer at its limit")
        << QStringList{bob} << QueuedRuns{{bob, 500}} << 32767 << 1 << false;
    QTest::newRow("two computers at their limits")
        << QStringList{bob, carol} << QueuedRuns{{bob, 250}, {carol, 250}, {bob, 250}} << 32767
        << 251 << false;
    QTest::newRow("a computer with room behind them")
        << QStringList{bob} << QueuedRuns{{bob, 500}, {dave, 1}} << 32767 << 501 << true;
    QTest::newRow("all downloads at the limit")
        << QStringList{carol} << QueuedRuns{{bob, 250}, {dave, 1}} << 1 << 1 << false;
}

// A folder of thousands of files queues a source per file: when the computer they wait for is at
// its limit, a pass tries one of them, not each, and leaves the queue in its order.
void tst_KNetworkTraffic::queuePassSkipsComputersAtTheirLimit()
{
    QFETCH(QStringList, busy);
    QFETCH(QueuedRuns, queued);
    QFETCH(int, maxDownloads);
    QFETCH(int, tried);
    QFETCH(bool, daveStarts);
    const QHash<QString, KUserAccepted*> contacts{
        {QStringLiteral("bob"), _bob}, {QStringLiteral("carol"), _carol}, {QStringLiteral("dave"), _dave}};
    _TNetworkTrafficSettings settings = _traffic->settings();
    settings.maxDownloads = maxDownloads;
    _traffic->setSettings(settings);
    for (const QString& name : busy)
        addItem(TRAFFICTYPE_SOURCE, contacts.value(name), TRAFFICSTATE_DOWNLOAD);
    QList<TestTrafficItem*> sources;
    TestTrafficItem* daves = nullptr;
    for (const auto& [name, count] : queued) {
        for (int i = 0; i < count; ++i) {
            sources << addItem(TRAFFICTYPE_SOURCE, contacts.value(name), TRAFFICSTATE_QUEUED);
            if (name == QStringLiteral("dave"))
                daves = sources.last();
        }
    }
    if (daves)
        daves->startable = true;
    _traffic->queueTimer()->stop();
    _traffic->startNextQueuedItem();
    int tries = 0;
    QList<KTrafficItem*> waiting;
    for (TestTrafficItem* source : std::as_const(sources)) {
        tries += source->tries;
        if (source->state() == TRAFFICSTATE_QUEUED)
            waiting << source;
    }
    QCOMPARE(tries, tried);
    QCOMPARE(_traffic->queuedItems(), waiting);
    QCOMPARE(daves && daves->state() == TRAFFICSTATE_DOWNLOAD, daveStarts);
    // Another pass tries no more: once dave's source has started, only bob's wait, behind one.
    for (TestTrafficItem* source : std::as_const(sources))
        source->tries = 0;
    _traffic->startNextQueuedItem();
    tries = 0;
    for (TestTrafficItem* source : std::as_const(sources))
        tries += source->tries;
    QCOMPARE(tries, daveStarts ? 1 : tried);
    QCOMPARE(_traffic->queuedItems(), waiting);
}

void tst_KNetworkTraffic::freedSlotStartsTheNextOnTheNextTurn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("afterFullPass");
    QTest::newRow("download") << int(TRAFFICTYPE_SOURCE) << false;
    QTest::newRow("upload") << int(TRAFFICTYPE_UPLOAD) << false;
    QTest::newRow("after a pass out of time") << int(TRAFFICTYPE_SOURCE) << true;
}

// One item at a time per contact: when the busy one ends, the queued one starts on the next turn
// of the event loop, not a whole interval later; only a pass that ran out of time keeps its pause.
void tst_KNetworkTraffic::freedSlotStartsTheNextOnTheNextTurn()
{
    QFETCH(int, kind);
    QFETCH(bool, afterFullPass);
    const int busyState = kind == TRAFFICTYPE_UPLOAD ? TRAFFICSTATE_UPLOAD : TRAFFICSTATE_DOWNLOAD;
    TestTrafficItem* busy = addItem(kind, _bob, busyState);
    TestTrafficItem* next = addItem(kind, _bob, TRAFFICSTATE_QUEUED);
    if (afterFullPass) {
        TestTrafficItem* slow = addItem(kind, _carol, TRAFFICSTATE_QUEUED);
        KNetworkTraffic::queuePassBudgetMs = KNetworkTraffic::QUEUE_PASS_BUDGET_MS;
        slow->startCostMs = KNetworkTraffic::queuePassBudgetMs + 1;
        _traffic->startNextQueuedItem();
        QCOMPARE(_traffic->queuedItems(), (QList<KTrafficItem*>{next, slow}));
    } else {
        _traffic->queueTimer()->stop();
    }
    next->startable = true;
    busy->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QVERIFY(_traffic->queueTimer()->isActive());
    if (afterFullPass) {
        QVERIFY(_traffic->queueTimer()->remainingTime() > KNetworkTraffic::QUEUE_INTERVAL / 2);
        return;
    }
    QCOMPARE(_traffic->queueTimer()->remainingTime(), 0);
    QTRY_COMPARE(next->state(), busyState);
    // A newly queued item still waits for the interval.
    addItem(kind, _carol, TRAFFICSTATE_QUEUED);
    QVERIFY(_traffic->queueTimer()->remainingTime() > KNetworkTraffic::QUEUE_INTERVAL / 2);
}

void tst_KNetworkTraffic::uploadNowMakesRoom_data()
{
    QTest::addColumn<QStringList>("busy");
    QTest::addColumn<int>("givesWay");
    // The busy uploads in the order they started; the upload made to go first is bob's.
    QTest::newRow("same contact first") << QStringList{"carol", "bob", "dave"} << 1;
    QTest::newRow("else the newest") << QStringList{"carol", "dave"} << 1;
    QTest::newRow("none busy") << QStringList{} << -1;
}

void tst_KNetworkTraffic::uploadNowMakesRoom()
{
    QFETCH(QStringList, busy);
    QFETCH(int, givesWay);
    const QMap<QString, KUserAccepted*> contacts{{"bob", _bob}, {"carol", _carol}, {"dave", _dave}};
    QList<TestTrafficItem*> busyUploads;
    for (const QString& name : busy)
        busyUploads << addItem(TRAFFICTYPE_UPLOAD, contacts.value(name), TRAFFICSTATE_UPLOAD);
    TestTrafficItem* waiting = addItem(TRAFFICTYPE_SOURCE, _carol, TRAFFICSTATE_QUEUED);
    TestTrafficItem* upload = addItem(TRAFFICTYPE_UPLOAD, _bob, TRAFFICSTATE_QUEUED);
    upload->startable = true;
    _traffic->uploadItemNow(upload);
    if (givesWay < 0) {
        QCOMPARE(_traffic->queuedItems(), (QList<KTrafficItem*>{waiting, upload}));
        return;
    }
    QCOMPARE(upload->state(), int(TRAFFICSTATE_UPLOAD));
    for (int i = 0; i < busyUploads.size(); ++i)
        QCOMPARE(busyUploads.at(i)->state(), int(i == givesWay ? TRAFFICSTATE_QUEUED : TRAFFICSTATE_UPLOAD));
    QCOMPARE(_traffic->queuedItems(), (QList<KTrafficItem*>{waiting, busyUploads.at(givesWay)}));
}

void tst_KNetworkTraffic::registration()
{
    QSignalSpy aboutToBeAdded(_traffic, &KNetworkTraffic::trafficItemAboutToBeAdded);
    QSignalSpy added(_traffic, &KNetworkTraffic::trafficItemAdded);
    QSignalSpy removed(_traffic, &KNetworkTraffic::trafficItemRemoved);
    auto* started = new TestTrafficItem(TRAFFICTYPE_UPLOAD, computerOf(_bob), _traffic);
    started->setState(TRAFFICSTATE_UPLOAD, TRAFFICERROR_NONE);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: item->isStandby\\(\\)"));
    _traffic->addTrafficItem(started);
    QCOMPARE(_traffic->trafficItem(started->id()), started);
    QCOMPARE(aboutToBeAdded.size(), 1);
    QCOMPARE(added.size(), 1);

    // Registered while already busy, it never took a slot; a busy upload that did gives it back.
    TestTrafficItem* busy = addItem(TRAFFICTYPE_UPLOAD, _bob, TRAFFICSTATE_UPLOAD);
    addItem(TRAFFICTYPE_UPLOAD, _carol, TRAFFICSTATE_UPLOAD);
    QCOMPARE(_traffic->uploadBlockSize(), qint64(8192));
    QCOMPARE(_traffic->busyUploads(nullptr), 2);
    _traffic->queueTimer()->stop();
    _traffic->removeTrafficItem(busy);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(_traffic->busyUploads(nullptr), 1);
    QCOMPARE(_traffic->trafficItem(busy->id()), nullptr);
    QVERIFY(_traffic->queueTimer()->isActive());
    // Unregistered, its changes are no longer the scheduler's.
    QSignalSpy modified(_traffic, &KNetworkTraffic::trafficItemModified);
    busy->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(modified.size(), 0);
    QCOMPARE(_traffic->busyUploads(nullptr), 1);
    delete busy;
    started->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
}

// Bytes are counted exactly and reported in whole kibibytes: blocks below 1 KiB are not lost.
void tst_KNetworkTraffic::totalsForSignOut()
{
    for (int i = 0; i < 3; ++i)
        _traffic->addDownloadedBytes(1000);
    _traffic->addUploadedBytes(8192);
    QCOMPARE(_traffic->downloadedTotal(), qint64(2));
    QCOMPARE(_traffic->uploadedTotal(), qint64(8));
    TestTrafficItem* upload = addItem(TRAFFICTYPE_UPLOAD, _bob, TRAFFICSTATE_UPLOAD);
    for (int second = 0; second < 3; ++second) {
        upload->addSpeedSample(3072);
        _traffic->animateBusyItems();
        _traffic->animateBusyItems();
    }
    KServerCommand command;
    _traffic->addTotalsTo(&command);
    QCOMPARE(command.parameter(QStringLiteral("dwnlSize")), QStringLiteral("2"));
    QCOMPARE(command.parameter(QStringLiteral("uplSize")), QStringLiteral("8"));
    QCOMPARE(command.parameter(QStringLiteral("uplSpeed")), QStringLiteral("3"));
    QCOMPARE(command.parameter(QStringLiteral("dwnlSpeed")), QStringLiteral("0"));
}

void tst_KNetworkTraffic::messages_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<Body>("body");
    QTest::addColumn<QList<qint32>>("answer");
    const QString path = QStringLiteral("\\\\red*fox\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films\\clip.avi");
    const QString password = QStringLiteral("secret");
    auto ints = [](QList<qint32> fields) { return Body([fields](KCnxMsgOut& m) { for (qint32 f : fields) m << f; }); };
    const qint32 error = TRAFFICMSG_ERROR;
    QTest::newRow("file by an unknown item of mine")
        << quint16(TRAFFICMSG_REQUESTOBJECT) << Body([path, password](KCnxMsgOut& m) { m << qint32(17) << qint32(5) << path << password; })
        << QList<qint32>{error, 5, TRAFFICERROR_DELETED};
    QTest::newRow("new file request")
        << quint16(TRAFFICMSG_REQUESTOBJECT) << Body([path, password](KCnxMsgOut& m) { m << qint32(0) << qint32(5) << path << password; })
        << QList<qint32>{error, 5, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("negative id is a new request")
        << quint16(TRAFFICMSG_REQUESTOBJECT) << Body([path, password](KCnxMsgOut& m) { m << qint32(-4) << qint32(6) << path << QString(); })
        << QList<qint32>{error, 6, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("folder listing")
        << quint16(TRAFFICMSG_REQUESTDIRECTORY) << Body([path, password](KCnxMsgOut& m) { m << qint32(8) << path << password; })
        << QList<qint32>{error, 8, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("push into a folder of mine")
        << quint16(TRAFFICMSG_UPLOADOBJECT) << Body([path, password](KCnxMsgOut& m) {
               m << qint32(9) << qint32(1) << QStringLiteral("clip.avi") << qint64(1 << 20)
                 << QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC) << path << password;
           })
        << QList<qint32>{error, 9, TRAFFICERROR_NODESTINATION};
    QTest::newRow("search for a source") << quint16(TRAFFICMSG_SEARCHOBJECT) << Body([](KCnxMsgOut& m) {
        m << qint32(4) << QStringLiteral("clip.avi") << qint64(1 << 20) << qint64(0) << qint32(0x1234);
    }) << QList<qint32>{};
    QTest::newRow("file CRC") << quint16(TRAFFICMSG_REQUESTFILECRC)
                              << Body([path](KCnxMsgOut& m) { m << qint32(4) << path; }) << QList<qint32>{};
    QTest::newRow("upload free for a download I no longer have")
        << quint16(TRAFFICMSG_UPLOADFREE) << ints({17, 5}) << QList<qint32>{error, 5, TRAFFICERROR_DELETED};
    QTest::newRow("queued for a download I no longer have")
        << quint16(TRAFFICMSG_OBJECTQUEUED) << ints({17, 5}) << QList<qint32>{error, 5, TRAFFICERROR_DELETED};
    QTest::newRow("accepted request of a download I no longer have")
        << quint16(TRAFFICMSG_REQUESTOBJECTOK) << ints({17, 5, 1000, 0}) << QList<qint32>{error, 5, TRAFFICERROR_DELETED};
    QTest::newRow("late data block") << quint16(TRAFFICMSG_DATABLOCK) << ints({17, 0, 0}) << QList<qint32>{};
    QTest::newRow("error for an unknown item") << quint16(TRAFFICMSG_ERROR) << ints({17, 1}) << QList<qint32>{};
    QTest::newRow("family value") << quint16(TRAFFICMSG_MASK) << ints({17, 5}) << QList<qint32>{};
    QTest::newRow("beyond the family's types") << quint16(0x0410) << ints({17, 5}) << QList<qint32>{};
    QTest::newRow("empty body") << quint16(TRAFFICMSG_UPLOADFREE) << ints({})
                                << QList<qint32>{error, 0, TRAFFICERROR_DELETED};
}

// Each message as bob's computer writes it, through bob and the scheduler; the answers are read
// at the other end of a real link.
void tst_KNetworkTraffic::messages()
{
    QFETCH(quint16, type);
    QFETCH(Body, body);
    QFETCH(QList<qint32>, answer);
    checkAnswer(type, body, answer);
}

void tst_KNetworkTraffic::checkAnswer(quint16 type, const Body& body, const QList<qint32>& answer)
{
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    deliver(body, type);
    QList<std::shared_ptr<KCnxMsgIn>> answers;
    QVERIFY(peer.takeSent(answers));
    QCOMPARE(answers.size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QCOMPARE(readAnswer(*answers.first(), answer.size() - 1), answer);
}

// Replies reach the item they name; a request naming an item of mine is taken up only from the
// contact that item serves.
void tst_KNetworkTraffic::messagesReachTheirItem()
{
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    TestTrafficItem* source = addItem(TRAFFICTYPE_SOURCE, _bob, TRAFFICSTATE_REQUEST);
    TestTrafficItem* carolsUpload = addItem(TRAFFICTYPE_UPLOAD, _carol);
    auto deliver = [&](quint16 type, QList<qint32> fields) {
        KCnxMsgOut sent;
        sent << type;
        for (qint32 field : fields)
            sent << field;
        KCnxMsgIn received(sent.toByteArray());
        quint16 readType = 0;
        received >> readType;
        return _bob->msgEvent(qint16(type), &received, computerOf(_bob));
    };
    QVERIFY(deliver(TRAFFICMSG_OBJECTQUEUED, {source->id(), 33}));
    QCOMPARE(source->state(), int(TRAFFICSTATE_REMOTEQUEUED));
    QCOMPARE(source->remoteId(), 33);
    QVERIFY(deliver(TRAFFICMSG_ERROR, {source->id(), TRAFFICERROR_PROTECTED}));
    QCOMPARE(source->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(source->error(), TRAFFICERROR_PROTECTED | TRAFFICERROR_REMOTE);
    // Out of step: the aborted source tells the peer its error.
    QVERIFY(deliver(TRAFFICMSG_OBJECTQUEUED, {source->id(), 34}));
    QCOMPARE(source->routed, (QList<quint16>{TRAFFICMSG_OBJECTQUEUED, TRAFFICMSG_ERROR, TRAFFICMSG_OBJECTQUEUED}));
    QVERIFY(deliver(TRAFFICMSG_REQUESTOBJECT, {carolsUpload->id(), 40}));

    QList<std::shared_ptr<KCnxMsgIn>> answers;
    QVERIFY(peer.takeSent(answers));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(readAnswer(*answers.at(0), 2), (QList<qint32>{TRAFFICMSG_ERROR, 34, source->error()}));
    QCOMPARE(readAnswer(*answers.at(1), 2), (QList<qint32>{TRAFFICMSG_ERROR, 40, TRAFFICERROR_DELETED}));
    QVERIFY(carolsUpload->routed.isEmpty());
}

// The whole way: bob's computer writes a request on its link, the computer routes it through bob
// to the scheduler, and the answer comes back on the same link.
void tst_KNetworkTraffic::requestsArriveOverTheLink()
{
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    auto* request = new KCnxMsgOut;
    *request << TRAFFICMSG_REQUESTDIRECTORY << qint32(21) << QStringLiteral("\\red*fox\films") << QString();
    peer.send(request);
    QVERIFY(peer.waitForSent());
    QList<std::shared_ptr<KCnxMsgIn>> answers;
    QVERIFY(peer.takeSent(answers));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(readAnswer(*answers.first(), 2), (QList<qint32>{TRAFFICMSG_ERROR, 21, TRAFFICERROR_FILENOTFOUND}));
}

void tst_KNetworkTraffic::requestsResolvedThroughMyTree_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<Body>("body");
    QTest::addColumn<QList<qint32>>("answer");
    const QString me = QStringLiteral("\\\\red*fox\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\");
    const qint32 error = TRAFFICMSG_ERROR;
    auto file = [](const QString& path, const QString& password) {
        return Body([path, password](KCnxMsgOut& m) { m << qint32(0) << qint32(5) << path << password; });
    };
    auto folder = [](const QString& path, const QString& password) {
        return Body([path, password](KCnxMsgOut& m) { m << qint32(5) << path << password; });
    };
    auto push = [](const QString& name, qint64 size, const QString& path, const QString& password) {
        return Body([=](KCnxMsgOut& m) {
            m << qint32(5) << qint32(1) << name << size << QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC) << path
              << password;
        });
    };
    const quint16 object = TRAFFICMSG_REQUESTOBJECT;
    const quint16 directory = TRAFFICMSG_REQUESTDIRECTORY;
    const quint16 upload = TRAFFICMSG_UPLOADOBJECT;
    QTest::newRow("file not in my tree") << object << file(me + "films\\other.avi", "")
                                         << QList<qint32>{error, 5, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("file request naming a folder") << object << file(me + "films\\d", "")
                                                  << QList<qint32>{error, 5, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("file climbing out") << object << file(me + "films\\..\\secret\\key.txt", "")
                                       << QList<qint32>{error, 5, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("file, wrong password") << object << file(me + "secret\\key.txt", "guess")
                                          << QList<qint32>{error, 5, TRAFFICERROR_PROTECTED};
    QTest::newRow("file, wrong password, missing") << object << file(me + "secret\\nothing", "guess")
                                                   << QList<qint32>{error, 5, TRAFFICERROR_PROTECTED};
    QTest::newRow("file of a visible folder") << object << file(me + "visible\\a.txt", "")
                                              << QList<qint32>{error, 5, TRAFFICERROR_ACCESSDENIED};
    QTest::newRow("listing of a file") << directory << folder(me + "films\\clip.avi", "")
                                       << QList<qint32>{error, 5, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("listing, wrong password") << directory << folder(me + "secret", "")
                                             << QList<qint32>{error, 5, TRAFFICERROR_PROTECTED};
    QTest::newRow("listing of a visible folder") << directory << folder(me + "visible", "")
                                                 << QList<qint32>{error, 5, TRAFFICERROR_ACCESSDENIED};
    QTest::newRow("push into a read-only folder") << upload << push("a.txt", 10, me + "films", "")
                                                  << QList<qint32>{error, 5, TRAFFICERROR_ACCESSDENIED};
    QTest::newRow("push, wrong password") << upload << push("a.txt", 10, me + "secret", "guess")
                                          << QList<qint32>{error, 5, TRAFFICERROR_PROTECTED};
    QTest::newRow("push of a name that climbs") << upload << push("../a.txt", 10, me + "drop", "")
                                                << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push into a file") << upload << push("a.txt", 10, me + "drop\\b.txt", "")
                                      << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of an unknown size") << upload << push("a.txt", -1, me + "drop", "")
                                             << QList<qint32>{error, 5, TRAFFICERROR_QUOTAOVERFLOW};
    QTest::newRow("push into a folder that climbs") << upload << push("x", 10, me + "drop\\..\\films", "")
                                                    << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push through a link out of the folder") << upload << push("a.txt", 10, me + "drop\\link", "")
                                                           << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    // Only where and under names the share lists: the owner would never see the file otherwise.
    QTest::newRow("push into a hidden folder") << upload << push("a.txt", 10, me + "drop\\.hidden", "")
                                               << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of a hidden name") << upload << push(".a.txt", 10, me + "drop", "")
                                           << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of a partial file's name") << upload << push("a.txt.downloading", 10, me + "drop", "")
                                                   << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of a state file's name") << upload << push("a.txt.downloading.state", 10, me + "drop", "")
                                                 << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of a state file's name, other case")
        << upload << push("a.txt.Downloading.State", 10, me + "drop", "") << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of a partial file's name, capitals")
        << upload << push("a.txt.DOWNLOADING", 10, me + "drop", "") << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of a folder list's name") << upload << push("d.downloading.list", 10, me + "drop", "")
                                                  << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    QTest::newRow("push of a state being written") << upload << push("a.downloading.state.writing", 10, me + "drop", "")
                                                   << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    // A folder whose directory is missing (a drive unplugged) is not there to be served.
    QTest::newRow("listing of a folder whose directory is missing")
        << directory << folder(me + "unplugged", "") << QList<qint32>{error, 5, TRAFFICERROR_FILENOTFOUND};
    QTest::newRow("push into a folder whose directory is missing")
        << upload << push("a.txt", 10, me + "unplugged", "") << QList<qint32>{error, 5, TRAFFICERROR_NODESTINATION};
    // A file arriving in my folder is listed by its name alone.
    QTest::newRow("file arriving") << object << file(me + "films\\cut.bin.downloading.state", "")
                                   << QList<qint32>{error, 5, TRAFFICERROR_FILENOTFOUND};
}

// Requests for my shares are answered from my tree: what it does not hold is not found, and the
// contact's rights are checked before anything is looked for.
void tst_KNetworkTraffic::requestsResolvedThroughMyTree()
{
    QFETCH(quint16, type);
    QFETCH(Body, body);
    QFETCH(QList<qint32>, answer);
    QTemporaryDir disk;
    const QString all = QStringLiteral("<forallgroups>1</forallgroups>");
    KSharedFolderMe* films = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), disk.path(), 3, all));
    KSharedFolderMe* secret = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("secret"), disk.path(), 7, all + QStringLiteral("<password>pw</password>")));
    KSharedFolderMe* visible = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("visible"), disk.path(), 1, all));
    KSharedFolderMe* drop = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("drop"), disk.path(), 5, all + QStringLiteral("<quota>100</quota>")));
    KSharedFolderMe* unplugged = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("unplugged"), disk.filePath(QStringLiteral("drive")), 7, all));
    QVERIFY(films && secret && visible && drop && unplugged);
    QTRY_VERIFY(unplugged->isSourceMissing());
    testsupport::addDirectory(films, QStringLiteral("d"));
    testsupport::addFile(films, QStringLiteral("clip.avi"), 10);
    testsupport::addFile(films, QStringLiteral("cut.bin.downloading.state"), 10);
    QFile arriving(disk.filePath(QStringLiteral("cut.bin.downloading.state")));
    QVERIFY(arriving.open(QIODevice::WriteOnly) && arriving.write("state of a download") == 19);
    arriving.close();
    testsupport::addFile(secret, QStringLiteral("key.txt"), 10);
    testsupport::addFile(visible, QStringLiteral("a.txt"), 10);
    testsupport::addFile(drop, QStringLiteral("b.txt"), 0);
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), disk.filePath(QStringLiteral("link"))));
    QVERIFY(QDir(disk.path()).mkdir(QStringLiteral(".hidden")));
    checkAnswer(type, body, answer);
    // Refused before anything touched the disk, inside the folders or beyond them, and nothing
    // kept of the request either.
    const QDir::Filters entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QCOMPARE(QDir(disk.path()).entryList(entries),
             (QStringList{QStringLiteral(".hidden"), QStringLiteral("cut.bin.downloading.state"), QStringLiteral("link")}));
    QVERIFY(QDir(outside.path()).entryList(entries).isEmpty());
    QVERIFY(QDir(disk.filePath(QStringLiteral(".hidden"))).entryList(entries).isEmpty());
    QCOMPARE(_traffic->items(), QList<KTrafficItem*>{});
}

void tst_KNetworkTraffic::fileCrcAndSources_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("answered");
    QTest::newRow("readable folder") << QStringLiteral("films") << QStringLiteral("big.bin") << true;
    QTest::newRow("file without a CRC") << QStringLiteral("films") << QStringLiteral("small.bin") << false;
    QTest::newRow("protected folder") << QStringLiteral("secret") << QStringLiteral("big.bin") << false;
    QTest::newRow("visible folder") << QStringLiteral("visible") << QStringLiteral("big.bin") << false;
    QTest::newRow("missing file") << QStringLiteral("films") << QStringLiteral("none.bin") << false;
}

// A contact asks for the CRC of a file of mine, then searches my shares by size and CRC: both are
// answered only for a file it may read, and a file under 512 KiB has no CRC to give.
void tst_KNetworkTraffic::fileCrcAndSources()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(bool, answered);
    QTemporaryDir disk;
    QFile big(disk.filePath(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QByteArray bytes(600 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    big.write(bytes);
    big.close();
    QFile small(disk.filePath(QStringLiteral("small.bin")));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(bytes.left(1000));
    small.close();
    const QString all = QStringLiteral("<forallgroups>1</forallgroups>");
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), disk.path(), 3, all)));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("secret"), disk.path(), 3, all + QStringLiteral("<password>pw</password>"))));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("visible"), disk.path(), 1, all)));
    const quint32 crc = KSharedFile::createCrcFromFile(big.fileName());
    QVERIFY(crc != 0);
    const QString path = QStringLiteral("\\\\red*fox\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\%1\\%2").arg(folder, file);

    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    auto* question = new KCnxMsgOut;
    *question << TRAFFICMSG_REQUESTFILECRC << qint32(5) << path;
    peer.send(question);
    auto* search = new KCnxMsgOut;
    *search << TRAFFICMSG_SEARCHOBJECT << qint32(6) << QString() << qint64(bytes.size()) << qint64(0)
            << (file == QLatin1String("big.bin") ? crc : quint32(1));
    peer.send(search);
    QList<std::shared_ptr<KCnxMsgIn>> answers;
    if (answered) {
        QTRY_VERIFY([&] {
            QList<std::shared_ptr<KCnxMsgIn>> more;
            peer.takeSent(more);
            answers += more;
            return answers.size() >= 2;
        }());
        QCOMPARE(answers.size(), 2);
        // The two answers come from separate background work: either may arrive first.
        QMap<quint16, std::shared_ptr<KCnxMsgIn>> byType;
        for (const std::shared_ptr<KCnxMsgIn>& message : std::as_const(answers)) {
            quint16 type = 0;
            *message >> type;
            byType.insert(type, message);
        }
        QVERIFY(byType.contains(TRAFFICMSG_FILECRC) && byType.contains(TRAFFICMSG_SEARCHOBJECTOK));
        qint32 id = 0;
        quint32 answer = 0;
        *byType.value(TRAFFICMSG_FILECRC) >> id >> answer;
        QCOMPARE(QList<qint64>({id, answer}), QList<qint64>({5, crc}));
        QString found;
        *byType.value(TRAFFICMSG_SEARCHOBJECTOK) >> id >> found;
        QCOMPARE(id, 6);
        QVERIFY2(found.endsWith(QStringLiteral("\\films\\big.bin")), qPrintable(found));
    } else {
        // Whatever was asked has been handled once the search task is done.
        QTRY_VERIFY(KUserShare::myTaskQueue()->waitingCount() == 0 && !KUserShare::myTaskQueue()->currentTask());
        QVERIFY(peer.takeSent(answers));
        QCOMPARE(answers.size(), 0);
    }
}

// My own client asks the CRC of every large file it downloads, without a password: those
// questions about a protected folder are left unanswered, and never count as wrong passwords that
// would lock the contact out of the files it then asks for with the right one.
void tst_KNetworkTraffic::crcQuestionsAreNoPasswordGuesses()
{
    QTemporaryDir disk;
    QFile big(disk.filePath(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.write(QByteArray(600 * 1024, 'b')) == 600 * 1024);
    big.close();
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("secret"), disk.path(), 3,
        QStringLiteral("<forallgroups>1</forallgroups><password>sea-sand1</password>"))));
    const QString path = QStringLiteral("\\\\red*fox\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\secret\\big.bin");
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    for (qint32 id = 1; id <= 8; ++id)
        deliver([&](KCnxMsgOut& m) { m << id << path; }, TRAFFICMSG_REQUESTFILECRC);
    deliver([&](KCnxMsgOut& m) { m << qint32(0) << qint32(20) << path << QStringLiteral("sea-sand1"); },
            TRAFFICMSG_REQUESTOBJECT);
    QList<std::shared_ptr<KCnxMsgIn>> answers;
    QVERIFY(peer.takeSent(answers));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(readAnswer(*answers.first(), 1), (QList<qint32>{TRAFFICMSG_REQUESTOBJECTOK, 20}));
}

void tst_KNetworkTraffic::downloadTargets_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::newRow("free name") << QStringList{} << QStringLiteral("a.txt") << QStringLiteral("a.txt");
    QTest::newRow("file there") << QStringList{QStringLiteral("a.txt")} << QStringLiteral("a.txt")
                                << QStringLiteral("a (2).txt");
    QTest::newRow("another download's partial file")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("a (2).txt.downloading.state")} << QStringLiteral("a.txt")
        << QStringLiteral("a (3).txt");
    QTest::newRow("no suffix") << QStringList{QStringLiteral("readme")} << QStringLiteral("readme")
                               << QStringLiteral("readme (2)");
    QTest::newRow("parent") << QStringList{} << QStringLiteral("..") << QString();
    QTest::newRow("climbing") << QStringList{} << QStringLiteral("../x") << QString();
    QTest::newRow("absolute") << QStringList{} << QStringLiteral("/etc/passwd") << QString();
    QTest::newRow("backslash") << QStringList{} << QStringLiteral("a\\..\\b") << QString();
    QTest::newRow("empty") << QStringList{} << QString() << QString();
    // Only this client names files so, in any letter case: each such file is one of its own.
    QTest::newRow("partial file") << QStringList{} << QStringLiteral("a.txt.downloading") << QString();
    QTest::newRow("state file") << QStringList{} << QStringLiteral("a.txt.downloading.state") << QString();
    QTest::newRow("state file, other case") << QStringList{} << QStringLiteral("a.txt.Downloading.State") << QString();
    QTest::newRow("folder list, capitals") << QStringList{} << QStringLiteral("Album.DOWNLOADING.LIST") << QString();
    QTest::newRow("state being written") << QStringList{} << QStringLiteral("a.downloading.state.writing") << QString();
    QTest::newRow("list being written, other case") << QStringList{} << QStringLiteral("a.Downloading.list.WRITING")
                                                     << QString();
    QTest::newRow("written, nothing more") << QStringList{} << QStringLiteral("notes.writing")
                                           << QStringLiteral("notes.writing");
}

// A name from a peer becomes one file inside the download folder, never one that is there already
// or that another download writes.
void tst_KNetworkTraffic::downloadTargets()
{
    QFETCH(QStringList, present);
    QFETCH(QString, name);
    QFETCH(QString, target);
    QTemporaryDir disk;
    for (const QString& file : present) {
        QFile made(disk.filePath(file));
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    const QString chosen = _traffic->downloadTarget(disk.path(), name);
    QCOMPARE(chosen, target.isEmpty() ? QString() : QDir(disk.path()).filePath(target));
}

// A file of bob's tree goes into the download folder once: asked again while it downloads, nothing
// more starts; once it is complete, it may be downloaded again. An empty file needs no block: it
// is complete at once.
void tst_KNetworkTraffic::startDownloadOnce()
{
    QTemporaryDir disk;
    downloadInto(disk.path());
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    const QString text = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\films\\clip.avi");
    const QString big = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\films\\big.avi");
    KSharePath folder(QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\films"), nullptr);
    KSharedItem* films = folder.create();
    QVERIFY(films);
    films->addChild(new KSharedFile(QStringLiteral("clip.avi"), false, 41));
    const QDateTime date(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    films->addChild(new KSharedFile(QStringLiteral("big.avi"), false, 100, date, date));
    KTrafficDownloadFile* download = _traffic->startDownloadFile(text);
    QVERIFY(download);
    QCOMPARE(download->targetPath(), disk.filePath(QStringLiteral("clip.avi")));
    QVERIFY(download->isCompleted());
    QCOMPARE(QFileInfo(download->targetPath()).size(), 0);
    _traffic->stateWriter()->flush();
    QVERIFY(!QFile::exists(download->targetPath() + QStringLiteral(".downloading.state")));
    KTrafficDownloadFile* again = _traffic->startDownloadFile(text);
    QVERIFY(again && again != download);
    QCOMPARE(again->targetPath(), disk.filePath(QStringLiteral("clip (2).avi")));
    QCOMPARE(_traffic->downloadSourceFromPath(text), again->sources().first());
    KTrafficDownloadFile* running = _traffic->startDownloadFile(big);
    QVERIFY(running && !running->isCompleted());
    QCOMPARE(_traffic->startDownloadFile(big), nullptr);
    QCOMPARE(_traffic->downloadSourceFromPath(big), running->sources().first());
    // Both downloads of the one path are cleared, the newer one first: the older one's source is
    // still known by its path until it goes.
    MessageRecorder recorder;
    for (KTrafficDownloadFile* each : {again, download, running})
        _traffic->deleteTrafficItem(each);
    QCOMPARE(_traffic->items().size(), 0);
    for (const MessageRecorder::Message& message : recorder.warnings())
        QVERIFY2(!message.text.contains(QStringLiteral("ASSERT")), qPrintable(message.text));
}

// Actions on a selection reach a child through its parent only.
void tst_KNetworkTraffic::selectionReduced()
{
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    const KSharePath path(QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\f\\a"), nullptr);
    auto* g = new KTrafficDownloadFile(QString(), path, computerOf(_bob), 10, QDateTime(), QString(), _traffic);
    _traffic->addTrafficItem(g);
    KTrafficItem* s = g->sources().first();
    TestTrafficItem* u = addItem(TRAFFICTYPE_UPLOAD, _carol);
    QCOMPARE(KNetworkTraffic::simplifiedList({s, g, u}), (QList<KTrafficItem*>{g, u}));
    QCOMPARE(KNetworkTraffic::simplifiedList({u, s}), (QList<KTrafficItem*>{u, s}));
    g->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    u->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    _traffic->deleteUnusedTraffics();
    QCOMPARE(_traffic->items().size(), 0);
}

// The countdown comes when the last of the chosen transfers completes, and only then.
void tst_KNetworkTraffic::shutdownAfterChosenTransfers()
{
    QSignalSpy shutdown(_traffic, &KNetworkTraffic::shutdownRequested);
    TestTrafficItem* first = addItem(TRAFFICTYPE_UPLOAD, _bob);
    TestTrafficItem* second = addItem(TRAFFICTYPE_UPLOAD, _carol);
    TestTrafficItem* third = addItem(TRAFFICTYPE_UPLOAD, _dave);
    for (KTrafficItem* item : {first, second, third})
        QVERIFY(item->doAction(TRAFFICITEMACTION_SHUTDOWNATEND, nullptr));
    QVERIFY(first->actions().contains(TRAFFICITEMACTION_CANCELSHUTDOWNATEND));
    QVERIFY(third->doAction(TRAFFICITEMACTION_CANCELSHUTDOWNATEND, nullptr));
    first->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(shutdown.size(), 0);
    second->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(shutdown.size(), 1);
    QVERIFY(!second->shutdownAtEnd());
    third->doAction(TRAFFICITEMACTION_SHUTDOWNATEND, nullptr);
    _traffic->cancelAllShutdowns();
    QVERIFY(_traffic->shutdownItems().isEmpty() && !third->shutdownAtEnd());
}

void tst_KNetworkTraffic::settingsStored_data()
{
    QTest::addColumn<int>("speedLimit");
    QTest::addColumn<qint64>("bytesPerSecond");
    QTest::addColumn<int>("shown");
    QTest::newRow("100 KB/s") << 100 << 102400LL << 100;
    QTest::newRow("beyond the bound") << 2097152 << 1048576LL << 1024;
    QTest::newRow("overflowing 32 bits") << 4194304 << 1048576LL << 1024;
    QTest::newRow("negative") << -5 << 0LL << 0;
}

// The options page's values are kept within the bounds they are read with, and the speed limit
// never overflows; lowering the upload limit re-queues the most recently started uploads.
void tst_KNetworkTraffic::settingsStored()
{
    QFETCH(int, speedLimit);
    QFETCH(qint64, bytesPerSecond);
    QFETCH(int, shown);
    QList<TestTrafficItem*> uploads;
    for (KUserAccepted* contact : {_bob, _carol, _dave, _bob})
        uploads << addItem(TRAFFICTYPE_UPLOAD, contact, TRAFFICSTATE_UPLOAD);
    _TNetworkTrafficSettings s = _traffic->settings();
    s.uploadSpeedLimit = speedLimit;
    s.maxUploads = 2;
    s.maxUploadsPerUser = 16;
    _traffic->setSettings(s);
    QCOMPARE(_traffic->uploadSpeedLimit(), bytesPerSecond);
    QCOMPARE(_traffic->settings().uploadSpeedLimit, shown);
    const QString group = QStringLiteral("3/Traffic/");
    QCOMPARE(App->GetSettings()->value(group + QStringLiteral("TrafficUploadSpeedLimit")).toLongLong(), bytesPerSecond);
    QCOMPARE(App->GetSettings()->value(group + QStringLiteral("TrafficMaxUploads")).toInt(), 2);
    QList<int> states;
    for (const TestTrafficItem* upload : uploads)
        states << upload->state();
    QCOMPARE(states, (QList<int>{TRAFFICSTATE_UPLOAD, TRAFFICSTATE_UPLOAD, TRAFFICSTATE_QUEUED, TRAFFICSTATE_QUEUED}));
}

QUILLMESH_TEST_MAIN(tst_KNetworkTraffic)
namespace {
const QString BOB = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\");
const QString ME = QStringLiteral("\\\\red*fox\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\");
const QDateTime PUSHED(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);

} // namespace

KTrafficDownloadDirectory* tst_KNetworkTraffic::addFolder(const QString& local, const QString& name, int files)
{
    auto* folder = new KTrafficDownloadDirectory(local, KSharePath(BOB + QStringLiteral("films\\") + name, nullptr),
                                                 computerOf(_bob), QString(), _traffic);
    _traffic->addTrafficItem(folder);
    for (int i = 0; i < files; ++i) {
        const QString file = QStringLiteral("f%1.bin").arg(i);
        folder->addDownload(new KTrafficDownloadFile(QDir(local).filePath(file),
                                                     KSharePath(BOB + QStringLiteral("films\\") + name + u'\\' + file, nullptr),
                                                     computerOf(_bob), 100 + i, PUSHED, QString(), folder));
    }
    return folder;
}

void tst_KNetworkTraffic::downloadInto(const QString& folder)
{
    _TNetworkTrafficSettings options = _traffic->settings();
    options.downloadPath = folder;
    _traffic->setSettings(options);
}

void tst_KNetworkTraffic::deliver(const Body& body, quint16 type)
{
    KCnxMsgOut sent;
    sent << type;
    body(sent);
    QVERIFY(testsupport::deliverFrom(_bob, sent));
}

using StateList = QList<std::pair<int, int>>;

void tst_KNetworkTraffic::folderSummary_data()
{
    QTest::addColumn<StateList>("children");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("error");
    // What the transfers page says of the folder.
    QTest::addColumn<QString>("text");
    const int aborted = TRAFFICSTATE_ABORTED;
    QTest::newRow("one downloading") << StateList{{41, 0}, {20, 0}, {1, 0}} << 41 << 0 << "Downloading...";
    QTest::newRow("queued and completed") << StateList{{20, 0}, {1, 0}} << 20 << 0 << "Queued by me";
    QTest::newRow("completed and waiting") << StateList{{1, 0}, {2, 0}} << 2 << 0 << "Offline user";
    QTest::newRow("all completed") << StateList{{1, 0}, {1, 0}} << 1 << 0 << "Completed";
    QTest::newRow("all the same error") << StateList{{aborted, 5}, {aborted, 5}, {aborted, 5}} << aborted << 5
                                        << "Aborted (Write error)";
    // Only an error every file stopped with is the folder's: otherwise it is stopped without one,
    // and names the first file that failed, and why.
    QTest::newRow("different errors") << StateList{{aborted, 5}, {aborted, 13}} << aborted << 0
                                      << "Aborted (f0.bin: Write error, and 1 other file)";
    QTest::newRow("mostly one error") << StateList{{aborted, 5}, {aborted, 13}, {1, 0}, {aborted, 13}} << aborted << 0
                                      << "Aborted (f0.bin: Write error, and 2 other files)";
    QTest::newRow("an error and completed") << StateList{{aborted, 5}, {1, 0}} << aborted << 0
                                            << "Aborted (f0.bin: Write error)";
    QTest::newRow("stopped without an error") << StateList{{aborted, 5}, {aborted, 0}} << aborted << 0
                                              << "Aborted (f0.bin: Write error, and 1 other file)";
    QTest::newRow("the first stopped without an error") << StateList{{aborted, 0}, {1, 0}, {aborted, 0x81}} << aborted
                                                        << 0 << "Aborted (f2.bin: File not found, and 1 other file)";
    QTest::newRow("paused and failed") << StateList{{aborted, TRAFFICERROR_PAUSED}, {aborted, 13}} << aborted << 0
                                       << "Aborted (f1.bin: Disk full)";
    QTest::newRow("one paused") << StateList{{aborted, TRAFFICERROR_PAUSED}} << aborted << int(TRAFFICERROR_PAUSED)
                                << "Paused by me";
    QTest::newRow("requesting before queued") << StateList{{20, 0}, {38, 0}, {21, 0}} << 38 << 0 << "Requesting...";
}

// A folder download stands for its files: its state sums theirs up.
void tst_KNetworkTraffic::folderSummary()
{
    QFETCH(StateList, children);
    QFETCH(int, state);
    QFETCH(int, error);
    QFETCH(QString, text);
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = addFolder(disk.path(), QStringLiteral("Photos"), int(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i)
        folder->downloads().at(i)->setState(children.at(i).first, children.at(i).second);
    QCOMPARE(folder->state(), state);
    QCOMPARE(folder->error(), error);
    QCOMPARE(folder->stateString(), text);
}

// Names count the files; the size follows them; a folder download whose files were all taken off
// keeps the state it had rather than passing for complete, and one whose last file the user
// deleted goes with it.
void tst_KNetworkTraffic::folderChildren()
{
    QTemporaryDir disk;
    KTrafficDownloadDirectory* empty = addFolder(disk.filePath(QStringLiteral("e")), QStringLiteral("Photos"), 0);
    QCOMPARE(empty->nameString(), QStringLiteral("Photos (0 files)"));
    KTrafficDownloadDirectory* one = addFolder(disk.filePath(QStringLiteral("o")), QStringLiteral("Photos"), 1);
    QCOMPARE(one->nameString(), QStringLiteral("Photos (1 file)"));
    KTrafficDownloadDirectory* twelve = addFolder(disk.filePath(QStringLiteral("t")), QStringLiteral("Photos"), 12);
    QCOMPARE(twelve->nameString(), QStringLiteral("Photos (12 files)"));
    QCOMPARE(twelve->size(), qint64(12 * 100 + 66));
    KTrafficDownloadFile* only = one->downloads().first();
    QCOMPARE(one->state(), int(TRAFFICSTATE_STANDBY));
    one->removeDownload(only);
    QCOMPARE(one->state(), int(TRAFFICSTATE_STANDBY));
    QCOMPARE(one->size(), qint64(0));
    QCOMPARE(one->sizeTransfered(), qint64(0));
    one->addDownload(only);
    QList<KTrafficItem*> simplified = KNetworkTraffic::simplifiedList({twelve->downloads().first(), twelve});
    QCOMPARE(simplified, (QList<KTrafficItem*>{twelve}));
    const int id = twelve->id();
    while (!twelve->downloads().isEmpty())
        twelve->downloads().first()->deleteByUser();
    QTRY_VERIFY(!_traffic->trafficItem(id));
    QVERIFY(entriesBelow(disk.filePath(QStringLiteral("t"))).isEmpty());
}

namespace {
// What happens to a transfer marked to shut the computer down once it is complete.
enum MarkedStep { FirstFails, LastCompletes, AllComplete, Deleted, FilesDeletedOneByOne, SessionCloses };
} // namespace

void tst_KNetworkTraffic::markedTransferEnds_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<bool>("countdown");
    QTest::newRow("folder deleted") << true << QList<int>{Deleted} << false;
    QTest::newRow("folder's files deleted one by one") << true << QList<int>{FilesDeletedOneByOne} << false;
    QTest::newRow("folder closed with the session") << true << QList<int>{SessionCloses} << false;
    QTest::newRow("folder's file failed") << true << QList<int>{FirstFails, LastCompletes} << false;
    QTest::newRow("folder failed, then the session closed")
        << true << QList<int>{FirstFails, LastCompletes, SessionCloses} << false;
    QTest::newRow("folder complete") << true << QList<int>{AllComplete} << true;
    QTest::newRow("file deleted") << false << QList<int>{Deleted} << false;
    QTest::newRow("file closed with the session") << false << QList<int>{SessionCloses} << false;
    QTest::newRow("file complete") << false << QList<int>{AllComplete} << true;
}

// Only a marked transfer that comes to its end whole asks for the countdown: one that is deleted,
// fails or goes with the session is never complete on its way out, whatever its files did.
void tst_KNetworkTraffic::markedTransferEnds()
{
    QFETCH(bool, folder);
    QFETCH(QList<int>, steps);
    QFETCH(bool, countdown);
    QTemporaryDir disk;
    QPointer<KTrafficItem> marked;
    QList<KTrafficDownloadFile*> files;
    if (folder) {
        KTrafficDownloadDirectory* photos = addFolder(disk.filePath(QStringLiteral("Photos")), QStringLiteral("Photos"), 2);
        marked = photos;
        files = photos->downloads();
    } else {
        auto* file = new KTrafficDownloadFile(disk.filePath(QStringLiteral("clip.avi")),
                                              KSharePath(BOB + QStringLiteral("films\\clip.avi"), nullptr),
                                              computerOf(_bob), 100, PUSHED, QString(), _traffic);
        _traffic->addTrafficItem(file);
        marked = file;
        files = {file};
    }
    QVERIFY(marked->doAction(TRAFFICITEMACTION_SHUTDOWNATEND, nullptr));
    QSignalSpy shutdown(_traffic, &KNetworkTraffic::shutdownRequested);
    QSignalSpy completed(marked.data(), &KTrafficItem::completed);
    QList<int> states;
    const QObject watch;
    connect(marked.data(), &KTrafficItem::stateChanged, &watch, [&states](KTrafficItem* item) { states << item->state(); });
    for (int step : std::as_const(steps)) {
        switch (step) {
        case FirstFails:
            files.first()->setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_WRITE);
            break;
        case LastCompletes:
            files.last()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
            break;
        case AllComplete:
            for (KTrafficDownloadFile* file : std::as_const(files))
                file->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
            break;
        case Deleted:
            QVERIFY(marked->doAction(TRAFFICITEMACTION_DELETEDOWNLOAD, nullptr));
            break;
        case FilesDeletedOneByOne:
            for (KTrafficDownloadFile* file : std::as_const(files))
                QVERIFY(file->doAction(TRAFFICITEMACTION_DELETEDOWNLOAD, nullptr));
            // The folder goes with its last file, on the next turn.
            QTRY_VERIFY(!marked);
            break;
        case SessionCloses:
            App->network->deleteSessionModel();
            break;
        }
    }
    QCOMPARE(shutdown.size(), countdown ? 1 : 0);
    QCOMPARE(completed.size(), countdown ? 1 : 0);
    QCOMPARE(states.contains(TRAFFICSTATE_COMPLETED), countdown);
}

// The folder is asked for over the link with its password; a refusal by the contact is the
// folder download's error, marked as the peer's. A request while bob is away waits for him.
void tst_KNetworkTraffic::folderRequest()
{
    QTemporaryDir disk;
    KTrafficDownloadDirectory* waiting = addFolder(disk.path(), QStringLiteral("Photos"), 0);
    waiting->request();
    QCOMPARE(waiting->state(), int(TRAFFICSTATE_STANDBY));
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTRY_COMPARE(waiting->state(), int(TRAFFICSTATE_REQUEST));
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QCOMPARE(sent.size(), 1);
    quint16 type = 0;
    qint32 id = 0;
    QString path;
    QString password;
    *sent.first() >> type >> id >> path >> password;
    QCOMPARE(type, quint16(TRAFFICMSG_REQUESTDIRECTORY));
    QCOMPARE(id, waiting->id());
    QCOMPARE(path, BOB + QStringLiteral("films\\Photos"));
    deliver([id](KCnxMsgOut& m) { m << id << qint32(TRAFFICERROR_PROTECTED); }, TRAFFICMSG_ERROR);
    QCOMPARE(waiting->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(waiting->error(), TRAFFICERROR_PROTECTED | TRAFFICERROR_REMOTE);
}

// A contact allowed to read my folder gets the whole tree, then the confirmation behind it.
void tst_KNetworkTraffic::folderListingServed()
{
    QTemporaryDir disk;
    KSharedFolderMe* films = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("films"), disk.path(), 3, QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(films);
    KSharedItem* sub = testsupport::addDirectory(films, QStringLiteral("sub"));
    testsupport::addFile(sub, QStringLiteral("clip.avi"), 10);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    deliver([](KCnxMsgOut& m) { m << qint32(21) << ME + QStringLiteral("films") << QString(); },
            TRAFFICMSG_REQUESTDIRECTORY);
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QList<quint16> types;
    for (const auto& message : sent) {
        quint16 type = 0;
        *message >> type;
        types << type;
    }
    QVERIFY2(types.count(SHARINGMSG_OBJECTLIST) >= 2, qPrintable(QString::number(types.size())));
    QCOMPARE(types.last(), quint16(TRAFFICMSG_REQUESTDIRECTORYOK));
    qint32 id = 0;
    *sent.last() >> id;
    QCOMPARE(id, 21);
}

// Whatever names a contact's listing holds, every file lands below the chosen folder, and names
// that are no plain names (with what lies below them) are left out.
void tst_KNetworkTraffic::folderListingKeptInside()
{
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTemporaryDir disk;
    const QString local = disk.filePath(QStringLiteral("into/Photos"));
    KSharePath folderPath(BOB + QStringLiteral("films\\Photos"), nullptr);
    KSharedItem* photos = folderPath.create();
    QVERIFY(photos);
    int id = 700;
    auto file = [&id](KSharedItem* parent, const QString& name) {
        auto* node = new KSharedFile(name, false, ++id);
        node->setSharedFolder(parent->sharedFolder());
        parent->addChild(node);
    };
    auto directory = [&id](KSharedItem* parent, const QString& name) {
        auto* node = new KSharedDirectory(name, false, ++id);
        node->setSharedFolder(parent->sharedFolder());
        parent->addChild(node);
        return node;
    };
    file(photos, QStringLiteral("a.jpg"));
    file(photos, QStringLiteral(".."));
    file(photos, QStringLiteral("../../escaped.txt"));
    file(photos, QStringLiteral("/tmp/absolute.txt"));
    file(photos, QStringLiteral("back\\..\\slash.txt"));
    file(photos, QStringLiteral("nul\0name.txt"));
    file(directory(photos, QStringLiteral("..")), QStringLiteral("up.txt"));
    file(directory(photos, QStringLiteral("ok")), QStringLiteral("b.jpg"));
    KTrafficDownloadDirectory* folder = nullptr;
    {
        folder = new KTrafficDownloadDirectory(local, folderPath, computerOf(_bob), QString(), _traffic);
        _traffic->addTrafficItem(folder);
    }
    folder->createAllDownloads();
    QTRY_VERIFY(!folder->isCreatingDownloads());
    QTRY_COMPARE(folder->downloads().size(), 2);
    QStringList targets;
    for (const KTrafficDownloadFile* download : folder->downloads())
        targets << QDir(local).relativeFilePath(download->targetPath());
    targets.sort();
    QCOMPARE(targets, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("ok/b.jpg")}));
    // Asked for a target outside the folder directly, nothing is taken either.
    QVERIFY(!folder->createDownload(disk.filePath(QStringLiteral("elsewhere.txt")),
                                    KSharePath(BOB + QStringLiteral("films\\Photos\\x"), nullptr), 1, PUSHED));
    // A second walk adds nothing: the files are being downloaded already.
    folder->createAllDownloads();
    QTRY_VERIFY(!folder->isCreatingDownloads());
    QCOMPARE(folder->fileCount(), 2);
    const QString b = local + QStringLiteral("/ok/b.jpg");
    QTRY_VERIFY(QFile::exists(b) || QFile::exists(b + QStringLiteral(".downloading.state")));
    const QStringList all = entriesBelow(disk.path());
    for (const QString& entry : all)
        QVERIFY2(entry.startsWith(QStringLiteral("into/Photos")) || entry == QStringLiteral("into"), qPrintable(entry));
}

// The state files below a subfolder of the download folder come back as one folder download,
// whose share path loses as many names as its files lie below it.
void tst_KNetworkTraffic::folderRestored()
{
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString album = disk.filePath(QStringLiteral("Album (2)"));
    auto* folder = new KTrafficDownloadDirectory(album, KSharePath(BOB + QStringLiteral("films\\Album"), nullptr),
                                                 computerOf(_bob), QString(), _traffic);
    _traffic->addTrafficItem(folder);
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b/c.txt")}) {
        auto* file = new KTrafficDownloadFile(QDir(album).filePath(name),
                                              KSharePath(BOB + QStringLiteral("films\\Album\\") + QString(name).replace(u'/', u'\\'), nullptr),
                                              computerOf(_bob), 1000, PUSHED, QString(), folder);
        folder->addDownload(file);
        file->writeState();
    }
    _traffic->deleteTrafficItem(folder);
    QCOMPARE(_traffic->items().size(), 0);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    QCOMPARE(folders.first()->localFolder(), album);
    QCOMPARE(folders.first()->sharePath().toLocalPath(), BOB + QStringLiteral("films\\Album"));
    QCOMPARE(folders.first()->downloads().size(), 2);
    QCOMPARE(folders.first()->size(), qint64(2000));
    // Bob is not asked for the folder's listing again: its files are what the folder is.
    QVERIFY(!sentTypes(peer).contains(TRAFFICMSG_REQUESTDIRECTORY));
}

// A folder download records its files beside its local folder: taken up after a restart, it comes
// back with the files it had made (from their own state files), those it had still to make, and
// paused as it was, without asking bob for the listing again; a file the user deleted stays
// deleted, and the files still to make come under their own names once it is resumed.
void tst_KNetworkTraffic::folderRestoredFromItsRecord()
{
    MemoryCredentialStore store;
    KTrafficDownloadDirectory::unfinishedDownloads = 3;
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString local = disk.filePath(QStringLiteral("Photos"));
    const QString photos = BOB + QStringLiteral("films\\Photos");
    auto* folder = new KTrafficDownloadDirectory(local, KSharePath(photos, nullptr), computerOf(_bob),
                                                 QStringLiteral("folder-secret"), _traffic);
    _traffic->addTrafficItem(folder);
    const QStringList names{QStringLiteral("f0.jpg"), QStringLiteral("f1.jpg"), QStringLiteral("f2.jpg"),
                            QStringLiteral("f3.jpg"), QStringLiteral("sub/f4.jpg"), QStringLiteral("sub/f5.jpg")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QVERIFY(folder->createDownload(QDir(local).filePath(names.at(i)),
                                       KSharePath(photos + u'\\' + QString(names.at(i)).replace(u'/', u'\\'), nullptr),
                                       100 + i, PUSHED));
    }
    folder->filesAdded();
    QTRY_COMPARE(folder->downloads().size(), 3);
    QCOMPARE(folder->waitingFiles(), 3);
    // The user deletes the first file: the next is made in its place.
    folder->downloads().first()->deleteByUser();
    QTRY_COMPARE(folder->waitingFiles(), 2);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    folder->raiseError(TRAFFICERROR_PAUSED);
    QCOMPARE(folder->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(folder->error(), int(TRAFFICERROR_PAUSED));
    QTRY_COMPARE(store.secret(folder->statePath()), QStringLiteral("folder-secret"));
    // The session ends; its record stays.
    _traffic->deleteTrafficItem(folder);
    _traffic->stateWriter()->flush();

    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    KTrafficDownloadDirectory* restored = folders.first();
    QCOMPARE(restored->sharePath().toLocalPath(), photos);
    QCOMPARE(restored->downloads().size(), 3);
    QCOMPARE(restored->waitingFiles(), 2);
    QCOMPARE(restored->fileCount(), 5);
    QCOMPARE(restored->size(), qint64(101 + 102 + 103 + 104 + 105));
    QCOMPARE(restored->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(restored->error(), int(TRAFFICERROR_PAUSED));
    // Those still to make are being downloaded all the same.
    QVERIFY(_traffic->isBeingDownloaded(photos + QStringLiteral("\\sub\\f5.jpg")));
    QVERIFY(!_traffic->isBeingDownloaded(photos + QStringLiteral("\\f0.jpg")));
    QTRY_COMPARE(restored->password(), QStringLiteral("folder-secret"));
    KTrafficDownloadDirectory::unfinishedDownloads = 5;
    restored->standby();
    restored->tryQueue();
    QTRY_COMPARE(restored->downloads().size(), 5);
    QStringList targets;
    for (const KTrafficDownloadFile* download : restored->downloads()) {
        targets << QDir(local).relativeFilePath(download->targetPath());
        QCOMPARE(download->password(), QStringLiteral("folder-secret"));
    }
    targets.sort();
    QCOMPARE(targets, names.mid(1));
    QVERIFY(!sentTypes(peer).contains(TRAFFICMSG_REQUESTDIRECTORY));
    _traffic->deleteTrafficItem(restored);
}

KTrafficDownloadDirectory* tst_KNetworkTraffic::takeFolder(const QString& downloads, int files)
{
    downloadInto(downloads);
    const QString local = QDir(downloads).filePath(QStringLiteral("Photos"));
    const QString photos = BOB + QStringLiteral("films\\Photos");
    auto* folder = new KTrafficDownloadDirectory(local, KSharePath(photos, nullptr), computerOf(_bob), QString(), _traffic);
    _traffic->addTrafficItem(folder);
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("f%1.jpg").arg(i);
        if (!folder->createDownload(QDir(local).filePath(name), KSharePath(photos + u'\\' + name, nullptr), 100 + i, PUSHED))
            return nullptr;
    }
    folder->filesAdded();
    return folder;
}

KTrafficDownloadDirectory* tst_KNetworkTraffic::takeFolderMade(const QString& downloads, int files, int unfinished,
                                                               int keptFailed)
{
    KTrafficDownloadDirectory::unfinishedDownloads = unfinished;
    KTrafficDownloadDirectory::keptFailedDownloads = keptFailed;
    KTrafficDownloadDirectory* folder = takeFolder(downloads, files);
    const auto made = [folder, unfinished] {
        return folder->downloads().size() == unfinished && !folder->downloads().last()->isHeldBack();
    };
    return folder && QTest::qWaitFor(made, 20000) ? folder : nullptr;
}

// A folder download whose files were all made, taken up after a restart while bob is away: it
// waits as a new item does, and as its files do, rather than calling itself complete, and the user
// can pause or delete it.
void tst_KNetworkTraffic::folderTakenUpWhileItsContactIsAway()
{
    MemoryCredentialStore store;
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = takeFolder(disk.path(), 3);
    QVERIFY(folder);
    QTRY_COMPARE(folder->downloads().size(), 3);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    QCOMPARE(folder->waitingFiles(), 0);
    _traffic->deleteTrafficItem(folder);
    _traffic->stateWriter()->flush();

    // Whatever the folder is on its way back, it is never complete.
    QObject watch;
    int completions = 0;
    connect(_traffic, &KNetworkTraffic::trafficItemAdded, &watch, [&watch, &completions](KTrafficItem* item) {
        connect(item, &KTrafficItem::completed, &watch, [&completions] { ++completions; });
    });
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    KTrafficDownloadDirectory* restored = folders.first();
    QCOMPARE(restored->downloads().size(), 3);
    QCOMPARE(restored->state(), int(TRAFFICSTATE_STANDBY));
    QCOMPARE(restored->stateString(), QStringLiteral("Offline user"));
    const QList<int> actions = restored->actions();
    QVERIFY(actions.contains(TRAFFICITEMACTION_PAUSEDOWNLOAD));
    QVERIFY(actions.contains(TRAFFICITEMACTION_DELETEDOWNLOAD));
    QCoreApplication::processEvents();
    QCOMPARE(completions, 0);
    QCOMPARE(restored->state(), int(TRAFFICSTATE_STANDBY));
    restored->doAction(TRAFFICITEMACTION_PAUSEDOWNLOAD, nullptr);
    QCOMPARE(restored->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(restored->error(), int(TRAFFICERROR_PAUSED));
    QVERIFY(restored->doAction(TRAFFICITEMACTION_DELETEDOWNLOAD, nullptr));
    QCOMPARE(foldersOf(_traffic).size(), 0);
    _traffic->stateWriter()->flush();
    QVERIFY(entriesBelow(disk.path()).filter(QStringLiteral(".downloading")).isEmpty());
}

// A folder's list read back from disk is trusted no more than a contact's listing: a name that
// would climb out of the local folder makes no download.
void tst_KNetworkTraffic::folderRecordStaysInside()
{
    MemoryCredentialStore store;
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString local = disk.filePath(QStringLiteral("Photos"));
    QVERIFY(QDir().mkpath(local));
    KTrafficFolderState record;
    record.path = BOB + QStringLiteral("films\\Photos");
    QList<KTrafficFolderState::File> files;
    for (const QString& name : {QStringLiteral("ok.jpg"), QStringLiteral("../escaped.jpg"),
                                disk.filePath(QStringLiteral("absolute.jpg")), QStringLiteral("sub/../../up.jpg")}) {
        KTrafficFolderState::File file;
        file.relative = name;
        file.size = 10;
        file.date = PUSHED;
        files.append(file);
    }
    for (const auto& [path, content] : {std::pair{KTrafficFolderState::statePath(local), record.state()},
                                        std::pair{KTrafficFolderState::listPath(local), KTrafficFolderState::list(files)}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    QTRY_COMPARE(folders.first()->waitingFiles(), 0);
    QCOMPARE(folders.first()->downloads().size(), 1);
    QCOMPARE(folders.first()->downloads().first()->targetPath(), QDir(local).filePath(QStringLiteral("ok.jpg")));
    const QStringList all = entriesBelow(disk.path());
    for (const QString& entry : all)
        QVERIFY2(entry.startsWith(QStringLiteral("Photos")), qPrintable(entry));
    _traffic->deleteTrafficItem(folders.first());
}

// The state file of a download into that target, naming that file of bob's films, as a session
// that ended left it.
QString tst_KNetworkTraffic::leftStateFile(const QString& target, const QString& file)
{
    auto* download = new KTrafficDownloadFile(target, KSharePath(BOB + QStringLiteral("films\\") + file, nullptr),
                                              computerOf(_bob), 1000, PUSHED, QString(), _traffic);
    _traffic->addTrafficItem(download);
    download->writeState();
    const QString path = download->statePath();
    _traffic->deleteTrafficItem(download);
    _traffic->stateWriter()->flush();
    return path;
}

// Only state files of exactly the suffix this client writes are taken up at sign-in: no name a
// contact gives ends with it in any letter case, so one of another case was not written here. It
// stays on disk as it is.
void tst_KNetworkTraffic::takeUpMatchesTheSuffixExactly()
{
    QTemporaryDir disk;
    downloadInto(disk.path());
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    leftStateFile(disk.filePath(QStringLiteral("top.bin")), QStringLiteral("top.bin"));
    leftStateFile(disk.filePath(QStringLiteral("Album/a.bin")), QStringLiteral("Album\\a.bin"));
    const QStringList others{disk.filePath(QStringLiteral("odd.bin.Downloading.State")),
                             disk.filePath(QStringLiteral("Album/b.bin.DOWNLOADING.STATE"))};
    QVERIFY(QFile::rename(leftStateFile(disk.filePath(QStringLiteral("odd.bin")), QStringLiteral("odd.bin")), others.at(0)));
    QVERIFY(QFile::rename(leftStateFile(disk.filePath(QStringLiteral("Album/b.bin")), QStringLiteral("Album\\b.bin")),
                          others.at(1)));
    QMap<QString, QByteArray> before;
    for (const QString& other : others)
        before.insert(other, testsupport::fileDigest(other));
    QCOMPARE(_traffic->items().size(), 0);
    _traffic->readTraffics();
    QStringList taken;
    for (const KTrafficItem* item : _traffic->items()) {
        if (const auto* file = qobject_cast<const KTrafficDownloadFile*>(item))
            taken << QDir(disk.path()).relativeFilePath(file->targetPath());
    }
    taken.sort();
    QCOMPARE(taken, (QStringList{QStringLiteral("Album/a.bin"), QStringLiteral("top.bin")}));
    for (const QString& other : others)
        QCOMPARE(testsupport::fileDigest(other), before.value(other));
}

// A folder download that keeps a record names its folder: a state file below its local folder
// that names a file elsewhere is none of its own, and neither it nor a download of its own comes
// of it.
void tst_KNetworkTraffic::recordedFolderTakesUpOnlyItsFiles()
{
    MemoryCredentialStore store;
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString local = disk.filePath(QStringLiteral("Photos"));
    const QString photos = BOB + QStringLiteral("films\\Photos");
    auto* folder = new KTrafficDownloadDirectory(local, KSharePath(photos, nullptr), computerOf(_bob), QString(), _traffic);
    _traffic->addTrafficItem(folder);
    for (const QString& name : {QStringLiteral("f0.jpg"), QStringLiteral("sub/f1.jpg")})
        QVERIFY(folder->createDownload(QDir(local).filePath(name),
                                       KSharePath(photos + u'\\' + QString(name).replace(u'/', u'\\'), nullptr), 100, PUSHED));
    folder->filesAdded();
    QTRY_COMPARE(folder->downloads().size(), 2);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    _traffic->deleteTrafficItem(folder);
    const QString planted = leftStateFile(QDir(local).filePath(QStringLiteral("sub/x.bin")), QStringLiteral("Other\\x.bin"));
    const QByteArray plantedDigest = testsupport::fileDigest(planted);

    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    QStringList taken;
    for (const KTrafficDownloadFile* file : folders.first()->downloads())
        taken << QFileInfo(file->targetPath()).fileName();
    taken.sort();
    QCOMPARE(taken, (QStringList{QStringLiteral("f0.jpg"), QStringLiteral("f1.jpg")}));
    QCOMPARE(_traffic->items().size(), 1 + 2 * 2);
    QCOMPARE(testsupport::fileDigest(planted), plantedDigest);
    _traffic->deleteTrafficItem(folders.first());
}

// A folder of an older form has a state file for each of its files: no more of them are taken up
// at once than a folder download keeps unfinished, the others as files end, and none of them once
// the user deleted the folder download (or the next session would take them up).
void tst_KNetworkTraffic::takeUpNoMoreAtOnceThanAFolderKeeps()
{
    MemoryCredentialStore store;
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTemporaryDir disk;
    downloadInto(disk.path());
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        leftStateFile(disk.filePath(QStringLiteral("Album/") + name), QStringLiteral("Album\\") + name);
    }
    KTrafficDownloadDirectory::unfinishedDownloads = 2;
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    KTrafficDownloadDirectory* album = folders.first();
    QCOMPARE(album->downloads().size(), 2);
    QVERIFY(!album->isCompleted());
    QSet<QString> seen;
    for (int ended = 0; ended < 3; ++ended) {
        for (const KTrafficDownloadFile* file : album->downloads())
            seen.insert(file->targetPath());
        album->downloads().first()->deleteByUser();
        QTRY_COMPARE(album->downloads().size(), 2);
        QVERIFY(!album->isCompleted());
    }
    for (const KTrafficDownloadFile* file : album->downloads())
        seen.insert(file->targetPath());
    QCOMPARE(seen.size(), 5);
    album->deleteByUser();
    QTRY_COMPARE(_traffic->items().size(), 0);
    _traffic->stateWriter()->flush();
    QDirIterator left(disk.path(), {QStringLiteral("*.downloading*")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
}

// The state files a folder takes up later, as files end, are its files all the same: none of them
// is started alone before its turn comes, also one the folder had to give a name of its own, while
// a file of the folder that has none is not being downloaded.
void tst_KNetworkTraffic::filesToTakeUpAreBeingDownloaded()
{
    MemoryCredentialStore store;
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString album = BOB + QStringLiteral("films\\Album");
    KSharedItem* node = KSharePath(album, nullptr).create();
    QVERIFY(node);
    auto* sub = new KSharedDirectory(QStringLiteral("sub"), false, -1);
    sub->setSharedFolder(node->sharedFolder());
    node->addChild(sub);
    // Bob's files, by their names below the folder, each with the target its state file was left at:
    // files of those names were there before h and k came, which took the next free names.
    const QList<std::pair<QString, QString>> left{{QStringLiteral("f0.bin"), QStringLiteral("f0.bin")},
                                                  {QStringLiteral("sub/f1.bin"), QStringLiteral("sub/f1.bin")},
                                                  {QStringLiteral("h.bin"), QStringLiteral("h (2).bin")},
                                                  {QStringLiteral("k.bin"), QStringLiteral("k (2).bin")}};
    QStringList paths;
    for (const auto& [name, target] : left) {
        paths << album + u'\\' + QString(name).replace(u'/', u'\\');
        if (name != target) {
            QFile before(disk.filePath(QStringLiteral("Album/") + name));
            QVERIFY(before.open(QIODevice::WriteOnly));
        }
        leftStateFile(disk.filePath(QStringLiteral("Album/") + target), paths.last().mid(BOB.size() + 6));
        (name.startsWith(QStringLiteral("sub/")) ? sub : node)->addChild(new KSharedFile(QFileInfo(name).fileName(), false, 1000));
    }
    const QStringList others{album + QStringLiteral("\\g.bin"), album + QStringLiteral("\\h (2).bin"),
                             album + QStringLiteral("\\sub\\f0.bin")};
    for (const QString& other : others)
        (other.contains(QStringLiteral("\\sub\\")) ? sub : node)->addChild(new KSharedFile(other.section(u'\\', -1), false, 1000));
    KTrafficDownloadDirectory::unfinishedDownloads = 1;
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    KTrafficDownloadDirectory* folder = folders.first();
    QCOMPARE(folder->downloads().size(), 1);
    for (const QString& path : std::as_const(paths)) {
        QVERIFY2(_traffic->isBeingDownloaded(path), qPrintable(path));
        QCOMPARE(_traffic->startDownloadFile(path), nullptr);
    }
    for (const QString& other : others)
        QVERIFY2(!_traffic->isBeingDownloaded(other), qPrintable(other));
    // Taken up one by one as the others end, each is the folder's own download.
    while (!folder->isCompleted()) {
        const QList<KTrafficDownloadFile*> made = folder->downloads();
        for (KTrafficDownloadFile* download : made) {
            if (!download->isCompleted())
                download->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        }
        QTRY_VERIFY(folder->isCompleted() || folder->downloads() != made);
    }
    QStringList taken;
    for (const KTrafficDownloadFile* download : folder->downloads())
        taken << download->path();
    taken.sort();
    QStringList sorted = paths;
    sorted.sort();
    QCOMPARE(taken, sorted);
    for (const QString& path : std::as_const(paths))
        QVERIFY(!_traffic->isBeingDownloaded(path));
    _traffic->deleteTrafficItem(folder);
}

// The user deletes the only file a folder download shows while its other state files wait to be
// taken up: the folder is not left without files, and does not go with them; the next comes.
void tst_KNetworkTraffic::deletingTheFilesShownKeepsThoseToTakeUp()
{
    MemoryCredentialStore store;
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTemporaryDir disk;
    downloadInto(disk.path());
    QStringList left;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        left << leftStateFile(disk.filePath(QStringLiteral("Album/") + name), QStringLiteral("Album\\") + name);
    }
    KTrafficDownloadDirectory::unfinishedDownloads = 1;
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    QPointer<KTrafficDownloadDirectory> album = folders.first();
    QCOMPARE(album->downloads().size(), 1);
    const QPointer<KTrafficDownloadFile> deleted = album->downloads().first();
    left.removeOne(deleted->statePath());
    deleted->deleteByUser();
    QTRY_VERIFY(!album || album->downloads().size() == 1);
    QVERIFY(album);
    QVERIFY(!deleted);
    QVERIFY(left.contains(album->downloads().first()->statePath()));
    _traffic->stateWriter()->flush();
    for (const QString& path : std::as_const(left))
        QVERIFY2(QFile::exists(path), qPrintable(path));
    _traffic->deleteTrafficItem(album);
}

// A state file the state writer was asked to remove counts as gone while the removal still waits
// its turn: the file it names is no longer being downloaded.
void tst_KNetworkTraffic::stateFileAskedToGoIsNotLeft()
{
    QTemporaryDir disk;
    const QString target = disk.filePath(QStringLiteral("clip.avi"));
    const QString statePath = leftStateFile(target, QStringLiteral("clip.avi"));
    const QString share = BOB + QStringLiteral("films\\clip.avi");
    QVERIFY(_traffic->hasLeftStateFile(target, share));
    // The writer is held writing another file, through a pipe under its temporary name, until
    // the pipe is read.
    const QString blocking = disk.filePath(QStringLiteral("blocking.state"));
    const QByteArray pipe = QFile::encodeName(blocking + KTrafficStateWriter::TEMPORARY_SUFFIX);
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    KTrafficStateWriter* writer = _traffic->stateWriter();
    writer->write(blocking, "held");
    writer->remove(statePath);
    QVERIFY(QFile::exists(statePath));
    QVERIFY(!_traffic->hasLeftStateFile(target, share));
    const int reader = ::open(pipe.constData(), O_RDONLY);
    QVERIFY(reader >= 0);
    char held[16];
    while (::read(reader, held, sizeof held) > 0) {
    }
    ::close(reader);
    writer->flush();
    QVERIFY(!QFile::exists(statePath));
    QVERIFY(!_traffic->hasLeftStateFile(target, share));
}

void tst_KNetworkTraffic::deletionIsOnDiskWhenItReturns_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("a file of the folder") << false;
    QTest::newRow("the folder") << true;
}

// The user deletes a file of a folder download, or the folder, while the state writer is busy
// with another file: killed right then, the program leaves nothing on disk that the next session
// would take up again of what went.
void tst_KNetworkTraffic::deletionIsOnDiskWhenItReturns()
{
    QFETCH(bool, wholeFolder);
    MemoryCredentialStore store;
    KTrafficDownloadDirectory::unfinishedDownloads = 2;
    QTemporaryDir disk;
    const QString downloads = disk.filePath(QStringLiteral("downloads"));
    QPointer<KTrafficDownloadDirectory> folder = takeFolder(downloads, 3);
    QVERIFY(folder);
    QTRY_COMPARE(folder->downloads().size(), 2);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    KTrafficStateWriter* writer = _traffic->stateWriter();
    writer->flush();
    KTrafficDownloadFile* deleted = folder->downloads().first();
    const QString sharePath = deleted->sharePath().toLocalPath();
    const QString deletedState = QDir(downloads).relativeFilePath(deleted->statePath());
    QVERIFY(QFile::exists(deleted->statePath()));
    QMap<QString, QByteArray> left;
    {
        WriterHold hold(writer, disk.filePath(QStringLiteral("held.state")));
        QVERIFY(hold.isMade());
        if (wholeFolder)
            folder->deleteByUser();
        else
            deleted->deleteByUser();
        left = filesBelow(downloads);
    }
    const QStringList records = left.keys().filter(QStringLiteral(".downloading"));
    QVERIFY2(wholeFolder ? records.isEmpty() : !records.contains(deletedState), qPrintable(records.join(u' ')));
    if (wholeFolder)
        return;
    // The next session, started from what the kill left.
    _traffic->deleteTrafficItem(folder);
    writer->flush();
    QVERIFY(QDir(downloads).removeRecursively());
    for (auto file = left.cbegin(); file != left.cend(); ++file) {
        QVERIFY(QDir().mkpath(QFileInfo(downloads + u'/' + file.key()).path()));
        QFile restored(downloads + u'/' + file.key());
        QVERIFY(restored.open(QIODevice::WriteOnly) && restored.write(file.value()) == file.value().size());
    }
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    QCOMPARE(folders.first()->fileCount(), 2);
    QVERIFY(!_traffic->isBeingDownloaded(sharePath));
    _traffic->deleteTrafficItem(folders.first());
}

void tst_KNetworkTraffic::damagedFolderRecord_data()
{
    QTest::addColumn<bool>("state");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("filesLeft");
    QTest::newRow("list gone") << false << true << true;
    QTest::newRow("list damaged") << false << false << true;
    QTest::newRow("state damaged") << true << false << true;
    QTest::newRow("state damaged, no file unfinished") << true << false << false;
}

// A folder download whose record is missing its list or cannot be read: the files made are taken
// up from their own state files and come whole, but the folder says its record is damaged rather
// than calling itself complete or too large, and the record stays until the user deletes the
// folder download. With no unfinished file to tell whose folder it was, it is shown all the same.
void tst_KNetworkTraffic::damagedFolderRecord()
{
    QFETCH(bool, state);
    QFETCH(bool, removed);
    QFETCH(bool, filesLeft);
    MemoryCredentialStore store;
    KTrafficDownloadDirectory::unfinishedDownloads = 2;
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = takeFolder(disk.path(), 4);
    QVERIFY(folder);
    QTRY_COMPARE(folder->downloads().size(), 2);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    const QString statePath = folder->statePath();
    const QString listPath = folder->listPath();
    _traffic->deleteTrafficItem(folder);
    _traffic->stateWriter()->flush();
    const QString damaged = state ? statePath : listPath;
    if (removed) {
        QVERIFY(QFile::remove(damaged));
    } else {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray noise(64, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char(i * 37 + 11);
        QCOMPARE(file.write(noise), noise.size());
    }
    if (!filesLeft) {
        for (const QString& entry : entriesBelow(disk.path()).filter(KTrafficDownloadFile::STATE_SUFFIX)) {
            if (entry.contains(u'/'))
                QVERIFY(QFile::remove(disk.filePath(entry)));
        }
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("folder download record damaged.*Photos")));
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    KTrafficDownloadDirectory* restored = folders.first();
    QCOMPARE(restored->localFolder(), disk.filePath(QStringLiteral("Photos")));
    QCOMPARE(restored->downloads().size(), filesLeft ? 2 : 0);
    if (!filesLeft)
        QCOMPARE(restored->nameString(), QStringLiteral("Photos (0 files)"));
    QVERIFY(!restored->isCompleted());
    for (KTrafficDownloadFile* download : restored->downloads())
        download->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(restored->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(restored->error(), int(TRAFFICERROR_DAMAGEDRECORD));
    QCOMPARE(restored->stateString(), QStringLiteral("Aborted (Damaged record)"));
    // Resumed, it has nothing to go on with, and says so again.
    QVERIFY(restored->doAction(TRAFFICITEMACTION_RESUMEDOWNLOAD, nullptr));
    QCOMPARE(restored->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(restored->error(), int(TRAFFICERROR_DAMAGEDRECORD));
    // Once the folder has looked for files to make, what it has of its record is still there.
    QCoreApplication::processEvents();
    _traffic->stateWriter()->flush();
    QVERIFY(QFile::exists(statePath));
    QCOMPARE(QFile::exists(listPath), !removed);
    QVERIFY(restored->doAction(TRAFFICITEMACTION_DELETEDOWNLOAD, nullptr));
    _traffic->stateWriter()->flush();
    QVERIFY(!QFile::exists(statePath));
    QVERIFY(!QFile::exists(listPath));
}

// A file download named as a folder of the download folder keeps its state file beside it, under
// the name of a folder's record: it is that download's, and no damaged folder download.
void tst_KNetworkTraffic::fileStateNamedAsAFolderIsNoRecord()
{
    MemoryCredentialStore store;
    QTemporaryDir disk;
    downloadInto(disk.path());
    QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("Photos"))));
    const QString statePath = leftStateFile(disk.filePath(QStringLiteral("Photos")), QStringLiteral("Photos"));
    QCOMPARE(statePath, KTrafficFolderState::statePath(disk.filePath(QStringLiteral("Photos"))));
    _traffic->readTraffics();
    QCOMPARE(foldersOf(_traffic).size(), 0);
    QCOMPARE(_traffic->items().size(), 2); // the file download and its source
    QVERIFY(QFile::exists(statePath));
}

// A paused folder download stays paused after a restart with every file of it, also the failed
// ones it had set aside, which pausing never reached; resumed, they all go on.
void tst_KNetworkTraffic::pausedFolderStaysPausedAfterARestart()
{
    MemoryCredentialStore store;
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = takeFolderMade(disk.path(), 4, 2, 1);
    QVERIFY(folder);
    const auto fail = [folder] {
        for (KTrafficDownloadFile* download : folder->downloads()) {
            if (download->state() != TRAFFICSTATE_ABORTED)
                download->abort(TRAFFICERROR_FILENOTFOUND | TRAFFICERROR_REMOTE);
        }
    };
    fail();
    QTRY_COMPARE(folder->waitingFiles(), 0);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    fail();
    // One failed file kept on show, the others set aside; all of them failed with one error, which
    // the folder tells.
    QTRY_COMPARE(folder->downloads().size(), 1);
    QCOMPARE(folder->fileCount(), 4);
    QCOMPARE(folder->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(folder->error(), int(TRAFFICERROR_FILENOTFOUND | TRAFFICERROR_REMOTE));
    folder->doAction(TRAFFICITEMACTION_PAUSEDOWNLOAD, nullptr);
    QVERIFY(folder->isPaused());
    _traffic->deleteTrafficItem(folder);
    _traffic->stateWriter()->flush();

    KTrafficDownloadDirectory::unfinishedDownloads = 256;
    _traffic->readTraffics();
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    KTrafficDownloadDirectory* restored = folders.first();
    QCOMPARE(restored->downloads().size(), 4);
    const auto paused = [restored] {
        return std::all_of(restored->downloads().cbegin(), restored->downloads().cend(), [](const KTrafficDownloadFile* download) {
            return download->state() == TRAFFICSTATE_ABORTED && download->error() == TRAFFICERROR_PAUSED;
        });
    };
    QVERIFY(paused());
    // Still once their passwords are read back.
    QCoreApplication::processEvents();
    QVERIFY(paused());
    QCOMPARE(restored->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(restored->error(), int(TRAFFICERROR_PAUSED));
    restored->doAction(TRAFFICITEMACTION_RESUMEDOWNLOAD, nullptr);
    QTRY_VERIFY(std::none_of(restored->downloads().cbegin(), restored->downloads().cend(),
                             [](const KTrafficDownloadFile* download) { return download->state() == TRAFFICSTATE_ABORTED; }));
    _traffic->deleteTrafficItem(restored);
}

void tst_KNetworkTraffic::folderKeepsItsWaitingFiles_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("a further source found by CRC") << QStringLiteral("new source");
    QTest::newRow("a failed source moved by CRC") << QStringLiteral("moved source");
    QTest::newRow("a download started past the checks") << QStringLiteral("started");
}

// A file waiting in a folder download's list is the folder's: another download's search by CRC
// never takes it as a source, so the folder makes it when its turn comes and completes with it. A
// file the folder cannot make all the same (another download has it) is left out with a word, and
// the folder never calls itself complete without it.
void tst_KNetworkTraffic::folderKeepsItsWaitingFiles()
{
    QFETCH(QString, road);
    MemoryCredentialStore store;
    testsupport::PeerComputer bobs;
    QVERIFY(bobs.attach(computerOf(_bob)));
    KTrafficDownloadDirectory::unfinishedDownloads = 1;
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = takeFolder(disk.path(), 2);
    QVERIFY(folder);
    QTRY_COMPARE(folder->downloads().size(), 1);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    const QString waiting = BOB + QStringLiteral("films\\Photos\\f1.jpg");
    QCOMPARE(_traffic->folderWaitingFor(waiting), folder);

    // Another download of a file of the same size and CRC, from carol or from another file of bob's.
    const bool fromCarol = road == QLatin1String("new source");
    const QString other = fromCarol ? QStringLiteral("\\\\carol\\01HZX5K7Q8R9S0T1V2W3X4Y5B2\\films\\copy.jpg")
                                    : BOB + QStringLiteral("films\\copy.jpg");
    auto* download = new KTrafficDownloadFile(disk.filePath(QStringLiteral("copy.jpg")),
                                              KSharePath(road == QLatin1String("started") ? waiting : other, nullptr),
                                              computerOf(fromCarol ? _carol : _bob), 1 << 20, PUSHED, QString(),
                                              _traffic);
    _traffic->addTrafficItem(download);
    if (road != QLatin1String("started")) {
        if (!fromCarol)
            download->sources().first()->abort(TRAFFICERROR_FILENOTFOUND | TRAFFICERROR_REMOTE);
        download->setCrc(0x1234);
        download->scheduleSearchCrcInUser(_bob);
        download->sendSearchCrc();
        KCnxMsgOut answer;
        answer << TRAFFICMSG_SEARCHOBJECTOK << qint32(download->id()) << waiting;
        QVERIFY(testsupport::deliverFrom(_bob, answer));
        QCOMPARE(download->sources().size(), 1);
        QCOMPARE(download->sources().first()->path(), other);
        QCOMPARE(_traffic->downloadSourceFromPath(waiting), nullptr);
    } else {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("folder download left a file out.*f1\\.jpg")));
    }

    // The folder's files complete one after the other.
    const auto unfinished = [folder] {
        QList<KTrafficDownloadFile*> list;
        for (KTrafficDownloadFile* each : folder->downloads()) {
            if (!each->isCompleted())
                list << each;
        }
        return list;
    };
    while (folder->waitingFiles() > 0 || !unfinished().isEmpty()) {
        const QList<KTrafficDownloadFile*> made = unfinished();
        for (KTrafficDownloadFile* each : made)
            each->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        QTRY_VERIFY(folder->waitingFiles() == 0 || unfinished() != made);
    }
    if (road != QLatin1String("started")) {
        QTRY_VERIFY(folder->isCompleted());
        QCOMPARE(folder->downloads().size(), 2);
        QCOMPARE(folder->downloads().last()->path(), waiting);
    } else {
        QCOMPARE(folder->downloads().size(), 1);
        QCOMPARE(folder->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(folder->error(), int(TRAFFICERROR_TOOMANYFILES));
        QCOMPARE(folder->stateString(), QStringLiteral("Aborted (Files left out)"));
    }
    _traffic->deleteTrafficItem(download);
    _traffic->deleteTrafficItem(folder);
}

void tst_KNetworkTraffic::folderRefusingAFileIsNeverComplete_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("restart");
    for (const bool restart : {false, true}) {
        const char* when = restart ? ", after a restart" : "";
        QTest::addRow("a place outside the folder%s", when) << QStringLiteral("../f1.jpg") << restart;
        QTest::addRow("a name it cannot make%s", when) << QStringLiteral("f1.jpg.downloading") << restart;
    }
}

// A file of the listing the folder refuses to take leaves the folder short as a file it cannot
// make at its turn does: once the rest is complete the folder says files were left out, never that
// it is complete, also when it is taken up again after a restart.
void tst_KNetworkTraffic::folderRefusingAFileIsNeverComplete()
{
    QFETCH(QString, refused);
    QFETCH(bool, restart);
    MemoryCredentialStore store;
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString local = disk.filePath(QStringLiteral("Photos"));
    const QString photos = BOB + QStringLiteral("films\\Photos");
    auto* folder = new KTrafficDownloadDirectory(local, KSharePath(photos, nullptr), computerOf(_bob), QString(),
                                                 _traffic);
    _traffic->addTrafficItem(folder);
    QVERIFY(folder->createDownload(QDir(local).filePath(QStringLiteral("f0.jpg")),
                                   KSharePath(photos + QStringLiteral("\\f0.jpg"), nullptr), 100, PUSHED));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("folder download left a file out")));
    QVERIFY(!folder->createDownload(QDir(local).filePath(refused),
                                    KSharePath(photos + QStringLiteral("\\f1.jpg"), nullptr), 100, PUSHED));
    folder->filesAdded();
    QTRY_COMPARE(folder->downloads().size(), 1);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    if (restart) {
        _traffic->deleteTrafficItem(folder);
        _traffic->stateWriter()->flush();
        _traffic->readTraffics();
        const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
        QCOMPARE(folders.size(), 1);
        folder = folders.first();
        QCOMPARE(folder->downloads().size(), 1);
    }
    QSignalSpy completions(folder, &KTrafficItem::completed);
    folder->downloads().first()->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QTRY_VERIFY(folder->downloads().first()->isCompleted());
    QCoreApplication::processEvents();
    QCOMPARE(folder->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(folder->error(), int(TRAFFICERROR_TOOMANYFILES));
    QCOMPARE(folder->stateString(), QStringLiteral("Aborted (Files left out)"));
    QCOMPARE(completions.count(), 0);
    // Nothing was written where the refused file would have gone.
    QVERIFY(!QFileInfo::exists(disk.filePath(QStringLiteral("f1.jpg"))));
    _traffic->deleteTrafficItem(folder);
}

void tst_KNetworkTraffic::folderRecordThatIsAPipe_data()
{
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("link");
    QTest::newRow("a pipe as the record") << false << false;
    QTest::newRow("a link to a pipe as the record") << false << true;
    QTest::newRow("a pipe as the list") << true << false;
    QTest::newRow("a link to a pipe as the list") << true << true;
}

// Only a plain file is read as a folder's record or list at sign-in: the take-up never waits on a
// named pipe, or a link to one, found under their names. It goes on as without that file: the
// folder's files come back from their own state files, and nothing on disk is touched.
void tst_KNetworkTraffic::folderRecordThatIsAPipe()
{
    QFETCH(bool, list);
    QFETCH(bool, link);
    MemoryCredentialStore store;
    KTrafficDownloadDirectory::unfinishedDownloads = 2;
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = takeFolder(disk.path(), 3);
    QVERIFY(folder);
    QTRY_COMPARE(folder->downloads().size(), 2);
    QTRY_VERIFY(!folder->downloads().last()->isHeldBack());
    const QString replaced = list ? folder->listPath() : folder->statePath();
    _traffic->deleteTrafficItem(folder);
    _traffic->stateWriter()->flush();
    QVERIFY(QFile::remove(replaced));
    const QString pipe = link ? disk.filePath(QStringLiteral("pipe")) : replaced;
    if (link)
        QVERIFY(testsupport::makePipeLink(pipe, replaced));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QStringList before = entriesBelow(disk.path());

    // A record without its list is damaged, as one whose list is gone.
    if (list) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("folder download record damaged.*Photos")));
    }
    PipeReaderWatch watch(pipe);
    _traffic->readTraffics();
    QVERIFY2(!watch.stop(), "the take-up opened the pipe");
    const QList<KTrafficDownloadDirectory*> folders = foldersOf(_traffic);
    QCOMPARE(folders.size(), 1);
    QCOMPARE(folders.first()->localFolder(), disk.filePath(QStringLiteral("Photos")));
    QCOMPARE(folders.first()->hasRecord(), list);
    QCOMPARE(folders.first()->downloads().size(), 2);
    QCoreApplication::processEvents();
    _traffic->stateWriter()->flush();
    QCOMPARE(entriesBelow(disk.path()), before);
    _traffic->deleteTrafficItem(folders.first());
}

// Files that failed or were paused hold no place among the unfinished ones: further files are made
// in their place while bob may still have them. Failed ones past those kept are set aside, counted
// as they were, and come back when the folder is resumed; files stopped with different errors,
// those set aside included, leave the folder stopped without one.
void tst_KNetworkTraffic::stoppedFilesMakeRoom()
{
    MemoryCredentialStore store;
    KTrafficDownloadDirectory::unfinishedDownloads = 3;
    KTrafficDownloadDirectory::keptFailedDownloads = 2;
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = takeFolder(disk.path(), 10);
    QVERIFY(folder);
    QTRY_COMPARE(folder->downloads().size(), 3);
    const int notFound = TRAFFICERROR_FILENOTFOUND | TRAFFICERROR_REMOTE;
    const auto unfinished = [folder] {
        QList<KTrafficDownloadFile*> list;
        for (KTrafficDownloadFile* download : folder->downloads()) {
            if (!download->isCompleted() && download->state() != TRAFFICSTATE_ABORTED)
                list << download;
        }
        return list;
    };
    for (KTrafficDownloadFile* download : unfinished())
        download->abort(notFound);
    QTRY_COMPARE(unfinished().size(), 3);
    QCOMPARE(folder->waitingFiles(), 4);
    QList<KTrafficDownloadFile*> next = unfinished();
    next.at(0)->raiseError(TRAFFICERROR_PAUSED);
    next.at(1)->abort(TRAFFICERROR_FILEMODIFIED);
    next.at(2)->abort(TRAFFICERROR_FILEMODIFIED);
    QTRY_COMPARE(unfinished().size(), 3);
    QCOMPARE(folder->waitingFiles(), 1);
    next = unfinished();
    for (KTrafficDownloadFile* download : next)
        download->abort(notFound);
    QTRY_COMPARE(folder->waitingFiles(), 0);
    QTRY_COMPARE(unfinished().size(), 1);
    unfinished().first()->abort(notFound);
    // Made, all of them: two failed and the paused one on show, the others set aside.
    QTRY_COMPARE(folder->downloads().size(), 3);
    QCOMPARE(folder->fileCount(), 10);
    QCOMPARE(folder->size(), qint64(100 + 101 + 102 + 103 + 104 + 105 + 106 + 107 + 108 + 109));
    QCOMPARE(folder->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(folder->error(), int(TRAFFICERROR_NONE));
    // The first that failed is named, set aside as it is.
    QCOMPARE(folder->stateString(), QStringLiteral("Aborted (f0.jpg: File not found, and 8 other files)"));
    // Resumed, the folder takes them all up again as room is made, and completes.
    folder->standby();
    folder->tryQueue();
    while (!folder->isCompleted()) {
        const QList<KTrafficDownloadFile*> made = unfinished();
        for (KTrafficDownloadFile* download : made)
            download->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        QTRY_VERIFY(folder->isCompleted() || unfinished() != made);
    }
    QCOMPARE(folder->fileCount(), 10);
    QCOMPARE(folder->downloads().size(), 10);
    _traffic->deleteTrafficItem(folder);
}

// A failed file set aside is still the folder's: neither started alone nor taken by another folder
// download, it comes back once the folder is resumed, and the folder completes with it.
void tst_KNetworkTraffic::filesSetAsideAreBeingDownloaded()
{
    MemoryCredentialStore store;
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    QTemporaryDir disk;
    KTrafficDownloadDirectory* folder = takeFolderMade(disk.path(), 3, 2, 1);
    QVERIFY(folder);
    const QString photos = BOB + QStringLiteral("films\\Photos");
    KSharedItem* node = KSharePath(photos, nullptr).create();
    QVERIFY(node);
    for (int i = 0; i < 3; ++i)
        node->addChild(new KSharedFile(QStringLiteral("f%1.jpg").arg(i), false, 100 + i, PUSHED, PUSHED));
    const QString first = folder->downloads().first()->path();
    for (KTrafficDownloadFile* download : folder->downloads())
        download->abort(TRAFFICERROR_FILENOTFOUND | TRAFFICERROR_REMOTE);
    // The first to fail is set aside for the last file to be made.
    QTRY_COMPARE(folder->waitingFiles(), 0);
    QTRY_COMPARE(folder->downloads().size(), 2);
    QCOMPARE(folder->fileCount(), 3);
    QCOMPARE(_traffic->downloadSourceFromPath(first), nullptr);
    QVERIFY(_traffic->isBeingDownloaded(first));
    QCOMPARE(_traffic->folderWaitingFor(first), folder);
    QCOMPARE(_traffic->startDownloadFile(first), nullptr);
    // A download of the folder above walks down to it.
    auto* films = new KTrafficDownloadDirectory(disk.filePath(QStringLiteral("films")),
                                                KSharePath(BOB + QStringLiteral("films"), nullptr), computerOf(_bob),
                                                QString(), _traffic);
    _traffic->addTrafficItem(films);
    QVERIFY(!films->createDownload(disk.filePath(QStringLiteral("films/Photos/") + first.section(u'\\', -1)),
                                   KSharePath(first, nullptr), 100, PUSHED));
    _traffic->deleteTrafficItem(films);
    folder->standby();
    folder->tryQueue();
    while (!folder->isCompleted()) {
        QVERIFY(_traffic->isBeingDownloaded(first));
        const QList<KTrafficDownloadFile*> made = folder->downloads();
        for (KTrafficDownloadFile* download : made) {
            if (!download->isCompleted())
                download->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        }
        QTRY_VERIFY(folder->isCompleted() || folder->downloads() != made);
    }
    QCOMPARE(folder->fileCount(), 3);
    QCOMPARE(folder->downloads().size(), 3);
    QCOMPARE(folder->downloads().last()->path(), first);
    QVERIFY(!_traffic->isBeingDownloaded(first));
    _traffic->deleteTrafficItem(folder);
}

// A push upload keeps a record that names it, without its password, marked while paused, gone
// once deleted; records come back at sign-in, and a new upload never takes the number of a
// record on disk, restorable or not.
void tst_KNetworkTraffic::pushRecords()
{
    QTemporaryDir disk;
    QDir().mkpath(_traffic->uploadPath());
    const QString local = disk.filePath(QStringLiteral("p.png"));
    QFile data(local);
    QVERIFY(data.open(QIODevice::WriteOnly) && data.write("12345") == 5);
    data.close();
    const QString destination = BOB + QStringLiteral("a&b<c\\sub");
    _traffic->uploadItems({{local, destination}}, QStringLiteral("folder-secret"));
    KTrafficUserUpload* upload = _traffic->userUploadFromPath(local);
    QVERIFY(upload);
    QCOMPARE(upload->size(), qint64(5));
    QCOMPARE(upload->objectName(),
             QStringLiteral("\\\\bob\\^^Upload%1\\p.png").arg(upload->number(), 8, 16, QLatin1Char('0')));
    QVERIFY(KTrafficUserUpload::isPathFromUserUpload(upload->objectName()));
    QVERIFY(!KTrafficUserUpload::isPathFromUserUpload(QStringLiteral("\\\\Fennel\\Photos\\a.txt")));
    QVERIFY(KTrafficUserUpload::isPathFromUserUpload(QStringLiteral("\\\\^^Upload")));
    const QString record = upload->statePath();
    auto read = [&record] {
        QFile file(record);
        QDomDocument document;
        return file.open(QIODevice::ReadOnly) && document.setContent(&file) ? document.documentElement() : QDomElement();
    };
    QCOMPARE(read().tagName(), QStringLiteral("userupload"));
    QCOMPARE(read().firstChildElement(QStringLiteral("destination")).text(), destination);
    QCOMPARE(read().firstChildElement(QStringLiteral("localpath")).text(), local);
    QCOMPARE(read().firstChildElement(QStringLiteral("password")).text(), QString());
    QCOMPARE(read().firstChildElement(QStringLiteral("cancelled")).text(), QStringLiteral("0"));
    upload->raiseError(TRAFFICERROR_PAUSED);
    QCOMPARE(read().firstChildElement(QStringLiteral("cancelled")).text(), QStringLiteral("1"));

    // Restored paused; a record of a contact unknown here is kept, and its number too.
    const int number = upload->number();
    _traffic->deleteTrafficItem(upload);
    QFile stranger(_traffic->uploadPath() + QStringLiteral("/%1.xml").arg(number + 40));
    QVERIFY(stranger.open(QIODevice::WriteOnly));
    stranger.write("<userupload><localpath>/x</localpath><destination>\\\\nobody\\f</destination></userupload>");
    stranger.close();
    // An older record holding the password in the clear is rewritten without it at once.
    const QString olderPath = _traffic->uploadPath() + QStringLiteral("/%1.xml").arg(number + 41);
    QFile older(olderPath);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write(QStringLiteral("<userupload><localpath>%1</localpath><password>old-secret</password>"
                               "<destination>%2</destination><cancelled>1</cancelled></userupload>")
                    .arg(disk.filePath(QStringLiteral("q.png")), destination.toHtmlEscaped())
                    .toUtf8());
    older.close();
    _traffic->readTraffics();
    KTrafficUserUpload* restored = _traffic->userUploadFromPath(local);
    QVERIFY(restored);
    QCOMPARE(restored->number(), number);
    QCOMPARE(restored->destination().toLocalPath(), destination);
    QCOMPARE(restored->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(restored->error(), int(TRAFFICERROR_PAUSED));
    QVERIFY(stranger.exists());
    QVERIFY(KTrafficUserUpload::nextId > number + 41);
    KTrafficUserUpload* migrated = _traffic->userUploadFromPath(disk.filePath(QStringLiteral("q.png")));
    QVERIFY(migrated);
    QCOMPARE(migrated->password(), QStringLiteral("old-secret"));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QVERIFY(!older.readAll().contains("old-secret"));
    older.close();
    migrated->deleteByUser();
    QVERIFY(!older.exists());
    restored->deleteByUser();
    QVERIFY(!QFile::exists(record));
    QVERIFY(stranger.remove());
}

void tst_KNetworkTraffic::pushReceived_data()
{
    QTest::addColumn<QDateTime>("storedDate");
    QTest::addColumn<qint64>("resumedFrom");
    QTest::newRow("same file") << PUSHED << qint64(600);
    QTest::newRow("another date") << PUSHED.addSecs(60) << qint64(0);
}

// A file bob pushes into my writable folder is asked for from bob under the id he gave, resumes
// from the short state file of an earlier attempt when size and date match, is found again by
// folder and name when bob announces it once more, and lives apart from the same name pushed
// into another folder.
void tst_KNetworkTraffic::pushReceived()
{
    QFETCH(QDateTime, storedDate);
    QFETCH(qint64, resumedFrom);
    QTemporaryDir disk;
    QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("sub"))));
    KSharedFolderMe* drop = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("drop"), disk.path(), 5, QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(drop);
    testsupport::addDirectory(drop, QStringLiteral("sub"));
    const QString target = disk.filePath(QStringLiteral("sub/a.txt"));
    {
        QFile partial(target + QStringLiteral(".downloading"));
        QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write(QByteArray(600, 'x')) == 600);
        QFile state(target + QStringLiteral(".downloading.state"));
        QVERIFY(state.open(QIODevice::WriteOnly));
        QDataStream stream(&state);
        stream.setVersion(QDataStream::Qt_4_6);
        stream << qint32(1) << qint64(1000) << storedDate << QMap<qint64, qint64>{{0, 600}} << qint32(0x12345678);
    }
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    auto announce = [this](qint32 senderId, const QString& folder) {
        deliver([=](KCnxMsgOut& m) {
            m << senderId << qint32(1) << QStringLiteral("a.txt") << qint64(1000) << PUSHED << ME + folder << QString();
        }, TRAFFICMSG_UPLOADOBJECT);
    };
    auto received = [this] {
        QList<KTrafficDownloadFileFromUpload*> found;
        for (KTrafficItem* item : _traffic->items()) {
            if (auto* each = qobject_cast<KTrafficDownloadFileFromUpload*>(item))
                found << each;
        }
        return found;
    };
    announce(5, QStringLiteral("drop\\sub"));
    QCOMPARE(received().size(), 1);
    KTrafficDownloadFileFromUpload* push = received().first();
    QCOMPARE(push->targetPath(), target);
    QCOMPARE(push->sizeTransfered(), resumedFrom);
    QVERIFY(!push->isControlledByMe());
    QVERIFY(push->destinationKey().endsWith(QStringLiteral("\\a.txt.downloading.state")));
    // Queued first (bob hears of it), then asked for under bob's id.
    qint32 myId = 0;
    const auto look = [&] {
        QList<std::shared_ptr<KCnxMsgIn>> sent;
        peer.takeSent(sent);
        for (const auto& message : sent) {
            quint16 type = 0;
            *message >> type;
            if (type == TRAFFICMSG_REQUESTOBJECT)
                *message >> myId;
        }
        return myId != 0;
    };
    QTRY_VERIFY(look());
    QCOMPARE(myId, 5);
    announce(9, QStringLiteral("drop\\sub"));
    QCOMPARE(received().size(), 1);
    QCOMPARE(push->sources().first()->remoteId(), 9);
    announce(10, QStringLiteral("drop"));
    QCOMPARE(received().size(), 2);
}
void tst_KNetworkTraffic::sizeLearntAsksTheCrcOnce_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("asked");
    QTest::newRow("large enough") << qint64(0x80000) << 1;
    QTest::newRow("one byte short") << qint64(0x7FFFF) << 0;
}

// A download from a link knows neither size nor date: it asks nothing of the file's CRC until its
// first source's answer gives the size, and then at once, once; neither its next queueing nor its
// contact's next connection asks again while that question is out.
void tst_KNetworkTraffic::sizeLearntAsksTheCrcOnce()
{
    QFETCH(qint64, size);
    QFETCH(int, asked);
    QTemporaryDir disk;
    downloadInto(disk.path());
    testsupport::PeerComputer bobs;
    QVERIFY(bobs.attach(computerOf(_bob)));
    _traffic->downloadItemFromUrl(BOB + QStringLiteral("films\\big.bin"));
    KTrafficDownloadSource* source = _traffic->downloadSourceFromPath(BOB + QStringLiteral("films\\big.bin"));
    QVERIFY(source);
    KTrafficDownloadFile* download = source->download();
    QCOMPARE(download->size(), -1);
    QCOMPARE(source->state(), int(TRAFFICSTATE_QUEUED));
    _traffic->startNextQueuedItem();
    QCOMPARE(source->state(), int(TRAFFICSTATE_REQUEST));
    QVERIFY(!sentTypes(bobs).contains(TRAFFICMSG_REQUESTFILECRC));
    deliver([&](KCnxMsgOut& m) { m << qint32(source->id()) << qint32(77) << size << PUSHED; },
            TRAFFICMSG_REQUESTOBJECTOK);
    QCOMPARE(source->state(), int(TRAFFICSTATE_DOWNLOAD));
    QCOMPARE(download->size(), size);
    QCOMPARE(sentTypes(bobs).count(TRAFFICMSG_REQUESTFILECRC), asked);
    download->standby();
    download->tryQueue();
    emit download->UserConnected();
    QCOMPARE(sentTypes(bobs).count(TRAFFICMSG_REQUESTFILECRC), 0);
}

// A contact's answer to a search for sources makes it a source only of a download of mine that
// asked it: never of a file another contact pushes to me, nor of a download that did not ask.
void tst_KNetworkTraffic::sourceAnswersOnlyFromThoseAsked()
{
    QTemporaryDir disk;
    KSharedFolderMe* drop = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("drop"), disk.path(), 5, QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(drop);
    testsupport::PeerComputer bobs;
    QVERIFY(bobs.attach(computerOf(_bob)));
    testsupport::PeerComputer carols;
    QVERIFY(carols.attach(computerOf(_carol)));
    testsupport::contactFolder(computerOf(_bob)->connectionShare(), QStringLiteral("films"), {QStringLiteral("big.bin")});
    const QString carolsFile = QStringLiteral("\\\\carol\\01HZX5K7Q8R9S0T1V2W3X4Y5B2\\films\\big.bin");
    testsupport::contactFolder(computerOf(_carol)->connectionShare(), QStringLiteral("films"), {QStringLiteral("big.bin")});
    auto* download = new KTrafficDownloadFile(disk.filePath(QStringLiteral("big.bin")),
                                              KSharePath(BOB + QStringLiteral("films\\big.bin"), nullptr),
                                              computerOf(_bob), 1 << 20, PUSHED, QString(), _traffic);
    _traffic->addTrafficItem(download);
    deliver([](KCnxMsgOut& m) {
        m << qint32(5) << qint32(1) << QStringLiteral("a.txt") << qint64(10) << PUSHED << ME + QStringLiteral("drop")
          << QString();
    }, TRAFFICMSG_UPLOADOBJECT);
    KTrafficDownloadFileFromUpload* push = nullptr;
    for (KTrafficItem* item : _traffic->items()) {
        if (auto* each = qobject_cast<KTrafficDownloadFileFromUpload*>(item))
            push = each;
    }
    QVERIFY(push);
    auto answerFromCarol = [this, &carolsFile](const KTrafficItem* item) {
        KCnxMsgOut sent;
        sent << TRAFFICMSG_SEARCHOBJECTOK << qint32(item->id()) << carolsFile;
        QVERIFY(testsupport::deliverFrom(_carol, sent));
    };
    answerFromCarol(push);
    QCOMPARE(push->sources().size(), 1);
    answerFromCarol(download);
    QCOMPARE(download->sources().size(), 1);

    // Asked, carol becomes a source.
    download->setCrc(0x1234);
    download->scheduleSearchCrcInUser(_carol);
    download->sendSearchCrc();
    answerFromCarol(download);
    QCOMPARE(download->sources().size(), 2);
    QCOMPARE(download->sources().last()->user(), _carol);
}

void tst_KNetworkTraffic::aFileAnotherDownloadReadsIsNotTaken_data()
{
    // Where the download of carol's file from carol herself is.
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("taken");
    QTest::newRow("reading it") << "reading" << false;
    QTest::newRow("every byte in, samples still read there") << "whole" << false;
    QTest::newRow("complete") << "complete" << true;
}

// Carol's computer serves one upload of her file to this computer: a download from bob that finds
// her file does not take it from another download that still reads it there, and takes it once
// that download is complete.
void tst_KNetworkTraffic::aFileAnotherDownloadReadsIsNotTaken()
{
    QFETCH(QString, other);
    QFETCH(bool, taken);
    QTemporaryDir disk;
    testsupport::PeerComputer bobs;
    QVERIFY(bobs.attach(computerOf(_bob)));
    testsupport::PeerComputer carols;
    QVERIFY(carols.attach(computerOf(_carol)));
    testsupport::contactFolder(computerOf(_bob)->connectionShare(), QStringLiteral("films"), {QStringLiteral("big.bin")});
    testsupport::contactFolder(computerOf(_carol)->connectionShare(), QStringLiteral("films"), {QStringLiteral("big.bin")});
    const QString carolsFile = QStringLiteral("\\\\carol\\01HZX5K7Q8R9S0T1V2W3X4Y5B2\\films\\big.bin");
    constexpr qint64 size = 1 << 20;
    auto* hers = new KTrafficDownloadFile(disk.filePath(QStringLiteral("hers.bin")), KSharePath(carolsFile, nullptr),
                                          computerOf(_carol), size, PUSHED, QString(), _traffic);
    _traffic->addTrafficItem(hers);
    if (other == QLatin1String("whole"))
        hers->setBlocks({{0, size}});
    else if (other == QLatin1String("complete"))
        hers->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(hers->isCompleted(), other == QLatin1String("complete"));
    auto* download = new KTrafficDownloadFile(disk.filePath(QStringLiteral("big.bin")),
                                              KSharePath(BOB + QStringLiteral("films\\big.bin"), nullptr),
                                              computerOf(_bob), size, PUSHED, QString(), _traffic);
    _traffic->addTrafficItem(download);
    download->setCrc(0x1234);
    download->scheduleSearchCrcInUser(_carol);
    download->sendSearchCrc();
    KCnxMsgOut answer;
    answer << TRAFFICMSG_SEARCHOBJECTOK << qint32(download->id()) << carolsFile;
    QVERIFY(testsupport::deliverFrom(_carol, answer));
    QCOMPARE(download->sources().size(), taken ? 2 : 1);
    QCOMPARE(hers->sources().size(), 1);
}

// Once carol was caught sending other bytes, her answers to the searches of every download of
// the session are refused, and the log says so once; dave's are taken.
void tst_KNetworkTraffic::aContactCaughtForgingIsNotTakenAgain()
{
    QTemporaryDir disk;
    testsupport::PeerComputer bobs;
    QVERIFY(bobs.attach(computerOf(_bob)));
    testsupport::PeerComputer carols;
    QVERIFY(carols.attach(computerOf(_carol)));
    testsupport::PeerComputer daves;
    QVERIFY(daves.attach(computerOf(_dave)));
    const QStringList names{QStringLiteral("one.bin"), QStringLiteral("two.bin")};
    for (KUserAccepted* contact : {_bob, _carol, _dave})
        testsupport::contactFolder(computerOf(contact)->connectionShare(), QStringLiteral("films"), names);
    _traffic->distrustAsFurtherSource(_carol);
    MessageRecorder recorder;
    for (const QString& name : names) {
        auto* download = new KTrafficDownloadFile(disk.filePath(name), KSharePath(BOB + QStringLiteral("films\\") + name, nullptr),
                                                  computerOf(_bob), 1 << 20, PUSHED, QString(), _traffic);
        _traffic->addTrafficItem(download);
        download->setCrc(0x1234);
        download->scheduleSearchCrcInUser(_carol);
        download->scheduleSearchCrcInUser(_dave);
        download->sendSearchCrc();
        for (KUserAccepted* contact : {_carol, _dave}) {
            KCnxMsgOut answer;
            answer << TRAFFICMSG_SEARCHOBJECTOK << qint32(download->id())
                   << QStringLiteral("\\\\%1\\%2\\films\\%3").arg(contact->name(), computerOf(contact)->connectionShare()->name(), name);
            QVERIFY(testsupport::deliverFrom(contact, answer));
        }
        QCOMPARE(download->sources().size(), 2);
        QCOMPARE(download->sources().last()->user(), _dave);
    }
    const QList<MessageRecorder::Message> said = recorder.messages();
    QCOMPARE(std::count_if(said.cbegin(), said.cend(),
                           [](const MessageRecorder::Message& message) {
                               return message.text.contains(QLatin1String("carol sent other bytes as a further source"));
                           }),
             1);
}

// A connected contact whose shares change (a folder added, a change told) is asked for a running
// download's file at the next search, once the file's CRC is known: before that nothing could be asked, and the download does
// not wait on the search list for it.
void tst_KNetworkTraffic::shareChangeSearchesThatContact()
{
    QTemporaryDir disk;
    testsupport::PeerComputer bobs;
    QVERIFY(bobs.attach(computerOf(_bob)));
    testsupport::PeerComputer carols;
    QVERIFY(carols.attach(computerOf(_carol)));
    auto* download = new KTrafficDownloadFile(disk.filePath(QStringLiteral("big.bin")),
                                              KSharePath(BOB + QStringLiteral("films\\big.bin"), nullptr),
                                              computerOf(_bob), 1 << 20, PUSHED, QString(), _traffic);
    _traffic->addTrafficItem(download);
    QSignalSpy changes(App->network->users()->acceptedList(), &KUserAcceptedList::userShareModified);
    testsupport::contactFolder(computerOf(_carol)->connectionShare(), QStringLiteral("films"), {});
    QTRY_VERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().first().value<KUserAccepted*>(), _carol);
    QVERIFY(!_traffic->needSearchCrcItems().contains(download));

    // Carol tells that a folder of hers changed.
    download->setCrc(0x1234);
    const qsizetype before = changes.size();
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(501);
    carols.send(notice);
    QTRY_VERIFY(changes.size() > before);
    QTRY_VERIFY(!_traffic->needSearchCrcItems().contains(download));
    // The searches among what was sent to a computer (carol's is also asked for her folders again).
    const auto searches = [](testsupport::PeerComputer& computer) {
        QList<std::shared_ptr<KCnxMsgIn>> sent;
        QList<std::shared_ptr<KCnxMsgIn>> found;
        if (!computer.takeSent(sent))
            return found;
        for (const std::shared_ptr<KCnxMsgIn>& message : std::as_const(sent)) {
            quint16 type = 0;
            *message >> type;
            if (type == TRAFFICMSG_SEARCHOBJECT)
                found << message;
        }
        return found;
    };
    const QList<std::shared_ptr<KCnxMsgIn>> toCarol = searches(carols);
    QCOMPARE(toCarol.size(), 1);
    qint32 asker = 0;
    QString name;
    qint64 size = 0;
    qint64 zero = -1;
    quint32 crc = 0;
    *toCarol.first() >> asker >> name >> size >> zero >> crc;
    QCOMPARE(asker, qint32(download->id()));
    QCOMPARE(size, qint64(1 << 20));
    QCOMPARE(crc, quint32(0x1234));
    // Bob, whose shares did not change, is not asked.
    QVERIFY(searches(bobs).isEmpty());
}

// The searches for downloads' other sources go one a second, the first at the first tick of the
// second that its scheduling starts; the timer stops with the last.
void tst_KNetworkTraffic::searchesGoOneASecond()
{
    QTemporaryDir disk;
    testsupport::PeerComputer carols;
    QVERIFY(carols.attach(computerOf(_carol)));
    QList<KTrafficDownloadFile*> downloads;
    for (const QString& name : {QStringLiteral("a.bin"), QStringLiteral("b.bin")}) {
        auto* download = new KTrafficDownloadFile(disk.filePath(name), KSharePath(BOB + QStringLiteral("films\\") + name, nullptr),
                                                  computerOf(_bob), 1 << 20, PUSHED, QString(), _traffic);
        _traffic->addTrafficItem(download);
        download->setCrc(0x1234);
        downloads << download;
    }
    QCOMPARE(_traffic->searchCrcTimer()->interval(), 1000);
    downloads[0]->scheduleSearchCrcInUser(_carol);
    downloads[1]->scheduleSearchCrcInUser(_carol);
    QVERIFY(_traffic->searchCrcTimer()->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(_traffic->needSearchCrcItems(), downloads);
    QElapsedTimer clock;
    clock.start();
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(carols.takeSent(sent));
    QVERIFY(sent.isEmpty() || clock.elapsed() >= 900);
    QTRY_COMPARE(_traffic->needSearchCrcItems(), QList<KTrafficDownloadFile*>{downloads[1]});
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    sent.clear();
    QVERIFY(carols.takeSent(sent));
    QCOMPARE(sent.size(), 1);
    QVERIFY(_traffic->searchCrcTimer()->isActive());
    QTRY_VERIFY(_traffic->needSearchCrcItems().isEmpty());
    QVERIFY(!_traffic->searchCrcTimer()->isActive());
}

// A contact whose client knows one computer per user (3.06.000) names none in its paths: it lists
// a folder of mine, downloads its files, asks a file's CRC and pushes a file into my writable
// folder, all with paths of that form, as it browses.
void tst_KNetworkTraffic::olderPeerDownloads()
{
    KUserAccepted* eve = createContact(15, QStringLiteral("eve"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5D4"),
                                       QStringLiteral("3.06.000"));
    QVERIFY(eve);
    QTemporaryDir disk;
    QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("films/sub"))));
    QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("drop"))));
    QMap<QString, QByteArray> contents{{QStringLiteral("a.bin"), QByteArray()}, {QStringLiteral("b.txt"), "a few words"}};
    for (int i = 0; i < 600 * 1024; ++i)
        contents[QStringLiteral("a.bin")] += char(i * 7 + i / 1024);
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        QFile file(disk.filePath(QStringLiteral("films/sub/") + it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
    }
    const QString all = QStringLiteral("<forallgroups>1</forallgroups>");
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), disk.filePath(QStringLiteral("films")), 3, all)));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("drop"), disk.filePath(QStringLiteral("drop")), 5, all)));
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(eve)));
    // Eve writes my name as she pleases; I write it as it is.
    const QString folder = QStringLiteral("\\\\red*fox\\films\\sub");
    // Sends as eve and reads what comes back, until the condition holds of it.
    QList<std::shared_ptr<KCnxMsgIn>> answers;
    auto ask = [&](const std::function<void(KCnxMsgOut&)>& body, const std::function<bool()>& enough) {
        answers.clear();
        auto* request = new KCnxMsgOut;
        body(*request);
        peer.send(request);
        return QTest::qWaitFor(
            [&] {
                QList<std::shared_ptr<KCnxMsgIn>> more;
                peer.takeSent(more);
                answers += more;
                return enough();
            },
            60000);
    };
    auto typeOf = [](const std::shared_ptr<KCnxMsgIn>& message) {
        KCnxMsgIn copy(*message);
        quint16 type = 0;
        copy >> type;
        return type;
    };
    auto last = [&] { return answers.isEmpty() ? quint16(0) : typeOf(answers.last()); };

    // The folder's listing, in eve's form, then the confirmation.
    QVERIFY(ask([&](KCnxMsgOut& m) { m << TRAFFICMSG_REQUESTDIRECTORY << qint32(7) << folder << QString(); },
                [&] { return last() == TRAFFICMSG_REQUESTDIRECTORYOK || last() == TRAFFICMSG_ERROR; }));
    QCOMPARE(last(), quint16(TRAFFICMSG_REQUESTDIRECTORYOK));
    quint16 type = 0;
    quint32 version = 0;
    QString listed;
    *answers.first() >> type >> version >> listed;
    QCOMPARE(type, quint16(SHARINGMSG_OBJECTLIST));
    QCOMPARE(listed, QStringLiteral("\\\\Red*Fox\\films\\sub"));

    // Each file of it, block by block.
    qint32 requester = 20;
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        const QString path = folder + u'\\' + it.key();
        ++requester;
        QVERIFY(ask([&](KCnxMsgOut& m) { m << TRAFFICMSG_REQUESTOBJECT << qint32(0) << requester << path << QString(); },
                    [&] { return !answers.isEmpty(); }));
        QCOMPARE(typeOf(answers.first()), quint16(TRAFFICMSG_REQUESTOBJECTOK));
        qint32 to = 0;
        qint32 upload = 0;
        qint64 size = 0;
        *answers.first() >> type >> to >> upload >> size;
        QCOMPARE(to, requester);
        QCOMPARE(size, qint64(it.value().size()));
        QByteArray received;
        const auto complete = [&] {
            for (const std::shared_ptr<KCnxMsgIn>& message : std::as_const(answers)) {
                if (typeOf(message) != TRAFFICMSG_DATABLOCK)
                    continue;
                qint64 offset = 0;
                QByteArray block;
                *message >> type >> to >> offset >> block;
                if (offset == received.size())
                    received += block;
            }
            answers.clear();
            return received.size() >= size;
        };
        QVERIFY(ask([&](KCnxMsgOut& m) { m << TRAFFICMSG_NEEDDATABLOCK << upload << qint64(0) << qint64(0); }, complete));
        QCOMPARE(received, it.value());
        auto* done = new KCnxMsgOut;
        *done << TRAFFICMSG_COMPLETED << upload;
        peer.send(done);
    }

    // The CRC of the large one.
    QVERIFY(ask([&](KCnxMsgOut& m) { m << TRAFFICMSG_REQUESTFILECRC << qint32(30) << folder + QStringLiteral("\\a.bin"); },
                [&] { return !answers.isEmpty(); }));
    qint32 to = 0;
    quint32 crc = 0;
    *answers.first() >> type >> to >> crc;
    QCOMPARE(QList<qint64>({type, to, crc}),
             QList<qint64>({TRAFFICMSG_FILECRC, 30, KSharedFile::createCrcFromFile(disk.filePath(QStringLiteral("films/sub/a.bin")))}));

    // A push into my writable folder is taken: the file is asked for under eve's id.
    QVERIFY(ask([&](KCnxMsgOut& m) {
        m << TRAFFICMSG_UPLOADOBJECT << qint32(40) << qint32(1) << QStringLiteral("p.txt") << qint64(5) << PUSHED
          << QStringLiteral("\\\\red*fox\\drop") << QString();
    }, [&] { return last() == TRAFFICMSG_REQUESTOBJECT || last() == TRAFFICMSG_ERROR; }));
    QCOMPARE(last(), quint16(TRAFFICMSG_REQUESTOBJECT));
}

// A download from a protected folder comes back at sign-in with the password the credential store
// keeps for it, and asks bob with that password.
void tst_KNetworkTraffic::restoredWithItsPassword()
{
    MemoryCredentialStore store;
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString path = BOB + QStringLiteral("films\\a.bin");
    auto* first = new KTrafficDownloadFile(disk.filePath(QStringLiteral("a.bin")), KSharePath(path, nullptr),
                                           computerOf(_bob), 1000, PUSHED, QStringLiteral("folder-secret"), _traffic);
    _traffic->addTrafficItem(first);
    first->writeState();
    const QString statePath = first->statePath();
    QTRY_COMPARE(store.secret(statePath), QStringLiteral("folder-secret"));
    _traffic->deleteTrafficItem(first);

    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computerOf(_bob)));
    _traffic->readTraffics();
    KTrafficDownloadFile* restored = _traffic->downloadFromStatePath(statePath);
    QVERIFY(restored);
    QString password = QStringLiteral("none asked");
    QVERIFY(QTest::qWaitFor([&] {
        QList<std::shared_ptr<KCnxMsgIn>> sent;
        peer.takeSent(sent);
        for (const auto& message : std::as_const(sent)) {
            quint16 type = 0;
            qint32 mine = 0;
            qint32 requester = 0;
            QString asked;
            *message >> type;
            if (type == TRAFFICMSG_REQUESTOBJECT)
                *message >> mine >> requester >> asked >> password;
        }
        return password != QLatin1String("none asked");
    }, 60000));
    QCOMPARE(password, QStringLiteral("folder-secret"));
    QCOMPARE(restored->sources().first()->password(), QStringLiteral("folder-secret"));
}
void tst_KNetworkTraffic::unrestoredStateFileIsNamed_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("said");
    QTest::newRow("no such contact") << "zed" << "the user is not found";
    QTest::newRow("a contact without a computer") << "frank" << "the connection is not found";
}

// A state file whose download cannot be made again at sign-in is named in the line that says why.
void tst_KNetworkTraffic::unrestoredStateFileIsNamed()
{
    QFETCH(QString, contact);
    QFETCH(QString, said);
    App->network->users()->createUserFromXml(xmlElement(QStringLiteral("<accepteduser id='17' name='frank'/>")), true);
    QTemporaryDir disk;
    const QString statePath = disk.filePath(QStringLiteral("a.bin.downloading.state"));
    QFile file(statePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << qint32(1) << QStringLiteral("\\\\%1\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\films\\a.bin").arg(contact) << qint64(1000)
           << PUSHED << qint32(0) << QString() << false << QMap<qint64, qint64>() << qint32(0x12345678);
    file.close();
    MessageRecorder recorder;
    _traffic->downloadItemFromStateFile(statePath);
    QVERIFY(!_traffic->downloadFromStatePath(statePath));
    QStringList lines;
    for (const MessageRecorder::Message& message : recorder.messages()) {
        if (message.text.startsWith(QStringLiteral("cannot create the download")))
            lines << message.text;
    }
    QCOMPARE(lines, QStringList {QStringLiteral("cannot create the download from the state file, ") + said + QStringLiteral(" \"")
                                 + statePath + u'"'});
}

void tst_KNetworkTraffic::stateWrittenAgainAfterAFailure_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("session ends") << QStringLiteral("ends");
    QTest::newRow("failure heard before the next write") << QStringLiteral("heard");
    QTest::newRow("failure heard after the next write") << QStringLiteral("written");
}

// A state file that could not be written stops the download with a write error, and the same state
// is tried again, which fails too. The cause is mended and the user resumes the download, its
// contact away, before that second failure is heard: the state is written at once, although
// nothing in it changed, and the late failure leaves the resumed download alone. Whether the
// session ends there or goes on, the download is there at the next sign-in.
void tst_KNetworkTraffic::stateWrittenAgainAfterAFailure()
{
    QFETCH(QString, then);
    QTemporaryDir disk;
    downloadInto(disk.path());
    const QString target = disk.filePath(QStringLiteral("a.bin"));
    // Where the writer puts the state before renaming it: a folder there makes every write fail.
    const QString blocker = target + QStringLiteral(".downloading.state") + KTrafficStateWriter::TEMPORARY_SUFFIX;
    QVERIFY(QDir().mkpath(blocker));
    auto* download = new KTrafficDownloadFile(target, KSharePath(BOB + QStringLiteral("films\\a.bin"), nullptr),
                                              computerOf(_bob), 1000, PUSHED, QString(), _traffic);
    _traffic->addTrafficItem(download);
    download->tryQueue();
    const QString statePath = download->statePath();
    KTrafficStateWriter* writer = _traffic->stateWriter();
    // Each failure is heard only when its announcement is delivered, and only then.
    const auto hearFailures = [this] { QCoreApplication::sendPostedEvents(_traffic, QEvent::MetaCall); };
    download->writeState();
    writer->flush();
    hearFailures();
    QCOMPARE(download->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(download->error(), int(TRAFFICERROR_WRITE));
    // The stop is a change, written like any other: it fails as well, unheard yet.
    download->writeState();
    writer->flush();
    QVERIFY(!QFile::exists(statePath));

    QVERIFY(QDir(blocker).removeRecursively());
    download->doAction(TRAFFICITEMACTION_RESUMEDOWNLOAD, nullptr);
    QCOMPARE(download->state(), int(TRAFFICSTATE_STANDBY));
    if (then != QStringLiteral("ends")) {
        if (then == QStringLiteral("written"))
            download->writeState();
        hearFailures();
        QCOMPARE(download->state(), int(TRAFFICSTATE_STANDBY));
        writer->flush();
        hearFailures();
        QCOMPARE(download->state(), int(TRAFFICSTATE_STANDBY));
        QVERIFY(QFile::exists(statePath));
    }
    _traffic->deleteTrafficItem(download);
    writer->flush();
    QVERIFY(QFile::exists(statePath));
    _traffic->readTraffics();
    KTrafficDownloadFile* restored = _traffic->downloadFromStatePath(statePath);
    QVERIFY(restored);
    QCOMPARE(restored->size(), qint64(1000));
    QCOMPARE(restored->state(), int(TRAFFICSTATE_STANDBY));
}

#include "tst_KNetworkTraffic.moc"
