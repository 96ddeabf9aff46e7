#pragma once
// The toolbar of the pages: a flat background with a line along its bottom edge, small icons,
// not movable.
#include <QToolBar>

class WToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit WToolBar(QWidget* parent);
    WToolBar(Qt::ToolButtonStyle style, QWidget* parent);

    // A blank between groups of buttons.
    void addSpacing();

protected:
    void paintEvent(QPaintEvent* event) override;
};
