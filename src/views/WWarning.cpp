/*
 * Fixes the notice's look once, in the constructor: the application's colours are written into the
 * style sheet by name, so a later palette change does not restyle it.
 */
#include "views/WWarning.h"

#include "KMain.h"

WWarning::WWarning(QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QPalette& palette = App->colors.palette;
    setStyleSheet(QStringLiteral("background: %1;border: 1px solid %2;color: %3;padding: 8px;")
                      .arg(palette.color(QPalette::AlternateBase).name(), palette.color(QPalette::Window).name(),
                           App->colors.txtGray().name()));
}
