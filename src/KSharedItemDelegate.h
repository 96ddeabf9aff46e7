#pragma once
// Paints shared files, folders and devices in the icon, list and detail modes of the item view,
// from the model's roles only (no file is read while painting): a picture with its folder badge,
// access overlay, "New" ribbon and transfer overlay, stars under large pictures, and the name.
// The rename editor checks names with the shared-item validator.
#include "KViewDelegate.h"

class QPainter;
class QPixmap;

class KSharedItemDelegate : public KViewDelegate {
    Q_OBJECT
public:
    static constexpr int MAX_NAME_LENGTH = 200;

    explicit KSharedItemDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The stars of the rating column are as wide as they are drawn.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // The "New" ribbon of new content, made once per process.
    static const QPixmap& ribbon();

private:
    void drawIcon(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  bool background) const;
    void drawRating(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawIcon16(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawText16(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    bool background) const;
    void drawRating16(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                      bool background) const;
};
