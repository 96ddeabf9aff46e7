#pragma once
// The application's colour table; filled from the palette by KMain::init().
#include <QColor>
#include <QPalette>

namespace utils {
struct Colors {
    QColor white = Qt::white;
    QColor black = Qt::black;
    QColor yellow = QColor(0xFF, 0xFF, 0x00);
    QColor orange = QColor(0xEB, 0x78, 0x46);
    QColor red = QColor(0xC9, 0x1B, 0x00);
    QColor blue = QColor(0x00, 0x00, 0x80);
    QColor green = QColor(0x28, 0xA1, 0x00);
    QPalette palette;
    bool dark = false;

    // Secondary text colour.
    QColor txtGray() const;
};
} // namespace utils
