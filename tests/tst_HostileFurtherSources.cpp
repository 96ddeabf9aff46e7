#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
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
    // Mallory, linked directly to alice, takes the link over; alice then downloads the file from bob.
    std::unique_ptr<HostileSource> downloadWithMallory(const QString& name, HostileSource::Kind kind);
    bool cameWhole(const QString& name);
    QString alicesLog() const;

    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<TestPeerProcess> _bob;
    std::unique_ptr<TestPeerProcess> _alice;
    QMap<QString, QByteArray> _files;
    bool _signedInOnce = false;
};

void tst_HostileFurtherSources::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(_root.isValid());
    for (const char* name : {"alice", "bob", "dave", "mallory"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    for (const char* name : {"bob", "dave", "mallory"})
        QVERIFY(_service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    _files.insert(QStringLiteral("tiny.bin"), randomBytes(FILE_SIZE, 41));
    _files.insert(QStringLiteral("window.bin"), randomBytes(WINDOW_FORGER_SIZE, 43));
    _files.insert(QStringLiteral("runs.bin"), randomBytes(FILE_SIZE, 47));
    _files.insert(QStringLiteral("moved.bin"), randomBytes(FILE_SIZE, 53));
    _files.insert(QStringLiteral("touched.bin"), randomBytes(FILE_SIZE, 59));
    QVERIFY(QDir().mkpath(share(QStringLiteral("bob"))));
    for (auto it = _files.cbegin(); it != _files.cend(); ++it)
        QVERIFY(writeFile(share(QStringLiteral("bob")) + u'/' + it.key(), it.value()));
    _bob = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("bob")));
    QVERIFY(_bob->start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"),
                         share(QStringLiteral("bob")), QStringLiteral("--upload-limit"), BOBS_LIMIT},
                        PASSWORD));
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
}

std::unique_ptr<HostileSource> tst_HostileFurtherSources::downloadWithMallory(const QString& name,
                                                                               HostileSource::Kind kind)
{
    KUserConnection* computer = testsupport::ContactFlooder::directLink(_service, QStringLiteral("alice"), LINK_MS);
    if (!computer)
        return nullptr;
    auto mallory = std::make_unique<HostileSource>(computer, _files.value(name), QStringList{QStringLiteral("films"), name}, kind);
    _alice->send(QStringLiteral("download bob:films/%1 %2").arg(name, into()));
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
}

// However mallory cuts what she sends into blocks, the samples fall on her bytes, not her blocks:
// she is caught, and every byte she wrote is fetched again from bob.
void tst_HostileFurtherSources::aForgerIsDropped()
{
    QFETCH(QString, name);
    QFETCH(HostileSource::Kind, kind);
    const std::unique_ptr<HostileSource> mallory = downloadWithMallory(name, kind);
    QVERIFY(mallory);
    QVERIFY2(_alice->waitFor(QStringLiteral("complete ") + name, nullptr, DOWNLOAD_MS), qPrintable(_alice->story()));
    QVERIFY2(cameWhole(name), qPrintable(_alice->story()));
    QVERIFY2(mallory->forgedBytes() > 0, "mallory was never asked for data");
    QVERIFY(_alice->lines().contains(QStringLiteral("source-state %1 Mallory Aborted (File modified)").arg(name)));
    QVERIFY(alicesLog().contains(QStringLiteral("mallory sent other bytes of %1 than bob").arg(name)));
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
    QVERIFY(QDir().mkpath(share(QStringLiteral("dave"))));
    QVERIFY(writeFile(share(QStringLiteral("dave")) + u'/' + name, _files.value(name)));
    TestPeerProcess dave(_root.filePath(QStringLiteral("dave")));
    QVERIFY(dave.start({QStringLiteral("--user"), QStringLiteral("dave"), QStringLiteral("--share"),
                        share(QStringLiteral("dave"))},
                       PASSWORD));
    // Bob is read so slowly that his samples of dave's bytes take far longer than dave's sending.
    _bob.reset();
    _bob = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("bob")));
    QVERIFY(_bob->start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"),
                         share(QStringLiteral("bob")), QStringLiteral("--upload-limit"), QStringLiteral("8")},
                        PASSWORD));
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
}

QUILLMESH_TEST_MAIN(tst_HostileFurtherSources)
#include "tst_HostileFurtherSources.moc"
