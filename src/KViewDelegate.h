#pragma once
// The base delegate of the icon and list views: sizes the cells of the two icon modes so that
// two lines of name fit under the picture, places the rename editor where the name is drawn,
// and keeps the editor open on Enter while its validator explains what is wrong with the name.
#include <QStyledItemDelegate>

class QIcon;
class QLineEdit;
class QPainter;
class QPixmap;

class KViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MIN_ICON_CELL_WIDTH = 112;

    explicit KViewDelegate(QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of the two lines of name under the picture in the icon modes, as text is laid out
    // (a little more than two line spacings).
    static int nameLinesHeight(const QFontMetrics& metrics);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The balloon under a rename editor telling why a name is refused; with selectAll the entry is
    // selected for retyping.
    static void showRefusal(QLineEdit* edit, const QString& title, const QString& text, bool selectAll);
    // The rename editor whose own validator (a KValidator) refused a keystroke, or null.
    static QLineEdit* refusingEditor(QObject* validator);

public slots:
    // Connected to the rename editor's validator: shows why the keystroke was refused.
    void nameInvalid();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

    // Prepares a copy of the option for painting a row: paints the row's background (when enabled)
    // and answers whether the selection look is in effect; no focus or hover look is left to draw,
    // and a row the model marks disabled takes the disabled colour group.
    static bool prepareRow(QPainter* painter, QStyleOptionViewItem& option, const QModelIndex& index);
    // The picture of the icon modes: the model's 81-pixel picture, else the row's icon at the
    // decoration size. The badge is the icon drawn over the picture's corner, or none.
    static QPixmap iconModePicture(const QStyleOptionViewItem& option, const QModelIndex& index, QIcon* badge);
    // What the style makes of a picture for a disabled row.
    static QPixmap disabledPixmap(const QPixmap& pixmap, const QStyleOptionViewItem& option);

    // The decoration sizes of the two icon modes; every other size is a list or detail mode.
    static bool isIconMode(const QSize& decoration);
    // Space between the picture and the name under it.
    static int nameGap(const QSize& decoration);
};
