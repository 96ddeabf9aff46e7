#pragma once
// Paints the cells of the transfer tree: the row background, the transfer's icon with its state
// mark and its elided name, a progress bar, a centred "Yes" in the shutdown column, larger grey
// titles for the root rows, and a faded look for the transfers a contact started. The texts are
// laid out once and drawn again from there: the page repaints every running transfer's row twice
// a second.
#include <QStyledItemDelegate>

#include "KTextLayoutCache.h"

class KTrafficItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit KTrafficItemDelegate(QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable KTextLayoutCache _texts;
};
