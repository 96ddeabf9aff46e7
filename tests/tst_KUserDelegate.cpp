/*
 * Paints single cells of a one-row model into an image and judges the delegate by the pixels.
 * init() gives each test a fresh item with picture, status icon, name and subtitles, and a test
 * then varies the style option or a role before painting. Positions are worked out from the cell
 * and the font metrics, so the checks depend on the delegate's margins and must change with them.
 * The rename test needs no painting and types into the editor instead.
 */
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTest>

#include "DelegateSupport.h"
#include "KItem.h"
#include "KUserDelegate.h"
#include "TestMain.h"

namespace {
// Flat, clearly different colours let the tests compare pixels exactly, without a tolerance.
const QColor AVATAR(255, 0, 0);
const QColor STATUS(0, 0, 255);
const QColor CANVAS(Qt::white);

QPixmap filled(int width, int height, const QColor& color)
{
    return testsupport::filledPixmap(width, height, color);
}

QStyleOptionViewItem option(int decoration, const QRect& cell, bool top)
{
    return testsupport::viewItemOption(decoration, cell, top);
}

QImage paint(const KUserDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return testsupport::paintCell(delegate, option, index, CANVAS);
}

// The columns of the image that hold anything but the canvas, between two rows.
QList<int> inkedColumns(const QImage& image, int top, int bottom)
{
    // One inked pixel is enough for a column, so each is listed once, in ascending order; the last
    // entry is the rightmost ink.
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = top; y <= bottom; ++y) {
            if (image.pixelColor(x, y) != CANVAS) {
                columns.append(x);
                break;
            }
        }
    }
    return columns;
}
} // namespace

// Painting of users from their roles: avatar and status icon, names and subtitles.
class tst_KUserDelegate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statusIconOverTheAvatar_data();
    void statusIconOverTheAvatar();
    void editedNameIsNotDrawn();
    void subtitleOnlyWhereThereIsRoom_data();
    void subtitleOnlyWhereThereIsRoom();
    void renameEditorStopsAt32Characters();

private:
    QStandardItemModel* _model = nullptr;
    KUserDelegate* _delegate = nullptr;
};

void tst_KUserDelegate::init()
{
    _model = new QStandardItemModel(this);
    auto* item = new QStandardItem(QStringLiteral("Bob"));
    item->setData(QIcon(filled(24, 16, STATUS)), Qt::DecorationRole);
    item->setData(filled(81, 81, AVATAR), ITEMROLE_PICTURE);
    item->setData(QColor(Qt::black), Qt::ForegroundRole);
    item->setData(QStringLiteral("Away since noon"), USERROLE_SUBTITLE);
    item->setData(QStringLiteral("3 days ago"), USERROLE_LASTCONNECTION);
    _model->appendRow(item);
    _delegate = new KUserDelegate(this);
}

void tst_KUserDelegate::cleanup()
{
    // The parent of both objects lives through all test functions, so without these deletes they
    // would pile up until the end.
    delete _delegate;
    delete _model;
}

void tst_KUserDelegate::statusIconOverTheAvatar_data()
{
    QTest::addColumn<int>("decoration");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<QColor>("picture");
    QTest::addColumn<QColor>("corner");
    QTest::newRow("large icons, overlay asked") << 81 << true << AVATAR << STATUS;
    QTest::newRow("large icons, no overlay") << 81 << false << AVATAR << CANVAS;
    // At this size the status icon itself is the picture, so the overlay's place stays blank even
    // though an overlay is asked for.
    QTest::newRow("small icons read no avatar") << 32 << true << STATUS << CANVAS;
}

void tst_KUserDelegate::statusIconOverTheAvatar()
{
    QFETCH(int, decoration);
    QFETCH(bool, overlay);
    QFETCH(QColor, picture);
    QFETCH(QColor, corner);
    const QModelIndex index = _model->index(0, 0);
    _model->setData(index, overlay, ITEMROLE_CONTAINER);
    QStyleOptionViewItem opt = option(decoration, QRect(), true);
    opt.rect = QRect(QPoint(0, 0), _delegate->sizeHint(opt, index));
    const QImage image = paint(*_delegate, opt, index);

    // The picture's lower edge is found from below: two text lines and a gap of 4 or 10 pixels lie
    // under it. The middle leaves 2 pixels at each side; a cell 112 wide has right() 111, giving 2
    // + 108 / 2 = 56.
    const int base = opt.rect.bottom() - 2 * opt.fontMetrics.lineSpacing() - (decoration == 32 ? 4 : 10);
    const int middle = 2 + (opt.rect.right() - 3) / 2;
    // Inside the picture, then the overlay's place: 24 x 16 ending 4 pixels right of the picture.
    QCOMPARE(image.pixelColor(middle, base - 8), picture);
    const int pictureWidth = decoration == 32 ? 24 : 81; // the 24 x 16 icon keeps its shape at 32
    // For the 81 pixel picture this is middle - 40 + 81 + 2 = middle + 43, while the picture ends
    // at middle + 40. The point therefore shows the overlay or the canvas, not the avatar.
    QCOMPARE(image.pixelColor(middle - pictureWidth / 2 + pictureWidth + 4 - 2, base - 3), corner);
}

void tst_KUserDelegate::editedNameIsNotDrawn()
{
    const QModelIndex index = _model->index(0, 0);
    QStyleOptionViewItem opt = option(81, QRect(), true);
    opt.rect = QRect(QPoint(0, 0), _delegate->sizeHint(opt, index));
    const int top = 81 + 10;
    // Shows that these rows do hold text; otherwise the blank result while editing would prove
    // nothing.
    QVERIFY(!inkedColumns(paint(*_delegate, opt, index), top, opt.rect.bottom() - 2).isEmpty());
    opt.state |= QStyle::State_Editing;
    QVERIFY(inkedColumns(paint(*_delegate, opt, index), top, opt.rect.bottom() - 2).isEmpty());
}

void tst_KUserDelegate::subtitleOnlyWhereThereIsRoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("tree");
    QTest::addColumn<bool>("subtitle");
    QTest::newRow("wide tree column") << 400 << true << true;
    QTest::newRow("plain list") << 400 << false << false;
    QTest::newRow("narrow column") << 40 << true << false;
}

void tst_KUserDelegate::subtitleOnlyWhereThereIsRoom()
{
    QFETCH(int, width);
    QFETCH(bool, tree);
    QFETCH(bool, subtitle);
    QStyleOptionViewItem opt = option(16, QRect(0, 0, width, 20), false);
    if (tree)
        opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    const QImage image = paint(*_delegate, opt, _model->index(0, 0));
    const QList<int> columns = inkedColumns(image, 0, 19);
    // The name starts after the 16 pixel icon and a gap of 2. Ink more than 4 pixels past its end
    // must come from a further text.
    const int nameEnd = 16 + 2 + opt.fontMetrics.horizontalAdvance(QStringLiteral("Bob"));
    // constLast() below needs a list that is not empty.
    QVERIFY(!columns.isEmpty());
    QCOMPARE(columns.constLast() > nameEnd + 4, subtitle);
}

void tst_KUserDelegate::renameEditorStopsAt32Characters()
{
    QWidget parent;
    auto* edit = qobject_cast<QLineEdit*>(
        _delegate->createEditor(&parent, option(81, QRect(0, 0, 112, 140), true), _model->index(0, 0)));
    QVERIFY(edit);
    // One character more than the limit is typed, so the last one has to be dropped.
    QTest::keyClicks(edit, QString(33, u'b'));
    QCOMPARE(edit->text().size(), KUserDelegate::MAX_NAME_LENGTH);
}

QUILLMESH_TEST_MAIN(tst_KUserDelegate)
#include "tst_KUserDelegate.moc"
