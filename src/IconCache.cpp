#include "IconCache.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <libdeflate.h>
#include <memory>

#include "KMain.h"

namespace {
const QString PARTIAL_SUFFIX = QStringLiteral(".downloading.state");
const QString ICON_PREFIX = QStringLiteral(":/custom-icons/");
const QString UNKNOWN_ICON = QStringLiteral(":/custom-icons/unknown");

// Large enough that the read path costs little beside the CRC (4 KiB reads cost about 40 %);
// one heap block per call, no larger than the range.
constexpr qint64 CRC_READ_SIZE = 256 * 1024;

// The desktop provider's type names are the toolkit's texts, under a context its French catalogue
// of this Debian release does not have: our catalogues carry them, and this list keeps them there
// when the sources are refreshed.
[[maybe_unused]] constexpr const char* PROVIDER_TYPE_NAMES[][2] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Shortcut", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
};

// Lower-case text after the last "."; empty when the name has none.
QString suffixOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}
} // namespace

IconCache::IconCache()
{
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        imageSuffixes += QLatin1Char('.') + QString::fromLatin1(format).toLower();
    imageSuffixes += QLatin1Char('.');
}

QIcon IconCache::iconFromName(const QString& name)
{
    QString fileName = name;
    // A partial download shows the icon of the file it becomes.
    if (fileName.endsWith(PARTIAL_SUFFIX))
        fileName.chop(PARTIAL_SUFFIX.size());
    // Paths on contacts' machines are backslash-separated.
    fileName = fileName.mid(fileName.lastIndexOf(QLatin1Char('\\')) + 1);

    const QList<QMimeType> types = mimeDatabase.mimeTypesForFileName(fileName);
    QString path = UNKNOWN_ICON;
    auto firstExisting = [&](auto iconNameOf) {
        for (const QMimeType& type : types) {
            const QString candidate = ICON_PREFIX + iconNameOf(type);
            if (fileExists(candidate))
                return candidate;
        }
        return QString();
    };
    if (QString found = firstExisting([](const QMimeType& t) { return t.iconName(); }); !found.isEmpty())
        path = found;
    else if (found = firstExisting([](const QMimeType& t) { return t.genericIconName(); }); !found.isEmpty())
        path = found;
    return cachedIcon(path);
}

QString IconCache::descriptionFromName(const QString& name) const
{
    if (name.endsWith(PARTIAL_SUFFIX))
        return tr("Incomplete file");
    const QString suffix = suffixOf(name);
    if (suffix.isEmpty())
        return QString();
    if (const QString known = descriptions.value(suffix); !known.isEmpty())
        return known;
    for (const QMimeType& type : mimeDatabase.mimeTypesForFileName(name)) {
        if (!type.comment().isEmpty())
            return type.comment();
    }
    const QFileIconProvider* provider = App ? App->iconProvider : nullptr;
    if (!provider)
        return QString();
    const QString typeName = provider->type(QFileInfo(name));
    descriptions.insert(suffix, typeName);
    return typeName;
}

bool IconCache::isImageFromName(const QString& name) const
{
    const QString suffix = suffixOf(name);
    return !suffix.isEmpty() && imageSuffixes.contains(QLatin1Char('.') + suffix + QLatin1Char('.'));
}

QIcon IconCache::cachedIcon(const QString& path)
{
    auto it = icons.find(path);
    if (it == icons.end())
        it = icons.insert(path, QIcon(path));
    return it.value();
}

bool IconCache::fileExists(const QString& path)
{
    auto it = existence.find(path);
    if (it == existence.end())
        it = existence.insert(path, QFile::exists(path));
    return it.value();
}

unsigned int IconCache::computeBlockCrc(QFile* file, long long position, long long length, unsigned int crc)
{
    if (!file->seek(position))
        return 0;
    // libdeflate, like zlib whose values it gives, inverts the register on the way in and out;
    // this CRC leaves that to the caller, so the register is handed over inverted and taken back
    // inverted. Its carry-less multiply runs several times faster than zlib's table.
    uint32_t zcrc = ~crc;
    const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(qBound<long long>(0, length, CRC_READ_SIZE)));
    for (long long left = length; left > 0;) {
        const qint64 wanted = qMin<long long>(left, CRC_READ_SIZE);
        if (file->read(buffer.get(), wanted) != wanted)
            return 0;
        zcrc = libdeflate_crc32(zcrc, buffer.get(), size_t(wanted));
        left -= wanted;
    }
    const unsigned int result = ~zcrc;
    return result == 0 ? 1 : result;
}
