/*
 * Draws a row of five stars and turns mouse and keyboard input into a rating. Mouse moves set the
 * hover count, a press remembers it, and the release passes it to edit; keys go to edit directly.
 * edit stores the rating and emits ratingEdited, while setRating alone emits nothing, so a program
 * can set the value without looking like the user.
 */
#include "views/WRating.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "utils/resources.h"

namespace {
constexpr int STARS = 5;
constexpr int GAP = 2;
} // namespace

WRating::WRating(QWidget* parent)
    : QWidget(parent)
{
    utils::initResources();
    m_on = QPixmap(QStringLiteral(":/wrating/staron.png"));
    m_onOver = QPixmap(QStringLiteral(":/wrating/staronover.png"));
    m_off = QPixmap(QStringLiteral(":/wrating/staroff.png"));
    m_over = QPixmap(QStringLiteral(":/wrating/starover.png"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Rating"));
    // The rating is already 0, so this call only fills in the accessible description, which is set
    // before the early return.
    setRating(0);
}

void WRating::setRating(int rating)
{
    setAccessibleDescription(tr("%1 of %2 stars").arg(rating).arg(STARS));
    if (rating == m_rating)
        return;
    m_rating = rating;
    update();
}

void WRating::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    // Forgetting the press keeps a release that arrives after a switch back from setting a rating.
    m_hover = m_pressed = -1;
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    update();
}

QSize WRating::sizeHint() const
{
    // The 8 is four gaps of 2 pixels between five stars.
    return QSize(STARS * m_on.width() + 8, m_on.height());
}

void WRating::setHover(int count)
{
    if (count == m_hover)
        return;
    m_hover = count;
    update();
}

void WRating::mouseMoveEvent(QMouseEvent* event)
{
    if (m_readOnly)
        return;
    const int w = m_on.width();
    const int x = int(std::lround(event->position().x()));
    // The left half of the first star means 0, so a rating can be cleared. With stars 16 wide, x 7
    // gives 0, x 8 gives 1, x 20 gives 2, and x 90 is capped from 6 to 5.
    setHover(x < w / 2 ? 0 : std::min(STARS, x / (w + GAP) + 1));
}

void WRating::leaveEvent(QEvent*)
{
    setHover(-1);
}

void WRating::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_readOnly) {
        event->ignore();
        return;
    }
    event->accept();
    // Brings the hover count up to the press position, even if no move came before.
    mouseMoveEvent(event);
    m_pressed = m_hover;
    update();
}

void WRating::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_readOnly) {
        event->ignore();
        return;
    }
    event->accept();
    // The star under the press counts, wherever the button is released.
    if (m_pressed != -1)
        edit(m_pressed);
}

void WRating::keyPressEvent(QKeyEvent* event)
{
    int rating = -1;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Minus)
        rating = std::max(0, m_rating - 1);
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Plus)
        rating = std::min(STARS, m_rating + 1);
    else if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_5)
        rating = event->key() - Qt::Key_0;
    if (m_readOnly || rating < 0)
        return QWidget::keyPressEvent(event);
    edit(rating);
}

void WRating::edit(int rating)
{
    setRating(rating);
    emit ratingEdited(rating);
}

void WRating::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < STARS; ++i) {
        const QPixmap* star = &m_off;
        if (i < m_hover)
            star = &m_over;
        else if (i < m_rating)
            star = m_hover == -1 ? &m_on : &m_onOver;
        painter.drawPixmap(i * (star->width() + GAP), 0, *star);
    }
}
