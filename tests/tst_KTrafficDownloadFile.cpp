#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>
#include <sys/stat.h>

#include "KMain.h"
#include "KNetwork.h"
#include "KActionList.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KTrafficDownloadBlocks.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficStateFile.h"
#include "KTrafficStateWriter.h"
#include "KUserAccepted.h"
#include "MemoryCredentialStore.h"
#include "MessageRecorder.h"
#include "OpenedUrls.h"
#include "utils/CredentialStore.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::computerOf;

namespace {
using Ranges = QMap<qint64, qint64>;
const QString BOB_ID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1");
const QDateTime DATE(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

QByteArray pattern(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// What tells one writing of a file from another: a state file is written anew under a temporary
// name and renamed over the old one.
QPair<qint64, qint64> writingOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {-1, -1};
    return {qint64(status.st_ino), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

quint16 typeOf(const std::shared_ptr<KCnxMsgIn>& message)
{
    KCnxMsgIn copy(*message);
    quint16 type = 0;
    copy >> type;
    return type;
}

// The offset a data request asks for, or -1 for any other message.
qint64 requestedOffset(const std::shared_ptr<KCnxMsgIn>& message)
{
    KCnxMsgIn copy(*message);
    quint16 type = 0;
    qint32 uploader = 0;
    qint64 offset = -1;
    copy >> type;
    if (type != TRAFFICMSG_NEEDDATABLOCK)
        return -1;
    copy >> uploader >> offset;
    return offset;
}
} // namespace

// One file download: its received ranges and the choice of where each source reads, the data
// exchange with the contact's computer over a real link, the state file and its restoring.
class tst_KTrafficDownloadFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addBlock_data();
    void addBlock();
    void removeRange_data();
    void removeRange();
    void restoredRangesInsideTheFile();
    void blockChoice_data();
    void blockChoice();
    void stateFollowsSources_data();
    void stateFollowsSources();
    void downloadsOverTheLink();
    void smallFileWritesNoStateOnItsWay();
    void overtakenBlocksAreAskedForAgain();
    void requestLostWithItsLinkIsMadeAgain();
    void answersFromAnotherComputerAreDropped();
    void furtherSourcesAreLetGoOnceEveryByteIsHere();
    void stateFileRestores();
    void restoreWithoutPartialStartsOver();
    void legacyStateFile_data();
    void legacyStateFile();
    void passwordMovesToTheCredentialStore();
    void openingAProgramShowsItsFolder_data();
    void openingAProgramShowsItsFolder();

private:
    KTrafficDownloadFile* newDownload(qint64 size, const QString& target = QString());
    // A computer at the other end of a real link with the contact's computer.
    testsupport::PeerComputer* attachPeer(KUserAccepted* contact);
    // Queues the download, starts its source and has the peer accept the request; the source, once
    // it is downloading, or null.
    KTrafficDownloadSource* startAccepted(testsupport::PeerComputer* peer, KTrafficDownloadFile* download);

    std::unique_ptr<testsupport::PeerComputer> _peer;
    QTemporaryDir _disk;
    KNetworkTraffic* _traffic = nullptr;
    KUserAccepted* _bob = nullptr;
    KUserAccepted* _carol = nullptr;
    KUserAccepted* _erin = nullptr;
};

void tst_KTrafficDownloadFile::init()
{
    App->network->createSessionModel();
    _traffic = App->network->networkTraffic();
    _bob = testsupport::createContact(12, QStringLiteral("bob"), BOB_ID);
    _carol = testsupport::createContact(13, QStringLiteral("carol"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2"));
    _erin = testsupport::createContact(15, QStringLiteral("erin"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5D4"));
    QVERIFY(_bob && _carol && _erin);
}

void tst_KTrafficDownloadFile::cleanup()
{
    _peer.reset();
    App->network->deleteSessionModel();
    QDir(_disk.path()).removeRecursively();
    QDir().mkpath(_disk.path());
}

KTrafficDownloadFile* tst_KTrafficDownloadFile::newDownload(qint64 size, const QString& target)
{
    const QString path = QStringLiteral("\\\\bob\\%1\\films\\clip.avi").arg(BOB_ID);
    auto* download = new KTrafficDownloadFile(target, KSharePath(path, computerOf(_bob)), computerOf(_bob), size, DATE,
                                              QString(), _traffic);
    _traffic->addTrafficItem(download);
    return download;
}

KTrafficDownloadSource* tst_KTrafficDownloadFile::startAccepted(testsupport::PeerComputer* peer,
                                                                KTrafficDownloadFile* download)
{
    KTrafficDownloadSource* source = download->sources().first();
    download->tryQueue();
    if (source->state() != TRAFFICSTATE_QUEUED)
        return nullptr;
    _traffic->startNextQueuedItem();
    if (source->state() != TRAFFICSTATE_REQUEST)
        return nullptr;
    auto* accepted = new KCnxMsgOut;
    *accepted << TRAFFICMSG_REQUESTOBJECTOK << qint32(source->id()) << qint32(77) << download->size() << DATE;
    peer->send(accepted);
    return QTest::qWaitFor([&] { return source->state() == TRAFFICSTATE_DOWNLOAD; }) ? source : nullptr;
}

testsupport::PeerComputer* tst_KTrafficDownloadFile::attachPeer(KUserAccepted* contact)
{
    _peer = std::make_unique<testsupport::PeerComputer>();
    return _peer->attach(computerOf(contact)) ? _peer.get() : nullptr;
}

void tst_KTrafficDownloadFile::addBlock_data()
{
    QTest::addColumn<Ranges>("before");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<Ranges>("after");
    QTest::newRow("first block") << Ranges{} << 0LL << 10LL << 10LL << Ranges{{0, 10}};
    QTest::newRow("inside a range") << Ranges{{0, 100}} << 10LL << 20LL << 0LL << Ranges{{0, 100}};
    QTest::newRow("begins inside a range") << Ranges{{0, 100}} << 90LL << 120LL << 0LL << Ranges{{0, 100}};
    QTest::newRow("continues a range") << Ranges{{0, 100}} << 100LL << 150LL << 150LL << Ranges{{0, 150}};
    QTest::newRow("continues into the next") << Ranges{{0, 100}, {120, 200}} << 100LL << 150LL << 120LL
                                             << Ranges{{0, 120}, {120, 200}};
    QTest::newRow("before a range, runs into it") << Ranges{{100, 200}} << 50LL << 150LL << 100LL
                                                  << Ranges{{50, 100}, {100, 200}};
    QTest::newRow("at the joint of touching ranges") << Ranges{{0, 100}, {100, 200}} << 100LL << 150LL << 0LL
                                                     << Ranges{{0, 100}, {100, 200}};
    QTest::newRow("after every range") << Ranges{{0, 100}} << 300LL << 400LL << 400LL << Ranges{{0, 100}, {300, 400}};
}

void tst_KTrafficDownloadFile::addBlock()
{
    QFETCH(Ranges, before);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, result);
    QFETCH(Ranges, after);
    KTrafficDownloadFile* download = newDownload(1000);
    KTrafficDownloadBlocks* blocks = download->blocks();
    blocks->setBlocks(before);
    QCOMPARE(blocks->addBlock(start, end, true), result);
    QCOMPARE(blocks->blocks(), before);
    QCOMPARE(blocks->addBlock(start, end, false), result);
    QCOMPARE(blocks->blocks(), after);
    qint64 sum = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        sum += it.value() - it.key();
    QCOMPARE(blocks->blocksSize(), sum);
}

void tst_KTrafficDownloadFile::removeRange_data()
{
    QTest::addColumn<Ranges>("before");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("removed");
    QTest::addColumn<Ranges>("after");
    QTest::newRow("nothing there") << Ranges{{0, 100}} << 200LL << 300LL << 0LL << Ranges{{0, 100}};
    QTest::newRow("a whole range") << Ranges{{0, 100}, {100, 200}} << 100LL << 200LL << 100LL << Ranges{{0, 100}};
    QTest::newRow("the middle of a range") << Ranges{{0, 100}} << 40LL << 60LL << 20LL << Ranges{{0, 40}, {60, 100}};
    QTest::newRow("across touching ranges") << Ranges{{0, 100}, {100, 200}, {300, 400}} << 50LL << 350LL << 200LL
                                            << Ranges{{0, 50}, {350, 400}};
    QTest::newRow("the end of one, the start of the next") << Ranges{{0, 100}, {150, 200}} << 80LL << 170LL << 40LL
                                                           << Ranges{{0, 80}, {170, 200}};
}

// Bytes a source is no more trusted for are recorded as missing again, and counted off.
void tst_KTrafficDownloadFile::removeRange()
{
    QFETCH(Ranges, before);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, removed);
    QFETCH(Ranges, after);
    KTrafficDownloadBlocks* blocks = newDownload(1000)->blocks();
    blocks->setBlocks(before);
    const qint64 size = blocks->blocksSize();
    QCOMPARE(blocks->removeRange(start, end), removed);
    QCOMPARE(blocks->blocks(), after);
    QCOMPARE(blocks->blocksSize(), size - removed);
}

// Ranges read back from a damaged state file never reach past the end of the file.
void tst_KTrafficDownloadFile::restoredRangesInsideTheFile()
{
    KTrafficDownloadFile* download = newDownload(1000);
    download->setBlocks(Ranges{{0, 600}, {900, 1500}, {1200, 1300}});
    QCOMPARE(download->blocks()->blocks(), (Ranges{{0, 600}, {900, 1000}}));
    QCOMPARE(download->sizeTransfered(), qint64(700));
}

void tst_KTrafficDownloadFile::blockChoice_data()
{
    constexpr qint64 MiB = 1 << 20;
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("busySources");
    QTest::addColumn<Ranges>("received");
    QTest::addColumn<QList<qint64>>("choices");
    // How many times the choice found no hole, which no source should ask for.
    QTest::addColumn<int>("assertions");
    QTest::newRow("three sources share an empty file") << 3 * MiB << 3 << Ranges{} << QList<qint64>{0, MiB, 2 * MiB}
                                                       << 0;
    QTest::newRow("stripes of at most 2 MiB") << 30 * MiB << 3 << Ranges{} << QList<qint64>{0, 2 * MiB, 4 * MiB} << 0;
    // Source 1 owns 2-4 MiB, 6-8 MiB...: with the first stripe done, it goes on in its own.
    QTest::newRow("own stripe inside a hole") << 10 * MiB << 2 << Ranges{{0, 2 * MiB}} << QList<qint64>{4 * MiB, 2 * MiB}
                                              << 0;
    QTest::newRow("one source reads the first hole") << 10 * MiB << 1 << Ranges{{0, 100}} << QList<qint64>{100} << 0;
    QTest::newRow("the last byte left") << 1000LL << 2 << Ranges{{0, 999}} << QList<qint64>{999, 999} << 0;
    QTest::newRow("nothing left") << 1000LL << 1 << Ranges{{0, 1000}} << QList<qint64>{-1} << 1;
    QTest::newRow("nothing left, touching ranges") << 1000LL << 2 << Ranges{{0, 400}, {400, 1000}}
                                                   << QList<qint64>{-1, -1} << 2;
    QTest::newRow("file smaller than the sources") << 2LL << 3 << Ranges{} << QList<qint64>{0, 0, 0} << 0;
}

void tst_KTrafficDownloadFile::blockChoice()
{
    QFETCH(qint64, size);
    QFETCH(int, busySources);
    QFETCH(Ranges, received);
    QFETCH(QList<qint64>, choices);
    QFETCH(int, assertions);
    KTrafficDownloadFile* download = newDownload(size);
    download->blocks()->setBlocks(received);
    const QList<KUserAccepted*> contacts{_bob, _carol,
                                         testsupport::createContact(14, QStringLiteral("dave"),
                                                                    QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5C3"))};
    for (int i = 1; i < busySources; ++i) {
        const QString path = QStringLiteral("\\\\%1\\x\\clip.avi").arg(contacts.at(i)->name());
        download->addSource(new KTrafficDownloadSource(KSharePath(path, true), computerOf(contacts.at(i)), DATE,
                                                       QString(), download));
    }
    for (KTrafficDownloadSource* source : download->sources())
        source->setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    QList<qint64> chosen;
    MessageRecorder recorder;
    for (const KTrafficDownloadSource* source : download->sources())
        chosen << download->blocks()->blockToDownloadForSource(source);
    QCOMPARE(chosen, choices);
    QStringList logged;
    for (const MessageRecorder::Message& message : recorder.messages())
        logged << message.text;
    QCOMPARE(logged.filter(QStringLiteral("ASSERT:")).size(), assertions);
    QCOMPARE(logged.filter(QStringLiteral("ASSERT: firststart >= 0 && firststart < download()->size() in file ")).size(),
             assertions);
}

void tst_KTrafficDownloadFile::stateFollowsSources_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<int>>("errors");
    // The second source was dropped (it sent other bytes than the first), and every byte is here.
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("error");
    const int remoteNotFound = TRAFFICERROR_REMOTE | TRAFFICERROR_FILENOTFOUND;
    const int remoteModified = TRAFFICERROR_REMOTE | TRAFFICERROR_FILEMODIFIED;
    QTest::newRow("downloading wins") << QList<int>{41, 20} << QList<int>{0, 0} << false << false << 41 << 0;
    QTest::newRow("an error and a waiting source") << QList<int>{3, 2} << QList<int>{remoteNotFound, 0} << false
                                                   << false << 3 << 0;
    QTest::newRow("both paused") << QList<int>{3, 3} << QList<int>{16, 16} << false << false << 3 << 16;
    QTest::newRow("different errors") << QList<int>{3, 3} << QList<int>{16, 5} << false << false << 3 << 0;
    QTest::newRow("all queued") << QList<int>{20, 20} << QList<int>{0, 0} << false << false << 20 << 0;
    QTest::newRow("requesting before peer-queued") << QList<int>{21, 38} << QList<int>{0, 0} << false << false << 38
                                                   << 0;
    QTest::newRow("paused beside a dropped source") << QList<int>{3, 41} << QList<int>{16, 0} << true << false << 3
                                                    << 16;
    QTest::newRow("the first source's file changed, bytes missing")
        << QList<int>{3, 41} << QList<int>{remoteModified, 0} << false << false << 41 << 0;
    QTest::newRow("the first source's file changed, every byte here")
        << QList<int>{3, 41} << QList<int>{remoteModified, 0} << false << true << 3 << remoteModified;
    QTest::newRow("the first source away, every byte here") << QList<int>{2, 41} << QList<int>{0, 0} << false << true
                                                            << 2 << 0;
    QTest::newRow("the first source reading samples, every byte here")
        << QList<int>{41, 20} << QList<int>{0, 0} << false << true << 41 << 0;
    QTest::newRow("the first source away, a further one let go, bytes missing again")
        << QList<int>{2, 1} << QList<int>{0, 0} << false << false << 2 << 0;
}

// A dropped source counts no more, and once every byte is here only the first source, which
// vouches for what the others sent, still counts: the download waits for her, or ends with her
// answer, and says so in her words.
void tst_KTrafficDownloadFile::stateFollowsSources()
{
    QFETCH(QList<int>, states);
    QFETCH(QList<int>, errors);
    QFETCH(bool, dropped);
    QFETCH(bool, complete);
    QFETCH(int, state);
    QFETCH(int, error);
    KTrafficDownloadFile* download = newDownload(1000);
    download->addSource(new KTrafficDownloadSource(KSharePath(QStringLiteral("\\\\carol\\x\\clip.avi"), true),
                                                   computerOf(_carol), DATE, QString(), download));
    if (complete)
        download->setBlocks({{0, 1000}});
    if (dropped) {
        download->dropSource(download->sources().at(1), KTrafficDownloadFile::Drop::OtherBytes);
        QVERIFY(download->sources().at(1)->isDropped());
    }
    for (int i = 0; i < states.size(); ++i) {
        if (!download->sources().at(i)->isDropped())
            download->sources().at(i)->setState(states.at(i), errors.at(i));
    }
    QCOMPARE(download->state(), state);
    QCOMPARE(download->error(), error);
    if (complete)
        QCOMPARE(download->stateString(), download->sources().first()->stateString());
}

// The whole exchange with bob's computer: the request, its acceptance, blocks (the last one
// longer than the file), completion. A stale, longer partial file and an old file at the target
// leave no trace in the result.
void tst_KTrafficDownloadFile::downloadsOverTheLink()
{
    testsupport::PeerComputer* peer = attachPeer(_bob);
    QVERIFY(peer);
    const QString target = _disk.filePath(QStringLiteral("clip.avi"));
    QFile stale(target + KTrafficDownloadFile::PARTIAL_SUFFIX);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(50000, 'x'));
    stale.close();
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    constexpr qint64 size = 20000;
    const QByteArray content = pattern(size);
    KTrafficDownloadFile* download = newDownload(size, target);
    KTrafficDownloadSource* source = startAccepted(peer, download);
    QVERIFY(source);
    for (qint64 offset = 0; offset < size; offset += 8192) {
        auto* block = new KCnxMsgOut;
        // The last block carries bytes past the end of the file: they are cut.
        *block << TRAFFICMSG_DATABLOCK << qint32(source->id()) << offset
               << (content.mid(int(offset), 8192) + (offset + 8192 >= size ? QByteArray(5000, 'z') : QByteArray()));
        peer->send(block);
    }
    QTRY_VERIFY(download->isCompleted());
    QCOMPARE(download->sizeTransfered(), size);
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), content);
    _traffic->stateWriter()->flush();
    QVERIFY(!QFile::exists(target + KTrafficDownloadFile::PARTIAL_SUFFIX));
    QVERIFY(!QFile::exists(target + KTrafficDownloadFile::STATE_SUFFIX));
    QCOMPARE(download->dataFile(), target);

    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer->takeSent(sent));
    QList<quint16> types;
    for (const auto& message : sent)
        types << typeOf(message);
    QCOMPARE(types, (QList<quint16>{TRAFFICMSG_REQUESTOBJECT, TRAFFICMSG_NEEDDATABLOCK, TRAFFICMSG_COMPLETED}));
    QVERIFY(_traffic->downloadedTotal() >= 19);
}

// A small file that arrives whole in its first block: its state file, written when the download
// was made (a crash before the end asks for the file again from zero), is not written again on the
// way, whatever the states the download goes through, and is gone once the file is complete.
void tst_KTrafficDownloadFile::smallFileWritesNoStateOnItsWay()
{
    testsupport::PeerComputer* peer = attachPeer(_bob);
    QVERIFY(peer);
    const QString target = _disk.filePath(QStringLiteral("small.bin"));
    const QString statePath = target + KTrafficDownloadFile::STATE_SUFFIX;
    constexpr qint64 size = 5000;
    const QByteArray content = pattern(size);
    KTrafficDownloadFile* download = newDownload(size, target);
    QTRY_VERIFY(QFile::exists(statePath));
    const auto recorded = writingOf(statePath);
    KTrafficDownloadSource* source = startAccepted(peer, download);
    QVERIFY(source);
    // Whatever the state changes asked for has been done by the time the data request is out.
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer->takeSent(sent));
    QVERIFY(!sent.isEmpty() && requestedOffset(sent.last()) == 0);
    _traffic->stateWriter()->flush();
    QCOMPARE(writingOf(statePath), recorded);
    auto* block = new KCnxMsgOut;
    *block << TRAFFICMSG_DATABLOCK << qint32(source->id()) << qint64(0) << content;
    peer->send(block);
    QTRY_VERIFY(download->isCompleted());
    _traffic->stateWriter()->flush();
    QVERIFY(!QFile::exists(statePath));
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), content);
}

// When the link to a computer changes, blocks sent on the new link overtake those still on the old
// one. The source asks for the missing block at once, not after the block timer, and only once
// however many blocks overtook it.
void tst_KTrafficDownloadFile::overtakenBlocksAreAskedForAgain()
{
    testsupport::PeerComputer* peer = attachPeer(_bob);
    QVERIFY(peer);
    const QString target = _disk.filePath(QStringLiteral("clip.avi"));
    constexpr qint64 size = 4 * 8192;
    const QByteArray content = pattern(size);
    KTrafficDownloadFile* download = newDownload(size, target);
    KTrafficDownloadSource* source = startAccepted(peer, download);
    QVERIFY(source);
    const auto sendBlocks = [&](const QList<qint64>& offsets) {
        for (qint64 offset : offsets) {
            auto* block = new KCnxMsgOut;
            *block << TRAFFICMSG_DATABLOCK << qint32(source->id()) << offset << content.mid(int(offset), 8192);
            peer->send(block);
        }
    };
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer->takeSent(sent));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(requestedOffset(sent.last()), 0);

    sendBlocks({0, 2 * 8192, 3 * 8192});
    QVERIFY(peer->waitForSent()); // well before the block timer
    QVERIFY(peer->takeSent(sent));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(requestedOffset(sent.first()), 8192);

    // The overtaken block arrives after all, then the stream asked for again.
    sendBlocks({8192, 2 * 8192, 3 * 8192});
    QTRY_VERIFY(download->isCompleted());
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), content);
    QCOMPARE(source->sizeTransfered(), size);
    QVERIFY(peer->takeSent(sent));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(typeOf(sent.first()), quint16(TRAFFICMSG_COMPLETED));
}

// The request went with a link that was being replaced (the computer's state stayed connected,
// so nothing told the source) and no answer ever comes. It is made again over the link up now,
// under a new id of the source, so that an answer to the old one never reaches it.
void tst_KTrafficDownloadFile::requestLostWithItsLinkIsMadeAgain()
{
    testsupport::PeerComputer* peer = attachPeer(_bob);
    QVERIFY(peer);
    KTrafficDownloadFile* download = newDownload(8192, _disk.filePath(QStringLiteral("clip.avi")));
    KTrafficDownloadSource* source = download->sources().first();
    download->tryQueue();
    _traffic->startNextQueuedItem();
    QCOMPARE(source->state(), int(TRAFFICSTATE_REQUEST));
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer->takeSent(sent));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(typeOf(sent.first()), quint16(TRAFFICMSG_REQUESTOBJECT));
    // Lost: nothing answers it.
    const int lostId = source->id();
    QVERIFY(QTest::qWaitFor([&] { return peer->takeSent(sent) && !sent.isEmpty(); },
                            KTrafficDownloadSource::BLOCK_TIMEOUT_MS * 2));
    QCOMPARE(typeOf(sent.first()), quint16(TRAFFICMSG_REQUESTOBJECT));
    QCOMPARE(source->state(), int(TRAFFICSTATE_REQUEST));
    QVERIFY(source->id() != lostId);
    // The old request's answer comes after all and finds nobody; the new one's starts the download.
    auto* late = new KCnxMsgOut;
    *late << TRAFFICMSG_REQUESTOBJECTOK << qint32(lostId) << qint32(76) << qint64(8192) << DATE;
    peer->send(late);
    auto* accepted = new KCnxMsgOut;
    *accepted << TRAFFICMSG_REQUESTOBJECTOK << qint32(source->id()) << qint32(77) << qint64(8192) << DATE;
    peer->send(accepted);
    QTRY_COMPARE(source->state(), int(TRAFFICSTATE_DOWNLOAD));
    QCOMPARE(source->remoteId(), 77);
}

// Only the computer a source talks to reaches it: the same blocks from carol's computer, naming
// the source's id, change nothing.
void tst_KTrafficDownloadFile::answersFromAnotherComputerAreDropped()
{
    testsupport::PeerComputer* peer = attachPeer(_carol);
    QVERIFY(peer);
    KTrafficDownloadFile* download = newDownload(100, _disk.filePath(QStringLiteral("a.bin")));
    KTrafficDownloadSource* source = download->sources().first();
    source->setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    auto* accepted = new KCnxMsgOut;
    *accepted << TRAFFICMSG_REQUESTOBJECTOK << qint32(source->id()) << qint32(77) << qint64(100) << DATE;
    peer->send(accepted);
    QVERIFY(peer->waitForSent());
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer->takeSent(sent));
    QCOMPARE(sent.size(), 1); // the stranger learns that it names no item of its own
    QCOMPARE(typeOf(sent.first()), quint16(TRAFFICMSG_ERROR));
    QCOMPARE(source->state(), int(TRAFFICSTATE_REQUEST));
    QCOMPARE(source->remoteId(), 0);
}

// Carol and erin, found by the file's CRC, bring every byte while bob, whom the download was asked
// of, is away: each is told at once that the file is complete, and no further source is searched
// for. Bob's samples then show that erin sent other bytes: she is told that her file is not the
// one, as she would have been while sending. Carol's sample matched, but it read only a part of her
// bytes, and she answered the same search as erin: every byte of both is missing again, to come
// from bob alone; carol is not asked again, nor told anything more.
void tst_KTrafficDownloadFile::furtherSourcesAreLetGoOnceEveryByteIsHere()
{
    testsupport::PeerComputer carols;
    testsupport::PeerComputer erins;
    QVERIFY(carols.attach(computerOf(_carol)));
    QVERIFY(erins.attach(computerOf(_erin)));
    constexpr qint64 size = 4 * 8192;
    constexpr qint64 half = size / 2;
    const QByteArray content = pattern(size);
    KTrafficDownloadFile* download = newDownload(size, _disk.filePath(QStringLiteral("clip.avi")));
    download->setCrc(0x1234);
    QMap<KUserAccepted*, KTrafficDownloadSource*> further;
    for (KUserAccepted* contact : {_carol, _erin}) {
        const QString path = QStringLiteral("\\\\%1\\x\\clip.avi").arg(contact->name());
        auto* source = new KTrafficDownloadSource(KSharePath(path, true), computerOf(contact), DATE, QString(), download);
        download->addSource(source);
        // As after the uploader's acceptance.
        source->setRemoteId(70 + contact->id());
        source->setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
        further.insert(contact, source);
    }
    KTrafficDownloadSource* carol = further.value(_carol);
    KTrafficDownloadSource* erin = further.value(_erin);
    const auto sentTo = [](testsupport::PeerComputer& computer) {
        QList<std::shared_ptr<KCnxMsgIn>> sent;
        QList<QPair<quint16, qint32>> typesAndIds;
        if (computer.takeSent(sent)) {
            for (const std::shared_ptr<KCnxMsgIn>& message : std::as_const(sent)) {
                quint16 type = 0;
                qint32 id = -1;
                *message >> type >> id;
                typesAndIds.append({type, id});
            }
        }
        return typesAndIds;
    };

    download->writeData(0, content.left(half), carol);
    QCOMPARE(carol->state(), int(TRAFFICSTATE_DOWNLOAD));
    QByteArray forged = content.mid(half);
    forged.fill('f');
    download->writeData(half, forged, erin);
    QVERIFY(!download->isCompleted());
    QCOMPARE(carol->state(), int(TRAFFICSTATE_COMPLETED));
    QCOMPARE(erin->state(), int(TRAFFICSTATE_COMPLETED));
    QCOMPARE(download->stateString(), download->sources().first()->stateString());
    QCOMPARE(sentTo(carols), (QList<QPair<quint16, qint32>>{{TRAFFICMSG_COMPLETED, 70 + _carol->id()}}));
    QCOMPARE(sentTo(erins), (QList<QPair<quint16, qint32>>{{TRAFFICMSG_COMPLETED, 70 + _erin->id()}}));
    download->scheduleSearchCrcInAll();
    QVERIFY(!_traffic->needSearchCrcItems().contains(download));

    const QList<qint64> samples = download->askSamples();
    QCOMPARE(samples.size(), 2);
    // Carol's first, then erin's.
    for (qint64 offset : samples)
        download->sampleRead(offset, content.mid(offset, 8192));
    QVERIFY(erin->isDropped());
    QCOMPARE(erin->stateString(), QStringLiteral("Aborted (File modified)"));
    QList<std::shared_ptr<KCnxMsgIn>> toErin;
    QVERIFY(erins.takeSent(toErin));
    QCOMPARE(toErin.size(), 1);
    quint16 type = 0;
    qint32 uploader = 0;
    qint32 error = 0;
    *toErin.first() >> type >> uploader >> error;
    QCOMPARE(type, quint16(TRAFFICMSG_ERROR));
    QCOMPARE(uploader, 70 + _erin->id());
    QCOMPARE(error, TRAFFICERROR_FILEMODIFIED);
    QCOMPARE(download->sizeTransfered(), 0);
    QVERIFY(download->blocks()->blocks().isEmpty());
    QVERIFY(carol->isDropped());
    QCOMPARE(carol->state(), int(TRAFFICSTATE_COMPLETED));
    _traffic->startNextQueuedItem();
    QCOMPARE(carol->state(), int(TRAFFICSTATE_COMPLETED));
    QVERIFY(sentTo(carols).isEmpty());
    download->scheduleSearchCrcInAll();
    QVERIFY(!_traffic->needSearchCrcItems().contains(download));
}

// What the state file records is what the partial file holds; restored, the download knows it.
void tst_KTrafficDownloadFile::stateFileRestores()
{
    const QString target = _disk.filePath(QStringLiteral("clip.avi"));
    KTrafficDownloadFile* download = newDownload(30000, target);
    download->setCrc(0xCAFE);
    KTrafficDownloadSource* source = download->sources().first();
    source->setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    download->writeData(8192, pattern(8192));
    download->writeState();
    _traffic->stateWriter()->flush();
    QFile file(download->statePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    KTrafficStateFile state;
    QVERIFY(state.read(&file));
    QCOMPARE(state.ranges, (Ranges{{8192, 16384}}));
    QCOMPARE(state.size, 30000);
    QCOMPARE(state.crc, 0xCAFEu);
    QCOMPARE(state.date, DATE);
    QVERIFY(state.password.isEmpty());
    QCOMPARE(QFileInfo(target + KTrafficDownloadFile::PARTIAL_SUFFIX).size(), 16384);
    download->raiseError(TRAFFICERROR_PAUSED);
    download->writeState();

    _traffic->deleteTrafficItem(download);
    _traffic->stateWriter()->flush();
    _traffic->downloadItemFromStateFile(target + KTrafficDownloadFile::STATE_SUFFIX);
    KTrafficDownloadFile* restored = _traffic->downloadFromStatePath(target + KTrafficDownloadFile::STATE_SUFFIX);
    QVERIFY(restored);
    QCOMPARE(restored->sizeTransfered(), 8192);
    QCOMPARE(restored->crc(), 0xCAFEu);
    QCOMPARE(restored->sharePath().toLocalPath(), QStringLiteral("\\\\bob\\%1\\films\\clip.avi").arg(BOB_ID));
    QCOMPARE(restored->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(restored->error(), int(TRAFFICERROR_PAUSED));
    // The same file again makes no second download.
    _traffic->downloadItemFromStateFile(target + KTrafficDownloadFile::STATE_SUFFIX);
    QCOMPARE(_traffic->items().size(), 2);
}

void tst_KTrafficDownloadFile::restoreWithoutPartialStartsOver()
{
    const QString target = _disk.filePath(QStringLiteral("gone.bin"));
    QFile file(target + KTrafficDownloadFile::STATE_SUFFIX);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    out << qint32(1) << QStringLiteral("\\\\bob\\%1\\films\\gone.bin").arg(BOB_ID) << qint64(5000) << DATE << qint32(0)
        << QString() << false << Ranges{{0, 4096}} << qint32(KTrafficStateFile::MARK);
    file.close();
    _traffic->downloadItemFromStateFile(file.fileName());
    KTrafficDownloadFile* restored = _traffic->downloadFromStatePath(file.fileName());
    QVERIFY(restored);
    QCOMPARE(restored->sizeTransfered(), 0);
}

void tst_KTrafficDownloadFile::legacyStateFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qint64>("filetime");
    QTest::addColumn<QString>("readPath");
    QTest::addColumn<QDateTime>("date");
    const qint64 epoch = 116444736000000000LL;
    QTest::newRow("the Unix epoch") << QByteArray("\\\\bob\\films\\a.bin") << epoch
                                    << QStringLiteral("\\\\bob\\films\\a.bin")
                                    << QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    QTest::newRow("a path without its NUL") << QByteArray(512, 'p') << epoch + 10000000LL * 86400
                                            << QString(512, u'p') << QDateTime::fromSecsSinceEpoch(86400, Qt::UTC);
}

// The older fixed record: little-endian numbers, Latin-1 texts ending at a NUL or the field's end,
// FILETIME dates, the ranges counted before them.
void tst_KTrafficDownloadFile::legacyStateFile()
{
    QFETCH(QByteArray, path);
    QFETCH(qint64, filetime);
    QFETCH(QString, readPath);
    QFETCH(QDateTime, date);
    QByteArray bytes(4 + 572, '\0');
    bytes[0] = 0x40;
    bytes[1] = 0x02;
    bytes.replace(4, int(path.size()), path);
    qToLittleEndian<qint64>(3000, bytes.data() + 4 + 512);
    qToLittleEndian<qint64>(filetime, bytes.data() + 4 + 520);
    qToLittleEndian<qint32>(0x1234, bytes.data() + 4 + 528);
    bytes.replace(4 + 532, 6, "secret");
    qToLittleEndian<qint32>(1, bytes.data() + 4 + 564);
    qToLittleEndian<qint32>(KTrafficStateFile::MARK, bytes.data() + 4 + 568);
    QByteArray ranges(4 + 16, '\0');
    qToLittleEndian<qint32>(1, ranges.data());
    qToLittleEndian<qint64>(100, ranges.data() + 4);
    qToLittleEndian<qint64>(900, ranges.data() + 12);
    QBuffer buffer;
    buffer.setData(bytes + ranges);
    buffer.open(QIODevice::ReadOnly);
    KTrafficStateFile state;
    QVERIFY(state.read(&buffer));
    QCOMPARE(state.path, readPath);
    QCOMPARE(state.size, 3000);
    QCOMPARE(state.date, date);
    QCOMPARE(state.crc, 0x1234u);
    QCOMPARE(state.password, QStringLiteral("secret"));
    QVERIFY(state.paused);
    QCOMPARE(state.ranges, (Ranges{{100, 900}}));
}

// A password found in an older state file goes to the credential store, and the file is written
// again at once without it.
void tst_KTrafficDownloadFile::passwordMovesToTheCredentialStore()
{
    MemoryCredentialStore store;
    utils::CredentialStore::setBackend(&store);
    const QString target = _disk.filePath(QStringLiteral("old.bin"));
    const QString statePath = target + KTrafficDownloadFile::STATE_SUFFIX;
    QFile file(statePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    out << qint32(1) << QStringLiteral("\\\\bob\\%1\\films\\old.bin").arg(BOB_ID) << qint64(5000) << DATE << qint32(0)
        << QStringLiteral("folder-pw") << false << Ranges{} << qint32(KTrafficStateFile::MARK);
    file.close();
    _traffic->downloadItemFromStateFile(statePath);
    KTrafficDownloadFile* restored = _traffic->downloadFromStatePath(statePath);
    QVERIFY(restored);
    QCOMPARE(restored->password(), QStringLiteral("folder-pw"));
    QTRY_COMPARE(store.secret(QDir::toNativeSeparators(statePath)), QStringLiteral("folder-pw"));
    // State files are written by their own thread: the file without the password comes soon after.
    const auto storedPassword = [&file] {
        KTrafficStateFile state;
        const bool read = file.open(QIODevice::ReadOnly) && state.read(&file);
        file.close();
        return read ? state.password : QStringLiteral("unreadable");
    };
    QTRY_COMPARE(storedPassword(), QString());
    utils::CredentialStore::setBackend(nullptr);
}

void tst_KTrafficDownloadFile::openingAProgramShowsItsFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::newRow("a text") << QStringLiteral("notes.txt") << QByteArray("hello") << false;
    QTest::newRow("a shell script") << QStringLiteral("run.sh") << QByteArray("#!/bin/sh\necho hi\n") << true;
    QTest::newRow("a launcher") << QStringLiteral("app.desktop") << QByteArray("[Desktop Entry]\nType=Application\n") << true;
}

// A downloaded program or launcher is never started by the open action: its folder opens.
void tst_KTrafficDownloadFile::openingAProgramShowsItsFolder()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    const QString target = _disk.filePath(name);
    KTrafficDownloadFile* download = newDownload(content.size(), target);
    KTrafficDownloadSource* source = download->sources().first();
    source->setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    download->writeData(0, content);
    QVERIFY(download->isCompleted());
    QVERIFY(!(QFile::permissions(target) & QFileDevice::ExeUser));
    OpenedUrls opened;
    QVERIFY(download->doAction(ITEMACTION_OPEN, nullptr));
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder ? _disk.path() : target)});
}

QUILLMESH_TEST_MAIN(tst_KTrafficDownloadFile)
#include "tst_KTrafficDownloadFile.moc"
