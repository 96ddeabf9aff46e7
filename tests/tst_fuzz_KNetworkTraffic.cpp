/*
 * Feeds damaged input to the transfer code in two ways: as messages handed to a contact or to its
 * share, and as files or buffers given to the state readers. Each test builds something
 * well-formed, then cuts or mutates it or puts extreme numbers in its fields, and checks limits
 * that must hold whatever the reader decided. The tests that need a contact create the session
 * model before it and delete the model once the rounds are over. The two state file tests work on
 * memory buffers alone.
 */
#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <limits>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KThumbnail.h"
#include "KSharedFolderMe.h"
#include "KConnectionShare.h"
#include "KSharedFolder.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadFileFromUpload.h"
#include "KTrafficUpload.h"
#include "KTrafficUserUpload.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficFolderState.h"
#include "KTrafficStateFile.h"
#include "KThumbnails.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "PeerComputer.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TestTrafficItem.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/safeName.h"
#include "views/WCreateDownloads.h"

// Random, mutated and truncated bodies of the transfer, search and thumbnail messages, fed
// through a contact as its computer would deliver them: every reader stays inside the payload
// (AddressSanitizer watches), every message is taken, and the items named keep a valid state.
// The download state files, in both forms, are read mutated and cut short the same way.
class tst_fuzz_KNetworkTraffic : public QObject {
    Q_OBJECT
private slots:
    void randomBodies();
    void stateFiles();
    void folderStateFiles();
    void pushFiles();
    void folderListingSizes();
    void uploadCounts();
};

namespace {
// Shared by the message test and the two buffer tests. The tests that write files or run whole
// transfers ask for 200 to 600 rounds instead.
constexpr int kRounds = 6000;

// A well-formed body of the family, with ids that sometimes name the registered item.
QByteArray validMessage(quint16 type, int itemId, QRandomGenerator& random)
{
    // The last part is a digit from 0 to 8, so about one message in nine carries the path of the
    // download that randomBodies registers, which ends in 3.
    const QString path = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\f\\") + QString::number(random.bounded(9));
    KCnxMsgOut out;
    // The fields come in the same order whatever the type, so a reader often meets a field of
    // another kind than it expects, even before any mutation. The id is the given one in half of
    // the messages and random in the others.
    out << type << qint32(random.bounded(2) ? itemId : qint32(random.generate())) << qint32(random.generate()) << path
        << qint64(random.generate64()) << QDateTime::currentDateTimeUtc() << path << QByteArray(int(random.bounded(64)), 'p')
        << QString(int(random.bounded(20)), QChar(u'w'));
    return out.toByteArray();
}
} // namespace

void tst_fuzz_KNetworkTraffic::randomBodies()
{
    App->network->createSessionModel();
    auto* bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(bob);
    KUserConnection* computer = testsupport::computerOf(bob);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    auto* item = new testsupport::TestTrafficItem(TRAFFICTYPE_SOURCE, computer, traffic);
    traffic->addTrafficItem(item);
    // A real download whose source takes whatever comes: blocks land only inside its file.
    QTemporaryDir disk;
    const QString path = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\f\\3");
    // The size given is 65536 bytes, the limit that both the transferred count and the partial
    // file are held to below.
    auto* download = new KTrafficDownloadFile(disk.filePath(QStringLiteral("3")), KSharePath(path, computer), computer,
                                              1 << 16, QDateTime(), QString(), traffic);
    traffic->addTrafficItem(download);
    // The download must already have a source here, because first() may not be called on an empty
    // list.
    KTrafficDownloadSource* source = download->sources().first();
    auto* thumbnail = new KThumbnail(THUMBNAILBORDER_FRAMED, KSharePath(QStringLiteral("\\\\bob\\f\\0"), computer), QString());
    // Serves twice: as the states a message may leave the item in, and as the pool from which
    // states are forced on the item and the source.
    const QList<int> states{TRAFFICSTATE_COMPLETED, TRAFFICSTATE_STANDBY, TRAFFICSTATE_ABORTED, TRAFFICSTATE_QUEUED,
                            TRAFFICSTATE_REMOTEQUEUED, TRAFFICSTATE_REQUEST, TRAFFICSTATE_DOWNLOAD};

    QRandomGenerator random = testsupport::fuzzRandom(0x0406);
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        // Gives 0x0400, 0x0500 or 0x0600, to which the next line adds 0 to 0x11. A draw of 1 and
        // then 0x11 makes type 0x0511.
        const quint16 family = quint16((4 + random.bounded(3)) << 8);
        const auto type = quint16(family + random.bounded(0x12));
        // Half of the rounds offer the plain item and half the download's source. As validMessage
        // keeps the offered id only half of the time, each is named in about a quarter of the
        // messages before mutation.
        const int named = random.bounded(2) ? item->id() : source->id();
        KCnxMsgIn message(testsupport::mutatedMessage(validMessage(type, named, random), random));
        message.setConnection(computer);
        quint16 readType = 0;
        // Moves the reader past the type to the body. The value read is not used: mutation may
        // have changed it, so msgEvent gets the type that was drawn.
        message >> readType;
        QVERIFY(bob->msgEvent(qint16(type), &message, computer));
        QVERIFY(states.contains(item->state()));
        QVERIFY(download->sizeTransfered() <= download->size());
        // Messages can leave both items in a state where later ones change nothing more. A new
        // state every 50 rounds, the first round included, keeps the different paths in reach.
        if (round % 50 == 0) {
            item->setState(states.at(random.bounded(states.size())), TRAFFICERROR_NONE);
            source->setState(states.at(random.bounded(states.size())), TRAFFICERROR_NONE);
        }
    }
    // Checks the disk as well as the counter, since a block written at a wrong offset could
    // lengthen the file without changing the count. A file that was never created has size 0 and
    // passes.
    QVERIFY(QFileInfo(download->partialPath()).size() <= download->size());
    // These two totals must agree with the item's last state after thousands of changes made by
    // messages and by setState. A change counted twice or missed would show here.
    QCOMPARE(traffic->busySources(nullptr), item->isBusy() ? 1 : 0);
    QCOMPARE(traffic->queuedItems().size(), item->state() == TRAFFICSTATE_QUEUED ? 1 : 0);
    item->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    traffic->deleteTrafficItem(download);
    delete thumbnail;
    App->network->deleteSessionModel();
}

namespace {
// Writes the fields in the order in which KTrafficStateFile has to read them, from the tag to the
// closing mark.
QByteArray currentForm(QRandomGenerator& random)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version fixes how dates and strings are encoded, so the bytes do not depend on
    // the default of the Qt in use.
    out.setVersion(QDataStream::Qt_4_6);
    // Holds up to 4 entries, fewer if a key is drawn twice. Key and value are drawn apart from
    // each other, so the reader cannot count on sensible ranges even in an undamaged file.
    QMap<qint64, qint64> ranges;
    for (int i = int(random.bounded(5)); i > 0; --i)
        ranges.insert(qint64(random.bounded(1 << 20)), qint64(random.bounded(1 << 20)));
    out << qint32(KTrafficStateFile::CURRENT_TAG) << QStringLiteral("\\\\bob\\f\\a") << qint64(random.generate64())
        << QDateTime::currentDateTimeUtc() << qint32(random.generate()) << QString() << bool(random.bounded(2))
        << ranges << qint32(KTrafficStateFile::MARK);
    return bytes;
}

// Builds the older binary form by hand: a 4 byte tag, a fixed size record, a 4 byte count, then
// the pairs. The tag is big-endian while the mark, the count and the pairs are little-endian.
QByteArray legacyForm(QRandomGenerator& random)
{
    QByteArray bytes(4 + KTrafficStateFile::LEGACY_RECORD_SIZE + 4, '\0');
    qToBigEndian<qint32>(KTrafficStateFile::LEGACY_TAG, bytes.data());
    // Positions are drawn from the first 564 bytes of the record, so the noise never reaches the
    // mark at offset 568. Some bytes are hit twice and others stay zero.
    for (int i = 0; i < 600; ++i)
        bytes[4 + int(random.bounded(564))] = char(random.generate());
    qToLittleEndian<qint32>(KTrafficStateFile::MARK, bytes.data() + 4 + 568);
    const qint32 pairs = qint32(random.bounded(4));
    qToLittleEndian<qint32>(pairs, bytes.data() + 4 + KTrafficStateFile::LEGACY_RECORD_SIZE);
    // Each pair takes four 32 bit words, or 16 bytes, so a count of 3 adds 48 bytes. The count and
    // the data agree here, and only the damage done later makes them differ.
    for (qint32 i = 0; i < pairs * 4; ++i) {
        QByteArray word(4, Qt::Uninitialized);
        qToLittleEndian<quint32>(random.generate(), word.data());
        bytes += word;
    }
    return bytes;
}
} // namespace

void tst_fuzz_KNetworkTraffic::stateFiles()
{
    QRandomGenerator random = testsupport::fuzzRandom(0x0407);
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        const QByteArray valid = random.bounded(2) ? currentForm(random) : legacyForm(random);
        QBuffer whole;
        whole.setData(valid);
        whole.open(QIODevice::ReadOnly);
        KTrafficStateFile state;
        // The undamaged bytes must be readable first. Otherwise a refusal of the cut file would
        // prove nothing about the cut.
        QVERIFY(state.read(&whole));
        // A file cut short anywhere is refused as a whole; a mutated one is read or refused, never
        // read past.
        const bool cut = random.bounded(2);
        // The length kept is at most one byte less than the whole, so a cut always takes part of
        // the end, and it may leave nothing at all.
        const QByteArray damaged = cut ? valid.left(int(random.bounded(valid.size()))) : testsupport::mutatedMessage(valid, random);
        QBuffer buffer;
        buffer.setData(damaged);
        buffer.open(QIODevice::ReadOnly);
        KTrafficStateFile read;
        // For a mutated file either answer is right, as the change may have hit a value that can
        // be anything. Reading it through is the test.
        const bool accepted = read.read(&buffer);
        if (cut)
            QVERIFY(!accepted);
    }
}

// The state and the list of a folder download, mutated and cut short: read or refused, never read
// past; the files counted as made never lie beyond the files read, and a list cut short leaves the
// folder with its record damaged rather than whole.
void tst_fuzz_KNetworkTraffic::folderStateFiles()
{
    QRandomGenerator random = testsupport::fuzzRandom(0x0412);
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        KTrafficFolderState written;
        written.path = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\films");
        written.paused = random.bounded(2);
        written.leftOut = random.bounded(2);
        QList<KTrafficFolderState::File> files;
        for (int i = int(random.bounded(6)); i > 0; --i) {
            KTrafficFolderState::File file;
            // The counter gives each file its own name, while the three directories are shared
            // among them.
            file.relative = QStringLiteral("d%1/f%2.bin").arg(random.bounded(3)).arg(i);
            // About one file in four carries its own share path. The others leave it empty, so the
            // comparison below covers both cases.
            if (random.bounded(4) == 0)
                file.sharePath = written.path + QStringLiteral("\\other%1").arg(i);
            // Dropping two bits of the unsigned number keeps the size below 2^62, so it never
            // turns negative when converted.
            file.size = qint64(random.generate64() >> 2);
            file.date = QDateTime::currentDateTimeUtc();
            file.replace = random.bounded(2);
            files.append(file);
        }
        // The added one lets the count reach the number of files, the case where everything is
        // made, and keeps the bound above zero for an empty list.
        written.made = qint32(random.bounded(files.size() + 1));
        const QByteArray state = written.state();
        const QByteArray list = KTrafficFolderState::list(files);
        QBuffer wholeState;
        wholeState.setData(state);
        wholeState.open(QIODevice::ReadOnly);
        QBuffer wholeList;
        wholeList.setData(list);
        wholeList.open(QIODevice::ReadOnly);
        KTrafficFolderState whole;
        QVERIFY(whole.read(&wholeState, &wholeList));
        QCOMPARE(whole.path, written.path);
        QCOMPARE(whole.made, written.made);
        QCOMPARE(whole.leftOut, written.leftOut);
        QCOMPARE(whole.files.size(), files.size());
        // Files before the count are not compared, only those still to be made. With 5 files and 2
        // made, indexes 2, 3 and 4 must come back as written.
        for (qsizetype i = written.made; i < files.size(); ++i) {
            QCOMPARE(whole.files.at(i).relative, files.at(i).relative);
            QCOMPARE(whole.files.at(i).sharePath, files.at(i).sharePath);
            QCOMPARE(whole.files.at(i).size, files.at(i).size);
        }
        const bool cut = random.bounded(2);
        const bool listDamaged = random.bounded(2);
        // Only one of the two is damaged and the other is passed whole, so the outcome can be laid
        // to the state or to the list.
        const QByteArray& valid = listDamaged ? list : state;
        const QByteArray damaged = cut ? valid.left(int(random.bounded(valid.size()))) : testsupport::mutatedMessage(valid, random);
        QBuffer stateBuffer;
        stateBuffer.setData(listDamaged ? state : damaged);
        stateBuffer.open(QIODevice::ReadOnly);
        QBuffer listBuffer;
        listBuffer.setData(listDamaged ? damaged : list);
        listBuffer.open(QIODevice::ReadOnly);
        KTrafficFolderState read;
        const bool accepted = read.read(&stateBuffer, &listBuffer);
        if (cut && !listDamaged)
            QVERIFY(!accepted);
        // The count is stored in the state and the files in the list, so damage to either can set
        // them against each other. The reader has to bring them back in line before it accepts.
        if (accepted)
            QVERIFY(read.made >= 0 && read.made <= read.files.size());
        // With no files left, the check above also forces the made count to 0, so nothing of the
        // cut list is taken as done.
        if (accepted && cut && listDamaged) {
            QVERIFY(read.damaged);
            QVERIFY(read.files.isEmpty());
        }
    }
}

// The short state file of a received push and the record of a push upload, mutated and cut short:
// read or refused, never read past, and never more received than the file holds.
void tst_fuzz_KNetworkTraffic::pushFiles()
{
    App->network->enterAccount(3);
    App->network->createSessionModel();
    // The same connection id stands in the settings, in the user's address and in the destination
    // path below, and the three must be changed together.
    App->GetSettings()->setValue(QStringLiteral("red*fox_connectionId"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"));
    App->network->users()->createUserFromXml(
        testsupport::xmlElement(QStringLiteral("<me id='3' name='Red*Fox'><address connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5Z9'"
                                               " publicip='203.0.113.9' port='3728' key='00aa'/></me>")),
        true);
    auto* bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(bob);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    QTemporaryDir disk;
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("drop"), disk.path(), 5,
                                                                 QStringLiteral("<forallgroups>1</forallgroups>"))));
    // The records are written with QFile, which does not create missing directories.
    QDir().mkpath(traffic->uploadPath());
    const KSharePath destination(QStringLiteral("\\\\red*fox\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\drop"), nullptr);
    const QString target = disk.filePath(QStringLiteral("a.txt"));
    const QDateTime date(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    QRandomGenerator random = testsupport::fuzzRandom(0x0410);
    for (int round = 0, rounds = testsupport::fuzzRounds(600); round < rounds; ++round) {
        QByteArray state;
        QDataStream out(&state, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        // Keys and values go up to 1999 although the file has 1000 bytes, so even ranges that
        // survive the damage can claim more than there is.
        QMap<qint64, qint64> ranges;
        for (int i = int(random.bounded(4)); i > 0; --i)
            ranges.insert(qint64(random.bounded(2000)), qint64(random.bounded(2000)));
        // The size of 1000 and the date are the same as those given to the push below, so a state
        // that escapes serious damage describes that very file.
        out << qint32(1) << qint64(1000) << date << ranges << qint32(0x12345678);
        const QByteArray damaged = random.bounded(2) ? state.left(int(random.bounded(state.size())))
                                                     : testsupport::mutatedMessage(state, random);
        // Opening for writing leaves an empty partial file beside the state and clears what an
        // earlier round put there. Both files must be in place before the push is created and
        // added.
        QFile partial(target + QStringLiteral(".downloading"));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.close();
        QFile file(target + QStringLiteral(".downloading.state"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(damaged) == damaged.size());
        file.close();
        auto* push = new KTrafficDownloadFileFromUpload(destination, KSharePath(QStringLiteral("a.txt"), true),
                                                        testsupport::computerOf(bob), 1000, date, QString(), traffic);
        traffic->addTrafficItem(push);
        QVERIFY(push->sizeTransfered() >= 0 && push->sizeTransfered() <= push->size());
        // The next round uses the same target again, so the push has to be gone before its files
        // are rewritten.
        traffic->deleteTrafficItem(push);

        const QByteArray record =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><userupload><localpath>%1</localpath><password/>"
                           "<destination>\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\f</destination><cancelled>%2</cancelled>"
                           "</userupload>")
                .arg(target)
                .arg(random.bounded(2))
                .toUtf8();
        // Only the names 1.xml to 3.xml are used, so numbers come back round after round.
        const QString recordPath = traffic->uploadPath() + QStringLiteral("/%1.xml").arg(1 + random.bounded(3));
        QFile written(recordPath);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(random.bounded(2) ? record.left(int(random.bounded(record.size())))
                                        : testsupport::mutatedMessage(record, random));
        written.close();
        traffic->uploadItemFromXml(recordPath);
        // A damaged record may or may not yield an upload, so the loop takes whatever is there. It
        // asks for the list again each time, because a deletion changes it.
        while (!traffic->items().isEmpty())
            traffic->deleteTrafficItem(traffic->items().first());
        QFile::remove(recordPath);
    }
    App->network->deleteSessionModel();
    // Takes away the settings kept under the account number entered at the start, once the session
    // that used them is gone.
    App->GetSettings()->remove(QStringLiteral("3"));
}

namespace {
// Most often nothing; else the suffix of a transfer's own files, with the state writer's
// temporary after it or not, in letters of any case.
QString transferSuffix(QRandomGenerator& random)
{
    if (random.bounded(2))
        return QString();
    const QString suffixes[] = {QStringLiteral(".downloading"), QStringLiteral(".downloading.state"),
                                QStringLiteral(".downloading.list")};
    QString suffix = suffixes[random.bounded(int(std::size(suffixes)))];
    if (random.bounded(3) == 0)
        suffix += QStringLiteral(".writing");
    // The case of each letter is drawn separately, giving names such as .DownLoading.STATE. On a
    // file system that ignores case these still fall on a transfer's own files, so a check for
    // exact lower case would miss them.
    for (QChar& c : suffix)
        c = random.bounded(2) ? c.toUpper() : c;
    return suffix;
}

// Sizes and counts a contact may send, the extreme ones most often.
qint64 anyQuantity(QRandomGenerator& random)
{
    // The values are picked for the sums they break: 2^62 added to itself is 2^63, one more than a
    // qint64 can hold, and the largest value overflows when 1 is added.
    const qint64 extremes[] = {0, 1, -1, qint64(1) << 62, std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max() - 1};
    return random.bounded(3) ? extremes[random.bounded(int(std::size(extremes)))] : qint64(random.generate64());
}
} // namespace

// A folder download over a listing whose sizes and counts are anything a contact may send: the
// folder's total never overflows, never goes below zero, and comes back to nothing as its files go;
// the download dialog sums the counts of the folders chosen without overflowing.
void tst_fuzz_KNetworkTraffic::folderListingSizes()
{
    App->network->createSessionModel();
    auto* bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(bob);
    KUserConnection* computer = testsupport::computerOf(bob);
    KSharedFolder* folder = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("f"), {});
    KNetworkTraffic* traffic = App->network->networkTraffic();
    QTemporaryDir disk;
    QRandomGenerator random = testsupport::fuzzRandom(0x0411);
    for (int round = 0, rounds = testsupport::fuzzRounds(200); round < rounds; ++round) {
        // Without this the children of earlier rounds would mix with the new listing and blur the
        // size checks.
        folder->deleteChildren();
        KCnxMsgOut list;
        const int count = 1 + int(random.bounded(6));
        list << SHARINGMSG_OBJECTLIST << quint32(round + 1) << KSharePath(folder) << qint32(count);
        for (int i = 0; i < count; ++i) {
            const bool directory = random.bounded(3) == 0;
            list << qint32(100 + i) << qint32(directory ? SHAREDTYPE_DIRECTORY : SHAREDTYPE_FILE)
                 << QStringLiteral("n%1").arg(i) + transferSuffix(random);
            // The two kinds of record differ in layout: a directory has date, file count and size,
            // a file has size and then date. Writing one in the order of the other would shift all
            // fields after it.
            if (directory)
                list << QDateTime::currentDateTimeUtc() << qint32(anyQuantity(random) >> 32) << anyQuantity(random);
            else
                list << anyQuantity(random) << QDateTime::currentDateTimeUtc();
            list << qint32(0) << QDateTime::currentDateTimeUtc() << quint32(0) << qint32(0) << qint32(0);
        }
        KCnxMsgIn message(list.toByteArray());
        message.setConnection(computer);
        qint16 type = 0;
        message >> type;
        // Asked for, as a view asks for a folder: only then is a listing taken.
        folder->changeState(SHAREDSTATE_UPDATING, true);
        computer->connectionShare()->msgEvent(type, &message);
        // Each round has its own target directory, so nothing left on disk by one can change the
        // names or sizes of the next.
        auto* download = new KTrafficDownloadDirectory(disk.filePath(QString::number(round)), KSharePath(folder),
                                                       computer, QString(), traffic);
        traffic->addTrafficItem(download);
        download->createAllDownloads();
        // The downloads are created from the event loop, so the total and the list of downloads
        // are looked at only after that has finished.
        QTRY_VERIFY(!download->isCreatingDownloads());
        QVERIFY(download->size() >= 0);
        for (const KSharedItem* file : folder->children()) {
            if (file->isFile() && utils::isSafeFileName(file->name()))
                QVERIFY(download->size() >= qMax<qint64>(0, file->size()));
        }
        // No name a contact gives becomes one that a transfer of mine would take for its own.
        for (const KTrafficDownloadFile* file : download->downloads())
            QVERIFY2(utils::isSafeFileName(QFileInfo(file->targetPath()).fileName()), qPrintable(file->targetPath()));
        traffic->deleteTrafficItem(download);
        // The user downloads the whole listing: the dialog counts the files the records claim.
        delete new WCreateDownloads(folder->children(), nullptr);
        // Holds only if deleting the folder download took its file downloads with it and the
        // dialog started none by being opened.
        QVERIFY(traffic->items().isEmpty());
    }
    App->network->deleteSessionModel();
}

// A contact asking for blocks of one of my files with any offset and any count of what it says it
// received: the upload's count never passes the file, whatever follows.
void tst_fuzz_KNetworkTraffic::uploadCounts()
{
    App->network->enterAccount(3);
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa"));
    auto* bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(bob);
    KUserConnection* computer = testsupport::computerOf(bob);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    QTemporaryDir disk;
    QFile file(disk.filePath(QStringLiteral("clip.avi")));
    // The 20000 bytes set the range of valid offsets used below.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(20000, 'c')) == 20000);
    file.close();
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), disk.path(), 3,
                                                                 QStringLiteral("<forallgroups>1</forallgroups>"))));
    // Delivers a message as if it came from bob's computer. The type is read off first, so that
    // the handler starts at the body.
    const auto deliver = [&](const KCnxMsgOut& out) {
        KCnxMsgIn message(out.toByteArray());
        message.setConnection(computer);
        qint16 type = 0;
        message >> type;
        QVERIFY(bob->msgEvent(type, &message, computer));
    };
    QRandomGenerator random = testsupport::fuzzRandom(0x0402);
    for (int round = 0, rounds = testsupport::fuzzRounds(300); round < rounds; ++round) {
        // The connection id in the path is the one given to createMe, and the last two parts name
        // the shared folder and the file written above. The path must match all of them for an
        // upload to be created.
        deliver(KCnxMsgOut() << TRAFFICMSG_REQUESTOBJECT << qint32(0) << qint32(round + 1)
                             << QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films\\clip.avi") << QString());
        KTrafficUpload* upload = nullptr;
        // Keeps the first upload found. The cast gives null for items of other classes, which are
        // passed over.
        for (KTrafficItem* item : traffic->items())
            upload = upload ? upload : qobject_cast<KTrafficUpload*>(item);
        QVERIFY(upload);
        // Several requests go to the same upload, so each claim is taken on top of what the
        // earlier ones left.
        for (int ask = 0; ask < 4; ++ask) {
            // Half of the offsets lie from 0 to 20000, the end of the file included. The others
            // can be negative or so large that adding a block length would overflow.
            const qint64 offset = random.bounded(2) ? qint64(random.bounded(20001)) : anyQuantity(random);
            deliver(KCnxMsgOut() << TRAFFICMSG_NEEDDATABLOCK << qint32(upload->id()) << offset << anyQuantity(random));
            QVERIFY(upload->sizeTransfered() <= upload->size());
        }
        // With this upload gone, the search in the next round can find only the one its own
        // request created.
        traffic->deleteTrafficItem(upload);
    }
    App->network->deleteSessionModel();
    App->GetSettings()->remove(QStringLiteral("3"));
}

QUILLMESH_TEST_MAIN(tst_fuzz_KNetworkTraffic)
#include "tst_fuzz_KNetworkTraffic.moc"
