/*
 * Checks a titled frame that can carry a small badge beside its title. Some checks ask the box for
 * its badge text, picture and title offset; others grab it as an image and look for pixels that
 * differ from the palette's Base colour, the empty ground. The top margin of 35 px is the title
 * band, so the content starts below it.
 */
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "DialogSupport.h"
#include "KMain.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WGroupBox.h"

namespace {
// The first column, from the left, that holds the title's ink in the title band.
int firstInk(WGroupBox& box)
{
    // The outer loop runs over columns, so the first hit is the leftmost one. 8 px at the left,
    // right and top are left out, which keeps the frame's own lines from counting as ink. A badge
    // picture counts as ink just as letters do.
    const QImage image = box.grab().toImage();
    const QRgb base = App->colors.palette.color(QPalette::Base).rgb();
    for (int x = 8; x < image.width() - 8; ++x)
        for (int y = 8; y < box.contentsMargins().top(); ++y)
            if (image.pixel(x, y) != base)
                return x;
    return -1;
}
} // namespace

class tst_WGroupBox : public QObject {
    Q_OBJECT
private slots:
    void badges_data();
    void badges();
    void badgeGoesAway();
    void longTitleIsElided();
    void contentBelowTheTitle_data();
    void contentBelowTheTitle();
    void french();
};

void tst_WGroupBox::badges_data()
{
    QTest::addColumn<int>("visibility");
    QTest::addColumn<QString>("text");
    QTest::newRow("nobody") << 1 << "Visible to: Nobody";
    QTest::newRow("my users") << 2 << "Visible to: My users";
    QTest::newRow("all") << 3 << "Visible to: All";
    // 0 and 9 give an empty text, and badges() takes an empty text to mean that there is no
    // picture either.
    QTest::newRow("none") << 0 << "";
    QTest::newRow("other") << 9 << "";
}

void tst_WGroupBox::badges()
{
    QFETCH(int, visibility);
    QFETCH(QString, text);
    WGroupBox box("Private information", nullptr);
    box.setVisibility(_EVisibility(visibility));
    QCOMPARE(box.badgeText(), text);
    QCOMPARE(box.picture().isNull(), text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(box.picture().size(), QSize(10, 10));
}

void tst_WGroupBox::badgeGoesAway()
{
    WGroupBox box("General", nullptr);
    box.resize(300, 120);
    const int plain = firstInk(box);
    QCOMPARE(box.titleLeft(), 12);
    box.setVisibility(VISIBILITY_MYUSERS);
    // 12 px to the badge, 10 px for its width and 7 px of gap: the title moves from 12 to 29.
    QCOMPARE(box.titleLeft(), 12 + 10 + 7);
    // The picture stands where the title stood, the title after it.
    QCOMPARE(firstInk(box), plain);
    box.setVisibility(VISIBILITY_NONE);
    QCOMPARE(box.titleLeft(), 12);
    QVERIFY(box.picture().isNull());
    QCOMPARE(firstInk(box), plain);
}

void tst_WGroupBox::longTitleIsElided()
{
    WGroupBox box(QString(60, QLatin1Char('W')), nullptr);
    box.resize(200, 100);
    const QImage image = box.grab().toImage();
    const QRgb base = App->colors.palette.color(QPalette::Base).rgb();
    // 200 - 6 - 15 = 179, so columns 180 to 194 must be bare ground; the last 5 px are left to the
    // frame.
    const int bandRight = 200 - 6 - 15;
    for (int x = bandRight + 1; x < 200 - 5; ++x)
        for (int y = 8; y < 35; ++y)
            QCOMPARE(image.pixel(x, y), base);
}

void tst_WGroupBox::contentBelowTheTitle_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 18;
}

void tst_WGroupBox::contentBelowTheTitle()
{
    QFETCH(int, pixels);
    // Declared before the box, so it is in force when the box is built and is destroyed only after
    // the box.
    const testsupport::ApplicationFont textSize(pixels);
    WGroupBox box("Connection", nullptr);
    auto* value = new QLabel("value");
    (new QVBoxLayout(&box))->addWidget(value);
    box.resize(box.sizeHint().expandedTo(QSize(250, 0)));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The same margins hold for 11 px and 18 px text: the top one does not grow with the font.
    QCOMPARE(box.contentsMargins(), QMargins(10, 35, 15, 2));
    QVERIFY(value->geometry().top() >= 35);
    const QImage image = box.grab().toImage();
    // The strongest line of the frame runs 3 px inside the edge; the ground inside is the base.
    const QColor frame = App->colors.palette.color(QPalette::AlternateBase).darker(120);
    QVERIFY(qAbs(image.pixelColor(box.width() / 2, 3).red() - frame.red()) < 16);
    QCOMPARE(image.pixel(box.width() / 2, 6), App->colors.palette.color(QPalette::Base).rgb());
    // The title's ink lies in the title band, above the content.
    const int ink = firstInk(box);
    QVERIFY(ink >= 12 && ink < 30);
}

void tst_WGroupBox::french()
{
    QVERIFY(testsupport::useLanguage("french"));
    WGroupBox box(nullptr);
    QStringList texts;
    for (const _EVisibility v : {VISIBILITY_NOBODY, VISIBILITY_MYUSERS, VISIBILITY_ALL}) {
        box.setVisibility(v);
        texts << box.badgeText();
    }
    // Back to English before the comparison: a failing QCOMPARE returns at once and would leave
    // French in use.
    QVERIFY(testsupport::useLanguage("english"));
    QCOMPARE(texts, QStringList({QStringLiteral("Visible par\u00a0: personne"), QStringLiteral("Visible par\u00a0: mes utilisateurs"),
                                 QStringLiteral("Visible par\u00a0: tous")}));
}

QUILLMESH_TEST_MAIN(tst_WGroupBox)
#include "tst_WGroupBox.moc"
