#include "views/WDialog.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPainter>

#include "KMain.h"

namespace {
const int SIDE_MARGIN = 8;
}

WDialog::WDialog(QDialogButtonBox::StandardButtons buttons, QWidget* parent, int flags)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , _flags(buttons == QDialogButtonBox::NoButton ? flags | NO_BUTTONS : flags)
{
    setModal(_flags & MODAL);
    setAttribute(Qt::WA_DeleteOnClose, _flags & DELETE_ON_CLOSE);
    _buttonBox = new QDialogButtonBox(_flags & NO_BUTTONS ? QDialogButtonBox::NoButton : buttons, Qt::Horizontal, this);
    _buttonBox->setContentsMargins(0, 8, 0, 8);
    _topBase = contentsMargins().top() + 1;
    _bottomBase = contentsMargins().bottom() + 1;
    _headerHeight = QFontMetrics(titleFont()).lineSpacing() + fontMetrics().lineSpacing() + 2;
    applyMargins();
}

void WDialog::setTitle(const QString& title)
{
    if (title == _title)
        return;
    _title = title;
    setWindowTitle(title);
    update();
}

void WDialog::setSubTitle(const QString& subTitle)
{
    if (subTitle == _subTitle)
        return;
    _subTitle = subTitle;
    update();
}

void WDialog::setDecoration(QWidget* decoration)
{
    delete _decoration;
    _decoration = decoration;
    decoration->setParent(this);
    decoration->move(SIDE_MARGIN + SIDE_MARGIN / 2, _topBase + SIDE_MARGIN);
    if (isVisible())
        decoration->show();
    applyMargins();
    updateGeometry();
}

void WDialog::setDecoration(const QPixmap& picture)
{
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setFixedSize(picture.size());
    setDecoration(label);
}

QFont WDialog::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(QFontInfo(font).pixelSize() + 7);
    return font;
}

int WDialog::buttonAreaHeight() const
{
    return _flags & NO_BUTTONS ? SIDE_MARGIN : _bottomBase + _buttonBox->sizeHint().height();
}

void WDialog::applyMargins()
{
    const int left = _decoration ? _decoration->width() + 12 : SIDE_MARGIN;
    setContentsMargins(left, _headerHeight + _topBase, SIDE_MARGIN, buttonAreaHeight() + _bottomBase);
}

void WDialog::paintEvent(QPaintEvent*)
{
    const QPalette palette = QApplication::palette();
    QPainter p(this);
    int left = SIDE_MARGIN;
    if (_decoration)
        left += _decoration->width() + 4 + (layout() ? layout()->contentsMargins().left() : 3);
    QRect text(left, _topBase + fontMetrics().height() / 2, width() - 9 - left,
        height() - 1 - buttonAreaHeight() - _bottomBase);
    p.setFont(titleFont());
    p.setPen(palette.color(QPalette::ButtonText));
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, _title);
    text.setTop(text.top() + QFontMetrics(titleFont()).height() - 2);
    p.setFont(font());
    p.setPen(App ? App->colors.txtGray() : palette.color(QPalette::PlaceholderText));
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, _subTitle);
    p.setPen(palette.color(QPalette::AlternateBase).darker(120));
    p.setBrush(palette.color(QPalette::Base));
    p.drawRect(-1, _headerHeight + _topBase - 1, width() + 1, height() + 1);
}

void WDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int h = _buttonBox->sizeHint().height();
    _buttonBox->setGeometry(SIDE_MARGIN, height() - _bottomBase - h, width() - 9 - SIDE_MARGIN, h);
}
