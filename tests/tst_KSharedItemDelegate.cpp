#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTest>

#include "KItem.h"
#include "KSharedCustom.h"
#include "DelegateSupport.h"
#include "KSharedItemDelegate.h"
#include "TestMain.h"

namespace {
const QColor THUMBNAIL(255, 0, 0);
const QColor ICON(0, 200, 0);
const QColor OVERLAY(0, 0, 255);
const QColor TRANSFER(255, 0, 255);
const QColor CANVAS(Qt::white);

QPixmap filled(int size, const QColor& color)
{
    return testsupport::filledPixmap(size, size, color);
}

// Marker colours stand for the model's pictures, so each drawn piece can be told apart.
QStandardItem* row(bool thumbnail, bool container)
{
    auto* item = new QStandardItem(QStringLiteral("holiday pictures"));
    item->setData(QIcon(filled(81, ICON)), Qt::DecorationRole);
    if (thumbnail)
        item->setData(filled(81, THUMBNAIL), ITEMROLE_PICTURE);
    item->setData(container, ITEMROLE_CONTAINER);
    return item;
}

QStyleOptionViewItem option(int decoration, const QRect& cell, bool top)
{
    return testsupport::viewItemOption(decoration, cell, top);
}

// An icon-mode cell of the size the delegate asks for: the picture ends where the name starts.
QStyleOptionViewItem iconCell(const KSharedItemDelegate& delegate, int decoration, const QModelIndex& index)
{
    QStyleOptionViewItem cell = option(decoration, QRect(), true);
    cell.rect = QRect(QPoint(0, 0), delegate.sizeHint(cell, index));
    return cell;
}

QImage paint(const KSharedItemDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return testsupport::paintCell(delegate, option, index, CANVAS);
}

// The bottom line under which the picture sits in the icon modes.
int baseline(const QStyleOptionViewItem& option)
{
    const int gap = option.decorationSize.height() == 32 ? 2 : 8;
    return option.rect.bottom() - (KViewDelegate::nameLinesHeight(option.fontMetrics) + gap + 2);
}

bool isGrey(const QColor& color)
{
    return qAbs(color.red() - color.green()) < 40 && qAbs(color.green() - color.blue()) < 40;
}

bool hasInk(const QImage& image, const QRect& area)
{
    return testsupport::hasInk(image, area, CANVAS);
}
} // namespace

// Painting of shared items from their roles, checked by the pixels of marker pictures.
class tst_KSharedItemDelegate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void badgeOverThePicture_data();
    void badgeOverThePicture();
    void ribbonLeftOfTheOverlay();
    void disabledRowsAreGrey();
    void editedNameIsNotDrawn();
    void twoLineNameIsDrawnWhole_data();
    void twoLineNameIsDrawnWhole();
    void narrowRatingColumnShowsText();
    void renameEditorStopsAt200Characters();

private:
    QStandardItemModel* _model = nullptr;
    KSharedItemDelegate* _delegate = nullptr;
};

void tst_KSharedItemDelegate::init()
{
    _model = new QStandardItemModel(this);
    _delegate = new KSharedItemDelegate(this);
}

void tst_KSharedItemDelegate::cleanup()
{
    delete _delegate;
    delete _model;
}

void tst_KSharedItemDelegate::badgeOverThePicture_data()
{
    QTest::addColumn<int>("decoration");
    QTest::addColumn<bool>("container");
    QTest::addColumn<QColor>("picture");
    QTest::addColumn<QColor>("corner"); // the badge's place at the picture's lower right
    QTest::newRow("file thumbnail stands alone") << 81 << false << THUMBNAIL << THUMBNAIL;
    QTest::newRow("folder picture keeps its badge") << 81 << true << THUMBNAIL << ICON;
    QTest::newRow("small icons use no thumbnail") << 32 << true << ICON << ICON;
}

void tst_KSharedItemDelegate::badgeOverThePicture()
{
    QFETCH(int, decoration);
    QFETCH(bool, container);
    QFETCH(QColor, picture);
    QFETCH(QColor, corner);
    _model->appendRow(row(true, container));
    const QModelIndex index = _model->index(0, 0);
    _model->setData(index, 5, ITEMROLE_RATING);
    _model->setData(index, QString(), Qt::DisplayRole); // no name where the stars go
    const QStyleOptionViewItem opt = iconCell(*_delegate, decoration, index);
    const QImage image = paint(*_delegate, opt, index);

    const int base = baseline(opt);
    const int left = 2 + (111 - 3) / 2 - decoration / 2;
    QCOMPARE(image.pixelColor(left + 2, base - decoration + 3), picture);
    // The 16-pixel badge has its bottom-right corner 4 pixels right of the picture.
    QCOMPARE(image.pixelColor(left + decoration + 4 - 8, base - 8), corner);
    // Stars are drawn under large pictures only.
    const QPixmap stars = KSharedCustom::smallRatingPixmap(5);
    QVERIFY(!stars.isNull());
    const QRect starArea(55 - stars.width() / 2, decoration + 2, stars.width(), stars.height());
    QCOMPARE(hasInk(image, starArea), decoration == 81);
}

void tst_KSharedItemDelegate::ribbonLeftOfTheOverlay()
{
    _model->appendRow(row(false, false));
    const QModelIndex index = _model->index(0, 0);
    _model->setData(index, filled(12, OVERLAY), ITEMROLE_ACCESSOVERLAY32);
    _model->setData(index, true, ITEMROLE_NEWFILES);
    _model->setData(index, QIcon(filled(16, TRANSFER)), ITEMROLE_TRAFFICOVERLAY);
    const QStyleOptionViewItem opt = iconCell(*_delegate, 81, index);
    const QImage image = paint(*_delegate, opt, index);

    const int base = baseline(opt);
    const int right = 2 + 54 - 40 + 81 + 4; // corner point: 4 pixels right of the picture
    QCOMPARE(image.pixelColor(right - 3, base - 3), OVERLAY);
    const QPixmap ribbon = KSharedItemDelegate::ribbon();
    QVERIFY(ribbon.width() > 12);
    // The ribbon's right end, 2 pixels left of the overlay, in the accent colour.
    const QColor end = image.pixelColor(right - 12 - 2 - 3, base - ribbon.height() / 2);
    QCOMPARE(end, QColor(235, 120, 70));
    // The transfer overlay covers the picture, from its lower left.
    QCOMPARE(image.pixelColor(2 + 54 - 40 + 1, base - 1), TRANSFER);
}

// A disabled row greys its picture and its access overlay; the folder's badge keeps its colours.
void tst_KSharedItemDelegate::disabledRowsAreGrey()
{
    _model->appendRow(row(true, true));
    const QModelIndex index = _model->index(0, 0);
    const QStyleOptionViewItem opt = iconCell(*_delegate, 81, index);
    const int x = 2 + 54 - 40 + 10;
    const int y = baseline(opt) - 40;
    const QPoint badge(2 + 54 - 40 + 81 + 4 - 8, baseline(opt) - 8);
    const QImage enabled = paint(*_delegate, opt, index);
    QCOMPARE(enabled.pixelColor(x, y), THUMBNAIL);
    QCOMPARE(enabled.pixelColor(badge), ICON);
    _model->setData(index, true, ITEMROLE_DISABLED);
    const QImage disabled = paint(*_delegate, opt, index);
    QVERIFY2(isGrey(disabled.pixelColor(x, y)), qPrintable(disabled.pixelColor(x, y).name()));
    QCOMPARE(disabled.pixelColor(badge), ICON);
}

void tst_KSharedItemDelegate::editedNameIsNotDrawn()
{
    _model->appendRow(row(false, false));
    const QModelIndex index = _model->index(0, 0);
    QStyleOptionViewItem opt = iconCell(*_delegate, 81, index);
    const QRect nameArea(2, 81 + 8 + 2, 108, opt.rect.height() - 81 - 8 - 4);
    QVERIFY(hasInk(paint(*_delegate, opt, index), nameArea));
    opt.state |= QStyle::State_Editing;
    QVERIFY(!hasInk(paint(*_delegate, opt, index), nameArea));
}

void tst_KSharedItemDelegate::twoLineNameIsDrawnWhole_data()
{
    QTest::addColumn<int>("decoration");
    QTest::newRow("large icons") << 81;
    QTest::newRow("small icons") << 32;
}

// A name too wide for one line of its cell takes the second line the cell has room for (a
// computer's name in French), instead of being cut to one.
void tst_KSharedItemDelegate::twoLineNameIsDrawnWhole()
{
    QFETCH(int, decoration);
    _model->appendRow(row(false, false));
    const QModelIndex index = _model->index(0, 0);
    QStyleOptionViewItem opt = iconCell(*_delegate, decoration, index);
    const QString name = QStringLiteral("Ordinateur du bureau");
    QVERIFY(opt.fontMetrics.horizontalAdvance(name) > opt.rect.width() - 4);
    _model->setData(index, name);
    const int gap = decoration == 32 ? 2 : 8;
    const int line = opt.fontMetrics.lineSpacing();
    const QImage drawn = paint(*_delegate, opt, index);
    QVERIFY(hasInk(drawn, QRect(2, decoration + gap + 2, opt.rect.width() - 4, line)));
    QVERIFY(hasInk(drawn, QRect(2, decoration + gap + 2 + line, opt.rect.width() - 4, line)));
}

void tst_KSharedItemDelegate::narrowRatingColumnShowsText()
{
    _model->setColumnCount(5);
    _model->appendRow({row(false, false), new QStandardItem, new QStandardItem, new QStandardItem, new QStandardItem});
    const QModelIndex rating = _model->index(0, 4);
    _model->setData(rating, 3, ITEMROLE_RATING);
    const QPixmap stars = KSharedCustom::ratingPixmap(3);
    QVERIFY(!stars.isNull());

    // Wide enough: the stars from the left edge.
    const QImage wide = paint(*_delegate, option(16, QRect(0, 0, stars.width() + 20, 20), false), rating);
    QVERIFY(hasInk(wide, QRect(2, 0, 4, 20)));
    // Too narrow: "3/5" against the right edge, nothing at the left.
    const int width = stars.width();
    const QImage narrow = paint(*_delegate, option(16, QRect(0, 0, width, 20), false), rating);
    QVERIFY(hasInk(narrow, QRect(width - 12, 0, 10, 20)));
    QVERIFY(!hasInk(narrow, QRect(0, 0, 4, 20)));
    // The column asks for the stars' width, so that a view fitting its columns draws them.
    QVERIFY(_delegate->sizeHint(option(16, QRect(), false), rating).width() >= stars.width() + 4);
}

void tst_KSharedItemDelegate::renameEditorStopsAt200Characters()
{
    _model->appendRow(row(false, false));
    QWidget parent;
    auto* edit = qobject_cast<QLineEdit*>(
        _delegate->createEditor(&parent, option(81, QRect(0, 0, 112, 140), true), _model->index(0, 0)));
    QVERIFY(edit);
    QVERIFY(edit->validator());
    QTest::keyClicks(edit, QString(201, u'a'));
    QCOMPARE(edit->text().size(), KSharedItemDelegate::MAX_NAME_LENGTH);
}

QUILLMESH_TEST_MAIN(tst_KSharedItemDelegate)
#include "tst_KSharedItemDelegate.moc"
