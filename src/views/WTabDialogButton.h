#pragma once
// A tab of the tab dialog: a painted, checkable button with an icon and a text, rounded on the
// left and open towards the pages on the right.
#include "views/WAbstractButton.h"

class WTabDialogButton : public WAbstractButton {
    Q_OBJECT
public:
    WTabDialogButton(const QIcon& icon, const QString& text, QWidget* parent);

    // The width does not depend on the text, so all tabs of a dialog are equally wide.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
