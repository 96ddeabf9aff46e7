#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "chat/KNetworkCache.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::arrive;

namespace {
using testsupport::encodedImage;
using testsupport::filledImage;

// A 1 x 1 GIF (this Qt cannot write GIFs): its frames, each shown for the delay in 1/100 s (none
// without a delay).
QByteArray gif(int frames, int delay)
{
    const QByteArray control
        = delay ? QByteArray::fromHex("21F90400") + char(delay) + QByteArray::fromHex("000000") : QByteArray();
    const QByteArray frame = control + QByteArray::fromHex("2C000000000100010000" "0202440100");
    return QByteArray::fromHex("474946383961" "01000100800000" "000000FFFFFF") + frame.repeated(frames)
        + QByteArray::fromHex("3B");
}

// Reads a cache message as the far end of a link receives it.
struct CacheMessage {
    quint16 type = 0;
    QString name;
    qint32 total = -1;
    qint32 offset = -1;
    QByteArray chunk;
};

CacheMessage read(KCnxMsgIn& message, KUserConnection* from)
{
    CacheMessage m;
    message.setConnection(from);
    qint16 type = 0;
    message >> type >> m.name;
    m.type = quint16(type);
    if (m.type == CACHEMSG_RESSOURCEDATA)
        message >> m.total >> m.offset >> m.chunk;
    else if (m.type == CACHEMSG_REQUESTRESSOURCE)
        message >> m.offset;
    return m;
}
} // namespace

// The chat picture cache: making resources, serving mine in chunks over a real link, fetching
// others' and resuming after a reconnection, and refusing names that are not resource names.
class tst_KNetworkCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { _session.reset(); }

    void createRessource_data();
    void createRessource();
    void servesMineInChunks();
    void disconnectionDropsWhatIsServed();
    void refusesOtherNames_data();
    void refusesOtherNames();
    void fetchesAndResumes();
    void errorEndsFetch();
    void servesOnlyItsRecipients();
    void takesOnlyWhatItAskedFor_data();
    void takesOnlyWhatItAskedFor();

private:
    KNetworkCache* cache() const { return App->network->networkCache(); }
    QString mine(int number) const
    {
        return QStringLiteral("/ressources/stil_%1_3_%2.png").arg(App->installId).arg(number);
    }
    // My picture went to a contact in a message.
    void sentTo(const QString& name, KUserAccepted* contact)
    {
        cache()->addRecipients(QStringLiteral("<img src=\"%1\" />").arg(name), {contact});
    }
    // A message from bob's computer, through bob.
    void fromBob(const KCnxMsgOut& out, int computer = 0)
    {
        const testsupport::Arrived in = arrive(out, _session->computer(_session->bob, computer));
        QVERIFY(_session->bob->msgEvent(in.type, in.message.get(), nullptr));
    }
    QList<CacheMessage> received(testsupport::LinkAcceptor* far) const
    {
        QList<CacheMessage> list;
        for (const QSharedPointer<KCnxMsgIn>& message : far->messages) {
            KCnxMsgIn copy(*message);
            list << read(copy, _session->computer(_session->bob, 0));
        }
        return list;
    }

    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_KNetworkCache::init()
{
    App->network->enterAccount(3);
    App->network->GetSettings()->remove(QStringLiteral("NetworkCache_NextRessourceId"));
    _session = std::make_unique<testsupport::ChatSession>();
    QVERIFY(QDir(App->network->dataPath() + QStringLiteral("/ressources")).exists());
}

void tst_KNetworkCache::createRessource_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("bytesKept");
    QTest::newRow("large JPEG reduced") << encodedImage(filledImage(1000, 500), "JPG") << "stil" << "png" << QSize(256, 128) << false;
    QTest::newRow("tall picture reduced by height") << encodedImage(filledImage(100, 400), "PNG") << "stil" << "png" << QSize(64, 256) << false;
    QTest::newRow("small picture kept at its size") << encodedImage(filledImage(200, 100), "BMP") << "stil" << "png" << QSize(200, 100) << false;
    QTest::newRow("GIF of one frame") << gif(1, 0) << "stil" << "png" << QSize(1, 1) << false;
    QTest::newRow("animated GIF kept") << gif(2, 10) << "anim" << "gif" << QSize(1, 1) << true;
    QTest::newRow("not a picture") << QByteArray("just text") << "" << "" << QSize() << false;
}

void tst_KNetworkCache::createRessource()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(bool, bytesKept);
    QSignalSpy modified(cache(), &KNetworkCache::ressourceModified);
    QSize made;
    const QString name = cache()->createRessourceData(bytes, &made);
    QSettings* settings = App->network->GetSettings();
    if (kind.isEmpty()) {
        QVERIFY(name.isEmpty());
        QVERIFY(!settings->contains(QStringLiteral("NetworkCache_NextRessourceId")));
        return;
    }
    QCOMPARE(name, QStringLiteral("/ressources/%1_%2_3_1.%3").arg(kind).arg(App->installId).arg(format));
    QCOMPARE(settings->value(QStringLiteral("NetworkCache_NextRessourceId")).toInt(), 2);
    QCOMPARE(made, size);
    QCOMPARE(modified.size(), 1);
    QFile file(App->network->dataPath() + name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QCOMPARE(stored, cache()->ressourceData(name));
    QCOMPARE(stored == bytes, bytesKept);
    QCOMPARE(QImage::fromData(stored).size(), size);
    QCOMPARE(KNetworkCache::isImageAnimated(name), kind == QLatin1String("anim"));
    QCOMPARE(KNetworkCache::userFromRessourceName(name), _session->me);
}

// 5000 bytes go to bob in chunks of 2048, 2048 and 904, one per write-ready signal of the link;
// two requests are served one after the other.
void tst_KNetworkCache::servesMineInChunks()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    cache()->setRessourceData(mine(9), data);
    cache()->setRessourceData(mine(10), "tiny");
    sentTo(mine(9), _session->bob);
    sentTo(mine(10), _session->bob);
    KCnxMsgOut first;
    first << CACHEMSG_REQUESTRESSOURCE << mine(9) << qint32(0);
    KCnxMsgOut second;
    second << CACHEMSG_REQUESTRESSOURCE << mine(10) << qint32(0);
    fromBob(first);
    fromBob(second);
    QTRY_COMPARE(far->messages.size(), 4);
    const QList<CacheMessage> got = received(far);
    QByteArray joined;
    QList<qint32> offsets;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(got.at(i).type, quint16(CACHEMSG_RESSOURCEDATA));
        QCOMPARE(got.at(i).name, mine(9));
        QCOMPARE(got.at(i).total, 5000);
        offsets << got.at(i).offset;
        joined += got.at(i).chunk;
    }
    QCOMPARE(offsets, (QList<qint32>{0, 2048, 4096}));
    QCOMPARE(got.at(2).chunk.size(), 904);
    QCOMPARE(joined, data);
    QCOMPARE(got.at(3).name, mine(10));
    QCOMPARE(got.at(3).chunk, QByteArray("tiny"));
    QVERIFY(cache()->ressourcesSet(12)->_requestedRessources.isEmpty());
}

void tst_KNetworkCache::disconnectionDropsWhatIsServed()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    cache()->setRessourceData(mine(11), QByteArray(5000, 'x'));
    sentTo(mine(11), _session->bob);
    KCnxMsgOut request;
    request << CACHEMSG_REQUESTRESSOURCE << mine(11) << qint32(0);
    fromBob(request);
    QCOMPARE(cache()->ressourcesSet(12)->_requestedRessources, QStringList{mine(11)});
    _session->disconnect(_session->bob, 0);
    QVERIFY(cache()->ressourcesSet(12)->_requestedRessources.isEmpty());
    QVERIFY(cache()->ressourcesSet(12)->_sendOffsets.isEmpty());
    // The first chunk left before the link went down, if it had the time; no other follows.
    QTest::qWait(100);
    QVERIFY(far->messages.size() <= 1);
}

void tst_KNetworkCache::refusesOtherNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ownedByNobody"); // looking it up asks nobody
    const QString install = QString::number(App->installId);
    QTest::newRow("parent-folder step") << "/ressources/stil_" + install + "_3_1.png/../../../escape" << true;
    QTest::newRow("dots in the format") << "/ressources/stil_" + install + "_3_1.../x" << true;
    QTest::newRow("another installation") << QStringLiteral("/ressources/stil_%1_3_1.png").arg(App->installId + 1) << true;
    QTest::newRow("a contact's picture") << "/ressources/stil_" + install + "_12_1.png" << false;
    QTest::newRow("a contact's picture and a line feed") << "/ressources/stil_" + install + "_12_1.png\n" << true;
    QTest::newRow("other kind") << "/ressources/move_" + install + "_3_1.png" << true;
    QTest::newRow("empty") << "" << true;
}

// Such requests get an error answer, and no file outside the cache folder is read or written.
void tst_KNetworkCache::refusesOtherNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ownedByNobody);
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    KCnxMsgOut request;
    request << CACHEMSG_REQUESTRESSOURCE << name << qint32(0);
    fromBob(request);
    QTRY_COMPARE(far->messages.size(), 1);
    const CacheMessage answer = received(far).first();
    QCOMPARE(answer.type, quint16(CACHEMSG_RESSOURCEERROR));
    QCOMPARE(answer.name, name);
    QVERIFY(!QFile::exists(App->network->dataPath() + QStringLiteral("/escape")));
    QCOMPARE(cache()->ressourceData(name), QByteArray());
    QCOMPARE(cache()->isRequestingRessource(name), !ownedByNobody);
}

// Bob's picture is asked for once; 2048 bytes arrive, the link drops, and after reconnecting the
// request resumes at 2048. A chunk out of order or from someone else is dropped.
void tst_KNetworkCache::fetchesAndResumes()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    const QString name = QStringLiteral("/ressources/anim_77_12_5.gif");
    QCOMPARE(cache()->ressourceData(name), QByteArray());
    QCOMPARE(cache()->ressourceData(name), QByteArray());
    QVERIFY(cache()->isRequestingRessource(name));
    QTRY_COMPARE(far->messages.size(), 1);
    QCOMPARE(received(far).first().type, quint16(CACHEMSG_REQUESTRESSOURCE));
    QCOMPARE(received(far).first().offset, 0);

    const QByteArray data = QByteArray(5000, 'g');
    auto chunk = [&](qint32 offset) {
        KCnxMsgOut out;
        out << CACHEMSG_RESSOURCEDATA << name << qint32(5000) << offset << data.mid(offset, 2048);
        return out;
    };
    fromBob(chunk(0));
    fromBob(chunk(4096)); // out of order
    const testsupport::Arrived fromCarol = arrive(chunk(2048), _session->computer(_session->carol, 0));
    _session->carol->msgEvent(fromCarol.type, fromCarol.message.get(), nullptr);
    QCOMPARE(cache()->ressourcesSet(12)->_receivedRessources.value(name).size(), 2048);

    QSignalSpy modified(cache(), &KNetworkCache::ressourceModified);
    _session->disconnect(_session->bob, 0);
    testsupport::LinkAcceptor* again = _session->link(_session->bob, 0);
    QVERIFY(again);
    QTRY_COMPARE(again->messages.size(), 1);
    QCOMPARE(received(again).first().offset, 2048);
    fromBob(chunk(2048));
    fromBob(chunk(4096));
    QCOMPARE(modified.size(), 1);
    QCOMPARE(cache()->ressourceData(name), data);
    QVERIFY(!cache()->isRequestingRessource(name));
    QFile file(App->network->dataPath() + name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), data);
}

void tst_KNetworkCache::errorEndsFetch()
{
    const QString name = QStringLiteral("/ressources/stil_77_12_6.png");
    cache()->ressourceData(name);
    QVERIFY(cache()->isRequestingRessource(name));
    QSignalSpy modified(cache(), &KNetworkCache::ressourceModified);
    KCnxMsgOut error;
    error << CACHEMSG_RESSOURCEERROR << name;
    fromBob(error);
    QCOMPARE(modified.size(), 1);
    QVERIFY(!cache()->isRequestingRessource(name));
    QCOMPARE(cache()->ressourceData(name), QByteArray());
    fromBob(error);
    QCOMPARE(modified.size(), 1);
}

// A picture of mine goes to the contacts it was sent to, also after a restart, and to no one
// else, however well the name is guessed.
void tst_KNetworkCache::servesOnlyItsRecipients()
{
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    testsupport::LinkAcceptor* carol = _session->link(_session->carol, 0);
    QVERIFY(bob && carol);
    cache()->setRessourceData(mine(20), "for bob only");
    sentTo(mine(20), _session->bob);
    KCnxMsgOut request;
    request << CACHEMSG_REQUESTRESSOURCE << mine(20) << qint32(0);
    const testsupport::Arrived fromCarol = arrive(request, _session->computer(_session->carol, 0));
    QVERIFY(_session->carol->msgEvent(fromCarol.type, fromCarol.message.get(), nullptr));
    fromBob(request);
    QTRY_COMPARE(carol->messages.size(), 1);
    QTRY_COMPARE(bob->messages.size(), 1);
    KCnxMsgIn toCarol(*carol->messages.first());
    QCOMPARE(read(toCarol, _session->computer(_session->carol, 0)).type, quint16(CACHEMSG_RESSOURCEERROR));
    QCOMPARE(received(bob).first().chunk, QByteArray("for bob only"));

    KNetworkCache restarted(App->network);
    QVERIFY(restarted.maySend(mine(20), _session->bob));
    QVERIFY(!restarted.maySend(mine(20), _session->carol));
    QVERIFY(!restarted.maySend(mine(21), _session->bob));
}

// Data for a picture I did not ask for, or announcing more than a picture may be, is not kept:
// neither in memory nor on disk.
void tst_KNetworkCache::takesOnlyWhatItAskedFor_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<qint32>("total");
    QTest::addColumn<bool>("failed"); // the fetch ends with an empty picture
    QTest::newRow("not asked for, whole") << false << qint32(2048) << false;
    QTest::newRow("not asked for, first of many") << false << qint32(2000000000) << false;
    QTest::newRow("asked for, too large") << true << qint32(KNetworkCache::MAX_RESSOURCE_SIZE + 1) << true;
    QTest::newRow("asked for, negative size") << true << qint32(-1) << true;
}

void tst_KNetworkCache::takesOnlyWhatItAskedFor()
{
    QFETCH(bool, asked);
    QFETCH(qint32, total);
    QFETCH(bool, failed);
    const QString name = QStringLiteral("/ressources/stil_77_12_30.png");
    // Something is fetched from bob in any case.
    cache()->requestRessource(asked ? name : QStringLiteral("/ressources/stil_77_12_31.png"), _session->bob);
    QSignalSpy modified(cache(), &KNetworkCache::ressourceModified);
    KCnxMsgOut chunk;
    chunk << CACHEMSG_RESSOURCEDATA << name << total << qint32(0) << QByteArray(2048, 'z');
    fromBob(chunk);
    QVERIFY(!cache()->isRequestingRessource(name));
    QCOMPARE(modified.size(), failed ? 1 : 0);
    QFile file(App->network->dataPath() + name);
    QVERIFY(!file.exists() || file.size() == 0);
    QVERIFY(!cache()->ressourcesSet(12)->_receivedRessources.contains(name));
}

QUILLMESH_TEST_MAIN(tst_KNetworkCache)
#include "tst_KNetworkCache.moc"
