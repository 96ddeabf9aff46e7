#pragma once
// The text-beside-icon button of the shortcut and navigation bars.
#include "views/WAbstractButton.h"

class QAction;

class WBarButton : public WAbstractButton {
    Q_OBJECT
public:
    explicit WBarButton(QWidget* parent);
    WBarButton(const QIcon& icon, const QString& text, QWidget* parent);
    // Takes the action's icon, text and tool tip once, and triggers the action when clicked.
    WBarButton(QAction* action, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize iconExtent() const;
};
