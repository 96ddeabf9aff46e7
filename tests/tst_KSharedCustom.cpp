/*
 * Sets customisations on nodes of a shared folder and checks the values they hold, the files they
 * leave on disk and what comes back after a new sign-in. Changes go through one route:
 * customText() packs values into XML, and setCustom() applies that text to the node. Saved
 * customisations and pictures are numbered files, so cleanup() empties the account's data folder
 * for the next test, while the static KSharedCustom::nextId is set by the test that depends on its
 * start value. Several tests plant files by hand, to see which ones the code adopts, skips,
 * replaces or removes.
 */
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedCustom.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

using testsupport::filledImage;

namespace {
void write(const QString& path, const QByteArray& content, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // The content has to reach the disk before the time is set. If it were written on closing, the
    // file would get the current time after all.
    file.flush();
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// The path is escaped because it becomes XML text. The empty <tags/> element has to stay as it is
// written here, as newestFileWins() replaces exactly that text.
QByteArray customsFile(const QString& path, int rating)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><custom><path>%1</path><rating>%2</rating>"
                          "<tags/><comments/><thumbnail/></custom>")
        .arg(path.toHtmlEscaped())
        .arg(rating)
        .toUtf8();
}
} // namespace

// Customisations of my nodes: the texts that set them, the customs files that keep them across
// sign-ins, the custom picture files, the common values of a selection and the rating pictures.
class tst_KSharedCustom : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void valuesCannotAddElements();
    void clearingAPictureDeletesOnlyOurs_data();
    void clearingAPictureDeletesOnlyOurs();
    void savedAndReadBack();
    void newestFileWins();
    void pictureFiles();
    void replacingAPicture();
    void failedWritesKeepTheOldFiles_data();
    void failedWritesKeepTheOldFiles();
    void wire();
    void commonValues();
    void ratingPictures();

private:
    void shareFilms();
    // Gives the name alone; a test that writes there first has to make sure the folder exists.
    QString picturePath(const QString& name) const { return KSharedCustom::thumbnailsPath() + u'/' + name; }

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    KSharedFolderMe* _films = nullptr;
    KSharedFile* _file = nullptr;
};

void tst_KSharedCustom::init()
{
    // A new directory per test, made before shareFilms() uses it.
    _disk = std::make_unique<QTemporaryDir>();
    _session = std::make_unique<testsupport::ChatSession>();
    shareFilms();
}

// Apart from init() because savedAndReadBack() calls it a second time, after a new sign-in. The
// same names give the same tree paths, and these are what a saved customisation is found by.
void tst_KSharedCustom::shareFilms()
{
    QDir(_disk->path()).mkpath(QStringLiteral("films"));
    _films = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("films"), _disk->filePath(QStringLiteral("films")), 3));
    QVERIFY(_films);
    _file = testsupport::addFile(_films, QStringLiteral("a.avi"), 10);
}

void tst_KSharedCustom::cleanup()
{
    _session.reset();
    // Removes saved files and pictures together, so the next test finds no numbers in use and can
    // expect its first picture to be 1.png.
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// The rows start from rating 2, "old tags" and "old comment", so a column that still shows one of
// these means that the text left that value alone.
void tst_KSharedCustom::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("comments");
    const QString tags = QStringLiteral("old tags");
    const QString comments = QStringLiteral("old comment");
    // A rating is brought into the range 0 to 5: 9 becomes 5 and -3 becomes 0. Text that is no
    // number counts as 0 and does not keep the old 2.
    QTest::newRow("rating above five") << "<rating>9</rating>" << 5 << tags << comments;
    QTest::newRow("negative rating") << "<rating>-3</rating>" << 0 << tags << comments;
    QTest::newRow("rating not a number") << "<rating>many</rating>" << 0 << tags << comments;
    // Spaces at the ends go, runs of spaces, tabs and line breaks become one space, and letters
    // become small.
    QTest::newRow("tags tidied") << "<tags>  Big   Cats\tand\nDOGS </tags>" << 2 << "big cats and dogs" << comments;
    // The outer paragraph is dropped, with its attributes, and the markup inside it stays. The
    // next row guards against taking <pre> for a <p>.
    QTest::newRow("comment in a paragraph") << "<comments>&lt;p class=\"a\"&gt;&lt;b&gt;Hi&lt;/b&gt; there&lt;/p&gt;</comments>"
                                            << 2 << tags << "<b>Hi</b> there";
    QTest::newRow("comment in a pre element") << "<comments>&lt;pre&gt;x&lt;/pre&gt;</comments>" << 2 << tags
                                              << "<pre>x</pre>";
    QTest::newRow("custom element") << "<custom><rating>4</rating><tags>x</tags></custom>" << 4 << "x" << comments;
    QTest::newRow("whole document")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><custom><comments>new</comments></custom>" << 2 << tags << "new";
    // The closing tag is cut off. The whole text is refused, although the 5 could be read from it.
    QTest::newRow("no XML") << "<rating>5</rating" << 2 << tags << comments;
}

// Only the elements present change the customisation.
void tst_KSharedCustom::texts()
{
    QFETCH(QString, text);
    QFETCH(int, rating);
    QFETCH(QString, tags);
    QFETCH(QString, comments);
    _file->setCustom(KSharedCustom::customText(QStringLiteral("2"), QStringLiteral("old tags"),
                                               QStringLiteral("old comment")));
    _file->setCustom(text);
    QCOMPARE(_file->custom()->rating(), rating);
    QCOMPARE(_file->custom()->tags(), tags);
    QCOMPARE(_file->custom()->comments(), comments);
    // The node gives the same tags as its customisation, so the two must not drift apart.
    QCOMPARE(_file->customTags(), tags);
}

// Typed markup stays text: it can never become a picture path that a later clearing deletes.
void tst_KSharedCustom::valuesCannotAddElements()
{
    const QString victim = _disk->filePath(QStringLiteral("victim.png"));
    QVERIFY(filledImage(4, 4).save(victim));
    // Typed as tags, this would close the element early and add a picture path if it were put into
    // the XML unescaped.
    const QString typed = QStringLiteral("</tags><thumbnail>%1</thumbnail><tags>").arg(victim);
    _file->setCustom(KSharedCustom::customText(QStringLiteral("3"), typed, QStringLiteral("a & b < c")));
    // Apart from the small letters that tags get, the typed text comes back unchanged, and no
    // picture has been set.
    QCOMPARE(_file->custom()->tags(), typed.toLower());
    QCOMPARE(_file->custom()->comments(), QStringLiteral("a & b < c"));
    QCOMPARE(_file->custom()->thumbnail(), QString());
    // A null picture argument leaves the picture as it is, while an empty text that is not null
    // clears it. Clearing is the step that can delete a file, so it is here that the victim would
    // be lost.
    _file->setCustom(KSharedCustom::customText(QString(), QString(), QString(), QStringLiteral("")));
    QVERIFY(QFile::exists(victim));
}

void tst_KSharedCustom::clearingAPictureDeletesOnlyOurs_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("a numbered picture of ours") << "ours" << true;
    QTest::newRow("a picture elsewhere") << "elsewhere" << false;
    QTest::newRow("an unnumbered file beside ours") << "unnumbered" << false;
    // In a regular expression, $ also matches before a final line feed, so a pattern such as
    // digits followed by .png and $ would take "7.png\n" for a numbered picture.
    QTest::newRow("a numbered name and a line feed beside ours") << "line feed" << false;
}

// A picture path can come from a customs file on disk: clearing it removes only one of the
// account's numbered picture files.
void tst_KSharedCustom::clearingAPictureDeletesOnlyOurs()
{
    QFETCH(QString, place);
    QFETCH(bool, deleted);
    QString path;
    if (place == QLatin1String("ours")) {
        path = KSharedCustom::createThumbnailFile(filledImage(10, 10), false);
    } else {
        QDir().mkpath(KSharedCustom::thumbnailsPath());
        if (place == QLatin1String("elsewhere"))
            path = _disk->filePath(QStringLiteral("7.png"));
        else
            path = picturePath(place == QLatin1String("line feed") ? "7.png\n" : "cover.png");
        // The format is given because it cannot be told from a file name that ends in a line feed.
        QVERIFY(filledImage(4, 4).save(path, "PNG"));
    }
    _file->setCustom(KSharedCustom::customText(QString(), QString(), QString(), path));
    QCOMPARE(_file->custom()->thumbnail(), path);
    QVERIFY(_file->hasThumbnailPicture());
    _file->setCustom(KSharedCustom::customText(QString(), QString(), QString(), QStringLiteral("")));
    QCOMPARE(_file->custom()->thumbnail(), QString());
    QCOMPARE(QFile::exists(path), !deleted);
    // The node loses its picture in all four rows, whether or not the file is deleted.
    QVERIFY(!_file->hasThumbnailPicture());
}

// The first save takes file 1, later saves rewrite it; after a restart the customisation comes
// back to the node its path names.
void tst_KSharedCustom::savedAndReadBack()
{
    _file->setCustom(KSharedCustom::customText(QStringLiteral("4"), QStringLiteral("a & b"), QStringLiteral("<i>x</i>")));
    // The counter is static and keeps its value from earlier tests. The id is taken at the first
    // save, so setting it here makes that file 1.xml.
    KSharedCustom::nextId = 1;
    QVERIFY(_file->custom()->save());
    QVERIFY(_file->custom()->save());
    QCOMPARE(QDir(KSharedCustom::customsPath()).entryList(QDir::Files), QStringList{"1.xml"});
    QDomDocument saved;
    QFile file(KSharedCustom::customsPath() + QStringLiteral("/1.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly) && saved.setContent(&file));
    // What is stored is the node's path in the share tree, which a later session can look up.
    QCOMPARE(saved.documentElement().firstChildElement(QStringLiteral("path")).text(), _file->path());
    QCOMPARE(saved.documentElement().firstChildElement(QStringLiteral("tags")).text(), QStringLiteral("a & b"));

    // The old session has to be gone first. Assigning the new one directly would construct it
    // while the old one still existed.
    _session.reset();
    _session = std::make_unique<testsupport::ChatSession>();
    shareFilms();
    // Sharing the folder again does not bring the customisation back; readCustomizations() has to
    // be called once the nodes exist.
    QCOMPARE(_file->custom(), nullptr);
    KSharedCustom::readCustomizations();
    QVERIFY(_file->custom());
    QCOMPARE(_file->custom()->rating(), 4);
    QCOMPARE(_file->custom()->comments(), QStringLiteral("<i>x</i>"));
    QCOMPARE(_file->custom()->id(), 1);
    // Reading sets the counter to one more than the highest number in use, here 1 + 1, so that a
    // new customisation does not take over an existing file.
    QCOMPARE(KSharedCustom::nextId, 2);
}

// Of two files for one node the newer is applied and the older removed, whatever the listing
// order; a file whose name is no number is applied without an id.
void tst_KSharedCustom::newestFileWins()
{
    QDir().mkpath(KSharedCustom::customsPath());
    const QDateTime now = QDateTime::currentDateTime();
    // Three files name the same node. 8.xml is the newest and gives rating 2 and id 8; 3.xml and
    // 4.xml are 60 and 120 seconds older and are deleted.
    write(KSharedCustom::customsPath() + "/3.xml", customsFile(_file->path(), 5), now.addSecs(-60));
    write(KSharedCustom::customsPath() + "/8.xml", customsFile(_file->path(), 2), now);
    write(KSharedCustom::customsPath() + "/4.xml", customsFile(_file->path(), 1), now.addSecs(-120));
    write(KSharedCustom::customsPath() + "/notes.xml", customsFile(_films->path(), 3), now);
    // The path leads to no node. The file is kept all the same and its number counts, which is why
    // the counter ends at 10.
    write(KSharedCustom::customsPath() + "/9.xml", customsFile(QStringLiteral("\\\\alice\\nowhere\\x"), 1), now);
    write(KSharedCustom::customsPath() + "/10.xml", "<custom><path>", now);
    // The newest, but nested deeper than any customs file: read, it would hold up the sign-in.
    write(KSharedCustom::customsPath() + "/12.xml",
          customsFile(_file->path(), 4).replace("<tags/>", "<tags/>" + QByteArray("<a>").repeated(2000)
                                                               + QByteArray("</a>").repeated(2000)),
          now.addSecs(60));
    KSharedCustom::readCustomizations();
    QCOMPARE(_file->custom()->rating(), 2);
    QCOMPARE(_file->custom()->id(), 8);
    QCOMPARE(_films->custom()->rating(), 3);
    QCOMPARE(_films->custom()->id(), 0);
    QStringList left = QDir(KSharedCustom::customsPath()).entryList(QDir::Files);
    // Sorted as text, so "10.xml" and "12.xml" stand before "8.xml".
    left.sort();
    QCOMPARE(left, (QStringList{"10.xml", "12.xml", "8.xml", "9.xml", "notes.xml"}));
    // The files that are no XML, or too deep to read, count for nothing.
    QCOMPARE(KSharedCustom::nextId, 10);
}

// Pictures are numbered after the highest number in the folder and reduced to 256 pixels;
// folders get a square.
void tst_KSharedCustom::pictureFiles()
{
    // Smaller than 256 pixels on both sides, so the picture keeps its size: 200 by 100 is checked
    // again further down.
    QCOMPARE(QFileInfo(KSharedCustom::createThumbnailFile(filledImage(200, 100), false)).fileName(),
             QStringLiteral("1.png"));
    // The highest number is sought by value, not by spelling: 10 beats 2, so the next picture is
    // 11. cover.png has no number and does not count.
    for (const char* name : {"2.png", "10.png", "cover.png"})
        QVERIFY(filledImage(4, 4).save(picturePath(QLatin1String(name))));
    const QString wide = KSharedCustom::createThumbnailFile(filledImage(1024, 512), false);
    QCOMPARE(QFileInfo(wide).fileName(), QStringLiteral("11.png"));
    // The longer side goes from 1024 to 256, a quarter, so 512 becomes 128. With the second
    // argument true, the same picture comes out 256 by 256.
    QCOMPARE(QImage(wide).size(), QSize(256, 128));
    QCOMPARE(QImage(picturePath("1.png")).size(), QSize(200, 100));
    QCOMPARE(QImage(KSharedCustom::createThumbnailFile(filledImage(1024, 512), true)).size(), QSize(256, 256));
    QCOMPARE(KSharedCustom::createThumbnailFile(QImage(), false), QString());
}

// A new picture replaces the old one under the same name; one that cannot be written leaves
// the old picture in place.
void tst_KSharedCustom::replacingAPicture()
{
    // Some value has to be set first, because custom() is null on a node that has none.
    _file->setCustom(KSharedCustom::customText(QStringLiteral("1")));
    const QString first = _file->custom()->replaceThumbnailFile(filledImage(30, 30));
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("1.png"));
    // replaceThumbnailFile() returns the file's path, and the test stores it on the node. From
    // then on the next picture goes into the same file.
    _file->setCustom(KSharedCustom::customText(QString(), QString(), QString(), first));
    QCOMPARE(_file->custom()->replaceThumbnailFile(filledImage(40, 20)), first);
    QCOMPARE(QImage(first).size(), QSize(40, 20));
    // An empty image cannot be written. The result is an empty path, and the 40 by 20 picture is
    // still there.
    QCOMPARE(_file->custom()->replaceThumbnailFile(QImage()), QString());
    QCOMPARE(QImage(first).size(), QSize(40, 20));

    // A path that is not one of ours is never overwritten: the picture gets a file of its own.
    const QString foreign = _disk->filePath(QStringLiteral("mine.png"));
    QVERIFY(filledImage(5, 5).save(foreign));
    _file->setCustom(KSharedCustom::customText(QString(), QString(), QString(), foreign));
    // The number 2 also shows that 1.png was still in the folder: setting another path does not
    // remove the earlier picture.
    QCOMPARE(QFileInfo(_file->custom()->replaceThumbnailFile(filledImage(8, 8))).fileName(), QStringLiteral("2.png"));
    QCOMPARE(QImage(foreign).size(), QSize(5, 5));
}

// The limit is the size in bytes at which writing stops: 0 fails at the first byte, while 64 or
// 100 lets a beginning through, which must not end up in the real file.
void tst_KSharedCustom::failedWritesKeepTheOldFiles_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<quint64>("limit");
    QTest::newRow("customs file, nothing written") << false << quint64(0);
    QTest::newRow("customs file, cut short") << false << quint64(100);
    QTest::newRow("picture, nothing written") << true << quint64(0);
    QTest::newRow("picture, cut short") << true << quint64(64);
}

// A write that the disk cannot take whole (full, or past a file-size limit) fails, and the
// customs file or the picture it was to replace stays as it was, with nothing left beside it.
void tst_KSharedCustom::failedWritesKeepTheOldFiles()
{
    QFETCH(bool, picture);
    QFETCH(quint64, limit);
    _file->setCustom(KSharedCustom::customText(QStringLiteral("3"), QStringLiteral("old tags")));
    // The picture and the customs file both have to exist before the limit is set, as the test is
    // about what happens to files already there.
    const QString first = _file->custom()->replaceThumbnailFile(filledImage(40, 40));
    QVERIFY(!first.isEmpty());
    _file->setCustom(KSharedCustom::customText(QString(), QString(), QString(), first));
    QVERIFY(_file->custom()->save());
    const QString customsName = QString::number(_file->custom()->id()) + QStringLiteral(".xml");
    const QString customs = KSharedCustom::customsPath() + u'/' + customsName;
    QFile old(picture ? first : customs);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    // Makes sure that the limit is smaller than the old file, or the "cut short" rows might not
    // cut anything.
    QVERIFY(quint64(before.size()) > limit);

    // New values make the coming save differ from the file, so an overwritten file would show. The
    // picture is left out of the text and so stays set.
    _file->setCustom(KSharedCustom::customText(QStringLiteral("5"), QStringLiteral("new tags")));
    {
        // The limit holds for this block alone and is lifted before the files are read and
        // compared.
        testsupport::FileSizeLimit full(limit);
        QVERIFY(full.isSet());
        if (picture)
            QCOMPARE(_file->custom()->replaceThumbnailFile(filledImage(50, 40)), QString());
        else
            QVERIFY(!_file->custom()->save());
    }
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    // Both folders are listed in each row, so a half-written temporary file left in either one
    // would be noticed.
    QCOMPARE(QDir(KSharedCustom::thumbnailsPath()).entryList(QDir::Files), QStringList{QFileInfo(first).fileName()});
    QCOMPARE(QDir(KSharedCustom::customsPath()).entryList(QDir::Files), QStringList{customsName});
}

// The block of an item record: equal values change nothing; received tags stay as they came.
void tst_KSharedCustom::wire()
{
    _file->setCustom(KSharedCustom::customText(QStringLiteral("3"), QStringLiteral("x"), QStringLiteral("y")));
    KCnxMsgOut out;
    _file->custom()->addToMsg(out);
    KCnxMsgIn same(out.toByteArray());
    QVERIFY(!_file->custom()->updateFromMsg(&same));
    // Written by hand to fix the order of the fields: rating as a 32-bit number, then tags, then
    // comments. updateFromMsg() returns true just when a value has changed.
    KCnxMsgIn other((KCnxMsgOut() << qint32(3) << QStringLiteral("Mixed Case") << QStringLiteral("y")).toByteArray());
    QVERIFY(_file->custom()->updateFromMsg(&other));
    // Tags set through setCustom() would be turned into small letters; those from a message keep
    // their capitals.
    QCOMPARE(_file->custom()->tags(), QStringLiteral("Mixed Case"));
}

void tst_KSharedCustom::commonValues()
{
    KSharedFile* second = testsupport::addFile(_films, QStringLiteral("b.avi"), 10);
    // With nothing selected the rating is 0 and the tags are null, which sets them apart from the
    // empty text given for tags that differ.
    QCOMPARE(KSharedCustom::ratingForEditing({}), 0);
    QVERIFY(KSharedCustom::tagsForEditing({}).isNull());
    _file->setCustom(KSharedCustom::customText(QStringLiteral("3"), QStringLiteral("cats")));
    // The second file has no customisation yet and still counts, so there is no common rating.
    // With 3 and 4 it is 0 again, and with 3 and 3 it is 3.
    QCOMPARE(KSharedCustom::ratingForEditing({_file, second}), 0);
    second->setCustom(KSharedCustom::customText(QStringLiteral("4"), QStringLiteral("cats")));
    QCOMPARE(KSharedCustom::ratingForEditing({_file, second}), 0);
    QCOMPARE(KSharedCustom::tagsForEditing({_file, second}), QStringLiteral("cats"));
    second->setCustom(KSharedCustom::customText(QStringLiteral("3"), QStringLiteral("dogs")));
    QCOMPARE(KSharedCustom::ratingForEditing({_file, second}), 3);
    QCOMPARE(KSharedCustom::tagsForEditing({_file, second}), QString(""));
    // A separate check is needed because QCOMPARE takes a null and an empty string as equal.
    QVERIFY(!KSharedCustom::tagsForEditing({_file, second}).isNull());
}

void tst_KSharedCustom::ratingPictures()
{
    QCOMPARE(KSharedCustom::ratingPixmap(3).size(), QSize(73, 13));
    QCOMPARE(KSharedCustom::smallRatingPixmap(3).size(), QSize(49, 8));
    // Ratings outside 0 to 5 get the picture of the nearest end: 7 looks like 5, and -1 looks like
    // 0. The pictures are compared as images, pixel by pixel.
    QCOMPARE(KSharedCustom::ratingPixmap(7).toImage(), KSharedCustom::ratingPixmap(5).toImage());
    QCOMPARE(KSharedCustom::smallRatingPixmap(-1).toImage(), KSharedCustom::smallRatingPixmap(0).toImage());
    QVERIFY(KSharedCustom::ratingPixmap(5).toImage() != KSharedCustom::ratingPixmap(0).toImage());
}

QUILLMESH_TEST_MAIN(tst_KSharedCustom)
#include "tst_KSharedCustom.moc"
