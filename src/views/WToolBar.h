#pragma once
// The toolbar of the pages: a flat background with a line along its bottom edge, small icons with
// their text beside them, not movable. What does not fit goes to the toolkit's extension menu, and
// only that: the toolkit sends every button after the first that does not fit there, so a long
// button would hide the short ones behind it. In each group of buttons between separators and
// fields, those that fit go first, in their order, and those that do not after them, after every
// change of the bar's actions or width; no button leaves its group.
#include <QList>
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
    // Puts the buttons that fit first, on the next pass of the event loop: one pass for a burst of
    // changes.
    void arrangeLater();
    void arrange();

    // The actions in the order they were given, whatever their place on the bar.
    QList<QAction*> m_given;
    bool m_arranging = false;
    bool m_arrangePending = false;
};
