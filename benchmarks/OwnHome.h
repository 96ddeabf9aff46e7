#pragma once
// Gives a benchmark program folders of its own, so that the settings, caches and data of its run
// stay out of the user's, and the offscreen platform.
#include <QByteArray>
#include <QTemporaryDir>

namespace bench {
class OwnHome {
public:
    OwnHome()
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, (_dir.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

private:
    QTemporaryDir _dir;
};
} // namespace bench
