#pragma once
// Paints users from the model's roles: in the icon modes an avatar (or the user's icon) with the
// status icon over its corner, the name and a faded last-connection line; in the list modes the
// small icon, the name and, where there is room, a faded subtitle. The rename editor checks the
// surname with the object validator.
#include "KViewDelegate.h"

class QPainter;

class KUserDelegate : public KViewDelegate {
    Q_OBJECT
public:
    static constexpr int MAX_NAME_LENGTH = 32;
    static constexpr QSize OVERLAY_SIZE = QSize(24, 16);

    explicit KUserDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    void drawIcon(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  bool highlighted) const;
    void drawIcon16(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawText16(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    bool highlighted) const;
};
