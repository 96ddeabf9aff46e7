/*
 * Drives the shared-folder editor against a temporary session and a temporary directory, then
 * checks the widgets, the settings text and the folder that results. A test lays out files under
 * _disk, opens an editor on them, works its fields and buttons, and looks the outcome up in the
 * session or on disk. The subfolders are read in the background, so openOn() waits for that read,
 * while tests about refusals or about the read itself call the editor's factory directly. A
 * message box blocks the call that opens it, so its answer must be queued beforehand. Editors
 * still open when a test ends are deleted before the session they work on.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThreadPool>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "ChatSession.h"
#include "DialogSupport.h"
#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KMain.h"
#include "KSharedFolderMe.h"
#include "KSharedItemModel.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "KSharedCustom.h"
#include "views/WError.h"
#include "views/WGroupList.h"
#include "views/WSharedCustomize.h"
#include "views/WSharedFolderEdit.h"
#include "views/WChatTextEdit.h"
#include "views/WTextInput.h"

namespace {
// Makes the parent folders too, so a test can name a deep path straight away. The size comes from
// resizing an empty file, as only names and sizes matter here. A failed QVERIFY leaves this helper
// but not the test that called it.
void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// Looks at direct children only and compares the whole name, so "Music" does not find "Music2".
// Gives nullptr when no child has the name.
QTreeWidgetItem* row(QTreeWidgetItem* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    }
    return nullptr;
}

// Keeps the order of the tree, so comparing the result with a list checks the sorting as well as
// the content.
QStringList names(const QTreeWidgetItem* parent)
{
    QStringList result;
    for (int i = 0; i < parent->childCount(); ++i)
        result.append(parent->child(i)->text(0));
    return result;
}

// The caller supplies the document and keeps it in scope while it uses the element, which belongs
// to that document's tree.
QDomElement parsed(const QString& text, QDomDocument& document)
{
    document.setContent(text);
    return document.documentElement();
}

// Collects direct children in document order, with XML escapes already decoded. A missing element
// gives an empty list, not a list with an empty string, so a comparison with a one-entry list also
// proves that the element occurs exactly once.
QStringList texts(const QDomElement& root, const QString& name)
{
    QStringList result;
    for (QDomElement e = root.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        result.append(e.text());
    return result;
}
} // namespace

// The shared-folder editor on a local session: the subfolder tree read off the GUI thread and its
// totals, the element it builds, the proposed names, the folders it refuses on every road, and
// the stored exclusions it keeps when the tree could not be read.
class tst_WSharedFolderEdit : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init() before and cleanup() after each test function, and once per row for those
    // with a _data() partner, so rows share no session or files.
    void init();
    void cleanup();
    void subfolderTreeAndTotals();
    void manyFilesInRed_data();
    void manyFilesInRed();
    void linkLoopEnds();
    void elementRoundTrip();
    void proposedNames();
    void refusedFolders_data();
    void refusedFolders();
    void dropOnMyDevices();
    void storedExclusionsKept();
    void quotaOpens_data();
    void quotaOpens();
    void newFolderSharedWithGroup();
    void cancelWhileReadingSharesNothing();
    void pictureNotWrittenSharesNothingYet();
    void longCommentsShareNothingYet();
    void titleOfTheProposedNameThenOfOk();
    void recursionDuringTheReadFollowsTheBox();
    void everyFieldNamed();

private:
    WSharedFolderEdit* openOn(const QString& path);
    // Answers the next message box with a button.
    void answerLater(QMessageBox::StandardButton button);

    // Must outlive the editors, which is why cleanup() deletes them before resetting it.
    std::unique_ptr<testsupport::ChatSession> _session;
    // Not reset in cleanup(): the directory of one test goes when init() puts the next one in its
    // place, or with the test object.
    std::unique_ptr<QTemporaryDir> _disk;
    // Text of the last box that answerLater() answered, empty if none was.
    QString _asked;
};

// cleanup() empties App->dataPath after each test, so the folders needed are made here each time
// rather than once for the whole run.
void tst_WSharedFolderEdit::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QDir().mkpath(KUserShare::scanDataPath());
    QDir().mkpath(KUserShare::settingsPath());
    // Otherwise a row whose box never opened could pass on the text left by the row before.
    _asked.clear();
}

// Also runs after a test that failed halfway, so it takes no editor for granted and searches the
// top-level windows for those left open.
void tst_WSharedFolderEdit::cleanup()
{
    // One window may take others with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WSharedFolderEdit*>(window))
            windows.append(window);
    }
    // A window already deleted along with an earlier one leaves a null pointer here, and deleting
    // null does nothing.
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    // The session goes after the editors and before its data folder, so that whatever it may write
    // while closing is removed too.
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// Opens an editor for a new folder and runs the event loop until the subfolders are read, for at
// most 30 seconds. Gives nullptr at once when the editor refuses the path. After a timeout it
// warns and still returns the editor, so a test that depends on the read must check
// isReadFinished() itself.
WSharedFolderEdit* tst_WSharedFolderEdit::openOn(const QString& path)
{
    WSharedFolderEdit* editor = WSharedFolderEdit::createSharedFolder(path, nullptr);
    if (editor && !QTest::qWaitFor([editor] { return editor->isReadFinished(); }, 30000))
        qWarning("the subfolders were never read");
    return editor;
}

// Call this before the code that opens the box. The box runs its own event loop and holds up its
// caller; the zero timer fires inside that loop, when the box is the active modal widget.
void tst_WSharedFolderEdit::answerLater(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, this, [this, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Taken before the click, since the click ends the box.
        _asked = box->text();
        box->button(button)->click();
    });
}

// The files that must not count weigh 1000 bytes each and the others 25 together, so one wrongly
// counted file would show at once in the totals.
void tst_WSharedFolderEdit::subfolderTreeAndTotals()
{
    const QString source = _disk->filePath(QStringLiteral("src"));
    writeFile(source + QStringLiteral("/a.txt"), 10);
    // Hidden files, the content of hidden folders and names ending in .downloading stay out of the
    // totals, and .secret gets no row in the tree.
    writeFile(source + QStringLiteral("/.hidden.txt"), 1000);
    writeFile(source + QStringLiteral("/.secret/x.txt"), 1000);
    writeFile(source + QStringLiteral("/part.downloading"), 1000);
    writeFile(source + QStringLiteral("/Music/m1"), 5);
    writeFile(source + QStringLiteral("/Music/Live/l1"), 3);
    writeFile(source + QStringLiteral("/Music2/m2"), 7);
    WSharedFolderEdit* editor = openOn(source);
    QVERIFY(editor);
    QCOMPARE(editor->nameField()->text(), QStringLiteral("src"));
    QTreeWidgetItem* root = editor->subFolders()->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("src"));
    QCOMPARE(names(root), QStringList({"Music", "Music2"}));
    // The item keeps its file count under UserRole and its bytes under UserRole + 1, subfolders
    // included: a.txt, m1, l1 and m2 make 4 files and 10 + 5 + 3 + 7 = 25 bytes.
    QCOMPARE(root->data(0, Qt::UserRole).toInt(), 4);
    QCOMPARE(root->data(0, Qt::UserRole + 1).toLongLong(), 25);
    QVERIFY(editor->subFolders()->isEnabled());
    QVERIFY(editor->sizeLabel()->text().startsWith(QStringLiteral("Total size: 4 files for ")));

    // Unchecking Music takes Live with it, and exactly what they added.
    QTreeWidgetItem* music = row(root, QStringLiteral("Music"));
    QTreeWidgetItem* live = row(music, QStringLiteral("Live"));
    music->setCheckState(0, Qt::Unchecked);
    QCOMPARE(live->checkState(0), Qt::Unchecked);
    // Music2 begins with the name of the unchecked folder, so a test by path prefix alone would
    // wrongly uncheck it.
    QCOMPARE(row(root, QStringLiteral("Music2"))->checkState(0), Qt::Checked);
    // m1 and l1 are gone from the sums: 4 - 2 = 2 files and 25 - 5 - 3 = 17 bytes.
    QCOMPARE(root->data(0, Qt::UserRole).toInt(), 2);
    QCOMPARE(root->data(0, Qt::UserRole + 1).toLongLong(), 17);
    QDomDocument document;
    // Live is unchecked too but has no entry of its own, because excluding Music covers everything
    // below it.
    QCOMPARE(texts(parsed(editor->settingsElement(), document), QStringLiteral("excludedfolder")),
             QStringList{source + QStringLiteral("/Music")});

    // Checking a folder below an unchecked one checks that one too.
    live->setCheckState(0, Qt::Checked);
    QCOMPARE(music->checkState(0), Qt::Checked);
    // Back at 4, since m1 counts again together with l1 once Music is checked.
    QCOMPARE(root->data(0, Qt::UserRole).toInt(), 4);

    // Without recursion only the files directly inside count.
    editor->recursiveBox()->setChecked(false);
    QVERIFY(!editor->subFolders()->isEnabled());
    // That one file is a.txt; the hidden and the unfinished one beside it still do not count.
    QVERIFY(editor->sizeLabel()->text().startsWith(QStringLiteral("Total size: 1 files for ")));
}

// The two rows sit on either side of the limit: 500 files are still shown normally, 501 are red.
void tst_WSharedFolderEdit::manyFilesInRed_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("red");
    QTest::newRow("500") << 500 << false;
    QTest::newRow("501") << 501 << true;
}

// The files are empty, so the colour can only come from their number and not from the total size.
void tst_WSharedFolderEdit::manyFilesInRed()
{
    QFETCH(int, files);
    QFETCH(bool, red);
    const QString source = _disk->filePath(QStringLiteral("many"));
    for (int i = 0; i < files; ++i)
        writeFile(source + QStringLiteral("/%1.txt").arg(i), 0);
    WSharedFolderEdit* editor = openOn(source);
    QVERIFY(editor);
    const QColor shown = editor->sizeLabel()->palette().color(QPalette::WindowText);
    // Comparing the test for red with the expected flag covers both rows: red must appear in one
    // and must be absent in the other.
    QCOMPARE(shown == QColor(Qt::red), red);
    QVERIFY(editor->sizeLabel()->text().contains(QStringLiteral("%1 files").arg(files)));
}

// The link leads from src/inner/back to src itself. A read that followed it would go through
// src/inner/back/inner/back and so on without end.
void tst_WSharedFolderEdit::linkLoopEnds()
{
    const QString source = _disk->filePath(QStringLiteral("src"));
    writeFile(source + QStringLiteral("/inner/f"), 1);
    QVERIFY(QFile::link(source, source + QStringLiteral("/inner/back")));
    WSharedFolderEdit* editor = openOn(source);
    // openOn() returns the editor even after its timeout, so the end of the read has to be asked
    // for here.
    QVERIFY(editor && editor->isReadFinished());
    QTreeWidgetItem* inner = row(editor->subFolders()->topLevelItem(0), QStringLiteral("inner"));
    QVERIFY(inner);
    // The link does not get a row either.
    QCOMPARE(inner->childCount(), 0);
}

// Sets the fields to values that are awkward in XML, builds the settings text, parses it again and
// compares what comes out. A value that was not escaped would break the parsing or come back
// changed.
void tst_WSharedFolderEdit::elementRoundTrip()
{
    const QString source = _disk->filePath(QStringLiteral("R&D <2>"));
    QVERIFY(QDir().mkpath(source));
    WSharedFolderEdit* editor = openOn(source);
    QVERIFY(editor);
    // The spaces around the name are there to be trimmed: the element must hold "Tom & Jerry"
    // without them.
    editor->nameField()->setText(QStringLiteral("  Tom & Jerry  "));
    editor->password()->setText(QStringLiteral("p&<w\""));
    // The button ids are the access values themselves, so id 5 is written as access 5.
    editor->access()->button(5)->setChecked(true);
    editor->quotaBox()->setChecked(true);
    editor->quota()->setValue(3);
    // The groups are cleared first so that exactly one is checked afterwards; this is what gives
    // forallgroups 0 and a single group element.
    editor->groups()->clearGroups();
    editor->groups()->checkGroup(_session->friends->id());
    QVERIFY(!editor->groups()->isAllChecked());
    QDomDocument document;
    const QDomElement root = parsed(editor->settingsElement(), document);
    QCOMPARE(root.tagName(), QStringLiteral("sharedfolder"));
    QCOMPARE(texts(root, QStringLiteral("name")), QStringList{"Tom & Jerry"});
    QCOMPARE(texts(root, QStringLiteral("source")), QStringList{source});
    QCOMPARE(texts(root, QStringLiteral("password")), QStringList{"p&<w\""});
    QCOMPARE(texts(root, QStringLiteral("access")), QStringList{"5"});
    // The box counts in units of 1024 x 1024 x 1024 bytes, and the element holds bytes: 3 x
    // 1073741824 = 3221225472.
    QCOMPARE(texts(root, QStringLiteral("quota")), QStringList{"3221225472"});
    QCOMPARE(texts(root, QStringLiteral("forallgroups")), QStringList{"0"});
    QCOMPARE(texts(root, QStringLiteral("group")), QStringList{QString::number(_session->friends->id())});
    // Neither this setting nor recursion was touched, so the two last lines check what a new
    // folder starts with.
    QCOMPARE(texts(root, QStringLiteral("availablefromhttp")), QStringList{"0"});
    QCOMPARE(texts(root, QStringLiteral("recursive")), QStringList{"1"});
}

// The proposal is the last part of the path, cut to 64 characters and numbered from 2 if that name
// is taken.
void tst_WSharedFolderEdit::proposedNames()
{
    const QString longName = QString(70, u'x');
    QCOMPARE(WSharedFolderEdit::proposedName(_disk->filePath(longName)), QString(64, u'x'));
    // A root path has no last part to take a name from, so a fixed name stands in.
    QCOMPARE(WSharedFolderEdit::proposedName(QDir::rootPath()), QStringLiteral("My shared folder"));
    QVERIFY(QDir().mkpath(_disk->filePath(QStringLiteral("taken"))));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QString(64, u'x'), _disk->filePath(QStringLiteral("taken")), 3)));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QString(60, u'x') + QStringLiteral(" (2)"),
                                                                 _disk->filePath(QStringLiteral("taken")), 3)));
    // The suffix must fit in the 64 characters as well: " (3)" takes 4, which leaves 60 of the
    // folder's name. Both the plain name and number 2 are taken by now, so 3 is the first one
    // free.
    QCOMPARE(WSharedFolderEdit::proposedName(_disk->filePath(longName)), QString(60, u'x') + QStringLiteral(" (3)"));
    // Only an exact match counts for the proposal; OK then finds the name taken.
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("Films"), _disk->filePath(QStringLiteral("taken")), 3)));
    QCOMPARE(WSharedFolderEdit::proposedName(_disk->filePath(QStringLiteral("films"))), QStringLiteral("films"));
    QCOMPARE(KSharedFolderMe::validateName(QStringLiteral("films"), nullptr), QStringLiteral("This name is already used"));
}

// Each row gives a path, the button to press in the box, whether an editor then opens, and a part
// of the text the box must show.
void tst_WSharedFolderEdit::refusedFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTest::newRow("root") << QDir::rootPath() << int(QMessageBox::Ok) << false << "Drives are not allowed as shared folder";
    QTest::newRow("home") << home << int(QMessageBox::Ok) << false << "This system folder is not allowed as shared folder";
    // The added "/./" leads to the same folder, so the refusal cannot rest on comparing the path
    // as typed.
    QTest::newRow("home spelled otherwise") << home + QStringLiteral("/./") << int(QMessageBox::Ok) << false
                                            << "This system folder is not allowed as shared folder";
    // The documents folder is only asked about, not refused: the same question ends without an
    // editor on No and with one on Yes.
    QTest::newRow("documents, no") << documents << int(QMessageBox::No) << false << "Are you sure you want to share it ?";
    QTest::newRow("documents, yes") << documents << int(QMessageBox::Yes) << true << "Are you sure you want to share it ?";
}

void tst_WSharedFolderEdit::refusedFolders()
{
    QFETCH(QString, path);
    QFETCH(int, answer);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    // The documents folder may not exist on the machine that runs the test.
    QDir().mkpath(path);
    answerLater(QMessageBox::StandardButton(answer));
    // Called directly, since only whether an editor opens matters here and the user's own folder
    // need not be read to the end.
    WSharedFolderEdit* editor = WSharedFolderEdit::createSharedFolder(path, nullptr);
    QCOMPARE(editor != nullptr, opens);
    QVERIFY2(_asked.contains(message), qPrintable(_asked));
}

// The model accepts a drop only if it is exactly one local folder, and then merely asks for the
// editor through a signal. Two folders, a file and a web address are turned down without that
// signal.
void tst_WSharedFolderEdit::dropOnMyDevices()
{
    KSharedItemModel model(nullptr);
    model.setPath(model.pathFromSharedPath(KUserMe::me()->userShare()->path()));
    QSignalSpy asked(&model, &KSharedItemModel::createSharedFolderRequested);
    const QString a = _disk->filePath(QStringLiteral("a"));
    const QString b = _disk->filePath(QStringLiteral("b"));
    writeFile(a + QStringLiteral("/f"), 1);
    QVERIFY(QDir().mkpath(b));
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // Row and column -1 with an invalid index is how Qt reports a drop on the view itself rather
    // than between its items.
    QVERIFY(!model.dropMimeData(&two, Qt::CopyAction, -1, -1, QModelIndex()));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(a + QStringLiteral("/f"))});
    QVERIFY(!model.dropMimeData(&file, Qt::CopyAction, -1, -1, QModelIndex()));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a"))});
    QVERIFY(!model.dropMimeData(&remote, Qt::CopyAction, -1, -1, QModelIndex()));
    QCOMPARE(asked.count(), 0);
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(a)});
    QVERIFY(model.dropMimeData(&one, Qt::CopyAction, -1, -1, QModelIndex()));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), a);
    // The dropped home folder goes through the editor's own refusal.
    answerLater(QMessageBox::Ok);
    // The model only hands over a path, so the check for system folders has to sit in the editor's
    // factory and is tried there.
    QCOMPARE(WSharedFolderEdit::createSharedFolder(QStandardPaths::writableLocation(QStandardPaths::HomeLocation), nullptr),
             nullptr);
}

// With the source folder gone the tree has nothing to show. Pressing OK must then save the other
// changes but keep the stored exclusions, rather than take the empty tree for "nothing excluded".
void tst_WSharedFolderEdit::storedExclusionsKept()
{
    const QString gone = _disk->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(gone + QStringLiteral("/Private")));
    KSharedFolderMe* folder = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("Gone"), gone, 3, QStringLiteral("<excludedfolder>%1/Private</excludedfolder><forallgroups>1</forallgroups>").arg(gone)));
    QVERIFY(folder);
    QVERIFY(QDir(gone).removeRecursively());
    auto* editor = WSharedFolderEdit::editSharedFolder(folder, nullptr);
    // No waiting here: with no source folder to go through, the read counts as finished as soon as
    // the editor is open.
    QVERIFY(editor->isReadFinished());
    QVERIFY(editor->warningLabel()->text().contains(QStringLiteral("The source path does not exist")));
    // The folder was shared with access 3, so finding 1 afterwards proves that OK really stored
    // the settings and the exclusions were not kept merely because nothing was saved.
    editor->access()->button(1)->setChecked(true);
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(folder->access(), 1);
    QCOMPARE(folder->excludedFolders(), QStringList{QDir::toNativeSeparators(gone + QStringLiteral("/Private"))});
}

// Stored quotas are bytes and the box shows whole gigabytes between its limits. 3 << 29 is 1.5 GB
// and shows as 1, 500 GB stops at 100, and no quota leaves the box unchecked on 10.
void tst_WSharedFolderEdit::quotaOpens_data()
{
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << false << 10 << "english" << "10 GB";
    QTest::newRow("1.5 GB") << (Q_INT64_C(3) << 29) << true << 1 << "english" << "1 GB";
    QTest::newRow("500 GB") << (Q_INT64_C(500) << 30) << true << 100 << "english" << "100 GB";
    // The unit reads as every other size of the language does.
    QTest::newRow("in French") << (Q_INT64_C(3) << 30) << true << 3 << "french" << "3 Go";
}

void tst_WSharedFolderEdit::quotaOpens()
{
    QFETCH(qint64, quota);
    QFETCH(bool, checked);
    QFETCH(int, shown);
    QFETCH(QString, language);
    QFETCH(QString, text);
    QVERIFY(testsupport::useLanguage(language));
    // Restores the language even when a comparison below fails and leaves the function early;
    // otherwise the tests that follow would compare English texts with French ones.
    const auto english = qScopeGuard([] { testsupport::useLanguage(QStringLiteral("english")); });
    QVERIFY(QDir().mkpath(_disk->filePath(QStringLiteral("q"))));
    KSharedFolderMe* folder = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("Q"), _disk->filePath(QStringLiteral("q")), 5, QStringLiteral("<quota>%1</quota>").arg(quota)));
    QVERIFY(folder);
    auto* editor = WSharedFolderEdit::editSharedFolder(folder, nullptr);
    QCOMPARE(editor->quotaBox()->isChecked(), checked);
    QCOMPARE(editor->quota()->isEnabled(), checked);
    QCOMPARE(editor->quota()->value(), shown);
    QCOMPARE(editor->quota()->text(), text);
    QCOMPARE(editor->access()->checkedId(), 5);
}

// Follows a new folder from the editor to the session and its settings file. The editor goes away
// by itself once the folder exists, hence the QPointer.
void tst_WSharedFolderEdit::newFolderSharedWithGroup()
{
    const QString source = _disk->filePath(QStringLiteral("Holiday"));
    writeFile(source + QStringLiteral("/beach.jpg"), 100);
    QPointer<WSharedFolderEdit> editor = openOn(source);
    QVERIFY(editor);
    editor->groups()->clearGroups();
    editor->groups()->checkGroup(_session->friends->id());
    editor->password()->setText(QStringLiteral("sea&sand"));
    QSignalSpy created(editor, &WSharedFolderEdit::sharedFolderCreated);
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // The signal may come during the click or later. wait() sees only signals that come after it
    // is called, so the count has to be looked at first.
    QVERIFY(created.count() == 1 || created.wait(30000));
    auto* folder = qobject_cast<KSharedFolderMe*>(KUserMe::me()->connectionShareMe()->searchChild(QStringLiteral("Holiday")));
    QVERIFY(folder);
    // Access was not chosen in this test: 3 is what the editor offers for a new folder.
    QCOMPARE(folder->access(), 3);
    QVERIFY(!folder->forAllGroups());
    QCOMPARE(folder->groups(), QList<KGroup*>{_session->friends});
    QCOMPARE(folder->password(), QStringLiteral("sea&sand"));
    // The password never reaches the settings file.
    QFile settings(folder->settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    // Finding the name first shows that the file has its content, so the missing password below
    // means something. Only "sea" is searched for, since the & would be escaped in XML and the
    // full password could be overlooked.
    QVERIFY(stored.contains("<name>Holiday</name>"));
    QVERIFY(!stored.contains("sea"));
    // The editor is deleted from the event loop, some time after the signal.
    QTRY_VERIFY(!editor);
}

// Presses Cancel right after OK, while the new folder is pending. The picture is set so that OK
// has a file to store, which Cancel must then take away again.
void tst_WSharedFolderEdit::cancelWhileReadingSharesNothing()
{
    const QString source = _disk->filePath(QStringLiteral("Drafts"));
    writeFile(source + QStringLiteral("/draft.txt"), 10);
    QPointer<WSharedFolderEdit> editor = openOn(source);
    QVERIFY(editor);
    editor->customize()->setThumbnail(testsupport::filledImage(40, 30));
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // newFolder() is set from OK until the folder is finished or cancelled, and the Customize tab
    // is locked in the meantime.
    QVERIFY(editor->newFolder());
    QVERIFY(!editor->tabButton(1)->isEnabled());
    editor->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!editor->newFolder());
    QTRY_VERIFY(!editor);
    QVERIFY(!KUserMe::me()->connectionShareMe()->searchChild(QStringLiteral("Drafts")));
    QVERIFY(!QFile::exists(KSharedFolderMe::settingsFile(QStringLiteral("Drafts"))));
    // Nor the picture it was to have.
    QCOMPARE(QDir(KSharedCustom::thumbnailsPath()).entryList(QDir::Files), QStringList());
}

// A picture that cannot be written (the disk full) stops OK before the folder is read: the editor
// shows its Customize tab with a balloon under the picture, and nothing is shared; OK once the
// disk takes it again shares the folder with its picture.
void tst_WSharedFolderEdit::pictureNotWrittenSharesNothingYet()
{
    const QString source = _disk->filePath(QStringLiteral("Garden"));
    writeFile(source + QStringLiteral("/rose.txt"), 10);
    QPointer<WSharedFolderEdit> editor = openOn(source);
    QVERIFY(editor);
    // The balloon can only become visible in a window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    editor->customize()->setThumbnail(testsupport::filledImage(40, 30));
    {
        // The limit lasts until the end of this block, so the second OK further down can write
        // again.
        testsupport::FileSizeLimit full(0);
        // Without the limit in force OK would succeed, and the checks below would fail for a
        // misleading reason.
        QVERIFY(full.isSet());
        editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    }
    QVERIFY(!editor->newFolder());
    QCOMPARE(editor->currentIndex(), 1);
    auto* balloon = editor->findChild<WError*>();
    QVERIFY(balloon);
    QTRY_VERIFY(balloon->isVisible());
    QCOMPARE(balloon->accessibleName(), QStringLiteral("Picture not stored"));
    QVERIFY(!KUserMe::me()->connectionShareMe()->searchChild(QStringLiteral("Garden")));
    QCOMPARE(QDir(KSharedCustom::thumbnailsPath()).entryList(QDir::Files), QStringList());

    QSignalSpy created(editor, &WSharedFolderEdit::sharedFolderCreated);
    // The same editor is used again: the failed attempt must leave it open with the picture still
    // set.
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(created.count() == 1 || created.wait(30000));
    auto* folder = qobject_cast<KSharedFolderMe*>(KUserMe::me()->connectionShareMe()->searchChild(QStringLiteral("Garden")));
    QVERIFY(folder);
    QVERIFY(folder->custom());
    // Loading the picture shows that a readable image was stored and not just a name for one.
    QVERIFY(!QImage(folder->custom()->thumbnail()).isNull());
    QTRY_VERIFY(!editor);
}

// Comments longer than a folder keeps stop OK before the folder is read, as a picture not written
// does: the Customize tab with a balloon on the comments, which stay whole; shortened to what is
// kept, they are shared whole.
void tst_WSharedFolderEdit::longCommentsShareNothingYet()
{
    // The balloon's name is compared with its English text below.
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    const QString source = _disk->filePath(QStringLiteral("Garden"));
    writeFile(source + QStringLiteral("/rose.txt"), 10);
    QPointer<WSharedFolderEdit> editor = openOn(source);
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    const QString typed = QString(KSharedCustom::MAX_TEXT + 1000, u'r');
    editor->customize()->comments()->edit()->insertPlainText(typed);
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!editor->newFolder());
    QCOMPARE(editor->currentIndex(), 1);
    auto* balloon = editor->findChild<WError*>();
    QVERIFY(balloon);
    QTRY_VERIFY(balloon->isVisible());
    QCOMPARE(balloon->accessibleName(), QStringLiteral("Text too long"));
    // The whole text must still be there, 1000 characters over the limit included, so that the
    // user can choose what to cut.
    QCOMPARE(editor->customize()->comments()->toPlainText(), typed);
    QVERIFY(!KUserMe::me()->connectionShareMe()->searchChild(QStringLiteral("Garden")));

    // Exactly MAX_TEXT characters, the longest text that must still be accepted.
    editor->customize()->comments()->edit()->setPlainText(typed.left(KSharedCustom::MAX_TEXT));
    QSignalSpy created(editor, &WSharedFolderEdit::sharedFolderCreated);
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(created.count() == 1 || created.wait(30000));
    auto* folder = qobject_cast<KSharedFolderMe*>(KUserMe::me()->connectionShareMe()->searchChild(QStringLiteral("Garden")));
    QVERIFY(folder && folder->custom());
    QCOMPARE(folder->custom()->comments(), typed.left(KSharedCustom::MAX_TEXT));
    QTRY_VERIFY(!editor);
}

void tst_WSharedFolderEdit::everyFieldNamed()
{
    const QString source = _disk->filePath(QStringLiteral("named"));
    writeFile(source + QStringLiteral("/inner/f"), 1);
    WSharedFolderEdit* editor = openOn(source);
    // Key presses go to the focus widget of the application, and there is none until the window is
    // active.
    QVERIFY(editor && QTest::qWaitForWindowActive(editor));
    for (int tab = 0; tab < editor->count(); ++tab) {
        editor->setCurrentTab(tab);
        // The tab puts the focus on the page itself, which is no stop of the Tab chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Joined into one string so that a failure prints the widgets without a name.
        QCOMPARE(testsupport::unnamedFocusStops(editor).join(u','), QString());
    }
    // Each tab has a picture of what it holds, not a corner overlay shrunk to a speck.
    QCOMPARE(testsupport::speckTabs(editor), QStringList());
}

// The title names the folder as proposed, and as named once OK is pressed; not at every key.
void tst_WSharedFolderEdit::titleOfTheProposedNameThenOfOk()
{
    const QString source = _disk->filePath(QStringLiteral("holidays"));
    writeFile(source + QStringLiteral("/a.txt"), 10);
    WSharedFolderEdit* editor = openOn(source);
    QVERIFY(editor);
    QCOMPARE(editor->title(), QStringLiteral("Shared folder: holidays"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Shared folder: holidays"));
    editor->nameField()->setText(QStringLiteral("Summer 2026"));
    QCOMPARE(editor->title(), QStringLiteral("Shared folder: holidays"));
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // The title changes during the click itself, without waiting for the folder to be created.
    QCOMPARE(editor->title(), QStringLiteral("Shared folder: Summer 2026"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Shared folder: Summer 2026"));

    // An existing folder's editor has its title on OK.
    KSharedFolderMe* folder = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("Winter"), source, 3));
    QVERIFY(folder);
    auto* existing = WSharedFolderEdit::editSharedFolder(folder, nullptr);
    // An editor on an existing folder starts without a title of its own, and typing a name does
    // not give it one.
    QCOMPARE(existing->title(), QString());
    existing->nameField()->setText(QStringLiteral("Winter 2027"));
    QCOMPARE(existing->title(), QString());
    existing->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(existing->title(), QStringLiteral("Shared folder: Winter 2027"));
}

// Recursion switched on while the subfolders are still being read enables the tree at once, as
// switching it off disables it.
void tst_WSharedFolderEdit::recursionDuringTheReadFollowsTheBox()
{
    const QString source = _disk->filePath(QStringLiteral("src"));
    writeFile(source + QStringLiteral("/Music/m1"), 5);
    // Every worker of the pool busy: the read waits until they are let go.
    QThreadPool* pool = QThreadPool::globalInstance();
    // Declared before the guard, so it is destroyed after it: the guard frees the workers and
    // waits for them while the semaphore they use still exists, even if a check fails early.
    QSemaphore hold;
    const auto release = qScopeGuard([&hold, pool] {
        hold.release(pool->maxThreadCount());
        pool->waitForDone();
    });
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&hold] { hold.acquire(); });
    // openOn() would wait here for a read that cannot start yet.
    WSharedFolderEdit* editor = WSharedFolderEdit::createSharedFolder(source, nullptr);
    QVERIFY(editor);
    QVERIFY(!editor->isReadFinished());
    QVERIFY(!editor->subFolders()->isEnabled());
    editor->recursiveBox()->setChecked(false);
    QVERIFY(!editor->subFolders()->isEnabled());
    editor->recursiveBox()->setChecked(true);
    QVERIFY(editor->subFolders()->isEnabled());
    // Shows that the tree was enabled by the box alone and not by the read ending in between.
    QVERIFY(!editor->isReadFinished());
    hold.release(pool->maxThreadCount());
    QTRY_VERIFY(editor->isReadFinished());
    // The end of the read must leave the tree as the box has it.
    QVERIFY(editor->subFolders()->isEnabled());
}

// The class is declared in a .cpp file with Q_OBJECT, so its generated code is included at the
// end, after the declaration.
QUILLMESH_TEST_MAIN(tst_WSharedFolderEdit)
#include "tst_WSharedFolderEdit.moc"
