#pragma once
// The text colour button of the rich text input: a picker icon with the chosen colour as a dot.
#include <QColor>
#include <QToolButton>

class WColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit WColorButton(QWidget* parent);

    // Read and written by the input directly.
    QColor color;

    void updateColorButton();

signals:
    void colorChanged();

public slots:
    void chooseColor();
};
