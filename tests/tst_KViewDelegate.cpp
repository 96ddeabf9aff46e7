/*
 * Calls the delegate directly with hand-made style options, without a view, and compares sizes and
 * positions with computed values. Row 0 of the model has a short name and row 1 one too long for a
 * cell, which separates centred from overflowing editors. The Enter test instead installs the
 * delegate as event filter on a line edit and counts its commits.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "KValidator.h"
#include "KViewDelegate.h"
#include "TestMain.h"

namespace {
// Accepts any typed text of one character or more, but refuses a name that is blank once trimmed.
class BlankRefusingValidator : public KValidator {
public:
    explicit BlankRefusingValidator(QLineEdit* edit)
        : KValidator(QRegularExpression(QStringLiteral(".+")), edit)
    {
    }
    // The state passed in carries no text, so the current text is read from the parent, which the
    // constructor guarantees to be a line edit. An empty result means the name is accepted.
    QString errorString(State) const override
    {
        return static_cast<QLineEdit*>(parent())->text().trimmed().isEmpty() ? QStringLiteral("Blank") : QString();
    }
};

QStyleOptionViewItem iconOption(int decoration, const QRect& cell)
{
    QStyleOptionViewItem option;
    option.decorationSize = QSize(decoration, decoration);
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.rect = cell;
    option.fontMetrics = QFontMetrics(QFont());
    return option;
}
} // namespace

// The base delegate of the icon views: cell sizes, editor placement and the Enter check.
class tst_KViewDelegate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cellSizes_data();
    void cellSizes();
    void editorPlacement_data();
    void editorPlacement();
    void enterKeepsARefusedNameOpen();

private:
    QStandardItemModel* _model = nullptr;
    KViewDelegate* _delegate = nullptr;
};

void tst_KViewDelegate::init()
{
    _model = new QStandardItemModel(this);
    _model->appendRow(new QStandardItem(QStringLiteral("short")));
    _model->appendRow(new QStandardItem(QStringLiteral("a name far longer than any cell of the icon view")));
    _delegate = new KViewDelegate(this);
}

void tst_KViewDelegate::cleanup()
{
    delete _delegate;
    delete _model;
}

void tst_KViewDelegate::cellSizes_data()
{
    QTest::addColumn<int>("decoration");
    QTest::addColumn<QSize>("expected"); // height without the two lines of name; empty: styled delegate
    QTest::newRow("large icons") << 81 << QSize(112, 91);
    // The width stays 112 for both icon sizes, although the test asks for the long name and passes
    // a cell of 10 by 10: neither of them sets it.
    QTest::newRow("small icons") << 32 << QSize(112, 36);
    QTest::newRow("list") << 16 << QSize();
}

void tst_KViewDelegate::cellSizes()
{
    QFETCH(int, decoration);
    QFETCH(QSize, expected);
    QStyleOptionViewItem option = iconOption(decoration, QRect(0, 0, 10, 10));
    const QModelIndex index = _model->index(1, 0);
    const QSize size = _delegate->sizeHint(option, index);
    if (expected.isEmpty()) {
        // The delegate was asked with the picture on top, yet its answer must equal the styled
        // delegate's for a picture on the left, so in a list it lays the item out that way itself.
        option.decorationPosition = QStyleOptionViewItem::Left;
        QCOMPARE(size, QStyledItemDelegate().sizeHint(option, index));
    } else {
        QCOMPARE(size, expected + QSize(0, KViewDelegate::nameLinesHeight(option.fontMetrics)));
    }
}

void tst_KViewDelegate::editorPlacement_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("decoration");
    QTest::newRow("short name, large icons") << 0 << 81;
    QTest::newRow("long name, large icons") << 1 << 81;
    QTest::newRow("short name, small icons") << 0 << 32;
}

void tst_KViewDelegate::editorPlacement()
{
    QFETCH(int, row);
    QFETCH(int, decoration);
    QWidget parent;
    const QRect cell(100, 50, 112, 140);
    const QStyleOptionViewItem option = iconOption(decoration, cell);
    const QModelIndex index = _model->index(row, 0);
    QWidget* editor = _delegate->createEditor(&parent, option, index);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    QVERIFY(edit);
    QVERIFY(edit->hasFrame());
    _delegate->updateEditorGeometry(editor, option, index);

    const int width = edit->fontMetrics().horizontalAdvance(index.data(Qt::EditRole).toString()) + 4;
    QCOMPARE(editor->width(), width);
    // Under the picture, centred on the cell, never left of it: a long name overflows to the right.
    QCOMPARE(editor->y(), 50 + decoration + (decoration == 32 ? 2 : 8));
    // The cell spans x from 100 to 211, so its middle is 311 / 2 = 155 in whole numbers. An editor
    // 60 wide starts at 155 - 30 = 125; one 300 wide would start at 5 and is held at 100.
    QCOMPARE(editor->x(), qMax(100, (100 + 211) / 2 - width / 2));
    if (row == 1) {
        // Makes sure that the name really is wider than the cell in this font, or the overflow
        // would go untested.
        QVERIFY(width > cell.width());
        QCOMPARE(editor->x(), 100);
    }
    QCOMPARE(editor->height(), editor->sizeHint().height());
}

void tst_KViewDelegate::enterKeepsARefusedNameOpen()
{
    QLineEdit edit;
    auto* validator = new BlankRefusingValidator(&edit);
    edit.setValidator(validator);
    edit.installEventFilter(_delegate);
    QSignalSpy commits(_delegate, &QAbstractItemDelegate::commitData);

    // Blanks pass the validator as typed; the whole name, trimmed, is refused on Enter.
    QTest::keyClicks(&edit, QStringLiteral("  "));
    QCOMPARE(edit.text(), QStringLiteral("  "));
    QTest::keyClick(&edit, Qt::Key_Return);
    // Without this the count would be 0 merely because a queued commit had not been delivered yet.
    QCoreApplication::processEvents(); // where a commit would arrive
    QCOMPARE(commits.count(), 0);

    // The text is now two blanks and an x, which is no longer empty once trimmed. The other Enter
    // key is used here, so both are covered.
    QTest::keyClicks(&edit, QStringLiteral("x"));
    QTest::keyClick(&edit, Qt::Key_Enter);
    QTRY_COMPARE(commits.count(), 1);
}

QUILLMESH_TEST_MAIN(tst_KViewDelegate)
#include "tst_KViewDelegate.moc"
