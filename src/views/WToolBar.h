#pragma once
// The toolbar of the pages: a flat background with a line along its bottom edge, small icons with
// their text beside them, not movable. What does not fit goes to the toolkit's extension menu.
#include <QToolBar>

class WToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit WToolBar(QWidget* parent);
    WToolBar(Qt::ToolButtonStyle style, QWidget* parent);

    // A blank between groups of buttons.
    void addSpacing();
    // Replaces every action after `separator` (the end of the fixed part) by `actions`.
    void replaceActionsAfter(QAction* separator, const QList<QAction*>& actions);
    // Lays out the bar's parent page: the bar, and `content` under it, edge to edge.
    void placeAbove(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;
};
