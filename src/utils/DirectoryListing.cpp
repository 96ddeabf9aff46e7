#include "utils/DirectoryListing.h"

#include <QFile>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace utils {
bool listDirectory(const QString& path, const std::function<bool()>& go,
                   const std::function<void(const DirectoryEntry&)>& visit)
{
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    // What QFile::decodeName does, into the name's own buffer: a name the visitor did not keep is
    // written over, so that a listing allocates nothing per entry.
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    DirectoryEntry entry;
    while (go()) {
        const dirent* found = ::readdir(dir);
        if (!found)
            break;
        // Hidden entries, "." and ".." included.
        if (found->d_name[0] == '.')
            continue;
        struct stat target;
        if (::fstatat(fd, found->d_name, &target, 0) != 0)
            continue; // gone meanwhile, or a broken link
        bool symLink = found->d_type == DT_LNK;
        if (found->d_type == DT_UNKNOWN) {
            struct stat own;
            symLink = ::fstatat(fd, found->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        }
        const bool directory = S_ISDIR(target.st_mode);
        // A link counts as what it points to: a link to a pipe, a device or a socket is left out
        // like the pipe, device or socket itself, so that nothing ever opens one and waits on it.
        if (!directory && !S_ISREG(target.st_mode))
            continue;
        const QByteArrayView encoded(found->d_name);
        const qsizetype needed = decoder.requiredSpace(encoded.size());
        // A kept name is left alone, and a new one is allocated to size: growing a string would
        // reserve room that every node made from it would carry.
        if (!entry.name.isDetached() || entry.name.capacity() < needed)
            entry.name = QString(needed, Qt::Uninitialized);
        else
            entry.name.resize(needed);
        QChar* const start = entry.name.data();
        entry.name.truncate(decoder.appendToBuffer(start, encoded) - start);
        if (directory)
            entry.path = prefix + entry.name;
        else
            entry.path.clear();
        entry.directory = directory;
        entry.symLink = symLink;
        entry.size = directory ? 0 : qint64(target.st_size);
        entry.modified = QDateTime::fromMSecsSinceEpoch(
            qint64(target.st_mtim.tv_sec) * 1000 + target.st_mtim.tv_nsec / 1000000, Qt::UTC);
        visit(entry);
    }
    ::closedir(dir);
    return true;
}
} // namespace utils
