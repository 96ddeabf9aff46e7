#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ContactFlooder.h"
#include "HostileSource.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTrafficDownloadSource.h"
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
constexpr qint64 FILE_SIZE = 16 * 1024 * 1024;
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

private:
    QString share(const QString& name) const { return _root.filePath(name + QStringLiteral("-share/films")); }
    QString into() const { return _root.filePath(QStringLiteral("into")); }
    // Who shares the file: the contact alice downloads it from.
    static QString chosen(const QString& name)
    {
        return name == CAROLS_FILE ? QStringLiteral("carol") : QStringLiteral("bob");
    }
    bool shareFile(const QString& contact, const QString& name) const;
    // The contact's test peer, sharing her folder and uploading at most `limit` KiB a second, or
    // without a limit when it is empty.
    std::unique_ptr<TestPeerProcess> startSharing(const QString& contact, const QString& limit) const;
    // Mallory, linked directly to alice, takes the link over; alice then downloads the file from
    // the contact who shares it.
    std::unique_ptr<HostileSource> downloadWithMallory(const QString& name, HostileSource::Kind kind);
    bool cameWhole(const QString& name);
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
    for (const char* name : {"alice", "bob", "carol", "dave", "mallory"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    for (const char* name : {"bob", "carol", "dave", "mallory"})
        QVERIFY(_service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    _files.insert(QStringLiteral("tiny.bin"), randomBytes(FILE_SIZE, 41));
    _files.insert(QStringLiteral("window.bin"), randomBytes(WINDOW_FORGER_SIZE, 43));
    _files.insert(QStringLiteral("runs.bin"), randomBytes(FILE_SIZE, 47));
    _files.insert(QStringLiteral("moved.bin"), randomBytes(FILE_SIZE, 53));
    _files.insert(QStringLiteral("touched.bin"), randomBytes(FILE_SIZE, 59));
    _files.insert(CAROLS_FILE, randomBytes(STRETCH_FORGER_SIZE, 61));
    for (auto it = _files.cbegin(); it != _files.cend(); ++it)
        QVERIFY(shareFile(chosen(it.key()), it.key()));
    _bob = startSharing(QStringLiteral("bob"), BOBS_LIMIT);
    _carol = startSharing(QStringLiteral("carol"), QString());
    QVERIFY(_bob && _carol);
    _alice = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("alice")));
    QVERIFY(_alice->start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD));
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
    // The test peer ends with a download that failed: each row has its own.
    _alice.reset();
    _alice = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("alice")));
    QVERIFY(_alice->start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD));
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

QUILLMESH_TEST_MAIN(tst_HostileFurtherSources)
#include "tst_HostileFurtherSources.moc"
