#include "views/WDialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "KMain.h"
#include "views/WError.h"
#include "views/WProgress.h"

namespace {
constexpr int SUBTITLE_FLAGS = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr int MARGIN = 8;
constexpr int INNER_MARGIN = 24;
constexpr int DECORATION_COLUMN = 140;
constexpr int DECORATION_GAP = 4;
constexpr int NO_LAYOUT_MARGIN = 3;
constexpr int CLOSE_DELAY_MS = 200;

// The first line of the dialog that the user types into, in the keyboard's order; null when it has
// none.
QLineEdit* firstTypedLine(QWidget* dialog, const QWidget* buttons)
{
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        auto* line = qobject_cast<QLineEdit*>(w);
        if (line && !line->isReadOnly() && dialog->isAncestorOf(line) && !buttons->isAncestorOf(line)
            && (line->focusPolicy() & Qt::TabFocus) && line->isEnabled() && line->isVisibleTo(dialog))
            return line;
    }
    return nullptr;
}
} // namespace

WDialog::WDialog(QWidget* parent, int flags)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, flags)
{
}

WDialog::WDialog(QDialogButtonBox::StandardButtons buttons, QWidget* parent, int flags)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    init(buttons, flags);
}

WDialog::~WDialog()
{
    delete m_buttons;
}

void WDialog::init(QDialogButtonBox::StandardButtons buttons, int flags)
{
    m_closeTimer = new QTimer(this);
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(CLOSE_DELAY_MS);
    connect(m_closeTimer, &QTimer::timeout, this, &WDialog::finishDone);

    if (flags & NoButtons)
        buttons = QDialogButtonBox::NoButton;
    if (buttons == QDialogButtonBox::NoButton)
        flags |= NoButtons;
    m_flags = flags;
    setModal(flags & Modal);
    setAttribute(Qt::WA_DeleteOnClose, flags & DeleteOnClose);

    m_buttons = new QDialogButtonBox(buttons, Qt::Horizontal, this);
    m_buttons->setContentsMargins(0, MARGIN, 0, MARGIN);
    m_savedButtons = buttons;

    const QMargins own = contentsMargins();
    m_topBase = own.top() + 1;
    m_bottomBase = own.bottom() + 1;
    applyMargins();
}

void WDialog::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    setWindowTitle(title);
    update();
}

void WDialog::setSubTitle(const QString& subTitle)
{
    if (subTitle == m_subTitle)
        return;
    m_subTitle = subTitle;
    // A longer subtitle may wrap onto more lines, and the header's height follows it.
    applyMargins();
    update();
}

void WDialog::setButtons(QDialogButtonBox::StandardButtons buttons)
{
    m_buttons->setStandardButtons(buttons);
    if (m_buttons->isVisible()) {
        m_buttons->hide();
        m_buttons->show();
    }
}

void WDialog::setDecoration(QWidget* decoration)
{
    delete m_decoration;
    m_decoration = decoration;
    if (!decoration) {
        applyMargins();
        return;
    }
    decoration->setParent(this);
    applyMargins();
    decoration->move(MARGIN + MARGIN / 2, m_topBase + MARGIN);
    if (isVisible())
        decoration->show();
    updateGeometry();
}

void WDialog::setDecoration(const QPixmap& picture)
{
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setFixedSize(picture.deviceIndependentSize().toSize());
    setDecoration(label);
}

void WDialog::setTabsMargin(int width)
{
    m_tabsMargin = width;
    applyMargins();
}

QFont WDialog::titleFont() const
{
    QFont f = font();
    f.setPixelSize(QFontInfo(f).pixelSize() + 7);
    return f;
}

// The title starts half a line below the top; the subtitle follows it, and the same half line
// stays free under the subtitle so that neither text ever reaches the band's top line.
int WDialog::headerHeight() const
{
    const QRect subTitle = subTitleRect();
    return subTitle.bottom() + 1 - m_topBase + fontMetrics().height() / 2;
}

// A subtitle wider than the header wraps onto further lines rather than being cut at the edge:
// the header grows with it. It holds one line at least, so that a dialog without a subtitle, or
// with a short one, keeps its height.
QRect WDialog::subTitleRect() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = titleLeft();
    const int top = m_topBase + metrics.height() / 2 + QFontMetrics(titleFont()).height() - 2;
    // From the title's left to x = width - 9, both included.
    const int width = std::max(1, this->width() - 8 - left);
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), SUBTITLE_FLAGS, m_subTitle);
    return QRect(left, top, width, std::max(metrics.lineSpacing(), wrapped.height() + metrics.leading()));
}

int WDialog::buttonAreaHeight() const
{
    if (m_flags & NoButtons)
        return MARGIN;
    return m_bottomBase + m_buttons->sizeHint().height();
}

int WDialog::decorationTitleOffset() const
{
    return m_decoration->width() + DECORATION_GAP + (layout() ? layout()->contentsMargins().left() : NO_LAYOUT_MARGIN);
}

int WDialog::titleLeft() const
{
    if (m_decoration)
        return MARGIN + decorationTitleOffset();
    return (m_flags & DecorationColumn) ? MARGIN + DECORATION_COLUMN : MARGIN;
}

void WDialog::applyMargins()
{
    const int inner = (m_flags & InnerMargin) ? INNER_MARGIN : 0;
    int left = m_tabsMargin + MARGIN + inner;
    if (m_decoration && !(m_flags & (InnerMargin | DecorationColumn)))
        left = m_decoration->width() + 12;
    setContentsMargins(left, headerHeight() + m_topBase + inner, MARGIN + inner,
                       buttonAreaHeight() + m_bottomBase + inner);
}

void WDialog::showButtons(QDialogButtonBox::StandardButtons buttons)
{
    if (!(m_flags & NoButtons) && buttons != m_buttons->standardButtons())
        setButtons(buttons);
}

void WDialog::startProgress(const QString& text, QDialogButtonBox::StandardButtons buttons)
{
    if (m_progress)
        qWarning("WDialog::startProgress() : _progress already exists");
    else
        m_progress = new WProgress(this);
    m_progress->start(text);
    showButtons(buttons);
    update();
}

void WDialog::updateProgress(const QString& text)
{
    if (!m_progress) {
        qWarning("WDialog::updateProgress() : _progress doesn't exist");
        return;
    }
    m_progress->start(text);
}

void WDialog::finishProgress(const QString& text, QDialogButtonBox::StandardButtons buttons)
{
    if (m_progress)
        m_progress->finish(text);
    else
        qWarning("WDialog::finishProgress() : _progress doesn't exist");
    showButtons(buttons);
}

void WDialog::fadeOutProgress()
{
    if (m_progress) {
        connect(m_progress, &WProgress::fadedOut, m_progress, &QObject::deleteLater);
        m_progress->fadeOut();
        m_progress = nullptr;
    } else {
        qWarning("WDialog::fadeOutProgress() : _progress doesn't exist");
    }
    showButtons(m_savedButtons);
}

void WDialog::deleteProgress()
{
    if (m_progress)
        m_progress->deleteLater();
    else
        qWarning("WDialog::deleteProgress() : _progress doesn't exist");
    m_progress = nullptr;
    showButtons(m_savedButtons);
    update();
}

void WDialog::setProgressRange(int minimum, int maximum)
{
    if (!m_progress) {
        qWarning("WDialog::setProgressRange() : _progress doesn't exist");
        return;
    }
    m_progress->setRange(minimum, maximum);
}

void WDialog::setProgressValue(int value)
{
    if (!m_progress) {
        qWarning("WDialog::setProgressValue() : _progress doesn't exist");
        return;
    }
    m_progress->setValue(value);
}

void WDialog::done(int result)
{
    if (!isVisible()) {
        QDialog::done(result);
        return;
    }
    setResult(result);
    // Answered: a second click during the short delay must not answer again.
    m_buttons->setEnabled(false);
    if (!m_closeTimer->isActive())
        m_closeTimer->start();
}

void WDialog::finishDone()
{
    QPointer<WDialog> alive(this);
    hide();
    done(result());
    if (alive)
        m_buttons->setEnabled(true);
}

void WDialog::setVisible(bool visible)
{
    if (visible && !isVisible() && !m_buttons->parent())
        m_buttons->setParent(this);
    if (visible && !isVisible())
        makeRoomForBalloons();
    // The button box comes first in the keyboard's order, so the toolkit gives the first focus to
    // the default button: keys typed at once went nowhere, and the first space pressed OK. A dialog
    // that chose no focus of its own opens with the caret in its first field.
    if (visible && !isVisible() && !focusWidget()) {
        if (QLineEdit* line = firstTypedLine(this, m_buttons))
            line->setFocus(Qt::OtherFocusReason);
    }
    // A window manager gives the keyboard back to the window under a modal dialog that goes; on a
    // display without one nothing does, and the keys still reach that window's fields while none
    // of them shows a caret.
    QWidget* under = !visible && isVisible() && isModal() && isActiveWindow() && parentWidget()
                         ? parentWidget()->window()
                         : nullptr;
    QDialog::setVisible(visible);
    if (under && under->isVisible() && (!QApplication::activeWindow() || QApplication::activeWindow() == this))
        under->activateWindow();
}

void WDialog::keepRoomForBalloons(QWidget* spacer, QWidget* anchor, const QList<std::pair<QString, QString>>& messages)
{
    m_balloonRoom = {spacer, anchor, messages};
}

void WDialog::makeRoomForBalloons()
{
    if (!m_balloonRoom.spacer || !m_balloonRoom.anchor)
        return;
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    const int width = WError::balloonMaximumWidth(m_balloonRoom.anchor, this);
    int needed = 0;
    for (const auto& [title, text] : std::as_const(m_balloonRoom.messages))
        needed = std::max(needed, WError::balloonHeight(title, text, width, font()));
    const int overflow = WError::balloonPosition(m_balloonRoom.anchor, this).y() + needed - height();
    if (overflow <= 0)
        return;
    m_balloonRoom.spacer->setMinimumHeight(m_balloonRoom.spacer->minimumHeight() + overflow);
    adjustSize();
}

QSize WDialog::sizeHint() const
{
    const QSize base = QDialog::sizeHint();
    int side = 2 * MARGIN;
    if (m_decoration)
        side += decorationTitleOffset();
    const int text = std::max(QFontMetrics(titleFont()).horizontalAdvance(m_title),
                              fontMetrics().horizontalAdvance(m_subTitle));
    return QSize(std::max(base.width(), side + text), base.height());
}

void WDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The subtitle wraps at the new width.
    applyMargins();
    const int height = m_buttons->sizeHint().height();
    // From x = MARGIN to x = width - MARGIN - 1, both included.
    m_buttons->setGeometry(MARGIN, this->height() - m_bottomBase - height, width() - 2 * MARGIN, height);
}

void WDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyMargins();
        updateGeometry();
    }
}

void WDialog::paintEvent(QPaintEvent*)
{
    const QPalette& palette = App->colors.palette;
    QPainter painter(this);

    const int bandTop = headerHeight() + m_topBase - 1;
    const int bandLeft = m_tabsMargin - 1 + ((m_flags & DecorationColumn) ? MARGIN : 0);
    painter.setPen(palette.color(QPalette::AlternateBase).darker(120));
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawRect(bandLeft, bandTop, width() - bandLeft, height() - bandTop);

    const QRect subTitle = subTitleRect();
    const QRect title(QPoint(subTitle.left(), m_topBase + fontMetrics().height() / 2),
                      QPoint(subTitle.right(), height() - 1 - buttonAreaHeight() - m_bottomBase));
    painter.setFont(titleFont());
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignTop, m_title);
    painter.setFont(font());
    painter.setPen(App->colors.txtGray());
    painter.drawText(subTitle, SUBTITLE_FLAGS, m_subTitle);
    painter.end();

    applyMargins();
}
