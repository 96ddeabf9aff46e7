#pragma once
// The pictures compiled into the client library. A resource file inside a static library is only
// linked in when something refers to it, so every user of these pictures calls this first.

#include <QByteArray>
#include <QImage>

namespace utils {
void initResources();

// A picture encoded as PNG bytes.
QByteArray pngBytes(const QImage& image);
} // namespace utils
