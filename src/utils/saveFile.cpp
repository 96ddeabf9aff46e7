#include "utils/saveFile.h"

#include <QSaveFile>

namespace utils {
bool commitWhole(QSaveFile& file)
{
    if (!file.flush()) {
        // A flush cut short records no reason; the rest, tried once more, is refused with the
        // system's own.
        file.flush();
        return false;
    }
    return file.error() == QFileDevice::NoError && file.commit();
}

bool writeWhole(QSaveFile& file, const QByteArray& bytes)
{
    // A write cut short is no error yet: what is left, written again, either goes in or is
    // refused with the reason.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += qsizetype(written);
    }
    return commitWhole(file);
}
} // namespace utils
