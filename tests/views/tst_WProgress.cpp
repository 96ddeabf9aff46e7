#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "KMain.h"
#include "TestMain.h"
#include "views/WProgress.h"

namespace {
// Whether the rectangle holds a pixel of the hue range, well saturated: the balls and the text are
// yellow to red, the step bar blue.
bool holdsHue(const QImage& image, const QRect& area, int from, int to)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y).toHsv();
            if (c.hsvSaturation() > 120 && c.hsvHue() >= from && c.hsvHue() <= to)
                return true;
        }
    return false;
}

bool warm(const QImage& image, const QRect& area)
{
    return holdsHue(image, area, 0, 60);
}

// Whether anything but the sheet is drawn in the rectangle, however faint.
bool drawnIn(const QImage& image, const QRect& area)
{
    const QColor sheet = App->colors.palette.color(QPalette::Base);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != sheet)
                return true;
        }
    return false;
}
} // namespace

class tst_WProgress : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void spinnerRadius_data();
    void spinnerRadius();
    void followsTheParent();
    void startAgainOnlyChangesTheText();
    void finishThenStart();
    void finishShowsOneTextAtATime();
    void fadeOutHidesOnce();
    void painting();

private:
    QWidget* m_parent = nullptr;
    WProgress* m_overlay = nullptr;
};

void tst_WProgress::init()
{
    m_parent = new QWidget;
    m_parent->setContentsMargins(5, 10, 15, 20);
    m_parent->resize(400, 300);
    m_overlay = new WProgress(m_parent);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent));
}

void tst_WProgress::cleanup()
{
    delete m_parent;
}

void tst_WProgress::spinnerRadius_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("radius");
    QTest::newRow("low") << 60 << 30;
    QTest::newRow("last below the full size") << 65 << 32;
    QTest::newRow("just low") << 64 << 32;
    QTest::newRow("high") << 200 << 32;
}

void tst_WProgress::spinnerRadius()
{
    QFETCH(int, height);
    QFETCH(int, radius);
    m_parent->resize(300, height + 30);
    QCOMPARE(m_overlay->height(), height);
    QCOMPARE(m_overlay->spinnerRadius(), radius);
}

void tst_WProgress::followsTheParent()
{
    QVERIFY(!m_overlay->isVisible());
    QCOMPARE(m_overlay->geometry(), QRect(5, 10, 380, 270));
    m_parent->resize(500, 200);
    QCOMPARE(m_overlay->geometry(), QRect(5, 10, 480, 170));
}

void tst_WProgress::startAgainOnlyChangesTheText()
{
    m_overlay->start("Connecting...");
    QVERIFY(m_overlay->isVisible());
    QTRY_VERIFY(m_overlay->frame() >= 2);
    const int frame = m_overlay->frame();
    m_overlay->start("Signing in...");
    QCOMPARE(m_overlay->text(), QStringLiteral("Signing in..."));
    QCOMPARE(m_overlay->state(), int(WProgress::Running));
    QVERIFY(m_overlay->frame() >= frame);
}

void tst_WProgress::finishThenStart()
{
    m_overlay->start("Sending");
    m_overlay->finish("The password is wrong");
    QCOMPARE(m_overlay->state(), int(WProgress::Finished));
    QCOMPARE(m_overlay->finalText(), QStringLiteral("The password is wrong"));
    QTRY_VERIFY(m_overlay->frame() >= 3);
    m_overlay->start("Sending again");
    QCOMPARE(m_overlay->state(), int(WProgress::Running));
    QCOMPARE(m_overlay->frame(), 0);
    QCOMPARE(m_overlay->sheetOpacity(), 1.0);
}

// The final text would stand over the progress text: it comes only once that one has gone.
void tst_WProgress::finishShowsOneTextAtATime()
{
    m_overlay->start("Reading");
    // Its first line well above the progress text and the ring, the others empty.
    m_overlay->finish(QStringLiteral("Read") + QString(8, u'\n'));
    const int middle = m_overlay->height() / 2;
    const QRect progressArea(m_overlay->width() / 2 + 8, middle - 10, m_overlay->width() / 2 - 8, 20);
    const QRect finalArea(0, 0, m_overlay->width(), middle - 40);
    int frame = -1;
    bool progressShown = true;
    bool finalShown = false;
    while (progressShown || !finalShown) {
        QVERIFY(QTest::qWaitFor([&] { return m_overlay->frame() != frame; }));
        frame = m_overlay->frame();
        QVERIFY2(frame <= 12, "the final text did not replace the progress text in time");
        const QImage image = m_overlay->grab().toImage();
        progressShown = drawnIn(image, progressArea);
        finalShown = drawnIn(image, finalArea);
        QVERIFY2(!progressShown || !finalShown, qPrintable(QStringLiteral("both texts at frame %1").arg(frame)));
    }
}

void tst_WProgress::fadeOutHidesOnce()
{
    QSignalSpy gone(m_overlay, &WProgress::fadedOut);
    m_overlay->start("Loading");
    m_overlay->fadeOut();
    QCOMPARE(m_overlay->state(), int(WProgress::FadingOut));
    QTRY_COMPARE(gone.size(), 1);
    QVERIFY(!m_overlay->isVisible());
    // The sheet went from full to nothing in twenty ticks.
    QCOMPARE(m_overlay->frame(), 20);
    QCOMPARE(m_overlay->sheetOpacity(), 0.0);
    QTest::qWait(0);
    QCOMPARE(gone.size(), 1);
}

void tst_WProgress::painting()
{
    m_overlay->start("Loading");
    m_overlay->setRange(0, 4);
    m_overlay->setValue(2);
    const QImage image = m_overlay->grab().toImage();
    const QPalette& palette = App->colors.palette;
    QCOMPARE(image.pixelColor(2, 2), palette.color(QPalette::Base));
    const int middle = image.height() / 2;
    const int textWidth = QFontMetrics(m_overlay->font()).horizontalAdvance("Loading") + 8;
    const int centre = image.width() / 2 - textWidth / 2 - 2;
    // The ring left of the middle, the text right of it, both in the accent colour.
    QVERIFY(warm(image, QRect(centre - 32, middle - 32, 64, 64)));
    QVERIFY(warm(image, QRect(centre + 34, middle - 10, textWidth + 8, 20)));
    // The step bar under them.
    QVERIFY(holdsHue(image, QRect(0, middle + 36, image.width(), 8), 200, 260));

    // An empty text leaves the ring alone, 2 px left of the centre: at the first frame the largest
    // ball is at three o'clock, 26 px from the centre, the one at twelve o'clock a little smaller.
    m_overlay->start(QString());
    m_overlay->setRange(0, 0);
    const QImage ring = m_overlay->grab().toImage();
    const QPoint ringCentre(image.width() / 2 - 2, middle);
    QVERIFY(warm(ring, QRect(ringCentre + QPoint(26 - 2, -2), QSize(5, 5))));
    QVERIFY(warm(ring, QRect(ringCentre + QPoint(-2, -26 - 2), QSize(5, 5))));
    QVERIFY(!warm(ring, QRect(ringCentre.x() + 34, 0, image.width() / 2 - 34, image.height())));
}

QUILLMESH_TEST_MAIN(tst_WProgress)
#include "tst_WProgress.moc"
