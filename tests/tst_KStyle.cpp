/*
 * Paints with the static KStyle functions on small in-memory images and checks single pixels, so
 * geometry, colours and transparency are pinned without a window. initTestCase first loads known
 * colours into App->colors.palette and a different highlight into the application palette, so a
 * pixel reveals which palette was used. Most tests start from a transparent canvas, where alpha 0
 * means that nothing was drawn. Others check the images returned by decorateImage, or the sizes an
 * icon gains from an .ico built in memory.
 */
#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "KMain.h"
#include "KStyle.h"
#include "TestMain.h"

namespace {
const QColor BASE(0xFF, 0xFF, 0xFF);
const QColor ALTERNATE_BASE(0xF7, 0xF7, 0xF7);
const QColor HIGHLIGHT(0xEB, 0x78, 0x46);
// Differs from HIGHLIGHT on purpose: a function that reads the wrong palette gives a visibly wrong
// pixel.
const QColor APP_HIGHLIGHT(0x30, 0x60, 0xC0);
const QColor WINDOW(0xEF, 0xEF, 0xEF);
const QColor SHADOW(0x76, 0x76, 0x76);
const QColor TXT_GRAY(0xB2, 0xB2, 0xB2);
// darker(120) divides the brightness by 1.2, so 247 becomes about 206. QColor keeps 16 bits per
// channel and compares them exactly, so the trip through rgb() cuts the value to the 8 bits that
// pixelColor() can return.
const QColor FRAME = QColor::fromRgb(ALTERNATE_BASE.darker(120).rgb());

QImage transparentCanvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the blank checks would be meaningless without this
    // fill.
    image.fill(Qt::transparent);
    return image;
}

// What a painter that takes a whole-image option draws on a transparent canvas.
QImage paintedBy(void (*paint)(QPainter*, const QStyleOption*), int w, int h)
{
    QImage image = transparentCanvas(w, h);
    // Only the rectangle is set. The state stays at its default, so this helper suits paint
    // functions whose result does not hang on hover, focus or selection.
    QStyleOption option;
    option.rect = image.rect();
    QPainter painter(&image);
    paint(&painter, &option);
    // Painting must end before the image is handed out, since a painter may not outlive the device
    // it draws on.
    painter.end();
    return image;
}

// Looks at alpha alone and stops at the first pixel that is not fully transparent.
bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

// Translucent pixels lose a little colour precision on the way through the painter.
bool translucentMatch(const QColor& actual, const QColor& expected)
{
    // Alpha must match exactly, while each colour channel may be off by 3. Multiplying by a low
    // alpha and dividing again rounds the channels.
    return actual.alpha() == expected.alpha() && qAbs(actual.red() - expected.red()) <= 3
           && qAbs(actual.green() - expected.green()) <= 3 && qAbs(actual.blue() - expected.blue()) <= 3;
}

QImage twoColourPicture(int w, int h, QColor left, QColor right)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, left);
    // The right part takes w - w / 2, so an odd width leaves no unpainted column: 5 splits into 2
    // and 3. No fill comes before, so both colours must be opaque to cover the undefined pixels.
    p.fillRect(w / 2, 0, w - w / 2, h, right);
    return image;
}

// A multi-size icon file: Qt writes one image per .ico, so two are joined under one directory.
QByteArray icoOf(const QList<int>& sizes)
{
    QList<QByteArray> entries;
    QList<QByteArray> data;
    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "ico").write(image);
        const QByteArray single = buffer.data();
        // A one-image .ico is a 6-byte header, one 16-byte directory entry and then the image
        // data. The entry is kept because its dimensions and data length stay valid in the joined
        // file.
        entries << single.mid(6, 16);
        // Byte 18 of the file is byte 12 of the entry, the data offset. With a single image,
        // everything from there to the end belongs to it.
        data << single.mid(qFromLittleEndian<quint32>(single.constData() + 18));
    }
    QByteArray file(6, '\0');
    // Type 1 marks an icon. The image count follows at byte 4, and the first two bytes stay zero.
    qToLittleEndian<quint16>(1, file.data() + 2);
    qToLittleEndian<quint16>(quint16(sizes.size()), file.data() + 4);
    // Data starts after the header and all entries, so two images put the first at 6 + 16 * 2 =
    // 38. The second follows at 38 plus the length of the first.
    quint32 offset = quint32(6 + 16 * sizes.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QByteArray entry = entries[i];
        // Only the offset is patched, as it still points to where the data lay in the one-image
        // file.
        qToLittleEndian<quint32>(offset, entry.data() + 12);
        file += entry;
        offset += quint32(data[i].size());
    }
    // The data must be appended in the order of the entries, or the offsets computed above would
    // point at the wrong image.
    for (const QByteArray& d : data)
        file += d;
    return file;
}
} // namespace

// Qt Test runs initTestCase once before the other slots and calls each _data slot ahead of the
// test it feeds. The palettes set there are shared by all tests and not restored, so a test that
// changes them would affect those after it.
class tst_KStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void drawBackground_data();
    void drawBackground();
    void rowCellsReadAsOneBox();
    void drawObjectListBackground_data();
    void drawObjectListBackground();
    void drawDropIndicator();
    void drawToolBarFrame();
    void drawProgressBar_data();
    void drawProgressBar();
    void decorateFramedAndPlain_data();
    void decorateFramedAndPlain();
    void framedThumbnailHasFrameAndShadow();
    void decorateAvatar_data();
    void decorateAvatar();
    void addIcoToIcon();
};

void tst_KStyle::initTestCase()
{
    QPalette palette;
    palette.setColor(QPalette::Base, BASE);
    palette.setColor(QPalette::AlternateBase, ALTERNATE_BASE);
    palette.setColor(QPalette::Highlight, HIGHLIGHT);
    palette.setColor(QPalette::Window, WINDOW);
    palette.setColor(QPalette::Shadow, SHADOW);
    palette.setColor(QPalette::WindowText, Qt::black);
    App->colors.palette = palette;
    // The contacts tree paints with the application's palette, not the table's.
    QPalette application = QGuiApplication::palette();
    application.setColor(QPalette::Highlight, APP_HIGHLIGHT);
    QGuiApplication::setPalette(application);
}

void tst_KStyle::drawBackground_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<QColor>("fill");

    // An invalid colour marks a row where nothing may be painted.
    const QColor none;
    QTest::newRow("nothing") << int(QStyle::State_None) << true << none << none;
    QTest::newRow("focus alone") << int(QStyle::State_HasFocus) << true << none << none;
    QTest::newRow("hover") << int(QStyle::State_MouseOver) << false << TXT_GRAY << ALTERNATE_BASE;
    // The highlight box needs focus together with selected or pressed. Selection without focus
    // falls back to the grey box that hover gets, and the return value is false for the grey rows.
    QTest::newRow("selected with focus") << int(QStyle::State_Selected | QStyle::State_HasFocus) << true << HIGHLIGHT << HIGHLIGHT;
    QTest::newRow("selected without focus") << int(QStyle::State_Selected) << false << TXT_GRAY << ALTERNATE_BASE;
    QTest::newRow("hover with focus") << int(QStyle::State_MouseOver | QStyle::State_HasFocus) << false << TXT_GRAY << ALTERNATE_BASE;
    // Selection with focus wins over hover: the same row without the selected state would be grey.
    QTest::newRow("selected, hover, focus") << int(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus)
                                           << true << HIGHLIGHT << HIGHLIGHT;
    QTest::newRow("pressed with focus") << int(QStyle::State_Sunken | QStyle::State_HasFocus) << true << HIGHLIGHT << HIGHLIGHT;
}

void tst_KStyle::drawBackground()
{
    QFETCH(int, state);
    QFETCH(bool, result);
    QFETCH(QColor, outline);
    QFETCH(QColor, fill);

    QImage image = transparentCanvas(42, 22);
    QStyleOption option;
    // The canvas is one pixel larger on each side. The rectangle covers columns 1 to 40 and rows 1
    // to 20, so column 41 and row 21 reveal any spill.
    option.rect = QRect(1, 1, 40, 20);
    option.state = QStyle::State(state);
    QPainter painter(&image);
    QCOMPARE(KStyle::drawBackground(&painter, &option), result);
    painter.end();

    if (!outline.isValid()) {
        QVERIFY(isBlank(image));
        return;
    }
    // A one-pixel outline around the fill, inside the rectangle.
    QCOMPARE(image.pixelColor(1, 1), outline);
    QCOMPARE(image.pixelColor(40, 20), outline);
    QCOMPARE(image.pixelColor(20, 1), outline);
    QCOMPARE(image.pixelColor(20, 10), fill);
    // Diagonally next to the corner at (40, 20), so fill here proves that the outline is just one
    // pixel thick.
    QCOMPARE(image.pixelColor(39, 19), fill);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(41, 21).alpha(), 0);
}

void tst_KStyle::rowCellsReadAsOneBox()
{
    QImage image = transparentCanvas(90, 20);
    QPainter painter(&image);
    const QStyleOptionViewItem::ViewItemPosition positions[] = {
        QStyleOptionViewItem::Beginning, QStyleOptionViewItem::Middle, QStyleOptionViewItem::End};
    for (int cell = 0; cell < 3; ++cell) {
        QStyleOptionViewItem option;
        // The cells touch without a gap: columns 0 to 29, 30 to 59 and 60 to 89.
        option.rect = QRect(cell * 30, 0, 30, 20);
        option.state = QStyle::State_MouseOver;
        option.viewItemPosition = positions[cell];
        QVERIFY(!KStyle::drawBackground(&painter, &option));
    }
    painter.end();

    const int middleRow = 10;
    // Only the outer ends of the row, column 0 of the first cell and column 89 of the last, carry
    // a vertical edge.
    QCOMPARE(image.pixelColor(0, middleRow), TXT_GRAY);
    QCOMPARE(image.pixelColor(89, middleRow), TXT_GRAY);
    // Inner edges fall outside the cells: the row shows fill there.
    for (int x : {28, 29, 30, 31, 58, 59, 60, 61})
        QCOMPARE(image.pixelColor(x, middleRow), ALTERNATE_BASE);
    // Top and bottom edges run along the whole row.
    for (int x : {1, 29, 30, 59, 60, 88}) {
        QCOMPARE(image.pixelColor(x, 0), TXT_GRAY);
        QCOMPARE(image.pixelColor(x, 19), TXT_GRAY);
    }

    // Each cell is clipped to itself: the beginning cell alone leaves its neighbour blank.
    QImage single = transparentCanvas(60, 20);
    QPainter p(&single);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 30, 20);
    option.state = QStyle::State_MouseOver;
    option.viewItemPosition = QStyleOptionViewItem::Beginning;
    KStyle::drawBackground(&p, &option);
    p.end();
    QCOMPARE(single.pixelColor(29, middleRow), ALTERNATE_BASE);
    QCOMPARE(single.pixelColor(30, middleRow).alpha(), 0);
    // Checked on the top row, where an outline running on past the cell would appear.
    QCOMPARE(single.pixelColor(33, 0).alpha(), 0);
}

void tst_KStyle::drawObjectListBackground_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("painted");
    QTest::newRow("nothing") << int(QStyle::State_None) << false;
    // Unlike drawBackground, hover paints nothing here, and selected or pressed needs no focus.
    QTest::newRow("hover alone") << int(QStyle::State_MouseOver) << false;
    QTest::newRow("selected") << int(QStyle::State_Selected) << true;
    QTest::newRow("pressed") << int(QStyle::State_Sunken) << true;
}

void tst_KStyle::drawObjectListBackground()
{
    QFETCH(int, state);
    QFETCH(bool, painted);

    QImage image = transparentCanvas(60, 20);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 30, 20);
    option.state = QStyle::State(state);
    option.viewItemPosition = QStyleOptionViewItem::Beginning;
    QPainter painter(&image);
    KStyle::drawObjectListBackground(&painter, &option);
    painter.end();

    if (!painted) {
        QVERIFY(isBlank(image));
        return;
    }
    // The expected colour is the application's highlight, so reading App->colors.palette instead
    // would fail here.
    QCOMPARE(image.pixelColor(15, 10), APP_HIGHLIGHT);
    // The last column of the cell has the fill colour too, and the next column must stay blank.
    QCOMPARE(image.pixelColor(29, 10), APP_HIGHLIGHT);
    QCOMPARE(image.pixelColor(30, 10).alpha(), 0);
}

void tst_KStyle::drawDropIndicator()
{
    const QImage image = paintedBy(KStyle::drawDropIndicator, 40, 20);

    // The inside is a faint tint of alpha 10. Its colour is not compared, because so low an alpha
    // leaves too few levels to recover it.
    QVERIFY(qAbs(image.pixelColor(20, 10).alpha() - 10) <= 1);
    const QColor edge = image.pixelColor(20, 0);
    // The edge is about half opaque. The range leaves room for antialiasing, and the message
    // prints the actual alpha on failure.
    QVERIFY2(edge.alpha() >= 115 && edge.alpha() <= 135, qPrintable(QString::number(edge.alpha())));
    QVERIFY(qAbs(edge.red() - 0xEB) <= 3 && qAbs(edge.green() - 0x78) <= 3 && qAbs(edge.blue() - 0x46) <= 3);
}

void tst_KStyle::drawToolBarFrame()
{
    const QImage image = paintedBy(KStyle::drawToolBarFrame, 60, 24);

    QCOMPARE(image.pixelColor(30, 12), BASE);
    QCOMPARE(image.pixelColor(30, 0), FRAME);
    // The two inner outlines fade towards the base colour.
    const int outer = image.pixelColor(30, 0).red();
    const int first = image.pixelColor(30, 1).red();
    const int second = image.pixelColor(30, 2).red();
    QVERIFY2(outer < first && first < second && second < BASE.red(),
             qPrintable(QStringLiteral("%1 %2 %3").arg(outer).arg(first).arg(second)));
}

void tst_KStyle::drawProgressBar_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<int>("bar");

    QTest::newRow("half of 102") << 0.5 << QColor(Qt::blue) << App->colors.blue << 50;
    // A fraction of zero still draws a bar one pixel wide.
    QTest::newRow("empty shows one pixel") << 0.0 << QColor(Qt::blue) << App->colors.blue << 1;
    QTest::newRow("quarter, red") << 0.25 << QColor(Qt::red) << App->colors.red << 25;
    // The bar is measured against 100 pixels, the width of 102 less one on each side: 0.337 gives
    // 33.7, cut to 33 and not rounded to 34.
    QTest::newRow("cut to whole pixels, green") << 0.337 << QColor(Qt::green) << App->colors.green << 33;
    // Blue, red and green are translated to the colours of App->colors. Orange stands for a colour
    // without a translation.
    QTest::newRow("another colour paints black") << 0.5 << App->colors.orange << QColor(Qt::black) << 50;
}

void tst_KStyle::drawProgressBar()
{
    QFETCH(double, fraction);
    QFETCH(QColor, color);
    QFETCH(QColor, fill);
    QFETCH(int, bar);

    // The rectangle ends at column 111, so columns 9 and 112 are its direct neighbours.
    const QRect rect(10, 5, 102, 14);
    QImage image = transparentCanvas(130, 24);
    QPainter painter(&image);
    KStyle::drawProgressBar(&painter, rect, fraction, color);
    painter.end();

    // Nothing outside the rectangle.
    for (int y = 0; y < image.height(); ++y) {
        QCOMPARE(image.pixelColor(9, y).alpha(), 0);
        QCOMPARE(image.pixelColor(rect.right() + 1, y).alpha(), 0);
    }
    const int y = rect.center().y();
    // From the inner left edge the bar covers its width less the half pixel of the antialiased
    // start; every other inner column up to the inner outlines keeps the base colour.
    auto coverage = [&](int x) {
        const QColor c = image.pixelColor(rect.x() + x, y);
        const int channel = fill.red() != BASE.red() ? 0 : 2;
        const double base = channel == 0 ? BASE.red() : BASE.blue();
        const double full = channel == 0 ? fill.red() : fill.blue();
        return ((channel == 0 ? c.red() : c.blue()) - base) / (full - base);
    };
    double covered = 0;
    for (int x = 1; x <= rect.width() - 4; ++x)
        covered += coverage(x);
    // Summing the shares measures the width even where an edge column is only partly covered: a
    // bar of 50 must add up to 49.5, and the empty bar to 0.5.
    QVERIFY2(qAbs(covered - (bar - 0.5)) < 0.1, qPrintable(QString::number(covered)));
    // A bar of 1 has no middle to test, as 1 / 2 gives column 0, which belongs to the frame.
    if (bar > 2)
        QCOMPARE(image.pixelColor(rect.x() + bar / 2, y), fill);
    QCOMPARE(image.pixelColor(rect.x() + bar + 2, y), BASE);
    QCOMPARE(image.pixelColor(rect.x(), y), FRAME);
}

void tst_KStyle::decorateFramedAndPlain_data()
{
    QTest::addColumn<int>("border");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QRect>("placed");

    // The decoration takes 8 pixels in each direction, 3 before the picture and 5 after it. A box
    // of 60 therefore leaves 52 for the picture.
    QTest::newRow("framed, scaled down") << 1 << QSize(100, 100) << QSize(60, 60) << QSize(60, 60) << QRect(3, 3, 52, 52);
    // The aspect ratio is kept, so 200 x 100 shrinks to 52 x 26, and adding 8 gives a canvas of 60
    // x 34. The result may be smaller than the box.
    QTest::newRow("framed, wide") << 1 << QSize(200, 100) << QSize(60, 60) << QSize(60, 34) << QRect(3, 3, 52, 26);
    QTest::newRow("framed, never enlarged") << 1 << QSize(20, 10) << QSize(60, 60) << QSize(28, 18) << QRect(3, 3, 20, 10);
    // A negative box means no scaling, so the picture keeps its own size.
    QTest::newRow("plain, negative size") << 0 << QSize(100, 50) << QSize(-1, -1) << QSize(100, 50) << QRect(0, 0, 100, 50);
    QTest::newRow("plain, scaled down") << 0 << QSize(100, 50) << QSize(40, 40) << QSize(40, 20) << QRect(0, 0, 40, 20);
}

void tst_KStyle::decorateFramedAndPlain()
{
    QFETCH(int, border);
    QFETCH(QSize, pictureSize);
    QFETCH(QSize, box);
    QFETCH(QSize, canvas);
    QFETCH(QRect, placed);

    QImage picture(pictureSize, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QImage result = KStyle::decorateImage(picture, border, box);
    QCOMPARE(result.size(), canvas);
    QCOMPARE(result.pixelColor(placed.topLeft()), QColor(Qt::red));
    QCOMPARE(result.pixelColor(placed.bottomRight()), QColor(Qt::red));
    // Plain pictures start at column 0 and fill the canvas, so there is no pixel beside them to
    // look at.
    if (placed.x() > 0) {
        QVERIFY(result.pixelColor(placed.x() - 1, placed.y()) != QColor(Qt::red));
        QVERIFY(result.pixelColor(placed.right() + 1, placed.bottom()) != QColor(Qt::red));
    }
}

void tst_KStyle::framedThumbnailHasFrameAndShadow()
{
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The picture covers 3 to 54 in both directions. Beyond it come two base pixels (55, 56), the
    // frame (57) and two shadow pixels (58, 59).
    const QImage framed = KStyle::decorateImage(picture, THUMBNAILBORDER_FRAMED, QSize(60, 60));

    QCOMPARE(framed.pixelColor(0, 0), FRAME);
    QCOMPARE(framed.pixelColor(57, 30), FRAME);
    QCOMPARE(framed.pixelColor(30, 57), FRAME);
    QCOMPARE(framed.pixelColor(1, 1), BASE);
    QCOMPARE(framed.pixelColor(56, 56), BASE);
    QColor shadow = SHADOW;
    shadow.setAlpha(64);
    QVERIFY(translucentMatch(framed.pixelColor(58, 30), shadow));
    QVERIFY(translucentMatch(framed.pixelColor(30, 58), shadow));
    // The shadow halves its alpha from 64 to 32 in the outermost column and row.
    shadow.setAlpha(32);
    QVERIFY(translucentMatch(framed.pixelColor(59, 30), shadow));
    QVERIFY(translucentMatch(framed.pixelColor(30, 59), shadow));
    // The shadow is shifted down and to the right, so it does not reach the top of the right side
    // or the left end of the bottom.
    QCOMPARE(framed.pixelColor(59, 1).alpha(), 0);
    QCOMPARE(framed.pixelColor(1, 59).alpha(), 0);
}

void tst_KStyle::decorateAvatar_data()
{
    QTest::addColumn<int>("border");
    QTest::newRow("avatar") << int(THUMBNAILBORDER_AVATAR);
    QTest::newRow("rounded") << int(THUMBNAILBORDER_ROUNDED);
}

void tst_KStyle::decorateAvatar()
{
    QFETCH(int, border);
    const QImage background(QStringLiteral(":/avatars/background"));
    // The avatar takes its size from this image, so the positions below hold only while it
    // measures 81 x 81.
    QCOMPARE(background.size(), QSize(81, 81));

    // Scaled to 162 x 81: the left half (red) shows, the blue half is cut off.
    const QImage picture = twoColourPicture(200, 100, Qt::red, Qt::blue);
    // The requested 10 x 10 has no effect on these borders: the result keeps the size of the
    // background.
    const QImage avatar = KStyle::decorateImage(picture, border, QSize(10, 10));
    QCOMPARE(avatar.size(), QSize(81, 81));
    const QColor red(Qt::red);
    QCOMPARE(avatar.pixelColor(40, 40), red);
    QCOMPARE(avatar.pixelColor(70, 40), red);
    for (int x = 0; x < 81; ++x)
        QVERIFY(avatar.pixelColor(x, 40).blue() - avatar.pixelColor(x, 40).red() < 64);
    // Rounded left corners show the background.
    QCOMPARE(avatar.pixelColor(0, 0), background.pixelColor(0, 0));
    QCOMPARE(avatar.pixelColor(0, 80), background.pixelColor(0, 80));
    // The scaled picture's own right corners lie near column 161, far beyond the last visible
    // column, 80.
    if (border == THUMBNAILBORDER_AVATAR) {
        // The mask follows the whole scaled picture: its right corners are cut off, not rounded.
        QCOMPARE(avatar.pixelColor(80, 0), red);
        QCOMPARE(avatar.pixelColor(80, 80), red);
    } else {
        // The fixed mask rounds all four corners of the background.
        QCOMPARE(avatar.pixelColor(80, 0), background.pixelColor(80, 0));
        QCOMPARE(avatar.pixelColor(80, 80), background.pixelColor(80, 80));
    }
}

void tst_KStyle::addIcoToIcon()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sizes.ico"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(icoOf({16, 32}));
    // Closing writes out buffered data, so the icon loader below sees the complete file.
    file.close();

    QIcon icon;
    KStyle::addIcoToIcon(icon, path);
    QList<QSize> sizes = icon.availableSizes();
    // QIcon promises no order for its sizes, so they are sorted by width before the comparison.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32)}));

    QIcon untouched;
    // A path that does not exist must leave the icon null and not add an empty entry.
    KStyle::addIcoToIcon(untouched, dir.filePath(QStringLiteral("missing.ico")));
    QVERIFY(untouched.isNull());
}

QUILLMESH_TEST_MAIN(tst_KStyle)
#include "tst_KStyle.moc"
