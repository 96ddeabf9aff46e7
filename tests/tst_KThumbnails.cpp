/*
 * Creates KThumbnail objects and feeds thumbnail messages to a contact, then watches states,
 * images and the messages that leave on the link. Constructing a KThumbnail is what starts the
 * work: a local picture joins the queue, while a contact's picture is requested from that
 * contact's computer. Results come later, so the tests run the event loop until a state or an
 * answer appears. Each test gets a new chat session and a temporary disk with two shares,
 * "photos", which Bob may see, and "private", which he may not; cleanup() takes them down in a
 * fixed order.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KThumbnail.h"
#include "KThumbnails.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::SentMessage;

using testsupport::encodedImage;
using testsupport::filledImage;

// The thumbnail manager: the queue that makes my thumbnails one at a time, the requests of
// contacts' computers served against my shares, and the pictures and refusals they send back, read
// at the other end of real loopback links.
class tst_KThumbnails : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void queueMakesNewestFirst();
    void deletedQueuedThumbnailIsNeverMade();
    void deletingTheRunningOneDoesNotStall();
    void pipeNeverBlocksTheQueue();
    void requests_data();
    void requests();
    void requestWhileMakingIsAnsweredOnce();
    void contactThumbnailIsAskedWhenConnected();
    void answers_data();
    void answers();

private:
    QString picture(const QString& name, const QImage& image);
    static bool scanned(KSharedFolderMe* folder, const QString& name);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    // Both folders are set anew by each init() and are not deleted here.
    KSharedFolderMe* _photos = nullptr;
    KSharedFolderMe* _private = nullptr;
    // The pipe that a test made, or empty when there is no reader to release.
    QString _pipe;
    // A member and not a local of its test: a failed check leaves the test function at once, and a
    // local would then be destroyed before cleanup() had released the pipe's reader.
    std::unique_ptr<KThumbnail> _stuck;
};

// A failed check in here keeps the test function itself from running, so the tests can use both
// folders without testing them again.
void tst_KThumbnails::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    // The directories are made before they are shared, as the shares scan them.
    QDir(_disk->path()).mkpath(QStringLiteral("photos"));
    QDir(_disk->path()).mkpath(QStringLiteral("private"));
    // Bob is in group 4, which this share names; the private share below names no group, and
    // requests for its files must be refused.
    _photos = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("photos"), _disk->filePath(QStringLiteral("photos")), 1,
                                    QStringLiteral("<group>4</group>")));
    _private = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("private"), _disk->filePath(QStringLiteral("private")), 7));
    QVERIFY(_photos && _private);
}

void tst_KThumbnails::cleanup()
{
    // A reader left waiting on a pipe is let go, so that its thumbnail can go.
    if (!_pipe.isEmpty())
        testsupport::releasePipeReader(std::exchange(_pipe, QString()));
    _stuck.reset();
    _session.reset();
    // Removed once the session that used it is gone, then made again empty, so the next test finds
    // the folder but nothing from this one.
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// The folder's scan lists the file with its size on disk: no later rescan tells contacts anything.
bool tst_KThumbnails::scanned(KSharedFolderMe* folder, const QString& name)
{
    const QString path = folder->source() + u'/' + name;
    // Waits until the item is listed, its size matches the disk and no scan is running. The item
    // is looked up afresh on each try, since it is null until listed. When the default wait runs
    // out the result is false, which the callers check.
    return QTest::qWaitFor([&] {
        const KSharedItem* node = folder->searchChild(name);
        return node && node->size() == QFileInfo(path).size() && !folder->isUpdateRunning();
    });
}

// Saves the image under the temporary disk and returns its full path. The name is relative to the
// disk, so "photos/cat.png" lands inside a share and "a.png" outside both. The suffix picks the
// file format.
QString tst_KThumbnails::picture(const QString& name, const QImage& image)
{
    const QString path = _disk->filePath(name);
    image.save(path);
    return path;
}

// The first starts at once, being alone; of the two that waited, the newest is made first.
void tst_KThumbnails::queueMakesNewestFirst()
{
    QStringList made;
    std::vector<std::unique_ptr<KThumbnail>> thumbnails;
    for (const char* name : {"first.png", "second.png", "third.png"}) {
        thumbnails.push_back(std::make_unique<KThumbnail>(THUMBNAILBORDER_FRAMED,
                                                          picture(QLatin1String(name), filledImage(20, 20)), QString()));
        // The first picture is already under way when this connection is made, so its end must be
        // reported later, from the event loop, to be counted at all.
        connect(thumbnails.back().get(), &KThumbnail::thumbnailCreated, this,
                [&made, name] { made << QLatin1String(name); });
    }
    QTRY_COMPARE(made.size(), 3);
    // When the first is done, the second and third are both waiting, and the newer one is taken.
    QCOMPARE(made, (QStringList{"first.png", "third.png", "second.png"}));
    for (const auto& thumbnail : thumbnails) {
        QCOMPARE(thumbnail->state(), int(KThumbnail::STATE_READY));
        // The size is that of the original picture.
        QCOMPARE(thumbnail->size(), QSize(20, 20));
    }
}

// A thumbnail deleted while it waits must also leave the queue, or the manager would come to a
// destroyed object once the running one is done.
void tst_KThumbnails::deletedQueuedThumbnailIsNeverMade()
{
    auto running = std::make_unique<KThumbnail>(THUMBNAILBORDER_FRAMED, picture("a.png", filledImage(30, 30)), QString());
    // Waits, because the one above is already being made.
    auto* queued = new KThumbnail(THUMBNAILBORDER_FRAMED, picture("b.png", filledImage(30, 30)), QString());
    QSignalSpy queuedMade(queued, &KThumbnail::thumbnailCreated);
    delete queued;
    QTRY_COMPARE(running->state(), int(KThumbnail::STATE_READY));
    // Nothing is left over in the queue after the only remaining picture was made.
    QVERIFY(!App->network->thumbnails()->isCreating());
    // The manager no longer finds the deleted thumbnail by its path either.
    QCOMPARE(App->network->thumbnails()->thumbnail(_disk->filePath("b.png")), nullptr);
}

// The one being made never reports its end once deleted: the next one is made all the same.
void tst_KThumbnails::deletingTheRunningOneDoesNotStall()
{
    // A large picture, so that it is still being made when it is deleted; the isCreating() check
    // below confirms that work is under way.
    auto* running = new KThumbnail(THUMBNAILBORDER_FRAMED, picture("a.png", filledImage(2000, 2000)), QString());
    auto queued = std::make_unique<KThumbnail>(THUMBNAILBORDER_FRAMED, picture("b.png", filledImage(30, 30)), QString());
    QVERIFY(App->network->thumbnails()->isCreating());
    delete running;
    QTRY_COMPARE(queued->state(), int(KThumbnail::STATE_READY));
    QVERIFY(!App->network->thumbnails()->isCreating());
}

// A picture's name that leads to a pipe (a file replaced since it was listed) is never opened,
// which would wait for a writer for ever: it has no thumbnail, and the next picture is made.
void tst_KThumbnails::pipeNeverBlocksTheQueue()
{
    // Remembered before the pipe is made, so cleanup() can release a reader whichever check fails.
    _pipe = _disk->filePath(QStringLiteral("pipe"));
    // The link ends in .png, so its name looks like a picture although it leads to the pipe.
    QVERIFY(testsupport::makePipeLink(_pipe, _disk->filePath(QStringLiteral("pipe.png"))));
    _stuck = std::make_unique<KThumbnail>(THUMBNAILBORDER_FRAMED, _disk->filePath(QStringLiteral("pipe.png")),
                                          QString());
    // The thumbnail is taken up first; that it cannot be made shows only later.
    QVERIFY(App->network->thumbnails()->isCreating());
    auto next = std::make_unique<KThumbnail>(THUMBNAILBORDER_FRAMED, picture("next.png", filledImage(30, 30)),
                                             QString());
    // The next picture can be finished only if the pipe did not hold up the queue.
    QTRY_COMPARE(next->state(), int(KThumbnail::STATE_READY));
    QCOMPARE(_stuck->state(), int(KThumbnail::STATE_UNAVAILABLE));
}

// Each row gives the path and password of a request and the type of message that must answer it.
void tst_KThumbnails::requests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::addColumn<quint16>("answer");
    // A full path names the user, then the computer, then the folder and file. The second row
    // leaves the computer out and must still be served.
    const QString me = QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5M1\\");
    QTest::newRow("a picture the contact may see") << me + "photos\\cat.png" << QString()
                                                   << quint16(THUMBNAILSMSG_THUMBNAIL);
    QTest::newRow("the same without the computer") << QStringLiteral("\\\\alice\\photos\\cat.png") << QString()
                                                   << quint16(THUMBNAILSMSG_THUMBNAIL);
    QTest::newRow("a folder the contact may not see") << me + "private\\dog.png" << QString()
                                                      << quint16(THUMBNAILSMSG_ERROR);
    QTest::newRow("a file without preview") << me + "photos\\notes.txt" << QString() << quint16(THUMBNAILSMSG_ERROR);
    QTest::newRow("a picture behind a link out of the share")
        << me + "photos\\out.png" << QString() << quint16(THUMBNAILSMSG_ERROR);
    QTest::newRow("an unknown file") << me + "photos\\gone.png" << QString() << quint16(THUMBNAILSMSG_ERROR);
    // Forward slashes are not the form these paths take, so this one is refused without any lookup
    // of a file.
    QTest::newRow("a path that does not parse") << QStringLiteral("//alice/photos/cat.png") << QString()
                                                << quint16(THUMBNAILSMSG_ERROR);
}

// A request is answered with the picture only for a node the contact may see; any refusal names
// the path exactly as the request carried it.
void tst_KThumbnails::requests()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(quint16, answer);
    picture(QStringLiteral("photos/cat.png"), filledImage(200, 100));
    picture(QStringLiteral("private/dog.png"), filledImage(10, 10));
    // The link's target sits at the top of the temporary disk, outside both shared folders.
    QVERIFY(QFile::link(picture(QStringLiteral("outside.png"), filledImage(30, 30)),
                        _disk->filePath(QStringLiteral("photos/out.png"))));
    QFile notes(_disk->filePath(QStringLiteral("photos/notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("notes") == 5);
    notes.close();
    QVERIFY(scanned(_photos, QStringLiteral("cat.png")) && scanned(_photos, QStringLiteral("notes.txt"))
            && scanned(_private, QStringLiteral("dog.png")));
    // The listing that found the notes found the link too, which leads out of the share.
    QVERIFY(!_photos->searchChild(QStringLiteral("out.png")));
    // The far end of the link, where the test reads what was sent to Bob's computer.
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QVERIFY(far);

    const testsupport::Arrived request =
        testsupport::arrive(KCnxMsgOut() << THUMBNAILSMSG_REQUESTTHUMBNAIL << path << password, computer);
    // A refused request also counts as handled: the result is true in each row, and the refusal
    // shows only in the answer.
    QVERIFY(_session->bob->msgEvent(request.type, request.message.get(), computer));
    QList<SentMessage> sent;
    QVERIFY(QTest::qWaitFor([&] {
        // Adds to the list on each try, so messages already read are kept for the count below.
        sent += testsupport::sentTo(far, computer);
        return !sent.isEmpty();
    }));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, answer);
    QString answerPath;
    *sent.first().message >> answerPath;
    if (answer == THUMBNAILSMSG_ERROR) {
        QCOMPARE(answerPath, path);
        return;
    }
    // The answer carries the complete path, with the computer, even when the request left it out.
    QCOMPARE(answerPath, QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5M1\\photos\\cat.png"));
    qint32 status = 0;
    qint32 width = 0;
    qint32 height = 0;
    QByteArray bytes;
    // The fields have to be read in the order they were written; the path was already taken off
    // above.
    QByteArray format;
    *sent.first().message >> status >> width >> height >> bytes >> format;
    QCOMPARE(status, 1);
    // Width and height describe the original picture, while the bytes hold the reduced one. At two
    // to one, 81 pixels of width give a height of 40.5, kept as 40.
    QCOMPARE(QSize(width, height), QSize(200, 100));
    QCOMPARE(format, QByteArray("png"));
    QCOMPARE(QImage::fromData(bytes, "PNG").size(), QSize(81, 40));
}

// Two requests for one file while its picture is being made must share one thumbnail and lead to
// one answer.
void tst_KThumbnails::requestWhileMakingIsAnsweredOnce()
{
    // Large enough that the second request comes in before the picture is done.
    picture(QStringLiteral("photos/cat.png"), filledImage(1500, 1500));
    QVERIFY(scanned(_photos, QStringLiteral("cat.png")));
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QVERIFY(far);
    const QString path = QStringLiteral("\\\\alice\\photos\\cat.png");
    for (int i = 0; i < 2; ++i) {
        const testsupport::Arrived request =
            testsupport::arrive(KCnxMsgOut() << THUMBNAILSMSG_REQUESTTHUMBNAIL << path << QString(), computer);
        _session->bob->msgEvent(request.type, request.message.get(), computer);
    }
    // The requests left the computer out, yet the thumbnail is found under the complete path: that
    // is the form the manager looks it up by.
    KThumbnail* thumbnail = App->network->thumbnails()->thumbnail(
        QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5M1\\photos\\cat.png"));
    QVERIFY(thumbnail);
    QTRY_COMPARE(thumbnail->state(), int(KThumbnail::STATE_READY));
    const QList<SentMessage> sent = testsupport::sentTo(far, computer);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(THUMBNAILSMSG_THUMBNAIL));
}

// A contact's picture is asked for whenever the contact connects; until then it is unavailable.
void tst_KThumbnails::contactThumbnailIsAskedWhenConnected()
{
    KUserConnection* computer = _session->computer(_session->bob, 0);
    const QString text = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1\\films\\poster.png");
    KThumbnail thumbnail(THUMBNAILBORDER_FRAMED, KSharePath(text, computer), QStringLiteral("secret"));
    // Bob's computer is known but has no link yet, so nothing can be asked.
    QCOMPARE(thumbnail.state(), int(KThumbnail::STATE_UNAVAILABLE));
    // Linking the computer is what sends the request; the thumbnail itself is not touched again.
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    QTRY_COMPARE(thumbnail.state(), int(KThumbnail::STATE_REQUESTED));
    const QList<SentMessage> sent = testsupport::sentTo(far, computer);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(THUMBNAILSMSG_REQUESTTHUMBNAIL));
    QString path;
    QString password;
    *sent.first().message >> path >> password;
    // Path and password go out just as they were given to the thumbnail.
    QCOMPARE(path, text);
    QCOMPARE(password, QStringLiteral("secret"));
}

void tst_KThumbnails::answers_data()
{
    const QString key = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1\\films\\poster.png");
    // Writes a picture answer field by field in the order the receiver reads it. The 640 by 320
    // stated here matches none of the images sent, so the expected image sizes must come from the
    // bytes themselves.
    const auto pictureMessage = [&key](qint32 status, const QByteArray& bytes) {
        return (KCnxMsgOut() << THUMBNAILSMSG_THUMBNAIL << key << status << qint32(640) << qint32(320) << bytes
                             << QByteArray("png") << QDateTime::currentDateTimeUtc())
            .toByteArray();
    };
    QTest::addColumn<QByteArray>("message");
    // Which of Bob's computers sends the answer: 0 is the one the thumbnail belongs to, 1 is his
    // other one.
    QTest::addColumn<int>("computer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QSize>("image");
    // An invalid size stands for "no image" in the rows below.
    const QSize none;
    // The received 200 by 100 picture is reduced to this size before it is kept.
    const QSize kept(81, 40);
    QTest::newRow("picture") << pictureMessage(1, encodedImage(filledImage(200, 100), "PNG")) << 0
                             << int(KThumbnail::STATE_READY) << kept;
    QTest::newRow("picture from the contact's other computer") << pictureMessage(1, encodedImage(filledImage(200, 100), "PNG"))
                                                               << 1 << int(KThumbnail::STATE_REQUESTED) << none;
    QTest::newRow("picture with another status") << pictureMessage(2, encodedImage(filledImage(200, 100), "PNG")) << 0
                                                 << int(KThumbnail::STATE_REQUESTED) << none;
    // The message says "png" but the bytes are JPG. The answer is still taken, so the state
    // becomes ready, but there is no image; the next two rows end the same way.
    QTest::newRow("picture that is no PNG") << pictureMessage(1, encodedImage(filledImage(200, 100), "JPG")) << 0
                                            << int(KThumbnail::STATE_READY) << none;
    // The message states the same 640 by 320 as the others, so it is the PNG's own width of 2000
    // that keeps it from being decoded.
    QTest::newRow("picture declared too large") << pictureMessage(1, encodedImage(filledImage(2000, 10), "PNG")) << 0
                                                << int(KThumbnail::STATE_READY) << none;
    QTest::newRow("picture of random bytes") << pictureMessage(1, QByteArray(300, '\x42')) << 0
                                             << int(KThumbnail::STATE_READY) << none;
    QTest::newRow("error for the key")
        << (KCnxMsgOut() << THUMBNAILSMSG_ERROR << key << quint32(1)).toByteArray() << 0
        << int(KThumbnail::STATE_UNAVAILABLE) << none;
    QTest::newRow("error from the other computer")
        << (KCnxMsgOut() << THUMBNAILSMSG_ERROR << key << quint32(1)).toByteArray() << 1
        << int(KThumbnail::STATE_REQUESTED) << none;
    // An error must name the thumbnail by its complete path; without the computer it matches
    // nothing and the request stays open.
    QTest::newRow("error without the computer")
        << (KCnxMsgOut() << THUMBNAILSMSG_ERROR << QStringLiteral("\\\\bob\\films\\poster.png") << quint32(1))
               .toByteArray()
        << 0 << int(KThumbnail::STATE_REQUESTED) << none;
    QTest::newRow("unknown type") << (KCnxMsgOut() << quint16(0x0604) << key).toByteArray() << 0
                                  << int(KThumbnail::STATE_REQUESTED) << none;
}

// Answers change only the thumbnail they name, and only when they come from its computer; only a
// PNG of a bounded size is decoded.
void tst_KThumbnails::answers()
{
    QFETCH(QByteArray, message);
    QFETCH(int, computer);
    QFETCH(int, state);
    QFETCH(QSize, image);
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    // Both computers are linked, so that a row can send its answer from either.
    QVERIFY(far && _session->link(_session->bob, 1));
    KUserConnection* owner = _session->computer(_session->bob, 0);
    const QString text = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1\\films\\poster.png");
    KThumbnail thumbnail(THUMBNAILBORDER_FRAMED, KSharePath(text, owner), QString());
    // The computer is already connected, so the request goes out from the constructor and no
    // waiting is needed.
    QCOMPARE(thumbnail.state(), int(KThumbnail::STATE_REQUESTED));

    KUserConnection* from = _session->computer(_session->bob, computer);
    KCnxMsgIn received(message);
    received.setConnection(from);
    quint16 type = 0;
    // The type is taken off first, so the message stands at the path when msgEvent() goes on
    // reading.
    received >> type;
    // True in each row, also for answers that change nothing and for the unknown type.
    QVERIFY(_session->bob->msgEvent(qint16(type), &received, from));
    QCOMPARE(thumbnail.state(), state);
    // An empty QImage has the size 0 by 0, while the rows use an invalid QSize, so the one is
    // turned into the other.
    QCOMPARE(thumbnail.image().size(), image.isValid() ? image : QSize(0, 0));
}

QUILLMESH_TEST_MAIN(tst_KThumbnails)
#include "tst_KThumbnails.moc"
