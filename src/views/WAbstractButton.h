#pragma once
// A tool button that knows whether the pointer is over it and runs a hover value from 0 to 1 and
// back, for painted buttons that fade their hover look in and out.
#include <QTimer>
#include <QToolButton>

class WAbstractButton : public QToolButton {
    Q_OBJECT
public:
    explicit WAbstractButton(QWidget* parent);

    bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);
    // The strength of the hover look: 0 while the button is pressed, checked or disabled.
    double hoverValue() const;

public slots:
    // Checks where the pointer is; runs every 100 ms while the button believes it is hovered, so
    // that a pointer that left without a Leave event is noticed.
    void testMouse();
    // One 20 ms step of the fade.
    void animate();

protected:
    bool event(QEvent* event) override;

private:
    bool m_hovering = false;
    double m_hover = 0;
    QTimer m_mouseTimer;
    QTimer m_animationTimer;
};
