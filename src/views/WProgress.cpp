/*
 * Runs the overlay as a small state machine driven by one timer. start, finish and fadeOut only
 * choose the state and the texts; each timer tick then moves four opacities towards the values of
 * that state, and paintEvent draws from them. The timer lives exactly as long as the widget is
 * shown, so a hidden overlay neither animates nor reports the end of a fade.
 */
#include "views/WProgress.h"

#include <QApplication>
#include <QEvent>
#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTimerEvent>
#include <algorithm>

#include "KMain.h"
#include "KStyle.h"

namespace {
constexpr int TICK_MS = 40;
constexpr int BALLS = 12;
constexpr int LARGEST_RADIUS = 32;
constexpr int BAR_HEIGHT = 8;
constexpr int BAR_WIDTH = 160;
// Repeated steps of 0.2 can leave a tiny remainder instead of 0, so opacities are compared with
// this limit.
constexpr double GONE = 1e-6;

double clamped(double value)
{
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

// The parent must not be null: it is used at once for the event filter and the geometry.
WProgress::WProgress(QWidget* parent)
    : QWidget(parent)
{
    hide();
    parent->installEventFilter(this);
    followParent();
}

WProgress::~WProgress()
{
    stopTimer();
}

int WProgress::spinnerRadius() const
{
    // Half the height, capped at 32: a height of 60 gives 30, a height of 100 gives 32.
    return height() - 1 > 2 * LARGEST_RADIUS ? LARGEST_RADIUS : height() / 2;
}

void WProgress::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum collapses to an empty range, which paintEvent shows without a
    // bar; the old value is then clamped into the new range.
    m_maximum = std::max(minimum, maximum);
    setValue(m_value);
}

void WProgress::setValue(int value)
{
    value = std::clamp(value, m_minimum, m_maximum);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void WProgress::start(const QString& text)
{
    m_text = text;
    // While already running only the text changes, so the ring turns on without a jump. A first
    // start skips this block too, as the members begin with these same values.
    if (m_state != Running) {
        m_state = Running;
        m_frame = 0;
        m_sheet = m_textOpacity = m_spinner = 1;
        m_final = 0;
    }
    raise();
    show();
    update();
}

void WProgress::finish(const QString& text)
{
    m_finalText = text;
    m_state = Finished;
    raise();
    show();
    update();
}

void WProgress::fadeOut()
{
    // The sheet loses 0.05 per tick of 40 ms, so a full one takes 20 ticks, about 800 ms, before
    // fadedOut is emitted.
    m_state = FadingOut;
}

void WProgress::followParent()
{
    setGeometry(parentWidget()->contentsRect());
}

bool WProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    // The parent must still handle its own resize, so the event is never consumed.
    return false;
}

void WProgress::showEvent(QShowEvent* event)
{
    // A repeated show event must not start a second timer, whose id would replace the first.
    if (m_timerId < 0)
        m_timerId = startTimer(TICK_MS, Qt::CoarseTimer);
    QWidget::showEvent(event);
}

void WProgress::hideEvent(QHideEvent* event)
{
    stopTimer();
    QWidget::hideEvent(event);
}

void WProgress::stopTimer()
{
    if (m_timerId >= 0)
        killTimer(m_timerId);
    // With -1 standing for no timer, both hideEvent and the destructor may call this in any order.
    m_timerId = -1;
}

void WProgress::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return QWidget::timerEvent(event);
    ++m_frame;
    switch (m_state) {
    case Running:
        m_sheet = clamped(m_sheet + 0.2);
        m_textOpacity = clamped(m_textOpacity + 0.2);
        m_spinner = clamped(m_spinner + 0.2);
        m_final = clamped(m_final - 0.2);
        break;
    case Finished:
        // One text at a time, where both would stand over each other: the progress text goes with
        // its ring in 200 ms, then the final text comes in 200 ms.
        m_sheet = clamped(m_sheet + 0.1);
        if (m_textOpacity > GONE) {
            m_textOpacity = clamped(m_textOpacity - 0.2);
            m_spinner = clamped(m_spinner - 0.2);
        } else {
            m_final = clamped(m_final + 0.2);
        }
        break;
    default:
        m_sheet = clamped(m_sheet - 0.05);
        m_textOpacity = clamped(m_textOpacity - 0.2);
        m_spinner = clamped(m_spinner - 0.2);
        m_final = clamped(m_final - 0.2);
        if (m_sheet < GONE) {
            m_sheet = 0;
            // Hiding stops the timer through hideEvent before the signal goes out, so fadedOut
            // comes once per fade.
            hide();
            emit fadedOut();
            return;
        }
    }
    update();
}

void WProgress::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    const int s = spinnerRadius();
    const QColor textColour = App->colors.orange;
    const Qt::Alignment flags = Qt::AlignVCenter | Qt::AlignLeft;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont bold = QApplication::font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);

    painter.setOpacity(m_sheet);
    painter.fillRect(rect(), App->colors.palette.color(QPalette::Base));

    const int w = painter.boundingRect(QRect(0, 0, W - 2 * s - 4, H), int(flags) | Qt::TextWordWrap, m_text).width();
    // Ring and text are centred as one group. With W 400, w 100 and s 32, the ring centre is at
    // 148 (116 to 180) and the text runs from 184 to 284.
    const int x0 = -(w / 2);
    paintSpinner(painter, QPointF(W / 2 + x0 - 2, H / 2), s);

    painter.setOpacity(m_textOpacity);
    painter.setPen(textColour);
    const int textLeft = W / 2 + x0 + s + 2;
    painter.drawText(QRect(textLeft, 0, W - textLeft, H), int(flags) | Qt::TextWordWrap, m_text);

    // The bar is left out where it does not fit below the ring: height 100 needs 50 + 32 + 4 + 8 =
    // 94 and has room, height 80 needs 84 and has not.
    if (m_maximum > m_minimum && H / 2 + s + 4 + BAR_HEIGHT <= H) {
        const int barWidth = std::min(BAR_WIDTH, W - 16);
        const double fraction = double(m_value - m_minimum) / (m_maximum - m_minimum);
        KStyle::drawProgressBar(&painter, QRect((W - barWidth) / 2, H / 2 + s + 4, barWidth, BAR_HEIGHT), fraction,
                                QColor(Qt::blue));
    }

    painter.setOpacity(m_final);
    painter.drawText(rect(), Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignHCenter, m_finalText);
}

void WProgress::paintSpinner(QPainter& painter, QPointF centre, int radius) const
{
    const utils::Colors& colors = App->colors;
    painter.save();
    painter.translate(centre);
    painter.setPen(Qt::NoPen);
    for (int i = BALLS - 1; i >= 0; --i) {
        const QPointF ball = QLineF::fromPolar(radius - 6, i * 30).p2();
        // The balls sit 30 degrees apart and m runs from 12 down to 1 around the ring. Each tick
        // moves the largest ball one place clockwise, a full turn in 12 ticks or 480 ms.
        const int m = BALLS - ((i + m_frame) % BALLS);
        // Integer division: m 12 gives the largest radius, 6, which is why the ring is drawn at
        // radius - 6; m 1 gives 0.
        const double r = m / 2;
        painter.setOpacity(double(m) / BALLS * m_spinner);

        const QPointF bottom(ball.x(), ball.y() + r);
        QRadialGradient body(bottom, m, bottom);
        body.setColorAt(0, colors.yellow);
        body.setColorAt(0.8, colors.orange);
        body.setColorAt(1, colors.red);
        painter.setBrush(body);
        painter.drawEllipse(ball, r, r);

        QLinearGradient gloss(ball.x(), ball.y() - r, ball.x(), ball.y() + r);
        QColor white = colors.white;
        // The drop from 115 to 0 between 0.45 and 0.46 gives the highlight a hard edge near the
        // middle of the ball.
        for (const auto& [at, alpha] : {std::pair{0.0, 230}, {0.45, 115}, {0.46, 0}, {1.0, 89}}) {
            white.setAlpha(alpha);
            gloss.setColorAt(at, white);
        }
        painter.setBrush(gloss);
        painter.drawEllipse(ball, 0.8 * r, 0.8 * r);
    }
    painter.restore();
}
