/*
 * Checks a button drawn as a text link, whose widget is deliberately larger than the link itself.
 * Points inside the widget but outside sizeHint() must behave as empty space, so the tests derive
 * their click and hover points from that size. Frame and colours are judged from grabbed pixels. A
 * new window and link are made for each test, which keeps hover, focus and font changes apart.
 */
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "TestMain.h"
#include "views/WLinkButton.h"

class tst_WLinkButton : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void size();
    void onlyTheLinkReacts();
    void hoverUnderline();
    void focusFrameOnlyFromTheKeyboard();
    void wordWrap();
    void looks_data();
    void looks();

private:
    QWidget* m_window = nullptr;
    WLinkButton* m_link = nullptr;
};

void tst_WLinkButton::init()
{
    m_window = new QWidget;
    m_window->resize(400, 100);
    m_link = new WLinkButton("Create new user...", m_window);
    m_link->setGeometry(10, 10, 300, 40); // wider and higher than the link, as a stretched layout cell
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_WLinkButton::cleanup()
{
    delete m_window;
}

void tst_WLinkButton::size()
{
    // The rectangle is 100000 pixels wide so that the text cannot be squeezed; the link adds 4
    // pixels to the measured width and nothing to the height.
    const QRect text = m_link->fontMetrics().boundingRect(QRect(0, 0, 100000, 40), Qt::AlignLeft | Qt::AlignVCenter,
                                                           "Create new user...");
    QCOMPARE(m_link->sizeHint(), QSize(text.width() + 4, text.height()));
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    WLinkButton withIcon(QIcon(picture), "Go", nullptr);
    const QRect go = withIcon.fontMetrics().boundingRect(QRect(0, 0, 100000, 40), Qt::AlignLeft | Qt::AlignVCenter, "Go");
    // With an icon the width is text plus icon plus 6 pixels, not the 4 of a link without one.
    QCOMPARE(withIcon.sizeHint().width(), go.width() + withIcon.iconSize().width() + 6);
}

void tst_WLinkButton::onlyTheLinkReacts()
{
    QSignalSpy clicked(m_link, &QAbstractButton::clicked);
    const QSize link = m_link->sizeHint();
    // Both points lie within the 300 by 40 widget, one right of the link and one below it, so the
    // widget receives the clicks and has to turn them down itself.
    QTest::mouseClick(m_link, Qt::LeftButton, {}, QPoint(link.width() + 20, 5));
    QTest::mouseClick(m_link, Qt::LeftButton, {}, QPoint(5, link.height() + 5));
    QCOMPARE(clicked.size(), 0);
    QTest::mouseMove(m_link, QPoint(link.width() + 20, 5));
    QVERIFY(!m_link->isHovering());
    QCOMPARE(m_link->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(m_link, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 1);
}

void tst_WLinkButton::hoverUnderline()
{
    QTest::mouseMove(m_link, QPoint(5, 5));
    QVERIFY(m_link->isHovering());
    QCOMPARE(m_link->cursor().shape(), Qt::PointingHandCursor);
    // The hover value moves over time, unlike isHovering(), which is expected to change at once;
    // hence the retrying comparison here and plain ones above.
    QTRY_COMPARE(m_link->hoverValue(), 1.0);
    // Still inside the widget, so no leave event comes to help: the link must notice from the
    // mouse position that the pointer has left it.
    QTest::mouseMove(m_link, QPoint(290, 35));
    QVERIFY(!m_link->isHovering());
    QCOMPARE(m_link->cursor().shape(), Qt::ArrowCursor);
    QTRY_COMPARE(m_link->hoverValue(), 0.0);
}

void tst_WLinkButton::focusFrameOnlyFromTheKeyboard()
{
    // Gives the Tab key a place to start from. A child created after its window was shown stays
    // hidden until show() is called, and a hidden widget cannot take the focus.
    auto* before = new QWidget(m_window);
    before->setFocusPolicy(Qt::StrongFocus);
    before->show();
    QWidget::setTabOrder(before, m_link);
    // The dotted frame is drawn in the focus colour (a blue) along the link's top edge.
    const auto framed = [this] {
        // Only the top pixel row is searched, for blue exceeding red by more than 20. White or
        // grey has equal parts, so 255 against 255 + 20 does not count as a frame.
        const QImage image = m_link->grab().toImage();
        for (int x = 0; x < m_link->sizeHint().width(); ++x) {
            const QColor c = image.pixelColor(x, 0);
            if (c.blue() > c.red() + 20)
                return true;
        }
        return false;
    };
    m_link->setFocus(Qt::MouseFocusReason);
    QVERIFY(!framed());
    before->setFocus();
    // A real Tab key press gives the focus with a keyboard reason, while the call above gave a
    // mouse reason; the frame depends on that difference.
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_link);
    QVERIFY(framed());
    QSignalSpy clicked(m_link, &QAbstractButton::clicked);
    // The keyboard activates the link without regard to where the mouse pointer is.
    QTest::keyClick(m_link, Qt::Key_Space);
    QCOMPARE(clicked.size(), 1);
}

void tst_WLinkButton::wordWrap()
{
    auto* window = new QWidget;
    auto* link = new WLinkButton("If you already have an username, please go to connection", window);
    link->setWordWrap(true);
    (new QVBoxLayout(window))->addWidget(link);
    QVERIFY(link->hasHeightForWidth());
    // At 10000 pixels the text needs no break, which makes this height the unit for the checks
    // below.
    const int oneLine = link->heightForWidth(10000);
    QVERIFY(link->heightForWidth(120) >= 2 * oneLine);
    // The size hint keeps the height of a single line even with wrapping on; the extra lines are
    // reported only through heightForWidth().
    QCOMPARE(link->sizeHint().height(), oneLine);
    delete window;
}

void tst_WLinkButton::looks_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("small") << 11 << true;
    QTest::newRow("large") << 20 << true;
    QTest::newRow("disabled") << 11 << false;
}

void tst_WLinkButton::looks()
{
    QFETCH(int, pixels);
    QFETCH(bool, enabled);
    QFont font = m_link->font();
    font.setPixelSize(pixels);
    m_link->setFont(font);
    m_link->setEnabled(enabled);
    // Shrinks the widget to the link, so the scanned image holds no spare space around it.
    m_link->resize(m_link->sizeHint());
    const QImage image = m_link->grab().toImage();
    // Accent-coloured text while enabled, starting 4 px in; the disabled text colour otherwise.
    bool accentSeen = false;
    int left = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Picks orange-like pixels: red 255, green 120, blue 0 passes, while black fails on
            // red and white fails on blue.
            if (c.red() > 150 && c.blue() < 120 && c.green() < 170) {
                accentSeen = true;
                left = std::min(left, x);
            }
        }
    // Works both ways: an enabled link must show the accent colour and a disabled one must not
    // show it anywhere.
    QCOMPARE(accentSeen, enabled);
    // Without an accent pixel, left keeps the image's width, so the position means something only
    // while enabled. At 11 pixels the text must start at x 4 to 8, at 20 pixels at x 4 to 13.
    if (enabled)
        QVERIFY(left >= 4 && left < 4 + pixels / 2);
}

QUILLMESH_TEST_MAIN(tst_WLinkButton)
#include "tst_WLinkButton.moc"
