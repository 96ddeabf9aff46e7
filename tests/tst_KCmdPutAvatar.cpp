#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "CommandSupport.h"
#include "KCmdGetAvatar.h"
#include "KCmdPutAvatar.h"
#include "KMain.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// A PNG of the given size and exactly `bytes` long: readers stop at its end marker, so the
// padding behind it changes nothing but the length.
QByteArray paddedPng(QSize size, qsizetype bytes)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Needs a length no smaller than the encoded picture: a negative count adds nothing, so the
    // result would then be longer than asked.
    data.append(QByteArray(bytes - data.size(), '\0'));
    return data;
}
} // namespace

class tst_KCmdPutAvatar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void thumbnailIsCentredAndCropped();
    void twoColourPictureKeepsItsColours();
    void largeStillPicturesAreShrunk_data();
    void largeStillPicturesAreShrunk();
    void nothingToSendIsAFailure();

private:
    testsupport::StandInService _service;
};

void tst_KCmdPutAvatar::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KCmdPutAvatar::thumbnailIsCentredAndCropped()
{
    // 200 x 100: scaled to 162 x 81 and drawn at x = -40, so the left red band is cut away.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 100; ++y)
            wide.setPixel(x, y, qRgb(255, 0, 0));
    // The height sets the scale: 100 rows become 81, a factor of 0.81, so 200 columns become 162.
    QCOMPARE(KCmdPutAvatar::scaledToThumbnail(wide).size(), QSize(162, 81));
    const QImage thumbnail = KCmdPutAvatar::thumbnail(wide, Qt::white);
    QCOMPARE(thumbnail.size(), QSize(81, 81));
    // Column 2 is column 42 of the scaled picture, about column 52 of the source and past the 40
    // red ones. Drawn from the left edge instead, it would be red.
    QCOMPARE(thumbnail.pixelColor(2, 40), QColor(Qt::blue));
}

// A picture of two colours is read in one bit per pixel: reduced to less than half, it came out
// in black dots. Its red middle stays red.
void tst_KCmdPutAvatar::twoColourPictureKeepsItsColours()
{
    QImage drawn(400, 400, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    for (int y = 100; y < 300; ++y)
        for (int x = 100; x < 300; ++x)
            drawn.setPixel(x, y, qRgb(220, 0, 0));
    const QImage twoColours = drawn.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(220, 0, 0)});
    QCOMPARE(twoColours.depth(), 1);
    const QImage thumbnail = KCmdPutAvatar::thumbnail(twoColours, Qt::white);
    // 400 pixels shrink to 81, so the red square from 100 to 300 lands at about 20 to 61. The
    // block from 36 to 44 lies well inside, away from edges blended with white.
    for (int y = 36; y <= 44; ++y) {
        for (int x = 36; x <= 44; ++x) {
            const QColor colour = thumbnail.pixelColor(x, y);
            QVERIFY2(colour.red() >= 180 && colour.green() <= 60 && colour.blue() <= 60,
                     qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(colour.name())));
        }
    }
}

void tst_KCmdPutAvatar::largeStillPicturesAreShrunk_data()
{
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("one byte under the limit") << qsizetype(81919) << false;
    // The limit itself already counts as too large, so these two neighbouring sizes pin the
    // comparison.
    QTest::newRow("at the limit") << qsizetype(81920) << true;
}

void tst_KCmdPutAvatar::largeStillPicturesAreShrunk()
{
    QFETCH(qsizetype, bytes);
    QFETCH(bool, shrunk);
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    const QByteArray source = paddedPng(QSize(300, 200), bytes);
    KCmdPutAvatar put;
    put.startCmd(KUserMe::me(), source);
    QVERIFY(testsupport::waitDone(&put));
    QCOMPARE(put.error(), SERVERERROR_OK);

    KCmdGetAvatar get;
    get.start(KUserMe::me()->id(), OBJECTTYPE_USER);
    QVERIFY(testsupport::waitDone(&get));
    QCOMPARE(get.version(), KUserMe::me()->avatarVersion());
    QCOMPARE(get.format(), QByteArray("png"));
    // A shrunk picture is encoded anew, so only its height is compared; one under the limit must
    // come back byte for byte, padding included.
    if (shrunk)
        QCOMPARE(QImage::fromData(get.data()).height(), KCmdPutAvatar::THUMBNAIL_SIZE);
    else
        QCOMPARE(get.data(), source);
    testsupport::signOut();
}

void tst_KCmdPutAvatar::nothingToSendIsAFailure()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KCmdPutAvatar put;
    QSignalSpy done(&put, &KServerCommand::done);
    put.startCmd(nullptr, QByteArray("x"));
    QVERIFY(!put.running());
    // Read here because earlier uploads for the same account may have changed it; failed ones must
    // leave it alone.
    const int version = KUserMe::me()->avatarVersion();
    for (const QByteArray& bytes : {QByteArray(), QByteArray("no picture")}) {
        put.startCmd(KUserMe::me(), bytes);
        QVERIFY(testsupport::waitDone(&put));
        QCOMPARE(put.error(), SERVERERROR_INITIALIZED);
    }
    put.startCmd(KUserMe::me(), QStringLiteral("/no/such/file.png"));
    QVERIFY(testsupport::waitDone(&put));
    QCOMPARE(put.error(), SERVERERROR_INITIALIZED);
    // Two byte arrays and one path make three signals; the start without a user must not add a
    // fourth.
    QCOMPARE(done.size(), 3);
    QCOMPARE(KUserMe::me()->avatarVersion(), version);
    testsupport::signOut();
}

QUILLMESH_TEST_MAIN(tst_KCmdPutAvatar)
#include "tst_KCmdPutAvatar.moc"
