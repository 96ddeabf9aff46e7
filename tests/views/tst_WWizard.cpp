/*
 * Drives a WWizard with mouse clicks and key presses and checks which page shows, which buttons
 * can be used and what each page was asked to do. Before each test, init() shows a fresh wizard
 * with pages chained 1 to 2 to 3, and cleanup() deletes it. The pages are stubs: a test sets the
 * answers they give to the wizard and reads back how often it initialised or cleaned them. Tests
 * that need other pages, another language or options set before showing build a wizard of their
 * own on the stack.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWizardPage>

#include "DialogSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WProgress.h"
#include "views/WWizard.h"

namespace {
// Stub page with a fixed successor and switchable answers. Its overrides only count or return a
// member, so a test sees exactly the calls the wizard makes.
class Page : public QWizardPage {
public:
    Page(const QString& subTitle, int next)
        : m_next(next)
    {
        setSubTitle(subTitle);
        field = new QLineEdit;
        (new QVBoxLayout(this))->addWidget(field);
    }

    // An answer of -1 makes this a final page, which gets Finish instead of Next.
    int nextId() const override { return m_next; }
    bool validatePage() override { return valid; }
    bool isComplete() const override { return complete; }
    void initializePage() override { ++initialized; }
    void cleanupPage() override { ++cleaned; }

    void setComplete(bool value)
    {
        // The value must be stored before the signal goes out, because a listener asks
        // isComplete() while handling it.
        complete = value;
        emit completeChanged();
    }

    QLineEdit* field;
    bool valid = true;
    bool complete = true;
    int initialized = 0;
    int cleaned = 0;

private:
    int m_next;
};
} // namespace

class tst_WWizard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void singleFinalPage_data();
    void singleFinalPage();
    void refusedPageStays();
    void nextNextBackBack();
    void completenessDrivesNextAndFinish();
    void missingNextPageKeepsFollowingCompleteness();
    void busyOverlay();
    void startId();
    void noCancelButton();
    void finishAccepts();
    void keyboard();
    void focusStopsAreNamed();
    void looks_data();
    void looks();
    void french();

private:
    // Finds only the pages made by init(), and gives null for any other id. The cast holds because
    // every entry in the map is a Page.
    Page* page(int id) const { return static_cast<Page*>(m_pages.value(id)); }
    QAbstractButton* button(QWizard::WizardButton which) const { return m_wizard->button(which); }

    // Guarded pointer, because the wizard deletes itself when it is finished; it then reads null
    // and the delete in cleanup() does nothing.
    QPointer<WWizard> m_wizard;
    QMap<int, QWizardPage*> m_pages;
};

void tst_WWizard::init()
{
    m_wizard = new WWizard(nullptr);
    m_wizard->setTitle("Invite a user");
    m_pages = {{1, new Page("Who?", 2)}, {2, new Page("Which group?", 3)}, {3, new Page("Message", -1)}};
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        m_wizard->setPage(it.key(), it.value());
    m_wizard->show();
    // Waits for an active window, not just an exposed one, since the tests that look at the focus
    // widget depend on it.
    QVERIFY(QTest::qWaitForWindowActive(m_wizard));
}

void tst_WWizard::cleanup()
{
    delete m_wizard;
}

void tst_WWizard::singleFinalPage_data()
{
    QTest::addColumn<bool>("noBackOnLast");
    QTest::newRow("default") << false;
    QTest::newRow("no Back on the last page") << true;
}

void tst_WWizard::singleFinalPage()
{
    QFETCH(bool, noBackOnLast);
    WWizard wizard(nullptr);
    // No start id is set, so the wizard has to open on the one page it has, whatever its id.
    wizard.setPage(7, new Page("Only", -1));
    if (noBackOnLast)
        wizard.setOptions(QWizard::NoBackButtonOnLastPage);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QVERIFY(wizard.button(QWizard::FinishButton)->isVisible());
    QVERIFY(wizard.button(QWizard::CancelButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::NextButton)->isVisible());
    // With nowhere to go back to, Back is shown but disabled by default; the option hides it, as
    // the first page is also the last.
    QCOMPARE(wizard.button(QWizard::BackButton)->isVisible(), !noBackOnLast);
    QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
    QTRY_VERIFY(static_cast<QPushButton*>(wizard.button(QWizard::FinishButton))->isDefault());
}

void tst_WWizard::refusedPageStays()
{
    page(1)->valid = false;
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    QCOMPARE(m_wizard->currentPage(), page(1));
    // A refused page leaves no trace: the history stays empty and page 2 is not initialised, so
    // validation has to come before both.
    QVERIFY(m_wizard->backIds().isEmpty());
    QCOMPARE(page(2)->initialized, 0);
}

void tst_WWizard::nextNextBackBack()
{
    QCOMPARE(m_wizard->currentPage(), page(1));
    QCOMPARE(page(1)->initialized, 1);
    QCOMPARE(m_wizard->subTitle(), QStringLiteral("Who?"));
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    QCOMPARE(m_wizard->currentPage(), page(3));
    // The history holds the pages left behind, oldest first, without the current one.
    QCOMPARE(m_wizard->backIds(), QList<int>({1, 2}));
    QCOMPARE(m_wizard->subTitle(), QStringLiteral("Message"));
    QVERIFY(button(QWizard::FinishButton)->isVisible());
    QVERIFY(!button(QWizard::NextButton)->isVisible());
    QTest::mouseClick(button(QWizard::BackButton), Qt::LeftButton);
    QTest::mouseClick(button(QWizard::BackButton), Qt::LeftButton);
    QCOMPARE(m_wizard->currentPage(), page(1));
    QVERIFY(m_wizard->backIds().isEmpty());
    // Back cleans the page being left, not the one returned to. Going 3, 2, 1 therefore cleans
    // pages 3 and 2 once each and page 1 not at all.
    QCOMPARE(page(3)->cleaned, 1);
    QCOMPARE(page(2)->cleaned, 1);
    QCOMPARE(page(1)->cleaned, 0);
    // Pages returned to are not initialised again.
    QCOMPARE(page(1)->initialized, 1);
    QCOMPARE(page(2)->initialized, 1);
    QVERIFY(!button(QWizard::BackButton)->isEnabled());
    QCOMPARE(QApplication::focusWidget(), page(1)->field);
}

void tst_WWizard::completenessDrivesNextAndFinish()
{
    page(1)->setComplete(false);
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    page(1)->setComplete(true);
    QVERIFY(button(QWizard::NextButton)->isEnabled());
    // On a wizard already showing, this moves to page 3 at once, so completeness now has to drive
    // Finish.
    m_wizard->setStartId(3);
    page(3)->setComplete(false);
    QVERIFY(!button(QWizard::FinishButton)->isEnabled());
    page(3)->setComplete(true);
    QVERIFY(button(QWizard::FinishButton)->isEnabled());
    // A page left behind no longer drives the buttons.
    page(1)->setComplete(false);
    QVERIFY(button(QWizard::FinishButton)->isEnabled());
}

void tst_WWizard::missingNextPageKeepsFollowingCompleteness()
{
    // Page 42 does not exist, so Next passes validation but finds nowhere to go. The page stays
    // current, and its completeness must still reach the button afterwards.
    auto* lost = new Page("Lost", 42);
    m_wizard->setPage(5, lost);
    m_wizard->setStartId(5);
    // Has to be registered before the click that logs the message; the test also fails if the
    // message never comes.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: widget in file"));
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    QCOMPARE(m_wizard->currentPage(), lost);
    QVERIFY(m_wizard->backIds().isEmpty());
    lost->setComplete(false);
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    lost->setComplete(true);
    QVERIFY(button(QWizard::NextButton)->isEnabled());
}

void tst_WWizard::busyOverlay()
{
    // Moves to page 2 first, where both Back and Next are enabled, so that their being disabled
    // and restored can be seen.
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    m_wizard->startProgress("Searching users...");
    QCOMPARE(m_wizard->subTitle(), QStringLiteral("Please wait"));
    QVERIFY(!button(QWizard::BackButton)->isEnabled());
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    // The overlay is a child of the current page, which is how the test finds it.
    auto* overlay = m_wizard->currentPage()->findChild<WProgress*>();
    QVERIFY(overlay && overlay->isVisible());
    m_wizard->finishProgress("No user matches");
    QCOMPARE(overlay->state(), int(WProgress::Finished));
    m_wizard->deleteProgress();
    // The overlay is gone from the page as soon as deleteProgress() returns, without waiting for
    // the event loop.
    QVERIFY(!m_wizard->currentPage()->findChild<WProgress*>());
    QCOMPARE(m_wizard->subTitle(), QStringLiteral("Which group?"));
    QVERIFY(button(QWizard::BackButton)->isEnabled());
    QVERIFY(button(QWizard::NextButton)->isEnabled());

    // On a final page Finish only follows the page.
    m_wizard->setStartId(3);
    m_wizard->startProgress("Sending");
    QVERIFY(button(QWizard::FinishButton)->isEnabled());
    // Starting twice or deleting twice only logs an assertion and returns. The first overlay
    // survives the second start, so the first deleteProgress() below logs nothing.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: !_progress in file"));
    m_wizard->startProgress("Again");
    m_wizard->deleteProgress();
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: _progress in file"));
    m_wizard->deleteProgress();
}

void tst_WWizard::startId()
{
    // An unknown id is ignored and page 1 stays.
    m_wizard->setStartId(99);
    QCOMPARE(m_wizard->currentPage(), page(1));
    m_wizard->setStartId(1);
    // Naming the page already shown does not initialise it a second time.
    QCOMPARE(page(1)->initialized, 1);
    m_wizard->setStartId(2);
    QCOMPARE(m_wizard->currentPage(), page(2));
    QCOMPARE(page(2)->initialized, 1);
    // A jump by start id is not a step forward, so there is nothing to go back to.
    QVERIFY(m_wizard->backIds().isEmpty());
}

void tst_WWizard::noCancelButton()
{
    QSignalSpy rejected(m_wizard.data(), &QDialog::rejected);
    m_wizard->setOptions(QWizard::NoCancelButton);
    QVERIFY(!button(QWizard::CancelButton)->isVisible());
    m_wizard->close();
    // Hiding Cancel does not block closing the window, which must still reject exactly once.
    QTRY_COMPARE(rejected.size(), 1);
}

void tst_WWizard::finishAccepts()
{
    QSignalSpy accepted(m_wizard.data(), &QDialog::accepted);
    m_wizard->setStartId(3);
    QTest::mouseClick(button(QWizard::FinishButton), Qt::LeftButton);
    QTRY_COMPARE(accepted.size(), 1);
    QTRY_VERIFY(!m_wizard);
}

void tst_WWizard::keyboard()
{
    // Return in the line edit works by pressing the default button, so the test waits until Next
    // has become it.
    QTRY_VERIFY(static_cast<QPushButton*>(button(QWizard::NextButton))->isDefault());
    QTest::keyClicks(page(1)->field, "bob");
    QTest::keyClick(page(1)->field, Qt::Key_Return);
    QCOMPARE(m_wizard->currentPage(), page(2));
    QCOMPARE(QApplication::focusWidget(), page(2)->field);
    // A mnemonic presses its button (with the short press animation).
    QTest::keyClick(page(2)->field, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(m_wizard->currentPage(), page(3));
    QTest::keyClick(page(3)->field, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(m_wizard->currentPage(), page(2));
    QTest::keyClick(page(2)->field, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(m_wizard->currentPage(), page(3));
    // Back is also reached with Tab and pressed with Space.
    for (int i = 0; i < 6 && QApplication::focusWidget() != button(QWizard::BackButton); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop gives up after six Tabs; this check then reports that Back was not reached.
    QCOMPARE(QApplication::focusWidget(), button(QWizard::BackButton));
    QTest::keyClick(button(QWizard::BackButton), Qt::Key_Space);
    QCOMPARE(m_wizard->currentPage(), page(2));
}

void tst_WWizard::looks_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 20;
}

void tst_WWizard::looks()
{
    QFETCH(int, pixels);
    const testsupport::ApplicationFont textSize(pixels);
    // Resized again because the size hint follows the font that was just changed.
    m_wizard->resize(m_wizard->sizeHint());
    QCOMPARE(testsupport::headerProblem(m_wizard), QString());
    // The pages sit 24 px inside the content band.
    const QRect content = m_wizard->contentsRect();
    QCOMPARE(page(1)->geometry(), content);
    QCOMPARE(content.left(), 8 + 24);
    // bottom() is the last pixel row inside the rectangle: content ending at 199 needs the button
    // box to start at 223 or lower.
    QVERIFY(m_wizard->buttonBox()->geometry().top() >= content.bottom() + 24);
}

void tst_WWizard::french()
{
    QVERIFY(testsupport::useLanguage("french"));
    WWizard wizard(nullptr);
    wizard.setPage(1, new Page("", 2));
    wizard.setPage(2, new Page("", -1));
    // The texts are copied and the language is switched back before anything is compared, because
    // a failing QCOMPARE returns at once and would leave later tests in French.
    const QStringList texts = {wizard.button(QWizard::BackButton)->text(), wizard.button(QWizard::NextButton)->text(),
                               wizard.button(QWizard::FinishButton)->text()};
    wizard.startProgress("...");
    const QString wait = wizard.subTitle();
    QVERIFY(testsupport::useLanguage("english"));
    QCOMPARE(texts, QStringList({"< &Précédent", "&Suivant >", "&Terminer"}));
    QCOMPARE(wait, QStringLiteral("Veuillez patienter"));
}

void tst_WWizard::focusStopsAreNamed()
{
    for (QWizardPage* p : std::as_const(m_pages))
        static_cast<Page*>(p)->field->setAccessibleName(p->subTitle());
    // Back is disabled on page 1 and takes no focus there; on page 2 it is one of the stops to be
    // named.
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    QCOMPARE(testsupport::unnamedFocusStops(m_wizard), QStringList());
}

QUILLMESH_TEST_MAIN(tst_WWizard)
#include "tst_WWizard.moc"
