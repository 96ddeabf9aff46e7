/*
 * Drives the repair dialog with simulated clicks over a temporary tree that is rebuilt before
 * every test, then compares what is left on disk. A test first writes its files and, where it
 * needs them, the reception folders in the settings file, and then opens the dialog and reads the
 * counts on its buttons. A click that brings up a question blocks in the modal box, so the answer
 * has to be queued beforehand; the queued callback also keeps the text of the box for later
 * checks. Two tests go past the dialog and call KDataRepair directly.
 */
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "KDataRepair.h"
#include "TestMain.h"
#include "views/WDebugDialog.h"

namespace {
// Creates missing parent folders first. A failed QVERIFY leaves just this helper: the failure is
// recorded, but the calling test runs on.
void writeFile(const QString& path, qint64 size = 10)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Growing the empty file sets its size without writing data, which is what makes a file of
    // several gigabytes affordable here.
    QVERIFY(file.resize(size));
}

// Every file below a folder, links listed as links and not walked.
QStringList tree(const QString& folder)
{
    QStringList result;
    // Sorting by name gives a fixed order, each folder directly before its own content, so results
    // can be compared with literal lists. Hidden entries are included so that one left behind or
    // lost shows up.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        result.append(entry.filePath());
        // isDir() follows links, so without the second condition a link to a folder would be
        // walked and its target's files listed as if they lay here.
        if (entry.isDir() && !entry.isSymLink())
            result += tree(entry.filePath());
    }
    return result;
}
} // namespace

// The repair dialog over a data folder and a settings file of the test: what the buttons count,
// what each repair deletes or moves after the user confirmed the exact paths, and what it never
// touches: anything outside the data folder but partial downloads, the root, the home folder,
// the standard folders, and whatever links point to.
class tst_WDebugDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row.
    void init();
    void cleanup();
    void countsAndDisabledButtons();
    void chatHistoryStaysInsideTheDataFolder();
    void sharedFoldersMovedAside();
    // A slot ending in _data fills the table of rows for the slot of the same name without that
    // ending.
    void backupNameEndsWithTheMilliseconds_data();
    void backupNameEndsWithTheMilliseconds();
    void partialDownloadsOnlyDirectlyInside();
    void hostileReceptionFolders();
    void sameReceptionFolderTwice();
    void nothingToMoveAsksNothing_data();
    void nothingToMoveAsksNothing();
    void refusedAnswerTouchesNothing();
    void sizesAboveFourGigabytes();

private:
    // Answers the next question box, keeping its text.
    void answerLater(QMessageBox::StandardButton button);
    WDebugDialog* dialog();
    void setReception(const QStringList& folders);

    // Replacing or destroying the QTemporaryDir removes the folder with everything in it, so
    // nothing on disk passes from one test to the next.
    std::unique_ptr<QTemporaryDir> _root;
    QString _data;
    // Beside the data folder, not in it: the target of the links that a repair must not follow.
    QString _outside;
    QString _settings;
    // Text of the last box answered through answerLater(); empty as long as none was.
    QString _asked;
};

void tst_WDebugDialog::init()
{
    _root = std::make_unique<QTemporaryDir>();
    _data = _root->filePath(QStringLiteral("data"));
    _outside = _root->filePath(QStringLiteral("outside"));
    _settings = _root->filePath(QStringLiteral("settings.ini"));
    QVERIFY(QDir().mkpath(_data));
    writeFile(_outside + QStringLiteral("/precious.txt"));
    _asked.clear();
}

// Runs even when a test stopped at a failed check, so a dialog left open there does not reach the
// next test. The dialogs also go before the next init() removes the folders they were opened on.
void tst_WDebugDialog::cleanup()
{
    // One window may take others with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WDebugDialog*>(window))
            windows.append(window);
    }
    // data() is null for a window that was deleted along with an earlier one, and deleting null
    // does nothing.
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

// Has to be called before the click. The zero timer fires as soon as an event loop runs, which is
// the loop of the modal box that the click opens; called after the click, it would come too late
// to release it.
void tst_WDebugDialog::answerLater(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, this, [this, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no box on screen this records a failure and leaves the callback, not the test
        // function.
        QVERIFY(box);
        _asked = box->text();
        // A box without the wanted button is closed through its first one, since an unanswered box
        // would block the test.
        QAbstractButton* answer = box->button(button);
        (answer ? answer : box->buttons().constFirst())->click();
    });
}

// The dialog has no parent and the caller does not delete it: cleanup() finds it among the
// top-level windows.
WDebugDialog* tst_WDebugDialog::dialog()
{
    auto* shown = new WDebugDialog(_data, _settings, nullptr);
    shown->show();
    return shown;
}

// Numbers the keys from 1, so two folders become 1/Traffic/TrafficDownloadPath and
// 2/Traffic/TrafficDownloadPath. The local QSettings writes the file when it is destroyed on
// return, so the values are on disk before a dialog opened afterwards reads them.
void tst_WDebugDialog::setReception(const QStringList& folders)
{
    QSettings settings(_settings, QSettings::IniFormat);
    int n = 0;
    for (const QString& folder : folders)
        settings.setValue(QStringLiteral("%1/Traffic/TrafficDownloadPath").arg(++n), folder);
}

void tst_WDebugDialog::countsAndDisabledButtons()
{
    writeFile(_data + QStringLiteral("/3/sharedfolders/films.xml"), 2048);
    writeFile(_data + QStringLiteral("/3/sharedfolders/.hidden"), 1024);
    WDebugDialog* shown = dialog();
    auto* chat = shown->findChild<QPushButton*>(QStringLiteral("chatHistory"));
    auto* shared = shown->findChild<QPushButton*>(QStringLiteral("sharedFolders"));
    auto* partial = shown->findChild<QPushButton*>(QStringLiteral("downloadingFiles"));
    QVERIFY(!chat->isEnabled());
    QVERIFY(shared->isEnabled());
    QVERIFY(!partial->isEnabled());
    // 2048 + 1024 bytes are 3072, or 3 ko of 1024 bytes; the hidden file counts too.
    QVERIFY(shared->text().contains(QStringLiteral("(3 ko, 2 files)")));
    // Enabled although no reception folder is set: whether there is one to move turns out on the
    // click, see nothingToMoveAsksNothing().
    QVERIFY(shown->findChild<QPushButton*>(QStringLiteral("receptionFolder"))->isEnabled());
}

void tst_WDebugDialog::chatHistoryStaysInsideTheDataFolder()
{
    writeFile(_data + QStringLiteral("/3/chat/public.xml"));
    writeFile(_data + QStringLiteral("/7/ressources/a.png"));
    writeFile(_data + QStringLiteral("/7/other/kept.txt"));
    QVERIFY(QFile::link(_outside, _data + QStringLiteral("/7/chat")));
    QVERIFY(QDir().mkpath(_data + QStringLiteral("/3/ressources")));
    QVERIFY(QFile::link(_outside + QStringLiteral("/precious.txt"), _data + QStringLiteral("/3/ressources/link.txt")));
    WDebugDialog* shown = dialog();
    auto* chat = shown->findChild<QPushButton*>(QStringLiteral("chatHistory"));
    // public.xml and a.png. Neither the linked file nor the content of the linked folder is
    // counted.
    QVERIFY(chat->text().contains(QStringLiteral("2 files")));
    answerLater(QMessageBox::Yes);
    QTest::mouseClick(chat, Qt::LeftButton);
    QVERIFY(_asked.contains(QDir(_data).filePath(QStringLiteral("3/chat"))));
    QVERIFY(_asked.contains(QDir(_data).filePath(QStringLiteral("7/ressources"))));
    // The links themselves are gone with the chat and ressources folders, while the numbered
    // folders and the unrelated 7/other stay.
    QCOMPARE(tree(_data), QStringList({_data + "/3", _data + "/7", _data + "/7/other", _data + "/7/other/kept.txt"}));
    QCOMPARE(tree(_outside), QStringList{_outside + "/precious.txt"});
    QVERIFY(!chat->isEnabled());
}

void tst_WDebugDialog::sharedFoldersMovedAside()
{
    writeFile(_data + QStringLiteral("/3/sharedfolders/films.xml"));
    WDebugDialog* shown = dialog();
    auto* shared = shown->findChild<QPushButton*>(QStringLiteral("sharedFolders"));
    answerLater(QMessageBox::Yes);
    QTest::mouseClick(shared, Qt::LeftButton);
    const QStringList entries = QDir(_data + QStringLiteral("/3")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // One folder remains, so the old name is gone and no empty sharedfolders was made in its
    // place, unlike with a reception folder.
    QCOMPARE(entries.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^sharedfolders-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-(0|[1-9]\\d{0,2})$"))
                 .match(entries.constFirst())
                 .hasMatch(),
             qPrintable(entries.constFirst()));
    QVERIFY(QFile::exists(_data + QStringLiteral("/3/") + entries.constFirst() + QStringLiteral("/films.xml")));
    QVERIFY(!shared->isEnabled());
}

void tst_WDebugDialog::backupNameEndsWithTheMilliseconds_data()
{
    QTest::addColumn<int>("msec");
    QTest::addColumn<QString>("suffix");
    // Zero milliseconds must give a single 0, not an empty ending.
    QTest::newRow("0 ms") << 0 << "-2026-01-02-03-04-05-0";
    QTest::newRow("5 ms") << 5 << "-2026-01-02-03-04-05-5";
    // Without padding, names from the same second do not sort by time: -120 comes before -5.
    QTest::newRow("120 ms") << 120 << "-2026-01-02-03-04-05-120";
    QTest::newRow("999 ms") << 999 << "-2026-01-02-03-04-05-999";
}

// A folder moved aside keeps the date and time of the move, the milliseconds without leading zeros.
void tst_WDebugDialog::backupNameEndsWithTheMilliseconds()
{
    QFETCH(int, msec);
    QFETCH(QString, suffix);
    QCOMPARE(KDataRepair::backupSuffix(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, msec))), suffix);
}

void tst_WDebugDialog::partialDownloadsOnlyDirectlyInside()
{
    const QString reception = _root->filePath(QStringLiteral("downloads"));
    writeFile(reception + QStringLiteral("/movie.avi.downloading"));
    writeFile(reception + QStringLiteral("/movie.avi.downloading.state"));
    writeFile(reception + QStringLiteral("/Album.downloading.state"));
    writeFile(reception + QStringLiteral("/Album.downloading.list"));
    writeFile(reception + QStringLiteral("/done.avi"));
    writeFile(reception + QStringLiteral("/sub/deep.avi.downloading"));
    setReception({reception});
    WDebugDialog* shown = dialog();
    auto* partial = shown->findChild<QPushButton*>(QStringLiteral("downloadingFiles"));
    QVERIFY(partial->isEnabled());
    // The two movie files and the two Album files. done.avi lacks the ending, and sub is not
    // searched. This button shows no size.
    QVERIFY(partial->text().contains(QStringLiteral("(4 files)")));
    answerLater(QMessageBox::Yes);
    QTest::mouseClick(partial, Qt::LeftButton);
    QCOMPARE(tree(reception), QStringList({reception + "/done.avi", reception + "/sub", reception + "/sub/deep.avi.downloading"}));
    QVERIFY(!partial->isEnabled());
}

void tst_WDebugDialog::hostileReceptionFolders()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(documents));
    // Lies directly in the home folder, so it would raise the count to 2 if that folder were
    // searched.
    writeFile(home + QStringLiteral("/notes.downloading"));
    const QString reception = _root->filePath(QStringLiteral("downloads"));
    writeFile(reception + QStringLiteral("/a.downloading"));
    // The test's root folder is in the list because it holds the data folder: moving it aside
    // would take the data along.
    setReception({QDir::rootPath(), home, documents, _root->path(), _data, reception});
    // Taken after the test's own files are in place, so a later difference comes from the repair.
    const QStringList homeBefore = tree(home);

    WDebugDialog* shown = dialog();
    // Only the reception folder of the client's own counts.
    QVERIFY(shown->findChild<QPushButton*>(QStringLiteral("downloadingFiles"))->text().contains(QStringLiteral("(1 files)")));
    answerLater(QMessageBox::Yes);
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("receptionFolder")), Qt::LeftButton);
    QVERIFY(_asked.contains(reception));
    QVERIFY(_asked.contains(QStringLiteral("left alone")));
    QVERIFY(_asked.contains(home));
    QCOMPARE(tree(home), homeBefore);
    QVERIFY(QFileInfo(documents).isDir());
    QVERIFY(QFileInfo(_data).isDir());
    QVERIFY(QFile::exists(_outside + QStringLiteral("/precious.txt")));
    QVERIFY(tree(reception).isEmpty());
    const QStringList backups = QDir(_root->path()).entryList({QStringLiteral("downloads-*")}, QDir::Dirs);
    QCOMPARE(backups.size(), 1);
    QVERIFY(QFile::exists(_root->filePath(backups.constFirst() + QStringLiteral("/a.downloading"))));
    // Off after the move, although the folders left alone are still in the settings.
    QVERIFY(!shown->findChild<QPushButton*>(QStringLiteral("receptionFolder"))->isEnabled());
}

// Two keys name one folder: the first moves it aside and makes an empty one, the second moves
// that empty one aside as well and makes another, in the same millisecond or not.
void tst_WDebugDialog::sameReceptionFolderTwice()
{
    const QString reception = _root->filePath(QStringLiteral("downloads"));
    writeFile(reception + QStringLiteral("/kept.avi"));
    setReception({reception, reception, _root->filePath(QStringLiteral("missing"))});
    KDataRepair repair(_data, _settings);
    // Both moves happen in one call with one time, so the second backup needs a name of its own to
    // stand beside the first.
    repair.changeReceptionFolders(QDateTime::currentDateTime());
    QVERIFY(QFileInfo(reception).isDir());
    QVERIFY(tree(reception).isEmpty());
    const QStringList backups = QDir(_root->path()).entryList({QStringLiteral("downloads-*")}, QDir::Dirs, QDir::Name);
    QCOMPARE(backups.size(), 2);
    QStringList held;
    for (const QString& backup : backups)
        held << QDir(_root->filePath(backup)).entryList(QDir::Files);
    // The files of both backups together: one holds kept.avi and the other is empty, whichever
    // sorts first.
    QCOMPARE(held, QStringList {QStringLiteral("kept.avi")});
    QVERIFY(!QFileInfo::exists(_root->filePath(QStringLiteral("missing"))));
}

void tst_WDebugDialog::nothingToMoveAsksNothing_data()
{
    QTest::addColumn<bool>("leftAlone");
    QTest::newRow("no reception folder") << false;
    QTest::newRow("only the home folder, left alone") << true;
}

// With no reception folder to move, the button asks nothing, moves nothing and turns off; one it
// leaves alone (the home folder) is named in a box that asks nothing either.
void tst_WDebugDialog::nothingToMoveAsksNothing()
{
    QFETCH(bool, leftAlone);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // Without the home folder the setting still names a folder, but one that does not exist; it
    // must not be created either.
    setReception(leftAlone ? QStringList {home} : QStringList {_root->filePath(QStringLiteral("missing"))});
    const QStringList homeBefore = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    WDebugDialog* shown = dialog();
    auto* reception = shown->findChild<QPushButton*>(QStringLiteral("receptionFolder"));
    QVERIFY(reception->isEnabled());
    // A box that would come is told and answered, so that the test goes on.
    QString boxShown;
    int boxButtons = 0;
    // Unlike answerLater(), this accepts that no box comes, which is the expected result of one
    // row.
    QTimer::singleShot(0, this, [&boxShown, &boxButtons] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxShown = box->text();
            boxButtons = int(box->buttons().size());
            box->buttons().constFirst()->click();
        }
    });
    QTest::mouseClick(reception, Qt::LeftButton);
    // With no box, no event loop has run yet. The timer gets its turn here, while the local
    // variables it captured by reference still exist.
    QCoreApplication::processEvents();
    if (leftAlone) {
        QCOMPARE(boxShown, QStringLiteral("These folders are left alone:<br>&nbsp;&nbsp;") + home.toHtmlEscaped());
        // A single button leaves nothing to choose: the box informs and does not ask.
        QCOMPARE(boxButtons, 1);
    } else {
        QCOMPARE(boxShown, QString());
    }
    QVERIFY(!reception->isEnabled());
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), homeBefore);
    QVERIFY(!QFileInfo::exists(_root->filePath(QStringLiteral("missing"))));
}

void tst_WDebugDialog::refusedAnswerTouchesNothing()
{
    writeFile(_data + QStringLiteral("/3/chat/public.xml"));
    WDebugDialog* shown = dialog();
    answerLater(QMessageBox::No);
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("chatHistory")), Qt::LeftButton);
    QVERIFY(QFile::exists(_data + QStringLiteral("/3/chat/public.xml")));
    // Still enabled, so the repair can be asked for again after a No.
    QVERIFY(shown->findChild<QPushButton*>(QStringLiteral("chatHistory"))->isEnabled());
}

void tst_WDebugDialog::sizesAboveFourGigabytes()
{
    // A sparse file: its size counts, its blocks are not written.
    writeFile(_data + QStringLiteral("/3/chat/big.bin"), Q_INT64_C(5) << 30);
    WDebugDialog* shown = dialog();
    // 5 * 2^30 bytes / 1024 = 5242880 ko. A size cut to 32 bits would keep 1 GiB of the 5 and show
    // 1048576 ko.
    QVERIFY(shown->findChild<QPushButton*>(QStringLiteral("chatHistory"))->text().contains(QStringLiteral("(5242880 ko, 1 files)")));
}

QUILLMESH_TEST_MAIN(tst_WDebugDialog)
#include "tst_WDebugDialog.moc"
