#include <QDomDocument>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"

namespace {
// A picture of mine in the picture cache, and one of bob's (12).
QString myPicture(int number)
{
    return QStringLiteral("/ressources/stil_%1_3_%2.png").arg(App->installId).arg(number);
}

QString entry(const QString& sequence, const QString& url, int width, int height)
{
    return QStringLiteral("<shortcut><sequence>%1</sequence><url>%2</url><width>%3</width><height>%4</height></shortcut>")
        .arg(sequence, url, QString::number(width), QString::number(height));
}

// The user's own shortcuts of a set, each as "sequence url wxh".
QStringList ownShortcuts(const KChatShortcuts& set)
{
    QStringList own;
    for (auto it = set.urlBySequence().cbegin(); it != set.urlBySequence().cend(); ++it) {
        if (KChatShortcuts::isBuiltInUrl(it.value()))
            continue;
        const QSize size = set.sizeBySequence().value(it.key());
        own << QStringLiteral("%1 %2 %3x%4")
                   .arg(it.key(), it.value(), QString::number(size.width()), QString::number(size.height()));
    }
    return own;
}

// The pictures of a document in order, each as "name wxh", and its text with a "#" per picture.
QString pictures(const QTextDocument& document)
{
    QStringList seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat picture = format.toImageFormat();
                seen << QStringLiteral("%1 %2x%3").arg(picture.name()).arg(picture.width()).arg(picture.height());
            }
        }
    }
    return seen.join(u',');
}
} // namespace

// The emoticon shortcuts: the built-in set, the user's own shortcuts and their file, and typed
// sequences turning into pictures.
class tst_KChatShortcuts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void builtInSet_data();
    void builtInSet();
    void firstOwnShortcutMakesTheFile();
    void storedEntries_data();
    void storedEntries();
    void changes();
    void unwritableSequenceKeepsTheFile();
    void typedSequences_data();
    void typedSequences();
    void oneUndoRemovesTypingAndPicture();

private:
    KChatShortcuts* shortcuts() const { return _session->hub->shortcuts(); }
    // Writes the file and makes the set again from it, as a new session does.
    KChatShortcuts* reread(const QString& entries);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<KChatShortcuts> _reread;
};

void tst_KChatShortcuts::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    QVERIFY(shortcuts());
}

void tst_KChatShortcuts::cleanup()
{
    _reread.reset();
    QFile::remove(shortcuts()->shortcutsFilename());
    _session.reset();
}

KChatShortcuts* tst_KChatShortcuts::reread(const QString& entries)
{
    QFile file(shortcuts()->shortcutsFilename());
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><shortcuts>" + entries.toUtf8() + "</shortcuts>");
    file.close();
    _reread.reset();
    _reread = std::make_unique<KChatShortcuts>(App->network->networkCache());
    _reread->setParent(nullptr);
    return _reread.get();
}

void tst_KChatShortcuts::builtInSet_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("sequences");
    QTest::addColumn<QString>("representative");
    QTest::newRow("unhappy") << "unhappy" << QStringList{":-(", ":("} << ":-(";
    QTest::newRow("happy") << "happy" << QStringList{":-)", ":)"} << ":-)";
    QTest::newRow("heart") << "heart" << QStringList{"(l)"} << "(l)";
    QTest::newRow("star") << "star" << QStringList{"(*)"} << "(*)";
    QTest::newRow("clock") << "clock" << QStringList{"(o)"} << "(o)";
    QTest::newRow("wink") << "wink" << QStringList{";)", ";-)"} << ";-)";
    QTest::newRow("wonder") << "wonder" << QStringList{":-o", ":-O", ":o", ":O"} << ":o";
    QTest::newRow("very happy") << "veryHappy" << QStringList{":d", ":D", ":-d", ":-D"} << ":d";
    QTest::newRow("tongue") << "tongue" << QStringList{":p", ":P", ":-p", ":-P"} << ":p";
    QTest::newRow("whistle") << "whistle" << QStringList{":whistle:"} << ":whistle:";
    QTest::newRow("smile") << "smile" << QStringList{"=)"} << "=)";
}

void tst_KChatShortcuts::builtInSet()
{
    QFETCH(QString, picture);
    QFETCH(QStringList, sequences);
    QFETCH(QString, representative);
    const QString url = ":/smileys/" + picture + ".png";
    QVERIFY2(!QImage(url).isNull(), qPrintable(url));
    QCOMPARE(QImage(url).size(), QSize(16, 16));
    QStringList found = shortcuts()->urlBySequence().keys(url);
    found.sort();
    sequences.sort();
    QCOMPARE(found, sequences);
    QCOMPARE(shortcuts()->sequenceByUrl().value(url), representative);
    for (const QString& sequence : std::as_const(sequences))
        QCOMPARE(shortcuts()->sizeBySequence().value(sequence), QSize(16, 16));
    QCOMPARE(shortcuts()->urlBySequence().size(), 23);
}

// A new account has no file; its first own shortcut makes one holding just that shortcut.
void tst_KChatShortcuts::firstOwnShortcutMakesTheFile()
{
    const QString path = shortcuts()->shortcutsFilename();
    QCOMPARE(path, App->network->dataPath() + QStringLiteral("/chat_shortcuts.xml"));
    QVERIFY(!QFile::exists(path));
    shortcuts()->createShortcut(QStringLiteral("<cat&>"), myPicture(1), QSize(20, 30));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("<?xml version="));
    QVERIFY(text.contains("?>\n<shortcuts>\n  <shortcut>\n    <sequence>"));
    QDomDocument document;
    QVERIFY(document.setContent(text));
    const QDomNodeList entries = document.documentElement().elementsByTagName(QStringLiteral("shortcut"));
    QCOMPARE(entries.size(), 1);
    const QDomElement shortcut = entries.at(0).toElement();
    QCOMPARE(shortcut.firstChildElement(QStringLiteral("sequence")).text(), QStringLiteral("<cat&>"));
    QCOMPARE(shortcut.firstChildElement(QStringLiteral("url")).text(), myPicture(1));
    QCOMPARE(shortcut.firstChildElement(QStringLiteral("width")).text(), QStringLiteral("20"));
    QCOMPARE(shortcut.firstChildElement(QStringLiteral("height")).text(), QStringLiteral("30"));
    QCOMPARE(reread(QString())->urlBySequence().size(), 23);
}

void tst_KChatShortcuts::storedEntries_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("own picture") << entry(":cat:", myPicture(1), 20, 20) << QStringList{":cat:"};
    QTest::newRow("width 0") << entry(":cat:", myPicture(1), 0, 20) << QStringList{};
    QTest::newRow("size not a number") << entry(":cat:", myPicture(1), 20, 20).replace("<height>20", "<height>x") << QStringList{};
    QTest::newRow("empty sequence") << entry("", myPicture(1), 20, 20) << QStringList{};
    QTest::newRow("a contact's picture") << entry(":bob:", "/ressources/stil_7_12_1.png", 20, 20) << QStringList{};
    QTest::newRow("my picture from another installation")
        << entry(":old:", QStringLiteral("/ressources/stil_%1_3_1.png").arg(App->installId + 1), 20, 20) << QStringList{};
    QTest::newRow("built-in picture") << entry(":x:", ":/smileys/happy.png", 16, 16) << QStringList{};
    QTest::newRow("built-in name outside the set") << entry(":y:", ":/smileys/other.png", 16, 16) << QStringList{};
    QTest::newRow("one good among bad ones")
        << entry(":a:", myPicture(1), 5, 6) + "<other/>" + entry(":b:", myPicture(2), -1, 6) << QStringList{":a:"};
    // Typed text that looks like the places of a text to fill, or like markup.
    QTest::newRow("percent one") << entry("%1", myPicture(1), 20, 30) << QStringList{"%1"};
    QTest::newRow("percent two inside") << entry("x%2y", myPicture(1), 20, 30) << QStringList{"x%2y"};
    QTest::newRow("markup characters")
        << entry("&lt;b&gt;&amp;\"'", myPicture(1), 20, 30) << QStringList{"<b>&\"'"};
}

// What the file holds is loaded when it passes the checks, and saved again as it was read.
void tst_KChatShortcuts::storedEntries()
{
    QFETCH(QString, entries);
    QFETCH(QStringList, loaded);
    KChatShortcuts* set = reread(entries);
    QVERIFY(set);
    QStringList own;
    for (auto it = set->urlBySequence().cbegin(); it != set->urlBySequence().cend(); ++it) {
        if (!KChatShortcuts::isBuiltInUrl(it.value()))
            own << it.key();
    }
    QCOMPARE(own, loaded);
    QCOMPARE(set->urlBySequence().value(QStringLiteral(":-)")), QStringLiteral(":/smileys/happy.png"));
    QCOMPARE(set->urlBySequence().value(QStringLiteral(":)")), QStringLiteral(":/smileys/happy.png"));
    QCOMPARE(set->sequenceByUrl().value(QStringLiteral(":/smileys/happy.png")), QStringLiteral(":-)"));
    const QStringList before = ownShortcuts(*set);
    set->writeShortcuts();
    const KChatShortcuts again(App->network->networkCache());
    QCOMPARE(ownShortcuts(again), before);
}

void tst_KChatShortcuts::changes()
{
    KChatShortcuts* set = shortcuts();
    set->createShortcut(QStringLiteral(":a:"), myPicture(1), QSize(10, 11));
    set->createShortcut(QStringLiteral(":b:"), myPicture(1), QSize(12, 13));
    // The newer sequence represents the picture; the earlier one still leads to it.
    QCOMPARE(set->sequenceByUrl().value(myPicture(1)), QStringLiteral(":b:"));
    QCOMPARE(set->urlBySequence().value(QStringLiteral(":a:")), myPicture(1));

    set->modifyShortcutSequence(myPicture(1), QStringLiteral(":c:"));
    QCOMPARE(set->sizeBySequence().value(QStringLiteral(":c:")), QSize(12, 13));
    QVERIFY(!set->urlBySequence().contains(QStringLiteral(":b:")));
    QCOMPARE(set->sequenceByUrl().value(myPicture(1)), QStringLiteral(":c:"));

    set->deleteShortcutUrl(myPicture(1));
    QVERIFY(!set->urlBySequence().contains(QStringLiteral(":c:")));
    QVERIFY(!set->sequenceByUrl().contains(myPicture(1)));
    QCOMPARE(set->urlBySequence().value(QStringLiteral(":a:")), myPicture(1));

    // What is on file is what the set holds.
    _reread = std::make_unique<KChatShortcuts>(App->network->networkCache());
    _reread->setParent(nullptr);
    QCOMPARE(_reread->urlBySequence().value(QStringLiteral(":a:")), myPicture(1));
    QCOMPARE(_reread->sizeBySequence().value(QStringLiteral(":a:")), QSize(10, 11));
    QCOMPARE(_reread->urlBySequence().size(), 24);
}

void tst_KChatShortcuts::unwritableSequenceKeepsTheFile()
{
    shortcuts()->createShortcut(QStringLiteral(":a:"), myPicture(1), QSize(10, 10));
    QFile file(shortcuts()->shortcutsFilename());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    shortcuts()->createShortcut(QStringLiteral("bad\x01"), myPicture(2), QSize(10, 10));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void tst_KChatShortcuts::typedSequences_data()
{
    QTest::addColumn<QStringList>("edits"); // each one edit at the end of the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pictures");
    QTest::newRow("smile at the end of a line") << QStringList{"hi ", ":", ")"} << "hi #" << ":/smileys/happy.png 16x16";
    QTest::newRow("capital D through its lower case") << QStringList{":D"} << "#" << ":/smileys/veryHappy.png 16x16";
    QTest::newRow("two in one edit") << QStringList{"(l)x(*)"} << "#x#" << ":/smileys/heart.png 16x16,:/smileys/star.png 16x16";
    QTest::newRow("long sequence typed letter by letter")
        << QStringList{":", "w", "h", "i", "s", "t", "l", "e", ":"} << ":whistle:" << "";
    QTest::newRow("long sequence pasted") << QStringList{":whistle:"} << "#" << ":/smileys/whistle.png 16x16";
    QTest::newRow("own picture") << QStringList{"a :cat:"} << "a #" << "/ressources/stil_7_3_1.png 20x30";
}

void tst_KChatShortcuts::typedSequences()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, text);
    QFETCH(QString, pictures);
    shortcuts()->createShortcut(QStringLiteral(":cat:"), QStringLiteral("/ressources/stil_7_3_1.png"), QSize(20, 30));
    QTextDocument document;
    QTextCursor cursor(&document);
    for (const QString& edit : std::as_const(edits)) {
        cursor.movePosition(QTextCursor::End);
        const int at = cursor.position();
        cursor.insertText(edit);
        shortcuts()->processDocument(&document, at, int(edit.size()));
    }
    QCOMPARE(testsupport::shownText(document), text);
    QCOMPARE(::pictures(document), pictures);
}

// The picture takes the font and colour around it, and undoes together with the edit that typed
// its sequence when that edit is one block, as a paste is. (Qt keeps single typed characters out
// of edit blocks, so after typing the first undo gives the sequence back.)
void tst_KChatShortcuts::oneUndoRemovesTypingAndPicture()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("hi "));
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat red;
    red.setForeground(QColor(Qt::red));
    red.setFontPointSize(21);
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral(":)"), red);
    cursor.endEditBlock();
    shortcuts()->processDocument(&document, 3, 2);
    QCOMPARE(testsupport::shownText(document), QStringLiteral("hi #"));
    QTextCursor at(&document);
    at.setPosition(4);
    QCOMPARE(at.charFormat().foreground().color(), QColor(Qt::red));
    QCOMPARE(at.charFormat().fontPointSize(), 21.0);
    document.undo();
    QCOMPARE(testsupport::shownText(document), QStringLiteral("hi "));
}

QUILLMESH_TEST_MAIN(tst_KChatShortcuts)
#include "tst_KChatShortcuts.moc"
