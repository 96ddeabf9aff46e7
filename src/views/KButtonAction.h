#pragma once
// Shows an existing action (typically one with a menu) as an auto-raised tool button whose menu
// opens at once on press. Whatever the first such button runs also triggers this action.
#include <QWidgetAction>

class KButtonAction : public QWidgetAction {
    Q_OBJECT
public:
    KButtonAction(QObject* parent, QAction* action);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void deleteWidget(QWidget* widget) override;

private:
    QAction* m_action;
    int m_widgets = 0;
};
