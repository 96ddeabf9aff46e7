#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <functional>

#include "KTextLayoutCache.h"
#include "TestMain.h"

namespace {
// Latin letters of the cell's font beside Japanese ones, which a font of their own draws.
const QString FALLBACK_TEXT = QString::fromUtf8("日本語のファイル.txt");
} // namespace

// Cell texts drawn from their kept layout land on the same pixels as drawText() of the elided
// text: every alignment, fonts of other sizes than the elision's, texts that overflow their cell,
// right-to-left texts, texts partly drawn by a fallback font (whose taller glyphs make the line
// taller than the cell's font), texts drawText() lays out by rules of its own, a faded and moved
// painter; and again once the layout is kept.
class tst_KTextLayoutCache : public QObject {
    Q_OBJECT
private slots:
    void fallbackTextHasItsGlyphs();
    void drawsAsDrawText_data();
    void drawsAsDrawText();
};

// The fallback rows mean something only where a second font draws the Japanese letters: a letter
// that no font has is drawn as glyph 0, an empty box, the same way on both sides.
void tst_KTextLayoutCache::fallbackTextHasItsGlyphs()
{
    QFont font;
    font.setPixelSize(14);
    QTextLayout layout(FALLBACK_TEXT, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    bool everyGlyph = true;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families.insert(run.rawFont().familyName());
        const QList<quint32> glyphs = run.glyphIndexes();
        everyGlyph = everyGlyph && std::find(glyphs.begin(), glyphs.end(), 0u) == glyphs.end();
    }
    QVERIFY2(everyGlyph && families.size() > 1,
             qPrintable(QStringLiteral("No font of this machine draws \"%1\" beside %2 (drawn with: %3); install a "
                                       "CJK font such as fonts-droid-fallback, which scripts/setup.sh installs")
                            .arg(FALLBACK_TEXT, QFontInfo(font).family(),
                                 QStringList(families.begin(), families.end()).join(QStringLiteral(", ")))));
}

void tst_KTextLayoutCache::drawsAsDrawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<Qt::LayoutDirection>("direction");

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const QString name = QStringLiteral("film number 12 of the collection.avi");
    QTest::newRow("left") << name << left << 400 << 18 << 12 << Qt::LeftToRight;
    QTest::newRow("elided") << name << left << 90 << 18 << 12 << Qt::LeftToRight;
    QTest::newRow("right") << QStringLiteral("341.3 MB/1.0 GB") << right << 150 << 18 << 12 << Qt::LeftToRight;
    QTest::newRow("centred") << QStringLiteral("Yes") << int(Qt::AlignCenter) << 60 << 17 << 13 << Qt::LeftToRight;
    QTest::newRow("top") << name << int(Qt::AlignLeft) << 400 << 21 << 12 << Qt::LeftToRight;
    QTest::newRow("bottom") << name << int(Qt::AlignRight | Qt::AlignBottom) << 400 << 21 << 12 << Qt::LeftToRight;
    // A root row's larger font overflows the width the text was elided to: drawText() clips.
    QTest::newRow("larger font than elided with") << name << left << 120 << 18 << 16 << Qt::LeftToRight;
    QTest::newRow("lower than the font") << name << left << 400 << 8 << 12 << Qt::LeftToRight;
    QTest::newRow("right to left") << QString::fromUtf8("\u0645\u0644\u0641 \u0627\u0644\u0646\u0635.avi") << right << 150
                                   << 18 << 12 << Qt::LeftToRight;
    QTest::newRow("mirrored layout") << name << left << 400 << 18 << 12 << Qt::RightToLeft;
    QTest::newRow("right to left, mirrored") << QString::fromUtf8("\u0645\u0644\u0641 \u0627\u0644\u0646\u0635.avi")
                                             << right << 150 << 18 << 12 << Qt::RightToLeft;
    QTest::newRow("fallback font") << FALLBACK_TEXT << int(Qt::AlignCenter) << 150 << 18 << 14 << Qt::LeftToRight;
    QTest::newRow("fallback font, at the bottom")
        << FALLBACK_TEXT << int(Qt::AlignLeft | Qt::AlignBottom) << 150 << 22 << 14 << Qt::LeftToRight;
    QTest::newRow("trailing spaces") << QStringLiteral("ends with  ") << right << 150 << 18 << 12 << Qt::LeftToRight;
    QTest::newRow("line break") << QStringLiteral("two\nlines") << left << 150 << 30 << 12 << Qt::LeftToRight;
    QTest::newRow("tab") << QStringLiteral("a\tb") << right << 150 << 18 << 12 << Qt::LeftToRight;
}

void tst_KTextLayoutCache::drawsAsDrawText()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, pixelSize);
    QFETCH(Qt::LayoutDirection, direction);

    QFont elisionFont;
    elisionFont.setPixelSize(12);
    const QFontMetrics elision(elisionFont);
    QFont font;
    font.setPixelSize(pixelSize);
    const QRect cell(5, 4, width, height);
    const auto canvas = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(width + 20, height + 12, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        painter.setFont(font);
        painter.setPen(QColor(0x20, 0x50, 0xC0));
        painter.setOpacity(0.75);
        painter.translate(3, 2);
        draw(painter);
        return image;
    };
    const QImage expected = canvas([&](QPainter& painter) {
        painter.drawText(cell, alignment, elision.elidedText(text, Qt::ElideRight, width));
    });
    KTextLayoutCache cache;
    for (int round = 0; round < 2; ++round) {
        const QImage drawn =
            canvas([&](QPainter& painter) { cache.draw(&painter, cell, alignment, text, width, elisionFont, elision); });
        QCOMPARE(drawn, expected);
    }
}

QUILLMESH_TEST_MAIN(tst_KTextLayoutCache)
#include "tst_KTextLayoutCache.moc"
