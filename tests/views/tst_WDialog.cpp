/*
 * Checks a WDialog from outside: what it paints, where it places its parts, when it closes and how
 * a progress overlay takes over its button row. The drawing tests grab the window into an image
 * and compare single pixels with the application's palette or look for dark text. Closing and
 * fading go on after the call returns, so those tests check the state right away and then wait in
 * the event loop for signals or for a QPointer to become null. The last test covers the field
 * layout used for forms.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "DialogSupport.h"
#include "KMain.h"
#include "TestMain.h"
#include "views/KDialogLayout.h"
#include "views/WDialog.h"
#include "views/WProgress.h"

namespace {
QPixmap square(int size, QColor colour)
{
    QPixmap picture(size, size);
    // A new QPixmap has undefined content until it is filled, and looks() and its like depend on
    // exact colours.
    picture.fill(colour);
    return picture;
}

// A dialog whose Ok and Cancel answer it, as the program's dialogs wire them.
WDialog* answeringDialog(QDialogButtonBox::StandardButtons buttons, int flags)
{
    // Without a parent the caller has to see to its deletion: closeIsDeferred() passes flags that
    // delete it on close, secondClickDoesNotAnswerAgain() holds it in a unique_ptr.
    auto* dialog = new WDialog(buttons, nullptr, flags);
    QObject::connect(dialog->buttonBox(), &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(dialog->buttonBox(), &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return dialog;
}

// The set of buttons now in the row, which changes while an overlay is up.
QDialogButtonBox::StandardButtons shown(WDialog* dialog)
{
    return dialog->buttonBox()->standardButtons();
}
} // namespace

// There are no members: each test builds its own dialog, so none depends on what an earlier one
// left behind.
class tst_WDialog : public QObject {
    Q_OBJECT
private slots:
    void flags_data();
    void flags();
    void looks();
    void headerHoldsItsTexts_data();
    void headerHoldsItsTexts();
    void decorationColumnMovesTheTitle();
    void closeIsDeferred();
    void hiddenDialogEndsAtOnce();
    void lastAnswerWins();
    void secondClickDoesNotAnswerAgain();
    void decorationReplaced_data();
    void decorationReplaced();
    void innerMargin();
    void sizeHintFollowsTheTexts();
    void busyOverlayButtons_data();
    void busyOverlayButtons();
    void fadingOverlayAndNewOne();
    void overlayCallsWithoutOverlay();
    void progressSteps();
    void dialogLayout();
};

void tst_WDialog::flags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("deleteOnClose");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<int>("buttons");
    QTest::newRow("none") << 0 << false << false << 2;
    QTest::newRow("delete on close and modal") << 3 << true << true << 2;
    // 7 is 3 with one more bit, and that bit empties the button row; the other two properties stay
    // as in the row above.
    QTest::newRow("no buttons") << 7 << true << true << 0;
}

void tst_WDialog::flags()
{
    QFETCH(int, flags);
    QFETCH(bool, deleteOnClose);
    QFETCH(bool, modal);
    QFETCH(int, buttons);
    auto* dialog = new WDialog(nullptr, flags);
    QCOMPARE(dialog->testAttribute(Qt::WA_DeleteOnClose), deleteOnClose);
    QCOMPARE(dialog->isModal(), modal);
    QCOMPARE(dialog->buttonBox()->buttons().size(), buttons);
    // Setting WA_DeleteOnClose deletes nothing here, since the dialog is never closed.
    delete dialog;
}

void tst_WDialog::looks()
{
    WDialog dialog(QDialogButtonBox::Ok, nullptr, 0);
    dialog.setTitle("Connection");
    dialog.setSubTitle("Enter your username and password");
    auto* layout = new QVBoxLayout(&dialog);
    auto* content = new QLabel("content", &dialog);
    layout->addWidget(content);
    QPixmap picture(48, 48);
    picture.fill(Qt::red);
    dialog.setDecoration(picture);
    dialog.resize(400, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connection"));

    const QImage image = dialog.grab().toImage();
    const QPalette palette = App->colors.palette;
    QCOMPARE(image.pixelColor(image.width() - 2, 2), palette.color(QPalette::Window)); // header
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), palette.color(QPalette::Base)); // band
    // The point lies well inside the 48 px picture, away from its edges.
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red)); // decoration on the left
    bool titleDrawn = false;
    // Looks for text by its darkness, as the exact glyph pixels depend on the font. The search
    // starts at x 70, right of the decoration, and both loops stop at the first dark pixel.
    for (int x = 70; x < 200 && !titleDrawn; ++x)
        for (int y = 0; y < 30 && !titleDrawn; ++y)
            titleDrawn = image.pixelColor(x, y).lightness() < 80;
    QVERIFY(titleDrawn);
    // The content sits right of the decoration and below the header; the buttons at the bottom.
    QVERIFY(content->geometry().left() >= 60);
    const QRect ok = dialog.buttonBox()->geometry();
    QVERIFY(ok.bottom() < dialog.height() && ok.top() > content->geometry().bottom());
    // Across the dialog from x 8 to width - 9.
    QCOMPARE(ok.left(), 8);
    // QRect::right() is the last pixel inside, so a margin of 8 ends at width - 1 - 8: 391 in a
    // dialog 400 wide.
    QCOMPARE(ok.right(), dialog.width() - 9);
}

void tst_WDialog::headerHoldsItsTexts_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("decorated");
    // 0: the dialog's own width; else narrower than its subtitle.
    QTest::addColumn<int>("width");
    // Three rows for each font size, six in all. The larger font shows whether the header grows
    // with its texts.
    for (const int pixels : {11, 22}) {
        QTest::addRow("%d px", pixels) << pixels << false << 0;
        QTest::addRow("%d px with a decoration", pixels) << pixels << true << 0;
        QTest::addRow("%d px, narrower than the subtitle", pixels) << pixels << true << 260;
    }
}

void tst_WDialog::headerHoldsItsTexts()
{
    QFETCH(int, pixels);
    QFETCH(bool, decorated);
    QFETCH(int, width);
    // Declared ahead of the dialog, so the dialog is built after it and destroyed before it.
    const testsupport::ApplicationFont textSize(pixels);
    WDialog dialog(QDialogButtonBox::Ok, nullptr, 0);
    dialog.setTitle("Connection");
    dialog.setSubTitle("Enter your username and password, with a descender: gjpqy");
    auto* content = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(content);
    if (decorated)
        dialog.setDecoration(square(48, Qt::red));
    // Without a fixed width, the size the dialog picks for itself has to be enough for the texts.
    if (width > 0)
        dialog.setFixedWidth(width);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The helper returns a description of what is wrong, empty when nothing is. Comparing strings
    // puts that description in the failure message.
    QCOMPARE(testsupport::headerProblem(&dialog), QString());
    QVERIFY(content->geometry().top() > dialog.headerHeight());
    QVERIFY(dialog.buttonBox()->geometry().top() > content->geometry().bottom());
    QVERIFY(dialog.buttonBox()->geometry().bottom() < dialog.height());
    QCOMPARE(testsupport::subTitleProblem(&dialog), QString());
}

void tst_WDialog::decorationColumnMovesTheTitle()
{
    WDialog plain(nullptr, 0);
    WDialog column(nullptr, WDialog::DecorationColumn);
    // Same title and size for both, so the difference between the two images comes from the
    // column.
    for (WDialog* dialog : {&plain, &column}) {
        dialog->setTitle("Options");
        dialog->resize(500, 300);
    }
    column.setTabsMargin(100);
    // The content of a tab dialog starts past the column, the band one pixel before it.
    QCOMPARE(column.contentsMargins().left(), 100 + 8);
    // Scans column by column from the left, within the header, and returns the x of the first dark
    // pixel, or -1 when the header has none.
    const auto firstInk = [](WDialog& dialog) {
        const QImage image = dialog.grab().toImage();
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < dialog.headerHeight(); ++y)
                if (image.pixelColor(x, y).lightness() < 80)
                    return x;
        return -1;
    };
    const int plainTitle = firstInk(plain);
    // Also rules out -1, so the subtraction below works on a title that was found.
    QVERIFY(plainTitle >= 8 && plainTitle < 20);
    // Both titles start with the same letter, so its blank left edge cancels out and the
    // difference is the pure shift.
    QCOMPARE(firstInk(column) - plainTitle, 140);
    const QImage image = column.grab().toImage();
    const QRgb line = App->colors.palette.color(QPalette::AlternateBase).darker(120).rgb();
    // The content starts at 100 + 8 = 108, so 107 is the last pixel before it. At 106 the colour
    // is that of the far left again, which makes the line one pixel wide. A y of 250 is below the
    // header.
    QCOMPARE(image.pixel(107, 250), line);
    QCOMPARE(image.pixel(106, 250), image.pixel(1, 250));
}

void tst_WDialog::closeIsDeferred()
{
    // Flags 3 include delete on close, and the QPointer turns null when that happens.
    QPointer<WDialog> dialog = answeringDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, 3);
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Still on screen for a moment after the answer.
    QVERIFY(dialog->isVisible());
    // The click has been handled, but no signal has gone out: the answer is held back until the
    // dialog really closes.
    QCOMPARE(accepted.size(), 0);
    QTRY_COMPARE(accepted.size(), 1);
    // Needs no wait of its own, because QDialog emits accepted and finished in the same call.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QTRY_VERIFY(!dialog); // deleted on close
}

void tst_WDialog::hiddenDialogEndsAtOnce()
{
    WDialog dialog(nullptr, 0);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // A dialog that is not on screen has nothing to keep visible, so the signal must come before
    // done() returns; no event loop runs in between.
    dialog.done(QDialog::Accepted);
    QCOMPARE(accepted.size(), 1);
}

void tst_WDialog::lastAnswerWins()
{
    WDialog dialog(nullptr, 0);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // Both answers fall into the delay before closing. The second replaces the first, so rejected
    // is not emitted at all and finished comes once.
    dialog.reject();
    dialog.accept();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(rejected.size(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void tst_WDialog::secondClickDoesNotAnswerAgain()
{
    std::unique_ptr<WDialog> dialog(answeringDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, 0));
    // Counts the clicks that get through the button box, whereas finished counts the dialog's
    // endings. A blocked second click shows up in the first count.
    QSignalSpy answers(dialog->buttonBox(), &QDialogButtonBox::accepted);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Arrives while the dialog is still on screen waiting to close.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // Shown again, the dialog answers again.
    QVERIFY(ok->isEnabled());
}

void tst_WDialog::decorationReplaced_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("left");
    // The left margin expected with the second decoration, which is 30 px wide. In the plain
    // dialog the content moves right by that width plus 12; with the other two flags the
    // decoration does not move it, leaving 8 + 24 and 8.
    QTest::newRow("plain") << 0 << 30 + 12;
    QTest::newRow("inner margin") << int(WDialog::InnerMargin) << 8 + 24;
    QTest::newRow("decoration column") << int(WDialog::DecorationColumn) << 8;
}

void tst_WDialog::decorationReplaced()
{
    QFETCH(int, flags);
    QFETCH(int, left);
    WDialog dialog(nullptr, flags);
    dialog.setDecoration(square(48, Qt::red));
    QPointer<QWidget> first = dialog.decoration();
    auto* second = new QWidget;
    second->setFixedSize(30, 30);
    dialog.setDecoration(second);
    // Null without any event loop having run, so the old decoration is deleted at once and not
    // later.
    QVERIFY(!first);
    QCOMPARE(dialog.decoration(), second);
    // The widget was made without a parent; the dialog has become its parent and deletes it with
    // itself.
    QCOMPARE(second->parentWidget(), &dialog);
    QCOMPARE(dialog.contentsMargins().left(), left);
}

void tst_WDialog::innerMargin()
{
    WDialog plain(nullptr, 0);
    WDialog inner(nullptr, WDialog::InnerMargin);
    const QMargins a = plain.contentsMargins();
    const QMargins b = inner.contentsMargins();
    // The flag adds 24 px on each side to the content margins, while the header keeps its height.
    QCOMPARE(b - a, QMargins(24, 24, 24, 24));
    QCOMPARE(inner.headerHeight(), plain.headerHeight());
}

void tst_WDialog::sizeHintFollowsTheTexts()
{
    WDialog dialog(nullptr, 0);
    const int before = dialog.sizeHint().width();
    const QString subTitle(120, QLatin1Char('m'));
    dialog.setTitle("Short");
    dialog.setSubTitle(subTitle);
    // The whole subtitle has to fit on one line, with 16 px for the sides.
    QVERIFY(dialog.sizeHint().width() >= dialog.fontMetrics().horizontalAdvance(subTitle) + 16);
    QVERIFY(dialog.sizeHint().width() > before);
}

void tst_WDialog::busyOverlayButtons_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButtons>("buttons");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QDialogButtonBox::StandardButtons>("whileBusy");
    QTest::addColumn<QDialogButtonBox::StandardButtons>("whenFinished");
    const QDialogButtonBox::StandardButtons okCancel = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    QTest::newRow("buttons") << okCancel << 0 << QDialogButtonBox::StandardButtons(QDialogButtonBox::Cancel)
                             << QDialogButtonBox::StandardButtons(QDialogButtonBox::Close);
    // The flag wins over the buttons passed, both to the constructor and with the overlay calls.
    QTest::newRow("no buttons flag") << okCancel << int(WDialog::NoButtons)
                                     << QDialogButtonBox::StandardButtons(QDialogButtonBox::NoButton)
                                     << QDialogButtonBox::StandardButtons(QDialogButtonBox::NoButton);
    // Passing an empty set has the same effect as the flag, although flags is 0.
    QTest::newRow("none passed") << QDialogButtonBox::StandardButtons(QDialogButtonBox::NoButton) << 0
                                 << QDialogButtonBox::StandardButtons(QDialogButtonBox::NoButton)
                                 << QDialogButtonBox::StandardButtons(QDialogButtonBox::NoButton);
}

void tst_WDialog::busyOverlayButtons()
{
    QFETCH(QDialogButtonBox::StandardButtons, buttons);
    QFETCH(int, flags);
    QFETCH(QDialogButtonBox::StandardButtons, whileBusy);
    QFETCH(QDialogButtonBox::StandardButtons, whenFinished);
    WDialog dialog(buttons, nullptr, flags);
    (new QVBoxLayout(&dialog))->addWidget(new QLabel("content"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (buttons == QDialogButtonBox::NoButton) {
        // The dialog has set the flag itself, as the row passed 0.
        QVERIFY(dialog.flags() & WDialog::NoButtons);
        // The 8 px button area and the bottom base.
        QCOMPARE(dialog.contentsMargins().bottom(), 8 + 1);
    }

    dialog.startProgress("Sending", QDialogButtonBox::Cancel);
    QPointer<WProgress> overlay = dialog.progress();
    QVERIFY(overlay && overlay->isVisible());
    // The overlay covers the content area, leaving the header and the button row free.
    QCOMPARE(overlay->geometry(), dialog.contentsRect());
    QCOMPARE(shown(&dialog), whileBusy);
    dialog.finishProgress("Failed", QDialogButtonBox::Close);
    QCOMPARE(overlay->state(), int(WProgress::Finished));
    QCOMPARE(shown(&dialog), whenFinished);
    dialog.fadeOutProgress();
    // The dialog's own buttons are back as soon as the fade begins. In the row with no buttons
    // passed both branches give NoButton.
    QCOMPARE(shown(&dialog), flags & WDialog::NoButtons ? QDialogButtonBox::NoButton : buttons);
    // The dialog lets go of the overlay at once, while the widget lives on until it has faded;
    // hence the wait below.
    QVERIFY(!dialog.progress());
    QTRY_VERIFY(!overlay);
}

void tst_WDialog::fadingOverlayAndNewOne()
{
    WDialog dialog(nullptr, 0);
    dialog.show();
    dialog.startProgress("One", QDialogButtonBox::Cancel);
    QPointer<WProgress> first = dialog.progress();
    dialog.fadeOutProgress();
    // Allowed while the first overlay is still fading, because the dialog no longer holds it.
    dialog.startProgress("Two", QDialogButtonBox::Cancel);
    QPointer<WProgress> second = dialog.progress();
    QVERIFY(first && second && first != second);
    QCOMPARE(second->text(), QStringLiteral("Two"));
    QTRY_VERIFY(!first);
    // The end of the first overlay must not take the second with it.
    QVERIFY(second);
    dialog.deleteProgress();
    // The original set, not the Cancel of either overlay.
    QCOMPARE(shown(&dialog), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QTRY_VERIFY(!second);
}

void tst_WDialog::overlayCallsWithoutOverlay()
{
    WDialog dialog(nullptr, 0);
    // Expected messages have to be registered before the calls. One that does not arrive fails the
    // test, so this also proves that each call warns.
    for (const char* message :
         {"WDialog::updateProgress() : _progress doesn't exist", "WDialog::finishProgress() : _progress doesn't exist",
          "WDialog::fadeOutProgress() : _progress doesn't exist", "WDialog::deleteProgress() : _progress doesn't exist",
          "WDialog::startProgress() : _progress already exists"})
        QTest::ignoreMessage(QtWarningMsg, message);
    dialog.updateProgress("x");
    dialog.finishProgress("x", QDialogButtonBox::Close);
    dialog.fadeOutProgress();
    dialog.deleteProgress();
    // The refused calls changed nothing: the Close handed to finishProgress() did not reach the
    // button row.
    QCOMPARE(shown(&dialog), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    dialog.startProgress("One", QDialogButtonBox::Cancel);
    WProgress* overlay = dialog.progress();
    // Warns and keeps the existing overlay instead of making another, but still takes over the new
    // text.
    dialog.startProgress("Two", QDialogButtonBox::Cancel);
    QCOMPARE(dialog.progress(), overlay);
    QCOMPARE(overlay->text(), QStringLiteral("Two"));
}

void tst_WDialog::progressSteps()
{
    WDialog dialog(nullptr, 0);
    dialog.resize(400, 300);
    dialog.show();
    dialog.startProgress("Downloading", QDialogButtonBox::Cancel);
    dialog.setProgressRange(0, 4);
    // Values outside the range are held at its ends: with 0 to 4, 9 becomes 4 and -3 becomes 0,
    // while 2 stays.
    dialog.setProgressValue(9);
    QCOMPARE(dialog.progress()->value(), 4);
    dialog.setProgressValue(-3);
    QCOMPARE(dialog.progress()->value(), 0);
    dialog.setProgressValue(2);
    QCOMPARE(dialog.progress()->value(), 2);
}

void tst_WDialog::dialogLayout()
{
    // On the stack, it becomes the parent of the layout and of the widgets added to it, so they
    // are deleted with it.
    QWidget form;
    auto* layout = new KDialogLayout(&form);
    auto* name = new QLineEdit;
    auto* password = new QLineEdit;
    auto* caption = new QWidget;
    auto* alone = new QLabel("alone");
    layout->addField("&Name", name);
    layout->addField(caption, password);
    layout->addField(alone);
    QCOMPARE(form.layout(), layout);
    // Two items for each field with a caption and one for the field alone: 2 + 2 + 1.
    QCOMPARE(layout->count(), 5);
    auto* label = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("&Name"));
    // The ampersand in the text makes a shortcut key, and the buddy is the field that gets the
    // focus from it.
    QCOMPARE(label->buddy(), name);
    QCOMPARE(layout->itemAt(2)->widget(), caption);
    QCOMPARE(layout->itemAt(3)->widget(), password);
    // A label added as a field by itself is content, not a caption, and is tied to no other field.
    QCOMPARE(alone->buddy(), nullptr);
}

QUILLMESH_TEST_MAIN(tst_WDialog)
#include "tst_WDialog.moc"
