/*
 * Drives the text dialog with key presses and clicks and watches its signals: the text goes out
 * trimmed on OK, and not at all on the other ways out. init() shows a new dialog before each test
 * or data row and cleanup() deletes it if it is still there. The dialog deletes itself once it
 * closes, so it is held in a QPointer, which then turns null. decoration() and subclassHandlesOk()
 * build dialogs of their own beside that one.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WInputDialog.h"

namespace {
// Built on each call, not as a global: a QPixmap needs the running GUI application. Its width of
// 48 px is part of the left margin that decoration() expects.
QPixmap picture()
{
    QPixmap p(48, 48);
    p.fill(Qt::green);
    return p;
}
} // namespace

// A dialog that checks the text itself before it closes: only a text of digits passes.
class DigitsDialog : public WInputDialog {
    Q_OBJECT
public:
    // The starting text "abc" fails the digits check, so the first OK keeps the dialog open; the
    // limit of 5 leaves room for "6001".
    DigitsDialog()
        : WInputDialog(QPixmap(), "Port", "Enter a port", "&Port", 5, "abc", nullptr)
    {
    }
    // One entry for each call of checkDigits(), so it shows both what was checked and how often.
    QStringList checked;
    int other = 0;

public slots:
    void checkDigits()
    {
        checked << lineEdit()->text();
        bool number = false;
        // toInt() reports through its argument: "abc" leaves number false and nothing happens,
        // "6001" makes it true and the dialog is accepted.
        lineEdit()->text().toInt(&number);
        if (number)
            accept();
    }
    void countOther() { ++other; }
};

class tst_WInputDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void okHandsOnTheTrimmedText();
    void typedAtOnceGoesIntoTheField();
    void maximumLength();
    void focusStopsAreNamed();
    void noAnswerWithoutOk_data();
    void noAnswerWithoutOk();
    void decoration_data();
    void decoration();
    void subclassHandlesOk_data();
    void subclassHandlesOk();

private:
    QPointer<WInputDialog> m_dialog;
};

void tst_WInputDialog::init()
{
    // "  abc  " is 7 characters, within the limit of 8, so the field keeps its blanks and the
    // trimming can be seen on OK.
    m_dialog = new WInputDialog(picture(), "Surname", "Enter a surname for the user", "&Surname", 8, "  abc  ", nullptr);
    m_dialog->show();
    // Key presses reach the field only in the active window, so no test starts before that.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
}

void tst_WInputDialog::cleanup()
{
    // Null when the dialog has already deleted itself, and deleting null does nothing.
    delete m_dialog;
}

void tst_WInputDialog::okHandsOnTheTrimmedText()
{
    QSignalSpy validated(m_dialog.data(), &WInputDialog::textValidated);
    QSignalSpy finished(m_dialog.data(), &QDialog::finished);
    QLineEdit* edit = m_dialog->lineEdit();
    QCOMPARE(edit->selectedText(), QStringLiteral("  abc  "));
    const QList<QLabel*> labels = m_dialog->findChildren<QLabel*>();
    // The label must be the field's buddy for the mnemonic in "&Surname" to move the focus there.
    QVERIFY(std::any_of(labels.begin(), labels.end(), [edit](QLabel* label) { return label->buddy() == edit; }));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(validated.size(), 1);
    QCOMPARE(validated.first().first().toString(), QStringLiteral("abc"));
    // The text is handed on before keyClick() returns; the end and the deletion of the dialog are
    // waited for with the event loop running.
    QTRY_COMPARE(finished.size(), 1);
    QTRY_VERIFY(!m_dialog);
}

// Keys typed as soon as the dialog shows, through its window as the keyboard sends them: they
// replace the selected text, and the space among them presses no button.
void tst_WInputDialog::typedAtOnceGoesIntoTheField()
{
    QSignalSpy validated(m_dialog.data(), &WInputDialog::textValidated);
    QSignalSpy finished(m_dialog.data(), &QDialog::finished);
    for (const char key : {'a', ' ', 'b'})
        QTest::keyClick(m_dialog->windowHandle(), key);
    QCOMPARE(m_dialog->lineEdit()->text(), QStringLiteral("a b"));
    QCOMPARE(validated.size(), 0);
    QCOMPARE(finished.size(), 0);
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->buttonBox()->isEnabled());
}

void tst_WInputDialog::maximumLength()
{
    QLineEdit* edit = m_dialog->lineEdit();
    edit->clear();
    // 12 keys against a limit of 8: the last four, "ijkl", are dropped.
    QTest::keyClicks(edit, "abcdefghijkl");
    QCOMPARE(edit->text(), QStringLiteral("abcdefgh"));
}

void tst_WInputDialog::noAnswerWithoutOk_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("window closed") << 2;
}

void tst_WInputDialog::noAnswerWithoutOk()
{
    QFETCH(int, way);
    QSignalSpy validated(m_dialog.data(), &WInputDialog::textValidated);
    QSignalSpy rejected(m_dialog.data(), &QDialog::rejected);
    if (way == 0)
        QTest::mouseClick(m_dialog->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    else if (way == 1)
        QTest::keyClick(m_dialog->lineEdit(), Qt::Key_Escape);
    else
        m_dialog->close();
    // Closing the window counts as a rejection too, as QDialog turns the close of a visible dialog
    // into reject().
    QTRY_COMPARE(rejected.size(), 1);
    QCOMPARE(validated.size(), 0);
}

void tst_WInputDialog::decoration_data()
{
    QTest::addColumn<bool>("decorated");
    QTest::addColumn<int>("pixels");
    QTest::newRow("picture") << true << 11;
    QTest::newRow("picture, large font") << true << 22;
    QTest::newRow("null picture") << false << 11;
}

void tst_WInputDialog::decoration()
{
    QFETCH(bool, decorated);
    QFETCH(int, pixels);
    const testsupport::ApplicationFont textSize(pixels);
    WInputDialog dialog(decorated ? picture() : QPixmap(), "Status message", "Enter your status message",
                        "Status message", 256, "", nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.decoration() != nullptr, decorated);
    QVERIFY(dialog.width() >= 300);
    // 48 px of picture and 12 px of gap make 60, with the large font too; without a picture the
    // margin is 8.
    QCOMPARE(dialog.contentsMargins().left(), decorated ? 48 + 12 : 8);
    QCOMPARE(testsupport::headerProblem(&dialog), QString());
}

void tst_WInputDialog::focusStopsAreNamed()
{
    QCOMPARE(testsupport::unnamedFocusStops(m_dialog), QStringList());
}

void tst_WInputDialog::subclassHandlesOk_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<bool>("handled");
    QTest::newRow("the subclass's member") << QStringList{SLOT(checkDigits())} << true;
    // Both members are set before the click and only the second may run: a new member replaces the
    // one before, so countOther() is not called.
    QTest::newRow("the last member only") << QStringList{SLOT(countOther()), SLOT(checkDigits())} << true;
    QTest::newRow("a member the dialog lacks") << QStringList{SLOT(missing())} << false;
    // SLOT() puts a code digit in front of the signature; the bare text lacks it and is refused
    // like an unknown member.
    QTest::newRow("a signal name without code") << QStringList{"checkDigits()"} << false;
}

// OK goes where the subclass says, once, and the text is then no longer handed on; a member that
// does not exist leaves OK as it was.
void tst_WInputDialog::subclassHandlesOk()
{
    QFETCH(QStringList, members);
    QFETCH(bool, handled);
    QPointer<DigitsDialog> dialog = new DigitsDialog;
    for (const QString& member : members) {
        // Announced before the call that warns. Qt Test also fails the test if an announced
        // message does not come.
        if (!handled)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("modifyAcceptMember")));
        // The temporary byte array lives until the end of this statement, so the pointer is good
        // only during the call.
        dialog->modifyAcceptMember(member.toLatin1().constData());
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QSignalSpy validated(dialog.data(), &WInputDialog::textValidated);
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    // With the member refused, OK keeps its normal way: "abc" is handed on although it is no
    // number, and the dialog closes and deletes itself.
    if (!handled) {
        QCOMPARE(validated.size(), 1);
        QTRY_VERIFY(!dialog);
        return;
    }
    QCOMPARE(dialog->checked, QStringList{"abc"});
    QCOMPARE(dialog->other, 0);
    // Once a member has taken over OK, textValidated stays silent, both now and after the accepted
    // text below.
    QCOMPARE(validated.size(), 0);
    QCOMPARE(accepted.size(), 0);
    QVERIFY(dialog->isVisible());
    dialog->lineEdit()->setText(QStringLiteral("6001"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog->checked, (QStringList{"abc", "6001"}));
    QTRY_COMPARE(accepted.size(), 1);
    QCOMPARE(validated.size(), 0);
    QTRY_VERIFY(!dialog);
}

QUILLMESH_TEST_MAIN(tst_WInputDialog)
#include "tst_WInputDialog.moc"
