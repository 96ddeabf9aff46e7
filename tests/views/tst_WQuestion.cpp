/*
 * Checks the yes/no dialog and the warning label as a user would meet them. Most tests open the
 * dialog through askQuestion(), which returns it already visible, then send keys or compare its
 * texts, buttons and header. The dialog answers through the accepted and rejected signals of
 * QDialog, so spies have to be in place before a key is sent. Tests that only read the texts or
 * the picture build the dialog on the stack and never show it.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WQuestion.h"
#include "views/WWarning.h"

class tst_WQuestion : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void enterAnswersNo();
    void yesAccepts();
    void focusStopsAreNamed();
    void decoration_data();
    void decoration();
    void french();
    void warningLabel();
};

void tst_WQuestion::texts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<int>("pixels");
    QTest::newRow("own title") << "First run" << "First run" << 11;
    // An empty title falls back to the standard one; the sub-title checked in texts() is the same
    // in all rows.
    QTest::newRow("no title") << "" << "Are you sure ?" << 11;
    QTest::newRow("no title, large font") << "" << "Are you sure ?" << 22;
}

void tst_WQuestion::texts()
{
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    QFETCH(int, pixels);
    // Set before the dialog is built, so the dialog is laid out with this font from the start.
    const testsupport::ApplicationFont textSize(pixels);
    // A QPointer, because the dialog deletes itself when it closes; the pointer then turns null
    // instead of dangling.
    QPointer<WQuestion> question = WQuestion::askQuestion(QIcon(), "Do you want to share your documents?", title, nullptr);
    QVERIFY(question->isVisible());
    QVERIFY(question->isModal() && question->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(question->title(), shownTitle);
    QCOMPARE(question->subTitle(), QStringLiteral("Please confirm"));
    auto* message = question->findChild<QLabel*>("message");
    QVERIFY(message->wordWrap());
    QVERIFY(message->minimumWidth() >= 256);
    QCOMPARE(question->buttonBox()->standardButtons(), QDialogButtonBox::Yes | QDialogButtonBox::No);
    QVERIFY(QTest::qWaitForWindowExposed(question));
    // An empty string means that no problem was reported; otherwise the text shows up in the
    // failure message.
    QCOMPARE(testsupport::headerProblem(question), QString());
    delete question;
}

void tst_WQuestion::enterAnswersNo()
{
    QPointer<WQuestion> question = WQuestion::askQuestion(QIcon(), "Delete?", QString(), nullptr);
    QSignalSpy yes(question.data(), &QDialog::accepted);
    QSignalSpy no(question.data(), &QDialog::rejected);
    // The key needs an active window; without the wait it could be sent before the dialog can take
    // it.
    QVERIFY(QTest::qWaitForWindowActive(question));
    QTest::keyClick(question, Qt::Key_Return);
    // On screen a moment longer, then answered No and gone.
    QVERIFY(question->isVisible());
    // The answer comes after a delay, so the test polls for it while the event loop runs. The
    // count of accepted signals is read only after that, when a wrong answer would have arrived
    // too.
    QTRY_COMPARE(no.size(), 1);
    QCOMPARE(yes.size(), 0);
    QTRY_VERIFY(!question);
}

void tst_WQuestion::yesAccepts()
{
    QPointer<WQuestion> question = WQuestion::askQuestion(QIcon(), "Delete?", QString(), nullptr);
    QSignalSpy yes(question.data(), &QDialog::accepted);
    QVERIFY(QTest::qWaitForWindowActive(question));
    // Alt+Y is the mnemonic of the Yes button, which is not the one Return triggers.
    QTest::keyClick(question, Qt::Key_Y, Qt::AltModifier);
    QTRY_COMPARE(yes.size(), 1);
}

void tst_WQuestion::decoration_data()
{
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<int>("size");
    QTest::newRow("icon") << true << 24;
    QTest::newRow("no icon: the error picture") << false << 48;
}

void tst_WQuestion::decoration()
{
    QFETCH(bool, withIcon);
    QFETCH(int, size);
    QPixmap blue(64, 64);
    blue.fill(Qt::blue);
    WQuestion question(withIcon ? QIcon(blue) : QIcon(), "Sure?", QString(), nullptr);
    auto* picture = qobject_cast<QLabel*>(question.decoration());
    QVERIFY(picture);
    // The size depends on the source: 24 px for a given icon, 48 px for the error picture, so the
    // blue 64 px pixmap has to come out scaled down.
    QCOMPARE(picture->size(), QSize(size, size));
    // The error picture is converted to this image's format below, since images of different
    // formats do not compare equal.
    const QImage image = picture->pixmap().toImage();
    if (withIcon)
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::blue));
    else
        QCOMPARE(image, QImage(":/wdialog/error").convertToFormat(image.format()));
}

void tst_WQuestion::french()
{
    QVERIFY(testsupport::useLanguage("french"));
    WQuestion question(QIcon(), "?", QString(), nullptr);
    const QString title = question.title();
    const QString subTitle = question.subTitle();
    // English is restored before the comparisons: a failing QCOMPARE leaves the function at once
    // and would keep French on for the tests that follow.
    QVERIFY(testsupport::useLanguage("english"));
    QCOMPARE(title, QStringLiteral("Êtes-vous sûr\u00a0?"));
    QCOMPARE(subTitle, QStringLiteral("Veuillez confirmer"));
}

void tst_WQuestion::warningLabel()
{
    QWidget page;
    auto* warning = new WWarning(&page);
    warning->setText("Messages to offline users go through the service");
    QCOMPARE(warning->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(warning->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    const QPalette& palette = App->colors.palette;
    QCOMPARE(warning->styleSheet(), QStringLiteral("background: %1;border: 1px solid %2;color: %3;padding: 8px;")
                                        .arg(palette.color(QPalette::AlternateBase).name(),
                                             palette.color(QPalette::Window).name(), App->colors.txtGray().name()));
    warning->resize(warning->sizeHint());
    const QImage image = warning->grab().toImage();
    // Four pixels in is past the 1 px border and still inside the 8 px padding, so neither the
    // frame nor the text can be hit.
    QCOMPARE(image.pixelColor(4, image.height() / 2), palette.color(QPalette::AlternateBase));
}

void tst_WQuestion::focusStopsAreNamed()
{
    QPointer<WQuestion> question = WQuestion::askQuestion(QIcon(), "Delete?", QString(), nullptr);
    QVERIFY(QTest::qWaitForWindowActive(question));
    QCOMPARE(testsupport::unnamedFocusStops(question), QStringList());
    delete question;
}

QUILLMESH_TEST_MAIN(tst_WQuestion)
#include "tst_WQuestion.moc"
