/*
 * Checks a text label's size hint, its tooltip and where its text is painted. The tooltip and
 * painting tests run at 11 and 20 pixels, with the font object built before the label. Expected
 * widths come from the label's own font metrics, so the results do not depend on which font is
 * installed.
 */
#include <QTest>

#include "DialogSupport.h"
#include "TestMain.h"
#include "views/WLabel.h"

class tst_WLabel : public QObject {
    Q_OBJECT
private slots:
    void sizeHint();
    void toolTipWhileCut_data();
    void toolTipWhileCut();
    void drawnAfterTheIndent_data();
    void drawnAfterTheIndent();
};

void tst_WLabel::sizeHint()
{
    WLabel label(nullptr);
    label.setIndent(9);
    label.setText("Holidays");
    QCOMPARE(label.sizeHint(),
             QSize(label.fontMetrics().horizontalAdvance("Holidays") + 9 + 6, label.fontMetrics().height() + 3));
    QCOMPARE(label.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(label.accessibleName(), QStringLiteral("Holidays"));
}

void tst_WLabel::toolTipWhileCut_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 20;
}

void tst_WLabel::toolTipWhileCut()
{
    QFETCH(int, pixels);
    const testsupport::ApplicationFont textSize(pixels);
    WLabel label(nullptr);
    label.setText("A rather long name for a folder");
    label.resize(label.sizeHint());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.toolTip(), QString());
    // Half the hinted width cuts the text, so the tooltip must carry it in full, then go once the
    // text fits again.
    label.resize(label.sizeHint().width() / 2, label.height());
    QCOMPARE(label.toolTip(), QStringLiteral("A rather long name for a folder"));
    label.resize(label.sizeHint());
    QCOMPARE(label.toolTip(), QString());
}

void tst_WLabel::drawnAfterTheIndent_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 20;
}

void tst_WLabel::drawnAfterTheIndent()
{
    QFETCH(int, pixels);
    const testsupport::ApplicationFont textSize(pixels);
    WLabel label(nullptr);
    label.setIndent(9);
    label.setText("MMMM");
    label.resize(label.sizeHint() + QSize(40, 0));
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the white fill, so dark pixels come from the
    // text.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (left < 0)
                    left = x;
                right = x;
            }
    // The first ink may lie a little past 9 + 3 because of the glyph's own bearing: at 11 pixels,
    // left must be from 12 to 16.
    QVERIFY(left >= 9 + 3 && left < 9 + 3 + pixels / 2);
    QVERIFY(right < 9 + 3 + label.fontMetrics().horizontalAdvance("MMMM") + 1);
}

QUILLMESH_TEST_MAIN(tst_WLabel)
#include "tst_WLabel.moc"
