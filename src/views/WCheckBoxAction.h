#pragma once
// An action shown as a check box with a text in a tool bar or menu. The check box's own signals
// tell its state; the action's checked state is not linked to it.
#include <QWidgetAction>

class WCheckBoxAction : public QWidgetAction {
    Q_OBJECT
public:
    WCheckBoxAction(const QString& text, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QString m_text;
};
