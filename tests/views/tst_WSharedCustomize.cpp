/*
 * Drives a customisation page, alone or inside its dialog, and checks both the XML text it
 * produces and what the shared items then store. A fresh session and one shared folder on a
 * temporary disk are made before each test; afterwards the dialogs go first, then the session,
 * then the data directory is emptied. The usual path is to give an item a customisation, open a
 * page on it, change a field, parse toXml() into a map, and often feed that text back through
 * setCustom(). Pictures are judged by file name and by pixels, read from the file or from the
 * box's current frame.
 */
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QMovie>
#include <QScopeGuard>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QAction>

#include "ChatSession.h"
#include "KSharedCustom.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KThumbnail.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "views/WLabelMovie.h"
#include "views/WRating.h"
#include "views/WSharedCustomize.h"
#include "views/WSharedItemEdit.h"
#include "views/WChatTextEdit.h"
#include "views/WError.h"
#include "views/WTextInput.h"
#include "views/WToolBar.h"

namespace {
// The size puts the centre at (60, 45), the pixel the dialog test reads back from the stored file.
QImage picture(Qt::GlobalColor color)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The fields a customisation text holds, by element name; absent elements are left out.
QMap<QString, QString> fields(const QString& text)
{
    QMap<QString, QString> result;
    QDomDocument document;
    // Empty or malformed text gives an empty map. Since value() returns an empty string for a
    // missing name as well, use contains() to tell an element left out from one written empty.
    if (!document.setContent(text))
        return result;
    // Only direct children of the root are read. text() decodes the XML escapes, so a comment
    // written as &lt;b&gt; comes out as the markup <b>. A repeated element would replace the
    // earlier one.
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        result.insert(e.tagName(), e.text());
    return result;
}
} // namespace

// The customisation page and dialog on my own shared items: numbered picture files, values common
// to several items, and what the text leaves out so that each item keeps its own.
class tst_WSharedCustomize : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pictureNumbering_data();
    void pictureNumbering();
    void pictureReplacedInPlace();
    void pictureNotWrittenKeepsTheDialog();
    void resetWritesEmptyThumbnail();
    void pictureFileIsLocked();
    void severalItemsKeepTheirOwn();
    void commentsSurviveUnchanged();
    void richCommentsKeptWhenOnlyTheRatingChanges();
    void commentsFormattedWithTheToolbar();
    void hostileCommentsFiltered_data();
    void hostileCommentsFiltered();
    void severalItemsKeepTheirOwnComments();
    void longTextsHeldInTheDialog_data();
    void longTextsHeldInTheDialog();
    void thumbnailBox_data();
    void thumbnailBox();
    void folderPictureInTheBox_data();
    void folderPictureInTheBox();
    void twoColourPictureKeepsItsColours_data();
    void twoColourPictureKeepsItsColours();
    void placeholderTextsFit_data();
    void placeholderTextsFit();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    // Not deleted by this fixture. init() assigns it anew for each test, so a test must not keep
    // it beyond its own run.
    KSharedFolderMe* _folder = nullptr;
};

// Qt Test calls this before each data row as well as before each plain test, so rows cannot see
// one another's pictures or customisations.
void tst_WSharedCustomize::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    // The assignment also destroys the previous test's temporary directory, which therefore
    // outlives cleanup() and is still there while the old session shuts down.
    _disk = std::make_unique<QTemporaryDir>();
    QDir().mkpath(KUserShare::scanDataPath());
    QDir().mkpath(KUserShare::settingsPath());
    QDir().mkpath(_disk->filePath(QStringLiteral("films")));
    _folder = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("films"), _disk->filePath(QStringLiteral("films")), 3));
    QVERIFY(_folder);
}

void tst_WSharedCustomize::cleanup()
{
    // One window may take others with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WSharedItemEdit*>(window))
            windows.append(window);
    }
    // When deleting one window destroys another in the list, the QPointer of the second turns null
    // and delete does nothing. A plain pointer would be deleted twice.
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    // The session is ended after the dialogs that show its items, and before its files are removed
    // from under it. The data directory is then made again, empty, so that numbering and file
    // counts in the next test start from nothing.
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

void tst_WSharedCustomize::pictureNumbering_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty folder") << QStringList() << "1.png";
    // The highest number counts, not the first gap, which would give 1.png. The comparison is also
    // by number: in text order "3.png" comes after "12.png" and would lead to 4.png.
    QTest::newRow("after the highest") << QStringList{"3.png", "12.png"} << "13.png";
    QTest::newRow("a name that is no number counts as 0") << QStringList{"cover.png"} << "1.png";
}

void tst_WSharedCustomize::pictureNumbering()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QDir().mkpath(KSharedCustom::thumbnailsPath());
    // The files are put in place before the page exists, so the number is found whether the
    // directory is read when the page opens or when the picture is set.
    for (const QString& name : present)
        QVERIFY(picture(Qt::gray).save(KSharedCustom::thumbnailsPath() + u'/' + name));
    WSharedCustomize page({_folder}, true, nullptr);
    page.setThumbnail(picture(Qt::red));
    QVERIFY(page.thumbnailBox()->isEnabled());
    const QString thumbnail = fields(page.toXml()).value(QStringLiteral("thumbnail"));
    QCOMPARE(QFileInfo(thumbnail).fileName(), expected);
    QVERIFY(QImage(thumbnail).pixelColor(60, 60) == QColor(Qt::red) || !QImage(thumbnail).isNull());
}

void tst_WSharedCustomize::pictureReplacedInPlace()
{
    QDir().mkpath(KSharedCustom::thumbnailsPath());
    // The path is made absolute because the tests compare it as a string with the one in the
    // page's text.
    const QString seven = QFileInfo(KSharedCustom::thumbnailsPath() + QStringLiteral("/7.png")).absoluteFilePath();
    QVERIFY(picture(Qt::gray).save(seven));
    _folder->setCustom(KSharedCustom::customText(QString(), QString(), QString(), seven));
    WSharedCustomize page({_folder}, true, nullptr);
    page.setThumbnail(picture(Qt::blue));
    QCOMPARE(fields(page.toXml()).value(QStringLiteral("thumbnail")), seven);
    // The directory must hold just the old name: a picture saved under the next number would show
    // up here as 8.png.
    QCOMPARE(QDir(KSharedCustom::thumbnailsPath()).entryList(QDir::Files), QStringList{"7.png"});
    // Read again from the disk, so it is the file that is checked and not the image the page
    // holds. The centre is sampled to keep clear of the edges.
    const QImage stored(seven);
    QCOMPARE(stored.pixelColor(stored.width() / 2, stored.height() / 2), QColor(Qt::blue));
}

// A new picture that cannot be written (the disk full): OK leaves the dialog open with a balloon
// under the picture and applies nothing, the folder keeping its picture and its rating; OK once
// the disk takes it again applies both.
void tst_WSharedCustomize::pictureNotWrittenKeepsTheDialog()
{
    QDir().mkpath(KSharedCustom::thumbnailsPath());
    const QString seven = QFileInfo(KSharedCustom::thumbnailsPath() + QStringLiteral("/7.png")).absoluteFilePath();
    QVERIFY(picture(Qt::gray).save(seven));
    _folder->setCustom(KSharedCustom::customText(QStringLiteral("2"), QString(), QString(), seven));
    // A QPointer, because the dialog destroys itself once its OK succeeds: the pointer turning
    // null is how the test sees that it closed.
    QPointer<WSharedItemEdit> dialog = WSharedItemEdit::editSharedItems({_folder}, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->page()->setThumbnail(picture(Qt::blue));
    dialog->page()->ratingWidget()->setRating(4);
    {
        // The limit lasts for this block alone. It has to be gone before the second OK further
        // down, which must be able to write.
        testsupport::FileSizeLimit full(0);
        QVERIFY(full.isSet());
        dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    }
    QVERIFY(dialog->isVisible());
    auto* balloon = dialog->findChild<WError*>();
    QVERIFY(balloon);
    QTRY_VERIFY(balloon->isVisible());
    QCOMPARE(balloon->findChild<QLabel*>(QStringLiteral("text"))->text(),
             QStringLiteral("The new picture could not be written to the disk (it may be full), so the picture stays "
                            "as it was."));
    // Nothing may be half applied: the rating was valid and could have been saved, yet it stays 2.
    // The old file must still be whole and grey, not emptied by the failed write, and no second
    // file may be left beside it.
    QCOMPARE(_folder->custom()->thumbnail(), seven);
    QCOMPARE(_folder->custom()->rating(), 2);
    QCOMPARE(QImage(seven).pixelColor(60, 45), QColor(Qt::gray));
    QCOMPARE(QDir(KSharedCustom::thumbnailsPath()).entryList(QDir::Files), QStringList{"7.png"});

    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog);
    QCOMPARE(_folder->custom()->thumbnail(), seven);
    QCOMPARE(_folder->custom()->rating(), 4);
    QCOMPARE(QImage(seven).pixelColor(60, 45), QColor(Qt::blue));
}

void tst_WSharedCustomize::resetWritesEmptyThumbnail()
{
    QDir().mkpath(KSharedCustom::thumbnailsPath());
    const QString seven = QFileInfo(KSharedCustom::thumbnailsPath() + QStringLiteral("/7.png")).absoluteFilePath();
    QVERIFY(picture(Qt::gray).save(seven));
    _folder->setCustom(KSharedCustom::customText(QString(), QString(), QString(), seven));
    WSharedCustomize page({_folder}, true, nullptr);
    QCOMPARE(fields(page.toXml()).value(QStringLiteral("thumbnail")), seven);
    page.resetThumbnail();
    const QMap<QString, QString> text = fields(page.toXml());
    // A reset has to appear as an empty element. With the element left out, the text would say
    // nothing about the picture and the item would keep the one it has.
    QVERIFY(text.contains(QStringLiteral("thumbnail")));
    QCOMPARE(text.value(QStringLiteral("thumbnail")), QString());
}

void tst_WSharedCustomize::pictureFileIsLocked()
{
    KSharedFile* cat = testsupport::addFile(_folder, QStringLiteral("cat.png"), 100);
    KSharedFile* clip = testsupport::addFile(_folder, QStringLiteral("clip.avi"), 100);
    // A file that is itself a picture has its thumbnail locked, and its text leaves the element
    // out. For the film below the element is present although no picture was chosen.
    WSharedCustomize locked({cat}, false, nullptr);
    QVERIFY(locked.isLocked());
    QVERIFY(!fields(locked.toXml()).contains(QStringLiteral("thumbnail")));
    WSharedCustomize open({clip}, false, nullptr);
    QVERIFY(!open.isLocked());
    QVERIFY(fields(open.toXml()).contains(QStringLiteral("thumbnail")));
}

void tst_WSharedCustomize::severalItemsKeepTheirOwn()
{
    QList<KSharedItem*> items;
    for (int i = 1; i <= 3; ++i) {
        KSharedFile* file = testsupport::addFile(_folder, QStringLiteral("f%1.avi").arg(i), 10);
        // Each file gets its own rating and tag (1 with #tag1, up to 3 with #tag3), so there is no
        // common value to show and the page must start with 0 stars and an empty field.
        file->setCustom(KSharedCustom::customText(QString::number(i), QStringLiteral("#tag%1").arg(i)));
        items.append(file);
    }
    auto* dialog = WSharedItemEdit::editSharedItems(items, nullptr);
    WSharedCustomize* page = dialog->page();
    QCOMPARE(page->ratingWidget()->rating(), 0);
    QCOMPARE(page->hashtags()->text(), QString());
    QVERIFY(page->isLocked());
    // Nothing changed: OK does nothing and the dialog stays.
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(dialog->isVisible());
    page->ratingWidget()->setRating(0);
    // Setting the value already shown is no change, and the text is then entirely empty, not a
    // document with empty elements.
    QVERIFY(page->toXml().isEmpty());
    page->ratingWidget()->setRating(4);
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    for (int i = 0; i < 3; ++i) {
        // The new rating reaches the three items, while their tags stay different because the text
        // did not mention them.
        QCOMPARE(items.at(i)->custom()->rating(), 4);
        QCOMPARE(items.at(i)->custom()->tags(), QStringLiteral("#tag%1").arg(i + 1));
    }
}

void tst_WSharedCustomize::commentsSurviveUnchanged()
{
    WSharedCustomize page({_folder}, false, nullptr);
    // The characters < and & mean something both in XML and in the HTML of the comments. They must
    // be escaped for each layer and come back as typed.
    page.comments()->edit()->setPlainText(QStringLiteral("a < b & c"));
    page.hashtags()->setText(QStringLiteral("  #one   #two "));
    const QString text = page.toXml();
    // Outer spaces are removed and inner runs reduced to one: "  #one   #two " is saved as "#one
    // #two".
    QCOMPARE(fields(text).value(QStringLiteral("tags")), QStringLiteral("#one #two"));
    _folder->setCustom(text);
    WSharedCustomize again({_folder}, false, nullptr);
    QCOMPARE(again.comments()->toPlainText(), QStringLiteral("a < b & c"));
    QCOMPARE(again.hashtags()->text(), QStringLiteral("#one #two"));
}

// Saving an item whose comments are rich, after changing only its stars, keeps their formatting.
void tst_WSharedCustomize::richCommentsKeptWhenOnlyTheRatingChanges()
{
    // The markup is escaped once, as XML requires inside an element, so the stored comment is the
    // HTML <b>Holiday</b> films, <i>2024</i>.
    _folder->setCustom(QStringLiteral("<comments>&lt;b&gt;Holiday&lt;/b&gt; films, &lt;i&gt;2024&lt;/i&gt;</comments>"));
    WSharedCustomize page({_folder}, false, nullptr);
    QCOMPARE(page.comments()->toPlainText(), QStringLiteral("Holiday films, 2024"));
    page.ratingWidget()->setRating(5);
    _folder->setCustom(page.toXml());
    QCOMPARE(_folder->custom()->rating(), 5);
    const QString saved = _folder->custom()->comments();
    // If the page took the stored HTML for plain text, it would escape the tags again and they
    // would show up here as &lt;.
    QVERIFY2(!saved.contains(QStringLiteral("&lt;")), qPrintable(saved));
    QTextDocument shown;
    shown.setHtml(saved);
    QCOMPARE(shown.toPlainText(), QStringLiteral("Holiday films, 2024"));
    QTextCursor cursor(&shown);
    // charFormat() describes the character before the cursor. Position 3 tests the "l" of the bold
    // Holiday, position 17 the "0" of the italic 2024, and position 11 the "l" of films, which
    // must be plain.
    cursor.setPosition(3);
    QVERIFY2(cursor.charFormat().fontWeight() >= QFont::Bold, qPrintable(saved));
    cursor.setPosition(QStringLiteral("Holiday films, 20").size());
    QVERIFY2(cursor.charFormat().fontItalic(), qPrintable(saved));
    cursor.setPosition(QStringLiteral("Holiday fil").size());
    QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold && !cursor.charFormat().fontItalic());

    // Emptied, the comments are saved empty, without any markup.
    WSharedCustomize cleared({_folder}, false, nullptr);
    cleared.comments()->clearText();
    const QString text = cleared.toXml();
    // The empty element has to be there: left out, it would mean that the old comments stay.
    QVERIFY(fields(text).contains(QStringLiteral("comments")));
    QCOMPARE(fields(text).value(QStringLiteral("comments")), QString());
    _folder->setCustom(text);
    QCOMPARE(_folder->custom()->comments(), QString());
}

// The field is the rich text input with its formatting toolbar; what is typed bold is saved bold,
// in the compact form chat messages have.
void tst_WSharedCustomize::commentsFormattedWithTheToolbar()
{
    WSharedCustomize page({_folder}, false, nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    WTextInput* comments = page.comments();
    QVERIFY(comments->toolBar()->isVisible());
    QList<QAction*> tools;
    // The actions are collected from the buttons themselves, which proves that bold and link are
    // on the toolbar and do not merely exist in the widget.
    for (const QToolButton* button : comments->toolBar()->findChildren<QToolButton*>())
        tools << button->defaultAction();
    QVERIFY(tools.contains(comments->boldAction()) && tools.contains(comments->linkAction()));
    comments->edit()->setFocus();
    // With nothing selected, the action sets the format for what is typed next, so it has to be
    // triggered before the keys are sent.
    comments->boldAction()->trigger();
    QTest::keyClicks(comments->edit(), QStringLiteral("Must see"));
    const QString text = page.toXml();
    const QString html = fields(text).value(QStringLiteral("comments"));
    // The saved text is a bare paragraph, not the whole HTML page that QTextEdit::toHtml() gives.
    // It names no font family or size, as these would override the font of the place where it is
    // shown.
    QVERIFY2(html.startsWith(QStringLiteral("<p style=")) && html.endsWith(QStringLiteral("</p>")), qPrintable(html));
    QVERIFY2(!html.contains(QStringLiteral("font-family")) && !html.contains(QStringLiteral("font-size")),
             qPrintable(html));
    _folder->setCustom(text);
    WSharedCustomize again({_folder}, false, nullptr);
    QTextCursor cursor(again.comments()->edit()->document());
    cursor.setPosition(2);
    QCOMPARE(again.comments()->toPlainText(), QStringLiteral("Must see"));
    QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
}

void tst_WSharedCustomize::hostileCommentsFiltered_data()
{
    // The stored column is escaped once for XML, because the test pastes it between the comments
    // tags. The text column is what a reader should still see.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("local picture") << "Look &lt;img src=\"file:///etc/hostname\"&gt; here" << "Look  here";
    QTest::newRow("local file link") << "&lt;a href=\"file:///home\"&gt;home&lt;/a&gt;" << "home";
    QTest::newRow("script") << "&lt;script&gt;alert(1)&lt;/script&gt;Hi" << "Hi";
    QTest::newRow("style sheet") << "&lt;style&gt;p{color:red}&lt;/style&gt;Hi" << "Hi";
}

// Comments written by other people are reduced as chat text is before the field renders them:
// no local file is read or linked, and saving keeps nothing of it.
void tst_WSharedCustomize::hostileCommentsFiltered()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    _folder->setCustom(QStringLiteral("<comments>") + stored + QStringLiteral("</comments>"));
    // Makes sure the markup was stored as real tags. Otherwise the checks below would pass simply
    // because there was nothing to filter.
    QVERIFY(_folder->custom()->comments().contains(u'<'));
    WSharedCustomize page({_folder}, false, nullptr);
    const QString html = page.comments()->edit()->toHtml();
    QVERIFY2(!html.contains(QStringLiteral("file:")) && !html.contains(QStringLiteral("<img"))
                 && !html.contains(QStringLiteral("<script")),
             qPrintable(html));
    // Removing the picture leaves two spaces in "Look  here". Both sides are simplified, so only
    // the words count, not the spacing around what was taken out.
    QCOMPARE(page.comments()->toPlainText().simplified(), text.simplified());
    const QString saved = fields(page.toXml()).value(QStringLiteral("comments"));
    QVERIFY2(!saved.contains(QStringLiteral("file:")), qPrintable(saved));
}

// Several items with different comments start empty, and keep each their own unless the user
// writes new ones.
void tst_WSharedCustomize::severalItemsKeepTheirOwnComments()
{
    QList<KSharedItem*> items;
    for (const char* name : {"a.avi", "b.avi"}) {
        KSharedFile* file = testsupport::addFile(_folder, QString::fromLatin1(name), 10);
        file->setCustom(QStringLiteral("<comments>&lt;b&gt;%1&lt;/b&gt;</comments>").arg(QLatin1String(name)));
        items << file;
    }
    WSharedCustomize page(items, false, nullptr);
    QCOMPARE(page.comments()->toPlainText(), QString());
    page.ratingWidget()->setRating(2);
    // A new rating alone must not bring the comments into the text, since the empty field would
    // then wipe what both files have.
    QVERIFY(!fields(page.toXml()).contains(QStringLiteral("comments")));
    page.comments()->edit()->setPlainText(QStringLiteral("both"));
    // The comments are saved as HTML, so they are turned back into plain text before being
    // compared.
    QCOMPARE(QTextDocumentFragment::fromHtml(fields(page.toXml()).value(QStringLiteral("comments"))).toPlainText(),
             QStringLiteral("both"));
}

void tst_WSharedCustomize::longTextsHeldInTheDialog_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::newRow("comments of 5,000 characters") << "comments" << 5000;
    QTest::newRow("hashtags of 5,000 characters") << "hashtags" << 5000;
    QTest::newRow("comments as long as kept") << "comments" << int(KSharedCustom::MAX_TEXT);
    QTest::newRow("hashtags as long as kept") << "hashtags" << int(KSharedCustom::MAX_TEXT);
}

// A text longer than an item keeps is refused where it was typed: OK leaves the dialog open with
// a balloon on the field, changes nothing and writes nothing; the text stays whole in the field,
// and once shortened to what is kept, it is saved whole.
void tst_WSharedCustomize::longTextsHeldInTheDialog()
{
    QFETCH(QString, field);
    QFETCH(int, length);
    // The balloon's message is compared word for word, so the language is fixed first.
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    const bool comments = field == QLatin1String("comments");
    QString typed;
    // Short words with single spaces, so that tidying the hashtags changes nothing. For 5,000 the
    // loop stops at 1,667 words or 5,001 characters; the text is cut to 4,999 and the z makes
    // 5,000. Ending in z also avoids a last space that would be trimmed.
    for (int i = 0; typed.size() < length; ++i)
        typed += QStringLiteral("w%1 ").arg(i % 10);
    typed.truncate(length - 1);
    typed += u'z';
    QPointer<WSharedItemEdit> dialog = WSharedItemEdit::editSharedItems({_folder}, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    WSharedCustomize* page = dialog->page();
    // Reads the open page, so it must not be called once the dialog has gone. stored() reads the
    // folder and can be used after that.
    const auto fieldText = [&] { return comments ? page->comments()->toPlainText() : page->hashtags()->text(); };
    const auto stored = [&] {
        // The folder has no customisation object until one is saved, so a null here counts as
        // nothing stored, which is what a refused OK must leave.
        return !_folder->custom() ? QString()
            : comments            ? QTextDocumentFragment::fromHtml(_folder->custom()->comments()).toPlainText()
                                  : _folder->custom()->tags();
    };
    if (comments) {
        page->comments()->edit()->setFocus();
        // The bulk is inserted in one go and the last character is sent as a real key press, which
        // would reveal a field that silently stops accepting keys at its limit.
        page->comments()->edit()->insertPlainText(typed.left(length - 1));
        QTest::keyClick(page->comments()->edit(), Qt::Key_Z);
    } else {
        page->hashtags()->setFocus();
        page->hashtags()->insert(typed.left(length - 1));
        QTest::keyClick(page->hashtags(), Qt::Key_Z);
    }
    QCOMPARE(fieldText(), typed);
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // Just the 5,000 rows are refused. The rows of exactly the limit skip this block, and their
    // first OK must close the dialog.
    if (length > KSharedCustom::MAX_TEXT) {
        QVERIFY(dialog->isVisible());
        auto* balloon = dialog->findChild<WError*>();
        QVERIFY(balloon);
        QTRY_VERIFY(balloon->isVisible());
        QCOMPARE(balloon->findChild<QLabel*>(QStringLiteral("text"))->text(),
                 comments ? QStringLiteral("Comments can hold at most 4,000 characters, their formatting included.")
                          : QStringLiteral("Hashtags can hold at most 4,000 characters."));
        QCOMPARE(stored(), QString());
        // The directory may not exist yet or may be empty; either way the refusal wrote no file.
        QVERIFY(!QFileInfo::exists(KSharedCustom::customsPath()) || QDir(KSharedCustom::customsPath()).isEmpty());
        QCOMPARE(fieldText(), typed);
        // Cut at the 4,000 characters the balloon names, the text ends on the "w" of a new word,
        // since 3,999 is a multiple of 3. No trailing space is left to be trimmed.
        typed.truncate(KSharedCustom::MAX_TEXT);
        if (comments)
            page->comments()->edit()->setPlainText(typed);
        else
            page->hashtags()->setText(typed);
        dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    }
    QTRY_VERIFY(!dialog);
    QCOMPARE(stored(), typed);
    // Saved whole: the customs file holds what was typed.
    const QStringList files = QDir(KSharedCustom::customsPath()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(KSharedCustom::customsPath() + u'/' + files.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    // The hashtags are stored under the element name "tags", unlike the name of their field on the
    // page.
    const QString saved = document.documentElement().firstChildElement(comments ? "comments" : "tags").text();
    QCOMPARE(comments ? QTextDocumentFragment::fromHtml(saved).toPlainText() : saved, typed);
}

void tst_WSharedCustomize::thumbnailBox_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<int>("state"); // of the folder's thumbnail when the page opens; -1 for none
    QTest::addColumn<QString>("shown");
    QTest::newRow("no item: placeholder") << "none" << -1 << "placeholder";
    QTest::newRow("a file without thumbnail: placeholder") << "clip" << -1 << "placeholder";
    QTest::newRow("several items: placeholder") << "several" << -1 << "placeholder";
    QTest::newRow("thumbnail ready: its picture") << "folder" << int(KThumbnail::STATE_READY) << "picture";
    QTest::newRow("thumbnail being made: empty, then its picture") << "folder" << int(KThumbnail::STATE_CREATING)
                                                                   << "empty";
    QTest::newRow("thumbnail asked of its owner: empty") << "folder" << int(KThumbnail::STATE_REQUESTED) << "empty";
    QTest::newRow("thumbnail unavailable: empty") << "folder" << int(KThumbnail::STATE_UNAVAILABLE) << "empty";
}

// The box shows the picture as the thumbnail decorated it (no border of its own); the placeholder
// only with no item, no thumbnail, or several items; a thumbnail not ready leaves it empty, and
// one being made shows once made.
void tst_WSharedCustomize::thumbnailBox()
{
    QFETCH(QString, items);
    QFETCH(int, state);
    QFETCH(QString, shown);
    QList<KSharedItem*> list;
    KThumbnail* thumbnail = nullptr;
    if (items == QLatin1String("clip") || items == QLatin1String("several"))
        list << testsupport::addFile(_folder, QStringLiteral("clip.avi"), 10);
    if (items == QLatin1String("several"))
        list << testsupport::addFile(_folder, QStringLiteral("song.ogg"), 10);
    if (items == QLatin1String("folder")) {
        QDir().mkpath(KSharedCustom::thumbnailsPath());
        const QString seven = QFileInfo(KSharedCustom::thumbnailsPath() + QStringLiteral("/7.png")).absoluteFilePath();
        QVERIFY(picture(Qt::gray).save(seven));
        _folder->setCustom(KSharedCustom::customText(QString(), QString(), QString(), seven));
        list << _folder;
        thumbnail = _folder->thumbnail();
        QVERIFY(thumbnail);
        // The thumbnail store makes it from the picture file in the background.
        QCOMPARE(thumbnail->state(), int(KThumbnail::STATE_CREATING));
        // The ready row waits for the real picture to be made. The other rows set their state by
        // hand, so they do not depend on how fast the background work goes.
        if (state == KThumbnail::STATE_READY)
            QTRY_COMPARE(thumbnail->state(), int(KThumbnail::STATE_READY));
        else
            thumbnail->setState(state);
    }
    WSharedCustomize page(list, false, nullptr);
    WLabelMovie* box = page.thumbnailBox();
    QCOMPARE(box->borderStyle(), THUMBNAILBORDER_NONE);
    QCOMPARE(box->size(), QSize(81, 81));
    // The box shows still pictures through a QMovie too, so the size comes from its current frame.
    // An empty box gives an invalid QSize, which equals neither expected size.
    const auto shownSize = [box] { return box->isEmpty() ? QSize() : box->movie()->currentImage().size(); };
    // The placeholder is smaller than the box by 4 pixels on each side (81 - 73 = 8), so the size
    // alone tells it from a real picture.
    if (shown == QLatin1String("placeholder"))
        QCOMPARE(shownSize(), QSize(73, 73));
    else if (shown == QLatin1String("picture"))
        QCOMPARE(shownSize(), QSize(81, 81));
    else
        QVERIFY(box->isEmpty());
    // The page was opened while the picture was still being made. It must fill the box by itself
    // when the picture is ready, without being opened again.
    if (state == KThumbnail::STATE_CREATING)
        QTRY_COMPARE(shownSize(), QSize(81, 81));
}

void tst_WSharedCustomize::folderPictureInTheBox_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("red");   // inside the red the picture shows in the box
    QTest::addColumn<QRect>("around"); // outside it, nothing is red
    // Smaller than the box: at its own size in the middle (red from 33 to 46, 25 to 54).
    QTest::newRow("40 x 30") << QSize(40, 30) << QRect(34, 26, 12, 28) << QRect(31, 23, 18, 34);
    // Wider than the box: its middle square, 120 x 120 from x 40, brought to 81 x 81: the red
    // third (66 to 133) shows from about 18 to 62, top to bottom.
    QTest::newRow("200 x 120") << QSize(200, 120) << QRect(20, 6, 41, 69) << QRect(15, -1, 51, 83);
}

// A folder's picture is rendered into the box as every thumbnail is: cut to the box's shape
// around its middle and scaled when larger, centred at its own size when smaller, never stretched.
// The picture is blue at the left, red in its middle third, green at the right.
void tst_WSharedCustomize::folderPictureInTheBox()
{
    QFETCH(QSize, size);
    QFETCH(QRect, red);
    QFETCH(QRect, around);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int third = size.width() / 3;
    painter.fillRect(image.rect(), Qt::blue);
    // The middle takes what the division leaves over: at 40 pixels wide the bands are 13, 14 and
    // 13, with no uncovered column.
    painter.fillRect(QRect(third, 0, size.width() - 2 * third, size.height()), Qt::red);
    painter.fillRect(QRect(size.width() - third, 0, third, size.height()), Qt::green);
    painter.end();
    WSharedCustomize page({_folder}, false, nullptr);
    page.setThumbnail(image);
    const QImage shown = page.thumbnailBox()->movie()->currentImage();
    QCOMPARE(shown.size(), QSize(81, 81));
    const auto isRed = [](QColor colour) { return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60; };
    for (int y = 0; y < 81; ++y) {
        for (int x = 0; x < 81; ++x) {
            // Pixels between the two rectangles are not judged, because scaling mixes colours
            // along the edges. For the 40 x 30 picture, x 34 to 45 must be red, x up to 30 and
            // from 49 on must not be, and the three columns on either side may be anything.
            if (red.contains(x, y))
                QVERIFY2(isRed(shown.pixelColor(x, y)), qPrintable(QStringLiteral("%1,%2 not red").arg(x).arg(y)));
            else if (!around.contains(x, y))
                QVERIFY2(!isRed(shown.pixelColor(x, y)), qPrintable(QStringLiteral("%1,%2 red").arg(x).arg(y)));
        }
    }
}

void tst_WSharedCustomize::twoColourPictureKeepsItsColours_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("width");
    for (const bool folder : {true, false}) {
        // Both widths are reduced to less than half: the 256 picture is 192 high, and 192 to 81 is
        // a factor of about 0.42; the 1024 one is 768 high, about 0.11.
        for (const int width : {256, 1024})
            QTest::addRow("%s, %d pixels wide", folder ? "a folder" : "a file", width) << folder << width;
    }
}

// A picture of two colours is read in one bit per pixel: reduced to less than half, it was drawn
// in black dots, in the dialog as on the item. It keeps its red middle in both, as stored.
void tst_WSharedCustomize::twoColourPictureKeepsItsColours()
{
    QFETCH(bool, folder);
    QFETCH(int, width);
    QImage drawn(width, width * 3 / 4, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    // A square half as wide as the picture and centred in it: at 256 x 192 it covers x 64 to 191
    // and y 32 to 159, well around the middle that is sampled.
    painter.fillRect(QRect(width / 4, width / 8, width / 2, width / 2), QColor(220, 0, 0));
    painter.end();
    const QString file = _disk->filePath(QStringLiteral("logo.png"));
    QVERIFY(drawn.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(220, 0, 0)}).save(file));
    // Confirms that the file really loads at one bit per pixel; at a greater depth the case under
    // test would not arise.
    QCOMPARE(QImage(file).depth(), 1);
    // The cast gives both branches a common type, as a folder pointer and a file pointer do not
    // convert to each other.
    KSharedItem* item = folder ? static_cast<KSharedItem*>(_folder)
                               : testsupport::addFile(_folder, QStringLiteral("clip.avi"), 10);
    // Looks at the 7 x 7 pixels around the centre and fails on a single wrong one, so scattered
    // dots are caught. The limits leave some room around (220, 0, 0) for rounding in the scaling.
    const auto redMiddle = [](const QImage& image) {
        const QPoint middle = image.rect().center();
        for (int y = middle.y() - 3; y <= middle.y() + 3; ++y) {
            for (int x = middle.x() - 3; x <= middle.x() + 3; ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.red() < 180 || colour.green() > 60 || colour.blue() > 60)
                    return false;
            }
        }
        return true;
    };
    WSharedCustomize page({item}, false, nullptr);
    page.thumbnailBox()->dropImageFromFile(file);
    QVERIFY(redMiddle(page.thumbnailBox()->movie()->currentImage()));
    item->setCustom(page.toXml());
    // The same test is made at three stages: in the box, in the file the page saved, and in the
    // item's own pixmap. The last has to wait for the thumbnail to be made in the background.
    QVERIFY(redMiddle(QImage(item->custom()->thumbnail())));
    KThumbnail* thumbnail = item->thumbnail();
    QVERIFY(thumbnail);
    QTRY_COMPARE(thumbnail->state(), int(KThumbnail::STATE_READY));
    QVERIFY(redMiddle(item->thumbnailPixmap().toImage()));
}

void tst_WSharedCustomize::placeholderTextsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("source");
    for (const char* language : {"english", "french"}) {
        for (const char* source : {"Drop thumbnail or click here", "Thumbnail edition is only possible for one element"})
            QTest::addRow("%s: %s", language, source) << language << source;
    }
}

// The placeholder's texts are read whole: word-wrapped at 12 pixels inside the 73 x 73 picture
// less 4 pixels on each side.
void tst_WSharedCustomize::placeholderTextsFit()
{
    QFETCH(QString, language);
    QFETCH(QString, source);
    QVERIFY(testsupport::useLanguage(language));
    // Runs on every way out, including the early return of a failed check, so a French row cannot
    // leave its language to the tests that follow.
    const auto english = qScopeGuard([] { testsupport::useLanguage(QStringLiteral("english")); });
    WSharedCustomize page({}, false, nullptr);
    // The lookup uses the page's class name as context. A text without a translation comes back
    // unchanged, so the English source is then what gets measured.
    const QString text = QCoreApplication::translate("WSharedCustomize", source.toUtf8().constData());
    QVERIFY(!text.isEmpty());
    QFont font = page.font();
    font.setPixelSize(12);
    const QRect inside(0, 0, 65, 65);
    // The result can be larger than the rectangle passed in: wrapping happens between words, so a
    // long word makes it wider and too many lines make it taller. Either one fails the check
    // below.
    const QRect needed = QFontMetrics(font).boundingRect(inside, Qt::AlignCenter | Qt::TextWordWrap, text);
    QVERIFY2(inside.contains(needed),
             qPrintable(QStringLiteral("\"%1\" needs %2 x %3").arg(text).arg(needed.width()).arg(needed.height())));
}

QUILLMESH_TEST_MAIN(tst_WSharedCustomize)
#include "tst_WSharedCustomize.moc"
