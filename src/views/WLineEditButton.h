#pragma once
// A small painted button inside a line edit (clear, search). The edge flag tells whether it sits
// at the field's right edge, which shapes its pressed and hovered look.
#include "views/WAbstractButton.h"

class WLineEditButton : public WAbstractButton {
    Q_OBJECT
public:
    WLineEditButton(const QIcon& icon, bool edge, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_edge;
};
