/*
 * Drives a search field and a filter field with simulated keys and clicks, then compares texts,
 * signals, geometry and grabbed pixels. Both fields are rebuilt in a fresh active window around
 * each test, so text, focus and margins never carry over. The expected positions follow from two
 * numbers: a field is 200 by 24 pixels and a button is 19 pixels wide. The language is the one
 * state that outlives a test, so the test that changes it has to change it back.
 */
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WLineEdit.h"
#include "views/WLineEditButton.h"

class tst_WLineEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clearButtonFollowsTheText();
    void clearButton();
    void searchButton();
    void textNeverUnderTheButtons_data();
    void textNeverUnderTheButtons();
    void helpText();
    void helpTextNamesTheField();
    void toolBarFrameOnce();
    void buttonSize();
    void french();

private:
    // Owns both fields as their parent, so deleting the window in cleanup() deletes them too.
    QWidget* m_window = nullptr;
    WLineEdit* m_search = nullptr;
    WLineEdit* m_filter = nullptr;
};

void tst_WLineEdit::init()
{
    m_window = new QWidget;
    m_window->resize(400, 100);
    m_search = new WLineEdit(LINEEDITBEHAVIOUR_SEARCH, m_window);
    m_search->setGeometry(10, 10, 200, 24);
    m_filter = new WLineEdit(LINEEDITBEHAVIOUR_FILTER, m_window);
    m_filter->setGeometry(10, 50, 200, 24);
    m_window->show();
    // Focus and key handling depend on an active window; when this fails, Qt Test does not run the
    // test function that init() was called for.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_WLineEdit::cleanup()
{
    delete m_window;
}

void tst_WLineEdit::clearButtonFollowsTheText()
{
    QVERIFY(!m_filter->clearButton()->isVisible());
    // A filter field has no search button at all: searchButton() gives null here, not a hidden
    // button.
    QVERIFY(!m_filter->searchButton());
    m_filter->setFocus();
    QTest::keyClick(m_filter, Qt::Key_A);
    QVERIFY(m_filter->clearButton()->isVisible());
    QTest::keyClick(m_filter, Qt::Key_Backspace);
    QVERIFY(!m_filter->clearButton()->isVisible());
    m_filter->setText("x");
    QVERIFY(m_filter->clearButton()->isVisible());
    m_filter->clear();
    QVERIFY(!m_filter->clearButton()->isVisible());
}

void tst_WLineEdit::clearButton()
{
    m_filter->setText("holidays");
    // One list takes both signals because two separate spies could count them but not tell which
    // came first.
    QStringList order;
    connect(m_filter, &QLineEdit::textChanged, this, [&order] { order << "textChanged"; });
    connect(m_filter, &WLineEdit::clearClicked, this, [&order] { order << "clearClicked"; });
    QTest::mouseClick(m_filter->clearButton(), Qt::LeftButton);
    QCOMPARE(m_filter->text(), QString());
    QCOMPARE(order, QStringList({"textChanged", "clearClicked"}));
    // The lambdas write into the local list, while m_filter lives until cleanup(); disconnecting
    // keeps a later signal from reaching a list that is gone.
    disconnect(m_filter, nullptr, this, nullptr);
    // The button sits at the right edge, as high as the field.
    QCOMPARE(m_filter->clearButton()->geometry(), QRect(200 - 19, 0, 19, 24));
}

void tst_WLineEdit::searchButton()
{
    // Clicking the button and pressing Return must end in the same signal, so the one spy counts 1
    // and then 2.
    QSignalSpy search(m_search, &QLineEdit::returnPressed);
    QTest::mouseClick(m_search->searchButton(), Qt::LeftButton);
    QCOMPARE(search.size(), 1);
    m_search->setFocus();
    QTest::keyClick(m_search, Qt::Key_Return);
    QCOMPARE(search.size(), 2);
    m_search->setText("x");
    QCOMPARE(m_search->searchButton()->geometry(), QRect(200 - 19, 0, 19, 24));
    // The clear button stands left of the search button: 200 - 38 = 162, against 181 for the
    // search button.
    QCOMPARE(m_search->clearButton()->geometry(), QRect(200 - 38, 0, 19, 24));
    QVERIFY(!m_search->searchButton()->accessibleName().isEmpty());
    // Without a focus policy a click on the button leaves the focus where it was.
    QCOMPARE(m_search->searchButton()->focusPolicy(), Qt::NoFocus);
}

void tst_WLineEdit::textNeverUnderTheButtons_data()
{
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("buttons");
    QTest::newRow("filter") << false << 1;
    QTest::newRow("search") << true << 2;
}

void tst_WLineEdit::textNeverUnderTheButtons()
{
    QFETCH(bool, search);
    QFETCH(int, buttons);
    WLineEdit* field = search ? m_search : m_filter;
    // Compared while the field is still empty, so the margin must already hold room for the hidden
    // clear button: 19 pixels for the filter field, 38 for the search field.
    QCOMPARE(field->textMargins().right(), buttons * 19);
    // Eighty wide letters overflow 200 pixels, so with the cursor at the end the text has to
    // scroll up against its right limit.
    field->setText(QString(80, QLatin1Char('W')));
    field->setCursorPosition(80);
    // The text's right end stops before the first button.
    field->grab(); // lays the text out
    // The cursor marks the text's end: it may reach 181 in the filter field and 162 in the search
    // field.
    QVERIFY(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().right() <= 200 - buttons * 19);
}

void tst_WLineEdit::helpText()
{
    m_search->setHelpText("Search in the folder");
    // Looks for one pixel darker than grey 200 in x 6 to 159 and y 4 to 19, which leaves out the
    // field's edges and the two buttons starting at 162.
    const auto helpShown = [this] {
        const QImage image = m_search->grab().toImage();
        for (int x = 6; x < 200 - 40; ++x)
            for (int y = 4; y < 20; ++y)
                if (qGray(image.pixel(x, y)) < 200)
                    return true;
        return false;
    };
    // The help text shows only while the search field is empty and without focus, so the focus is
    // parked in the other field.
    m_filter->setFocus();
    QVERIFY(helpShown());
    m_search->setFocus();
    QVERIFY(!helpShown());
    m_filter->setFocus();
    QVERIFY(helpShown());
    // Emptying the field again must bring the help text back, not just leaving it untouched.
    m_search->setText("x");
    m_search->clear();
    QVERIFY(helpShown());

    // A help text wider than the field is cut before the buttons.
    m_search->setHelpText(QString(100, QLatin1Char('W')));
    const QImage image = m_search->grab().toImage();
    for (int x = 200 - 38; x < 200 - 19; ++x) // where the hidden clear button stands
        for (int y = 8; y < 16; ++y)
            QVERIFY(qGray(image.pixel(x, y)) > 150);
}

void tst_WLineEdit::toolBarFrameOnce()
{
    const QMargins before = m_filter->textMargins();
    m_filter->setToolBarFrame(true);
    // The second call must add nothing: the margins grow by 3 pixels on each side once, not by 6.
    m_filter->setToolBarFrame(true);
    QCOMPARE(m_filter->textMargins(), before + QMargins(3, 0, 3, 0));
    QVERIFY(!m_filter->hasFrame());
    QCOMPARE(m_filter->palette().color(QPalette::Base), QColor(Qt::transparent));
    m_filter->setToolBarFrame(false);
    // Switching the frame off does not take the 3 pixels back.
    QCOMPARE(m_filter->textMargins(), before + QMargins(3, 0, 3, 0));
    QCOMPARE(m_filter->minimumSizeHint(), QSize(8, 8));
}

void tst_WLineEdit::buttonSize()
{
    QCOMPARE(m_filter->clearButton()->sizeHint(), QSize(19, 19));
    QCOMPARE(m_filter->clearButton()->iconSize(), QSize(11, 11));
    QCOMPARE(m_filter->clearButton()->cursor().shape(), Qt::ArrowCursor);
}

void tst_WLineEdit::french()
{
    QVERIFY(testsupport::useLanguage("french"));
    // Built after the language change, so its tool tips are made in French.
    WLineEdit field(LINEEDITBEHAVIOUR_SEARCH, nullptr);
    const QStringList tips = {field.searchButton()->toolTip(), field.clearButton()->toolTip()};
    // English is restored before the comparison, because a failing QCOMPARE returns at once and
    // would leave French to the tests that follow.
    QVERIFY(testsupport::useLanguage("english"));
    QCOMPARE(tips, QStringList({"Rechercher", "Effacer"}));
}

void tst_WLineEdit::helpTextNamesTheField()
{
    m_search->setHelpText("Search in the folder");
    m_filter->setHelpText("Filter the contacts");
    m_search->setFocus();
    // An empty list means that the help text alone is enough to name both fields.
    QCOMPARE(testsupport::unnamedFocusStops(m_window), QStringList());
}

QUILLMESH_TEST_MAIN(tst_WLineEdit)
#include "tst_WLineEdit.moc"
