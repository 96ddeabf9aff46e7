/*
 * Checks the prompt that asks for the password of a shared folder, from its texts to what it hands
 * on and what it remembers. A test opens the prompt on a path, types or clicks, then compares the
 * emitted signals with the secrets held in an in-memory store. That store is created before each
 * test and outlives the prompt. Secrets are filed under a key made from the first two parts of the
 * path, so folders below the same share have one password in common. Accepting or refusing closes
 * the prompt, which then deletes itself.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "KMain.h"
#include "KNetwork.h"
#include "MemoryCredentialStore.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WRequestPassword.h"

namespace {
// Escaped backslashes: the path reads as two backslashes, the contact, the share and a subfolder,
// parted by single ones.
const QString PATH = QStringLiteral("\\\\carol\\Holidays\\Summer");
// The key PATH must give while nobody is signed in: contact and share joined by a bar, without
// Summer.
const QString KEY = QStringLiteral("WRequestPassword\\carol|Holidays");

QLineEdit* field(WRequestPassword* prompt)
{
    return prompt->findChild<QLineEdit*>("password");
}

QCheckBox* saveBox(WRequestPassword* prompt)
{
    return prompt->findChild<QCheckBox*>("savePassword");
}

QString message(WRequestPassword* prompt)
{
    // Returns the markup as set on the label, tags and entities included, not the text as it
    // appears on screen.
    return prompt->findChild<QLabel*>("message")->text();
}

QPushButton* ok(WRequestPassword* prompt)
{
    return prompt->buttonBox()->button(QDialogButtonBox::Ok);
}
} // namespace

class tst_WRequestPassword : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messages_data();
    void messages();
    void storeKey_data();
    void storeKey();
    void storeKeyOfTheSignedInAccount();
    void nameFromAContactIsText();
    void longNameIsElided();
    void sixteenCharacters();
    void okNeedsAPassword();
    void acceptHandsEverythingOn();
    void rememberedPassword();
    void uncheckedForgets();
    void unreachableStore();
    void refusals_data();
    void refusals();
    void focusStopsAreNamed();
    void looks_data();
    void looks();
    void french();

private:
    WRequestPassword* open(const QString& path, int tryCount);

    MemoryCredentialStore* m_store = nullptr;
    // Turns null once the prompt has deleted itself, which the tests poll to see that it is gone.
    QPointer<WRequestPassword> m_prompt;
};

void tst_WRequestPassword::init()
{
    m_store = new MemoryCredentialStore;
}

void tst_WRequestPassword::cleanup()
{
    // The prompt goes before the store, so it never outlives the store it may use. Deleting a null
    // pointer is harmless, which covers tests that opened no prompt or saw it close.
    delete m_prompt;
    delete m_store;
}

WRequestPassword* tst_WRequestPassword::open(const QString& path, int tryCount)
{
    m_prompt = WRequestPassword::requestPassword(path, tryCount, nullptr);
    // No QVERIFY here, since it leaves with a plain return and this function has a result. Callers
    // check for null instead.
    if (!QTest::qWaitForWindowActive(m_prompt))
        return nullptr;
    return m_prompt;
}

void tst_WRequestPassword::messages_data()
{
    QTest::addColumn<int>("tryCount");
    QTest::addColumn<QString>("text");
    // The count of earlier tries picks the wording: 0 asks for the password, 2 says that the last
    // one was wrong. Only the last part of the path is named.
    QTest::newRow("first request") << 0 << "<b>Summer</b> is protected by password. You must know it.";
    QTest::newRow("after two refusals") << 2 << "The password you have entered for <b>Summer</b> is wrong. Please fix it.";
}

void tst_WRequestPassword::messages()
{
    QFETCH(int, tryCount);
    QFETCH(QString, text);
    WRequestPassword* prompt = open(PATH, tryCount);
    QVERIFY(prompt);
    QCOMPARE(message(prompt), text);
    QCOMPARE(prompt->title(), QStringLiteral("Authentification"));
    QCOMPARE(prompt->subTitle(), QStringLiteral("Enter password"));
    QVERIFY(prompt->isModal() && prompt->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(prompt->decoration()->size(), QSize(48, 48));
    // The field has the focus from the start, so the user can type without clicking first.
    QCOMPARE(QApplication::focusWidget(), field(prompt));
}

void tst_WRequestPassword::storeKey_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("contact, folder, subfolder") << PATH << KEY;
    // Parts are taken by position: the second one goes into the key even when it is a device, and
    // Holidays is dropped.
    QTest::newRow("device then folder") << "\\\\carol\\01HZX3\\Holidays" << "WRequestPassword\\carol|01HZX3";
    // With no second part the bar stays, so the key keeps its shape.
    QTest::newRow("contact alone") << "\\\\carol" << "WRequestPassword\\carol|";
}

void tst_WRequestPassword::storeKey()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QCOMPARE(WRequestPassword::storeKey(path), key);
}

void tst_WRequestPassword::storeKeyOfTheSignedInAccount()
{
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0"), QStringLiteral("00aa")));
    const QString key = WRequestPassword::storeKey(PATH);
    // The session is removed before the comparison, because a failing QCOMPARE returns at once.
    // Later tests expect keys without an account prefix.
    App->network->deleteSessionModel();
    // alice (id 3) does not see the passwords another account of this desktop remembered.
    QCOMPARE(key, QStringLiteral("3/") + KEY);
}

void tst_WRequestPassword::nameFromAContactIsText()
{
    // The label shows rich text, so a folder name must be escaped or its tags would be rendered.
    // The &amp; already in the name has to become &amp;amp;, which shows that the name is taken
    // literally.
    WRequestPassword* prompt = open("\\\\carol\\Holidays\\<img src=\"file:///etc/passwd\">&amp;", 0);
    QVERIFY(prompt);
    QCOMPARE(message(prompt), QStringLiteral("<b>&lt;img src=&quot;file:///etc/passwd&quot;&gt;&amp;amp;</b> is "
                                             "protected by password. You must know it."));
}

void tst_WRequestPassword::longNameIsElided()
{
    const QString name(200, QLatin1Char('W'));
    WRequestPassword* prompt = open("\\\\carol\\Holidays\\" + name, 0);
    QVERIFY(prompt);
    const QString text = message(prompt);
    // Cuts out what stands between the bold tags: everything after the first <b>, then the part up
    // to </b>.
    const QString shown = text.section("<b>", 1).section("</b>", 0, 0);
    // The name ends in an ellipsis character, and the limit of 300 px below covers it too.
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(prompt->fontMetrics().horizontalAdvance(shown) <= 300);
}

void tst_WRequestPassword::sixteenCharacters()
{
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    QCOMPARE(field(prompt)->echoMode(), QLineEdit::Password);
    // Nineteen characters are typed; the last three, XYZ, must be dropped.
    QTest::keyClicks(field(prompt), "0123456789abcdefXYZ");
    QCOMPARE(field(prompt)->text(), QStringLiteral("0123456789abcdef"));
}

void tst_WRequestPassword::okNeedsAPassword()
{
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    // The button starts enabled even with nothing typed. It is an edit that empties the field
    // which disables it, as the Backspace below shows.
    QVERIFY(ok(prompt)->isEnabled());
    QTest::keyClick(field(prompt), Qt::Key_X);
    QVERIFY(ok(prompt)->isEnabled());
    QTest::keyClick(field(prompt), Qt::Key_Backspace);
    QVERIFY(!ok(prompt)->isEnabled());
}

void tst_WRequestPassword::acceptHandsEverythingOn()
{
    // This overload also takes the files waiting for the password; the prompt passes them back
    // untouched.
    const QList<TRequestPasswordFile> files = {{"\\\\carol\\Holidays\\a.jpg", "/tmp/a.jpg"}};
    m_prompt = WRequestPassword::requestPassword(files, PATH, 3, nullptr);
    QVERIFY(QTest::qWaitForWindowActive(m_prompt));
    // passwordAccepted has two forms, so qOverload has to name the one each spy listens to. One
    // acceptance emits both.
    QSignalSpy forPath(m_prompt.data(), qOverload<const QString&, const QString&, qint32>(&WRequestPassword::passwordAccepted));
    QSignalSpy forFiles(m_prompt.data(), qOverload<const QList<TRequestPasswordFile>&, const QString&, const QString&, qint32>(
                                             &WRequestPassword::passwordAccepted));
    QSignalSpy rejected(m_prompt.data(), &WRequestPassword::passwordRejected);
    QTest::keyClicks(field(m_prompt), "s3cret");
    QTest::keyClick(field(m_prompt), Qt::Key_Return);
    QCOMPARE(forPath.size(), 1);
    // The try count comes back as it was given, 3, and is not raised by the prompt.
    QCOMPARE(forPath.first(), QVariantList({PATH, "s3cret", 3}));
    QCOMPARE(forFiles.size(), 1);
    QCOMPARE(forFiles.first().at(0).value<QList<TRequestPasswordFile>>(), files);
    // The file list was compared above with its own type; the remaining arguments match those of
    // the shorter signal.
    QCOMPARE(forFiles.first().mid(1), QVariantList({PATH, "s3cret", 3}));
    // The signals are there as soon as the key is handled, but the prompt is deleted later, from
    // the event loop. Only then is it certain that closing did not also emit a refusal.
    QTRY_VERIFY(!m_prompt);
    QCOMPARE(rejected.size(), 0);
    // Not asked to remember: nothing kept.
    QCOMPARE(m_store->secret(KEY), QString());
}

void tst_WRequestPassword::rememberedPassword()
{
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    QTest::keyClicks(field(prompt), "s3cret");
    // Clicks near the left edge, where the check mark is. The default is the centre, which may
    // miss the clickable part of a box wider than its caption.
    QTest::mouseClick(saveBox(prompt), Qt::LeftButton, {}, QPoint(4, saveBox(prompt)->height() / 2));
    QVERIFY(saveBox(prompt)->isChecked());
    QTest::mouseClick(ok(prompt), Qt::LeftButton);
    QTRY_VERIFY(!m_prompt);
    QCOMPARE(m_store->secret(KEY), QStringLiteral("s3cret"));

    // Another folder of the same contact's same share remembers it too; the field is masked.
    prompt = open("\\\\carol\\Holidays\\Winter", 1);
    QVERIFY(prompt);
    // Polled, because the stored password may arrive after the prompt has opened.
    QTRY_COMPARE(field(prompt)->text(), QStringLiteral("s3cret"));
    QVERIFY(saveBox(prompt)->isChecked());
    QCOMPARE(field(prompt)->echoMode(), QLineEdit::Password);
}

void tst_WRequestPassword::uncheckedForgets()
{
    m_store->setSecret(KEY, "old");
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    // The box gets checked when the stored password is found. Waiting for that matters: unchecking
    // earlier could be undone by the late arrival.
    QTRY_VERIFY(saveBox(prompt)->isChecked());
    saveBox(prompt)->setChecked(false);
    QSignalSpy accepted(prompt, qOverload<const QString&, const QString&, qint32>(&WRequestPassword::passwordAccepted));
    QTest::mouseClick(ok(prompt), Qt::LeftButton);
    // The old password is still handed on for this request; only the stored copy goes.
    QCOMPARE(accepted.first().at(1).toString(), QStringLiteral("old"));
    QCOMPARE(m_store->secret(KEY), QString());
}

void tst_WRequestPassword::unreachableStore()
{
    m_store->setSecret(KEY, "old");
    // Cut off only after the old secret is in, so the end of the test can tell whether it was
    // overwritten.
    m_store->setReachable(false);
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    QSignalSpy accepted(prompt, qOverload<const QString&, const QString&, qint32>(&WRequestPassword::passwordAccepted));
    QTest::keyClicks(field(prompt), "typed");
    saveBox(prompt)->setChecked(true);
    QTest::mouseClick(ok(prompt), Qt::LeftButton);
    // The answer does not depend on the store.
    QCOMPARE(accepted.size(), 1);
    // The typed password reaches the caller although saving it was asked for and could not be
    // done.
    QCOMPARE(accepted.first().at(1).toString(), QStringLiteral("typed"));
    QCOMPARE(m_store->secret(KEY), QStringLiteral("old"));
}

void tst_WRequestPassword::refusals_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel") << 0;
    // A second Escape can arrive while the prompt is closing, and must not emit a second refusal.
    QTest::newRow("Escape twice") << 1;
    QTest::newRow("window closed") << 2;
}

void tst_WRequestPassword::refusals()
{
    QFETCH(int, way);
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    QSignalSpy rejected(prompt, &WRequestPassword::passwordRejected);
    QSignalSpy accepted(prompt, qOverload<const QString&, const QString&, qint32>(&WRequestPassword::passwordAccepted));
    if (way == 0) {
        QTest::mouseClick(prompt->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    } else if (way == 1) {
        QTest::keyClick(field(prompt), Qt::Key_Escape);
        QTest::keyClick(field(prompt), Qt::Key_Escape);
    } else {
        prompt->close();
    }
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(rejected.first().first().toString(), PATH);
    QTRY_VERIFY(!m_prompt);
    // Counted again after the prompt is gone, in case its closing or destruction emitted another
    // one. From here prompt dangles, so only the spies are used.
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(accepted.size(), 0);
}

void tst_WRequestPassword::looks_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 20;
}

void tst_WRequestPassword::looks()
{
    QFETCH(int, pixels);
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    // Set after the prompt is open, so the layout has to follow a font change while it is on
    // screen. The resize then gives it the room the new font needs.
    const testsupport::ApplicationFont textSize(pixels);
    prompt->resize(prompt->sizeHint());
    QCOMPARE(testsupport::headerProblem(prompt), QString());
    QVERIFY(prompt->width() >= 300);
    // Message, caption, field and box in reading order, right of the padlock.
    auto* text = prompt->findChild<QLabel*>("message");
    // The padlock is 48 px wide, with at least 12 px between it and the text.
    QVERIFY(text->geometry().left() >= 48 + 12);
    QVERIFY(field(prompt)->geometry().top() > text->geometry().bottom());
    QVERIFY(saveBox(prompt)->geometry().top() > field(prompt)->geometry().bottom());
    QVERIFY(prompt->buttonBox()->geometry().top() > saveBox(prompt)->geometry().bottom());
}

void tst_WRequestPassword::french()
{
    QVERIFY(testsupport::useLanguage("french"));
    WRequestPassword prompt({}, PATH, 0, nullptr);
    // All texts are collected while French is on; English is back before they are compared, so a
    // failure does not affect other tests.
    const QStringList texts = {prompt.title(), prompt.subTitle(), message(&prompt), saveBox(&prompt)->text()};
    QVERIFY(testsupport::useLanguage("english"));
    QCOMPARE(texts, QStringList({"Authentification", "Saisissez le mot de passe",
                                 "<b>Summer</b> est protégé par un mot de passe. Vous devez le connaître.",
                                 "Enregistrer le mot de passe"}));
}

void tst_WRequestPassword::focusStopsAreNamed()
{
    WRequestPassword* prompt = open(PATH, 0);
    QVERIFY(prompt);
    // The helper lists the widgets that take the focus but have no name for a screen reader; an
    // empty list means all have one.
    QCOMPARE(testsupport::unnamedFocusStops(prompt), QStringList());
}

QUILLMESH_TEST_MAIN(tst_WRequestPassword)
#include "tst_WRequestPassword.moc"
