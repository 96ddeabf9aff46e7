/*
 * Runs the hover state with two timers: one polls the pointer while the button is hovered, the
 * other moves m_hover towards 0 or 1 and stops once there. Enter and Leave events and the poll go
 * through testMouse() to setHovering(), which starts or stops the timers on a change.
 */
#include "views/WAbstractButton.h"

#include <QCursor>
#include <QEvent>
#include <algorithm>

namespace {
constexpr int MOUSE_TEST_MS = 100;
constexpr int ANIMATION_MS = 20;
constexpr double FADE_IN_STEP = 0.3;
constexpr double FADE_OUT_STEP = 0.2;
} // namespace

WAbstractButton::WAbstractButton(QWidget* parent)
    : QToolButton(parent)
{
    m_mouseTimer.setInterval(MOUSE_TEST_MS);
    m_animationTimer.setInterval(ANIMATION_MS);
    connect(&m_mouseTimer, &QTimer::timeout, this, &WAbstractButton::testMouse);
    connect(&m_animationTimer, &QTimer::timeout, this, &WAbstractButton::animate);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setStyleSheet(QStringLiteral("WAbstractButton:!hover:!pressed {border: transparent}"));
}

double WAbstractButton::hoverValue() const
{
    if (!isEnabled() || isDown() || isChecked())
        return 0;
    return m_hover;
}

void WAbstractButton::testMouse()
{
    setHovering(hitButton(mapFromGlobal(QCursor::pos())));
}

void WAbstractButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering)
        m_mouseTimer.start();
    else
        m_mouseTimer.stop();
    // A fade already running is left alone: its next step follows the new direction from the
    // current value.
    if (!m_animationTimer.isActive())
        m_animationTimer.start();
    update();
}

void WAbstractButton::animate()
{
    if (isDown() || isChecked() || !isEnabled()) {
        m_hover = 0;
        m_animationTimer.stop();
    } else if (m_hovering && m_hover < 1) {
        // From 0 this takes four steps: 0.3, 0.6, 0.9, then 1, where min() cuts off 1.2.
        m_hover = std::min(1.0, m_hover + FADE_IN_STEP);
    } else if (!m_hovering && m_hover > 0) {
        m_hover = std::max(0.0, m_hover - FADE_OUT_STEP);
    } else {
        m_animationTimer.stop();
    }
    update();
}

bool WAbstractButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        testMouse();
        break;
    case QEvent::EnabledChange:
        // Called directly because the animation timer may be stopped; a button just disabled drops
        // its hover value at once.
        animate();
        break;
    default:
        break;
    }
    // The tool button's own hover handling is for its menu arrow, which these buttons never show.
    return QAbstractButton::event(event);
}
