/*
 * Drives a five-star rating widget with mouse and keys and checks the rating, the hover state and
 * the ratingEdited signal. Each test and data row gets a new widget at its preferred size, which
 * fixes where the stars lie: 16 px wide, one every 18 px. The x positions in the tests rely on
 * that layout. Edits are counted by a spy created after setRating(), so that only the user's input
 * is counted.
 */
#include <QSignalSpy>
#include <QTest>

#include "TestMain.h"
#include "views/WRating.h"

class tst_WRating : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void size();
    void clicks_data();
    void clicks();
    void sameRatingAgain();
    void readOnly();
    void hoverAndLeave();
    void keyboard_data();
    void keyboard();

private:
    WRating* m_rating = nullptr;
};

void tst_WRating::init()
{
    m_rating = new WRating(nullptr);
    m_rating->resize(m_rating->sizeHint());
    m_rating->show();
    // The keyboard test needs an active window, as focus and key events depend on it.
    QVERIFY(QTest::qWaitForWindowActive(m_rating));
}

void tst_WRating::cleanup()
{
    delete m_rating;
}

void tst_WRating::size()
{
    // Five stars of 16 px and four gaps of 2 px: 80 + 8 = 88.
    QCOMPARE(m_rating->sizeHint(), QSize(88, 16));
    QCOMPARE(m_rating->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QVERIFY(m_rating->testAttribute(Qt::WA_MouseTracking));
}

void tst_WRating::clicks_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("rating");
    // The left part of the first star stands for zero, which gives the mouse a way to clear the
    // rating.
    QTest::newRow("left of half a star") << 4 << 0;
    QTest::newRow("first star") << 10 << 1;
    // The third star starts at 2 * 18 = 36, so x 40 is 4 px into it and counts as 3. Only the
    // first star has a part that counts lower.
    QTest::newRow("x 40") << 40 << 3;
    QTest::newRow("last star") << 86 << 5;
}

void tst_WRating::clicks()
{
    QFETCH(int, x);
    QFETCH(int, rating);
    // None of the rows expects 2, so a click that did nothing would fail.
    m_rating->setRating(2);
    QSignalSpy edited(m_rating, &WRating::ratingEdited);
    QTest::mouseMove(m_rating, QPoint(x, 8));
    QTest::mouseClick(m_rating, Qt::LeftButton, {}, QPoint(x, 8));
    // The move before the click must not count as an edit: one signal for both.
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.first().first().toInt(), rating);
    QCOMPARE(m_rating->rating(), rating);
}

void tst_WRating::sameRatingAgain()
{
    m_rating->setRating(3);
    QSignalSpy edited(m_rating, &WRating::ratingEdited);
    QTest::mouseClick(m_rating, Qt::LeftButton, {}, QPoint(40, 8));
    // A click on the current rating is reported as well, although the value stays 3.
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.first().first().toInt(), 3);
    // x 80 lies on the fifth star, so a right click taken for a left one would add a second
    // signal.
    QTest::mouseClick(m_rating, Qt::RightButton, {}, QPoint(80, 8));
    QCOMPARE(edited.size(), 1);
}

void tst_WRating::readOnly()
{
    m_rating->setRating(2);
    m_rating->setReadOnly(true);
    const QImage before = m_rating->grab().toImage();
    QSignalSpy edited(m_rating, &WRating::ratingEdited);
    QTest::mouseMove(m_rating, QPoint(80, 8));
    // -1 means no star is hovered; 0 is a valid count, reached at the left edge.
    QCOMPARE(m_rating->hoverCount(), -1);
    QCOMPARE(m_rating->grab().toImage(), before);
    QTest::mouseClick(m_rating, Qt::LeftButton, {}, QPoint(80, 8));
    QTest::keyClick(m_rating, Qt::Key_5);
    QCOMPARE(edited.size(), 0);
    QCOMPARE(m_rating->rating(), 2);
    QCOMPARE(m_rating->focusPolicy(), Qt::NoFocus);
}

void tst_WRating::hoverAndLeave()
{
    m_rating->setRating(2);
    const QImage plain = m_rating->grab().toImage();
    QTest::mouseMove(m_rating, QPoint(60, 8));
    // The fourth star spans 54 to 69, so x 60 gives 4.
    QCOMPARE(m_rating->hoverCount(), 4);
    const QImage hovered = m_rating->grab().toImage();
    QVERIFY(hovered != plain);
    // The fourth star, beyond the rating, lights up under the pointer.
    QVERIFY(hovered.pixelColor(3 * 18 + 8, 8) != plain.pixelColor(3 * 18 + 8, 8));
    // Sent by hand, so the test does not depend on the real pointer leaving the window;
    // sendEvent() delivers it before returning.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_rating, &leave);
    QCOMPARE(m_rating->hoverCount(), -1);
    QCOMPARE(m_rating->grab().toImage(), plain);
}

void tst_WRating::keyboard_data()
{
    // Keys travel as int, a type the data table knows without registration, and are cast back in
    // keyboard().
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("rating");
    QTest::newRow("Right") << int(Qt::Key_Right) << 3;
    QTest::newRow("Left") << int(Qt::Key_Left) << 1;
    QTest::newRow("digit") << int(Qt::Key_5) << 5;
    QTest::newRow("zero") << int(Qt::Key_0) << 0;
}

void tst_WRating::keyboard()
{
    QFETCH(int, key);
    QFETCH(int, rating);
    // From 2 the arrows move one step, to 3 or 1, while a digit sets its own value whatever the
    // start.
    m_rating->setRating(2);
    m_rating->setFocus();
    QSignalSpy edited(m_rating, &WRating::ratingEdited);
    QTest::keyClick(m_rating, Qt::Key(key));
    QCOMPARE(m_rating->rating(), rating);
    QCOMPARE(edited.size(), 1);
    QVERIFY(!m_rating->accessibleName().isEmpty());
}

QUILLMESH_TEST_MAIN(tst_WRating)
#include "tst_WRating.moc"
