#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <functional>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KScanCache.h"
#include "KSharedFolderMe.h"
#include "KTrafficStateWriter.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChat.h"
#include "chat/KChatShortcuts.h"
#include "chat/KUserChat.h"
#include "utils/SettingsStore.h"

namespace {
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A history of an older version, in Latin-1, of that many messages.
QByteArray latin1History(int messages)
{
    QByteArray bytes = "<!DOCTYPE com.quillmesh.chatHistory>\n<history version=\"1.0.0\">\n";
    for (int i = 0; i < messages; ++i)
        bytes += "<msg id=\"" + QByteArray::number(i) + "\" offline=\"false\" date=\"0\" fromId=\"12\" fromName=\"bob\" "
                 "public=\"false\"><to id=\"3\" name=\"alice\"/><head></head><txt>d\xe9j\xe0 vu</txt></msg>\n";
    return bytes + "</history>\n";
}

KScanCache::Map scanCache(int entries, const QDateTime& added)
{
    KScanCache::Map map;
    for (int i = 0; i < entries; ++i)
        map.insert({QStringLiteral("holiday picture %1.jpg").arg(i), false}, {false, added.addSecs(i)});
    return map;
}
} // namespace

// The state files that the client rewrites as it runs, on a disk that cannot take a whole new
// one (full, or past a file-size limit): the file stays as it was, nothing is left beside it, and
// a writer that tells its caller of a failure does.
class tst_StateFilesOnAFullDisk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void failedWriteKeepsTheFile_data();
    void failedWriteKeepsTheFile();

private:
    // One writer, its file already written once: `write` writes a new state of it and returns
    // whether the writer says it was written (rows whose writer says nothing ignore it).
    struct Writer {
        QString path;
        std::function<bool()> write;
        bool tells = true;
    };
    Writer writer(const QString& name);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    std::unique_ptr<KTrafficStateWriter> _stateWriter;
    std::unique_ptr<KChatShortcuts> _shortcuts;
    // What the writers that give a reason said.
    QStringList _reasons;
};

void tst_StateFilesOnAFullDisk::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QVERIFY(_disk->isValid());
    QDir().mkpath(KUserShare::scanDataPath());
    _reasons.clear();
}

void tst_StateFilesOnAFullDisk::cleanup()
{
    _stateWriter.reset();
    _shortcuts.reset();
    _session.reset();
    _disk.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

tst_StateFilesOnAFullDisk::Writer tst_StateFilesOnAFullDisk::writer(const QString& name)
{
    Writer made;
    if (name == QLatin1String("download state")) {
        _stateWriter = std::make_unique<KTrafficStateWriter>();
        made.path = _disk->filePath(QStringLiteral("film.mkv.downloading.state"));
        auto content = std::make_shared<QByteArray>(40000, 's');
        made.write = [this, path = made.path, content] {
            (*content)[0] = char((*content)[0] + 1);
            _stateWriter->write(path, *content);
            _stateWriter->flush();
            return !_stateWriter->hasFailed(path);
        };
    } else if (name == QLatin1String("shared folder settings")) {
        const QString source = _disk->filePath(QStringLiteral("films"));
        QDir().mkpath(source);
        KSharedFolderMe* folder =
            testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), source, SHAREDACCESS_READ));
        if (!folder)
            return {};
        connect(folder, &KSharedFolderMe::settingsError, this, [this](const QString& reason) { _reasons << reason; });
        made.path = folder->settingsFile();
        made.write = [folder] {
            folder->setQuota(folder->quota() + (qint64(1) << 30));
            return folder->saveSettings();
        };
    } else if (name == QLatin1String("scan cache")) {
        const QString directory = _disk->filePath(QStringLiteral("cache/films"));
        made.path = KScanCache::filePath(directory);
        auto added = std::make_shared<QDateTime>(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        made.write = [directory, added] {
            *added = added->addDays(1);
            return KScanCache::write(directory, scanCache(400, *added));
        };
    } else if (name == QLatin1String("chat history")) {
        // An older version's history, which its first reading rewrites in UTF-8.
        made.path = _session->bob->userChat()->historyFilename() + KChat::historyFileName(0);
        QDir().mkpath(QFileInfo(made.path).path());
        QFile file(made.path);
        const QByteArray latin1 = latin1History(150);
        if (!file.open(QIODevice::WriteOnly) || file.write(latin1) != latin1.size())
            return {};
        made.write = [path = made.path] { return KChat::rewriteHistoryFileWithCorrectEncoding(path); };
    } else if (name == QLatin1String("chat shortcuts")) {
        _shortcuts = std::make_unique<KChatShortcuts>(App->network->networkCache());
        _shortcuts->setParent(nullptr);
        made.path = _shortcuts->shortcutsFilename();
        made.tells = false;
        auto next = std::make_shared<int>(0);
        made.write = [this, next] {
            const QString number = QString::number((*next)++);
            _shortcuts->createShortcut(QStringLiteral("(pic") + number + u')',
                                       QStringLiteral("/ressources/stil_%1_3_%2.png").arg(App->installId).arg(number),
                                       QSize(40, 30));
            return true;
        };
        for (int i = 0; i < 60; ++i)
            made.write();
    } else if (name.endsWith(QLatin1String("settings")) || name.endsWith(QLatin1String("settings, written on its own"))) {
        // What a user's store holds: remembered users, the port, the language, device names; and
        // the keys of the signed-in account, in its group.
        utils::SettingsStore* store = name.startsWith(QLatin1String("account")) ? App->network->GetSettings() : App->GetSettings();
        if (name.startsWith(QLatin1String("account")) && store->group().isEmpty())
            return {};
        utils::SettingsStore* general = App->GetSettings();
        for (const QString& user : {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")})
            general->setValue(QStringLiteral("WOpenNetwork/users/") + user, QStringLiteral("yes;"));
        general->setValue(QStringLiteral("Network/Port"), 3728);
        general->setValue(QStringLiteral("Kernel/Language"), QStringLiteral("fr"));
        general->setValue(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M1_deviceName"), QStringLiteral("Laptop"));
        if (!general->sync())
            return {};
        made.path = store->fileName();
        made.tells = !name.endsWith(QLatin1String("on its own"));
        made.write = [store, tells = made.tells] {
            // A value no row wrote before.
            static int writes = 0;
            store->setValue(QStringLiteral("WView/ModeWTraffics"), ++writes);
            if (tells)
                return store->sync();
            // As Qt writes it after a change, at the next turn of the event loop.
            QCoreApplication::sendPostedEvents(store, QEvent::UpdateRequest);
            return true;
        };
    }
    if (made.write && !QFile::exists(made.path))
        made.write();
    return made;
}

void tst_StateFilesOnAFullDisk::failedWriteKeepsTheFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("cutShort");
    for (const char* writer : {"download state", "shared folder settings", "scan cache", "chat history", "chat shortcuts",
                               "general settings", "account settings", "general settings, written on its own"}) {
        QTest::addRow("%s, nothing written", writer) << QString::fromLatin1(writer) << false;
        // The disk takes a part: a write cut short is no error to the file.
        QTest::addRow("%s, cut short", writer) << QString::fromLatin1(writer) << true;
    }
}

void tst_StateFilesOnAFullDisk::failedWriteKeepsTheFile()
{
    QFETCH(QString, writer);
    QFETCH(bool, cutShort);
    const Writer state = this->writer(writer);
    QVERIFY(state.write);
    const QByteArray before = contentOf(state.path);
    const QString folder = QFileInfo(state.path).path();
    const QStringList beside = namesIn(folder);
    QVERIFY(beside.contains(QFileInfo(state.path).fileName()));
    QVERIFY(!before.isEmpty());
    const quint64 limit = cutShort ? quint64(before.size()) / 2 : 0;

    bool written = true;
    {
        testsupport::FileSizeLimit full(limit);
        QVERIFY(full.isSet());
        if (writer == QLatin1String("shared folder settings"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be saved")));
        else if (writer.contains(QLatin1String("settings")))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^settings not saved, the file stays as it was: ")));
        written = state.write();
    }
    QCOMPARE(contentOf(state.path), before);
    QCOMPARE(namesIn(folder), beside);
    if (state.tells)
        QVERIFY(!written);
    if (writer == QLatin1String("shared folder settings")) {
        // The system's reason, not that of a write cut short, which has none.
        QCOMPARE(_reasons.size(), 1);
        QCOMPARE(_reasons.first(),
                 QStringLiteral("The settings of the shared folder films could not be saved: ") + qt_error_string(EFBIG));
    }

    // Once the disk takes it, the new state replaces the old.
    QVERIFY(state.write());
    QVERIFY(contentOf(state.path) != before);
    QCOMPARE(namesIn(folder), beside);
    QCOMPARE(_reasons.size(), writer == QLatin1String("shared folder settings") ? 1 : 0);
}

QUILLMESH_TEST_MAIN(tst_StateFilesOnAFullDisk)
#include "tst_StateFilesOnAFullDisk.moc"
