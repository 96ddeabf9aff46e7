#include "utils/resources.h"

#include <QBuffer>

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void initLibraryResources()
{
    Q_INIT_RESOURCE(people);
    Q_INIT_RESOURCE(toolkit);
    Q_INIT_RESOURCE(window);
    Q_INIT_RESOURCE(traffics);
}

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
