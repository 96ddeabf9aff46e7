/*
 * Puts three dialogs of the transfer views through their decisions, with clicks and ticks given by
 * code. The overwrite question is fed files from a temporary folder, and its answer is read from
 * the signal argument. The batch dialog is fed recording transfers, whose logs show afterwards
 * which action reached which transfer. The countdown is advanced by direct calls. The dialogs
 * finish in the event loop and delete themselves there, so the tests hold them in guarded pointers
 * and poll until those turn null. Each test gets its own session model and an empty folder.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "views/WCountDown.h"
#include "views/WOverwrite.h"
#include "views/WProgressTraffics.h"

// Needed so that the file list carried by overwriteAccepted can be kept in a QVariant by the
// signal spy and read back with value<>().
Q_DECLARE_METATYPE(QList<TOverwriteFile>)

namespace {
// A transfer that records the actions run on it.
class Transfer : public KTrafficItem {
public:
    // The fixed path and the sizes below are enough here, since the tests look at actions and
    // states and not at data moved.
    Transfer(int kind, KNetworkTraffic* traffic)
        : KTrafficItem(kind, true, QStringLiteral("\\\\bob\\films\\clip.avi"), nullptr, traffic)
    {
    }
    qint64 size() const override { return 10; }
    qint64 sizeTransfered() const override { return 0; }
    bool doAction(int id, QWidget* parent) override
    {
        // The id is recorded before the hook runs, so a transfer whose own action triggers the
        // abort still counts as handled. The base class then carries out the real action, which is
        // what sets the paused error checked later.
        run << id;
        if (whenRun)
            whenRun();
        return KTrafficItem::doAction(id, parent);
    }
    QList<int> run;
    // Optional hook, empty by default; the abort test uses it to click in the middle of an action.
    std::function<void()> whenRun;
};

// Flattens the answer into strings that compare easily: a file to be overwritten gets a trailing
// "!", so a file "a" with overwrite set becomes "a!" and one without it stays "a".
QStringList namesOf(const QList<TOverwriteFile>& files)
{
    QStringList names;
    for (const TOverwriteFile& file : files)
        names << file.name + (file.overwrite ? QStringLiteral("!") : QString());
    return names;
}
} // namespace

// The overwrite question, the batch of transfer actions and the shutdown countdown.
class tst_TransferDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void overwrite_data();
    void overwrite();
    void overwriteWithoutConflictIsNeverShown();
    void batchActsOnEachOffered();
    void batchSkipsADeletedTransfer();
    void batchAbortStopsAtOnce_data();
    void batchAbortStopsAtOnce();
    void countDown();
    void countDownCancelled();

private:
    QList<TOverwriteFile> filesIn(const QStringList& names, const QStringList& existing);

    // One folder for the whole run; its path stays the same while cleanup() empties it between
    // tests and data rows.
    QTemporaryDir _folder;
    // Fetched again by init() for each session model, so it must not be used before init() or
    // after cleanup().
    KNetworkTraffic* _traffic = nullptr;
};

void tst_TransferDialogs::init()
{
    App->network->createSessionModel();
    _traffic = App->network->networkTraffic();
}

// Removing and recreating the folder keeps the files of one data row from turning into conflicts
// in the next.
void tst_TransferDialogs::cleanup()
{
    App->network->deleteSessionModel();
    QDir(_folder.path()).removeRecursively();
    QDir().mkpath(_folder.path());
}

// Builds the entries for the dialog and creates a conflict on disk for those names that are also
// in existing. The overwrite flag is left as the struct sets it.
QList<TOverwriteFile> tst_TransferDialogs::filesIn(const QStringList& names, const QStringList& existing)
{
    QList<TOverwriteFile> files;
    for (const QString& name : names) {
        TOverwriteFile file;
        file.name = name;
        file.sharePath = QStringLiteral("\\\\bob\\id\\films\\") + name;
        file.size = 5;
        file.localPath = QDir(_folder.path()).filePath(name);
        files << file;
        if (existing.contains(name)) {
            // The file object goes out of scope at the end of the block, which closes it and puts
            // the content on disk before the dialog looks.
            QFile old(file.localPath);
            if (old.open(QIODevice::WriteOnly))
                old.write("old");
        }
    }
    return files;
}

void tst_TransferDialogs::overwrite_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("answers"); // y, n, Y/N (with the check box), c (cancel all)
    QTest::addColumn<QStringList>("result");
    const QStringList four{"a", "b", "c", "d"};
    // Two conflicts, two answers: "y" goes to a, giving "a!", and "n" goes to c, which drops out
    // of the result. The files b and d raise no question and pass unmarked.
    QTest::newRow("one by one") << four << QStringList{"a", "c"} << "yn" << QStringList{"a!", "b", "d"};
    QTest::newRow("yes to all") << four << QStringList{"b", "c", "d"} << "Y" << QStringList{"a", "b!", "c!", "d!"};
    QTest::newRow("no to all") << four << QStringList{"a", "c"} << "N" << QStringList{"b", "d"};
    // Cancelling empties the whole result, including a, b and d, which had no conflict.
    QTest::newRow("cancel all") << four << QStringList{"c"} << "c" << QStringList{};
    QTest::newRow("single conflict") << QStringList{"a"} << QStringList{"a"} << "n" << QStringList{};
}

void tst_TransferDialogs::overwrite()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, existing);
    QFETCH(QString, answers);
    QFETCH(QStringList, result);
    QPointer<WOverwrite> dialog = WOverwrite::askForOverwrite(filesIn(names, existing), nullptr);
    QSignalSpy accepted(dialog.data(), &WOverwrite::overwriteAccepted);
    QVERIFY(dialog->isVisible());
    QDialogButtonBox* buttons = dialog->buttonBox();
    // One file: no check box and no "Cancel all".
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel) != nullptr, names.size() > 1);
    QCOMPARE(dialog->applyToAll()->isVisibleTo(dialog), names.size() > 1);
    // One answer per question. An upper case letter ticks the box first, so a single "Y" settles
    // b, c and d in the second row.
    for (const QChar answer : answers) {
        QVERIFY(dialog);
        if (answer == u'c') {
            buttons->button(QDialogButtonBox::Cancel)->click();
            // After a cancel there is no further question to answer.
            break;
        }
        dialog->applyToAll()->setChecked(answer.isUpper());
        buttons->button(answer.toLower() == u'y' ? QDialogButtonBox::Yes : QDialogButtonBox::No)->click();
    }
    QTRY_COMPARE(accepted.size(), 1);
    // The first at(0) picks the emission, the second its only argument read here, the file list.
    QCOMPARE(namesOf(accepted.at(0).at(0).value<QList<TOverwriteFile>>()), result);
    // A second click after the decision does nothing; nothing is removed from the disk.
    if (dialog)
        buttons->button(QDialogButtonBox::Yes)->click();
    QCOMPARE(accepted.size(), 1);
    for (const QString& name : existing)
        QVERIFY(QFile::exists(QDir(_folder.path()).filePath(name)));
    // The dialog goes away through the event loop, so its end is polled.
    QTRY_VERIFY(!dialog);
}

void tst_TransferDialogs::overwriteWithoutConflictIsNeverShown()
{
    // With an empty list or no conflict there is nothing to ask, and every name comes back in
    // order and unmarked.
    for (const QStringList& names : {QStringList{}, QStringList{"a", "b"}}) {
        WOverwrite* dialog = WOverwrite::askForOverwrite(filesIn(names, {}), nullptr);
        QSignalSpy accepted(dialog, &WOverwrite::overwriteAccepted);
        QVERIFY(!dialog->isVisible());
        // The spy is attached after askForOverwrite() returned, so this wait succeeds because the
        // signal is sent later from the event loop. Sending it inside the call would lose it for
        // callers that connect afterwards.
        QVERIFY(accepted.wait());
        QCOMPARE(namesOf(accepted.at(0).at(0).value<QList<TOverwriteFile>>()), names);
    }
    // The check box is of no use on the last entry.
    WOverwrite* last = WOverwrite::askForOverwrite(filesIn({"a", "b"}, {"b"}), nullptr);
    QVERIFY(!last->applyToAll()->isEnabled());
    QCOMPARE(last->findChild<QLabel*>(QStringLiteral("heading"))->text(), QStringLiteral("b"));
    last->reject();
}

// One general pause id is translated for each transfer: the download receives the download id, the
// upload the upload id, and the completed one is left out.
void tst_TransferDialogs::batchActsOnEachOffered()
{
    auto* download = new Transfer(TRAFFICTYPE_DOWNLOAD, _traffic);
    auto* upload = new Transfer(TRAFFICTYPE_UPLOAD, _traffic);
    auto* completed = new Transfer(TRAFFICTYPE_UPLOAD, _traffic);
    for (Transfer* transfer : {download, upload, completed})
        _traffic->addTrafficItem(transfer);
    completed->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QTreeView view;
    QPointer<WProgressTraffics> batch =
        WProgressTraffics::doAction(TRAFFICITEMACTION_PAUSETRAFFICS, {download, upload, completed}, &view);
    // The view does not repaint while the batch runs.
    QVERIFY(!view.updatesEnabled());
    QTRY_VERIFY(!batch);
    QVERIFY(view.updatesEnabled());
    QCOMPARE(download->run, QList<int>{TRAFFICITEMACTION_PAUSEDOWNLOAD});
    QCOMPARE(upload->run, QList<int>{TRAFFICITEMACTION_PAUSEUPLOAD});
    QVERIFY(completed->run.isEmpty());
    QCOMPARE(download->error(), int(TRAFFICERROR_PAUSED));
}

void tst_TransferDialogs::batchSkipsADeletedTransfer()
{
    auto* first = new Transfer(TRAFFICTYPE_DOWNLOAD, _traffic);
    auto* gone = new Transfer(TRAFFICTYPE_DOWNLOAD, _traffic);
    _traffic->addTrafficItem(first);
    _traffic->addTrafficItem(gone);
    QPointer<WProgressTraffics> batch =
        WProgressTraffics::doAction(TRAFFICITEMACTION_PAUSETRAFFICS, {first, gone}, nullptr);
    // No event loop has run yet, so both transfers are still waiting. Deleting one must lower the
    // count at once, or the batch would later reach a destroyed object.
    QCOMPARE(batch->remaining(), 2);
    _traffic->deleteTrafficItem(gone);
    QCOMPARE(batch->remaining(), 1);
    QTRY_VERIFY(!batch);
    QCOMPARE(first->run, QList<int>{TRAFFICITEMACTION_PAUSEDOWNLOAD});
}

void tst_TransferDialogs::batchAbortStopsAtOnce_data()
{
    QTest::addColumn<int>("clickedAt"); // the transfer whose action sees the click; -1 before the first
    QTest::newRow("between two passes") << -1;
    QTest::newRow("during a transfer's action") << 4;
}

// Abort stops a long batch at once, though the dialog stays on screen a moment longer: the
// transfers handled until the click stay handled, none is handled after it (a deleted transfer
// cannot be resumed), and the view repaints again once the dialog is gone.
void tst_TransferDialogs::batchAbortStopsAtOnce()
{
    QFETCH(int, clickedAt);
    // The same objects in two lists: one typed for the batch call, one giving access to run and
    // whenRun.
    QList<KTrafficItem*> items;
    QList<Transfer*> transfers;
    for (int i = 0; i < 1000; ++i) {
        auto* transfer = new Transfer(TRAFFICTYPE_DOWNLOAD, _traffic);
        _traffic->addTrafficItem(transfer);
        transfers << transfer;
        items << transfer;
    }
    QTreeView view;
    QPointer<WProgressTraffics> batch = WProgressTraffics::doAction(TRAFFICITEMACTION_PAUSETRAFFICS, items, &view);
    // On screen, as after its first two seconds: it then closes only after its short delay.
    batch->show();
    QSignalSpy rejected(batch.data(), &QDialog::rejected);
    QAbstractButton* abort = batch->buttonBox()->button(QDialogButtonBox::Abort);
    QVERIFY(abort);
    // For -1 the click comes before the event loop has run a pass, so nothing is handled. For 4 it
    // comes from inside the fifth transfer's action, after that one was recorded.
    if (clickedAt < 0)
        abort->click();
    else
        transfers.at(clickedAt)->whenRun = [abort] { abort->click(); };
    QTRY_VERIFY(!batch);
    QVERIFY(view.updatesEnabled());
    QList<int> handled;
    for (int i = 0; i < transfers.size(); ++i) {
        if (!transfers.at(i)->run.isEmpty())
            handled << i;
    }
    QList<int> expected;
    // With -1 the loop body does not run and the list stays empty; with 4 it holds 0, 1, 2, 3, 4.
    for (int i = 0; i <= clickedAt; ++i)
        expected << i;
    QCOMPARE(handled, expected);
    QCOMPARE(rejected.size(), 1);
}

void tst_TransferDialogs::countDown()
{
    QPointer<WCountDown> countDown = new WCountDown(nullptr);
    QSignalSpy accepted(countDown.data(), &QDialog::accepted);
    countDown->show();
    QCOMPARE(countDown->findChild<QLabel*>(QStringLiteral("countDown"))->text(),
             QStringLiteral("You computer will shutdown in 30 seconds"));
    // The test gives the ticks: the dialog's own second must not tick while it waits.
    for (QTimer* timer : countDown->findChildren<QTimer*>()) {
        // Matching by interval stops just the ticking timer and leaves other timers of the dialog
        // running.
        if (timer->interval() == WCountDown::TICK_MS)
            timer->stop();
    }
    QSignalSpy played(App, &KMain::soundPlayed);
    QList<int> beeps;
    // Stops one tick short of the end: the last pass leaves one second, so the dialog must not
    // have been accepted yet.
    for (int tick = 0; tick < WCountDown::SECONDS - 1; ++tick) {
        // A tick that played a sound is recognised by the spy having grown.
        const qsizetype before = played.size();
        countDown->onTimeout();
        if (played.size() > before) {
            QCOMPARE(played.constLast().constFirst().toString(), KMain::soundFile(QStringLiteral("beep")));
            beeps << countDown->secondsLeft();
            // The beeps are a second apart: none is taken for a burst of the one before.
            QTest::qWait(KMain::SOUND_BURST_MS + 50);
        }
    }
    QCOMPARE(beeps, (QList<int>{5, 4, 3, 2, 1}));
    QCOMPARE(accepted.size(), 0);
    countDown->onTimeout();
    QTRY_COMPARE(accepted.size(), 1);
    QTRY_VERIFY(!countDown);
}

void tst_TransferDialogs::countDownCancelled()
{
    QPointer<WCountDown> countDown = new WCountDown(nullptr);
    QSignalSpy accepted(countDown.data(), &QDialog::accepted);
    countDown->show();
    countDown->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    // Waiting for the dialog to be gone first means that an acceptance sent while closing would
    // still be counted below.
    QTRY_VERIFY(!countDown);
    QCOMPARE(accepted.size(), 0);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QUILLMESH_TEST_MAIN(tst_TransferDialogs)
#include "tst_TransferDialogs.moc"
