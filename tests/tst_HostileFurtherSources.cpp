#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "ContactFlooder.h"
#include "HostileSource.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTrafficDownloadSource.h"
#include "PeerSession.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"

using testsupport::HostileSource;
using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 90000;
constexpr int DOWNLOAD_MS = 240000;
// Forged blocks of 8 KiB, one in each 256 KiB, are read by about one sample in sixteen: over the
// two hundred or so stretches mallory sends of this file, she goes unseen about once in a few
// hundred thousand runs.
constexpr qint64 WINDOW_FORGER_SIZE = 64 * 1024 * 1024;
// Carol shares this file alone, without a limit, and stops once mallory sends: mallory then sends
// all but what carol sent meanwhile (about 10 MiB in the sanitizer build), some 600 stretches of
// 256 KiB, each with its first byte forged. A sample reads that byte in one stretch of 33 (in a
// shorter stretch more often), wherever the stretch lies: she goes unseen with a chance of about
// (32/33)^600, one in a hundred million.
constexpr qint64 STRETCH_FORGER_SIZE = 160 * 1024 * 1024;
const QString CAROLS_FILE = QStringLiteral("stretches.bin");
// Carol's too: the size of the file of three forgers at once.
const QString CROWD_FILE = QStringLiteral("crowd.bin");
constexpr qint64 CROWD_SIZE = 4 * 1024 * 1024;
constexpr qint64 FILE_SIZE = 16 * 1024 * 1024;
// Dave shares both, and so do three honest contacts; mallory answers for each.
const QString FIRST_OF_PAIR = QStringLiteral("first.bin");
const QString SECOND_OF_PAIR = QStringLiteral("second.bin");
constexpr qint64 PAIR_SIZE = 4 * 1024 * 1024;
const QStringList HONEST_SHARERS{QStringLiteral("frank"), QStringLiteral("grace"), QStringLiteral("heidi")};
// Each of dave and the honest three at this rate: the pair's bytes take some seconds, so that
// mallory is asked for some of the first one.
const QString PAIR_LIMIT = QStringLiteral("256");
// Bob is fast enough that what mallory sent is soon fetched again, and slower than mallory, who
// streams on loopback without a limit, so that she sends most of the file.
const QString BOBS_LIMIT = QStringLiteral("16384");

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

Q_DECLARE_METATYPE(HostileSource::Kind)

// Real processes: bob's test peer shares the files, alice's test peer downloads them from bob, and
// this process, signed in as their contact mallory, answers alice's search for further sources
// and sends what she likes. Whatever mallory sends, alice's file ends byte-exact, and mallory is
// dropped from the download. Then the computer alice chose can no longer vouch for what another
// source sent: the download ends with bob's answer instead of waiting for ever.
class tst_HostileFurtherSources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void aForgerIsDropped_data();
    void aForgerIsDropped();
    void aSourceOfOneByteRunsIsDropped();
    void theChosenSourcesAnswerEndsTheDownload_data();
    void theChosenSourcesAnswerEndsTheDownload();
    void aDownloadThatCaughtOneForgerTrustsNoOther();
    void aForgerCaughtOnceIsNotTakenAgain();

private:
    QString share(const QString& name) const { return _root.filePath(name + QStringLiteral("-share/films")); }
    QString into() const { return _root.filePath(QStringLiteral("into")); }
    // Who shares the file: the contact alice downloads it from.
    static QString chosen(const QString& name)
    {
        if (name == FIRST_OF_PAIR || name == SECOND_OF_PAIR)
            return QStringLiteral("dave");
        return name == CAROLS_FILE || name == CROWD_FILE ? QStringLiteral("carol") : QStringLiteral("bob");
    }
    bool shareFile(const QString& contact, const QString& name) const;
    // The contact's test peer, sharing her folder and uploading at most `limit` KiB a second, or
    // without a limit when it is empty.
    std::unique_ptr<TestPeerProcess> startSharing(const QString& contact, const QString& limit) const;
    // Mallory, linked directly to alice, takes the link over; alice then downloads the file from
    // the contact who shares it.
    std::unique_ptr<HostileSource> downloadWithMallory(const QString& name, HostileSource::Kind kind);
    bool cameWhole(const QString& name);
    bool startAlice();
    QString alicesLog() const;

    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<TestPeerProcess> _bob;
    std::unique_ptr<TestPeerProcess> _carol;
    std::unique_ptr<TestPeerProcess> _alice;
    QMap<QString, QByteArray> _files;
    bool _signedInOnce = false;
};

void tst_HostileFurtherSources::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(_root.isValid());
    const QStringList contacts = QStringList{QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave"),
                                             QStringLiteral("mallory"), QStringLiteral("trent"), QStringLiteral("eve")}
        + HONEST_SHARERS;
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    for (const QString& name : contacts) {
        QVERIFY(_service.addUser(name, PASSWORD));
        QVERIFY(_service.addContact(QStringLiteral("alice"), name, QStringLiteral("accepted")));
    }
    QVERIFY(_service.start());
    _service.useForClient();
    _files.insert(QStringLiteral("tiny.bin"), randomBytes(FILE_SIZE, 41));
    _files.insert(QStringLiteral("window.bin"), randomBytes(WINDOW_FORGER_SIZE, 43));
    _files.insert(QStringLiteral("runs.bin"), randomBytes(FILE_SIZE, 47));
    _files.insert(QStringLiteral("moved.bin"), randomBytes(FILE_SIZE, 53));
    _files.insert(QStringLiteral("touched.bin"), randomBytes(FILE_SIZE, 59));
    _files.insert(CAROLS_FILE, randomBytes(STRETCH_FORGER_SIZE, 61));
    _files.insert(CROWD_FILE, randomBytes(CROWD_SIZE, 67));
    _files.insert(FIRST_OF_PAIR, randomBytes(PAIR_SIZE, 71));
    _files.insert(SECOND_OF_PAIR, randomBytes(PAIR_SIZE, 73));
    for (auto it = _files.cbegin(); it != _files.cend(); ++it)
        QVERIFY(shareFile(chosen(it.key()), it.key()));
    for (const QString& name : HONEST_SHARERS) {
        for (const QString& file : {FIRST_OF_PAIR, SECOND_OF_PAIR})
            QVERIFY(shareFile(name, file));
    }
    _bob = startSharing(QStringLiteral("bob"), BOBS_LIMIT);
    _carol = startSharing(QStringLiteral("carol"), QString());
    QVERIFY(_bob && _carol);
}

// Each test has an alice of its own: it reads her log for the warning its forger causes, which a
// run writes once a minute when it comes again from the same place; and a test peer whose download
// failed ends with it.
bool tst_HostileFurtherSources::startAlice()
{
    _alice.reset();
    _alice = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("alice")));
    return _alice->start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD);
}

// Each test after the first signs mallory in anew: the link she took over is cut when she lets it
// go, and relinking would wait out the retry delay of a direct link.
void tst_HostileFurtherSources::init()
{
    if (_signedInOnce) {
        testsupport::signOut();
        QTRY_COMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    }
    _signedInOnce = true;
    QVERIFY(testsupport::signIn(QStringLiteral("mallory"), PASSWORD));
}

void tst_HostileFurtherSources::cleanupTestCase()
{
    testsupport::signOut();
    _alice.reset();
    _bob.reset();
    _carol.reset();
}

bool tst_HostileFurtherSources::shareFile(const QString& contact, const QString& name) const
{
    return QDir().mkpath(share(contact)) && writeFile(share(contact) + u'/' + name, _files.value(name));
}

std::unique_ptr<TestPeerProcess> tst_HostileFurtherSources::startSharing(const QString& contact,
                                                                         const QString& limit) const
{
    auto peer = std::make_unique<TestPeerProcess>(_root.filePath(contact));
    QStringList arguments = testsupport::sharingArguments(contact, share(contact));
    if (!limit.isEmpty())
        arguments << QStringLiteral("--upload-limit") << limit;
    return peer->start(arguments, PASSWORD) ? std::move(peer) : nullptr;
}

std::unique_ptr<HostileSource> tst_HostileFurtherSources::downloadWithMallory(const QString& name,
                                                                               HostileSource::Kind kind)
{
    KUserConnection* computer = testsupport::ContactFlooder::directLink(_service, QStringLiteral("alice"), LINK_MS);
    if (!computer)
        return nullptr;
    auto mallory = std::make_unique<HostileSource>(computer, _files.value(name), QStringList{QStringLiteral("films"), name}, kind);
    _alice->send(QStringLiteral("download %1:films/%2 %3").arg(chosen(name), name, into()));
    return mallory;
}

bool tst_HostileFurtherSources::cameWhole(const QString& name)
{
    QFile file(into() + u'/' + name);
    return file.open(QIODevice::ReadOnly) && file.readAll() == _files.value(name);
}

QString tst_HostileFurtherSources::alicesLog() const
{
    QFile log(_root.filePath(QStringLiteral("alice/peer.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void tst_HostileFurtherSources::aForgerIsDropped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<HostileSource::Kind>("kind");
    QTest::newRow("tiny honest blocks, large forged ones") << QStringLiteral("tiny.bin")
                                                            << HostileSource::TINY_HONEST_LARGE_FORGED;
    QTest::newRow("one forged block in each 256 KiB") << QStringLiteral("window.bin")
                                                       << HostileSource::ONE_FORGED_BLOCK_PER_WINDOW;
    QTest::newRow("the first byte of each stretch") << CAROLS_FILE << HostileSource::FIRST_BYTE_OF_EACH_STRETCH_FORGED;
}

// However mallory cuts what she sends into blocks, and wherever in a stretch she forges, the
// samples fall on her bytes alike: she is caught, and every byte she wrote is fetched again from
// the contact alice chose.
void tst_HostileFurtherSources::aForgerIsDropped()
{
    QFETCH(QString, name);
    QFETCH(HostileSource::Kind, kind);
    QVERIFY(startAlice());
    const bool fromCarol = chosen(name) == QStringLiteral("carol");
    // Carol serves slowly until mallory is asked: on loopback she would otherwise send the whole
    // file before alice even searches for further sources.
    if (fromCarol) {
        _carol->send(QStringLiteral("upload-limit 1024"));
        QVERIFY2(_carol->waitFor(QStringLiteral("upload-limit 1024")), qPrintable(_carol->story()));
    }
    const std::unique_ptr<HostileSource> mallory = downloadWithMallory(name, kind);
    QVERIFY(mallory);
    if (fromCarol) {
        // Carol stops (as a computer swapped out would) until mallory has sent the rest of the
        // file, which this process serves at full pace; then she brings again, at full pace too,
        // what mallory forged.
        QVERIFY2(QTest::qWaitFor([&mallory] { return mallory->asks() > 0; }, LINK_MS), qPrintable(_alice->story()));
        _carol->pause();
        _carol->send(QStringLiteral("upload-limit 0"));
        auto goOn = qScopeGuard([this] { _carol->resume(); });
        const QString whole = QStringLiteral("progress %1 %2/%2").arg(name).arg(STRETCH_FORGER_SIZE);
        QVERIFY2(testsupport::serveUntil([&] { return _alice->lines().contains(whole); }, DOWNLOAD_MS),
                 qPrintable(_alice->story()));
    }
    QVERIFY2(_alice->waitFor(QStringLiteral("complete ") + name, nullptr, DOWNLOAD_MS), qPrintable(_alice->story()));
    QVERIFY2(cameWhole(name), qPrintable(_alice->story()));
    QVERIFY2(mallory->forgedBytes() > 0, "mallory was never asked for data");
    QVERIFY(_alice->lines().contains(QStringLiteral("source-state %1 Mallory Aborted (File modified)").arg(name)));
    QVERIFY(alicesLog().contains(QStringLiteral("mallory sent other bytes of %1 than %2").arg(name, chosen(name))));
    QVERIFY(mallory->stopped());
}

// Mallory answers each ask with one byte and one past it, on which alice asks again at once: after
// a few such runs she is dropped, so that the download neither crawls nor asks her for ever. Nothing
// says her file changed: she is told the file is complete, as a source is at the end.
void tst_HostileFurtherSources::aSourceOfOneByteRunsIsDropped()
{
    const QString name = QStringLiteral("runs.bin");
    QVERIFY(startAlice());
    const std::unique_ptr<HostileSource> mallory = downloadWithMallory(name, HostileSource::ONE_BYTE_RUNS);
    QVERIFY(mallory);
    QVERIFY2(_alice->waitFor(QStringLiteral("complete ") + name, nullptr, DOWNLOAD_MS), qPrintable(_alice->story()));
    QVERIFY2(cameWhole(name), qPrintable(_alice->story()));
    QVERIFY(alicesLog().contains(QStringLiteral("mallory sends too little of %1 to help").arg(name)));
    QVERIFY2(_alice->lines().filter(QStringLiteral("source-state %1 Mallory Aborted").arg(name)).isEmpty(),
             qPrintable(_alice->story()));
    QVERIFY(mallory->stopped());
    QCOMPARE(mallory->errorTold(), 0);
    QVERIFY2(mallory->asks() > 0 && mallory->asks() <= 2 * KTrafficDownloadSource::STOPPED_RUNS,
             qPrintable(QStringLiteral("mallory was asked %1 times").arg(mallory->asks())));
}

void tst_HostileFurtherSources::theChosenSourcesAnswerEndsTheDownload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");
    QTest::newRow("moved out of his share") << QStringLiteral("moved.bin") << QStringLiteral("Aborted (File not found)");
    QTest::newRow("its date changed") << QStringLiteral("touched.bin") << QStringLiteral("Aborted (File modified)");
}

// Dave, a further source much faster than bob, sends the rest of the file; then, while bob is still
// read again at samples of dave's bytes, bob's file leaves his share or takes another date. The
// download ends with bob's answer, as it would without dave, instead of staying "Downloading..." at
// its full size for ever.
void tst_HostileFurtherSources::theChosenSourcesAnswerEndsTheDownload()
{
    QFETCH(QString, name);
    QFETCH(QString, state);
    QVERIFY(shareFile(QStringLiteral("dave"), name));
    const std::unique_ptr<TestPeerProcess> dave = startSharing(QStringLiteral("dave"), QString());
    QVERIFY(dave);
    // Bob is read so slowly that his samples of dave's bytes take far longer than dave's sending.
    _bob.reset();
    _bob = startSharing(QStringLiteral("bob"), QStringLiteral("8"));
    QVERIFY(_bob);
    QVERIFY(startAlice());
    _alice->send(QStringLiteral("download bob:films/%1 %2").arg(name, into()));
    QVERIFY2(_alice->waitFor(QStringLiteral("progress %1 %2/").arg(name).arg(FILE_SIZE), nullptr, DOWNLOAD_MS),
             qPrintable(_alice->story()));
    QVERIFY2(!_alice->lines().contains(QStringLiteral("complete ") + name), qPrintable(_alice->story()));
    QFile bobs(share(QStringLiteral("bob")) + u'/' + name);
    if (name == QStringLiteral("moved.bin")) {
        QVERIFY(bobs.rename(_root.filePath(name)));
    } else {
        // A date changed in place, the bytes left as they were.
        QVERIFY(bobs.open(QIODevice::ReadWrite));
        QVERIFY(bobs.setFileTime(bobs.fileTime(QFileDevice::FileModificationTime).addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        bobs.close();
    }
    QVERIFY2(_alice->waitFor(QStringLiteral("state %1 %2").arg(name, state), nullptr, DOWNLOAD_MS),
             qPrintable(_alice->story()));
    // Every byte in, its sources had nowhere to read and asked nowhere.
    QVERIFY2(!alicesLog().contains(QStringLiteral("ASSERT: firststart")), qPrintable(_alice->story()));
}

// Three further sources forge at once: mallory nearly all she sends, trent and eve, each in a
// process of their own, only the first 64 bytes of each stretch they send, which a sample reads in
// about one stretch of 33. Carol, whom alice asked, stops until they have sent the whole file, so
// that every sample is read once every byte is here. The first sample that finds other bytes
// (mallory's, nearly always) ends the part of all three: every byte any of them wrote is fetched
// again from carol, the file ends byte-exact, and none of them is asked again; the one caught, let
// go at the last byte, is told that her file is not the one, as while she sent.
void tst_HostileFurtherSources::aDownloadThatCaughtOneForgerTrustsNoOther()
{
    const QString name = CROWD_FILE;
    QVERIFY(startAlice());
    // Each takes over her link to alice before alice searches for further sources.
    std::map<QString, std::unique_ptr<testsupport::PeerSession>> accomplices;
    for (const QString& who : {QStringLiteral("trent"), QStringLiteral("eve")}) {
        auto peer = std::make_unique<testsupport::PeerSession>();
        QVERIFY(peer->start());
        QVERIFY(peer->open(who, PASSWORD));
        peer->send(QStringLiteral("forge alice %1 %2 films/%3")
                       .arg(int(HostileSource::FIRST_BYTES_OF_EACH_STRETCH_FORGED))
                       .arg(share(QStringLiteral("carol")) + u'/' + name, name));
        QVERIFY(peer->waitFor(QStringLiteral("forging")));
        accomplices.emplace(who, std::move(peer));
    }
    // Carol serves slowly until the three are asked: alone she would bring the file first.
    _carol->send(QStringLiteral("upload-limit 16"));
    QVERIFY2(_carol->waitFor(QStringLiteral("upload-limit 16")), qPrintable(_carol->story()));
    const std::unique_ptr<HostileSource> mallory = downloadWithMallory(name, HostileSource::TINY_HONEST_LARGE_FORGED);
    QVERIFY(mallory);
    const auto said = [this](const QString& prefix) {
        const QStringList lines = _alice->lines();
        return std::any_of(lines.cbegin(), lines.cend(), [&prefix](const QString& line) { return line.startsWith(prefix); });
    };
    for (const QString& who : {QStringLiteral("Mallory"), QStringLiteral("Trent"), QStringLiteral("Eve")}) {
        QVERIFY2(testsupport::serveUntil([&] { return said(QStringLiteral("source-state %1 %2 Downloading").arg(name, who)); },
                                         LINK_MS),
                 qPrintable(_alice->story()));
    }
    _carol->pause();
    _carol->send(QStringLiteral("upload-limit 0"));
    auto goOn = qScopeGuard([this] { _carol->resume(); });
    QVERIFY2(testsupport::serveUntil([&] { return said(QStringLiteral("progress %1 %2/%2").arg(name).arg(CROWD_SIZE)); },
                                     DOWNLOAD_MS),
             qPrintable(_alice->story()));
    // What each forger was asked and sent by the time the file was whole, when each was let go.
    struct Forger {
        int asks = 0;
        qint64 forged = 0;
        bool stopped = false;
        int errorTold = 0;
    };
    const auto forgers = [&] {
        std::map<QString, Forger> each;
        each[QStringLiteral("Mallory")] = {mallory->asks(), mallory->forgedBytes(), mallory->stopped(), mallory->errorTold()};
        for (const auto& [who, peer] : accomplices) {
            peer->send(QStringLiteral("forged"));
            QString answer;
            if (peer->waitFor(QStringLiteral("forged "), &answer)) {
                const QStringList values = answer.split(u' ');
                each[who.at(0).toUpper() + who.mid(1)] = {values.value(0).toInt(), values.value(1).toLongLong(),
                                                          values.value(2) == QLatin1String("1"), values.value(3).toInt()};
            }
        }
        return each;
    };
    const std::map<QString, Forger> whole = forgers();
    _carol->resume();
    goOn.dismiss();
    QVERIFY2(testsupport::serveUntil([&] { return said(QStringLiteral("complete ") + name); }, DOWNLOAD_MS),
             qPrintable(_alice->story()));
    QVERIFY2(cameWhole(name), qPrintable(_alice->story()));
    const std::map<QString, Forger> after = forgers();
    QCOMPARE(after.size(), std::size_t(3));
    int caught = 0;
    for (const auto& [who, forger] : after) {
        QVERIFY2(whole.at(who).forged > 0, qPrintable(who + QStringLiteral(" forged nothing")));
        QVERIFY2(forger.stopped, qPrintable(who + QStringLiteral(" was never let go")));
        QVERIFY2(forger.asks == whole.at(who).asks, qPrintable(who + QStringLiteral(" was asked again")));
        if (said(QStringLiteral("source-state %1 %2 Aborted (File modified)").arg(name, who))) {
            ++caught;
            QVERIFY2(alicesLog().contains(QStringLiteral("%1 sent other bytes of %2 than carol").arg(who.toLower(), name)),
                     qPrintable(_alice->story()));
            QCOMPARE(forger.errorTold, int(TRAFFICERROR_FILEMODIFIED));
        } else {
            QCOMPARE(forger.errorTold, 0);
        }
    }
    QCOMPARE(caught, 1);
    for (const auto& [who, peer] : accomplices)
        QVERIFY(peer->quit());
}

// Mallory forges only the first 256 KiB she sends, and is caught at her first sample: the first
// download of the pair fetches again from dave what every further source sent. She answers the
// search of the second as well, and is not taken: the second comes from dave and the three honest
// contacts, who keep what they bring, and she is asked for nothing. Both end byte-exact, and the
// log says once why her answers are not taken.
void tst_HostileFurtherSources::aForgerCaughtOnceIsNotTakenAgain()
{
    std::vector<std::unique_ptr<TestPeerProcess>> honest;
    for (const QString& name : HONEST_SHARERS) {
        honest.push_back(std::make_unique<TestPeerProcess>(_root.filePath(name)));
        QVERIFY(honest.back()->start(testsupport::sharingArguments(name, share(name))
                                         + QStringList{QStringLiteral("--strict"), QStringLiteral("--upload-limit"), PAIR_LIMIT},
                                     PASSWORD));
    }
    const std::unique_ptr<TestPeerProcess> dave = startSharing(QStringLiteral("dave"), PAIR_LIMIT);
    QVERIFY(dave);
    // Her log of this session alone: what is said once is counted there.
    _alice.reset();
    QFile::remove(_root.filePath(QStringLiteral("alice/peer.log")));
    QVERIFY(startAlice());
    const std::unique_ptr<HostileSource> mallory = downloadWithMallory(FIRST_OF_PAIR, HostileSource::FIRST_STRETCH_FORGED);
    QVERIFY(mallory);
    const auto complete = [this](const QString& name) {
        return testsupport::serveUntil([&] { return _alice->lines().contains(QStringLiteral("complete ") + name); },
                                       DOWNLOAD_MS);
    };
    QVERIFY2(complete(FIRST_OF_PAIR), qPrintable(_alice->story()));
    QVERIFY2(cameWhole(FIRST_OF_PAIR), qPrintable(_alice->story()));
    QVERIFY2(_alice->lines().contains(QStringLiteral("source-state %1 Mallory Aborted (File modified)").arg(FIRST_OF_PAIR)),
             qPrintable(_alice->story()));
    const int searches = mallory->searches();
    const int asks = mallory->asks();
    const qsizetype firstLines = _alice->lines().size();
    _alice->send(QStringLiteral("download dave:films/%1 %2").arg(SECOND_OF_PAIR, into()));
    QVERIFY2(complete(SECOND_OF_PAIR), qPrintable(_alice->story()));
    QVERIFY2(cameWhole(SECOND_OF_PAIR), qPrintable(_alice->story()));
    QVERIFY2(mallory->searches() > searches, "mallory was not asked for the second file");
    QCOMPARE(mallory->asks(), asks);
    QMap<QString, qint64> brought;
    for (const QString& line : _alice->lines().mid(firstLines)) {
        if (line.startsWith(QStringLiteral("source %1 ").arg(SECOND_OF_PAIR)))
            brought.insert(line.section(u' ', 2, 2), line.section(u' ', 3).toLongLong());
    }
    QVERIFY2(!brought.contains(QStringLiteral("Mallory")), qPrintable(_alice->story()));
    for (const QString& name : HONEST_SHARERS) {
        const QString contact = name.at(0).toUpper() + name.mid(1);
        QVERIFY2(brought.value(contact) > 0, qPrintable(contact + QStringLiteral(" brought nothing\n") + _alice->story()));
    }
    const QString log = alicesLog();
    QCOMPARE(log.count(QStringLiteral("mallory sent other bytes of %1 than dave").arg(FIRST_OF_PAIR)), 1);
    QCOMPARE(log.count(QStringLiteral("mallory sent other bytes of %1").arg(SECOND_OF_PAIR)), 0);
    QCOMPARE(log.count(QStringLiteral("mallory sent other bytes as a further source: no answer of mallory to a search "
                                      "for further sources is taken again in this session")),
             1);
}

QUILLMESH_PEER_TEST_MAIN(tst_HostileFurtherSources)
#include "tst_HostileFurtherSources.moc"

