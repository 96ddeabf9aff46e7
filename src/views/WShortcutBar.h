#pragma once
// The main window's row of large shortcut buttons, each kept in step with an action: its text,
// icon, tool tip, enabled and visible state follow the action's changes.
#include <QMap>
#include <QWidget>

class QAction;
class QHBoxLayout;
class WBarButton;

class WShortcutBar : public QWidget {
    Q_OBJECT
public:
    explicit WShortcutBar(QWidget* parent);

    // A button for an existing action: a click emits the action's triggered() directly.
    WBarButton* addAction(QAction* action);
    // A button connected by name to a receiver's slot (Qt's string form, e.g. SLOT(goHome())),
    // and the new action that configures it; triggering the action from code calls nothing.
    QAction* addAction(const QIcon& icon, const QString& text, const QObject* receiver, const char* member);
    QAction* addAction(const QString& text, const QObject* receiver, const char* member);
    void addStretch();
    WBarButton* buttonFor(const QAction* action) const;

public slots:
    void updateButton();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void map(WBarButton* button, QAction* action);

    QHBoxLayout* m_layout;
    QMap<WBarButton*, QAction*> m_buttons;
};
