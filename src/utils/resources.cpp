#include "utils/resources.h"

#include <QBuffer>

// Generated from the resource files of resources/ (utils/resourceInits.cpp.in).
void initLibraryResources();

namespace utils {
void initResources()
{
    static const bool done = (initLibraryResources(), true);
    (void)done;
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace utils
