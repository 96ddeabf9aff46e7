/*
 * Checks how the chat's text document finds, animates, tracks and refuses pictures. The tests edit
 * through a QTextCursor and ask for pictures through resource(), then look at the document's own
 * records, imagePositions() and movies(). Picture data is put into the session's network cache
 * under names that begin with /ressources/, so each test needs the session that init() makes. A
 * picture has to be asked for before its animation exists, which is why the tests call shown()
 * before they look at movies().
 */
#include <QFile>
#include <QMovie>
#include <QPixmap>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KNetworkCache.h"
#include "chat/KTextDocument.h"
#include "utils/resources.h"

namespace {
// The bytes of a small built-in GIF, used as the content of cached pictures. It is empty if the
// resource cannot be opened; init() checks for that, so a missing resource is not mistaken for a
// fault in the document.
QByteArray animation()
{
    QFile file(QStringLiteral(":/icons/updating_16x16.gif"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asks for a picture by name through resource(), which is what makes the document load it and
// start its animation.
QPixmap shown(KTextDocument& document, const QString& name)
{
    return document.resource(QTextDocument::ImageResource, QUrl(name)).value<QPixmap>();
}

// An inserted picture takes up exactly one character position, which the position arithmetic in
// the tests counts on.
void insertPicture(QTextCursor& cursor, const QString& name)
{
    QTextImageFormat picture;
    picture.setName(name);
    cursor.insertImage(picture);
}
} // namespace

// The chat text document: pictures from the picture cache, animations, the positions of
// pictures while the text changes, typed emoticons, and what it refuses to load.
class tst_KTextDocument : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { _session.reset(); }

    void positionsFollowTheText();
    void animationsLiveWithTheirPictures();
    void missingPictureShownOnceItArrives();
    void placeholderColour_data();
    void placeholderColour();
    void builtInPicturesAreNotAnimated();
    void loadsNothingElse_data();
    void loadsNothingElse();
    void typedEmoticons_data();
    void typedEmoticons();
    void clearForgetsEverything();

private:
    // A cache name with this installation's id and user 3, the session's own user. The number
    // keeps the pictures of different tests apart.
    QString animatedName(int number) const
    {
        return QStringLiteral("/ressources/anim_%1_3_%2.gif").arg(App->installId).arg(number);
    }

    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_KTextDocument::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    QVERIFY(!animation().isEmpty());
}

void tst_KTextDocument::positionsFollowTheText()
{
    KTextDocument document(false);
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("ab"));
    insertPicture(cursor, QStringLiteral(":/smileys/heart.png"));
    // "ab" takes up positions 0 and 1, so the picture is at 2.
    QCOMPARE(document.imagePositions().values(QStringLiteral(":/smileys/heart.png")), QList<int>{2});
    cursor.setPosition(0);
    cursor.insertText(QStringLiteral("12"));
    // Two characters put in before the picture move it from 2 to 4.
    QCOMPARE(document.imagePositions().values(QStringLiteral(":/smileys/heart.png")), QList<int>{4});
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    // Takes "2a" out of "12ab", leaving "1b" before the picture, which goes back to 2.
    cursor.removeSelectedText();
    QCOMPARE(document.imagePositions().values(QStringLiteral(":/smileys/heart.png")), QList<int>{2});
}

// One animation per picture name: it stays while one occurrence is left and goes with the last.
void tst_KTextDocument::animationsLiveWithTheirPictures()
{
    const QString name = animatedName(1);
    // The data is in the cache before the picture is shown, so no placeholder is involved.
    App->network->networkCache()->setRessourceData(name, animation());
    KTextDocument document(false);
    QTextCursor cursor(&document);
    insertPicture(cursor, name);
    cursor.insertText(QStringLiteral("x"));
    insertPicture(cursor, name);
    QCOMPARE(shown(document, name).size(), QSize(16, 16));
    QVERIFY(document.movies().contains(name));
    QMovie* movie = document.movies().value(name);
    QCOMPARE(movie->state(), QMovie::Running);
    // Showing the same name again must use the running animation; the next check would count a
    // second one.
    QCOMPARE(shown(document, name).size(), QSize(16, 16));
    QCOMPARE(document.movies().size(), 1);

    // The text is picture, x, picture at positions 0, 1 and 2. This removes the first, after which
    // the other is at 1.
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QVERIFY(document.movies().contains(name));
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(testsupport::shownText(document), QStringLiteral("x"));
    QVERIFY(document.movies().isEmpty());
}

void tst_KTextDocument::missingPictureShownOnceItArrives()
{
    // Bob's picture, not held here: asked of bob, shown as one grey pixel meanwhile.
    const QString name = QStringLiteral("/ressources/stil_7_12_5.png");
    KTextDocument document(false);
    QTextCursor cursor(&document);
    insertPicture(cursor, name);
    const QPixmap waiting = shown(document, name);
    QCOMPARE(waiting.size(), QSize(1, 1));
    // Showing the picture is enough to send the request; nothing else asks for it.
    QVERIFY(App->network->networkCache()->isRequestingRessource(name));
    QImage picture(16, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    App->network->networkCache()->setRessourceData(name, utils::pngBytes(picture));
    // The document must not hold on to the grey pixel for this name, or the picture would stay
    // hidden after it arrived.
    QCOMPARE(shown(document, name).size(), QSize(16, 8));
}

void tst_KTextDocument::placeholderColour_data()
{
    QTest::addColumn<QColor>("windowText");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("colour");
    // lighter() multiplies the brightness, so black would stay black; a fixed grey is expected
    // instead.
    QTest::newRow("black text") << QColor(Qt::black) << false << QColor(0xB2, 0xB2, 0xB2);
    // In a dark appearance the text colour is dimmed: 0xE0 is 224, and 224 / 1.2 is about 187.
    QTest::newRow("light text, dark appearance") << QColor(0xE0, 0xE0, 0xE0) << true << QColor(0xE0, 0xE0, 0xE0).darker(120);
    // In a light appearance it is brightened: 0x40 is 64, and 64 x 1.2 is about 77.
    QTest::newRow("grey text, light appearance") << QColor(0x40, 0x40, 0x40) << false << QColor(0x40, 0x40, 0x40).lighter(120);
}

void tst_KTextDocument::placeholderColour()
{
    QFETCH(QColor, windowText);
    QFETCH(bool, dark);
    QFETCH(QColor, colour);
    // The colours belong to the whole application. They are put back before the comparison, which
    // leaves the function if it fails.
    const utils::Colors saved = App->colors;
    App->colors.palette.setColor(QPalette::WindowText, windowText);
    App->colors.dark = dark;
    KTextDocument document(false);
    const QImage pixel = shown(document, QStringLiteral("/ressources/stil_7_12_6.png")).toImage();
    App->colors = saved;
    // rgb() brings both sides to 8 bits per channel; QColor's own comparison also looks at the
    // finer values that lighter() and darker() leave.
    QCOMPARE(pixel.pixelColor(0, 0).rgb(), colour.rgb());
}

void tst_KTextDocument::builtInPicturesAreNotAnimated()
{
    KTextDocument document(false);
    // The layout asks for built-in pictures in this form.
    const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/smileys/wink.png")));
    QVERIFY(picture.isValid());
    QCOMPARE(qvariant_cast<QImage>(picture).size(), QSize(16, 16));
    QVERIFY(document.movies().isEmpty());
}

void tst_KTextDocument::loadsNothingElse_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    const int image = QTextDocument::ImageResource;
    QTest::newRow("local file") << image << "/tmp/../etc/passwd";
    QTest::newRow("system file") << image << "/etc/hosts";
    QTest::newRow("file link") << image << "file:///etc/hosts";
    QTest::newRow("web picture") << image << "https://example.org/x.png";
    // Begins like a cache name but leads out of the folder, so checking the beginning alone would
    // not be enough.
    QTest::newRow("cache name climbing out") << image << "/ressources/../chat_shortcuts.xml";
    // This resource does exist, as animation() reads it, so getting the placeholder means that it
    // was refused and not merely missing.
    QTest::newRow("other built-in resource") << image << "qrc:/icons/updating_16x16.gif";
    QTest::newRow("style sheet") << int(QTextDocument::StyleSheetResource) << "/etc/hosts";
}

void tst_KTextDocument::loadsNothingElse()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    KTextDocument document(false);
    const QVariant loaded = document.resource(type, QUrl(name));
    // A refused picture still gets the one-pixel placeholder, while any other kind of resource
    // gets an invalid value.
    if (type == QTextDocument::ImageResource)
        QCOMPARE(loaded.value<QPixmap>().size(), QSize(1, 1));
    else
        QVERIFY(!loaded.isValid());
}

void tst_KTextDocument::typedEmoticons_data()
{
    QTest::addColumn<bool>("detection");
    QTest::addColumn<QString>("text");
    // shownText() writes a picture as #, so the emoticon's three characters have become one.
    QTest::newRow("editable") << true << "hi #";
    QTest::newRow("read-only") << false << "hi :-)";
}

// Detection runs after the edit, through the event loop, and the pictures it puts in are
// recorded like any other.
void tst_KTextDocument::typedEmoticons()
{
    QFETCH(bool, detection);
    QFETCH(QString, text);
    KTextDocument document(detection);
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("hi :-)"));
    // Still as typed, because detection has not run inside the edit itself.
    QCOMPARE(testsupport::shownText(document), QStringLiteral("hi :-)"));
    QCoreApplication::processEvents();
    QCOMPARE(testsupport::shownText(document), text);
    // "hi " takes up positions 0 to 2, so the picture is at 3. Without detection there is none to
    // record.
    QCOMPARE(document.imagePositions().values(QStringLiteral(":/smileys/happy.png")),
             detection ? QList<int>{3} : QList<int>{});
}

void tst_KTextDocument::clearForgetsEverything()
{
    const QString name = animatedName(2);
    App->network->networkCache()->setRessourceData(name, animation());
    KTextDocument document(false);
    QTextCursor cursor(&document);
    insertPicture(cursor, name);
    // Only this request creates the animation; inserting the picture does not.
    shown(document, name);
    QCOMPARE(document.movies().size(), 1);
    // A QPointer becomes null when its object is deleted, so the last check shows that clear()
    // destroys the animation at once and does not just drop it from the map.
    QPointer<QMovie> movie = document.movies().first();
    document.clear();
    QVERIFY(document.movies().isEmpty());
    QVERIFY(document.imagePositions().isEmpty());
    QVERIFY(movie.isNull());
}

QUILLMESH_TEST_MAIN(tst_KTextDocument)
#include "tst_KTextDocument.moc"
