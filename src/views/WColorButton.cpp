/*
 * Draws the current colour as a dot on the picker icon and lets a dialog change it. colorChanged
 * is emitted for a new choice in the dialog; code that writes color directly gets no signal and
 * must call updateColorButton itself.
 */
#include "views/WColorButton.h"

#include <QAction>
#include <QColorDialog>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>

#include "KMain.h"

WColorButton::WColorButton(QWidget* parent)
    : QToolButton(parent)
    , color(App ? App->colors.black : QColor(Qt::black))
{
    const QKeySequence shortcut(Qt::CTRL | Qt::Key_F);
    auto* action = new QAction(tr("Text color (%1)").arg(shortcut.toString(QKeySequence::PortableText)), this);
    action->setShortcut(shortcut);
    setDefaultAction(action);
    setObjectName(QStringLiteral("textColor"));
    setAccessibleName(tr("Text color"));
    connect(action, &QAction::triggered, this, &WColorButton::chooseColor);
    updateColorButton();
}

void WColorButton::updateColorButton()
{
    QPixmap picture(QStringLiteral(":/icons/colorpicker"));
    if (picture.isNull()) {
        // Without the picker picture the dot alone tells the colour.
        picture = QPixmap(16, 16);
        picture.fill(Qt::transparent);
    }
    const int d = picture.width() / 2;
    {
        // A 16 pixel picture gives d = 8: the dot spans 7.5 to 15.5 both ways, the lower right
        // quarter. The block ends the painter before the picture goes into the icon.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(color);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(d - 0.5, d - 0.5, d, d));
    }
    defaultAction()->setIcon(QIcon(picture));
}

void WColorButton::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(color, parentWidget(), QString());
    // Cancelling the dialog returns an invalid colour.
    if (!chosen.isValid() || chosen == color)
        return;
    color = chosen;
    updateColorButton();
    emit colorChanged();
}
