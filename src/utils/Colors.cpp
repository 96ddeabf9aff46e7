/*
 * Derives the secondary text colour from the palette's window text.
 */
#include "utils/Colors.h"

namespace utils {
QColor Colors::txtGray() const
{
    const QColor text = palette.color(QPalette::WindowText);
    // lighter() scales brightness, so black would stay black; a fixed grey replaces it.
    if (text == QColor(Qt::black))
        return QColor(0xB2, 0xB2, 0xB2);
    return dark ? text.darker(120) : text.lighter(120);
}
} // namespace utils
