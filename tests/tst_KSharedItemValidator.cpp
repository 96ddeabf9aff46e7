/*
 * Runs a table of names through KSharedItemValidator and compares the validator state, the invalid
 * signal and the error text. For each row Qt Test calls init, validate and cleanup in that order,
 * so the session, disk and data path start afresh every time. Within a row two folders are shared
 * first, because the rule on used names needs a second folder to clash with.
 */
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KSharedItemValidator.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"

// The rename rule of shared items: forbidden characters for every item, and for my own shared
// folders the folder-name rule, judged as typed while typing and trimmed on Enter.
class tst_KSharedItemValidator : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void validate_data();
    void validate();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
    // Replaced by the next init, which deletes the old directory, so folder paths never carry over
    // from row to row.
    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_KSharedItemValidator::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QDir().mkpath(KUserShare::scanDataPath());
}

void tst_KSharedItemValidator::cleanup()
{
    // The session goes first, so that it is gone before its data path is emptied. App is still
    // read afterwards.
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

void tst_KSharedItemValidator::validate_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("onEnter");
    const QString characters = QStringLiteral("The name cannot contain these characters: /\\:*?\"<>|");
    const int acceptable = QValidator::Acceptable;
    const int intermediate = QValidator::Intermediate;
    const int invalid = QValidator::Invalid;
    // "none" becomes a null item in validate(), which shows that the character rule needs no item.
    for (const char* item : {"file", "none", "folder"}) {
        const QString kind = QString::fromLatin1(item);
        for (const char* c : {"\\", "/", ":", "*", "?", "\"", "<", ">", "|"})
            QTest::addRow("%s: %s", item, c) << kind << "a" + QString::fromLatin1(c) << invalid << QString();
        QTest::addRow("%s: plain name", item) << kind << "photos" << acceptable << QString();
    }
    QTest::newRow("file: empty is incomplete, no complaint") << "file" << "" << intermediate << QString();
    QTest::newRow("folder: empty") << "folder" << "" << intermediate
                                   << "Name must have between 1 and 200 characters";
    // "OTHER" clashes with the folder "other", so the comparison ignores case.
    QTest::newRow("folder: another folder's name") << "folder" << "OTHER" << intermediate
                                                   << "This name is already used";
    QTest::newRow("folder: its own name") << "folder" << "mine" << acceptable << QString();
    QTest::newRow("folder: blanks around a taken name, trimmed on Enter")
        << "folder" << " other " << acceptable << "This name is already used";
}

void tst_KSharedItemValidator::validate()
{
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(int, state);
    QFETCH(QString, onEnter);
    QDir disk(_disk->path());
    disk.mkpath(QStringLiteral("mine"));
    disk.mkpath(QStringLiteral("other"));
    KSharedFolderMe* mine = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("mine"), disk.filePath(QStringLiteral("mine")), 2));
    QVERIFY(testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("other"), disk.filePath(QStringLiteral("other")), 2)));
    QVERIFY(mine);
    KSharedFile* file = testsupport::addFile(mine, QStringLiteral("a.txt"), 1);
    // The cast names the common base, as the folder and file pointers do not convert to each
    // other.
    KSharedItem* edited = item == u"folder" ? static_cast<KSharedItem*>(mine) : item == u"file" ? file : nullptr;

    QLineEdit edit;
    auto* validator = new KSharedItemValidator(edited, &edit);
    edit.setText(text);
    // Created after setText, so only signals from the direct validate() call below are counted.
    QSignalSpy invalid(validator, &KValidator::invalid);
    int position = int(text.size());
    QCOMPARE(int(validator->validate(text, position)), state);
    QCOMPARE(invalid.size(), state == QValidator::Invalid ? 1 : 0);
    // Invalid rows stop here, which is why their onEnter column stays empty and is not read.
    if (state == QValidator::Invalid) {
        QCOMPARE(validator->errorString(QValidator::Invalid),
                 QStringLiteral("The name cannot contain these characters: /\\:*?\"<>|"));
        return;
    }
    QCOMPARE(validator->errorString(QValidator::Acceptable), onEnter);
}

QUILLMESH_TEST_MAIN(tst_KSharedItemValidator)
#include "tst_KSharedItemValidator.moc"
