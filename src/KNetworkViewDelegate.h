#pragma once
// Paints the rows of the contacts tree and edits their names. Everything is read by role from the
// index's own model (the tree is shown through its sorting proxy): groups and sets get a caption
// with an alert mark at the right, users a status icon, a caption, a faded subtitle and an alert
// mark. The rename editor refuses to commit a name its validator does not accept.
#include <QStyledItemDelegate>

class QAbstractItemView;

class KNetworkViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MIN_ROW_HEIGHT = 22;
    static constexpr double ROW_HEIGHT_FACTOR = 1.3;
    static constexpr int ME_ROW_HEIGHT = 36;
    static constexpr int STATUS_ICON_ROOM = 26;
    static constexpr int EDITOR_USER_OFFSET = 28;
    static constexpr int ALERT_ICON_WIDTH = 16;
    static constexpr int MIN_SUBTITLE_ROOM = 32;
    static constexpr double SUBTITLE_OPACITY = 0.5;

    explicit KNetworkViewDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

public slots:
    // Connected to the rename editor's validator: shows why the keystroke was refused.
    void onInvalidInput() const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void paintTopLevel(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintChild(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
