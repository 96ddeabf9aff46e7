#pragma once
// The toolbar of the pages: a flat background with a line along its bottom edge, small icons,
// not movable. Buttons that show their text give it up, the widest first, rather than go to the
// overflow menu when the bar is too narrow for all of them (their action's tool tip and text
// still name them).
#include <QTimer>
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
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitButtons();

    QTimer m_fitTimer;
};
