#pragma once
// The application's colour table; filled from the palette by KMain::init().
#include <QColor>
#include <QPalette>

namespace utils {
// Eleven colours in a fixed order (each one's number beside it), then the palette and the dark-mode
// flag.
struct Colors {
    QColor white = Qt::white;                      // 0
    QColor black = Qt::black;                      // 1
    QColor lightOrange = QColor(0xFB, 0xD3, 0x87); // 2: the lit outline of a page's title strip
    QColor cream = QColor(0xFD, 0xF1, 0xD2);       // 3
    QColor yellow = QColor(0xFF, 0xFF, 0x00);      // 4
    QColor orange = QColor(0xEB, 0x78, 0x46);      // 5: the accent, also the palette's highlight
    QColor red = QColor(0xC9, 0x1B, 0x00);         // 6
    QColor blue = QColor(0x00, 0x00, 0x80);        // 7: through the relay, and the focus (#5555DC when dark)
    QColor green = QColor(0x28, 0xA1, 0x00);       // 8
    QColor darkGrey = QColor(0x37, 0x37, 0x37);    // 9
    QColor grey = QColor(0x64, 0x64, 0x64);        // 10
    QPalette palette;
    bool dark = false;

    // Secondary text colour.
    QColor txtGray() const;
};
} // namespace utils
