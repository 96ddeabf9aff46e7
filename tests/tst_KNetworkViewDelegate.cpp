#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "KGroup.h"
#include "KGroupList.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewDelegate.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "views/WError.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

namespace {
const QColor CAPTION(0, 0, 255);
const QColor STATUS(0, 200, 0);
const QColor ALERT(255, 0, 255);
const QColor BACKGROUND(Qt::white);

QIcon solidIcon(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The columns in which some pixel of the image has the colour (within a small tolerance).
QList<int> columnsWith(const QImage& image, const QColor& color)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - color.red()) < 8 && qAbs(pixel.green() - color.green()) < 8
                && qAbs(pixel.blue() - color.blue()) < 8) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// The lowest red value at or right of a column: 255 where only the white background is, about
// half way for blue text drawn at half opacity, near 0 for fully covered blue text.
int minRed(const QImage& image, int fromX)
{
    int red = 255;
    for (int x = qMax(0, fromX); x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            red = qMin(red, image.pixelColor(x, y).red());
    return red;
}
} // namespace

// The contacts tree's painter and rename editor, over rows whose roles the tests set (the
// delegate reads nothing else), and over the real tree model for editing.
class tst_KNetworkViewDelegate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowHeights_data();
    void rowHeights();
    void groupRowLeavesRoomForTheAlert_data();
    void groupRowLeavesRoomForTheAlert();
    void userRowLayout();
    void subtitleColour_data();
    void subtitleColour();
    void editorRefusesNamesItsValidatorRejects();
    void refusalsShowTheBalloon_data();
    void refusalsShowTheBalloon();

private:
    QStandardItem* addRow(KObject* object, const QString& caption);
    QImage paintRow(QStandardItem* row, int width, int height = 24) const;

    QStandardItemModel* _rows = nullptr;
    QTreeView* _view = nullptr;
    KNetworkViewDelegate* _delegate = nullptr;
};

void tst_KNetworkViewDelegate::init()
{
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0"), QStringLiteral("00aa"));
    for (const auto& [id, name] : {std::pair {4, "Friends"}, std::pair {7, "Work"}})
        App->network->groups()->createGroupFromXml(
            xmlElement(QStringLiteral("<group id='%1' name='%2'/>").arg(id).arg(QLatin1String(name))), true);
    QVERIFY(App->network->users()->updateUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='12' name='bob'><group>4</group></accepteduser>")), true));
    _view = new QTreeView;
    _rows = new QStandardItemModel(_view);
    _delegate = new KNetworkViewDelegate(_view);
}

void tst_KNetworkViewDelegate::cleanup()
{
    delete _view;
    App->network->deleteSessionModel();
}

QStandardItem* tst_KNetworkViewDelegate::addRow(KObject* object, const QString& caption)
{
    auto* row = new QStandardItem;
    row->setData(QVariant::fromValue(object), NETWORKROLE_OBJECT);
    row->setData(caption, NETWORKROLE_CAPTION);
    row->setData(CAPTION, Qt::ForegroundRole);
    _rows->appendRow(row);
    return row;
}

QImage tst_KNetworkViewDelegate::paintRow(QStandardItem* row, int width, int height) const
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(BACKGROUND);
    QStyleOptionViewItem option;
    option.initFrom(_view);
    option.rect = image.rect();
    option.state = QStyle::State_Enabled;
    QPainter painter(&image);
    _delegate->paint(&painter, option, row->index());
    return image;
}

void tst_KNetworkViewDelegate::rowHeights_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("pixelSize");
    // Small fonts keep the smallest height; larger ones get 1.3 lines; my own row is always 36.
    for (int size : {9, 30}) {
        QTest::addRow("group, %d px", size) << "group" << size;
        QTest::addRow("contact, %d px", size) << "contact" << size;
        QTest::addRow("me, %d px", size) << "me" << size;
    }
    QTest::newRow("no object") << "none" << 9;
}

void tst_KNetworkViewDelegate::rowHeights()
{
    QFETCH(QString, row);
    QFETCH(int, pixelSize);
    KObject* object = row == QLatin1String("group") ? static_cast<KObject*>(App->network->groups()->groupFromId(4))
                      : row == QLatin1String("contact") ? App->network->users()->userFromId(12)
                      : row == QLatin1String("me")      ? static_cast<KObject*>(KUserMe::me())
                                                        : nullptr;
    QFont font;
    font.setPixelSize(pixelSize);
    QStandardItem* item = addRow(object, QStringLiteral("Caption"));
    item->setData(font, Qt::FontRole);
    const QFontMetrics metrics(font);
    const int captionWidth = metrics.horizontalAdvance(QStringLiteral("Caption"));
    const int lineHeight = qMax(22, int(1.3 * metrics.height()));
    if (pixelSize == 9)
        QCOMPARE(lineHeight, 22);
    else
        QVERIFY(lineHeight > 22);

    if (!object)
        QTest::ignoreMessage(QtWarningMsg, "KNetworkViewDelegate::sizeHint: Object should not be null");
    const QSize size = _delegate->sizeHint(QStyleOptionViewItem(), item->index());
    const QSize expected = row == QLatin1String("group")     ? QSize(captionWidth, lineHeight)
                           : row == QLatin1String("contact") ? QSize(captionWidth + 26, lineHeight)
                           : row == QLatin1String("me")      ? QSize(captionWidth + 26, 36)
                                                             : QSize(22, 22);
    QCOMPARE(size, expected);
}

void tst_KNetworkViewDelegate::groupRowLeavesRoomForTheAlert_data()
{
    QTest::addColumn<bool>("alert");
    QTest::newRow("without alert") << false;
    QTest::newRow("with alert") << true;
}

void tst_KNetworkViewDelegate::groupRowLeavesRoomForTheAlert()
{
    QFETCH(bool, alert);
    // A caption far too long for the row: it is elided before the text end.
    QStandardItem* row = addRow(App->network->groups()->groupFromId(4), QString(200, u'W'));
    if (alert)
        row->setData(solidIcon(ALERT), NETWORKROLE_ALERTICON);
    const QImage image = paintRow(row, 200);
    const QList<int> caption = columnsWith(image, CAPTION);
    QVERIFY(!caption.isEmpty());
    QVERIFY(caption.first() >= 2);
    QVERIFY2(caption.last() <= (alert ? 199 - 20 : 199 - 4), qPrintable(QString::number(caption.last())));
    const QList<int> mark = columnsWith(image, ALERT);
    if (alert) {
        // 16 px wide, ending 4 px before the right edge.
        QCOMPARE(mark.first(), 199 - 4 - 15);
        QCOMPARE(mark.last(), 199 - 4);
    } else {
        QVERIFY(mark.isEmpty());
    }
}

void tst_KNetworkViewDelegate::userRowLayout()
{
    QStandardItem* row = addRow(App->network->users()->userFromId(12), QStringLiteral("bob"));
    row->setData(solidIcon(STATUS), NETWORKROLE_STATUSICON);
    row->setData(solidIcon(ALERT), NETWORKROLE_ALERTICON);
    row->setData(QString(100, u'x'), NETWORKROLE_SUBTITLE);
    const QImage image = paintRow(row, 200);
    const int captionEnd = 3 + 26 + QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("bob"));

    // Status icon at the left after 3 px, the caption after its 26 px, the alert mark at the
    // right after a 1 px margin: 200 - 3 - 1 - 26 - 18 px are left for the caption and subtitle.
    QCOMPARE(columnsWith(image, STATUS).first(), 3);
    QVERIFY(columnsWith(image, CAPTION).first() >= 3 + 26);
    const QList<int> mark = columnsWith(image, ALERT);
    QCOMPARE(mark.first(), 199 - 1 - 2 - 15);
    QCOMPARE(mark.last(), 199 - 1 - 2);
    // The subtitle follows the caption, at half its opacity.
    const int subtitle = minRed(image, captionEnd + 1);
    QVERIFY2(subtitle > 100 && subtitle < 200, qPrintable(QString::number(subtitle)));
    QVERIFY(minRed(image, 3 + 26) < 60);

    // A caption that leaves less than 32 px: no subtitle.
    QStandardItem* crowded = addRow(App->network->users()->userFromId(12), QStringLiteral("bob"));
    crowded->setData(QString(100, u'x'), NETWORKROLE_SUBTITLE);
    const int width = 3 + 1 + 26 + 2 + (captionEnd - 3 - 26) + 31;
    QCOMPARE(minRed(paintRow(crowded, width), captionEnd + 1), 255);
    QVERIFY(minRed(paintRow(crowded, width + 1), captionEnd + 1) < 200);
}

void tst_KNetworkViewDelegate::subtitleColour_data()
{
    QTest::addColumn<int>("linkState");
    QTest::addColumn<bool>("orange");
    QTest::newRow("unconnected") << 0 << false;
    QTest::newRow("connecting") << 1 << true;
    QTest::newRow("negotiating, told as connecting") << 2 << true;
    QTest::newRow("connected") << 3 << false;
}

void tst_KNetworkViewDelegate::subtitleColour()
{
    QFETCH(int, linkState);
    QFETCH(bool, orange);
    QStandardItem* row = addRow(App->network->users()->userFromId(12), QStringLiteral("bob"));
    row->setData(QStringLiteral("Busy day"), NETWORKROLE_SUBTITLE);
    row->setData(linkState, NETWORKROLE_LINKSTATE);
    const QImage image = paintRow(row, 300);
    const int captionEnd = 3 + 26 + QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("bob"));
    QCOMPARE(!columnsWith(image, App->colors.orange).isEmpty(), orange);
    if (!orange)
        QVERIFY(minRed(image, captionEnd + 1) > 100);
}

// Return on a name the validator refuses as a whole keeps the editor open and commits nothing;
// an accepted name is committed under the edit role; Escape closes without committing.
void tst_KNetworkViewDelegate::editorRefusesNamesItsValidatorRejects()
{
    QStandardItem* friends = addRow(App->network->groups()->groupFromId(4), QStringLiteral("Friends (0/1)"));
    friends->setData(QStringLiteral("Friends"), NETWORKROLE_EDITNAME);
    QStandardItem* bob = addRow(App->network->users()->userFromId(12), QStringLiteral("bob"));
    bob->setData(QStringLiteral("bob"), NETWORKROLE_EDITNAME);
    _view->setModel(_rows);
    _view->setItemDelegate(_delegate);
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view));
    QSignalSpy commits(_delegate, &QAbstractItemDelegate::commitData);
    QSignalSpy closes(_delegate, &QAbstractItemDelegate::closeEditor);

    _view->edit(friends->index());
    auto* editor = _view->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Friends"));
    QCOMPARE(editor->geometry().left(), _view->visualRect(friends->index()).left());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Work"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // where a commit would arrive
    QCOMPARE(commits.count(), 0);
    QCOMPARE(closes.count(), 0);
    QVERIFY(editor->isVisible());

    // The first Escape closes the balloon that says why, the second the editor.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(closes.count(), 0);
    QTRY_VERIFY(!_view->findChild<WError*>());
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(commits.count(), 0);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(friends->data(Qt::EditRole), QVariant());
    QTRY_VERIFY(!_view->findChild<QLineEdit*>());

    // A user's editor starts past the status icon.
    _view->edit(bob->index());
    editor = _view->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->geometry().left(), _view->visualRect(bob->index()).left() + 28);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Bobby"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(commits.count(), 1); // the styled delegate commits from the event loop
    QCOMPARE(bob->data(Qt::EditRole).toString(), QStringLiteral("Bobby"));
}

void tst_KNetworkViewDelegate::refusalsShowTheBalloon_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressReturn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selected");
    QTest::newRow("Return on a name already used") << "Work" << true << "This name is already used" << true;
    QTest::newRow("a refused character") << "a/" << false << "cannot contain these characters" << false;
}

// A refused name on Return, or a refused character, shows the "Invalid input" balloon under the
// editor with the validator's reason; after Return the whole entry is selected for retyping.
void tst_KNetworkViewDelegate::refusalsShowTheBalloon()
{
    QFETCH(QString, typed);
    QFETCH(bool, pressReturn);
    QFETCH(QString, text);
    QFETCH(bool, selected);
    QStandardItem* friends = addRow(App->network->groups()->groupFromId(4), QStringLiteral("Friends (0/1)"));
    friends->setData(QStringLiteral("Friends"), NETWORKROLE_EDITNAME);
    _view->setModel(_rows);
    _view->setItemDelegate(_delegate);
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view));
    _view->edit(friends->index());
    auto* editor = _view->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->clear();
    QVERIFY(!_view->findChild<WError*>());
    QTest::keyClicks(editor, typed);
    if (pressReturn)
        QTest::keyClick(editor, Qt::Key_Return);
    auto* balloon = _view->findChild<WError*>();
    QVERIFY(balloon);
    QCOMPARE(balloon->parentWidget(), editor->parentWidget());
    QStringList texts;
    for (QLabel* label : balloon->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY2(texts.join(u'|').contains(QStringLiteral("Invalid input")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.join(u'|').contains(text), qPrintable(texts.join(u'|')));
    // The balloon gives the focus back to the editor and selects its text from the event loop.
    QTRY_COMPARE(editor->hasSelectedText(), selected);
    QCoreApplication::processEvents();
    QCOMPARE(editor->hasSelectedText(), selected);
    QVERIFY(editor->isVisible());
}

QUILLMESH_TEST_MAIN(tst_KNetworkViewDelegate)
#include "tst_KNetworkViewDelegate.moc"
