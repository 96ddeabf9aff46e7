/*
 * Exercises an error message in its two forms, a balloon drawn inside a window and a modal dialog,
 * by sending key presses and clicks and reading back labels, buttons, geometry and pixels. Before
 * each test run a new active window with one line edit is made, and messages take these as parent
 * and anchor; afterwards the window and leftover dialogs are deleted. Table-driven tests fetch
 * their rows by column name, so the names in a data function and its test must agree. Tests that
 * follow a link create the object recording opened addresses before they click.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QUrlQuery>

#include "DialogSupport.h"
#include "KMain.h"
#include "OpenedUrls.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WDialog.h"
#include "views/WError.h"

namespace {
QString labelText(QWidget* widget, const char* name)
{
    auto* label = widget->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The value is fully decoded, so expected keys can be written plainly, such as help_error!OK. An
// address without the parameter gives an empty string.
QString page(const QUrl& url)
{
    return QUrlQuery(url).queryItemValue("param_page", QUrl::FullyDecoded);
}

// Only for the dialog form: a balloon has a null dialog(), which this would dereference.
QDialogButtonBox::StandardButtons buttons(WError* error)
{
    return error->dialog()->buttonBox()->standardButtons();
}
} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so a row never sees
// a message left by the one before.
class tst_WError : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statusTexts_data();
    void statusTexts();
    void balloonOrDialog_data();
    void balloonOrDialog();
    void updateForm();
    void focusStopsAreNamed();
    void emailForm();
    void helpLinks_data();
    void helpLinks();
    void markerNeedsTheDialog();
    void balloonWithoutTitle();
    void balloonClosing_data();
    void balloonClosing();
    void balloonDiesWithItsAnchor();
    void balloonPlace_data();
    void balloonPlace();
    void balloonUnderTheCurrentItem();
    void balloonLooks_data();
    void balloonLooks();
    void french();

private:
    // Owned by the fixture and deleted in cleanup. It is a QDialog on purpose of the Escape check
    // in balloonClosing: a QDialog closes itself on an Escape that nobody consumes.
    QDialog* m_window = nullptr;
    // Owned by m_window as its child, so cleanup must not delete it separately.
    QLineEdit* m_anchor = nullptr;
};

void tst_WError::init()
{
    m_window = new QDialog;
    m_window->resize(400, 300);
    m_anchor = new QLineEdit(m_window);
    m_anchor->setGeometry(40, 40, 200, 24);
    m_window->show();
    // Widgets get keyboard focus only in an active window, and balloonClosing and
    // balloonDiesWithItsAnchor wait for the anchor to have it.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_WError::cleanup()
{
    // Takes the anchor and the messages parented to the window along. It goes first, so the list
    // of top-level widgets read next holds no pointer to a dialog that died with it.
    delete m_window;
    // Catches dialogs made without a parent, such as the one from the "a window of its own" row.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<WDialog*>(top))
            delete top;
}

// The last column is the expected answer of alwaysDialog: true means that the status opens a
// dialog even when it is given an anchor.
void tst_WError::statusTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("1002") << 1002 << "Error" << "The TCP port is already used by another application" << true;
    QTest::newRow("1003") << 1003 << "Error" << "The servers did not respond" << true;
    // The raw text still carries its marker here; updateForm checks that the dialog shows it
    // without.
    QTest::newRow("1004") << 1004 << "Error" << "[UPDATE]You need last version" << true;
    QTest::newRow("1007") << 1007 << "Invalid user" << "This username doesn't exist" << false;
    QTest::newRow("1008") << 1008 << "Invalid user" << "User suspended" << false;
    QTest::newRow("1009") << 1009 << "Invalid password" << "The password is wrong" << false;
    QTest::newRow("1012") << 1012 << "Invalid user" << "User has not email. You must contact us for retrieving password"
                          << false;
    QTest::newRow("1013") << 1013 << "Error" << "You cannot create more zarves" << true;
    QTest::newRow("1014") << 1014 << "Error" << "You cannot have more users" << true;
    QTest::newRow("1015") << 1015 << "Invalid emails" << "Too much emails" << false;
    QTest::newRow("1016") << 1016 << "Error" << "Avatar is too large" << true;
    QTest::newRow("1017") << 1017 << "Invalid name" << "This name is already used" << false;
    QTest::newRow("1018") << 1018 << "Invalid name" << "Invalid name" << false;
    QTest::newRow("1019") << 1019 << "Invalid zarve" << "This zarve doesn't exist" << false;
    QTest::newRow("1021") << 1021 << "No results" << "No user matches the specified request" << false;
    // A code without its own entry falls back to the general title, an empty text and no forced
    // dialog.
    QTest::newRow("no row of its own") << 1010 << "Error" << "" << false;
}

// Asks the static functions directly, so a wrong text is found here without a widget being built.
void tst_WError::statusTexts()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, dialog);
    const auto status = EServerCommandError(code);
    QCOMPARE(WError::statusTitle(status), title);
    QCOMPARE(WError::statusText(status, QString()), text);
    QCOMPARE(WError::alwaysDialog(status), dialog);
}

// A balloon takes both an anchor and a status that does not insist on a dialog. 1009 with the
// anchor is a balloon, 1009 without it is a dialog, and 1003 is a dialog in spite of its anchor.
void tst_WError::balloonOrDialog_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("anchored");
    QTest::addColumn<bool>("balloon");
    QTest::addColumn<bool>("parented");
    QTest::newRow("wrong password under its field") << 1009 << true << true << true;
    QTest::newRow("wrong password without a field") << 1009 << false << false << true;
    QTest::newRow("no answer always asks") << 1003 << true << false << true;
    QTest::newRow("large avatar always asks") << 1016 << true << false << true;
    QTest::newRow("a window of its own") << 1016 << false << false << false;
}

void tst_WError::balloonOrDialog()
{
    QFETCH(int, code);
    QFETCH(bool, anchored);
    QFETCH(bool, balloon);
    QFETCH(bool, parented);
    // This status logs a warning while the message is built, so the expectation has to be
    // registered before the constructor runs. It is limited to this code because an expected
    // warning that never comes fails the test.
    if (code == SERVERERROR_DOESNOTRESPOND)
        QTest::ignoreMessage(QtWarningMsg, "SERVERERROR_DOESNOTRESPOND");
    // A guarded pointer, because the last check waits for the object to delete itself.
    QPointer<WError> error = new WError(EServerCommandError(code), QString(), parented ? m_window : nullptr,
                                        anchored ? m_anchor : nullptr, false);
    // Shown by its constructor: no caller needs to remember it.
    QCOMPARE(error->isVisible(), balloon);
    error->show(); // a caller's own show() changes nothing
    QCOMPARE(error->isVisible(), balloon);
    // Exactly one form exists: a balloon has no dialog, and a message with a dialog is not itself
    // visible.
    QCOMPARE(error->dialog() == nullptr, balloon);
    if (balloon) {
        QCOMPARE(labelText(error, "title"), WError::statusTitle(EServerCommandError(code)));
        QCOMPARE(labelText(error, "text"), WError::statusText(EServerCommandError(code), QString()));
        // The balloon belongs to the window and not to the anchor, so the anchor's deletion does
        // not remove it through Qt's ownership.
        QCOMPARE(error->parentWidget(), m_window);
        return;
    }
    WDialog* dialog = error->dialog();
    QVERIFY(dialog->isVisible());
    // Delete-on-close is what lets callers forget the message: closing the dialog frees it, and
    // the final wait relies on that.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose) && dialog->isModal());
    QCOMPARE(dialog->title(), WError::statusTitle(EServerCommandError(code)));
    QCOMPARE(labelText(dialog, "text"), WError::statusText(EServerCommandError(code), QString()));
    QCOMPARE(buttons(error), QDialogButtonBox::Ok | QDialogButtonBox::Help);
    QCOMPARE(testsupport::headerProblem(dialog), QString());
    // The message object rides along with its dialog unseen: drawn, it covers title and buttons.
    QVERIFY(error->isHidden());
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Qt defers a delete-on-close to the event loop, so the pointer clears a little after the
    // click.
    QTRY_VERIFY(!error); // goes with its dialog
}

// The marker at the start of this status's text turns the usual Ok and Help into Yes and No and is
// cut from what the user reads. Yes opens the update page and closes the dialog.
void tst_WError::updateForm()
{
    OpenedUrls browser;
    auto* error = new WError(SERVERERROR_NEEDLATESTVERSION, QString(), m_window, nullptr, false);
    QPointer<WDialog> dialog = error->dialog();
    QCOMPARE(buttons(error), QDialogButtonBox::Yes | QDialogButtonBox::No);
    QCOMPARE(labelText(dialog, "text"), QStringLiteral("You need last version"));
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Yes), Qt::LeftButton);
    QCOMPARE(browser.urls.size(), 1);
    QCOMPARE(page(browser.urls.first()), QStringLiteral("update"));
    QTRY_VERIFY(!dialog);
}

// Covers the status whose second argument is an address put into the text. It opens a dialog
// although an anchor is given, and Yes reports through a signal that a new address is wanted.
void tst_WError::emailForm()
{
    // The address is the user's own entry: shown as it was typed, never as markup.
    auto* error =
        new WError(SERVERERROR_EMAILNOTVALIDATED, "<i>me</i>@example.org", m_window, m_anchor, false);
    // Connected before any key is sent, so that an emission during closing would be counted too.
    QSignalSpy wanted(error, &WError::newEmailWanted);
    // The dialog deletes itself once closed.
    QPointer<WDialog> dialog = error->dialog();
    QVERIFY(dialog);
    QCOMPARE(buttons(error), QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Help);
    // With No as the default, a stray Return cannot start a change of address.
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::No)->isDefault());
    const QString text = labelText(dialog, "text");
    // The bold tag comes from the message itself, while the angle brackets typed by the user must
    // arrive as entities. An unescaped address would show "me" in italics and fail here.
    QVERIFY2(text.startsWith("The address <b>&lt;i&gt;me&lt;/i&gt;@example.org</b> has not been validated."),
             qPrintable(text));
    // The placeholder in the message text has to be replaced, not merely followed by the address.
    QVERIFY(!text.contains("[EMAIL]"));
    QTest::keyClick(dialog, Qt::Key_Return); // No, the default
    // Hidden or already deleted both count as closed, since the deletion comes later from the
    // event loop.
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(wanted.size(), 0);

    auto* again = new WError(SERVERERROR_EMAILNOTVALIDATED, "me@example.org", m_window, nullptr, false);
    QSignalSpy wantedAgain(again, &WError::newEmailWanted);
    QTest::mouseClick(again->dialog()->buttonBox()->button(QDialogButtonBox::Yes), Qt::LeftButton);
    // Read right after the click without waiting, so the signal has to be emitted while the click
    // is handled.
    QCOMPARE(wantedAgain.size(), 1);
}

void tst_WError::helpLinks_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("key");
    // The key is built from the name of the status, not from its number.
    QTest::newRow("status") << 1009 << "help_error!WRONG_PASSWORD";
    // Code 0 is this table's sign for a message with its own title and text; helpLinks then uses
    // the other constructor, and the help page is the one keyed OK.
    QTest::newRow("own text") << 0 << "help_error!OK";
}

void tst_WError::helpLinks()
{
    QFETCH(int, code);
    QFETCH(QString, key);
    OpenedUrls browser;
    auto* error = code ? new WError(EServerCommandError(code), QString(), m_window, nullptr, false)
                       : new WError("Sharing", "The folder cannot be read", m_window, nullptr, false);
    QTest::mouseClick(error->dialog()->buttonBox()->button(QDialogButtonBox::Help), Qt::LeftButton);
    QCOMPARE(browser.urls.size(), 1);
    QCOMPARE(page(browser.urls.first()), key);
    QVERIFY(error->dialog()->isVisible()); // help leaves the message up
}

// The same strings are shown twice and only the anchor differs. The balloon leaves the marker in
// the text as ordinary characters; the dialog removes it and offers Yes and No.
void tst_WError::markerNeedsTheDialog()
{
    auto* balloon = new WError("New version", "[UPDATE]Get it now", m_window, m_anchor, false);
    QVERIFY(!balloon->dialog());
    QCOMPARE(labelText(balloon, "text"), QStringLiteral("[UPDATE]Get it now"));

    auto* dialog = new WError("New version", "[UPDATE]Get it now", m_window, nullptr, false);
    QCOMPARE(buttons(dialog), QDialogButtonBox::Yes | QDialogButtonBox::No);
    QCOMPARE(labelText(dialog->dialog(), "text"), QStringLiteral("Get it now"));
}

// An empty title creates no title label at all, so code that looks for one must expect null.
void tst_WError::balloonWithoutTitle()
{
    auto* error = new WError(QString(), "Only the message", m_window, m_anchor, false);
    QVERIFY(!error->findChild<QLabel*>("title"));
    QCOMPARE(labelText(error, "text"), QStringLiteral("Only the message"));
}

void tst_WError::balloonClosing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("windowOpen");
    // The window is a dialog that would close on Escape itself, so the balloon has to keep that
    // key from reaching it.
    QTest::newRow("Escape closes the balloon only") << int(Qt::Key_Escape) << "" << true;
    // Here the key must not be swallowed: the user goes on typing and loses no letter.
    QTest::newRow("a letter closes it and is typed") << int(Qt::Key_A) << "a" << true;
}

// Tries three ways to close: a key in the anchor, a click on the balloon and a click on the
// anchor. Each needs a new message, as a closed balloon deletes itself.
void tst_WError::balloonClosing()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(bool, windowOpen);
    QPointer<WError> error = new WError(SERVERERROR_WRONGPASSWORD, QString(), m_window, m_anchor, true);
    // The focus can arrive after the constructor has returned, so typing waits for it.
    QTRY_VERIFY(m_anchor->hasFocus());
    QTest::keyClick(m_anchor, Qt::Key(key));
    QTRY_VERIFY(!error);
    QCOMPARE(m_anchor->text(), typed);
    QCOMPARE(m_window->isVisible(), windowOpen);

    QPointer<WError> clicked = new WError(SERVERERROR_WRONGPASSWORD, QString(), m_window, m_anchor, true);
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(30, 20));
    QTRY_VERIFY(!clicked);

    QPointer<WError> pressed = new WError(SERVERERROR_WRONGPASSWORD, QString(), m_window, m_anchor, true);
    QTest::mouseClick(m_anchor, Qt::LeftButton);
    QTRY_VERIFY(!pressed);
}

void tst_WError::balloonDiesWithItsAnchor()
{
    // Without text there would be no selection to observe.
    m_anchor->setText("secret");
    QPointer<WError> error = new WError(SERVERERROR_WRONGPASSWORD, QString(), m_window, m_anchor, true);
    // The anchor gets the focus back with its text selected.
    QTRY_COMPARE(m_anchor->selectedText(), QStringLiteral("secret"));
    // Qt takes the deleted field off its parent's list, so cleanup does not free it twice.
    // m_anchor must not be used from here on; the next init sets it again.
    delete m_anchor;
    QTRY_VERIFY(!error);
}

// x is the anchor's x less 16, but at least 0: 100 gives 84, while 4 would give -12 and becomes 0.
void tst_WError::balloonPlace_data()
{
    QTest::addColumn<int>("anchorX");
    QTest::addColumn<int>("anchorY");
    QTest::addColumn<int>("x");
    QTest::newRow("under the anchor, 16 px to the left") << 100 << 40 << 84;
    QTest::newRow("never left of the parent") << 4 << 40 << 0;
    // x stays at 340 - 16 = 324, so the balloon has to be narrow: ending at pixel 391 or before in
    // a window of 400 leaves it at most 68 px.
    QTest::newRow("near the right edge") << 340 << 40 << 324;
    // The usual y would be 270 + 24 - 3 = 291, which leaves 9 px in a window of 300, so a taller
    // balloon moves up.
    QTest::newRow("near the bottom edge: lifted to end inside the parent") << 100 << 270 << 84;
}

void tst_WError::balloonPlace()
{
    QFETCH(int, anchorX);
    QFETCH(int, anchorY);
    QFETCH(int, x);
    m_anchor->setGeometry(anchorX, anchorY, 50, 24);
    auto* error = new WError("Invalid name", "The name cannot contain these characters: /\\:*?\"<>|", m_window,
                             m_anchor, false);
    // The balloon overlaps the anchor by 3 px: an anchor at y 40 and 24 high gives y 61, unless
    // the balloon's height forces it higher.
    QCOMPARE(error->pos(), QPoint(x, std::min(anchorY + 24 - 3, m_window->height() - error->height())));
    // QRect's right() is the last pixel inside, hence the extra 1 after the 8 px margin.
    QVERIFY(error->geometry().right() <= m_window->width() - 8 - 1);
    QVERIFY(error->geometry().bottom() <= m_window->height() - 1);
}

// An item view as anchor is treated in two ways: without a current item the balloon stands under
// the whole view, with one it stands under that item.
void tst_WError::balloonUnderTheCurrentItem()
{
    QStandardItemModel model;
    for (const char* name : {"one", "two", "three"})
        model.appendRow(new QStandardItem(QString::fromLatin1(name)));
    auto* view = new QListView(m_window);
    view->setGeometry(50, 80, 200, 150);
    view->setModel(&model);
    // A child added to a window already on screen stays hidden until it is shown.
    view->show();

    auto* first = new WError("Invalid name", "Taken", m_window, view, false);
    QCOMPARE(first->pos(), QPoint(50 - 16, 80 + 150 - 3));
    first->close();

    view->setCurrentIndex(model.index(1, 0));
    // visualRect answers in viewport coordinates, so the point is mapped from the viewport and not
    // from the view, whose frame would shift it.
    const QRect item = view->visualRect(model.index(1, 0));
    const QPoint expected = view->viewport()->mapTo(m_window, QPoint(item.center().x() - 16, item.bottom() - 3));
    auto* second = new WError("Invalid name", "Taken", m_window, view, false);
    QCOMPARE(second->pos(), expected);
}

// The layout limits below have to hold for a small and a large application font.
void tst_WError::balloonLooks_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 20;
}

void tst_WError::balloonLooks()
{
    QFETCH(int, pixels);
    // Set before the message is built and kept alive to the end, so the balloon is measured and
    // drawn with this font.
    const testsupport::ApplicationFont textSize(pixels);
    auto* error = new WError(SERVERERROR_WRONGPASSWORD, QString(), m_window, m_anchor, false);
    // Rendered without a background: only the balloon's own shape.
    QImage image(error->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    error->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(image.pixelColor(error->width() - 6, error->height() / 2), App->colors.red);
    // The pointer's tip stands above the body at x = 22.
    QCOMPARE(image.pixelColor(22, 4), App->colors.red);
    // Beside the pointer and above the body nothing is painted, which shows that the shape is not
    // a plain rectangle.
    QCOMPARE(image.pixelColor(4, 2).alpha(), 0);
    // Title and message lie inside the body, right of the warning picture.
    auto* title = error->findChild<QLabel*>("title");
    auto* text = error->findChild<QLabel*>("text");
    QVERIFY(title->geometry().top() >= 8 && title->geometry().left() >= 9 + 24);
    // Allows the two label boxes to overlap slightly, but the message may not start higher up in
    // the title.
    QVERIFY(text->geometry().top() > title->geometry().bottom() - 2);
    QVERIFY(text->geometry().bottom() <= error->height() - 10);
    QVERIFY(text->geometry().right() <= error->width() - 9);
    QCOMPARE(title->font().weight(), QFont::Bold);
    // White on the red body.
    QCOMPARE(title->palette().color(QPalette::WindowText), App->colors.white);
    QCOMPARE(text->palette().color(QPalette::WindowText), App->colors.white);
}

void tst_WError::french()
{
    QVERIFY(testsupport::useLanguage("french"));
    auto* balloon = new WError(SERVERERROR_WRONGPASSWORD, QString(), m_window, m_anchor, false);
    const QString title = labelText(balloon, "title");
    const QString text = labelText(balloon, "text");
    auto* dialog = new WError(SERVERERROR_AVATARTOOLARGE, QString(), m_window, nullptr, false);
    const QString dialogTitle = dialog->dialog()->title();
    const QString dialogText = labelText(dialog->dialog(), "text");
    // English comes back before the first comparison, because a failing QCOMPARE leaves the
    // function at once and the next tests would run in French. That is why the texts are copied
    // first.
    QVERIFY(testsupport::useLanguage("english"));
    QCOMPARE(title, QStringLiteral("Mot de passe invalide"));
    QCOMPARE(text, QStringLiteral("Le mot de passe est incorrect"));
    QCOMPARE(dialogTitle, QStringLiteral("Erreur"));
    QCOMPARE(dialogText, QStringLiteral("L'avatar est trop grand"));
}

// Uses the dialog form and waits until it is active, then expects an empty list of focusable
// widgets without a name.
void tst_WError::focusStopsAreNamed()
{
    auto* error = new WError(SERVERERROR_WRONGPASSWORD, QString(), m_window, nullptr, false);
    QVERIFY(QTest::qWaitForWindowActive(error->dialog()));
    QCOMPARE(testsupport::unnamedFocusStops(error->dialog()), QStringList());
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QUILLMESH_TEST_MAIN(tst_WError)
#include "tst_WError.moc"
