/*
 * Checks the behaviour shared by service objects and items: type names, change signals, the
 * location text and thumbnails. Two small subclasses stand in for real objects, Plain for the
 * signals and Pictured for paths and thumbnails. Each test runs inside its own session model,
 * whose thumbnail table lets items with the same path share one thumbnail. Signal tests compare
 * the whole ordered log since the last take(), so an extra signal fails them as surely as a
 * missing one.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KNetwork.h"
#include "KObject.h"
#include "KThumbnail.h"
#include "KThumbnails.h"
#include "SignalLog.h"
#include "TestMain.h"

namespace {
// The smallest shown service object.
class Plain : public KObject {
public:
    Plain()
        : KObject(OBJECTTYPE_USERSET, 7, nullptr)
    {
    }
    QByteArray avatarData(bool*) override { return {}; }
};

// An item with a thumbnail keyed by its path; counts the thumbnails it had to make.
class Pictured : public KItem {
public:
    Pictured(const QString& path, bool withThumbnail)
        : KItem(1, nullptr)
        , _path(path)
    {
        // A member of the base class, so it cannot stand in the initialiser list. While it is
        // false, thumbnail() gives null without calling createThumbnail().
        hasThumbnail = withThumbnail;
    }
    QIcon icon() const override { return {}; }
    QString path() const override { return _path; }
    QString prettyPath() const override { return _path; }
    // Counting the calls shows which of several items made a shared thumbnail and which merely
    // found it.
    KThumbnail* createThumbnail() override
    {
        ++made;
        return new KThumbnail(THUMBNAILBORDER_NONE, thumbnailPath(), QString());
    }
    // Counts the notice instead of passing it on, so tests can ask for exactly one notice per
    // change.
    void emit_modified() override { ++modifications; }

    int made = 0;
    int modifications = 0;

private:
    QString _path;
};
} // namespace

class tst_KObject : public QObject {
    Q_OBJECT
private slots:
    // Objects on a test's stack are gone before cleanup() runs, so they do not outlive the session
    // model they used.
    void init() { App->network->createSessionModel(); }
    void cleanup() { App->network->deleteSessionModel(); }

    void typeTexts_data();
    void typeTexts();
    void updatingStateSignalsOnlyOnChange();
    void changesSignalOnlyOnChange();
    void updatingStrings();
    void locationRole_data();
    void locationRole();
    void noThumbnailWithoutFlag();
    void sharedThumbnailIsForgottenWhenDeleted();
    void thumbnailPixmapNeedsReadyState();
};

void tst_KObject::typeTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mime");
    QTest::newRow("group") << 0 << "GROUP" << "kobject/group";
    QTest::newRow("user") << 1 << "USER" << "kobject/user";
    QTest::newRow("chat message") << 3 << "CHATMESSAGE" << "kobject/chatmessage";
    QTest::newRow("unknown") << 5 << "UNKNOWN" << "kobject/unknown";
    // Numbers on either side of the known types must give a null text, not read beyond the names.
    QTest::newRow("out of range") << 6 << QString() << "kobject/";
    QTest::newRow("negative") << -1 << QString() << "kobject/";
}

void tst_KObject::typeTexts()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, mime);
    QCOMPARE(KObject::typeString(EObjectType(type)), text);
    // QCOMPARE takes a null and an empty string as equal, so nullness needs its own check.
    QCOMPARE(KObject::typeString(EObjectType(type)).isNull(), text.isNull());
    // The MIME type is the prefix plus the type name in lower case; with a null name the bare
    // prefix is left.
    QCOMPARE(KObject::mimeType(EObjectType(type)), mime);
}

void tst_KObject::updatingStateSignalsOnlyOnChange()
{
    Plain object;
    testsupport::SignalLog log;
    log.watch(&object, QStringLiteral("o"));

    // Ending an update that was not started changes nothing and stays silent.
    object.endUpdating();
    QCOMPARE(log.take(), QStringList());
    // Two starts of the same kind give one pair of signals, from the first.
    object.startUpdating(OBJECTUPDATING_DELETE);
    object.startUpdating(OBJECTUPDATING_DELETE);
    QCOMPARE(log.take(), QStringList({"o:actionsChanged", "o:modified"}));
    QCOMPARE(object.updatingType(), int(OBJECTUPDATING_DELETE));
    // Going straight from deleting to renaming is a change and gives a pair; ending gives the
    // second pair, hence four entries.
    object.startUpdating(OBJECTUPDATING_RENAME);
    object.endUpdating();
    QCOMPARE(log.take(), QStringList({"o:actionsChanged", "o:modified", "o:actionsChanged", "o:modified"}));
    QCOMPARE(object.updatingType(), int(OBJECTUPDATING_NONE));
}

void tst_KObject::changesSignalOnlyOnChange()
{
    Plain object;
    testsupport::SignalLog log;
    log.watch(&object, QStringLiteral("o"));
    // The log keeps names of signals; this spy is there for the version number the signal carries.
    QSignalSpy versions(&object, &KObject::avatarVersionChanged);

    // These are the values a new object already has, so the setters must return without a signal.
    object.setName(QString());
    object.setAvatarVersion(0);
    object.setAvatarEditable(false);
    QCOMPARE(log.take(), QStringList());

    object.setName(QStringLiteral("friends"));
    object.setAvatarVersion(3);
    object.setAvatarEditable(true);
    // Three setters give five signals, and their order is part of the check.
    QCOMPARE(log.take(),
        QStringList({"o:modified", "o:avatarVersionChanged", "o:modified", "o:avatarDataChanged", "o:modified"}));
    QCOMPARE(versions.takeFirst().at(0).toInt(), 3);
    QCOMPARE(object.name(), QStringLiteral("friends"));
    QCOMPARE(object.displayName(), QStringLiteral("friends"));
}

void tst_KObject::updatingStrings()
{
    QCOMPARE(KObject::updatingString(OBJECTUPDATING_NONE), QStringLiteral("Updating..."));
    QCOMPARE(KObject::updatingString(OBJECTUPDATING_GENERIC), QStringLiteral("Updating..."));
    QCOMPARE(KObject::updatingString(OBJECTUPDATING_DELETE), QStringLiteral("Deleting..."));
    QCOMPARE(KObject::updatingString(OBJECTUPDATING_RENAME), QStringLiteral("Renaming..."));
    QCOMPARE(KObject::updatingString(OBJECTUPDATING_PROFILE), QStringLiteral("Updating profile..."));
}

void tst_KObject::locationRole_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("location");
    // The last part of the path is the file and is dropped. The folder holding it comes first and
    // the rest follows in brackets: a\b\c\file gives c, then a\b. With a single folder nothing is
    // left for the brackets, and the text is empty.
    QTest::newRow("deep") << "a\\b\\c\\file" << "c ( a\\b )";
    QTest::newRow("one folder") << "c\\file" << QString();
    QTest::newRow("no folder") << "file" << QString();
    QTest::newRow("two folders") << "a\\c\\file" << "c ( a )";
}

void tst_KObject::locationRole()
{
    QFETCH(QString, path);
    QFETCH(QString, location);
    Pictured item(path, false);
    QCOMPARE(item.data(ITEMROLE_LOCATION).toString(), location);
    QVERIFY(!item.data(Qt::DisplayRole).isValid());

    // A service object has no path: asking logs the assertion and gives the empty location.
    Plain object;
    // Must come before the call it is meant for. QTest also fails the test if the message does not
    // appear.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    QCOMPARE(object.data(ITEMROLE_LOCATION).toString(), QString());
}

void tst_KObject::noThumbnailWithoutFlag()
{
    Pictured item(QStringLiteral("x\\y"), false);
    QCOMPARE(item.thumbnail(), nullptr);
    QVERIFY(item.thumbnailPixmap().isNull());
    QCOMPARE(item.made, 0);
}

void tst_KObject::sharedThumbnailIsForgottenWhenDeleted()
{
    // On the heap, because the test deletes it halfway while the second item lives on.
    auto* first = new Pictured(QStringLiteral("share\\pic.png"), true);
    Pictured second(QStringLiteral("share\\pic.png"), true);
    KThumbnail* thumbnail = first->thumbnail();
    QVERIFY(thumbnail);
    // The second item finds the thumbnail under the same path, so one was made between the two of
    // them.
    QCOMPARE(second.thumbnail(), thumbnail);
    QCOMPARE(first->made + second.made, 1);
    QCOMPARE(App->network->thumbnails()->thumbnail(QStringLiteral("share\\pic.png")), thumbnail);

    // Deleting the first item takes the shared thumbnail out of the table, and the survivor must
    // hear of it exactly once, or it would go on using a thumbnail that is gone.
    const int before = second.modifications;
    delete first;
    QCOMPARE(second.modifications, before + 1);
    QCOMPARE(App->network->thumbnails()->thumbnail(QStringLiteral("share\\pic.png")), nullptr);
    QVERIFY(second.thumbnail() != nullptr);
    // The total of one shows that the second item made nothing while it shared, and made its own
    // after the loss.
    QCOMPARE(second.made, 1);
}

// The thumbnail of a picture file is made in the background; the item shows it once it is ready.
void tst_KObject::thumbnailPixmapNeedsReadyState()
{
    QTemporaryDir disk;
    QImage picture(400, 300, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(disk.filePath(QStringLiteral("pic.png"))));
    // Declared after the temporary folder, so the item is destroyed before its file is removed.
    Pictured item(disk.filePath(QStringLiteral("pic.png")), true);
    KThumbnail* thumbnail = item.thumbnail();
    // The event loop has not run since the thumbnail was asked for, so it is still being made and
    // the item has no pixmap to show.
    QCOMPARE(thumbnail->state(), int(KThumbnail::STATE_CREATING));
    QVERIFY(item.thumbnailPixmap().isNull());

    const int before = item.modifications;
    QTRY_COMPARE(thumbnail->state(), int(KThumbnail::STATE_READY));
    // Becoming ready gives one notice, which is the item's cue to fetch the pixmap that was null
    // before.
    QCOMPARE(item.modifications, before + 1);
    // The pixmap is square although the picture is 400 by 300.
    QCOMPARE(item.thumbnailPixmap().size(), QSize(81, 81));
}

QUILLMESH_TEST_MAIN(tst_KObject)
#include "tst_KObject.moc"
