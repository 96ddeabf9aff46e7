#include "views/WDialog.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include "KMain.h"

namespace {
constexpr int MARGIN = 8;
constexpr int BASE = 1;
} // namespace

WDialog::WDialog(QWidget* parent, int flags)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, flags)
{
}

WDialog::WDialog(QDialogButtonBox::StandardButtons buttons, QWidget* parent, int flags)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(flags & Modal);
    setAttribute(Qt::WA_DeleteOnClose, flags & DeleteOnClose);
    m_buttons = new QDialogButtonBox((flags & NoButtons) ? QDialogButtonBox::NoButton : buttons, Qt::Horizontal, this);
    m_buttons->setContentsMargins(0, MARGIN, 0, MARGIN);
    if (m_buttons->buttons().isEmpty())
        m_buttons->hide();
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
    update();
}

void WDialog::setDecoration(const QPixmap& picture)
{
    delete m_decoration;
    m_decoration = new QLabel(this);
    m_decoration->setPixmap(picture);
    m_decoration->setFixedSize(picture.size());
    m_decoration->move(MARGIN + MARGIN / 2, BASE + MARGIN);
    if (isVisible())
        m_decoration->show();
    applyMargins();
}

QFont WDialog::titleFont() const
{
    QFont f = font();
    f.setPixelSize(QFontInfo(f).pixelSize() + 7);
    return f;
}

int WDialog::headerHeight() const
{
    return QFontMetrics(titleFont()).lineSpacing() + fontMetrics().lineSpacing() + 2;
}

void WDialog::applyMargins()
{
    const int left = m_decoration ? m_decoration->width() + 12 : MARGIN;
    const int buttons = m_buttons->isVisibleTo(this) ? m_buttons->sizeHint().height() : MARGIN;
    setContentsMargins(left, headerHeight() + BASE, MARGIN, BASE + buttons + BASE);
}

void WDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int height = m_buttons->sizeHint().height();
    m_buttons->setGeometry(MARGIN, this->height() - BASE - height, width() - 2 * MARGIN, height);
}

void WDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& palette = App->colors.palette;
    const int top = headerHeight() + BASE - 1;
    painter.setPen(palette.color(QPalette::AlternateBase).darker(120));
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawRect(-1, top, width() + 1, height() - top);

    const int left = m_decoration ? MARGIN + m_decoration->width() + 4 + 3 : MARGIN;
    QRect text(left, BASE + fontMetrics().height() / 2, width() - 9 - left, headerHeight());
    painter.setFont(titleFont());
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, m_title);
    text.setTop(text.top() + QFontMetrics(titleFont()).height() - 2);
    painter.setFont(font());
    painter.setPen(App->colors.txtGray());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, m_subTitle);
}
