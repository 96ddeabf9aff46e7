#include "utils/resources.h"

#include <QBuffer>

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void initPeopleResources()
{
    Q_INIT_RESOURCE(people);
}

namespace utils {
void initResources()
{
    static const bool done = (initPeopleResources(), true);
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
