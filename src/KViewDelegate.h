#pragma once
// The base delegate of the icon and list views: sizes the cells of the two icon modes so that
// two lines of name fit under the picture, places the rename editor where the name is drawn,
// and keeps the editor open on Enter while its validator explains what is wrong with the name.
#include <QStyledItemDelegate>

class KViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MIN_ICON_CELL_WIDTH = 112;

    explicit KViewDelegate(QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The decoration sizes of the two icon modes; every other size is a list or detail mode.
    static bool isIconMode(const QSize& decoration);
    // Space between the picture and the name under it.
    static int nameGap(const QSize& decoration);
};
